// The quantitative lines of the report, checked against R on the fixture
// data/report/quant-fixture.csv (made by make-quant-fixture.py). The figures
// come from data/report/quant-reference.R (R 4.2, psych 2.2.9): mean and sd,
// psych::alpha(na.omit(items))$total$raw_alpha, summary(aov(y ~ g)),
// oneway.test(y ~ g, var.equal = FALSE) and kruskal.test(y ~ g), each number
// printed with formatC(x, format = "f") at the decimals of the line.

#include "OrraStudio/state/OrraReportSnapshotBuilder.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "testing/TestData.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orra {
namespace report_snapshot_tests {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Builder = OrraReportSnapshotBuilder;

const vantrel::ImportedDataset& fixture() {
    static const vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(
        orra::testing::stateTestData() / "report" / "quant-fixture.csv");
    return dataset;
}

vantrel::ImportedDataset table(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows) {
    vantrel::ImportedDataset dataset;
    dataset.headers = std::move(headers);
    for (const auto& row : rows) dataset.rows.emplace_back(row.begin(), row.end());
    return dataset;
}

std::optional<vantrel::GroupComparisonAnalysisResult> compare(const vantrel::ImportedDataset& dataset,
                                                              const std::string& outcome, const std::string& group) {
    const std::vector<std::string> groups = dataset.values(group);
    const std::vector<std::optional<double>> outcomes = dataset.numericValues(outcome);
    return vantrel::GroupComparisonEngine::analyze(outcome, group, groups, outcomes, "analysis-by-analysis deletion");
}

TEST(ReportQuantSnapshot, FixtureKeepsItsRawGroupingCells) {
    // The descriptive test below relies on the stray spaces and both forms of "Östra" surviving the import.
    const std::vector<std::string> school = fixture().values("School");
    ASSERT_EQ(school.size(), 24u);
    EXPECT_EQ(school[1], " North");
    EXPECT_EQ(school[2], "North ");
    EXPECT_EQ(school[6], "\u00D6stra");
    EXPECT_EQ(school[10], "O\u0308stra");
}

TEST(ReportQuantSnapshot, DescriptiveLinesMatchRWithGroupsInAlphabeticalOrder) {
    // Stray spaces join "North"; both forms of "Östra" are one group; "NA",
    // "n/a", blank and space-only cells form no group and are named last (R:
    // mean 3.18, sd 0.597495 of rows 6, 10, 12, 15 and 20); "West" has no
    // Stress value and its line says n = 0; "east" sorts first and "Östra"
    // beside "North" (the collation, as the group comparison lists them, not
    // code points).
    EXPECT_THAT(Builder::descriptiveLines(fixture(), std::string("Stress"), std::string("School")),
                ElementsAre("Stress: M = 3.43, SD = 0.47, n = 23.",
                            "  School = east: M = 3.89, SD = 0.52, n = 4.",
                            "  School = North: M = 3.36, SD = 0.36, n = 5.",
                            "  School = \u00D6stra: M = 3.61, SD = 0.12, n = 4.",
                            "  School = South: M = 3.22, SD = 0.39, n = 5.",
                            "  School = West: M = \u2014, SD = \u2014, n = 0.",
                            "  Without a School value: M = 3.18, SD = 0.60, n = 5."));
}

TEST(ReportQuantSnapshot, ReliabilityLineMatchesPsychAlpha) {
    const std::vector<std::string> items{"Q1", "Q2", "Q3", "Q4"};
    vantrel::ItemMatrix matrix(fixture().rowCount());
    for (const auto& item : items) {
        const auto column = fixture().numericValues(item);
        for (std::size_t row = 0; row < matrix.size(); ++row) matrix[row].push_back(column[row]);
    }
    const vantrel::ReliabilityResult result = vantrel::ReliabilityAnalyzer::analyze(
        "Wellbeing", items, matrix, vantrel::ReliabilityMissingDataRule::listwiseDeletion,
        vantrel::ScaleScoreMethod::mean, 0.8);
    // psych::alpha raw_alpha 0.944467 on the 23 complete cases.
    EXPECT_EQ(Builder::reliabilityLine(&result),
              "Reliability for Wellbeing (4 items: Q1, Q2, Q3, Q4): \u03B1 = 0.944, n = 23.");
}

struct ComparisonCase {
    std::string outcome;
    vantrel::ANOVAVariant selected;
    std::vector<std::string> lines;
};

class ReportGroupComparisonLines : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(ReportGroupComparisonLines, MatchR) {
    const ComparisonCase& c = GetParam();
    const auto result = compare(fixture(), c.outcome, "Program");
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->selectedVariant, c.selected);
    EXPECT_EQ(Builder::groupComparisonLines(&*result), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, ReportGroupComparisonLines,
    ::testing::Values(
        // aov: F(2, 20) = 6.226642, p = 0.007902, eta2 = 0.383730.
        ComparisonCase{"Stress",
                       vantrel::ANOVAVariant::classicOneWay,
                       {"Stress by Program: F(2, 20) = 6.227, p = 0.008**, \u03B7\u00B2 = 0.384.",
                        "  A: M = 3.44, SD = 0.44, n = 7.", "  B: M = 3.08, SD = 0.37, n = 8.",
                        "  C: M = 3.76, SD = 0.37, n = 8."}},
        // Brown-Forsythe Levene p < .001 selects Welch: oneway.test F(2, 11.616600) = 2.139820,
        // p = 0.161741; eta2 from aov 0.012230 (not the 0 Welch carries; df not rounded to 12).
        ComparisonCase{"Spread",
                       vantrel::ANOVAVariant::welch,
                       {"Spread by Program: F(2, 11.62) = 2.140, p = 0.162, \u03B7\u00B2 = 0.012.",
                        "  A: M = 5.00, SD = 0.13, n = 8.", "  B: M = 5.50, SD = 3.42, n = 8.",
                        "  C: M = 5.19, SD = 0.22, n = 8."}},
        // Constant within each programme: neither ANOVA exists. kruskal.test H(2) = 23,
        // p = 0.000010; epsilon squared (H - k + 1) / (n - k) = 1.
        ComparisonCase{"Level",
                       vantrel::ANOVAVariant::kruskalWallis,
                       {"Level by Program: H(2) = 23.000, p = < .001***, \u03B5\u00B2 = 1.000.",
                        "  A: M = 1.00, SD = 0.00, n = 8.", "  B: M = 2.00, SD = 0.00, n = 8.",
                        "  C: M = 3.00, SD = 0.00, n = 8."}}),
    [](const auto& info) { return info.param.outcome; });

TEST(ReportQuantSnapshot, DescriptiveEdgeCases) {
    const vantrel::ImportedDataset dataset =
        table({"Score", "Group", "Blank"}, {{"NA", "a", ""},
                                            {"x", "C", "n/a"},
                                            {"2", " B", "."},
                                            {"4"},          // short row: no group cell
                                            {"6", "a", "-"}});
    // Every value missing: dashes and n = 0.
    EXPECT_THAT(Builder::descriptiveLines(table({"Score"}, {{"NA"}, {""}}), std::string("Score"), std::nullopt),
                ElementsAre("Score: M = \u2014, SD = \u2014, n = 0."));
    // "a" sorts before "B" (alphabetical, case aside); group "C" has no number
    // and says n = 0; the short row joins no group and is named after the groups.
    // The "x" that is not a number is named where it was left out.
    const std::string notANumber = " 1 value is not a number (\"x\") and was left out.";
    EXPECT_THAT(Builder::descriptiveLines(dataset, std::string("Score"), std::string("Group")),
                ElementsAre("Score: M = 4.00, SD = 2.00, n = 3." + notANumber,
                            "  Group = a: M = 6.00, SD = \u2014, n = 1.", "  Group = B: M = 2.00, SD = \u2014, n = 1.",
                            "  Group = C: M = \u2014, SD = \u2014, n = 0." + notANumber,
                            "  Without a Group value: M = 4.00, SD = \u2014, n = 1."));
    // Canonically equal spellings are one group, named as first met (here decomposed).
    EXPECT_THAT(Builder::descriptiveLines(table({"Score", "Group"}, {{"1", "Que\u0301bec"}, {"3", "Qu\u00E9bec "}}),
                                          std::string("Score"), std::string("Group")),
                ElementsAre("Score: M = 2.00, SD = 1.41, n = 2.", "  Group = Que\u0301bec: M = 2.00, SD = 1.41, n = 2."));
    // A grouping column of markers only leaves every row without a group; one
    // that names no column adds nothing.
    EXPECT_THAT(Builder::descriptiveLines(dataset, std::string("Score"), std::string("Blank")),
                ElementsAre("Score: M = 4.00, SD = 2.00, n = 3." + notANumber,
                            "  Without a Blank value: M = 4.00, SD = 2.00, n = 3." + notANumber));
    EXPECT_THAT(Builder::descriptiveLines(dataset, std::string("Score"), std::string("Nope")), ElementsAre(::testing::_));
    EXPECT_THAT(Builder::descriptiveLines(dataset, std::nullopt, std::string("Group")), IsEmpty());
}

TEST(ReportQuantSnapshot, ResultsWithoutFiguresPrintDashes) {
    vantrel::ReliabilityResult reliability;
    reliability.constructName = " Scale ";
    reliability.itemNames = {"A", "B"};
    EXPECT_EQ(Builder::reliabilityLine(&reliability), "Reliability for  Scale  (2 items: A, B): \u03B1 = \u2014, n = 0.");
    EXPECT_EQ(Builder::reliabilityLine(nullptr), std::nullopt);

    // A Welch or Brown-Forsythe result without a classic ANOVA has no η² to show;
    // a non-finite statistic prints as a dash.
    vantrel::GroupComparisonAnalysisResult result;
    result.outcomeName = "Y";
    result.groupName = "G";
    result.selectedANOVA = vantrel::ANOVAResult::make(vantrel::ANOVAVariant::brownForsythe,
                                                      std::numeric_limits<double>::infinity(), 3, 9, 3.0, 8.996,
                                                      0.0004, 0.0, 0.0, 0.0);
    result.selectedVariant = vantrel::ANOVAVariant::brownForsythe;
    EXPECT_THAT(Builder::groupComparisonLines(&result),
                ElementsAre("Y by G: F(3, 9.00) = \u2014, p = < .001***, \u03B7\u00B2 = \u2014."));
    EXPECT_THAT(Builder::groupComparisonLines(nullptr), IsEmpty());
}

} // namespace
}  // namespace report_snapshot_tests
} // namespace orra
