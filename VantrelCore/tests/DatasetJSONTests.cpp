// "dataset.json": exact round trips, the stored form's optional keys, strict
// decoding with errors that name the key, rebuilt diagnostics, non-finite
// numbers, and agreement with what Python's json module writes.

#include "VantrelCore/dataset/DatasetJSON.hpp"

#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace dataset_json_tests {

namespace {

using nlohmann::json;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

UUID uuid(std::string_view text) { return *UUID::fromText(text); }

// A small dataset that uses every optional field once and leaves each out once.
ImportedDataset sampleDataset() {
    ImportedDataset d;
    d.name = "survey \"wave 2\".csv";
    d.headers = {"id", "score", "Kommentar"};
    d.rows = {{"1", "4.5", "très bien\nzweite Zeile"}, {"2", "NA"}, {"3", "2", "x", "extra \xE2\x82\xAC"}};

    DataVariable score;
    score.id = uuid("0f8fad5b-d9cb-469f-a165-70867728950e"); // written upper-case
    score.name = "score";
    score.label = "Score (1\u20135)";
    score.inferredType = VariableKind::psychometricItem;
    score.assignedType = VariableKind::outcome;
    score.assignedConstruct = "Wellbeing";
    score.scaleRange = ScaleRange{std::nullopt, 5.0};
    score.includeInReliability = false;
    score.includeInDescriptives = true;
    score.missingCount = 1;
    score.nonMissingCount = 2;
    score.uniqueCount = 2;
    score.numericSummary = NumericSummary{2, 4.5, 3.25};
    score.sampleValues = {"4.5", "2"};

    DataVariable comment;
    comment.id = uuid("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    comment.name = "Kommentar";
    comment.inferredType = VariableKind::textResponse;
    comment.assignedType = VariableKind::exclude;
    comment.includeInReliability = true; // stored flags are kept as they stand
    comment.includeInDescriptives = false;
    comment.missingCount = 1;
    comment.nonMissingCount = 2;
    comment.uniqueCount = 2;
    comment.warnings = {"Mostly free text."};
    d.variables = {score, comment};

    std::vector<ImportRowNormalizationReport> reports = {ImportRowNormalizationReport::make(2, 3, 3),
                                                         ImportRowNormalizationReport::make(4, 2, 3),
                                                         ImportRowNormalizationReport::make(5, 4, 3)};
    ImportReadinessIssue header;
    header.kind = ImportReadinessIssueKind::duplicateHeader;
    header.severity = ImportReadinessSeverity::error;
    header.message = "Duplicate header x at column 3 was renamed x 2.";
    header.columnIndex = 3;
    header.header = "x 2";
    d.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::xlsx, "Blatt 1", d.headers, d.rows,
                                                        reports, {header});
    return d;
}

json parsed(const std::string& text) { return json::parse(text); }

// Decoding must fail with exactly this sentence tail, naming this key path.
void expectDecodingError(const std::string& text, const std::string& keyPath, const std::string& tail) {
    try {
        DatasetJSON::decode(text);
        ADD_FAILURE() << "decoding succeeded; expected an error about " << keyPath;
    } catch (const DatasetDecodingError& error) {
        EXPECT_EQ(error.keyPath(), keyPath);
        EXPECT_EQ(std::string(error.what()), "The dataset file could not be read: " + tail);
    }
}

// The stored form is what a sorted-key DOM prints with a two-space indent,
// except that each row of cells and each row summary takes one line, as the
// DOM prints them without indent: a cell costs its text and three bytes, not a
// line of its own. A file written the older way, every cell on a line of its
// own, reads the same.
TEST(DatasetJSON, RoundTripsWithEachRowOnOneLineAndTheRestInNlohmannsSortedPrettyForm) {
    const ImportedDataset dataset = sampleDataset();
    ASSERT_GE(dataset.rows.size(), 2u);
    const std::string text = DatasetJSON::encode(dataset);
    EXPECT_EQ(DatasetJSON::decode(text), dataset);
    EXPECT_EQ(DatasetJSON::encode(DatasetJSON::decode(text)), text);

    json document = parsed(text);
    std::vector<std::pair<std::string, std::string>> oneLiners; // a stand-in's quoted text, the record's line
    const auto standIn = [&](json& records) {
        for (json& record : records) {
            const std::string mark = "record " + std::to_string(oneLiners.size());
            oneLiners.emplace_back("\"" + mark + "\"", record.dump());
            record = mark;
        }
    };
    standIn(document["rows"]);
    standIn(document["importMetadata"]["rowSummaries"]);
    std::string expected = document.dump(2);
    for (const auto& [mark, line] : oneLiners) expected.replace(expected.find(mark), mark.size(), line);
    EXPECT_EQ(text, expected);

    EXPECT_EQ(DatasetJSON::decode(parsed(text).dump(2)), dataset);
}

TEST(DatasetJSON, EmptyDatasetRoundTrips) {
    ImportedDataset empty;
    empty.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::blank, "New dataset", {}, {}, {}, {});
    const std::string text = DatasetJSON::encode(empty);
    EXPECT_EQ(DatasetJSON::decode(text), empty);
    EXPECT_EQ(parsed(text)["rows"], json::array());
}

TEST(DatasetJSON, StoredFormLeavesAbsentOptionalsOutAndWritesUUIDsUpperCase) {
    ImportedDataset dataset = sampleDataset();
    dataset.importMetadata.worksheetName.reset();
    const json stored = parsed(DatasetJSON::encode(dataset));

    const json& score = stored["variables"][0];
    EXPECT_EQ(score["id"], "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(score["scaleRange"], json::parse(R"({"maximum": 5.0})"));
    EXPECT_EQ(score["assignedType"], "outcome");
    EXPECT_EQ(score["inferredType"], "psychometric_item");

    const json& comment = stored["variables"][1];
    for (const char* key : {"label", "assignedConstruct", "scaleRange", "numericSummary"})
        EXPECT_FALSE(comment.contains(key)) << key;
    EXPECT_EQ(comment.size(), 12u);

    const json& metadata = stored["importMetadata"];
    EXPECT_FALSE(metadata.contains("worksheetName"));
    const json& headerIssue = metadata["issues"][0];
    EXPECT_EQ(headerIssue, json::parse(R"({"columnIndex": 3, "header": "x 2", "kind": "duplicateHeader",
        "message": "Duplicate header x at column 3 was renamed x 2.", "severity": "error"})"));
    const json& rowIssue = metadata["issues"][1];
    EXPECT_FALSE(rowIssue.contains("columnIndex"));
    EXPECT_FALSE(rowIssue.contains("header"));
    EXPECT_EQ(rowIssue["sourceRowNumber"], 4);
    // The comment column has no numbers, so its summary has no numericSummary key.
    EXPECT_FALSE(metadata["columnSummaries"][2].contains("numericSummary"));
}

TEST(DatasetJSON, MissingMetadataIsRebuiltFromTheUnpaddedRows) {
    const std::string withoutMetadata = R"({
        "name": "d", "headers": ["a", "b", "c"],
        "rows": [["1", "2", "3"], ["x"], ["1", "NA", "3", "4", "5"], []],
        "variables": []})";
    const ImportedDataset dataset = DatasetJSON::decode(withoutMetadata);
    ASSERT_EQ(dataset.rows.size(), 4u);
    EXPECT_EQ(dataset.rows[1].size(), 1u); // not padded
    EXPECT_EQ(dataset.rows[2].size(), 5u); // not cut

    const ImportReadinessMetadata& m = dataset.importMetadata;
    EXPECT_EQ(m.sourceKind, ImportSourceKind::unknown);
    EXPECT_FALSE(m.worksheetName);
    EXPECT_EQ(m.rowCount, 4);
    EXPECT_EQ(m.columnCount, 3);
    ASSERT_EQ(m.rowSummaries.size(), 4u);
    struct Expected {
        std::int64_t sourceRow, original, extra, padded;
    };
    const Expected expected[] = {{2, 3, 0, 0}, {3, 1, 0, 2}, {4, 5, 2, 0}, {5, 0, 0, 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.rowSummaries[i].dataRowIndex, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(m.rowSummaries[i].sourceRowNumber, expected[i].sourceRow);
        EXPECT_EQ(m.rowSummaries[i].originalColumnCount, expected[i].original);
        EXPECT_EQ(m.rowSummaries[i].normalizedColumnCount, 3);
        EXPECT_EQ(m.rowSummaries[i].extraFieldCount, expected[i].extra);
        EXPECT_EQ(m.rowSummaries[i].paddedFieldCount, expected[i].padded);
    }
    ASSERT_EQ(m.issues.size(), 3u);
    EXPECT_EQ(m.issues[0].message, "Row 3 has 2 fewer field(s) than the header; missing cells were padded as blank.");
    EXPECT_EQ(m.issues[1].message, "Row 4 has 2 more field(s) than the header; extra values were not imported.");
    EXPECT_EQ(m.issues[2].message, "Row 5 has 3 fewer field(s) than the header; missing cells were padded as blank.");
    EXPECT_EQ(m.issues[1].expectedColumnCount, 3);
    EXPECT_EQ(m.issues[1].actualColumnCount, 5);

    // A null "importMetadata" means the same.
    json withNull = json::parse(withoutMetadata);
    withNull["importMetadata"] = nullptr;
    EXPECT_EQ(DatasetJSON::decode(withNull.dump()), dataset);
}

TEST(DatasetJSON, RebuildingRefusesATableBeyondTheCellLimit) {
    // 10,001 headers × 10,000 empty rows: small text, 100,010,000 cells.
    json stored = {{"name", "d"}, {"variables", json::array()}};
    stored["headers"] = std::vector<std::string>(10001, "");
    stored["rows"] = std::vector<std::vector<std::string>>(10000);
    expectDecodingError(stored.dump(), "",
                        "its 10000 rows \u00D7 10001 columns exceed the limit of 100000000 cells.");
}

// Every key that is always written is required: dropping any one of them
// fails the read with a message that names it.
TEST(DatasetJSON, EachMissingRequiredKeyFailsNamingIt) {
    const json stored = parsed(DatasetJSON::encode(sampleDataset()));
    const std::vector<std::string> keys = {
        "/name", "/headers", "/rows", "/variables",
        "/variables/1/id", "/variables/1/name", "/variables/1/inferredType", "/variables/1/assignedType",
        "/variables/1/includeInReliability", "/variables/1/includeInDescriptives", "/variables/1/missingCount",
        "/variables/1/nonMissingCount", "/variables/1/uniqueCount", "/variables/1/sampleValues",
        "/variables/1/warnings", "/variables/0/numericSummary/mean", "/variables/0/numericSummary/minimum",
        "/importMetadata/sourceKind", "/importMetadata/expectedColumnCount", "/importMetadata/rowCount",
        "/importMetadata/columnCount", "/importMetadata/totalCellCount", "/importMetadata/missingCellCount",
        "/importMetadata/nonMissingCellCount", "/importMetadata/missingValueMarkers",
        "/importMetadata/observedMissingMarkers", "/importMetadata/rowSummaries",
        "/importMetadata/columnSummaries", "/importMetadata/issues",
        "/importMetadata/rowSummaries/2/dataRowIndex", "/importMetadata/rowSummaries/2/sourceRowNumber",
        "/importMetadata/rowSummaries/2/missingCount", "/importMetadata/rowSummaries/2/nonMissingCount",
        "/importMetadata/rowSummaries/2/originalColumnCount", "/importMetadata/rowSummaries/2/normalizedColumnCount",
        "/importMetadata/rowSummaries/2/extraFieldCount", "/importMetadata/rowSummaries/2/paddedFieldCount",
        "/importMetadata/columnSummaries/1/columnIndex", "/importMetadata/columnSummaries/1/header",
        "/importMetadata/columnSummaries/1/missingCount", "/importMetadata/columnSummaries/1/nonMissingCount",
        "/importMetadata/columnSummaries/1/uniqueNonMissingCount", "/importMetadata/columnSummaries/1/numericCount",
        "/importMetadata/columnSummaries/1/textCount", "/importMetadata/columnSummaries/1/observedMissingMarkers",
        "/importMetadata/columnSummaries/1/sampleValues", "/importMetadata/columnSummaries/1/numericSummary/maximum",
        "/importMetadata/issues/1/severity", "/importMetadata/issues/1/kind", "/importMetadata/issues/1/message",
    };
    for (const auto& pointer : keys) {
        SCOPED_TRACE(pointer);
        // "/variables/1/id" names "variables[1].id".
        std::string path;
        std::size_t start = 1;
        while (start <= pointer.size()) {
            std::size_t end = pointer.find('/', start);
            if (end == std::string::npos) end = pointer.size();
            const std::string part = pointer.substr(start, end - start);
            if (std::isdigit(static_cast<unsigned char>(part[0])))
                path += "[" + part + "]";
            else
                path += (path.empty() ? "" : ".") + part;
            start = end + 1;
        }
        json broken = stored;
        const json::json_pointer at(pointer);
        broken[at.parent_pointer()].erase(at.back());
        expectDecodingError(broken.dump(2), path, "the key \"" + path + "\" is missing.");
    }
}

TEST(DatasetJSON, WrongTypesAndUnknownValuesFailNamingTheKey) {
    const json stored = parsed(DatasetJSON::encode(sampleDataset()));
    struct Case {
        const char* pointer;
        json value;
        const char* keyPath;
        const char* tail;
    };
    const Case cases[] = {
        {"/variables/1/assignedType", "item", "variables[1].assignedType",
         "\"variables[1].assignedType\" has the unknown value \"item\"."},
        {"/variables/0/inferredType", "Outcome", "variables[0].inferredType",
         "\"variables[0].inferredType\" has the unknown value \"Outcome\"."},
        {"/importMetadata/sourceKind", "excel", "importMetadata.sourceKind",
         "\"importMetadata.sourceKind\" has the unknown value \"excel\"."},
        {"/importMetadata/issues/0/kind", "rowMismatch", "importMetadata.issues[0].kind",
         "\"importMetadata.issues[0].kind\" has the unknown value \"rowMismatch\"."},
        {"/variables/0/id", "0F8FAD5B-D9CB-469F-A165-70867728950", "variables[0].id",
         "\"variables[0].id\" is not a valid identifier."},
        {"/variables/0/id", "0F8FAD5B D9CB-469F-A165-70867728950E", "variables[0].id",
         "\"variables[0].id\" is not a valid identifier."},
        {"/name", nullptr, "name", "\"name\" must be a string."},
        {"/name", 7, "name", "\"name\" must be a string."},
        {"/headers", json::object(), "headers", "\"headers\" must be an array."},
        {"/headers/1", 2, "headers[1]", "\"headers[1]\" must be a string."},
        {"/rows/1", "NA", "rows[1]", "\"rows[1]\" must be an array."},
        {"/rows/2/3", nullptr, "rows[2][3]", "\"rows[2][3]\" must be a string."},
        {"/rows/0/0", json::array(), "rows[0][0]", "\"rows[0][0]\" must be a string."},
        {"/variables/1", json::array(), "variables[1]", "\"variables[1]\" must be an object."},
        {"/variables/1/missingCount", 1.5, "variables[1].missingCount",
         "\"variables[1].missingCount\" must be a whole number."},
        {"/variables/1/uniqueCount", "2", "variables[1].uniqueCount",
         "\"variables[1].uniqueCount\" must be a whole number."},
        {"/variables/1/missingCount", 9223372036854775808u, "variables[1].missingCount",
         "\"variables[1].missingCount\" is too large."},
        {"/variables/1/includeInReliability", "true", "variables[1].includeInReliability",
         "\"variables[1].includeInReliability\" must be true or false."},
        {"/variables/0/numericSummary/mean", "inf", "variables[0].numericSummary.mean",
         "\"variables[0].numericSummary.mean\" must be a number."},
        {"/variables/0/numericSummary/mean", nullptr, "variables[0].numericSummary.mean",
         "\"variables[0].numericSummary.mean\" must be a number."},
        {"/variables/0/scaleRange", json::array(), "variables[0].scaleRange",
         "\"variables[0].scaleRange\" must be an object."},
        {"/variables/0/sampleValues/1", 2, "variables[0].sampleValues[1]",
         "\"variables[0].sampleValues[1]\" must be a string."},
        {"/importMetadata", json::array(), "importMetadata", "\"importMetadata\" must be an object."},
        {"/importMetadata/rowSummaries/1/missingCount", 0.5, "importMetadata.rowSummaries[1].missingCount",
         "\"importMetadata.rowSummaries[1].missingCount\" must be a whole number."},
        {"/importMetadata/rowSummaries/1/missingCount", nullptr, "importMetadata.rowSummaries[1].missingCount",
         "\"importMetadata.rowSummaries[1].missingCount\" must be a whole number."},
        {"/importMetadata/rowSummaries/1/extraFieldCount", json::object(),
         "importMetadata.rowSummaries[1].extraFieldCount",
         "\"importMetadata.rowSummaries[1].extraFieldCount\" must be a whole number."},
        {"/importMetadata/rowSummaries/0", 5, "importMetadata.rowSummaries[0]",
         "\"importMetadata.rowSummaries[0]\" must be an object."},
        {"/importMetadata/rowSummaries", json::object(), "importMetadata.rowSummaries",
         "\"importMetadata.rowSummaries\" must be an array."},
        {"/importMetadata/observedMissingMarkers/na", "1", "importMetadata.observedMissingMarkers.na",
         "\"importMetadata.observedMissingMarkers.na\" must be a whole number."},
        {"/importMetadata/columnSummaries/0/numericSummary", 3, "importMetadata.columnSummaries[0].numericSummary",
         "\"importMetadata.columnSummaries[0].numericSummary\" must be an object."},
        {"/importMetadata/issues/1/sourceRowNumber", "4", "importMetadata.issues[1].sourceRowNumber",
         "\"importMetadata.issues[1].sourceRowNumber\" must be a whole number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        json broken = stored;
        broken[json::json_pointer(c.pointer)] = c.value;
        expectDecodingError(broken.dump(2), c.keyPath, c.tail);
    }
}

TEST(DatasetJSON, LongUnknownValuesAreCutShortInTheMessage) {
    json stored = parsed(DatasetJSON::encode(sampleDataset()));
    stored["variables"][0]["assignedType"] = std::string(58, 'x') + "\u00E9\u00E9" + std::string(10000, 'y');
    expectDecodingError(stored.dump(), "variables[0].assignedType",
                        "\"variables[0].assignedType\" has the unknown value \"" + std::string(58, 'x') +
                            "\u00E9\u2026\".");
}

TEST(DatasetJSON, NullOptionalKeysReadAsAbsentAndUnknownKeysAreIgnored) {
    const ImportedDataset dataset = sampleDataset();
    json stored = parsed(DatasetJSON::encode(dataset));
    json& score = stored["variables"][0];
    score["label"] = nullptr;
    score["assignedConstruct"] = nullptr;
    score["numericSummary"] = nullptr;
    score["scaleRange"] = json::parse(R"({"minimum": null, "maximum": 5})"); // a JSON integer for a double
    stored["variables"][1]["scaleRange"] = nullptr;
    stored["importMetadata"]["worksheetName"] = nullptr;
    stored["importMetadata"]["columnSummaries"][0]["numericSummary"] = nullptr;
    json& headerIssue = stored["importMetadata"]["issues"][0];
    for (const char* key : {"sourceRowNumber", "expectedColumnCount", "actualColumnCount"}) headerIssue[key] = nullptr;
    // Keys this reader does not know, with values of every shape.
    stored["futureKey"] = json::parse(R"({"deep": [[{"x": [1, 2, {"y": null}]}]]})");
    score["futureFlag"] = json::parse(R"([true, {"a": 1.5}])");
    stored["importMetadata"]["futureCount"] = 3;
    stored["importMetadata"]["rowSummaries"][0]["future"] = json::parse(R"({"nested": [1]})");
    stored["importMetadata"]["issues"][1]["future"] = "x";

    ImportedDataset expected = dataset;
    expected.variables[0].label.reset();
    expected.variables[0].assignedConstruct.reset();
    expected.variables[0].numericSummary.reset();
    expected.variables[0].scaleRange = ScaleRange{std::nullopt, 5.0};
    expected.importMetadata.worksheetName.reset();
    expected.importMetadata.columnSummaries[0].numericSummary.reset();
    EXPECT_EQ(DatasetJSON::decode(stored.dump(2)), expected);
}

TEST(DatasetJSON, LastOfRepeatedKeysWins) {
    // As a DOM reader would: the later value replaces the earlier one.
    const std::string text = R"({"name": "first", "headers": ["a"], "rows": [["1"]], "variables": [],
        "rows": [["2"], ["3"]], "name": "second", "headers": ["b"]})";
    const ImportedDataset dataset = DatasetJSON::decode(text);
    EXPECT_EQ(dataset.name, "second");
    EXPECT_EQ(dataset.headers, std::vector<std::string>{"b"});
    ASSERT_EQ(dataset.rows.size(), 2u);
    EXPECT_EQ(dataset.rows[1][0], "3");
    EXPECT_EQ(dataset.importMetadata.rowCount, 2);
}

TEST(DatasetJSON, NonFiniteNumbersRoundTripAsStrings) {
    ImportedDataset dataset = sampleDataset();
    dataset.variables[0].numericSummary = NumericSummary{-kInfinity, kInfinity, std::nan("")};
    dataset.variables[0].scaleRange = ScaleRange{-kInfinity, kInfinity};
    dataset.importMetadata.columnSummaries[1].numericSummary = NumericSummary{1, kInfinity, kInfinity};
    const std::string text = DatasetJSON::encode(dataset);

    const json stored = parsed(text);
    EXPECT_EQ(stored["variables"][0]["numericSummary"],
              json::parse(R"({"minimum": "-Infinity", "maximum": "Infinity", "mean": "NaN"})"));
    EXPECT_EQ(stored["variables"][0]["scaleRange"], json::parse(R"({"minimum": "-Infinity", "maximum": "Infinity"})"));

    const ImportedDataset decoded = DatasetJSON::decode(text);
    const NumericSummary& summary = *decoded.variables[0].numericSummary;
    EXPECT_EQ(summary.minimum, -kInfinity);
    EXPECT_EQ(summary.maximum, kInfinity);
    EXPECT_TRUE(std::isnan(summary.mean));
    EXPECT_EQ(decoded.variables[0].scaleRange, dataset.variables[0].scaleRange);
    EXPECT_EQ(decoded.importMetadata, dataset.importMetadata);
    EXPECT_EQ(DatasetJSON::encode(decoded), text);
}

TEST(DatasetJSON, RefusesWhatIsNotADatasetObject) {
    struct Case {
        std::string text;
        std::string tail;
    };
    const Case cases[] = {
        {"", "it is empty."},
        {" \n\t", "it is empty."},
        {"{\"name\": \"a\",}", "it is not valid JSON (the fault is near byte 14)."},
        {"{\"name\": \"a\"} {}", "it is not valid JSON (the fault is near byte 15)."},
        {"{\"name\": \"\xC3(\"}", "it is not valid JSON (the fault is near byte 12)."},
        {"{\"name\": 1e999}", "it is not valid JSON (the fault is near byte 14)."},
        {"[]", "it does not hold a dataset object."},
        {"\"dataset\"", "it does not hold a dataset object."},
        {"null", "it does not hold a dataset object."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectDecodingError(c.text, "", c.tail);
    }
}

TEST(DatasetJSON, RefusesAbsurdlyDeepNestingWithoutOverflowingTheStack) {
    const std::string tail = "it is nested more than 64 levels deep.";
    const std::size_t depth = 200000;
    // Under an unknown key (skipped values) and inside a variable (a DOM value).
    expectDecodingError("{\"x\": " + std::string(depth, '[') + std::string(depth, ']') + "}", "", tail);
    expectDecodingError("{\"variables\": [{\"label\": " + std::string(depth, '[') + std::string(depth, ']') + "}]}",
                        "", tail);
    // Moderate nesting in an unknown key is fine.
    const std::string nested = std::string(40, '[') + std::string(40, ']');
    EXPECT_NO_THROW(DatasetJSON::decode(
        R"({"name": "n", "headers": [], "rows": [], "variables": [], "x": )" + nested + "}"));
}

// python_written.json was written by Python's json module from a dict
// (make_python_written.py beside it), every cell on a line of its own: we read
// Python's bytes, and what we write for the values read is the same JSON value
// (so Python reads our output as that dict), laid out with each row on a line.
TEST(DatasetJSON, AgreesWithPythonsJSONModule) {
    const std::filesystem::path file = orra::testing::engineTestData() / "dataset_json" / "python_written.json";
    const ImportedDataset dataset = DatasetJSON::read(file);

    EXPECT_EQ(dataset.name, "Umfrage René \u20ac.csv");
    EXPECT_EQ(dataset.headers[2], "Kommentar \"frei\"");
    ASSERT_EQ(dataset.rows.size(), 3u);
    EXPECT_EQ(dataset.rows[0][2], "très bien\nzweite Zeile");
    EXPECT_EQ(dataset.rows[1][2], "tab\there \\ back");
    EXPECT_EQ(dataset.rows[2].size(), 2u);

    const DataVariable& score = dataset.variables[0];
    EXPECT_EQ(score.id.text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(score.label, "Score (1\u20135) \U0001F600");
    EXPECT_EQ(score.inferredType, VariableKind::psychometricItem);
    EXPECT_EQ(score.assignedType, VariableKind::outcome);
    EXPECT_EQ(score.scaleRange, (ScaleRange{1e-07, 5.0}));
    EXPECT_EQ(score.numericSummary->minimum, 4.5);
    EXPECT_EQ(score.numericSummary->maximum, kInfinity);
    EXPECT_FALSE(score.includeInReliability);

    const DataVariable& comment = dataset.variables[1];
    EXPECT_FALSE(comment.label);
    EXPECT_EQ(comment.scaleRange, ScaleRange{});
    EXPECT_FALSE(comment.numericSummary);

    const ImportReadinessMetadata& m = dataset.importMetadata;
    EXPECT_EQ(m.sourceKind, ImportSourceKind::xlsx);
    EXPECT_EQ(m.worksheetName, "Blatt 1");
    EXPECT_EQ(m.observedMissingMarkers, (MarkerCounts{{"(blank)", 1}, {"na", 1}}));
    EXPECT_EQ(m.rowSummaries[2].sourceRowNumber, 5);
    EXPECT_EQ(m.rowSummaries[2].paddedFieldCount, 1);
    EXPECT_EQ(m.columnSummaries[0].numericSummary, (NumericSummary{0.1, 1e300, -0.0}));
    EXPECT_TRUE(std::signbit(m.columnSummaries[0].numericSummary->mean));
    EXPECT_EQ(m.issues[1].severity, ImportReadinessSeverity::error);
    EXPECT_EQ(m.issues[1].header, "x 2");
    EXPECT_FALSE(m.issues[1].sourceRowNumber);

    // Written before the count of cells written as numbers was kept: counted from the columns ("4.5", "inf"),
    // with the full stop as decimal mark, which a file written before the mark was decided was read with.
    EXPECT_EQ(score.numberLikeCount, 2);
    EXPECT_EQ(comment.numberLikeCount, 0);
    EXPECT_EQ(m.decimalMark, DecimalMark::point);

    const std::string ours = DatasetJSON::encode(dataset);
    json python = parsed(Files::readAll(file));
    python["variables"][0]["numberLikeCount"] = 2;
    python["variables"][1]["numberLikeCount"] = 0;
    python["importMetadata"]["decimalMark"] = "point";
    EXPECT_EQ(parsed(ours), python);
    EXPECT_NE(ours.find("\n    [\"2\",\"NA\",\"tab\\there \\\\ back\"],\n"), std::string::npos);
}

TEST(DatasetJSON, WritesAndReadsAFile) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "dataset_json_write";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "dataset.json";
    const ImportedDataset dataset = sampleDataset();
    DatasetJSON::write(file, dataset);
    EXPECT_EQ(Files::readAll(file), DatasetJSON::encode(dataset));
    EXPECT_EQ(DatasetJSON::read(file), dataset);
    EXPECT_THROW(DatasetJSON::read(folder / "absent.json"), FileReadError);
    std::filesystem::remove_all(folder);
}

} // namespace
}  // namespace dataset_json_tests
} // namespace vantrel
