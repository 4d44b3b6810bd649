#include "VantrelCore/support/Base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel {
namespace base64_tests {

namespace {

TEST(Base64, MatchesPythonAndRefusesMalformedText) {
    // python3 -c 'import base64; print(base64.b64encode(b"..."))'
    const struct {
        std::string bytes, text;
    } reference[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                     {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                     {"foobar", "Zm9vYmFy"}, {std::string("\x00\xff\x10", 3), "AP8Q"}};
    for (const auto& r : reference) {
        EXPECT_EQ(base64::encode(r.bytes), r.text);
        EXPECT_EQ(base64::decode(r.text), r.bytes) << r.text;
    }
    for (const char* bad : {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Z=g=", "Zm9v\n", " Zm9v", "Zm9*", "Zm9-",
                            "Zm9_", "\xc3\xa9\xc3\xa9"})
        EXPECT_EQ(base64::decode(bad), std::nullopt) << bad;
}

} // namespace
}  // namespace base64_tests
} // namespace vantrel
