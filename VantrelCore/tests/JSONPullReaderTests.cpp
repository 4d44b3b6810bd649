/*
 * Checks JSONPullReader against parseKeepingNumberDigits as the reference. Every text the
 * reference accepts must give the same DOM when read with `value()`, and every text it refuses
 * must be refused both when read and when skipped. The helpers call `end()` after the single
 * top-level value, so trailing text counts as an error. Further tests check the nesting limit
 * given to the constructor and a walk over keys that mixes typed reads, `peek` and `skip`.
 */
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/JSONPullReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json_pull_reader_tests {
using vantrel::json::JSONDecodingError;
using vantrel::json::JSONPullReader;

namespace {

// The whole text read by the pull reader, as a DOM.
nlohmann::json pulled(std::string_view text, std::size_t depth = 256) {
    JSONPullReader reader(text, "record", depth);
    nlohmann::json value = reader.value();
    // end() is what refuses text after the value, such as "[1] [2]".
    reader.end();
    return value;
}

// The same text skipped whole.
void skipped(std::string_view text, std::size_t depth = 256) {
    JSONPullReader reader(text, "record", depth);
    reader.skip();
    reader.end();
}

} // namespace

// The pull reader takes every text the DOM parse takes, as the same values
// (numbers a double does not hold keep their digits), and refuses every
// text it refuses, whether the text is read or skipped.
TEST(JSONPullReader, ReadsAndRefusesAsTheDigitKeepingParseDoes) {
    // The texts are not marked accepted or refused here; the reference parse decides each one.
    const std::vector<std::string> texts = {
        R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})",
        R"([0, -0, 7, -7, 9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551615,
            18446744073709551616, -9223372036854775809, 123456789012345678901])",
        R"([3.5, 3.50, -2.5e3, 1E2, 0.1, 1e-320, 9007199254740993.0, 123456789012345678901.5, 1e400, -1E+400, 1e-400])",
        R"(["plain", "tab\tquote\"slash\/back\\", "\u00e9\u4e2d", "\ud83d\ude00", "\u0000", "é中😀", ""])",
        R"({"dup": 1, "dup": 2, "x\u0041": "key with an escape"})",
        "  \n\t[ ]  ", "{}", "\"alone\"", "42", "null",
        // refused
        "", "[", "]", "{", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[01]", "[1.]", "[.5]", "[+1]", "[-]",
        "[1e]", "[1e+]", "[tru]", "[nul]", "[truex]", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\ud800\"]", "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]", "[\"a\nb\"]", "[\"\xC3\"]", "[\"\xC0\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]",
        "[\"\xFF\"]", "[1] [2]", "{\"a\":1}}", "[\"unterminated]", "nan", "[Infinity]"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::optional<nlohmann::json> expected;
        try {
            expected = vantrel::json::parseKeepingNumberDigits(text, "record");
        } catch (const JSONDecodingError&) {
        }
        if (!expected) {
            // skip() must refuse bad text too, so skipping still checks everything it passes over.
            EXPECT_THROW(pulled(text), JSONDecodingError);
            EXPECT_THROW(skipped(text), JSONDecodingError);
            continue;
        }
        const nlohmann::json value = pulled(text);
        EXPECT_EQ(value, *expected);
        // nlohmann's == treats 1 and 1.0 as equal, so only the dump shows whether each number kept
        // its type.
        EXPECT_EQ(value.dump(), expected->dump()); // integers and doubles kept apart
        EXPECT_NO_THROW(skipped(text));
    }
}

TEST(JSONPullReader, NestingPastTheLimitIsRefusedAsTheParseRefusesIt) {
    // Five levels deep pass a limit of 5 and fail a limit of 4, whether the text is read or
    // skipped.
    const std::string deep = std::string(5, '[') + std::string(5, ']');
    EXPECT_NO_THROW(pulled(deep, 5));
    try {
        skipped(deep, 4);
        FAIL() << "no error";
    } catch (const JSONDecodingError& error) {
        // The message reports the limit that was passed in, not the default of 256.
        EXPECT_STREQ(error.what(), "The record could not be read: it is nested more than 4 levels deep.");
    }
    EXPECT_THROW(pulled(deep, 4), JSONDecodingError);
}

// Strings without escapes are views of the text; keys and values with
// escapes come from buffers of the reader's own.
TEST(JSONPullReader, WalksObjectsAndArraysReadingSomeValuesAndSkippingOthers) {
    const std::string text = R"({"name": "Harbour", "skip": {"deep": [1, {"x": "y"}]}, "n\u0061med": "tab\there",
                                 "list": [1, "two", 3.5], "flag": true, "none": null})";
    JSONPullReader reader(text, "record");
    reader.beginObject();
    std::vector<std::string> seen;
    // nextKey gives an empty optional once the object closes, which ends the loop.
    while (const auto key = reader.nextKey()) {
        seen.emplace_back(*key);
        if (*key == "name") {
            const std::string_view name = reader.string();
            EXPECT_EQ(name, "Harbour");
            // A pointer inside the text shows the string is a view of it and not a copy.
            EXPECT_TRUE(name.data() >= text.data() && name.data() < text.data() + text.size());
        } else if (*key == "named") {
            EXPECT_EQ(reader.string(), "tab\there");
        } else if (*key == "list") {
            reader.beginArray();
            ASSERT_TRUE(reader.nextElement());
            EXPECT_EQ(reader.number(), "1");
            ASSERT_TRUE(reader.nextElement());
            // peek reports the element's kind without consuming it, so skip() can then pass over
            // the string.
            EXPECT_EQ(reader.peek(), JSONPullReader::Kind::string);
            reader.skip();
            ASSERT_TRUE(reader.nextElement());
            EXPECT_EQ(reader.number(), "3.5");
            // After the third element, nextElement returns false and closes the array.
            EXPECT_FALSE(reader.nextElement());
        } else if (*key == "flag") {
            EXPECT_TRUE(reader.boolean());
        } else {
            // The "skip" object and the null under "none" are passed over unread.
            reader.skip();
        }
    }
    // end() confirms nothing follows the closed object.
    reader.end();
    EXPECT_EQ(seen, (std::vector<std::string>{"name", "skip", "named", "list", "flag", "none"}));
}

} // namespace json_pull_reader_tests
