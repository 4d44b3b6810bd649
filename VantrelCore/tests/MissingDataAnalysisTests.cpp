/*
 * Tests MissingDataAnalysis::summary and littleMCAR on columns of optional doubles, where nullopt
 * is a missing cell. A column shorter than the longest counts as missing in its tail. summary
 * counts missing cells, complete rows and per-variable missingness, and lists distinct
 * present/missing patterns by count, capped at fifty. littleMCAR returns Little's statistic, its
 * degrees of freedom, p-value, pattern count and readiness. Blocked data still return a result
 * with a NaN p-value and one issue sentence, while no columns or empty columns return none.
 */
#include "VantrelCore/stats/MissingDataAnalysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace missing_data_analysis_tests {
using namespace vantrel;

namespace {

constexpr std::nullopt_t N = std::nullopt;
using Columns = MissingDataAnalysis::Columns;

const Columns& exampleColumns() {
    // x is missing in the fifth row and y in the sixth, leaving 4 complete rows of 6.
    static const Columns columns{{1, 2, 3, 4, N, 5}, {2, 1, 4, 3, 5, N}};
    return columns;
}

std::vector<std::string> issueMessages(const AnalysisReadiness& readiness) {
    std::vector<std::string> messages;
    for (const auto& issue : readiness.issues) messages.push_back(issue.message);
    return messages;
}

const std::string kSingular = "A missing-data pattern produced a singular covariance (collinear or constant "
                              "variables). Little's MCAR test cannot be computed.";
const std::string kDegrees = "Degrees of freedom are not positive (too few missing-data patterns relative to "
                             "variables). Little's MCAR test does not apply.";
const std::string kInvalid = "The pairwise covariance estimates gave a negative or non-finite statistic. "
                             "Little's MCAR test cannot be computed.";

} // namespace

TEST(MissingDataAnalysisTests, SummaryOfTheTwoVariableExample) {
    // 12 cells with 2 missing give 2/12 * 100 percent, and 4 of 6 rows complete give 66.67
    // percent. Pattern entries are true where present: the complete pattern comes first, then x
    // missing, then y missing.
    const MissingDataSummary s = MissingDataAnalysis::summary(exampleColumns(), {"x", "y"});
    EXPECT_EQ(s.nRows, 6);
    EXPECT_EQ(s.nVariables, 2);
    EXPECT_EQ(s.totalCells, 12);
    EXPECT_EQ(s.missingCells, 2);
    EXPECT_EQ(s.missingCellPercent, 16.666666666666664);
    EXPECT_EQ(s.completeCases, 4);
    EXPECT_EQ(s.completeCasePercent, 66.66666666666666);
    EXPECT_EQ(s.perVariable, (std::vector<VariableMissingness>{{"x", 1, 16.666666666666664},
                                                               {"y", 1, 16.666666666666664}}));
    EXPECT_EQ(s.patterns, (std::vector<MissingPattern>{{{true, true}, 4}, {{false, true}, 1}, {{true, false}, 1}}));
    EXPECT_EQ(s.distinctPatternCount, 3);
}

TEST(MissingDataAnalysisTests, SummaryShapesNamesAndPatternOrder) {
    // Rows (1, 4, -), (2, 5, 6), (3, -, 7): the shorter column's tail counts as
    // missing; unnamed columns are V<position>.
    const auto ragged = MissingDataAnalysis::summary({{1, 2, 3}, {4, 5}, {N, 6, 7}}, {"a"});
    EXPECT_EQ(ragged.nRows, 3);
    EXPECT_EQ(ragged.perVariable[1], (VariableMissingness{"V2", 1, 1.0 / 3.0 * 100}));
    EXPECT_EQ(ragged.perVariable[2].name, "V3");
    EXPECT_EQ(ragged.completeCases, 1);
    // All counts 1: more present variables first, then missing at the first difference.
    EXPECT_EQ(ragged.patterns[0], (MissingPattern{{true, true, true}, 1}));  // more present first
    EXPECT_EQ(ragged.patterns[1], (MissingPattern{{true, false, true}, 1})); // missing at position 1 first
    EXPECT_EQ(ragged.patterns[2], (MissingPattern{{true, true, false}, 1}));

    // No columns, and columns with no entries.
    EXPECT_EQ(MissingDataAnalysis::summary({}, {}), MissingDataSummary{});
    const auto emptyColumns = MissingDataAnalysis::summary({{}, {}}, {"a", "b"});
    EXPECT_EQ(emptyColumns.nRows, 0);
    EXPECT_EQ(emptyColumns.perVariable, (std::vector<VariableMissingness>{{"a", 0, 0}, {"b", 0, 0}}));
    EXPECT_TRUE(emptyColumns.patterns.empty());
    EXPECT_EQ(emptyColumns.missingCellPercent, 0);
    // With no rows, Little's test gives no result at all, rather than a blocked one.
    EXPECT_FALSE(MissingDataAnalysis::littleMCAR({}, {}));
    EXPECT_FALSE(MissingDataAnalysis::littleMCAR({{}, {}}, {"a", "b"}));
}

TEST(MissingDataAnalysisTests, PatternListIsCappedAtFifty) {
    // Six binary columns give 64 patterns; rows for 60 of them, pattern i
    // repeated so that counts differ and fix the order.
    Columns columns(6);
    std::size_t rows = 0;
    // Pattern i is repeated (i % 7) + 1 times, 234 rows in all. Pattern 0 is a row with every cell
    // missing, and it still counts as a pattern.
    for (int pattern = 0; pattern < 60; ++pattern)
        for (int repeat = 0; repeat <= pattern % 7; ++repeat, ++rows)
            for (int j = 0; j < 6; ++j)
                columns[j].push_back(pattern & (1 << j) ? std::optional<double>(1.0) : std::nullopt);
    const auto s = MissingDataAnalysis::summary(columns, {});
    EXPECT_EQ(s.distinctPatternCount, 60);
    ASSERT_EQ(s.patterns.size(), 50u);
    std::int64_t listed = 0;
    // The listed patterns are in non-increasing count order. Ten patterns are cut, so the listed
    // counts cover fewer than all rows.
    for (std::size_t i = 1; i < s.patterns.size(); ++i) EXPECT_GE(s.patterns[i - 1].count, s.patterns[i].count);
    for (const auto& p : s.patterns) listed += p.count;
    EXPECT_LT(listed, static_cast<std::int64_t>(rows));
}

// Reference statistics from tests/data/stats/little-mcar-reference.R: an
// independent R implementation of the same statistic (R 4.2, pchisq upper tail).
TEST(MissingDataAnalysisTests, LittleMatchesIndependentImplementation) {
    struct Reference {
        // The fields are fixed per dataset. The statistic must match to 1e-10 relative and the
        // p-value to 1e-10 absolute, while df and pattern count must match exactly.
        const char* name;
        Columns columns;
        double statistic;
        std::int64_t df;
        double p;
        std::int64_t patterns;
    };
    std::vector<Reference> references{
        {"two variables", exampleColumns(), 4.6666666666666661, 2, 0.096971967864405095, 3},
        {"four variables MCAR",
         {{0.85, N, N, -1.49, 4.29, 0.64, -1.05, 0.74, 0.45, -1.28, -2.86, N, -0.76, -0.18, 1.15, N, 0.64, 0.22, 0.12,
           0.74, -0.06, 0.96, -3.14, -2.94, 1.54, N, -0.15, 0.8, -1.09, -2.31, N, -1.55, 0.52, -0.84, 2.14, 0.15, 2.04,
           0.91, 0.74, 1.75},
          {1.91, 0.88, 1.48, -1.47, 2.26, -0.43, N, N, -0.75, 1.31, -2.54, 1.36, N, 0.23, 1.69, 0.95, 2.19, 1.06, N,
           -2.52, -0.42, -2.91, -1.05, -1.62, -0.19, N, -0.33, -0.12, 0.37, 0.03, -3.29, N, -1.84, 0.66, 1.34, 0.28,
           0.49, -0.04, 0.97, N},
          {N, -0.32, 0.94, -0.28, 1.08, 1.47, -1.67, -1.35, -0.42, 1.29, -0.76, N, -0.54, 1.36, 0.6, 2.41, -0.86, 0.51,
           N, -1.33, 1.09, -0.69, -1.47, 0.36, -0.78, -1.26, 0.91, -1.53, -0.66, 0.3, -0.37, -0.9, -1.3, 0.53, 1.44,
           0.62, N, -0.78, 1.15, -0.44},
          {0.22, 0.01, -0.16, -1.48, -0.43, 0.64, 1.85, 0.83, -1.82, -0.32, 1.22, -1.48, -0.47, -2.12, -0.66, -0.42,
           -0.22, 0.38, 0.46, N, 0.05, -0.53, -0.07, -0.4, -0.55, 0.07, 0.15, 0.19, 0.04, 0.58, N, N, N, -0.3, N, 1.28,
           -0.44, 1.19, 0.37, 1.64}},
         31.233916547904808, 22, 0.09142740706813153, 10},
        // The last two rows are missing in the second and third variables: given
        // here as shorter columns. Row 7 has nothing present.
        {"three variables MAR",
         {{9.73, 9.92, 12.02, 9.68, 5.69, 11, N, 11.56, 11.51, 7.8, 10.33, 9.94, 13.75, 10.49, 11.4, 9.97, 9.71, 10.64,
           10.24, 8.81, 9.12, 10.58, 11.45, 10.92, 10.37, 10.47, 11.19, 14, 6.33, 8.28},
          {6.58, 5.16, 4.72, 5.79, 4.78, 6.39, N, 5.14, 5, 4.27, 4.28, 4.81, 6.34, 5.36, 5.84, 5.77, 5.08, 4.33, 6.84,
           4.79, 4.46, 3.5, 5.27, 5.03, 4, 4.23, 4.42, 4.07},
          {0.09, 0.29, N, -1.61, 0.19, 0.08, N, N, N, 0.45, 1.63, 1.92, N, -0.44, 1.19, 1.67, 1.13, -1.52, 2.73, 0.5,
           -1.49, 0.92, -0.52, 2.11, -0.89, -0.17, 0.91, N}},
         15.124508442475475, 3, 0.0017132806569719284, 3},
    };
    // Dataset 2 in units 1e7 times smaller (covariances near 1e-14): R gives
    // statistic 31.233916547904812, df 22, p 0.091427407068131308.
    Reference smallUnits = references[1];
    smallUnits.name = "four variables MCAR times 1e-7";
    // Scales every present value by 1e-7; the statistic must still match its reference to the same
    // tolerance.
    for (auto& column : smallUnits.columns)
        for (auto& value : column)
            if (value) *value *= 1e-7;
    references.push_back(smallUnits);
    for (const auto& ref : references) {
        SCOPED_TRACE(ref.name);
        const auto result = MissingDataAnalysis::littleMCAR(ref.columns, {});
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->statistic, ref.statistic, 1e-10 * ref.statistic);
        EXPECT_EQ(result->degreesOfFreedom, ref.df);
        EXPECT_NEAR(result->pValue, ref.p, 1e-10);
        EXPECT_EQ(result->patternCount, ref.patterns);
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::ready);
        EXPECT_TRUE(result->readiness.issues.empty());
        EXPECT_EQ(result->readiness.minimumRequired, "At least two missing-data patterns and df > 0");
        // For a ready result, usableGroups holds the pattern count.
        EXPECT_EQ(result->readiness.usableGroups, ref.patterns);
    }
    const auto example = *MissingDataAnalysis::littleMCAR(exampleColumns(), {"x", "y"});
    // With df 2 the chi-square upper tail is exp(-x/2), so a statistic of 14/3 gives a p-value of
    // exp(-7/3).
    EXPECT_NEAR(example.statistic, 14.0 / 3.0, 1e-12);
    EXPECT_NEAR(example.pValue, std::exp(-7.0 / 3.0), 1e-12);
    EXPECT_EQ(example.readiness.totalRows, 6);
    EXPECT_EQ(example.readiness.validCases, 6);
}

TEST(MissingDataAnalysisTests, LittleBlockedCases) {
    // Complete data: one pattern, df 0.
    const auto complete = *MissingDataAnalysis::littleMCAR({{1, 2, 3, 4}, {2, 1, 4, 3}}, {});
    // df here equals the present variables summed over patterns minus the variable count: 2 - 2 =
    // 0 for the one complete pattern.
    EXPECT_EQ(complete.degreesOfFreedom, 0);
    EXPECT_EQ(complete.patternCount, 1);
    EXPECT_TRUE(std::isnan(complete.pValue));
    EXPECT_EQ(complete.readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(issueMessages(complete.readiness), std::vector<std::string>{kDegrees});

    // A constant variable: every pattern holding it is singular; the pattern
    // without it still contributes. A row with nothing present takes no part.
    const Columns constant{{1, 2, 3, 4, N, 5, N}, {7, 7, 7, N, 7, 7, N}};
    // The all-missing last row is left out, leaving patterns {x, y}, {x} and {y}. That gives df =
    // 2 + 1 + 1 - 2 = 2, and y is constant in two of them.
    const auto singular = *MissingDataAnalysis::littleMCAR(constant, {});
    EXPECT_EQ(singular.patternCount, 3);
    EXPECT_EQ(singular.degreesOfFreedom, 2);
    EXPECT_TRUE(std::isnan(singular.pValue));
    EXPECT_EQ(issueMessages(singular.readiness), std::vector<std::string>{kSingular});
    // Pattern (x only), row 4: mean 4 against the x mean 3, variance 2: 1 * 1 / 2.
    EXPECT_DOUBLE_EQ(singular.statistic, 0.5);
    // totalRows still counts the all-missing row.
    EXPECT_EQ(singular.readiness.totalRows, 7);

    // Pairwise covariances that are not positive definite: a negative statistic
    // (R reference -37.043233082706401, little-mcar-reference.R dataset 4).
    const Columns indefinite{{N, 3, 3, N, 2, N}, {N, N, 2, 2, N, 3}, {N, 1, 3, N, 1, 1}};
    const auto negative = *MissingDataAnalysis::littleMCAR(indefinite, {});
    // The negative statistic is still reported, but the p-value is NaN and the status is blocked.
    EXPECT_NEAR(negative.statistic, -37.043233082706401, 1e-9);
    EXPECT_EQ(negative.degreesOfFreedom, 5);
    EXPECT_TRUE(std::isnan(negative.pValue));
    EXPECT_EQ(negative.readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(issueMessages(negative.readiness), std::vector<std::string>{kInvalid});
}
}  // namespace missing_data_analysis_tests
