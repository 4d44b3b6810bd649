/*
 * Tests the JSON helpers that every reader of project records shares. `numberToJSON` writes
 * infinities and NaN as their names, and `Value::asNumber` reads those names back, so such values
 * survive a round trip through text. `Value` wraps a parsed DOM with a record name and a key path,
 * and every typed `require` or `optional` read throws `JSONDecodingError` with one message shape.
 * `parse` refuses text that is not strict JSON before any reader sees it, including text nested
 * too deeply. `numberKeepingLiteral` and `dumpKeepingLiterals` write a number back with the exact
 * digits it was read with.
 */
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::json {
namespace json_helper_tests {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The message of the JSONDecodingError that reading throws, or "" when it does not throw.
template <typename Read>
std::string failure(Read read) {
    // Only JSONDecodingError is caught, so any other exception still fails the test; returning ""
    // when nothing throws lets one EXPECT_EQ catch both a missing error and a wrong message.
    try {
        read();
    } catch (const JSONDecodingError& error) {
        return error.what();
    }
    return "";
}

// Each key serves a case below: "whole" is an integer written as a real, "hugeReal" is whole but
// past the int64 maximum, "huge" is the uint64 maximum, "limit" is the int64 maximum, "nothing" is
// null and "spread" is a named infinity.
const nlohmann::json manifest = nlohmann::json::parse(R"({
    "projectName": "Wellbeing study",
    "createdAt": "2025-03-01T09:30:00Z",
    "id": "123e4567-e89b-12d3-a456-426614174000",
    "count": 3,
    "ratio": 2.5,
    "whole": 3.0,
    "exponent": -1e3,
    "hugeReal": 9.3e18,
    "huge": 18446744073709551615,
    "limit": 9223372036854775807,
    "flag": true,
    "nothing": null,
    "headers": ["a", "b", 7],
    "scaleRange": {"minimum": "low", "maximum": 5},
    "spread": "Infinity",
    "tags": []
})");

TEST(JSONHelper, NonFiniteNumbersAreWrittenAsTheirNames) {
    EXPECT_EQ(numberToJSON(inf).dump(), "\"Infinity\"");
    EXPECT_EQ(numberToJSON(-inf).dump(), "\"-Infinity\"");
    EXPECT_EQ(numberToJSON(std::numeric_limits<double>::quiet_NaN()).dump(), "\"NaN\"");
    // The sign of a NaN is dropped, so both NaNs are written as the same name.
    EXPECT_EQ(numberToJSON(-std::numeric_limits<double>::quiet_NaN()).dump(), "\"NaN\"");
    EXPECT_EQ(numberToJSON(2.5).dump(), "2.5");
    EXPECT_EQ(numberToJSON(5.0).dump(), "5.0"); // stays a floating value

    // Round trip through text: every value comes back, none as null.
    nlohmann::json record;
    // -0.0 checks that the sign survives, 1e300 is a large finite value, and the last three come
    // back only because they are written as strings.
    const std::vector<double> values = {0.1, -0.0, 1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) record["values"].push_back(numberToJSON(v));
    const nlohmann::json reread = parse(record.dump(2), "test record");
    Value list = Value(reread, "test record").requireArray("values");
    ASSERT_EQ(list.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        double back = list.element(i).asNumber();
        // A NaN never equals itself, so it can only be checked with isnan.
        if (std::isnan(values[i])) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, values[i]);
            EXPECT_EQ(std::signbit(back), std::signbit(values[i]));
        }
    }
}

TEST(JSONHelper, NumbersAcceptOnlyNumbersAndTheThreeNames) {
    // The uint64 maximum rounds to the nearest double, here 2^64, and the expected literal rounds
    // the same way, so the two compare equal.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, double>>{
             {"3", 3.0}, {"-2.5", -2.5}, {"1e-3", 0.001}, {"18446744073709551615", 18446744073709551615.0},
             {"\"Infinity\"", inf}, {"\"-Infinity\"", -inf}}) {
        const nlohmann::json value = nlohmann::json::parse(text);
        EXPECT_EQ(Value(value, "r").asNumber(), expected) << text;
    }
    EXPECT_TRUE(std::isnan(Value(nlohmann::json("NaN"), "r").asNumber()));
    // Only the exact spellings "Infinity", "-Infinity" and "NaN" are accepted: different case, a
    // sign on NaN, a leading space or digits inside a string are all refused. The message says
    // "top level" because a root Value has no key path.
    for (const std::string text : {"\"inf\"", "\"infinity\"", "\"nan\"", "\"-NaN\"", "\"1.5\"", "\" Infinity\"", "null",
                                   "true", "[]", "{}"}) {
        const nlohmann::json value = nlohmann::json::parse(text);
        EXPECT_EQ(failure([&] { Value(value, "summary").asNumber(); }),
                  "The summary could not be read: the top level must be a number.")
            << text;
    }
}

TEST(JSONHelper, RequiredValuesOfEachType) {
    const Value root(manifest, "project manifest");
    EXPECT_EQ(root.requireString("projectName"), "Wellbeing study");
    EXPECT_EQ(root.requireInt("count"), 3);
    EXPECT_EQ(root.requireInt("limit"), 9223372036854775807);
    // A whole number another writer spelled as a real is that integer.
    EXPECT_EQ(root.requireInt("whole"), 3);
    // -1e3 is a whole number, so it is read as the integer -1000.
    EXPECT_EQ(root.requireInt("exponent"), -1000);
    EXPECT_EQ(root.requireNumber("ratio"), 2.5);
    EXPECT_EQ(root.requireNumber("count"), 3.0);
    EXPECT_EQ(root.requireNumber("spread"), inf);
    EXPECT_TRUE(root.requireBool("flag"));
    EXPECT_EQ(root.requireDate("createdAt").time_since_epoch().count(), 1740821400); // 2025-03-01T09:30:00Z
    // The identifier is lowercase in the manifest but is written back in uppercase.
    EXPECT_EQ(root.requireUUID("id").text(), "123E4567-E89B-12D3-A456-426614174000");
    EXPECT_EQ(root.requireArray("tags").size(), 0u);
    EXPECT_EQ(root.requireObject("scaleRange").requireNumber("maximum"), 5.0);
    const auto headers = root.requireArray("headers").elements();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[1].asString(), "b");
    // An array element's path adds its index in brackets to the key of its array.
    EXPECT_EQ(headers[2].path(), "headers[2]");
}

TEST(JSONHelper, FailuresNameTheRecordAndTheKeyPath) {
    const Value root(manifest, "project manifest");
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    const std::string prefix = "The project manifest could not be read: ";
    // null counts as the wrong type, not as a missing key. A whole number too large for int64 is
    // reported as too large rather than as not whole. Nested keys are joined with dots, and fail()
    // adds the final period. A Value over an array cannot be read by key.
    const std::vector<Case> cases = {
        {[&] { root.requireString("datasetMode"); }, "the key \"datasetMode\" is missing."},
        {[&] { root.requireString("count"); }, "\"count\" must be a string."},
        {[&] { root.requireString("nothing"); }, "\"nothing\" must be a string."}, // null is not a value
        {[&] { root.requireInt("ratio"); }, "\"ratio\" must be a whole number."},
        {[&] { root.requireInt("hugeReal"); }, "\"hugeReal\" is too large."},
        {[&] { root.requireInt("projectName"); }, "\"projectName\" must be a whole number."},
        {[&] { root.requireInt("huge"); }, "\"huge\" is too large."},
        {[&] { root.requireNumber("projectName"); }, "\"projectName\" must be a number."},
        {[&] { root.requireBool("count"); }, "\"count\" must be true or false."},
        {[&] { root.requireArray("scaleRange"); }, "\"scaleRange\" must be an array."},
        {[&] { root.requireObject("headers"); }, "\"headers\" must be an object."},
        {[&] { root.requireDate("projectName"); }, "\"projectName\" must be an ISO 8601 date-time."},
        {[&] { root.requireUUID("projectName"); }, "\"projectName\" is not a valid identifier."},
        {[&] { root.requireObject("scaleRange").requireNumber("minimum"); },
         "\"scaleRange.minimum\" must be a number."},
        {[&] { root.requireObject("scaleRange").requireNumber("lower"); }, "the key \"scaleRange.lower\" is missing."},
        {[&] { root.requireArray("headers").element(2).asString(); }, "\"headers[2]\" must be a string."},
        {[&] { root.require("flag").fail("has the unknown value \"maybe\""); },
         "\"flag\" has the unknown value \"maybe\"."},
        {[&] { Value(manifest["headers"], "project manifest").requireString("a"); }, "the top level must be an object."},
    };
    // Every message must equal the prefix, which names the record, followed by the rest word for
    // word.
    for (const auto& c : cases) EXPECT_EQ(failure(c.read), prefix + c.message);

    // Shown to the user as it stands.
    EXPECT_THROW(root.requireString("datasetMode"), UserFacingError);
}

// A missing key and a null value both give nullopt.
TEST(JSONHelper, OptionalValuesTreatMissingAndNullAsAbsent) {
    const Value root(manifest, "project manifest");
    EXPECT_FALSE(root.optionalString("label").has_value());
    EXPECT_FALSE(root.optionalString("nothing").has_value());
    EXPECT_FALSE(root.optionalNumber("nothing").has_value());
    EXPECT_FALSE(root.optionalObject("nothing").has_value());
    EXPECT_FALSE(root.optionalDate("nothing").has_value());
    EXPECT_EQ(root.optionalString("projectName"), "Wellbeing study");
    EXPECT_EQ(root.optionalInt("count"), 3);
    EXPECT_EQ(root.optionalNumber("spread"), inf);
    EXPECT_EQ(root.optionalBool("flag"), true);
    EXPECT_EQ(root.optionalUUID("id")->text(), "123E4567-E89B-12D3-A456-426614174000");
    EXPECT_EQ(root.optionalArray("headers")->size(), 3u);
    // Present with the wrong type is still an error.
    EXPECT_EQ(failure([&] { root.optionalString("count"); }),
              "The project manifest could not be read: \"count\" must be a string.");
    EXPECT_EQ(failure([&] { root.optionalInt("ratio"); }),
              "The project manifest could not be read: \"ratio\" must be a whole number.");
}

TEST(JSONHelper, DatesMustBeInternetDateTimeText) {
    // Fractional seconds, a missing zone, a bare date and free text are all refused.
    for (const std::string text : {"2025-03-01T09:30:00.5Z", "2025-03-01T09:30:00", "2025-03-01", "yesterday"}) {
        const nlohmann::json record = {{"createdAt", text}};
        EXPECT_EQ(failure([&] { Value(record, "project manifest").requireDate("createdAt"); }),
                  "The project manifest could not be read: \"createdAt\" must be an ISO 8601 date-time.")
            << text;
    }
    // 11:30 at +02:00 is the same instant as 09:30Z in the manifest, so the offset is applied and
    // not dropped.
    const nlohmann::json offset = {{"createdAt", "2025-03-01T11:30:00+02:00"}};
    EXPECT_EQ(Value(offset, "r").requireDate("createdAt").time_since_epoch().count(), 1740821400);
}

TEST(JSONHelper, ParseRefusesWhatIsNotJSON) {
    const std::string notJSON = "The dataset file could not be read: it is not valid JSON.";
    // Empty text, an unclosed object, trailing data, bare NaN, a number out of double range,
    // single quotes, comments and trailing commas are all refused with the same message.
    for (const std::string& bytes : {std::string(""), std::string("{"), std::string("{\"a\": 1} trailing"),
                                    std::string("{\"a\": NaN}"), std::string("{\"a\": 1e999}"),
                                    std::string("{'a': 1}"), std::string("{\"a\": \"\xC3\x28\"}"),
                                    std::string("// comment\n{}"), std::string("{\"a\": 1,}")})
        EXPECT_EQ(failure([&] { parse(bytes, "dataset file"); }), notJSON) << bytes;

    // A NUL byte ends nlohmann's reading as if the text ended there: every
    // parse refuses a text that holds one, after the value or inside it.
    for (const std::string& bytes : {std::string("{\"a\": 1}\0{\"b\": 2}", 17), std::string("[1,\0 2]", 7)}) {
        // All three parse entry points are checked, because each must refuse the NUL for itself.
        EXPECT_EQ(failure([&] { parse(bytes, "dataset file"); }), notJSON);
        EXPECT_EQ(failure([&] { parseKeepingNumberDigits(bytes, "dataset file"); }), notJSON);
        EXPECT_EQ(failure([&] { parseKeepingIntegerDigits(bytes, "dataset file"); }), notJSON);
    }

    // Absurd nesting is refused before parsing; brackets inside strings do not count.
    const std::string deep(200000, '[');
    EXPECT_EQ(failure([&] { parse(deep, "dataset file"); }),
              "The dataset file could not be read: it is nested more than 256 levels deep.");
    // Exactly 256 levels are accepted; the dump is 256 brackets each way, 512 characters.
    const std::string nested = std::string(256, '[') + std::string(256, ']');
    EXPECT_EQ(parse(nested, "dataset file").dump().size(), 512u);
    // Wrapping it once more gives 257 levels, one past the limit.
    EXPECT_EQ(failure([&] { parse("[" + nested + "]", "dataset file"); }),
              "The dataset file could not be read: it is nested more than 256 levels deep.");
    // The escaped quote must not end the string in the depth scan; if it did, the '[' after it
    // would count as nesting.
    const std::string bracketsInText = "{\"a\": \"" + std::string(1000, '[') + "\\\"[\"}";
    EXPECT_EQ(parse(bracketsInText, "dataset file")["a"].get<std::string>(), std::string(1000, '[') + "\"[");
}

// A number kept as written goes back as written; a value without one is
// dumped as it always was.
TEST(JSONHelper, LiteralsKeptAreWrittenBackAsRead) {
    // Every literal here would change if it went through a double: a trailing zero, an uppercase
    // exponent, -0.0, an out-of-range 1e400, 2^53+1 and an integer past 64 bits.
    for (const char* literal : {"3.50", "1E5", "-0.0", "1e400", "9007199254740993.0", "12345678901234567890123", "-0"}) {
        const nlohmann::json kept = numberKeepingLiteral(literal);
        EXPECT_EQ(keptLiteral(kept), std::string_view(literal));
        // The expected text is what nlohmann writes at indent 1, with the literal placed as it was
        // read.
        EXPECT_EQ(dumpKeepingLiterals(nlohmann::json{{"a", kept}, {"b", {kept, "x"}}}, 1),
                  std::string("{\n \"a\": ") + literal + ",\n \"b\": [\n  " + literal + ",\n  \"x\"\n ]\n}");
    }
    // A literal an integer holds exactly becomes a plain JSON integer, not a kept literal.
    EXPECT_EQ(numberKeepingLiteral("12"), nlohmann::json(12)); // an integer writes back as it was read
    // No text, key or object of a JSON text is a kept literal, whatever it
    // spells (the stand-ins of earlier versions among them); beside a kept
    // literal every one is written as it was read, as nlohmann writes it.
    const std::string standIn = std::string("\0literal:7\0", 11);
    const nlohmann::json spelled = {{"text", standIn},
                                    {standIn, "x"},
                                    {"object", {{std::string("\0literal", 8), "7"}}},
                                    {"tricky", "1, \"x\": 2"}};
    // keptLiteral looks only at kept numbers and returns nullopt for texts and objects, whatever
    // characters they contain.
    for (const nlohmann::json& value : {spelled["text"], spelled["object"], spelled["tricky"]})
        EXPECT_EQ(keptLiteral(value), std::nullopt);
    // The check is run both compact (-1) and indented (2).
    for (const int indent : {-1, 2}) {
        const nlohmann::json withLiteral = {{"spelled", spelled}, {"z", numberKeepingLiteral("3.50")}};
        std::string expected = nlohmann::json{{"spelled", spelled}, {"z", 0}}.dump(indent);
        expected.replace(expected.rfind('0'), 1, "3.50");
        EXPECT_EQ(dumpKeepingLiterals(withLiteral, indent), expected);
    }
    // With no kept literal anywhere, the output equals nlohmann's own dump.
    EXPECT_EQ(dumpKeepingLiterals(spelled), spelled.dump());
}

} // namespace
}  // namespace json_helper_tests
} // namespace vantrel::json
