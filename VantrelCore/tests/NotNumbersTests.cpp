// Cells that are neither numbers nor missing: counted apart from the missing
// ones and named by their first texts, in the reading of a column, the
// missing-data summary and the import's notes. (The rule that makes a column
// one of numbers, and the rows' names: NumberColumnRuleTests.)
#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/MissingDataAnalysis.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <string>
#include <vector>

namespace vantrel {
namespace not_numbers_tests {

namespace {

TEST(NotNumbers, EachCellIsAValueMissingOrNotANumberAndTheFirstTextsAreNamed) {
    // "2,5", "<1", "99+" and "refused" are no numbers by the one rule; "n/a", a blank and "NaN" are
    // missing; "Inf" and " 4 " are numbers. The texts are named trimmed, each once, the first three.
    const std::vector<std::string> cells = {"3", "2,5", "n/a", " <1 ", "Inf", "", "2,5", "99+", "refused", "NaN", " 4 "};
    const NumberColumn column = NumberColumn::of(cells);
    ASSERT_EQ(column.values.size(), cells.size());
    EXPECT_EQ(column.notNumbers.count, 5);
    EXPECT_EQ(column.notNumbers.rows, (std::vector<std::size_t>{1, 3, 6, 7, 8}));
    EXPECT_EQ(column.notNumbers.first, (std::vector<std::string>{"2,5", "<1", "99+"}));
    EXPECT_EQ(column.notNumbers.sentence(), "5 values are not numbers (\"2,5\", \"<1\", \"99+\") and were left out.");
    EXPECT_EQ(column.notNumbers.note(), " (+5 not numbers, left out)");
    EXPECT_TRUE(NotNumbers::isSentence(column.notNumbers.sentence()));
    EXPECT_EQ(column.notNumbers.countWhere([](std::size_t row) { return row < 4; }), 2);

    const NumberColumn one = NumberColumn::of(std::vector<std::string>{"1", "2,5"});
    EXPECT_EQ(one.notNumbers.sentence(), "1 value is not a number (\"2,5\") and was left out.");
    EXPECT_EQ(one.notNumbers.note(), " (+1 not a number, left out)");
    EXPECT_TRUE(NotNumbers::isSentence(one.notNumbers.sentence()));
    const NumberColumn none = NumberColumn::of(std::vector<std::string>{"1", "NA", "-Inf"});
    EXPECT_EQ(none.notNumbers.count, 0);
    EXPECT_EQ(none.notNumbers.sentence(), "");
    EXPECT_EQ(none.notNumbers.note(), "");
    EXPECT_FALSE(NotNumbers::isSentence("3 infinite values were left out."));
}

TEST(NotNumbers, TheMissingDataSummaryCountsThemApartAndNoRowHoldingOneIsComplete) {
    // R: x <- c("1", "2,5", "NA", "4"); y <- c(1, 2, 3, NA); m <- cbind(suppressWarnings(as.numeric(x)), y);
    // sum(complete.cases(m)) 1; of the NA of x, one is "NA" (missing) and one "2,5" (not a number).
    const NumberColumn x = NumberColumn::of(std::vector<std::string>{"1", "2,5", "NA", "4"});
    const NumberColumn y = NumberColumn::of(std::vector<std::string>{"1", "2", "3", ""});
    const MissingDataSummary summary =
        MissingDataAnalysis::summary({x.values, y.values}, {"x", "y"}, {x.notNumbers, y.notNumbers});
    EXPECT_EQ(summary.missingCells, 2);
    EXPECT_EQ(summary.notNumberCells, 1);
    EXPECT_EQ(summary.completeCases, 1);
    ASSERT_EQ(summary.perVariable.size(), 2u);
    EXPECT_EQ(summary.perVariable[0].missingCount, 1);
    EXPECT_EQ(summary.perVariable[0].notNumbers.count, 1);
    EXPECT_EQ(summary.perVariable[0].notNumbers.first, (std::vector<std::string>{"2,5"}));
    EXPECT_TRUE(summary.perVariable[0].notNumbers.rows.empty());
    EXPECT_EQ(summary.perVariable[1].missingCount, 1);
}

TEST(NotNumbers, TheDescriptiveSummaryCallsOnlyMissingCellsMissing) {
    // R: x <- suppressWarnings(as.numeric(c("1", "2,5", "NA", "4", "refused", "Inf"))): 2 values
    // after the infinite one is left out, 1 missing cell ("NA"), 2 cells that are not numbers.
    const NumberColumn x = NumberColumn::of(std::vector<std::string>{"1", "2,5", "NA", "4", "refused", "Inf"});
    const DescriptiveSummary summary = DescriptiveStatistics::summary(x, "x", 0.95);
    EXPECT_EQ(summary.validN, 2);
    EXPECT_EQ(summary.infiniteN, 1);
    EXPECT_EQ(summary.missingN, 1);
    std::vector<std::string> issues;
    for (const AnalysisReadinessIssue& issue : summary.readiness.issues) issues.push_back(issue.message);
    EXPECT_NE(std::find(issues.begin(), issues.end(), "1 values were excluded as missing."), issues.end());
    EXPECT_NE(std::find(issues.begin(), issues.end(), "1 infinite value was left out."), issues.end());
    EXPECT_NE(std::find(issues.begin(), issues.end(),
                        "2 values are not numbers (\"2,5\", \"refused\") and were left out."),
              issues.end());
}

TEST(NotNumbers, ReliabilityNamesThemPerItemBesideTheOtherAnswersLeftOut) {
    const ItemMatrix matrix = {{1.0, 2.0}, {2.0, 3.0}, {std::nullopt, 4.0}, {4.0, 4.0}, {3.0, 5.0}};
    ReliabilityResult result = ReliabilityAnalyzer::analyze("Scale", {"q1", "q2"}, matrix,
                                                             ReliabilityMissingDataRule::listwiseDeletion,
                                                             ScaleScoreMethod::mean, 0.5);
    const std::vector<std::string> before = result.warnings;
    ReliabilityAnalyzer::nameNotNumbers(result, {NumberColumn::of(std::vector<std::string>{"1", "2", "refused"}).notNumbers,
                                                 NotNumbers{}});
    const std::string sentence = "q1: 1 value is not a number (\"refused\") and was left out.";
    EXPECT_EQ(result.notNumberSentences, std::vector<std::string>{sentence});
    ASSERT_EQ(result.warnings.size(), before.size() + 1);
    EXPECT_EQ(result.warnings[1], sentence); // after the validity warning
    const std::vector<std::string> named = ReliabilityAnalyzer::itemWarnings(result);
    EXPECT_NE(std::find(named.begin(), named.end(), sentence), named.end());
    const nlohmann::json stored = json::parse(toJSON(result).dump(), "reliability result");
    EXPECT_EQ(readReliabilityResult(json::Value(stored, "reliability result")), result);
}

// The import names the number columns holding text. A file whose decimals
// are written with commas names the columns it writes them in as columns no
// figure reads; where the full stop is the file's decimal mark, a quoted
// "7,5" is text like any other, left out and named.
TEST(NotNumbers, TheImportNamesThemByColumn) {
    const ImportedDataset semicolons =
        CSVImporter::importCSV("s.csv", "id;hours;score\n1;7,5;3\n2;8;refused\n3;6;4\n4;7;5\n5;8;4\n6;9;3\n7;6;5\n8;7;4\n");
    EXPECT_EQ(semicolons.importMetadata.decimalMark, DecimalMark::comma);
    ASSERT_EQ(semicolons.importMetadata.notes.size(), 2u);
    EXPECT_TRUE(semicolons.importMetadata.notes[0].starts_with(
        "The file writes decimals with commas, as Excel and R's write.csv2 do where the comma is the decimal mark. "
        "\u201Chours\u201D writes its numbers with decimal commas (\"7,5\")"));
    EXPECT_EQ(semicolons.importMetadata.notes[1],
              "In \u201Cscore\u201D, 1 cell is not a number (\"refused\"): it is neither a value nor missing; every "
              "figure leaves it out and names it.");
    const ImportedDataset commas =
        CSVImporter::importCSV("c.csv", "id,hours\n1,\"7,5\"\n2,8.5\n3,6\n4,7\n5,8\n6,9.5\n7,6\n8,7\n");
    EXPECT_EQ(commas.importMetadata.decimalMark, DecimalMark::point);
    ASSERT_EQ(commas.importMetadata.notes.size(), 1u);
    EXPECT_TRUE(commas.importMetadata.notes[0].starts_with("In \u201Chours\u201D, 1 cell is not a number (\"7,5\")"));
}

} // namespace

} // namespace not_numbers_tests
} // namespace vantrel
