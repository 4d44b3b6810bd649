// The streaming JSON writer: byte-identical to nlohmann's pretty dump (with
// invalid UTF-8 replaced), and the non-finite rule.

#include "VantrelCore/support/JSONWriter.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace json_writer_tests {

namespace {

using nlohmann::json;

// Replays a DOM through the writer, in the DOM's (sorted) key order.
void writeDOM(JSONWriter& w, const json& value) {
    // Each DOM node becomes the matching writer call, so the writer's output can be compared with
    // nlohmann's rendering of the same DOM.
    switch (value.type()) {
    case json::value_t::object:
        w.beginObject();
        // nlohmann's default object keeps its keys sorted, so items() replays them in the order
        // its dump prints them.
        for (const auto& [key, member] : value.items()) {
            w.key(key);
            writeDOM(w, member);
        }
        w.endObject();
        break;
    case json::value_t::array:
        w.beginArray();
        for (const auto& element : value) writeDOM(w, element);
        w.endArray();
        break;
    case json::value_t::string: w.value(value.get_ref<const std::string&>()); break;
    case json::value_t::boolean: w.value(value.get<bool>()); break;
    case json::value_t::number_integer: w.value(value.get<std::int64_t>()); break;
    // Parsed non-negative literals such as 1, 2 and 3 below arrive as unsigned numbers; they fit
    // the int64 overload.
    case json::value_t::number_unsigned: w.value(value.get<std::int64_t>()); break;
    case json::value_t::number_float: w.value(value.get<double>()); break;
    // The null value, and any other kind, goes through null().
    default: w.null(); break;
    }
}

// Two-space indentation, non-ASCII UTF-8 left unescaped, and invalid UTF-8 replaced by U+FFFD
// instead of throwing.
std::string nlohmannDump(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

std::string written(const json& value) {
    JSONWriter w;
    writeDOM(w, value);
    return w.take();
}

TEST(JSONWriter, MatchesNlohmannDumpByteForByte) {
    // The NUL-bearing entry is built with an explicit length of 18, because constructing from the
    // bare literal would stop at the embedded \0.
    const std::vector<std::string> strings = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t",
        std::string("nul \0 unit \x1f del \x7f", 18),
        "René, Montréal, € and “curly” quotes",
        "emoji \xF0\x9F\x98\x80 and CJK \xE4\xB8\xAD",
        // Invalid UTF-8: lone continuation, truncated sequences (mid-text and at
        // the end), overlong forms, a surrogate, beyond U+10FFFF, bytes that start nothing.
        "\x80",
        "a\xC3",
        "\xC3(",
        "\xE2\x82",
        "\xE2\x82(x",
        "\xF0\x9F\x98",
        "\xF0\x9F\x98!",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF5\xFF\xFE",
        "ok \xE2\x82\xAC then \xE2\x82\xE2\x82\xAC",
    };
    std::vector<json> values;
    for (const auto& s : strings) {
        // Each string is checked alone and inside an indented array, so escaping is compared both
        // at the top level and with indentation.
        values.push_back(json(s));
        values.push_back(json::array({s, s}));
    }
    // Covers signed zero, values with and without an exponent, the smallest normal and subnormal
    // doubles and the largest finite one, all of which the writer must format exactly as nlohmann
    // does.
    for (double d : {0.1, 5.0, 1e300, -0.0, 0.0, 1e-7, 1e-5, 1e15, 1e16, -3.5, 123456789.125, 1.0 / 3.0,
                     2.2250738585072014e-308, 5e-324, std::numeric_limits<double>::max()})
        values.push_back(json(d));
    // The int64 extremes: the minimum has no positive counterpart, so digits must be produced
    // without negating it.
    for (std::int64_t i : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()})
        values.push_back(json(i));
    values.push_back(json(true));
    values.push_back(json(false));
    values.push_back(json(nullptr));
    values.push_back(json::array());
    values.push_back(json::object());
    // Empty containers stay as [] and {} even when nested inside indented ones.
    values.push_back(json::parse(R"([[], {}, [[]], {"a": {}}, [1, [2, [3]]]])"));
    // Keys are escaped like strings, invalid bytes included.
    json object = json::parse(R"({"b": [1, 2.5, "x"], "a": {"nested": {"deep": []}}, "c": null, "": true})");
    // The added keys sort among the parsed ones, the empty key first, since writeDOM replays the
    // sorted order.
    object["key \"quoted\"\n"] = 1;
    object["bad \xC3"] = "value \xFF";
    values.push_back(object);

    for (const auto& value : values) {
        const std::string expected = nlohmannDump(value);
        // On a mismatch the reference rendering is printed whole, control bytes and replacements
        // included.
        EXPECT_EQ(written(value), expected) << "expected " << expected;
    }
}

// Random byte strings, weighted towards the bytes that matter (controls,
// quotes, lead and continuation bytes), against nlohmann's own escaping.
TEST(JSONWriter, RandomByteStringsMatchNlohmann) {
    // A fixed seed makes all 20,000 inputs reproducible, so a reported round number identifies the
    // failing string.
    std::mt19937 generator(20240601);
    const std::vector<unsigned char> interesting = {0x00, 0x08, 0x1F, '"',  '\\', 'a',  0x7F, 0x80, 0xBF, 0xC0,
                                                    0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F,
                                                    0xA0, 0x8F, 0x90};
    for (int round = 0; round < 20000; ++round) {
        // Lengths 0 to 11, so the empty string and very short sequences come up often.
        const std::size_t length = generator() % 12;
        std::string s;
        for (std::size_t i = 0; i < length; ++i) {
            // Half the bytes come from the interesting table, the other half uniformly from 0 to
            // 255.
            if (generator() % 2)
                s.push_back(static_cast<char>(interesting[generator() % interesting.size()]));
            else
                s.push_back(static_cast<char>(generator() % 256));
        }
        std::string ours;
        // appendQuoted appends only the quoted string with no indentation, so it is compared with
        // nlohmann's compact dump at indent -1.
        JSONWriter::appendQuoted(ours, s);
        // ASSERT stops at the first mismatch, so a failure reports one round instead of thousands.
        ASSERT_EQ(ours, json(s).dump(-1, ' ', false, json::error_handler_t::replace)) << "round " << round;
    }
}

// Non-finite doubles are written as the three strings, wherever they stand.
// A container begun on one line is written as nlohmann's dump() without
// indent writes it, containers inside it included; the rest stays indented.
TEST(JSONWriter, OneLineContainersAreWrittenWhole) {
    using Layout = JSONWriter::Layout;
    JSONWriter w;
    w.beginObject();
    w.key("rows");
    w.beginArray();
    // The one-line array sits inside an indented array, so it gets its own indented line but is
    // written whole on it.
    w.beginArray(Layout::oneLine);
    w.value("a \"b\"");
    w.value(1.5);
    // Begun with the default layout, this object still stays on the line of the one-line array
    // that contains it.
    w.beginObject();
    w.key("k");
    w.value(true);
    w.endObject();
    w.endArray();
    // An empty one-line array comes out as [] like an empty indented one.
    w.beginArray(Layout::oneLine);
    w.endArray();
    w.endArray();
    w.key("summary");
    w.beginObject(Layout::oneLine);
    w.key("list");
    // The list inherits the one-line layout of the summary object, so its default layout is
    // ignored.
    w.beginArray();
    w.value(std::int64_t{2});
    w.null();
    w.endArray();
    w.key("n");
    w.value(std::int64_t{-3});
    w.endObject();
    w.endObject();
    // nlohmann's dump() without indent adds no spaces after commas or colons, which is the form
    // the one-line containers must match.
    const std::string first = json::parse(R"(["a \"b\"", 1.5, {"k": true}])").dump();
    const std::string summary = json::parse(R"({"list": [2, null], "n": -3})").dump();
    // The outer object indents by two and the rows array by four; after a key, a one-line
    // container follows ": " on the same line.
    EXPECT_EQ(w.output(), "{\n  \"rows\": [\n    " + first + ",\n    []\n  ],\n  \"summary\": " + summary + "\n}");
}

TEST(JSONWriter, NonFiniteDoublesAreWrittenAsStrings) {
    JSONWriter w;
    w.beginObject();
    w.key("a");
    w.value(std::numeric_limits<double>::infinity());
    w.key("b");
    w.beginArray();
    w.value(-std::numeric_limits<double>::infinity());
    w.value(std::numeric_limits<double>::quiet_NaN());
    // A negative NaN is written as plain "NaN" too; its sign is dropped.
    w.value(-std::numeric_limits<double>::quiet_NaN());
    w.endArray();
    w.endObject();
    // The expected text is a pretty dump of the three strings, so non-finite values are indented
    // exactly like strings.
    EXPECT_EQ(w.take(), nlohmannDump(json::parse(R"({"a": "Infinity", "b": ["-Infinity", "NaN", "NaN"]})")));
}

TEST(JSONWriter, RefusesMisplacedValues) {
    JSONWriter inObject;
    inObject.beginObject();
    // Inside an object a value needs a key first.
    EXPECT_THROW(inObject.value("no key"), std::logic_error);

    JSONWriter inArray;
    inArray.beginArray();
    // Keys belong only in objects, and an array open on top cannot be closed by endObject.
    EXPECT_THROW(inArray.key("k"), std::logic_error);
    EXPECT_THROW(inArray.endObject(), std::logic_error);

    JSONWriter twoTopLevel;
    twoTopLevel.value(1);
    // A writer holds a single top-level value, so a second one throws.
    EXPECT_THROW(twoTopLevel.value(2), std::logic_error);
}

} // namespace
}  // namespace json_writer_tests
} // namespace vantrel
