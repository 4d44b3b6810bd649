/*
 * Tests the workspace records and their JSON codec OrraQualWorkspaceJSON. The tests check the key
 * and identity of response references and the decoding of fixture files. They check encoding that
 * matches, byte for byte, both a Python json layout and nlohmann's dump(2). At the top level,
 * missing or null members fall back to defaults, unknown keys are ignored and a later duplicate
 * key wins. Inside records one bad value fails the whole file, and the error names its key path.
 * decodeText passes a fixed load time that becomes updatedAt when the file gives none.
 */
#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>

namespace qual_workspace_tests {
using namespace orra;
using vantrel::json::JSONDecodingError;

namespace {

const std::filesystem::path kDataDir = orra::testing::modelTestData() / "qual";

std::chrono::sys_seconds at(std::string_view iso) { return *vantrel::ISODate::parse(iso); }

// Dereferenced unchecked; only for literal, well-formed UUID text.
vantrel::UUID uuid(std::string_view text) { return *vantrel::UUID::fromText(text); }

const vantrel::UUID kCode = uuid("5F1C2A9E-7B3D-4E8A-9C6F-1D2E3F4A5B6C");
const vantrel::UUID kTheme = uuid("B2E4D6F8-1A3C-4E5B-8D7F-9A1B2C3D4E5F");

// The second argument is the time of loading, used for updatedAt when the file's value is absent
// or null.
OrraQualWorkspace decodeText(const std::string& text) {
    return OrraQualWorkspaceJSON::decode(text, at("2026-01-02T03:04:05Z"));
}

// A complete, valid file into which one member at a time is spliced.
std::string fileWith(const std::string& members) {
    // fileWith("") gives a file with only the codes list; other members are appended after it. A
    // repeated "codes" member therefore comes later and replaces this one.
    return "{\"codes\": [{\"id\": \"" + kCode.text() +
           "\", \"name\": \"Workload\", \"definition\": \"\", \"createdAt\": \"2025-03-05T14:30:00Z\"}]" +
           (members.empty() ? "" : ", " + members) + "}";
}

} // namespace

// The bar between row and name is not escaped, so "12|a|b" cannot be split back; equality compares
// rowIndex and variableName directly.
TEST(QualResponseRefTest, KeyIsRowThenBarThenNameAndIdentityUsesBothFields) {
    EXPECT_EQ((OrraQualResponseRef{0, "Q5"}.key()), "0|Q5");
    EXPECT_EQ((OrraQualResponseRef{12, "a|b"}.key()), "12|a|b");
    // A negative row and an empty name are still keyed without complaint: -3 and "" give "-3|".
    EXPECT_EQ((OrraQualResponseRef{-3, ""}.key()), "-3|");

    const OrraQualResponseRef q5{4, "Q5"}, q6{4, "Q6"}, row5{5, "Q5"};
    EXPECT_EQ(q5, (OrraQualResponseRef{4, "Q5"}));
    EXPECT_NE(q5, q6);
    EXPECT_NE(q5.key(), q6.key());
    EXPECT_NE(q5, row5);
    // Four inserts with one duplicate leave three elements, so hashing agrees with equality.
    const std::unordered_set<OrraQualResponseRef> set{q5, q6, row5, OrraQualResponseRef{4, "Q5"}};
    EXPECT_EQ(set.size(), 3u);
}

TEST(QualWorkspaceJSONTest, ExampleFileDecodesToTheRecordsItDescribes) {
    const OrraQualWorkspace w = decodeText(vantrel::Files::readAll(kDataDir / "example-workspace.json"));
    EXPECT_EQ(w.formatVersion, 1);
    EXPECT_EQ(w.selectedVariableName, std::optional<std::string>("Q5"));
    ASSERT_EQ(w.codes.size(), 1u);
    EXPECT_EQ(w.codes[0], (OrraQualCode{kCode, "Workload", "Mentions of time pressure", at("2025-03-05T14:30:00Z")}));
    ASSERT_EQ(w.themes.size(), 1u);
    EXPECT_EQ(w.themes[0].id, kTheme);
    EXPECT_EQ(w.themes[0].codeIDs, std::vector<vantrel::UUID>{kCode});
    ASSERT_EQ(w.applications.size(), 1u);
    EXPECT_EQ(w.applications[0].response, (OrraQualResponseRef{0, "Q5"}));
    EXPECT_FALSE(w.applications[0].excerpt);
    EXPECT_EQ(w.applications[0].createdAt, at("2025-03-05T14:31:10Z"));
    ASSERT_EQ(w.quotes.size(), 1u);
    EXPECT_EQ(w.quotes[0].text, "There is never enough time.");
    EXPECT_TRUE(w.quotes[0].themeIDs.empty());
    // The example file has no trustworthiness data, which decodes to a default record.
    EXPECT_EQ(w.trustworthiness, OrraQualTrustworthinessRecord{});
    EXPECT_EQ(w.updatedAt, at("2025-03-05T14:40:02Z"));
}

// python-dump.json was laid out by Python's json module (make_fixtures.py):
// decoding and encoding again must give the very same bytes, which checks the
// field mapping, the sorted keys, the escaping and the optional keys at once.
TEST(QualWorkspaceJSONTest, EncodingReproducesPythonLayoutByteForByte) {
    const std::string text = vantrel::Files::readAll(kDataDir / "python-dump.json");
    const OrraQualWorkspace w = decodeText(text);
    EXPECT_EQ(w.formatVersion, 7);
    EXPECT_EQ(w.selectedVariableName, std::optional<std::string>(""));
    ASSERT_EQ(w.applications.size(), 3u);
    EXPECT_FALSE(w.applications[0].excerpt);
    EXPECT_EQ(w.applications[1].excerpt, std::optional<std::string>(""));
    // The largest 64-bit row survives decoding exactly, so row numbers are not passed through a
    // double.
    EXPECT_EQ(w.applications[1].response.rowIndex, INT64_MAX);
    ASSERT_EQ(w.trustworthiness.memberChecks.size(), 2u);
    // A blank member-check date read from the file stays blank; only the constructor fills in an
    // empty date.
    EXPECT_EQ(w.trustworthiness.memberChecks[1].date, "   ");
    EXPECT_EQ(OrraQualWorkspaceJSON::encode(w), text);
}

// The streamed text is laid out exactly as nlohmann's dump(2) lays out the same
// document (sorted keys, escapes, empty containers) and reads back unchanged.
TEST(QualWorkspaceJSONTest, StreamingEncoderKeepsTheDOMLayoutAndReadsBack) {
    // Covers control characters, DEL, quote, backslash, slash and non-ASCII text, plus a negative
    // version. It also uses the extreme 64-bit rows, the first and last representable years,
    // repeated ids, and default-constructed timestamps, which are the clock's epoch.
    OrraQualWorkspace rich;
    rich.formatVersion = -2;
    rich.selectedVariableName = "Q\u00e9";
    rich.codes = {{kCode, "A\x7f\"\\/", "line\nbreak\r\b\f", at("2025-03-05T14:30:00Z")}};
    rich.themes = {{kTheme, "", "memo", {}, at("0001-01-01T00:00:00Z")}, {kTheme, "T", "", {kCode, kCode}, {}}};
    rich.applications = {{kCode, {INT64_MIN, "v"}, kTheme, std::nullopt, "", at("9999-12-31T23:59:59Z")},
                         {kTheme, {1, "\u4e2d"}, kCode, std::string("ex"), "m", {}}};
    rich.quotes = {{kCode, {2, "Q5"}, "quote", {kCode}, {kTheme, kCode}, "", {}}};
    OrraQualMemberCheck check;
    check.id = kCode;
    check.finding = "f";
    rich.trustworthiness = {"r", "l", "n", {check, check}};

    // An empty workspace checks the layout of empty arrays and of the default trustworthiness
    // record.
    OrraQualWorkspace empty;
    empty.updatedAt = at("2025-03-05T14:40:02Z");

    for (const OrraQualWorkspace* w : {&rich, &empty}) {
        const std::string streamed = OrraQualWorkspaceJSON::encode(*w);
        // Reparsing and dumping with an indent of 2 yields nlohmann's layout with sorted keys, so
        // equal text means the streamed encoder lays out the same document identically.
        EXPECT_EQ(streamed, nlohmann::json::parse(streamed).dump(2));
        EXPECT_EQ(decodeText(streamed), *w);
    }
}

TEST(QualWorkspaceJSONTest, TopLevelMembersAreTolerated) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t formatVersion;
        std::optional<std::string> selected;
        std::size_t codeCount;
    };
    // A missing or null formatVersion becomes 1; a missing selected name stays absent, while an
    // empty one stays empty.
    const Case cases[] = {
        {"empty object", "{}", 1, std::nullopt, 0},
        {"nulls", R"({"formatVersion": null, "selectedVariableName": null, "codes": null, "themes": null,
                      "applications": null, "quotes": null, "trustworthiness": null, "updatedAt": null})",
         1, std::nullopt, 0},
        {"version kept as read", R"({"formatVersion": 7})", 7, std::nullopt, 0},
        {"negative version", R"({"formatVersion": -1})", -1, std::nullopt, 0},
        {"empty selected name stays", R"({"selectedVariableName": ""})", 1, std::string(), 0},
        {"unknown keys ignored", fileWith(R"("future": {"deep": [1, {"x": null}]}, "Codes": 3)"), 1, std::nullopt, 1},
        {"a later codes member replaces an earlier one", fileWith(R"("codes": null)"), 1, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrraQualWorkspace w = decodeText(c.text);
        EXPECT_EQ(w.formatVersion, c.formatVersion);
        EXPECT_EQ(w.selectedVariableName, c.selected);
        EXPECT_EQ(w.codes.size(), c.codeCount);
        EXPECT_TRUE(w.themes.empty() && w.applications.empty() && w.quotes.empty());
        EXPECT_EQ(w.trustworthiness, OrraQualTrustworthinessRecord{});
        EXPECT_EQ(w.updatedAt, at("2026-01-02T03:04:05Z")); // the time of loading
    }

    // A workspace without a selected variable is written without the key.
    const nlohmann::json written = nlohmann::json::parse(OrraQualWorkspaceJSON::encode(decodeText("{}")));
    // An absent selected name is written with no key at all rather than as null.
    EXPECT_FALSE(written.contains("selectedVariableName"));
    EXPECT_EQ(written["formatVersion"], 1);
    // A version read from the file is written back unchanged instead of being reset.
    EXPECT_EQ(
        nlohmann::json::parse(OrraQualWorkspaceJSON::encode(decodeText(R"({"formatVersion": 7})")))["formatVersion"],
        7);
}

TEST(QualWorkspaceJSONTest, AnAbsentOrNullExcerptIsReadAsAbsentAndWrittenWithoutTheKey) {
    const std::string base = R"({"applications": [{"id": "C3A5E7B9-2D4F-4B6A-9E8C-1F2A3B4C5D6E", "codeID": ")" +
                             kCode.text() +
                             R"(", "memo": "", "createdAt": "2025-03-05T14:31:10Z",
                                "response": {"rowIndex": 3, "variableName": "Q5"})";
    // The empty string adds no excerpt key; the other adds an explicit null. Both must decode to
    // no excerpt.
    for (const std::string& excerpt : {std::string(), std::string(R"(, "excerpt": null)")}) {
        const OrraQualWorkspace w = decodeText(base + excerpt + "}]}");
        ASSERT_EQ(w.applications.size(), 1u);
        EXPECT_FALSE(w.applications[0].excerpt);
        const nlohmann::json written = nlohmann::json::parse(OrraQualWorkspaceJSON::encode(w));
        EXPECT_FALSE(written["applications"][0].contains("excerpt"));
    }
}

// Other writers spell a whole row number as a real: read as that row.
TEST(QualWorkspaceJSONTest, AWholeRowNumberWrittenAsARealIsThatRow) {
    // Both spellings equal the whole number 2 and are accepted; a fractional 1.5 is refused.
    for (const char* rowIndex : {"2.0", "2e0"}) {
        const OrraQualWorkspace w = decodeText(R"({"applications": [{"id": "C3A5E7B9-2D4F-4B6A-9E8C-1F2A3B4C5D6E", )"
                                               R"("codeID": ")" + kCode.text() +
                                               R"(", "memo": "", "createdAt": "2025-03-05T14:31:10Z", )"
                                               R"("response": {"rowIndex": )" + std::string(rowIndex) +
                                               R"(, "variableName": "Q5"}}]})");
        ASSERT_EQ(w.applications.size(), 1u) << rowIndex;
        EXPECT_EQ(w.applications[0].response.rowIndex, 2) << rowIndex;
    }
}

// Every record inside the workspace is strict: one bad element fails the file.
TEST(QualWorkspaceJSONTest, OneBadNestedValueFailsTheWholeFile) {
    const std::string code =
        R"({"id": ")" + kCode.text() + R"(", "name": "N", "definition": "", "createdAt": "2025-03-05T14:30:00Z"})";
    const std::string response = R"("response": {"rowIndex": 0, "variableName": "Q5"})";
    const std::string app = R"({"id": ")" + kCode.text() + R"(", "codeID": ")" + kCode.text() +
                            R"(", "memo": "", "createdAt": "2025-03-05T14:31:10Z", )";
    const std::string quote = R"({"id": ")" + kCode.text() +
                              R"(", "text": "t", "codeIDs": [], "themeIDs": [], "createdAt": "2025-03-05T14:31:10Z", )";
    const std::string trust =
        R"("trustworthiness": {"reflexivityNotes": "", "limitationsNotes": "", "negativeCaseNotes": "")";
    struct Case {
        std::string text;
        std::string keyPath; // the value the error names
    };
    // Each case names the path of the offending value: dots for members, brackets for indices. A
    // missing member is named by its own path, e.g. codes[1].definition, while an element of the
    // wrong type is named by its index. Unlike the tolerant top level, null is refused inside
    // records, as in themes[0].codeIDs. 9223372036854775808 is one more than the largest 64-bit
    // row and is refused. Fractional seconds and a timestamp without a zone are also refused.
    const Case cases[] = {
        {R"({"codes": "none"})", "codes"},
        {R"({"codes": {}})", "codes"},
        {R"({"codes": [)" + code + R"(, 3]})", "codes[1]"},
        {R"({"codes": [)" + code + R"(, [1]]})", "codes[1]"},
        {R"({"codes": [)" + code + R"(, {"id": ")" + kCode.text() +
             R"(", "name": "N", "createdAt": "2025-03-05T14:30:00Z"}]})",
         "codes[1].definition"},
        {R"({"codes": [{"id": "not-a-uuid", "name": "N", "definition": "", "createdAt": "2025-03-05T14:30:00Z"}]})",
         "codes[0].id"},
        {R"({"codes": [{"id": ")" + kCode.text() +
             R"(", "name": 5, "definition": "", "createdAt": "2025-03-05T14:30:00Z"}]})",
         "codes[0].name"},
        {R"({"codes": [{"id": ")" + kCode.text() +
             R"(", "name": "N", "definition": "", "createdAt": "2025-03-05T14:30:00.5Z"}]})",
         "codes[0].createdAt"},
        {R"({"codes": [{"id": ")" + kCode.text() +
             R"(", "name": "N", "definition": "", "createdAt": "2025-03-05T14:30:00"}]})",
         "codes[0].createdAt"},
        {R"({"themes": [{"id": ")" + kTheme.text() +
             R"(", "name": "", "memo": "", "codeIDs": ["x"], "createdAt": "2025-03-05T14:30:00Z"}]})",
         "themes[0].codeIDs[0]"},
        {R"({"themes": [{"id": ")" + kTheme.text() +
             R"(", "name": "", "memo": "", "codeIDs": null, "createdAt": "2025-03-05T14:30:00Z"}]})",
         "themes[0].codeIDs"},
        {R"({"applications": [)" + app + R"("response": {"variableName": "Q5"}}]})",
         "applications[0].response.rowIndex"},
        {R"({"applications": [)" + app + R"("response": {"rowIndex": 1.5, "variableName": "Q5"}}]})",
         "applications[0].response.rowIndex"},
        {R"({"applications": [)" + app + R"("response": {"rowIndex": 9223372036854775808, "variableName": "Q5"}}]})",
         "applications[0].response.rowIndex"},
        {R"({"applications": [)" + app + response + R"(, "excerpt": 5}]})", "applications[0].excerpt"},
        {R"({"applications": [)" + app + R"("response": null}]})", "applications[0].response"},
        {R"({"quotes": [)" + quote + response + "}]}", "quotes[0].memo"},
        {"{" + trust + "}}", "trustworthiness.memberChecks"},
        {"{" + trust + R"(, "memberChecks": [{"id": "x", "date": "", "finding": "", "outcome": "", "feedback": ""}]}})",
         "trustworthiness.memberChecks[0].id"},
        {"{" + trust + R"(, "memberChecks": [{"id": ")" + kCode.text() +
             R"(", "date": "", "finding": "", "outcome": ""}]}})",
         "trustworthiness.memberChecks[0].feedback"},
        {R"({"trustworthiness": []})", "trustworthiness"},
        {R"({"formatVersion": 1.5})", "formatVersion"},
        {R"({"formatVersion": "1"})", "formatVersion"},
        {R"({"selectedVariableName": 3})", "selectedVariableName"},
        {R"({"updatedAt": 5})", "updatedAt"},
        {R"({"updatedAt": "yesterday"})", "updatedAt"},
    };
    // A decode that succeeds is itself a failure; a refusal must name the expected path and carry
    // the file-level message prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            decodeText(c.text);
            ADD_FAILURE() << "decoded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), c.keyPath);
            EXPECT_NE(std::string(error.what()).find("The qualitative workspace file could not be read: "),
                      std::string::npos);
        }
    }
}

TEST(QualWorkspaceJSONTest, TextThatIsNotAWorkspaceObjectFails) {
    // Nesting 200 levels deep is refused even inside an ignored key, and so is nesting 100 levels
    // deep inside a record.
    const std::string deep = "{\"future\": " + std::string(200, '[') + std::string(200, ']') + "}";
    const std::string deepInRecord = "{\"codes\": [{\"id\": " + std::string(100, '[') + std::string(100, ']') + "}]}";
    // Covers empty or blank text, roots that are not objects, a string holding "{}", trailing
    // content, truncated objects, a missing colon and invalid UTF-8.
    const std::string cases[] = {
        "",
        "   ",
        "[]",
        "null",
        "\"{}\"",
        "{} {}",
        "{\"codes\": [",
        "{\"codes\": []",
        "{\"a\" 1}",
        "{\"selectedVariableName\": \"\xff\"}", // not UTF-8
        deep,
        deepInRecord,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_THROW(decodeText(text), JSONDecodingError);
    }
}

// The coded answers are streamed field by field rather than through the record
// reader the other lists use; both must accept and refuse exactly alike.
TEST(QualWorkspaceJSONTest, StreamedCodedAnswersReadExactlyAsTheRecordReaderDoes) {
    const std::string id = "\"id\": \"C3A5E7B9-2D4F-4B6A-9E8C-1F2A3B4C5D6E\"";
    const std::string codeID = "\"codeID\": \"" + kCode.text() + "\"";
    const std::string memo = "\"memo\": \"m\"";
    const std::string created = "\"createdAt\": \"2025-03-05T14:31:10Z\"";
    const std::string response = "\"response\": {\"rowIndex\": 4, \"variableName\": \"Q5\"}";
    // Joins members with ", ", adding the separator only after something follows the opening
    // brace.
    auto app = [&](std::initializer_list<std::string> members) {
        std::string text = "{";
        for (const std::string& m : members) text += (text.size() > 1 ? ", " : "") + m;
        return text + "}";
    };
    // Mixes valid elements with repeated keys, where the later one wins, and with unknown keys and
    // an offset time zone. Then come elements each missing one member, members of the wrong type,
    // a real or too-large row and a later invalid repeat of response. Two roots are not objects.
    const std::string variants[] = {
        app({id, codeID, memo, created, response}),
        app({id, codeID, memo, created, response, "\"excerpt\": \"never enough\""}),
        app({id, codeID, memo, created, response, "\"excerpt\": \"x\"", "\"excerpt\": null"}),
        app({id, codeID, memo, created, response, "\"memo\": \"later\""}),
        app({id, codeID, memo, created, response, "\"future\": {\"a\": [1, {\"b\": null}]}", "\"tags\": []"}),
        app({id, codeID, memo, "\"createdAt\": \"2025-03-05T16:31:10+02:00\"", response}),
        app({id, codeID, memo, created, "\"response\": {\"rowIndex\": -5, \"variableName\": \"\", \"x\": [[]]}"}),
        app({codeID, memo, created, response}),
        app({id, memo, created, response}),
        app({id, codeID, created, response}),
        app({id, codeID, memo, response}),
        app({id, codeID, memo, created}),
        app({id, codeID, memo, created, "\"response\": []"}),
        app({id, codeID, memo, created, "\"response\": \"0|Q5\""}),
        app({id, codeID, memo, created, "\"response\": null"}),
        app({id, codeID, memo, created, "\"response\": {\"rowIndex\": 4}"}),
        app({id, codeID, memo, created, "\"response\": {\"variableName\": \"Q5\"}"}),
        app({id, codeID, memo, created, "\"response\": {\"rowIndex\": 4, \"variableName\": 5}"}),
        app({id, codeID, memo, created, "\"response\": {\"rowIndex\": \"4\", \"variableName\": \"Q5\"}"}),
        app({id, codeID, memo, created, "\"response\": {\"rowIndex\": 1e3, \"variableName\": \"Q5\"}"}),
        app({id, codeID, memo, created, "\"response\": {\"rowIndex\": [], \"variableName\": \"Q5\"}"}),
        app({id, codeID, memo, created,
             "\"response\": {\"rowIndex\": 18446744073709551615, \"variableName\": \"Q5\"}"}),
        app({id, codeID, memo, created, response, "\"response\": {\"variableName\": \"Q5\"}"}),
        app({id, codeID, "\"memo\": []", created, response}),
        app({id, codeID, "\"memo\": null", created, response}),
        app({"\"id\": {}", codeID, memo, created, response}),
        app({id, "\"codeID\": \"zz\"", memo, created, response}),
        app({id, codeID, memo, "\"createdAt\": []", response}),
        app({id, codeID, memo, "\"createdAt\": \"2025-03-05\"", response}),
        app({id, codeID, memo, created, response, "\"excerpt\": true"}),
        app({id, codeID, memo, created, response, "\"excerpt\": {}"}),
        "3",
        "[]",
    };
    // A valid first element puts each variant at index 1, matching the "applications[1]" path
    // handed to the record reader.
    const std::string first = app({id, codeID, memo, created, response});
    for (const std::string& variant : variants) {
        SCOPED_TRACE(variant);
        const nlohmann::json dom = nlohmann::json::parse(variant);
        std::optional<OrraQualCodeApplication> expected;
        std::string expectedPath;
        try {
            // The record reader's verdict is the reference: either the decoded record, or the key
            // path of its refusal.
            expected = OrraQualCodeApplication::fromJSON(
                vantrel::json::Value(dom, OrraQualWorkspaceJSON::kRecord, "applications[1]"));
        } catch (const JSONDecodingError& error) {
            expectedPath = error.keyPath();
        }
        try {
            const OrraQualWorkspace w = decodeText("{\"applications\": [" + first + ", " + variant + "]}");
            // The streamed reader must accept exactly what the record reader accepts, giving the
            // same record. Where both refuse, they must name the same key path.
            ASSERT_TRUE(expected) << "accepted what the record reader refuses at " << expectedPath;
            ASSERT_EQ(w.applications.size(), 2u);
            EXPECT_EQ(w.applications[1], *expected);
        } catch (const JSONDecodingError& error) {
            EXPECT_FALSE(expected) << "refused: " << error.what();
            EXPECT_EQ(error.keyPath(), expectedPath) << error.what();
        }
    }
}
}  // namespace qual_workspace_tests
