/*
 * Checks VarianceInflation::factors and BreuschPagan::test against reference tables included from
 * a data file, then on hand-built columns with exact answers. factors returns an optional list of
 * entries, one per predictor, each holding the name, vif, tolerance and a count of left-out rows.
 * test returns an optional result with the Koenker and classic statistics, their p-values, df, n
 * and a left-out count. An empty optional is the expected answer for inputs that cannot give a
 * result, while a collinear predictor still gets an entry holding infinity or NaN.
 */
#include "VantrelCore/models/BreuschPagan.hpp"
#include "VantrelCore/models/VarianceInflation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Reference numbers: R 4.2 car::vif and lmtest::bptest (studentize TRUE and
// FALSE); script tests/data/models/diagnostics_reference.R.

namespace vantrel {
namespace regression_diagnostics_tests {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
using Columns = std::vector<std::vector<double>>;
using Names = std::vector<std::string>;

// One reference case. Each inner vector of predictors is a column, so its size is k; an empty vif
// means factors is expected to return nothing.
struct DiagnosticsReference {
    const char* name;
    Columns predictors;
    std::vector<double> outcome;
    std::vector<double> vif; // empty with one predictor
    double koenker, koenkerP, classic, classicP;
    std::int64_t df;
};

#include "data/models/diagnostics_reference.inc"

// The allowed error scales with the expected value: for 2.5 at 1e-10 it is 2.5e-10, and an
// expected 0 demands exact equality.
void expectRelative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

// Names run from p1 to pk, one-based.
Names namesFor(std::size_t k) {
    Names names;
    for (std::size_t j = 0; j < k; ++j) names.push_back("p" + std::to_string(j + 1));
    return names;
}

TEST(RegressionDiagnostics, MatchR) {
    for (const DiagnosticsReference& ref : kDiagnosticsReferences) {
        SCOPED_TRACE(ref.name);
        const Names names = namesFor(ref.predictors.size());
        const auto vif = VarianceInflation::factors(ref.predictors, names);
        // One predictor has no companions to regress on, so factors returns nothing.
        if (ref.vif.empty()) {
            EXPECT_FALSE(vif) << "one predictor";
        } else {
            ASSERT_TRUE(vif);
            ASSERT_EQ(vif->size(), ref.vif.size());
            for (std::size_t j = 0; j < ref.vif.size(); ++j) {
                EXPECT_EQ((*vif)[j].name, names[j]);
                expectRelative((*vif)[j].vif, ref.vif[j], 1e-10);
                // Compared exactly, so tolerance must be exactly 1 / vif; an infinite vif gives
                // tolerance 0.
                EXPECT_EQ((*vif)[j].tolerance, 1 / (*vif)[j].vif);
            }
        }
        const auto bp = BreuschPagan::test(ref.predictors, ref.outcome);
        ASSERT_TRUE(bp);
        EXPECT_EQ(bp->df, ref.df);
        EXPECT_EQ(bp->n, static_cast<std::int64_t>(ref.outcome.size()));
        expectRelative(bp->koenkerStatistic, ref.koenker, 1e-9);
        expectRelative(bp->koenkerPValue, ref.koenkerP, 1e-9);
        expectRelative(bp->classicStatistic, ref.classic, 1e-9);
        expectRelative(bp->classicPValue, ref.classicP, 1e-9);
    }
}

TEST(RegressionDiagnostics, VIFOfUncorrelatedAndCollinearPredictors) {
    // Centred, orthogonal columns: sample correlation exactly 0.
    const std::vector<double> a = {1, -1, 1, -1, 2, -2};
    // Each column has mean 0 and their products sum to 1 - 1 - 1 + 1 + 0 + 0 = 0. Each R squared
    // on the other is therefore exactly 0, and vif is exactly 1.
    const std::vector<double> b = {1, 1, -1, -1, 0, 0};
    const auto orthogonal = VarianceInflation::factors(Columns{a, b}, Names{"a", "b"});
    ASSERT_TRUE(orthogonal);
    for (const VIFEntry& entry : *orthogonal) {
        EXPECT_EQ(entry.vif, 1.0);
        EXPECT_EQ(entry.tolerance, 1.0);
    }

    // x2 = 2 x1: the first two are explained exactly (+inf, tolerance 0); the
    // third's companions are collinear, so its regression is blocked (NaN).
    const std::vector<double> x1 = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> x2;
    for (const double v : x1) x2.push_back(2 * v);
    const std::vector<double> x3 = {3, 1, 4, 1, 5, 9, 2, 6};
    const auto collinear = VarianceInflation::factors(Columns{x1, x2, x3}, Names{"x1", "x2", "x3"});
    ASSERT_TRUE(collinear);
    EXPECT_EQ((*collinear)[0].vif, kInfinity);
    EXPECT_EQ((*collinear)[0].tolerance, 0.0);
    EXPECT_EQ((*collinear)[1].vif, kInfinity);
    EXPECT_TRUE(std::isnan((*collinear)[2].vif));
    EXPECT_TRUE(std::isnan((*collinear)[2].tolerance));
}

TEST(RegressionDiagnostics, InputsWithoutResult) {
    const std::vector<double> x1 = {1, 2, 3, 4, 5, 6};
    const std::vector<double> x2 = {2, 1, 2, 5, 3, 4};
    const std::vector<double> y = {1, 3, 2, 5, 4, 7};
    std::vector<double> withInf = x2;
    withInf[3] = kInfinity;
    std::vector<double> withNaN = y;
    withNaN[0] = std::nan("");

    // One predictor, a name count that differs from the column count, and columns of unequal
    // length all give no result.
    EXPECT_FALSE(VarianceInflation::factors(Columns{x1}, Names{"x1"}));
    EXPECT_FALSE(VarianceInflation::factors(Columns{x1, x2}, Names{"x1"}));
    EXPECT_FALSE(VarianceInflation::factors(Columns{x1, std::vector<double>(5, 1.0)}, Names{"a", "b"}));
    EXPECT_FALSE(VarianceInflation::factors(Columns{x1, std::vector<double>(6, 2.0)}, Names{"a", "b"}))
        << "a constant column has no regression of its own";
    // With k predictors the row thresholds differ by one: factors needs k + 2 rows, while test
    // needs k + 3.
    EXPECT_FALSE(VarianceInflation::factors(Columns{{1, 2, 3}, {3, 1, 2}}, Names{"a", "b"})) << "k + 1 rows";
    EXPECT_TRUE(VarianceInflation::factors(Columns{{1, 2, 3, 4}, {3, 1, 2, 2}}, Names{"a", "b"})) << "k + 2 rows";

    EXPECT_FALSE(BreuschPagan::test(Columns{}, y));
    // A NaN outcome gives no result at all, unlike an infinite value, which is left out and
    // counted.
    EXPECT_FALSE(BreuschPagan::test(Columns{x1, x2}, withNaN));
    EXPECT_FALSE(BreuschPagan::test(Columns{x1, {1, 2}}, y));
    // k + 2 rows give no result, k + 3 compute.
    EXPECT_FALSE(BreuschPagan::test(Columns{{1, 2, 3}}, std::vector<double>{1, 3, 2}));
    EXPECT_TRUE(BreuschPagan::test(Columns{{1, 2, 3, 4}}, std::vector<double>{1, 3, 2, 5}));
    // A perfect fit: every residual is 0.
    EXPECT_FALSE(BreuschPagan::test(Columns{x1}, std::vector<double>{3, 5, 7, 9, 11, 13}));
    // Residuals of equal size (+-1 about a line): the auxiliary outcome is constant.
    EXPECT_FALSE(BreuschPagan::test(Columns{{0, 0, 1, 1, 2, 2}}, std::vector<double>{1, -1, 3, 1, 5, 3}));
}

// A row holding ±∞ has no residual: both diagnostics run on the other rows
// and count it.
TEST(RegressionDiagnostics, RowsHoldingInfinityAreLeftOutAndCounted) {
    // Row 3 holds +inf in x2 and -inf in y; without() erases index 3 to build the reference on the
    // remaining seven rows.
    const std::vector<double> x1 = {1, 2, 3, 4, 5, 6, 7, 8}, x2 = {2, 1, 2, 5, 3, 4, 6, 5};
    const std::vector<double> y = {1, 3, 2, 5, 4, 7, 6, 9};
    const auto without = [](std::vector<double> values) {
        values.erase(values.begin() + 3);
        return values;
    };
    std::vector<double> withInf = x2, yWithInf = y;
    withInf[3] = kInfinity;
    yWithInf[3] = -kInfinity;
    const auto vif = VarianceInflation::factors(Columns{x1, withInf}, Names{"a", "b"});
    const auto reference = VarianceInflation::factors(Columns{without(x1), without(x2)}, Names{"a", "b"});
    // Results are compared with EXPECT_EQ, so leaving a row out must give bit-identical numbers to
    // never having had it.
    ASSERT_TRUE(vif && reference);
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_EQ((*vif)[j].vif, (*reference)[j].vif);
        EXPECT_EQ((*vif)[j].infiniteLeftOut, 1);
    }
    const auto bp = BreuschPagan::test(Columns{x1, withInf}, yWithInf);
    const auto bpReference = BreuschPagan::test(Columns{without(x1), without(x2)}, without(y));
    ASSERT_TRUE(bp && bpReference);
    // Rows are counted, not values: row 3 holds two infinities yet counts once, and n is 8 - 1 =
    // 7.
    EXPECT_EQ(bp->infiniteLeftOut, 1);
    EXPECT_EQ(bp->koenkerStatistic, bpReference->koenkerStatistic);
    EXPECT_EQ(bp->n, 7);
}

} // namespace
}  // namespace regression_diagnostics_tests
} // namespace vantrel
