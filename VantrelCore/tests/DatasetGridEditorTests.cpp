// Blank datasets and the refresh after grid edits.

#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/prepare/BlankDatasetFactory.hpp"
#include "VantrelCore/prepare/DatasetGridEditor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace dataset_grid_editor_tests {

namespace {

using Strings = std::vector<std::string>;

// A variable without its random identifier, for comparison with a fresh classification.
DataVariable withoutID(DataVariable variable) {
    variable.id = UUID{};
    return variable;
}

Strings issueMessages(const ImportedDataset& dataset) {
    Strings messages;
    for (const auto& issue : dataset.importMetadata.issues) messages.push_back(issue.message);
    return messages;
}

TEST(BlankDatasetFactory, ZeroSizeGivesOneEmptyCellUnderVar1) {
    const ImportedDataset d = BlankDatasetFactory::make("  Survey draft ", 0, 0);
    EXPECT_EQ(d.name, "  Survey draft "); // no trimming, no default
    EXPECT_EQ(d.headers, Strings{"Var1"});
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0], Row{""});

    const ImportReadinessMetadata& m = d.importMetadata;
    EXPECT_EQ(m.sourceKind, ImportSourceKind::blank);
    EXPECT_EQ(m.worksheetName, "New dataset");
    EXPECT_EQ(m.totalCellCount, 1);
    EXPECT_EQ(m.missingCellCount, 1);
    EXPECT_EQ(m.observedMissingMarkers, (MarkerCounts{{"(blank)", 1}}));
    EXPECT_TRUE(m.issues.empty());
    ASSERT_EQ(m.rowSummaries.size(), 1u);
    EXPECT_EQ(m.rowSummaries[0].sourceRowNumber, 2);
    EXPECT_EQ(m.rowSummaries[0].originalColumnCount, 1);
    EXPECT_EQ(m.rowSummaries[0].extraFieldCount + m.rowSummaries[0].paddedFieldCount, 0);
    ASSERT_EQ(m.columnSummaries.size(), 1u);
    EXPECT_EQ(m.columnSummaries[0].observedMissingMarkers, (MarkerCounts{{"(blank)", 1}}));

    ASSERT_EQ(d.variables.size(), 1u);
    EXPECT_EQ(withoutID(d.variables[0]), withoutID(VariableClassifier::classify("Var1", Strings{""})));
}

TEST(BlankDatasetFactory, SizesAreLimited) {
    struct Case {
        std::int64_t rows, columns, expectedRows, expectedColumns;
    };
    for (const Case& c : {Case{20'000, 500, 10'000, 200}, Case{-5, 3, 1, 3}, Case{10'001, 3, 10'000, 3},
                          Case{2, 201, 2, 200}, Case{4, -1, 4, 1}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        const ImportedDataset d = BlankDatasetFactory::make("d", c.rows, c.columns);
        ASSERT_EQ(static_cast<std::int64_t>(d.rows.size()), c.expectedRows);
        EXPECT_EQ(static_cast<std::int64_t>(d.headers.size()), c.expectedColumns);
        EXPECT_EQ(static_cast<std::int64_t>(d.variables.size()), c.expectedColumns);
        EXPECT_EQ(static_cast<std::int64_t>(d.rows.back().size()), c.expectedColumns);
        EXPECT_EQ(d.importMetadata.totalCellCount, c.expectedRows * c.expectedColumns);
        EXPECT_EQ(d.importMetadata.missingCellCount, d.importMetadata.totalCellCount);
        EXPECT_EQ(d.importMetadata.rowSummaries.back().sourceRowNumber, c.expectedRows + 1);
        EXPECT_EQ(d.headers.back(), "Var" + std::to_string(c.expectedColumns));
    }
}

TEST(BlankDatasetFactory, GivenHeadersOnlyAtTheLimitedCount) {
    Strings twoHundred;
    for (int i = 0; i < 200; ++i) twoHundred.push_back("item" + std::to_string(i));
    struct Case {
        std::int64_t columns;
        std::optional<Strings> headers;
        Strings expectedFirst;
    };
    for (const Case& c : {Case{2, Strings{"a", "a"}, {"a", "a 2"}}, Case{2, Strings{"a", "b", "c"}, {"Var1", "Var2"}},
                          Case{2, Strings{"x"}, {"Var1", "Var2"}}, Case{2, Strings{" ", "x"}, {"Column 1", "x"}},
                          Case{300, twoHundred, {"item0", "item1"}}}) {
        const ImportedDataset d = BlankDatasetFactory::make("d", 1, c.columns, c.headers);
        ASSERT_GE(d.headers.size(), 2u);
        EXPECT_EQ((Strings{d.headers[0], d.headers[1]}), c.expectedFirst);
        EXPECT_TRUE(d.importMetadata.issues.empty()); // the normaliser's issues are dropped
        EXPECT_EQ(d.variables[1].name, c.expectedFirst[1]);
    }
}

TEST(DatasetGridEditor, SanitizeHeadersIsTheNormaliserWithoutIssues) {
    EXPECT_EQ(DatasetGridEditor::sanitizeHeaders({"", "x"}), (Strings{"Column 1", "x"}));
    EXPECT_EQ(DatasetGridEditor::sanitizeHeaders({"a", " a ", "a 2"}), (Strings{"a", "a 2", "a 2 2"}));
    EXPECT_TRUE(DatasetGridEditor::sanitizeHeaders({}).empty());
}

// A three-column dataset as a CSV import would have left it: one header
// issue, one row-length issue, an assigned role.
ImportedDataset editedDataset() {
    ImportedDataset d = BlankDatasetFactory::make("edited", 3, 3, Strings{"a", "b", "c"});
    d.rows = {{"1", "x", "NA"}, {"2", "y", "5"}, {"3", "z", "6"}};
    ImportReadinessIssue header;
    header.kind = ImportReadinessIssueKind::duplicateHeader;
    header.message = "Duplicate header a at column 2 was renamed a 2.";
    ImportReadinessIssue rowLength;
    rowLength.kind = ImportReadinessIssueKind::rowColumnMismatch;
    rowLength.message = "Row 9 has 2 more field(s) than the header; extra values were not imported.";
    d.importMetadata.sourceKind = ImportSourceKind::csv;
    d.importMetadata.worksheetName = std::nullopt;
    d.importMetadata.issues = {header, rowLength};
    d.variables[0].assignType(VariableKind::exclude);
    return d;
}

TEST(DatasetGridEditor, RefreshRebuildsVariablesAndKeepsHeaderIssues) {
    ImportedDataset d = editedDataset();
    DatasetGridEditor::refreshMetadata(d);
    EXPECT_EQ(d.name, "edited");
    EXPECT_EQ(d.importMetadata.sourceKind, ImportSourceKind::csv);
    EXPECT_EQ(d.importMetadata.worksheetName, std::nullopt);
    // The stale row-length issue is gone, the header issue stays.
    EXPECT_EQ(issueMessages(d), Strings{"Duplicate header a at column 2 was renamed a 2."});
    ASSERT_EQ(d.variables.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(withoutID(d.variables[i]), withoutID(VariableClassifier::classify(d.headers[i], d.values(d.headers[i]))));
    EXPECT_NE(d.variables[0].assignedType, VariableKind::exclude); // nothing carried over
    EXPECT_EQ(d.importMetadata.missingCellCount, 1);
    EXPECT_EQ(d.importMetadata.observedMissingMarkers, (MarkerCounts{{"na", 1}}));
}

TEST(DatasetGridEditor, RowThatGainedACellIsReportedButNotCut) {
    ImportedDataset d = editedDataset();
    Row longer(d.rows[1].begin(), d.rows[1].end());
    longer.push_back(""); // the second data row, source row 3
    d.rows.replaceRow(1, longer);
    DatasetGridEditor::refreshMetadata(d);
    EXPECT_EQ(d.rows[1].size(), 4u);
    EXPECT_EQ(issueMessages(d), (Strings{"Duplicate header a at column 2 was renamed a 2.",
                                         "Row 3 has 1 more field(s) than the header; extra values were not imported."}));
    const ImportRowSummary& row = d.importMetadata.rowSummaries[1];
    EXPECT_EQ(row.sourceRowNumber, 3);
    EXPECT_EQ(row.originalColumnCount, 4);
    EXPECT_EQ(row.normalizedColumnCount, 3);
    EXPECT_EQ(row.extraFieldCount, 1);
    EXPECT_EQ(row.missingCount, 1); // the fourth cell is empty and counted
    // Column summaries see three columns only.
    EXPECT_EQ(d.importMetadata.columnSummaries.size(), 3u);
    EXPECT_EQ(d.importMetadata.totalCellCount, 9);
    EXPECT_EQ(d.importMetadata.missingCellCount, 1);
}

TEST(DatasetGridEditor, RowThatLostACellGetsTheFewerFieldsIssue) {
    ImportedDataset d = editedDataset();
    d.rows.replaceRow(0, Row(d.rows[0].begin(), d.rows[0].end() - 1)); // removes the "NA"
    d.rows.replaceRow(2, Row(d.rows[2].begin(), d.rows[2].end() - 1));
    DatasetGridEditor::refreshMetadata(d);
    EXPECT_EQ(d.rows[0].size(), 2u); // nothing padded in the stored row
    EXPECT_EQ(issueMessages(d),
              (Strings{"Duplicate header a at column 2 was renamed a 2.",
                       "Row 2 has 1 fewer field(s) than the header; missing cells were padded as blank.",
                       "Row 4 has 1 fewer field(s) than the header; missing cells were padded as blank."}));
    const ImportColumnSummary& c = d.importMetadata.columnSummaries[2];
    EXPECT_EQ(c.missingCount, 2);
    EXPECT_EQ(c.observedMissingMarkers, (MarkerCounts{{"(blank)", 2}}));
    const ImportRowSummary& row = d.importMetadata.rowSummaries[0];
    EXPECT_EQ(row.paddedFieldCount, 1);
    // The absent cell counts as missing in the row summary too, so the row
    // never reports more present values than it holds.
    EXPECT_EQ(row.missingCount, 1);
    EXPECT_EQ(row.nonMissingCount, 2);
}

TEST(DatasetGridEditor, EmptyRowsAndBlankHeadersStay) {
    ImportedDataset d = editedDataset();
    d.rows.push_back({"", "", ""});
    d.headers[1] = "";
    DatasetGridEditor::refreshMetadata(d);
    EXPECT_EQ(d.rows.size(), 4u);
    EXPECT_EQ(d.importMetadata.rowCount, 4);
    EXPECT_EQ(d.importMetadata.rowSummaries[3].missingCount, 3);
    EXPECT_EQ(d.headers[1], "");
    EXPECT_EQ(d.variables[1].name, "");
    EXPECT_EQ(d.importMetadata.columnSummaries[1].header, "");
    EXPECT_EQ(issueMessages(d), Strings{"Duplicate header a at column 2 was renamed a 2."});
}

} // namespace
}  // namespace dataset_grid_editor_tests
} // namespace vantrel
