// The records and the variable map of a Narrix hand-off bundle: strict
// reading (every required key, at every level), optional keys missing or
// null, unknown keys ignored, date-times to the whole second, the role texts
// and their flags, and the shapes of the variable map that count as empty.

#include "project-model/qual/OrraQualHandoffBundle.hpp"
#include "project-model/qual/OrraQualHandoffImporter.hpp"
#include "project-model/qual/OrraQualHandoffRecords.hpp"

#include "VantrelCore/support/JSON.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace handoff_records_tests {
using namespace orra;
using nlohmann::json;
namespace Bundle = OrraQualHandoffBundle;

namespace {

// Fixed ids shared by both fixtures so references agree: kSource is the manifest's sourceId and
// every response's sourceID, and kCode is the code id and each codeID. kCode also serves as a
// second valid UUID where a test needs one. kSource is upper-case, and one test lower-cases it.
const std::string kSource = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";
const std::string kCode = "11111111-2222-4333-8444-555555555555";

// A smallest valid manifest with one source that carries the optional attributes map. exportedAt
// has a +01:00 offset, which a later test expects to be written back as 08:05:00Z.
json manifestJSON() {
    return json::parse(R"({
      "handoffVersion": 2, "exportedAt": "2025-03-06T09:05:00+01:00", "narrixVersion": "2.8",
      "qualProjectTitle": "Study",
      "sources": [{"sourceId": ")" + kSource + R"(", "rowIndex": 0, "label": "P01", "qualVariable": "text",
                   "attributes": {"site": "North"}}],
      "codesExported": 1, "themesExported": 1, "quotesExported": 1})");
}

// One record of each kind. The same `ref` text is spliced into both the application and the quote,
// so each response is a separate object holding all four fields (charStart 0, charEnd 4). The
// optional-key test can then remove them one by one.
json workspaceJSON() {
    const std::string ref = R"({"sourceID": ")" + kSource + R"(", "segmentID": "s1", "charStart": 0, "charEnd": 4})";
    return json::parse(R"({
      "formatVersion": 3,
      "codes": [{"id": ")" + kCode + R"(", "name": "Workload", "definition": "", "createdAt": "2025-02-01T10:00:00Z"}],
      "themes": [{"id": "22222222-2222-4333-8444-555555555555", "name": "Pressure", "memo": "",
                  "codeIDs": [")" + kCode + R"("], "createdAt": "2025-02-01T10:00:00Z"}],
      "applications": [{"id": "33333333-2222-4333-8444-555555555555", "response": )" + ref + R"(,
                        "codeID": ")" + kCode + R"(", "excerpt": "Time", "memo": "", "createdAt": "2025-02-01T10:00:00Z"}],
      "quotes": [{"id": "44444444-2222-4333-8444-555555555555", "response": )" + ref + R"(, "text": "Time",
                  "codeIDs": [], "themeIDs": [], "memo": "", "createdAt": "2025-02-01T10:00:00Z"}],
      "trustworthiness": {"reflexivityNotes": "", "limitationsNotes": "", "negativeCaseNotes": "",
                          "memberChecks": [{"id": "55555555-2222-4333-8444-555555555555", "date": "", "finding": "",
                                            "outcome": "", "feedback": ""}]},
      "updatedAt": "2025-03-06T09:00:00Z"})");
}

// Both helpers dump the value to text and decode it through the bundle's text entry points, the
// same path taken by bytes read from a bundle.
OrraQualHandoffManifest manifest(const json& value) { return Bundle::decodeManifest(value.dump()); }
NarrixHandoffWorkspace workspace(const json& value) { return Bundle::decodeWorkspace(value.dump()); }

// Decodes the file of `pointer` ("/sources/0/rowIndex": the manifest, else
// the workspace) with the value at the pointer replaced, or removed when
// `replacement` is absent; returns the decoding error's key path.
std::optional<std::string> failingKey(bool inManifest, const std::string& pointer, std::optional<json> replacement) {
    // Each call starts from a fresh, valid document, so only the one edit can cause a failure.
    json document = inManifest ? manifestJSON() : workspaceJSON();
    const json::json_pointer at(pointer);
    // Assignment through a json_pointer replaces an existing value, including an array element
    // such as "/themes/0/codeIDs/0".
    if (replacement)
        document[at] = *replacement;
    else
        document[at.parent_pointer()].erase(at.back());
    // Only JSONDecodingError is caught, so any other exception escapes and fails the test. A clean
    // decode returns nullopt, which never equals a key path, so the caller's EXPECT_EQ reports it.
    try {
        // The void casts give both branches of the conditional the same type; the decoded value
        // itself is thrown away.
        inManifest ? (void)manifest(document) : (void)workspace(document);
    } catch (const vantrel::json::JSONDecodingError& error) {
        return error.keyPath();
    }
    return std::nullopt;
}

// "/sources/0/rowIndex" as the decoder names it: "sources[0].rowIndex".
std::string keyPath(const std::string& pointer) {
    // Worked trace for "/sources/0/rowIndex": "sources" gives "sources", "0" starts with a digit
    // and gives "sources[0]", and "rowIndex" gives "sources[0].rowIndex". JSON-pointer escapes
    // (~0, ~1) are not decoded; none of the pointers here use them.
    std::string path;
    // Starting at 1 skips the pointer's leading '/'.
    std::size_t begin = 1;
    // Using `<=` lets the last token, the one after the final '/', be read. The loop stops once
    // begin passes the end.
    while (begin <= pointer.size()) {
        std::size_t end = pointer.find('/', begin);
        if (end == std::string::npos) end = pointer.size();
        const std::string token = pointer.substr(begin, end - begin);
        if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0])))
            path += "[" + token + "]";
        else
            path += (path.empty() ? "" : ".") + token;
        begin = end + 1;
    }
    return path;
}

} // namespace

TEST(HandoffRecords, EveryRequiredKeyFailsTheFileWhenDroppedAndIsNamed) {
    // Every required key of the manifest, at the top level and inside sources[0]. The optional
    // attributes map is deliberately absent from this list.
    const std::vector<std::string> manifestKeys = {
        "/handoffVersion", "/exportedAt",          "/narrixVersion",        "/qualProjectTitle",
        "/sources",        "/codesExported",       "/themesExported",       "/quotesExported",
        "/sources/0/sourceId", "/sources/0/rowIndex", "/sources/0/label", "/sources/0/qualVariable",
    };
    // Every required key of each workspace record, including the nested response and memberChecks
    // objects. excerpt, charStart and charEnd are left out because they are optional.
    const std::vector<std::string> workspaceKeys = {
        "/formatVersion", "/codes", "/themes", "/applications", "/quotes", "/trustworthiness", "/updatedAt",
        "/codes/0/id", "/codes/0/name", "/codes/0/definition", "/codes/0/createdAt",
        "/themes/0/id", "/themes/0/name", "/themes/0/memo", "/themes/0/codeIDs", "/themes/0/createdAt",
        "/applications/0/id", "/applications/0/response", "/applications/0/codeID", "/applications/0/memo",
        "/applications/0/createdAt", "/applications/0/response/sourceID", "/applications/0/response/segmentID",
        "/quotes/0/id", "/quotes/0/response", "/quotes/0/text", "/quotes/0/codeIDs", "/quotes/0/themeIDs",
        "/quotes/0/memo", "/quotes/0/createdAt", "/quotes/0/response/sourceID",
        "/trustworthiness/reflexivityNotes", "/trustworthiness/limitationsNotes",
        "/trustworthiness/negativeCaseNotes", "/trustworthiness/memberChecks",
        "/trustworthiness/memberChecks/0/id", "/trustworthiness/memberChecks/0/date",
        "/trustworthiness/memberChecks/0/finding", "/trustworthiness/memberChecks/0/outcome",
        "/trustworthiness/memberChecks/0/feedback",
    };
    // Each dropped key must fail the decode and be named by its own dotted path, not by its
    // parent's.
    for (const auto& key : manifestKeys)
        EXPECT_EQ(failingKey(true, key, std::nullopt), keyPath(key)) << key;
    for (const auto& key : workspaceKeys)
        EXPECT_EQ(failingKey(false, key, std::nullopt), keyPath(key)) << key;
    // A required key holding null is missing too.
    EXPECT_EQ(failingKey(true, "/codesExported", json(nullptr)), "codesExported");
}

TEST(HandoffRecords, ValuesOfTheWrongFormFailTheFile) {
    struct Case {
        bool inManifest;
        std::string pointer;
        json value;
    };
    // Wrong forms include any fractional seconds (even .000), a space in place of 'T', a missing
    // zone, malformed UUIDs (a short last group, no hyphens), numbers given as text, a non-text
    // attribute value, and a container of the wrong kind. The error must name the exact element,
    // e.g. "themes[0].codeIDs[0]".
    const std::vector<Case> cases = {
        {true, "/handoffVersion", 2.5},
        {true, "/handoffVersion", "2"},
        {true, "/sources/0/rowIndex", json::parse("9223372036854775808")},
        {true, "/sources/0/rowIndex", 1.5},
        {true, "/sources/0/attributes/site", 3},
        {true, "/sources", json::object()},
        {true, "/exportedAt", "2025-03-06T09:05:00.5Z"},
        {true, "/exportedAt", "2025-03-06 09:05:00Z"},
        {false, "/codes/0/createdAt", "2025-02-01T10:00:00.000Z"},
        {false, "/themes/0/createdAt", "2025-02-01T10:00:00.25+01:00"},
        {false, "/applications/0/createdAt", "2025-02-01T10:00:00.1Z"},
        {false, "/quotes/0/createdAt", "2025-02-01T10:00:00.9Z"},
        {false, "/updatedAt", "2025-02-01T10:00:00"},
        {false, "/codes/0/id", "not-a-uuid"},
        {false, "/themes/0/codeIDs/0", "11111111-2222-4333-8444-55555555555"},
        {false, "/applications/0/response/sourceID", "0F1E2D3C4B5A49788695A4B3C2D1E0F9"},
        {false, "/applications/0/response/charStart", "0"},
        {false, "/applications/0/excerpt", 4},
        {false, "/trustworthiness", json::array()},
    };
    // The streamed pointer and value label a failure with the case that caused it.
    for (const Case& c : cases)
        EXPECT_EQ(failingKey(c.inManifest, c.pointer, c.value), keyPath(c.pointer)) << c.pointer << " = " << c.value;
}

TEST(HandoffRecords, OptionalKeysMissingOrNullReadAsAbsent) {
    // A baseline with every optional value present, so the later falses can only come from the
    // edits.
    const OrraQualHandoffManifest full = manifest(manifestJSON());
    ASSERT_TRUE(full.sources[0].attributes);
    EXPECT_EQ(full.sources[0].attributes->at("site"), "North");
    const NarrixHandoffWorkspace present = workspace(workspaceJSON());
    EXPECT_EQ(present.applications[0].excerpt, "Time");
    EXPECT_EQ(present.applications[0].response.charStart, 0);
    EXPECT_EQ(present.applications[0].response.charEnd, 4);

    // Missing and null are tried as separate passes on fresh copies, and both must read the same.
    for (const bool asNull : {false, true}) {
        json m = manifestJSON();
        json w = workspaceJSON();
        // All five edits go into one copy per pass. The quote's response is its own object, so
        // changing the application's response leaves it alone.
        for (const auto& [document, pointer] :
             std::vector<std::pair<json*, std::string>>{{&m, "/sources/0/attributes"},
                                                        {&w, "/applications/0/excerpt"},
                                                        {&w, "/applications/0/response/charStart"},
                                                        {&w, "/applications/0/response/charEnd"},
                                                        {&w, "/quotes/0/response/charStart"}}) {
            const json::json_pointer at(pointer);
            if (asNull)
                (*document)[at] = nullptr;
            else
                (*document)[at.parent_pointer()].erase(at.back());
        }
        const OrraQualHandoffManifest readManifest = manifest(m);
        const NarrixHandoffWorkspace read = workspace(w);
        EXPECT_FALSE(readManifest.sources[0].attributes) << asNull;
        // excerpt, charStart and charEnd are optionals that read as disengaged, not as "" or 0.
        EXPECT_FALSE(read.applications[0].excerpt) << asNull;
        EXPECT_FALSE(read.applications[0].response.charStart) << asNull;
        EXPECT_FALSE(read.applications[0].response.charEnd) << asNull;
        EXPECT_FALSE(read.quotes[0].response.charStart) << asNull;
        // The written form leaves them out again.
        EXPECT_FALSE(toJSON(read.applications[0]).contains("excerpt"));
        EXPECT_FALSE(toJSON(read.applications[0].response).contains("charStart"));
    }
}

// Equality of the decoded records shows that extra members change no field.
TEST(HandoffRecords, UnknownKeysAreIgnoredAtEveryLevel) {
    // An extra member in every record object of both files ("attributes" is
    // a map of texts, not a record).
    auto decorate = [](json document) {
        // std::function lets the lambda call itself through the reference it captures.
        std::function<void(json&)> visit = [&](json& value) {
            if (value.is_object()) {
                for (auto& [key, member] : value.items())
                    if (key != "attributes") visit(member);
                value["zzExtra"] = json::parse(R"({"nested": [1, null, {"deep": true}]})");
                value["Id"] = 7; // not "id": keys are case-sensitive
            } else if (value.is_array()) {
                for (json& element : value) visit(element);
            }
        };
        visit(document);
        return document;
    };
    EXPECT_EQ(manifest(decorate(manifestJSON())), manifest(manifestJSON()));
    EXPECT_EQ(workspace(decorate(workspaceJSON())), workspace(workspaceJSON()));
}

TEST(HandoffRecords, DateTimesWithOffsetsAndUUIDsInEitherCaseRead) {
    json w = workspaceJSON();
    // Sets the code id to UUID::text()'s own spelling of kCode, so `w` is the canonical form and
    // `lower` the lower-case variant.
    w["codes"][0]["id"] = vantrel::UUID::fromText(kCode)->text();
    json lower = w;
    lower["codes"][0]["id"] = "11111111-2222-4333-8444-555555555555";
    lower["applications"][0]["response"]["sourceID"] = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
    const NarrixHandoffWorkspace read = workspace(lower);
    EXPECT_EQ(read.codes[0].id, workspace(w).codes[0].id);
    // text() gives back the upper-case kSource even though the input was lower-case.
    EXPECT_EQ(read.applications[0].response.sourceID.text(), kSource);
    // 09:05 at +01:00 is 08:05 UTC.
    EXPECT_EQ(toJSON(manifest(manifestJSON()))["exportedAt"], "2025-03-06T08:05:00Z");
}

TEST(HandoffRecords, ResponseReferencesHashOverAllFourFields) {
    const NarrixHandoffResponseRef base = workspace(workspaceJSON()).applications[0].response;
    // Six copies of the reference: index 0 unchanged, each other differing in one field. Six
    // distinct hashes shows each field feeds the hash with no collision here.
    std::vector<NarrixHandoffResponseRef> variants(6, base);
    variants[1].segmentID = "s2";
    variants[2].charStart = std::nullopt;
    variants[3].charEnd = std::nullopt;
    variants[4].charStart = 1;
    // kCode is only used here as a UUID that differs from kSource.
    variants[5].sourceID = *vantrel::UUID::fromText(kCode);
    std::unordered_set<std::size_t> hashes;
    for (const auto& variant : variants) hashes.insert(std::hash<NarrixHandoffResponseRef>{}(variant));
    EXPECT_EQ(hashes.size(), variants.size());
    // An absent start is not a start at 0, and an absent end not an end at 0.
    NarrixHandoffResponseRef atZero = base, absent = base;
    // The comma operator sets both fields in one statement. The two references are mirror images,
    // so a hash that ignores which field is absent would make them collide.
    atZero.charStart = 0, atZero.charEnd = std::nullopt;
    absent.charStart = std::nullopt, absent.charEnd = 0;
    EXPECT_NE(atZero, absent);
    EXPECT_NE(std::hash<NarrixHandoffResponseRef>{}(atZero), std::hash<NarrixHandoffResponseRef>{}(absent));
}

TEST(HandoffVariableMap, ShapesThatCountAsEmptyOrFail) {
    using Map = Bundle::VariableMap;
    struct Case {
        std::string text;
        std::optional<Map> expected; // absent: the map fails
    };
    const Map qualAndLabel = {{"text", {{"role", "qual"}, {"label", "Answer"}}}};
    // As these cases expect, a well-formed object or array decodes. The whole map reads as empty
    // when any entry is not an object of texts or the top level is an array. An empty entry object
    // is kept. Scalars, null, empty or blank text, truncated or trailing text, invalid UTF-8 and
    // 1000-deep nesting all throw.
    const std::vector<Case> cases = {
        {R"({"text": {"role": "qual", "label": "Answer"}})", qualAndLabel},
        {R"({"text": {"role": "qual"}, "score": {"role": "quant_item", "weight": 2}})", Map{}},
        {R"({"text": {"role": "qual"}, "score": null})", Map{}},
        {R"({"text": {"role": "qual"}, "score": {"role": null}})", Map{}},
        {R"({"text": {"role": "qual"}, "score": "quant_item"})", Map{}},
        {R"({"text": {"role": "qual"}, "score": {"tags": ["a"]}})", Map{}},
        {R"({"text": {}})", Map{{"text", {}}}},
        {"{}", Map{}},
        {"[]", Map{}},
        {R"([{"text": {"role": "qual"}}])", Map{}},
        {R"("qual")", std::nullopt},
        {"3", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"", std::nullopt},
        {"  \n", std::nullopt},
        {R"({"text": {"role": "qual"})", std::nullopt},
        {R"({"text": {"role": "qual"}} trailing)", std::nullopt},
        {"{\"text\": {\"role\": \"q\xC3\x28\"}}", std::nullopt}, // invalid UTF-8
        {std::string(1000, '[') + std::string(1000, ']'), std::nullopt},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so the 2000-bracket case does not flood the failure output.
        const std::string shown = c.text.substr(0, 60);
        if (c.expected) {
            EXPECT_EQ(Bundle::decodeVariableMap(c.text), *c.expected) << shown;
            continue;
        }
        try {
            Bundle::decodeVariableMap(c.text);
            // Reached only when decoding did not throw, which is a failure for a case that has no
            // expected map.
            ADD_FAILURE() << "read: " << shown;
        } catch (const vantrel::json::JSONDecodingError& error) {
            // The message names the file.
            EXPECT_NE(std::string(error.what()).find("handoff/variable-map.json"), std::string::npos) << error.what();
        }
    }
}

TEST(HandoffVariableMap, RoleTextsAndTheFlagsTheyGive) {
    struct Case {
        std::string role;
        vantrel::VariableKind kind;
        bool reliability;
        bool descriptives;
    };
    using enum vantrel::VariableKind;
    // Only quant_item turns on reliability, and only quant_outcome and quant_item turn on
    // descriptives. Every text outside the seven exact roles falls to exclude with both flags off.
    const std::vector<Case> cases = {
        {"quant_outcome", outcome, false, true},
        {"quant_item", psychometricItem, true, true},
        {"qual", textResponse, false, false},
        {"qual_text", textResponse, false, false},
        {"demographic", demographicBackground, false, false},
        {"identifier", administrative, false, false},
        {"exclude", exclude, false, false},
        // Exact text only: letter case, blanks and the roles' own stored values do not count.
        {"Qual", exclude, false, false},
        {" qual", exclude, false, false},
        {"qual ", exclude, false, false},
        {"quantOutcome", exclude, false, false},
        {"qualText", exclude, false, false},
        {"", exclude, false, false},
    };
    for (const Case& c : cases) {
        vantrel::ImportedDataset dataset;
        vantrel::DataVariable variable;
        variable.name = "answer";
        // status is a kind no role maps to, so a change to assignedType is visible. inferredType
        // must stay untouched.
        variable.inferredType = status;
        variable.assignedType = status;
        // The opposite of what the role gives, so every flag must be set.
        variable.includeInReliability = !c.reliability;
        variable.includeInDescriptives = !c.descriptives;
        variable.label = "Answer";
        dataset.variables = {variable};
        // The map's label "ignored" must not overwrite the variable's own label, as the check
        // below shows.
        OrraQualHandoffImporter::applyVariableMap({{"answer", {{"role", c.role}, {"label", "ignored"}}}}, dataset);
        const vantrel::DataVariable& result = dataset.variables[0];
        EXPECT_EQ(result.assignedType, c.kind) << '"' << c.role << '"';
        EXPECT_EQ(result.includeInReliability, c.reliability) << '"' << c.role << '"';
        EXPECT_EQ(result.includeInDescriptives, c.descriptives) << '"' << c.role << '"';
        EXPECT_EQ(result.inferredType, status);
        EXPECT_EQ(result.label, "Answer");
    }
}

TEST(HandoffVariableMap, ColumnsMatchExactlyAndOnlyWithARole) {
    vantrel::ImportedDataset dataset;
    // "Text" and "text" are both present, so a match that ignored letter case would change the
    // first column too.
    for (const char* name : {"Text", "text", "score", "age"}) {
        vantrel::DataVariable variable;
        variable.name = name;
        variable.assignedType = vantrel::VariableKind::status;
        variable.includeInDescriptives = true;
        dataset.variables.push_back(variable);
    }
    // Only "text" has a role. An entry with just a label, an empty entry, and an entry for a
    // column the dataset lacks must all leave the dataset as it was, without throwing.
    const Bundle::VariableMap map = {{"text", {{"role", "qual"}}},
                                     {"score", {{"label", "no role"}}},
                                     {"age", {}},
                                     {"missing_column", {{"role", "quant_item"}}}};
    OrraQualHandoffImporter::applyVariableMap(map, dataset);
    EXPECT_EQ(dataset.variables[0].assignedType, vantrel::VariableKind::status); // "Text" ≠ "text"
    EXPECT_EQ(dataset.variables[1].assignedType, vantrel::VariableKind::textResponse);
    EXPECT_EQ(dataset.variables[2].assignedType, vantrel::VariableKind::status);
    EXPECT_EQ(dataset.variables[3].assignedType, vantrel::VariableKind::status);
    // A column whose entry has no role keeps its flags as well as its kind.
    EXPECT_TRUE(dataset.variables[2].includeInDescriptives);
}
}  // namespace handoff_records_tests
