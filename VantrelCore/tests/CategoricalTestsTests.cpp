/*
 * Tests four categorical analyses against reference tables and against tables worked by hand. They
 * are CategoricalTests::chiSquare and CrossTabulation::crosstab on paired text columns,
 * FisherExactTests::test on 2x2 counts or text columns, and GoodnessOfFit::chiSquare on counts or
 * one text column. Text inputs are paired by position. The cases expect a missing marker on either
 * side to drop the whole pair, categories to keep first-seen order, and canonically equivalent
 * Unicode texts to merge. Each analysis returns either no value for unusable input or a result
 * whose readiness holds a status and issue messages.
 */
#include "VantrelCore/models/CategoricalTests.hpp"
#include "VantrelCore/models/CrossTabulation.hpp"
#include "VantrelCore/models/FisherExactTests.hpp"
#include "VantrelCore/models/GoodnessOfFit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace categorical_tests_tests {
namespace {

using namespace vantrel;
using enum AnalysisReadinessStatus;
using Texts = std::vector<std::string>;

// One goodness-of-fit reference case: counts, optional proportions, and the expected statistic,
// degrees of freedom, p-value and expected counts.
struct GoodnessReference {
    std::vector<std::int64_t> counts;
    std::vector<double> weights; // empty: equal proportions
    double statistic;
    std::int64_t df;
    double p;
    std::vector<double> expected;
};

#include "data/models/categorical_reference.inc"

// Issue messages in readiness order, so a test can compare the whole list, order included.
std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> out;
    for (const auto& issue : readiness.issues) out.push_back(issue.message);
    return out;
}

void expectTable(const std::vector<std::vector<double>>& actual, const std::vector<std::vector<double>>& expected,
                 double tolerance, const char* what) {
    // ASSERT rather than EXPECT on sizes, so the helper returns before the loop can index past a
    // shorter row.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << what;
        for (std::size_t j = 0; j < actual[i].size(); ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
    }
}

// ---- Chi-square test of independence and cross-tabulation ----------------------

TEST(CategoricalTests, ChiSquareEqualsR) {
    const auto result = CategoricalTests::chiSquare(kChiRows, kChiColumns);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->statistic, kChiTest[0], 1e-12);
    // Three row labels and (3 - 1)(c - 1) = 6 give c = 4 column categories.
    EXPECT_EQ(result->degreesOfFreedom, 6);
    EXPECT_NEAR(result->pValue, kChiTest[2], 1e-12);
    EXPECT_NEAR(result->cramersV, kChiTest[3], 1e-14);
    EXPECT_EQ(result->rowLabels, (Texts{"urban", "suburb", "rural"}));
    EXPECT_EQ(result->columnLabels.front(), kChiColumns.front());
    expectTable(result->expected, kChiExpected, 1e-12, "expected");
    // The warning counts expected cells below 5: three of the twelve here.
    EXPECT_EQ(result->warnings, Texts{"3 expected cells are below 5; interpret the chi-square result cautiously."});
}

TEST(CategoricalTests, ChiSquareCases) {
    // Each of the four pairs is distinct, so every cell holds 1 and every expected count is 2 * 2
    // / 4 = 1. That means no association, a statistic of 0, a p-value of 1, and all four cells
    // below 5.
    const auto even = CategoricalTests::chiSquare(Texts{"a", "a", "b", "b"}, Texts{"x", "y", "x", "y"});
    ASSERT_TRUE(even);
    EXPECT_EQ(even->observed, (std::vector<std::vector<std::int64_t>>{{1, 1}, {1, 1}}));
    EXPECT_EQ(even->statistic, 0);
    EXPECT_EQ(even->pValue, 1);
    EXPECT_EQ(even->cramersV, 0);
    EXPECT_EQ(even->warnings, Texts{"4 expected cells are below 5; interpret the chi-square result cautiously."});

    // Twenty pairs, ten (a, x) then ten (b, y), give perfect association. Each expected count is
    // 10 * 10 / 20 = 5 and the statistic equals N = 20, so Cramér's V is sqrt(20 / (20 * 1)) = 1.
    Texts rows(10, "a"), columns(10, "x");
    rows.resize(20, "b");
    columns.resize(20, "y");
    const auto perfect = CategoricalTests::chiSquare(rows, columns);
    ASSERT_TRUE(perfect);
    EXPECT_EQ(perfect->statistic, 20);
    EXPECT_EQ(perfect->cramersV, 1);
    EXPECT_TRUE(perfect->warnings.empty()) << "an expected count of exactly 5 is not below 5";

    // First-seen order; "NA" drops the whole case; " b" and "b" are two
    // categories; canonically equivalent texts are one, kept as first passed.
    const auto labels = CategoricalTests::chiSquare(Texts{"b", "a", "b", "NA", " b", "e\u0301"},
                                                    Texts{"x", "y", "y", "z", "x", "\u00e9t\u00e9"});
    // Pair four is dropped because its row is "NA", so "z", seen only in that pair, never becomes
    // a column label.
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->rowLabels, (Texts{"b", "a", " b", "e\u0301"}));
    EXPECT_EQ(labels->columnLabels, (Texts{"x", "y", "\u00e9t\u00e9"}));

    // Columns of unequal length give no result.
    EXPECT_FALSE(CategoricalTests::chiSquare(Texts{"a", "b", "a"}, Texts{"x", "y", "x", "y"}));
    // The test expects both row texts to count as missing, which leaves nothing to tabulate.
    EXPECT_FALSE(CategoricalTests::chiSquare(Texts{"n/a", ""}, Texts{"x", "y"}));
    // A single row category gives no chi-square result, yet crosstab below still tabulates one
    // category with a caution.
    EXPECT_FALSE(CategoricalTests::chiSquare(Texts{"a", "a", "a"}, Texts{"x", "y", "x"}));
}

TEST(CategoricalTests, CrossTabulationEqualsPropTable) {
    const auto result = CrossTabulation::crosstab(kChiRows, kChiColumns);
    ASSERT_TRUE(result);
    expectTable(result->cellPercentages, kCellPercent, 1e-12, "100 * prop.table(tab)");
    expectTable(result->rowPercentages, kRowPercent, 1e-12, "100 * prop.table(tab, 1)");
    expectTable(result->columnPercentages, kColumnPercent, 1e-12, "100 * prop.table(tab, 2)");
    EXPECT_EQ(result->grandTotal, 120);
    EXPECT_EQ(result->readiness.status, ready);
    // usableGroups equals the 3 x 4 = 12 cells of the table used in the chi-square test.
    EXPECT_EQ(result->readiness.usableGroups, 12);

    // The pairs (a, x), (a, y) and (b, y) give counts [[1, 1], [0, 1]]. Row b is 0% and 100%, and
    // column y splits its two cases 50/50.
    const auto small = CrossTabulation::crosstab(Texts{"a", "a", "b"}, Texts{"x", "y", "y"});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->counts, (std::vector<std::vector<std::int64_t>>{{1, 1}, {0, 1}}));
    EXPECT_EQ(small->rowTotals, (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(small->columnTotals, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(small->rowPercentages, (std::vector<std::vector<double>>{{50, 50}, {0, 100}}));
    EXPECT_EQ(small->columnPercentages, (std::vector<std::vector<double>>{{100, 50}, {0, 50}}));
    EXPECT_EQ(small->readiness.status, ready);

    // One column category and two excluded cases: both cautions, in order.
    const auto single = CrossTabulation::crosstab(Texts{"a", "b", "a", "-", "b"}, Texts{"x", "x", "x", "x", "N/A "});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->columnLabels, Texts{"x"});
    EXPECT_EQ(single->rowPercentages, (std::vector<std::vector<double>>{{100}, {100}}));
    EXPECT_EQ(single->readiness.validCases, 3);
    EXPECT_EQ(single->readiness.totalRows, 5);
    EXPECT_EQ(messages(single->readiness),
              (Texts{"One variable has only a single observed category; the table has no cross dimension to compare.",
                     "2 pairs were excluded as missing."}));
    // Columns of unequal length give no result.
    EXPECT_FALSE(CrossTabulation::crosstab(Texts{"a", "b"}, Texts{"x", "y", "z"}));
    // The test expects "null" and the empty text to mark missing values, which leaves no usable
    // pair.
    EXPECT_FALSE(CrossTabulation::crosstab(Texts{"a", "null"}, Texts{"", "y"}));
}

TEST(CategoricalTests, TablesOfIdColumnsAreRefused) {
    // 3,163 x 3,163 distinct labels would need 10,004,569 cells.
    Texts rows, columns;
    for (int i = 0; i < 3163; ++i) {
        rows.push_back("r" + std::to_string(i));
        columns.push_back("c" + std::to_string(i));
    }
    // Both analyses return no value for this table rather than a blocked readiness.
    EXPECT_FALSE(CategoricalTests::chiSquare(rows, columns));
    EXPECT_FALSE(CrossTabulation::crosstab(rows, columns));
}

// ---- Fisher's exact test ------------------------------------------------------------

TEST(FisherExactTests, EqualsRFisherTest) {
    // Each reference row holds a, b, c and d, then the two-sided and one-sided p-values.
    for (const auto& c : kFisher) {
        const auto a = static_cast<std::int64_t>(c[0]), b = static_cast<std::int64_t>(c[1]),
                   cc = static_cast<std::int64_t>(c[2]), d = static_cast<std::int64_t>(c[3]);
        const auto result = FisherExactTests::test(a, b, cc, d);
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->pValue, c[4], 1e-12 + 1e-9 * c[4]) << a << " " << b << " " << cc << " " << d;
        EXPECT_NEAR(result->oneSidedPValue, c[5], 1e-12 + 1e-9 * c[5]) << a << " " << b << " " << cc << " " << d;
        // The odds ratio ad / bc is checked only where its denominator is nonzero.
        if (b > 0 && cc > 0)
            EXPECT_DOUBLE_EQ(*result->oddsRatio, static_cast<double>(a * d) / static_cast<double>(b * cc));
        // Counts fill the table row by row as [[a, b], [c, d]].
        EXPECT_EQ(result->observed, (std::vector<std::vector<std::int64_t>>{{a, b}, {cc, d}}));
    }
}

TEST(FisherExactTests, LargestTablesEqualRAndLargerOnesPointToChiSquare) {
    for (const auto& c : kFisherLargest) {
        const auto result = FisherExactTests::test(static_cast<std::int64_t>(c[0]), static_cast<std::int64_t>(c[1]),
                                                   static_cast<std::int64_t>(c[2]), static_cast<std::int64_t>(c[3]));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->readiness.status, ready);
        // These largest reference tables are checked with a relative tolerance of 1e-8 only.
        EXPECT_NEAR(result->pValue, c[4], 1e-8 * c[4]);
        EXPECT_NEAR(result->oneSidedPValue, c[5], 1e-8 * c[5]);
    }
    // One observation more, and a table of 8e8 (42 s and p off by 6e-4 when
    // it was summed): refused with a pointer to the chi-square test.
    const std::int64_t larger[][4] = {{1'000'001, 999'999, 999'999, 1'000'002},
                                      {200'000'001, 199'999'999, 199'999'999, 200'000'001}};
    // The totals here are 4,000,002 and 800,000,000. Each comes back blocked with NaN p-values,
    // while the odds ratio is still filled in.
    for (const auto& t : larger) {
        const auto result = FisherExactTests::test(t[0], t[1], t[2], t[3]);
        ASSERT_TRUE(result);
        const std::int64_t n = t[0] + t[1] + t[2] + t[3];
        EXPECT_EQ(result->readiness.status, blocked);
        EXPECT_EQ(messages(result->readiness),
                  Texts{"The table has " + std::to_string(n) +
                        " observations, too large for an exact test; use the chi-square test."});
        EXPECT_EQ(result->readiness.totalRows, n);
        EXPECT_TRUE(std::isnan(result->pValue) && std::isnan(result->oneSidedPValue));
        EXPECT_TRUE(result->oddsRatio);
    }
}

TEST(FisherExactTests, SmallTablesAndEmptyCells) {
    const std::string small8 = "The table has only 8 observations. Fisher's exact test stays valid on small samples, "
                               "but a tiny table still carries little statistical power.";
    const std::string empty = "At least one cell is empty, so the odds ratio is undefined or infinite. The exact "
                              "p-value is still valid; interpret the effect size with care.";
    // All margins are 4 and N = 8, so a table with top-left cell a has weight C(4, a) C(4, 4 - a)
    // / 70. a = 3 gives 16/70 and a = 4 gives 1/70, a one-sided 17/70. The symmetric lower tail
    // doubles this to 34/70. The odds ratio is 3 * 3 / (1 * 1) = 9.
    const auto balanced = FisherExactTests::test(3, 1, 1, 3);
    ASSERT_TRUE(balanced);
    EXPECT_NEAR(balanced->pValue, 34.0 / 70, 1e-14);
    EXPECT_NEAR(balanced->oneSidedPValue, 17.0 / 70, 1e-14);
    EXPECT_EQ(balanced->oddsRatio, 9.0);
    EXPECT_EQ(messages(balanced->readiness), Texts{small8});
    EXPECT_EQ(balanced->readiness.totalRows, 8);
    // usableGroups is expected to be absent for a table given as counts.
    EXPECT_FALSE(balanced->readiness.usableGroups);

    // With margins of 5 and N = 10, only a = 5 is this extreme in its direction, with weight
    // 1/C(10, 5) = 1/252; the mirror table a = 0 doubles it. With b * c = 0 the odds ratio is
    // absent, and both the small-sample and empty-cell messages appear.
    const auto diagonal = FisherExactTests::test(5, 0, 0, 5);
    ASSERT_TRUE(diagonal);
    EXPECT_NEAR(diagonal->pValue, 2.0 / 252, 1e-15);
    EXPECT_NEAR(diagonal->oneSidedPValue, 1.0 / 252, 1e-15);
    EXPECT_FALSE(diagonal->oddsRatio);
    EXPECT_EQ(messages(diagonal->readiness).size(), 2u);

    // The mirror table gives an odds ratio of 0 * 0 / 25 = 0 and the same two-sided p-value.
    const auto zero = FisherExactTests::test(0, 5, 5, 0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->oddsRatio, 0.0);
    EXPECT_EQ(zero->pValue, diagonal->pValue);
    EXPECT_EQ(messages(zero->readiness)[1], empty);

    // Totals of 20 and 19 fall on either side of the small-sample caution.
    EXPECT_EQ(FisherExactTests::test(5, 5, 5, 5)->readiness.status, ready) << "N = 20";
    EXPECT_EQ(FisherExactTests::test(5, 5, 5, 4)->readiness.status, caution) << "N = 19";
    // A zero row total gives no result, as do a negative count and margins that would pass
    // INT64_MAX.
    EXPECT_FALSE(FisherExactTests::test(0, 0, 3, 4)) << "empty first row";
    EXPECT_FALSE(FisherExactTests::test(2, -1, 3, 4)) << "negative count";
    EXPECT_FALSE(FisherExactTests::test(INT64_MAX, 1, 1, 1)) << "margins overflow";
}

TEST(FisherExactTests, TableFromColumns) {
    // The sixth pair is dropped by " NA" despite its leading space. The other six give yes/well 3,
    // yes/ill 1, no/well 1 and no/ill 1, and totalRows is that table's total of 6.
    const auto result = FisherExactTests::test(Texts{"yes", "no", "yes", "no", "yes", " NA", "yes"},
                                               Texts{"well", "ill", "well", "well", "ill", "ill", "well"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->observed, (std::vector<std::vector<std::int64_t>>{{3, 1}, {1, 1}}))
        << "first-seen texts take the first row and column";
    EXPECT_EQ(result->readiness.totalRows, 6);
    // Three row categories cannot form a 2x2 table.
    EXPECT_FALSE(FisherExactTests::test(Texts{"a", "b", "c"}, Texts{"x", "y", "x"}));
    // Columns of unequal length give no result.
    EXPECT_FALSE(FisherExactTests::test(Texts{"a", "b"}, Texts{"x", "y", "x"}));
}

// ---- Goodness of fit ------------------------------------------------------------------

TEST(GoodnessOfFit, EqualsRChisqTest) {
    for (const GoodnessReference& g : kGoodness) {
        // An empty weights list in the reference means equal proportions and is passed as nullopt.
        // Labels are also nullopt, so default names are numbered from 1 and the last one is
        // Category k for k counts.
        const auto weights = g.weights.empty() ? std::nullopt : std::optional<std::vector<double>>(g.weights);
        const auto result = GoodnessOfFit::chiSquare(g.counts, std::nullopt, weights);
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->statistic, g.statistic, 1e-12);
        EXPECT_EQ(result->degreesOfFreedom, g.df);
        EXPECT_NEAR(result->pValue, g.p, 1e-12);
        ASSERT_EQ(result->expected.size(), g.expected.size());
        for (std::size_t i = 0; i < g.expected.size(); ++i) EXPECT_NEAR(result->expected[i], g.expected[i], 1e-12);
        EXPECT_EQ(result->categoryLabels.back(), "Category " + std::to_string(g.counts.size()));
    }
}

TEST(GoodnessOfFit, WarningsLabelsAndProportions) {
    // Counts of 3 and 1 each expect 2, so both cells fall below 5 and the total of 4 is flagged as
    // small.
    const auto low = GoodnessOfFit::chiSquare(std::vector<std::int64_t>{3, 1}, std::nullopt, std::nullopt);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->warnings, Texts{"2 of 2 expected cells are below 5. The chi-square approximation may be "
                                   "unreliable; consider combining categories or an exact test."});
    EXPECT_EQ(messages(low->readiness),
              (Texts{"2 of 2 expected cells are below 5; the chi-square approximation may not hold.",
                     "Total count 4 is small relative to 2 categories; treat the result as exploratory."}));

    // Three labels for four counts are ignored in favor of default labels.
    const auto flat =
        GoodnessOfFit::chiSquare(std::vector<std::int64_t>{10, 10, 10, 10}, Texts{"a", "b", "c"}, std::nullopt);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->categoryLabels, (Texts{"Category 1", "Category 2", "Category 3", "Category 4"}));
    EXPECT_EQ(flat->readiness.status, ready);

    // Three proportions for two counts are ignored, so the total of 30 splits evenly into 15 and
    // 15.
    const auto ignored =
        GoodnessOfFit::chiSquare(std::vector<std::int64_t>{10, 20}, std::nullopt, std::vector<double>{0.5, 0.25, 0.25});
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->expected, (std::vector<double>{15, 15})) << "a list of the wrong length is ignored";
    // Weights 1 and 3 are scaled to 0.25 and 0.75 of 20, which expects 5 and 15, exactly the
    // observed counts, so the statistic is 0.
    EXPECT_EQ(
        GoodnessOfFit::chiSquare(std::vector<std::int64_t>{5, 15}, std::nullopt, std::vector<double>{1, 3})->statistic,
        0);

    // No result for a zero proportion, a single category, an all-zero total, or a negative count.
    EXPECT_FALSE(GoodnessOfFit::chiSquare(std::vector<std::int64_t>{5, 5}, std::nullopt, std::vector<double>{0.5, 0}));
    EXPECT_FALSE(GoodnessOfFit::chiSquare(std::vector<std::int64_t>{5}, std::nullopt, std::nullopt));
    EXPECT_FALSE(GoodnessOfFit::chiSquare(std::vector<std::int64_t>{0, 0}, std::nullopt, std::nullopt));
    EXPECT_FALSE(GoodnessOfFit::chiSquare(std::vector<std::int64_t>{-5, 20}, std::nullopt, std::nullopt))
        << "a negative count is not data";
}

TEST(GoodnessOfFit, TextColumnWithWeights) {
    // The "NA" entry is dropped, leaving 3 rows whose first-seen order is b, a.
    const Texts texts{"b", "a", "b", "NA"};
    const auto result = GoodnessOfFit::chiSquare(texts, std::map<std::string, double>{{"a", 1}, {"b", 1}, {"z", 5}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->categoryLabels, (Texts{"b", "a"}));
    EXPECT_EQ(result->observed, (std::vector<std::int64_t>{2, 1}));
    // Only weights of texts that appear are used: a and b at 1 each split 3 into 1.5 and 1.5, and
    // the weight of z is left out.
    EXPECT_EQ(result->expected, (std::vector<double>{1.5, 1.5})) << "a weight of an unseen text is not summed";
    EXPECT_EQ(result->readiness.totalRows, 3);
    EXPECT_FALSE(GoodnessOfFit::chiSquare(texts, std::map<std::string, double>{{"b", 1}})) << "no weight for a";
    // The precomposed and decomposed é form one category and match the decomposed weight key.
    EXPECT_TRUE(GoodnessOfFit::chiSquare(Texts{"\u00e9", "b", "e\u0301"},
                                         std::map<std::string, double>{{"e\u0301", 1}, {"b", 2}}))
        << "weights match under canonical equivalence";
    // The empty text is dropped, leaving only "a" as a category.
    EXPECT_FALSE(GoodnessOfFit::chiSquare(Texts{"a", "a", ""}, std::nullopt)) << "one category";
}

} // namespace
} // namespace categorical_tests_tests
