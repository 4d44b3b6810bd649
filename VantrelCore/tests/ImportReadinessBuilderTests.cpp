// Header and row normalisation and the import diagnostics record.

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vantrel {
namespace import_readiness_builder_tests {

namespace {

namespace IRB = ImportReadinessBuilder;
using Strings = std::vector<std::string>;

// Builds an expected issue with only kind, message, 1-based column and header set, leaving every
// other field at its default.
ImportReadinessIssue headerIssue(ImportReadinessIssueKind kind, std::string message, std::int64_t column,
                                 std::string header) {
    ImportReadinessIssue issue;
    issue.kind = kind;
    issue.message = std::move(message);
    issue.columnIndex = column;
    issue.header = std::move(header);
    return issue;
}

// The issue's header is the generated name ("Column 1"), not the blank original.
ImportReadinessIssue emptyHeader(std::int64_t column, std::string finalName) {
    return headerIssue(ImportReadinessIssueKind::emptyHeader,
                       "Column " + std::to_string(column) + " had a blank header and was named " + finalName + ".",
                       column, finalName);
}

// `base` is the trimmed name that collided and `finalName` is its replacement; for example "a" at
// column 3 becomes "a 2".
ImportReadinessIssue duplicateHeader(std::string base, std::int64_t column, std::string finalName) {
    return headerIssue(ImportReadinessIssueKind::duplicateHeader,
                       "Duplicate header " + base + " at column " + std::to_string(column) + " was renamed " +
                           finalName + ".",
                       column, finalName);
}

// ---- enumerations and the row report ------------------------------------------

TEST(ImportReadinessRecords, RawValuesRoundTrip) {
    // Each enumerator must map to its raw string and back.
    for (auto [kind, raw] : {std::pair{ImportSourceKind::csv, "csv"}, {ImportSourceKind::xlsx, "xlsx"},
                             {ImportSourceKind::blank, "blank"}, {ImportSourceKind::unknown, "unknown"}}) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(fromRawValue<ImportSourceKind>(raw), kind);
    }
    for (auto [kind, raw] : {std::pair{ImportReadinessSeverity::warning, "warning"},
                             {ImportReadinessSeverity::error, "error"}}) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(fromRawValue<ImportReadinessSeverity>(raw), kind);
    }
    for (auto [kind, raw] : {std::pair{ImportReadinessIssueKind::emptyHeader, "emptyHeader"},
                             {ImportReadinessIssueKind::duplicateHeader, "duplicateHeader"},
                             {ImportReadinessIssueKind::rowColumnMismatch, "rowColumnMismatch"}}) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(fromRawValue<ImportReadinessIssueKind>(raw), kind);
    }
    // Parsing is case-sensitive and rejects names it does not know, so "CSV" and "emptyheader"
    // fail.
    EXPECT_FALSE(fromRawValue<ImportSourceKind>("CSV"));
    EXPECT_FALSE(fromRawValue<ImportSourceKind>("spss"));
    EXPECT_FALSE(fromRawValue<ImportReadinessSeverity>("Warning"));
    EXPECT_FALSE(fromRawValue<ImportReadinessIssueKind>("emptyheader"));
}

TEST(ImportReadinessRecords, RowReportDerivesExtraAndPaddedCounts) {
    // The arguments are source row, actual field count and expected field count. Extra is actual
    // minus expected when positive, padded is expected minus actual when positive: 5 vs 3 gives
    // extra 2, and 1 vs 3 gives padded 2.
    auto equal = ImportRowNormalizationReport::make(2, 3, 3);
    EXPECT_EQ(equal.extraFieldCount, 0);
    EXPECT_EQ(equal.paddedFieldCount, 0);
    EXPECT_FALSE(equal.hasColumnMismatch());
    auto longRow = ImportRowNormalizationReport::make(3, 5, 3);
    EXPECT_EQ(longRow.extraFieldCount, 2);
    EXPECT_EQ(longRow.paddedFieldCount, 0);
    EXPECT_TRUE(longRow.hasColumnMismatch());
    auto shortRow = ImportRowNormalizationReport::make(4, 1, 3);
    EXPECT_EQ(shortRow.extraFieldCount, 0);
    EXPECT_EQ(shortRow.paddedFieldCount, 2);
    EXPECT_TRUE(shortRow.hasColumnMismatch());
}

// ---- header normalisation --------------------------------------------------------

TEST(ImportReadinessHeaders, NormalisationTable) {
    struct Case {
        const char* what;
        Strings raw;
        Strings headers;
        std::vector<ImportReadinessIssue> issues;
    };
    // Headers are trimmed and case is kept. A repeat gets " 2", " 3" and so on, and when that name
    // is already taken, " 2" is appended again, so "a 2" becomes "a 2 2". A blank becomes "Column
    // n". Comparison is canonical, yet the raw spelling is kept.
    const Case cases[] = {
        {"nothing to do", {"id", " score ", "Score"}, {"id", "score", "Score"}, {}},
        {"blank first header, trimmed repeat, case kept",
         {"", "a", " a ", "A"},
         {"Column 1", "a", "a 2", "A"},
         {emptyHeader(1, "Column 1"), duplicateHeader("a", 3, "a 2")}},
        {"third repeat", {"Score", "Score", "Score"}, {"Score", "Score 2", "Score 3"},
         {duplicateHeader("Score", 2, "Score 2"), duplicateHeader("Score", 3, "Score 3")}},
        {"a header equal to a generated name is renamed again",
         {"a", "a", "a 2"},
         {"a", "a 2", "a 2 2"},
         {duplicateHeader("a", 2, "a 2"), duplicateHeader("a 2", 3, "a 2 2")}},
        {"a generated name equal to an earlier header is renamed again",
         {"a 2", "a", "a"},
         {"a 2", "a", "a 2 2"},
         {duplicateHeader("a", 3, "a 2 2")}},
        {"blank header whose column name is taken",
         {"Column 2", "  "},
         {"Column 2", "Column 2 2"},
         {emptyHeader(2, "Column 2 2")}},
        {"two blanks", {"", "\t"}, {"Column 1", "Column 2"}, {emptyHeader(1, "Column 1"), emptyHeader(2, "Column 2")}},
        {"canonically equal spellings are repeats",
         {"caf\u00E9", "cafe\u0301"},
         {"caf\u00E9", "cafe\u0301 2"},
         {duplicateHeader("cafe\u0301", 2, "cafe\u0301 2")}},
        {"no headers", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The headers and the issues are both compared in full and in order.
        auto result = IRB::normalizedHeaders(c.raw);
        EXPECT_EQ(result.headers, c.headers);
        EXPECT_EQ(result.issues, c.issues);
    }
}

// Every sequence of four headers drawn from names that collide with each
// other's generated forms must come out pairwise distinct (canonically).
TEST(ImportReadinessHeaders, FinalNamesAreAlwaysUnique) {
    // The pool holds ten names chosen to collide with each other's generated forms, so four slots
    // give 10^4 = 10,000 sequences.
    const Strings pool = {"a", " a", "a 2", "a 2 2", "a 3", "", "Column 1", "Column 2", "Column 2 2", "e\u0301"};
    Strings current(4);
    // Fills position `depth` with each pool name in turn and checks the sequence once all four
    // positions are set.
    std::function<void(std::size_t)> visit = [&](std::size_t depth) {
        if (depth == current.size()) {
            auto result = IRB::normalizedHeaders(current);
            ASSERT_EQ(result.headers.size(), current.size());
            // Names are compared after NFC, so canonically equal spellings count as the same name.
            std::unordered_set<std::string> seen;
            for (const auto& h : result.headers)
                EXPECT_TRUE(seen.insert(text::nfc(h)).second) << "repeated name '" << h << "'";
            return;
        }
        for (const auto& name : pool) {
            current[depth] = name;
            visit(depth + 1);
        }
    };
    visit(0);
}

// ---- row normalisation --------------------------------------------------------------

TEST(ImportReadinessRows, DropsWhollyMissingRowsAndPadsOrCutsTheRest) {
    std::vector<ImportSourceRow> source = {
        {2, {"1", "2", "3"}},
        {3, {"NA", " ", "n/a"}},           // wholly missing: dropped
        {4, {}},                           // no fields: dropped
        {5, {"", "x", ""}},                // one value among blanks: kept
        {6, {"1", "2", "3", "4", "5"}},    // cut to 3
        {7, {"only"}},                     // padded to 3
    };
    // Rows whose fields are all missing markers, and rows with no fields, are dropped. The rest
    // are padded with "" or cut to 3 fields.
    auto result = IRB::normalizeRows(source, 3);
    const std::vector<Row> rows = {{"1", "2", "3"}, {"", "x", ""}, {"1", "2", "3"}, {"only", "", ""}};
    EXPECT_EQ(result.rows, rows);
    // Reports exist only for kept rows and record each row's original field count.
    ASSERT_EQ(result.reports.size(), 4u);
    EXPECT_EQ(result.reports[0], ImportRowNormalizationReport::make(2, 3, 3));
    EXPECT_EQ(result.reports[1], ImportRowNormalizationReport::make(5, 3, 3));
    EXPECT_EQ(result.reports[2], ImportRowNormalizationReport::make(6, 5, 3));
    EXPECT_EQ(result.reports[3], ImportRowNormalizationReport::make(7, 1, 3));

    // The one-row step used while streaming gives the same rows and reports.
    for (std::size_t i = 0, kept = 0; i < source.size(); ++i) {
        Row values = source[i].values;
        auto report = IRB::normalizeRow(values, source[i].sourceRowNumber, 3);
        if (!report) continue;
        EXPECT_EQ(values, result.rows[kept]);
        EXPECT_EQ(*report, result.reports[kept]);
        ++kept;
    }
}

TEST(ImportReadinessRows, MeaningfulValueCount) {
    // Blank, "NA", whitespace and "null" are missing; "0", "none" and "?" count as values here.
    EXPECT_EQ(IRB::meaningfulValueCount({}), 0);
    EXPECT_EQ(IRB::meaningfulValueCount({"", "NA", "  ", "null"}), 0);
    EXPECT_EQ(IRB::meaningfulValueCount({"0", "NA", "none", "?"}), 3);
}

// ---- metadata ---------------------------------------------------------------------------

TEST(ImportReadinessSummary, ColumnSummaryOfMixedCells) {
    std::vector<Row> rows = {{"1"}, {" 2"}, {"x"}, {"NA"}, {""}};
    // The arguments are source kind, worksheet name, headers, rows, row reports and header issues.
    auto meta = IRB::metadata(ImportSourceKind::csv, std::nullopt, {"v"}, rows, {}, {});
    ASSERT_EQ(meta.columnSummaries.size(), 1u);
    ImportColumnSummary expected;
    expected.columnIndex = 1;
    expected.header = "v";
    // "NA" and "" are the missing cells. " 2" still parses as a number, and the values 1 and 2
    // give the summary {1, 2, 1.5}.
    expected.missingCount = 2;
    expected.nonMissingCount = 3;
    expected.uniqueNonMissingCount = 3;
    expected.numericCount = 2;
    expected.textCount = 1;
    // Markers are counted in lower case, and a blank is reported as "(blank)".
    expected.observedMissingMarkers = {{"na", 1}, {"(blank)", 1}};
    // Samples keep the raw text, including the leading space.
    expected.sampleValues = {"1", " 2", "x"};
    expected.numericSummary = NumericSummary{1, 2, 1.5};
    EXPECT_EQ(meta.columnSummaries[0], expected);
}

TEST(ImportReadinessSummary, TotalsMarkersAndSummaries) {
    const Strings headers = {"id", "answer", "empty"};
    std::vector<Row> rows = {
        {"1", "Yes", "NA"},
        {"2", "N/A", ""},
        {"3", "n/a", "null"},
        {"4", "yes", " "},
        {"5", "no", "-"},
        {"6", "maybe", "."},
    };
    std::vector<ImportRowNormalizationReport> reports;
    for (std::int64_t i = 0; i < 6; ++i) reports.push_back(ImportRowNormalizationReport::make(i + 2, 3, 3));
    auto meta = IRB::metadata(ImportSourceKind::xlsx, std::string("Sheet1"), headers, rows, reports, {});

    EXPECT_EQ(meta.sourceKind, ImportSourceKind::xlsx);
    EXPECT_EQ(meta.worksheetName, "Sheet1");
    EXPECT_EQ(meta.expectedColumnCount, 3);
    EXPECT_EQ(meta.columnCount, 3);
    EXPECT_EQ(meta.rowCount, 6);
    EXPECT_EQ(meta.totalCellCount, 18);
    // The 8 missing cells are "N/A" and "n/a" in answer plus all six in empty; 18 - 8 = 10 are
    // present.
    EXPECT_EQ(meta.missingCellCount, 8);
    EXPECT_EQ(meta.nonMissingCellCount, 10);
    EXPECT_EQ(meta.missingValueMarkers, MissingValue::displayMarkers());
    // "N/A" and "n/a" fold into one count of 2, and "" and " " into "(blank)".
    EXPECT_EQ(meta.observedMissingMarkers,
              (MarkerCounts{{"na", 1}, {"n/a", 2}, {"(blank)", 2}, {"null", 1}, {"-", 1}, {".", 1}}));
    EXPECT_TRUE(meta.issues.empty());
    EXPECT_FALSE(meta.hasStructuralWarnings());

    const auto& answer = meta.columnSummaries[1];
    // "Yes" and "yes" count as one unique value, yet both spellings stay in the samples in row
    // order.
    EXPECT_EQ(answer.uniqueNonMissingCount, 3); // yes, no, maybe
    EXPECT_EQ(answer.sampleValues, (std::vector<SharedText>{"Yes", "yes", "no", "maybe"}));
    EXPECT_FALSE(answer.numericSummary);
    const auto& empty = meta.columnSummaries[2];
    EXPECT_EQ(empty.missingCount, 6);
    EXPECT_TRUE(empty.sampleValues.empty());
    EXPECT_FALSE(empty.numericSummary);
    EXPECT_EQ(meta.columnSummaries[0].numericSummary, (NumericSummary{1, 6, 3.5}));

    ASSERT_EQ(meta.rowSummaries.size(), 6u);
    ImportRowSummary second{2, 3, 2, 1, 3, 3, 0, 0};
    EXPECT_EQ(meta.rowSummaries[1], second);
}

TEST(ImportReadinessSummary, NoRows) {
    // With no rows all totals are zero, but every header still gets a column summary.
    auto meta = IRB::metadata(ImportSourceKind::blank, std::string("New dataset"), {"a", "b"}, {}, {}, {});
    EXPECT_EQ(meta.totalCellCount, 0);
    EXPECT_EQ(meta.missingCellCount, 0);
    EXPECT_TRUE(meta.rowSummaries.empty());
    EXPECT_TRUE(meta.observedMissingMarkers.empty());
    ASSERT_EQ(meta.columnSummaries.size(), 2u);
    ImportColumnSummary zero;
    zero.columnIndex = 2;
    zero.header = "b";
    // A summary with no cells sets only the 1-based index and the header.
    EXPECT_EQ(meta.columnSummaries[1], zero);

    auto none = IRB::metadata(ImportSourceKind::unknown, std::nullopt, {}, {}, {}, {});
    EXPECT_TRUE(none.columnSummaries.empty());
    EXPECT_EQ(none.columnCount, 0);
}

TEST(ImportReadinessSummary, HeaderIssuesFirstThenMismatchesInReportOrder) {
    // The headers become "a", "Column 2" and "a 2", with two issues.
    auto headers = IRB::normalizedHeaders({"a", "", "a"});
    std::vector<ImportSourceRow> source = {{2, {"1", "2"}}, {3, {"1", "2", "3", "4", "5"}}, {4, {"x", "y", "z"}}};
    // Rows of 2, 5 and 3 fields under 3 headers give one padded row, one cut row and one row left
    // as it is.
    auto normalized = IRB::normalizeRows(source, 3);
    auto meta = IRB::metadata(ImportSourceKind::csv, std::nullopt, headers.headers, normalized.rows,
                              normalized.reports, headers.issues);

    ImportReadinessIssue padded;
    padded.kind = ImportReadinessIssueKind::rowColumnMismatch;
    padded.message = "Row 2 has 1 fewer field(s) than the header; missing cells were padded as blank.";
    padded.sourceRowNumber = 2;
    padded.expectedColumnCount = 3;
    padded.actualColumnCount = 2;
    ImportReadinessIssue extra;
    extra.kind = ImportReadinessIssueKind::rowColumnMismatch;
    extra.message = "Row 3 has 2 more field(s) than the header; extra values were not imported.";
    extra.sourceRowNumber = 3;
    extra.expectedColumnCount = 3;
    extra.actualColumnCount = 5;
    // Header issues come first, then one mismatch per report in order. The message states the gap,
    // so 2 fields under 3 reads "1 fewer".
    const std::vector<ImportReadinessIssue> expected = {emptyHeader(2, "Column 2"), duplicateHeader("a", 3, "a 2"),
                                                        padded, extra};
    EXPECT_EQ(meta.issues, expected);
    EXPECT_TRUE(meta.hasStructuralWarnings());
    EXPECT_EQ(meta.rowSummaries[0].paddedFieldCount, 1);
    EXPECT_EQ(meta.rowSummaries[1].extraFieldCount, 2);
}

// The decoder and the statistical-package path pass rows that were never
// normalised and, at times, fewer reports than rows.
TEST(ImportReadinessSummary, RowsWithoutReportsGetDerivedOnes) {
    std::vector<Row> rows = {{"1", "2"}, {"NA", "b", "x", ""}, {"1"}};
    std::vector<ImportRowNormalizationReport> reports = {ImportRowNormalizationReport::make(10, 2, 2)};
    // There is one report for three rows; the other two rows get derived source numbers 3 and 4.
    auto meta = IRB::metadata(ImportSourceKind::unknown, std::nullopt, {"p", "q"}, rows, reports, {});
    ASSERT_EQ(meta.rowSummaries.size(), 3u);
    EXPECT_EQ(meta.rowSummaries[0], (ImportRowSummary{1, 10, 0, 2, 2, 2, 0, 0}));
    // Every cell the row holds counts, also those past the header count ("NA"
    // and "" here); the gap of a short row counts as a blank, so a one-cell row
    // under two headers reports one present value, not two.
    EXPECT_EQ(meta.rowSummaries[1], (ImportRowSummary{2, 3, 2, 0, 4, 2, 2, 0}));
    EXPECT_EQ(meta.rowSummaries[2], (ImportRowSummary{3, 4, 1, 1, 1, 2, 0, 1}));
    EXPECT_TRUE(meta.issues.empty()); // derived reports make no issues
    EXPECT_EQ(meta.columnSummaries[1].missingCount, 1); // the short row's blank

    // More reports than rows only add issues.
    reports.push_back(ImportRowNormalizationReport::make(11, 1, 2));
    reports.push_back(ImportRowNormalizationReport::make(12, 1, 2));
    reports.push_back(ImportRowNormalizationReport::make(13, 1, 2));
    auto longer = IRB::metadata(ImportSourceKind::unknown, std::nullopt, {"p", "q"}, rows, reports, {});
    EXPECT_EQ(longer.rowSummaries.size(), 3u);
    EXPECT_EQ(longer.issues.size(), 3u);
    EXPECT_EQ(longer.issues.back().sourceRowNumber, 13);
}

TEST(ImportReadinessSummary, PrecomputedScansAndParallelRunsGiveTheSameRecord) {
    Strings headers;
    for (int j = 0; j < 9; ++j) headers.push_back("c" + std::to_string(j));
    std::vector<Row> rows;
    // v = (i (j + 3)) mod 17 mixes "NA", blanks, numbers 2 to 7 and texts t8 to t16. Every
    // hundredth row also loses its last cell.
    for (int i = 0; i < 9000; ++i) {
        Row row;
        for (int j = 0; j < 9; ++j) {
            int v = (i * (j + 3)) % 17;
            row.push_back(v == 0 ? "NA" : v == 1 ? "" : v < 8 ? std::to_string(v) : "t" + std::to_string(v));
        }
        if (i % 100 == 0) row.pop_back();
        rows.push_back(row);
    }
    // This call may use the thread pool; inside the `ScopedSequential` scope the same call runs
    // sequentially, and both records must be equal.
    auto parallel = IRB::metadata(ImportSourceKind::csv, std::nullopt, headers, rows, {}, {});
    ImportReadinessMetadata sequential;
    {
        ThreadPool::ScopedSequential scope;
        sequential = IRB::metadata(ImportSourceKind::csv, std::nullopt, headers, rows, {}, {});
    }
    EXPECT_EQ(parallel, sequential);

    std::vector<ColumnScan> scans;
    // Scans computed up front, one per column, must give the same record as the builder's own
    // scan.
    for (std::size_t j = 0; j < headers.size(); ++j) scans.push_back(scanColumn(rows, j));
    EXPECT_EQ(IRB::metadata(ImportSourceKind::csv, std::nullopt, headers, rows, {}, {}, scans), parallel);
    // Scans of the wrong count are not trusted.
    scans.pop_back();
    // With 8 scans for 9 columns, the scans are set aside and the record is the same as without
    // them.
    EXPECT_EQ(IRB::metadata(ImportSourceKind::csv, std::nullopt, headers, rows, {}, {}, scans), parallel);
}

} // namespace
}  // namespace import_readiness_builder_tests
} // namespace vantrel
