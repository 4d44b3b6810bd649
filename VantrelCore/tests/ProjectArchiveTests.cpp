// The project archive: built from a dataset, encoded, and read back strictly.

#include "VantrelCore/files/ProjectArchive.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/prepare/BlankDatasetFactory.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/VantrelEngine.hpp"

#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace project_archive_tests {

namespace {

using namespace std::chrono;
using Strings = std::vector<std::string>;

// Fixed whole-second times passed to make, so the frozen encoding and the round trips do not
// depend on the clock.
const sys_seconds kCreated = sys_days{year{2025} / March / 1} + hours{9} + minutes{30};
const sys_seconds kModified = sys_days{year{2026} / December / 12} + hours{14} + minutes{53} + seconds{34};

// Three columns with decisions of every kind: an assigned role that differs
// from the inferred one, a label, a construct, a one-sided scale range.
ImportedDataset sampleDataset() {
    ImportedDataset d;
    // The name holds quotes, exercising string escaping.
    d.name = "climate \"2025\".csv";
    d.headers = {"Q1", "Q2", "comment"};
    // Includes an empty cell, non-ASCII text, a tab, and a two-cell last row, for 8 cells in all.
    d.rows = {{"1", "5", "fine"}, {"2", "", "Ünïcode\ttab"}, {"3", "4"}};
    for (std::size_t i = 0; i < d.headers.size(); ++i)
        d.variables.push_back(VariableClassifier::classify(d.headers[i], d.values(d.headers[i])));
    d.variables[0].label = "How safe do you feel?";
    d.variables[0].assignedConstruct = "Safety";
    // Sets a role that differs from the inferred type; the check below confirms they differ.
    d.variables[0].assignType(VariableKind::outcome);
    // A one-sided range with a minimum of 1 and no maximum.
    d.variables[1].scaleRange = ScaleRange{1.0, std::nullopt};
    // An explicit empty label is kept as "", unlike the null label in the lenient test, which
    // reads as absent.
    d.variables[2].label = "";
    d.importMetadata.sourceKind = ImportSourceKind::csv;
    return d;
}

ProjectArchive sampleArchive() {
    // Arguments in order: transformation log, settings, reverse-coded names, unreliable-flagged
    // names, and the two times. Only exact variable names count, so "q1" and "absent" mark
    // nothing.
    return ProjectArchive::make(sampleDataset(), {"reverse-coded Q2", "recoded Q1"}, {{"theme", "dark"}, {"alpha", ".05"}},
                                {"Q2", "q1", "absent"}, {"Q2", "comment"}, kCreated, kModified);
}

TEST(ProjectArchive, BuiltFromADataset) {
    const ImportedDataset dataset = sampleDataset();
    const ProjectArchive a = sampleArchive();
    EXPECT_EQ(a.schemaVersion, "1.0");
    EXPECT_EQ(a.engineVersion, VantrelEngine::version);
    EXPECT_EQ(a.datasetName, dataset.name);
    EXPECT_EQ(a.headers, dataset.headers);
    EXPECT_EQ(a.rows, dataset.rows);
    EXPECT_EQ(a.transformationLog, (Strings{"reverse-coded Q2", "recoded Q1"}));
    EXPECT_EQ(a.createdAt, kCreated);
    EXPECT_EQ(a.modifiedAt, kModified);
    ASSERT_EQ(a.variableStates.size(), 3u);
    const ProjectVariableState& q1 = a.variableStates[0];
    // The two trailing false values are Q1's reverse-coded and unreliable flags; Q1 appears in
    // neither name list.
    EXPECT_EQ(q1, (ProjectVariableState{"Q1", "How safe do you feel?", VariableKind::outcome, "Safety",
                                        dataset.variables[0].scaleRange, dataset.variables[0].includeInReliability,
                                        dataset.variables[0].includeInDescriptives, false, false}));
    EXPECT_NE(dataset.variables[0].inferredType, VariableKind::outcome); // the assigned role, not the inferred one
    // "q1" differs in case only and "absent" names no variable: neither counts.
    EXPECT_TRUE(a.variableStates[1].isReverseCoded);
    EXPECT_TRUE(a.variableStates[1].isUnreliableFlagged); // in both sets
    EXPECT_FALSE(a.variableStates[2].isReverseCoded);
    EXPECT_TRUE(a.variableStates[2].isUnreliableFlagged);
    EXPECT_EQ(a.variableStates[2].label, "");

    ImportedDataset empty;
    // An empty dataset gives no variable states, even with a name in the reverse-coded list.
    EXPECT_TRUE(ProjectArchive::make(empty, {}, {}, {"x"}, {}, kCreated, kCreated).variableStates.empty());
    EXPECT_EQ(ProjectArchive::fileExtension, "vtl");
    EXPECT_EQ(ProjectArchive::legacyFileExtension, "vantrel");
    EXPECT_EQ(ProjectArchive::currentSchemaVersion, "1.0");
}

// The encoding is frozen in project_archive.json; project_archive_check.py
// shows it is what Python's json.dumps(indent=2, sort_keys=True) writes for the same document.
TEST(ProjectArchive, EncodingIsSortedPrettyJSON) {
    const std::string expected = Files::readAll(orra::testing::engineTestData() / "prepare" / "project_archive.json");
    // Byte-for-byte comparison, so any change to key order, indentation or escaping breaks this
    // test.
    EXPECT_EQ(ProjectArchive::encode(sampleArchive()), expected);
}

TEST(ProjectArchive, RoundTripsEqual) {
    ProjectArchive a = sampleArchive();
    EXPECT_EQ(ProjectArchive::decode(ProjectArchive::encode(a)), a);
    // Extremes: an empty table, control characters, infinite scale bounds, an empty setting name.
    a.rows.push_back({});
    // Control characters, an embedded quote and backslash, and a long cell. The pushed empty row
    // must also survive.
    a.rows.push_back({"\x01\x1f", "\"quoted\\\"", std::string(300, 'x')});
    // Negative infinity and a bound near the double maximum must come back equal after encoding.
    a.variableStates[1].scaleRange = ScaleRange{-std::numeric_limits<double>::infinity(), 1e308};
    a.settings[""] = "";
    a.schemaVersion = "";
    EXPECT_EQ(ProjectArchive::decode(ProjectArchive::encode(a)), a);
    // A blank dataset with no rows and no columns.
    ProjectArchive blank = ProjectArchive::make(BlankDatasetFactory::make("", 0, 0), {}, {}, {}, {}, kCreated, kCreated);
    EXPECT_EQ(ProjectArchive::decode(ProjectArchive::encode(blank)), blank);
}

// A complete archive as a DOM, for changing one member at a time.
nlohmann::json sampleDOM() { return nlohmann::json::parse(ProjectArchive::encode(sampleArchive())); }

TEST(ProjectArchive, LenientWhereTheFormatAllows) {
    nlohmann::json j = sampleDOM();
    // The schema version is stored as read and is not compared with currentSchemaVersion.
    j["schemaVersion"] = "7.3-beta"; // any version with the same shape
    j["unknown"] = {{"deep", {1, 2, 3}}};
    // Missing or null flags read as false. A null label reads as absent, and unknown members are
    // ignored.
    j["variableStates"][0].erase("isReverseCoded");
    j["variableStates"][0].erase("isUnreliableFlagged");
    j["variableStates"][1]["isReverseCoded"] = nullptr;
    j["variableStates"][1]["label"] = nullptr;
    j["variableStates"][1]["note"] = "ignored";
    // 11:30 at +02:00 is 09:30 UTC, the same instant as kCreated.
    j["createdAt"] = "2025-03-01T11:30:00+02:00";
    const ProjectArchive a = ProjectArchive::decode(j.dump());
    EXPECT_EQ(a.schemaVersion, "7.3-beta");
    EXPECT_FALSE(a.variableStates[0].isReverseCoded);
    EXPECT_FALSE(a.variableStates[0].isUnreliableFlagged);
    EXPECT_FALSE(a.variableStates[1].isReverseCoded);
    // Only isReverseCoded was nulled on this variable, so its unreliable flag from the encoding
    // stays true.
    EXPECT_TRUE(a.variableStates[1].isUnreliableFlagged);
    EXPECT_EQ(a.variableStates[1].label, std::nullopt);
    EXPECT_EQ(a.createdAt, kCreated);
}

TEST(ProjectArchive, StrictReadingNamesTheKey) {
    struct Case {
        const char* pointer; // the member changed, or removed when value is "remove"
        nlohmann::json value;
        const char* detail;
    };
    // A case whose value equals the JSON string "remove" erases the member instead, so no case can
    // set that literal value.
    const nlohmann::json removed = "remove";
    const std::vector<Case> cases{
        {"/variableStates/0/includeInReliability", removed, "the key \"variableStates[0].includeInReliability\" is missing"},
        {"/variableStates/2/includeInDescriptives", removed, "the key \"variableStates[2].includeInDescriptives\" is missing"},
        {"/variableStates/1/name", removed, "the key \"variableStates[1].name\" is missing"},
        {"/variableStates/1/assignedType", removed, "the key \"variableStates[1].assignedType\" is missing"},
        {"/variableStates/1/assignedType", "Outcome", "\"variableStates[1].assignedType\" has the unknown value \"Outcome\""},
        {"/variableStates/1/isReverseCoded", "yes", "\"variableStates[1].isReverseCoded\" must be true or false"},
        {"/variableStates/1/scaleRange", "1-5", "\"variableStates[1].scaleRange\" must be an object"},
        {"/variableStates/1/scaleRange/minimum", "one", "\"variableStates[1].scaleRange.minimum\" must be a number"},
        {"/variableStates/0", 3, "\"variableStates[0]\" must be an object"},
        {"/createdAt", 1740821400, "\"createdAt\" must be an ISO 8601 date-time"},
        {"/modifiedAt", "2026-12-12", "\"modifiedAt\" must be an ISO 8601 date-time"},
        {"/settings/theme", 1, "\"settings.theme\" must be a string"},
        {"/headers/1", nullptr, "\"headers[1]\" must be a string"},
        {"/rows/1/2", 7, "\"rows[1][2]\" must be a string"},
        {"/rows/2", "3,4", "\"rows[2]\" must be an array"},
        {"/rows/0", {{"a", "1"}}, "\"rows[0]\" must be an array"},
        {"/rows/1/0", nlohmann::json::array(), "\"rows[1][0]\" must be a string"},
        {"/rows", nullptr, "\"rows\" must be an array"},
        {"/rows", removed, "the key \"rows\" is missing"},
        {"/transformationLog", "one step", "\"transformationLog\" must be an array"},
    };
    for (const Case& c : cases) {
        nlohmann::json j = sampleDOM();
        const nlohmann::json::json_pointer pointer(c.pointer);
        if (c.value == removed)
            j[pointer.parent_pointer()].erase(pointer.back());
        else
            j[pointer] = c.value;
        try {
            // Pretty-printed input, so whitespace does not affect the error.
            ProjectArchive::decode(j.dump(2));
            ADD_FAILURE() << "read with " << c.pointer << " changed";
        } catch (const json::JSONDecodingError& error) {
            // The detail names the member as a dotted path with bracketed indexes and ends with a
            // period.
            EXPECT_EQ(error.what(), "The project archive could not be read: " + std::string(c.detail) + ".") << c.pointer;
        }
    }
    // Each top-level member is required, and keyPath reports the bare key when one is missing.
    for (const char* key : {"schemaVersion", "engineVersion", "datasetName", "headers", "rows", "variableStates",
                            "transformationLog", "settings", "createdAt", "modifiedAt"}) {
        nlohmann::json j = sampleDOM();
        j.erase(key);
        try {
            ProjectArchive::decode(j.dump());
            ADD_FAILURE() << "read without " << key;
        } catch (const json::JSONDecodingError& error) {
            EXPECT_EQ(error.keyPath(), key);
        }
    }
}

TEST(ProjectArchive, BadBytesAreRefusedWhole) {
    const std::string encoded = ProjectArchive::encode(sampleArchive());
    struct Case {
        std::string bytes;
        const char* message;
    };
    for (const Case& c : {
             // The decoder returns no partial archive: each case must throw. A null message
             // accepts any decoding error.
             Case{"", "The project archive could not be read: it is empty."},
             Case{"[]", "The project archive could not be read: it does not hold an archive object."},
             Case{"\"archive\"", "The project archive could not be read: it does not hold an archive object."},
             Case{encoded + "{}", nullptr},
             Case{encoded.substr(0, encoded.size() - 40), nullptr},
             Case{std::string(200, '[') + std::string(200, ']'), nullptr},
             Case{R"({"rows": [[)" + std::string(100, '[') + std::string(100, ']') + "]]}",
                  "The project archive could not be read: \"rows[0][0]\" must be a string."},
             Case{R"({"unknown": )" + std::string(100, '[') + std::string(100, ']') + "}",
                  "The project archive could not be read: it is nested more than 64 levels deep."},
             Case{"{\"datasetName\": \"\xff\"}", nullptr},
         }) {
        try {
            ProjectArchive::decode(c.bytes);
            ADD_FAILURE() << "read " << c.bytes.substr(0, 60);
        } catch (const json::JSONDecodingError& error) {
            if (c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
}

// The second argument caps the total cell count. 8 passes and 7 fails with a message naming the
// limit.
TEST(ProjectArchive, CellsAreCountedAsTheyAreRead) {
    const ProjectArchive a = sampleArchive(); // 8 cells
    const std::string encoded = ProjectArchive::encode(a);
    EXPECT_EQ(ProjectArchive::decode(encoded, 8), a);
    try {
        ProjectArchive::decode(encoded, 7);
        ADD_FAILURE() << "more cells than allowed";
    } catch (const json::JSONDecodingError& error) {
        EXPECT_STREQ(error.what(), "The project archive could not be read: its rows hold more than 7 cells.");
    }
    // The default limit is the engine's table limit.
    EXPECT_EQ(kMaximumCellCount, 100'000'000);
    // A repeated "rows" key replaces the earlier table and its count.
    const std::string doubled = "{\"rows\": [[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"]]," + encoded.substr(1);
    EXPECT_EQ(ProjectArchive::decode(doubled, 8).rows, a.rows);
}

} // namespace
}  // namespace project_archive_tests
} // namespace vantrel
