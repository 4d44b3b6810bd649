#include "VantrelCore/support/UUID.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel {
namespace uuid_tests {

namespace {

TEST(UUIDText, WrittenUpperCaseAndReadInEitherCase) {
    const auto lower = UUID::fromText("123e4567-e89b-12d3-a456-426614174000");
    const auto upper = UUID::fromText("123E4567-E89B-12D3-A456-426614174000");
    const auto mixed = UUID::fromText("123e4567-E89b-12D3-a456-426614174000");
    ASSERT_TRUE(lower && upper && mixed);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(*mixed, *upper);
    EXPECT_EQ(lower->text(), "123E4567-E89B-12D3-A456-426614174000");
    EXPECT_EQ(lower->bytes[0], 0x12);
    EXPECT_EQ(lower->bytes[15], 0x00);
    EXPECT_EQ(lower->bytes[6], 0x12);

    EXPECT_EQ(UUID{}.text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(UUID::fromText("ffffffff-ffff-ffff-ffff-ffffffffffff")->text(), "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
}

TEST(UUIDText, BadTextsAreRefused) {
    for (const std::string bad : {
             "",
             "123e4567-e89b-12d3-a456-42661417400",    // one digit short
             "123e4567-e89b-12d3-a456-4266141740000",  // one digit long
             "123e4567e89b12d3a456426614174000",       // no hyphens
             "{123e4567-e89b-12d3-a456-426614174000}", // braces
             "123e4567-e89b-12d3-a456_426614174000",   // wrong separator
             "123e4567e-89b-12d3-a456-426614174000",   // hyphen misplaced
             "123e4567-e89b-12d3-a456-42661417400g",   // not hex
             " 23e4567-e89b-12d3-a456-426614174000",   // blank inside
             "123e4567-e89b-12d3-a456-42661417400\xC3\xA9", // non-ASCII (37 bytes)
             "123e4567-e89b-12d3-a456-4266141740\xC3\xA9",  // non-ASCII (36 bytes)
             "+23e4567-e89b-12d3-a456-426614174000",
         })
        EXPECT_FALSE(UUID::fromText(bad).has_value()) << bad;
}

TEST(UUIDText, RandomIdentifiersAreVersion4AndRoundTrip) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        UUID id = UUID::random();
        std::string text = id.text();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;                                  // version
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text; // RFC 4122 variant
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        auto back = UUID::fromText(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, id);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace
}  // namespace uuid_tests
} // namespace vantrel
