/*
 * Checks RegressionTests::ordinaryLeastSquares in its plain-number and optional-column forms,
 * along with ordinaryLeastSquaresWithResiduals. It tests them first against reference fits
 * included from a data file, then on a generated data set. A result carries n, degrees of freedom,
 * R squared, the F test, the residual standard error and a coefficient list led by the intercept.
 * It also carries an AnalysisReadiness whose status, issue messages and counts explain how usable
 * the fit is. An empty optional is expected when no fit can be attempted, while a collinear design
 * returns a blocked result with NaN statistics and no coefficients. Missing, NaN and infinite
 * values drop their rows and are reported in the readiness messages.
 */
#include "VantrelCore/models/RegressionTests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 lm, summary, confint; script
// tests/data/models/least_squares_reference.R.

namespace vantrel {
namespace regression_tests_tests {

namespace {

// In the reference tables NaN marks a missing value; optionalColumn turns it into nullopt.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Column = std::vector<std::optional<double>>;
using Names = std::vector<std::string>;

// A NaN standardized value means the fit must give no standardized estimate for that coefficient.
struct CoefficientReference {
    double estimate, standardError, t, pValue, lower, upper, standardized;
};

// One reference fit: predictors are columns with one name each, and coefficients list the
// intercept first, then the predictors in column order.
struct LeastSquaresReference {
    const char* name;
    double level;
    std::vector<std::vector<double>> predictors; // kMissing marks NA
    Names names;
    std::vector<double> outcome;
    std::vector<CoefficientReference> coefficients;
    std::int64_t n;
    double rSquared, adjustedRSquared, f;
    std::int64_t dfModel, dfResidual;
    double fPValue, sigma;
};

#include "data/models/least_squares_reference.inc"

// Only NaN becomes nullopt; infinities stay present, so {1, NaN, inf} gives {1, nullopt, inf} and
// the fit itself must drop the infinite row.
Column optionalColumn(const std::vector<double>& values) {
    Column column;
    for (const double v : values) column.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
    return column;
}

std::vector<Column> optionalColumns(const std::vector<std::vector<double>>& columns) {
    std::vector<Column> result;
    for (const auto& c : columns) result.push_back(optionalColumn(c));
    return result;
}

// Tolerance is relative to the expected value; an expected 0 requires exact equality.
void expectRelative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

// Keeps issue messages in their reported order, so tests check both wording and order.
std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> result;
    for (const auto& issue : readiness.issues) result.push_back(issue.message);
    return result;
}

TEST(RegressionTestsLeastSquares, MatchesRLm) {
    for (const LeastSquaresReference& ref : kLeastSquaresReferences) {
        SCOPED_TRACE(ref.name);
        const auto result = RegressionTests::ordinaryLeastSquares(optionalColumns(ref.predictors), ref.names,
                                                                  optionalColumn(ref.outcome), ref.level);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->n, ref.n);
        // In every reference fit predictorCount must equal dfModel, so no predictor is dropped
        // from the model.
        EXPECT_EQ(result->predictorCount, ref.dfModel);
        EXPECT_EQ(result->dfModel, ref.dfModel);
        EXPECT_EQ(result->dfResidual, ref.dfResidual);
        expectRelative(result->rSquared, ref.rSquared, 1e-10);
        expectRelative(result->adjustedRSquared, ref.adjustedRSquared, 1e-10);
        expectRelative(result->fStatistic, ref.f, 1e-10);
        expectRelative(result->pValue, ref.fPValue, 1e-10);
        expectRelative(result->residualStandardError, ref.sigma, 1e-10);
        ASSERT_EQ(result->coefficients.size(), ref.coefficients.size());
        for (std::size_t j = 0; j < ref.coefficients.size(); ++j) {
            SCOPED_TRACE(j);
            const RegressionCoefficient& c = result->coefficients[j];
            const CoefficientReference& r = ref.coefficients[j];
            // Coefficient 0 is named Intercept, and coefficient j is predictor j - 1.
            EXPECT_EQ(c.name, j == 0 ? std::string("Intercept") : ref.names[j - 1]);
            expectRelative(c.estimate, r.estimate, 1e-10);
            expectRelative(c.standardError, r.standardError, 1e-10);
            expectRelative(c.t, r.t, 1e-10);
            expectRelative(c.pValue, r.pValue, 1e-10);
            expectRelative(c.lowerBound, r.lower, 1e-10);
            expectRelative(c.upperBound, r.upper, 1e-10);
            if (std::isnan(r.standardized)) {
                EXPECT_FALSE(c.standardizedEstimate.has_value());
            } else {
                ASSERT_TRUE(c.standardizedEstimate.has_value());
                expectRelative(*c.standardizedEstimate, r.standardized, 1e-10);
            }
        }
    }
}

// The plain-number form wraps every value as present; NaN and infinities are
// missing in both forms.
TEST(RegressionTestsLeastSquares, PlainFormEqualsOptionalForm) {
    for (const LeastSquaresReference& ref : kLeastSquaresReferences) {
        SCOPED_TRACE(ref.name);
        // Compared with EXPECT_EQ on the whole optional result, so the two forms must give
        // identical numbers, readiness included.
        EXPECT_EQ(RegressionTests::ordinaryLeastSquares(ref.predictors, ref.names, ref.outcome, ref.level),
                  RegressionTests::ordinaryLeastSquares(optionalColumns(ref.predictors), ref.names,
                                                        optionalColumn(ref.outcome), ref.level));
    }
}

// A small data set with two predictors; n rows taken from the front.
struct Small {
    std::vector<double> x1, x2, y;
    // Builds fixed rows from fmod patterns, with y a linear function of x1 and x2 plus a term
    // between -2 and 2. For i = 2: x1 = 3 + 1 = 4, x2 = 10 - 0.5 = 9.5, and y = 2 + 2 - 2.85 + 1 -
    // 2 = 0.15.
    explicit Small(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i);
            x1.push_back(std::fmod(t * 7.0, 11.0) + 0.5 * t);
            x2.push_back(std::fmod(t * 5.0, 13.0) - 0.25 * t);
            y.push_back(2.0 + 0.5 * x1.back() - 0.3 * x2.back() + std::fmod(t * 3.0, 5.0) - 2.0);
        }
    }
    std::vector<std::vector<double>> predictors() const { return {x1, x2}; }
};

const Names kTwoNames = {"x1", "x2"};

TEST(RegressionTestsLeastSquares, SmallSamplesAndTheirCautions) {
    // Three rows give three coefficients and no residual degree of freedom, so there is no result.
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(Small(3).predictors(), kTwoNames, Small(3).y, 0.95));

    const Small four(4);
    // With four rows, dfResidual = 4 - 2 - 1 = 1, and 4 cases fall short of 10 per predictor (20),
    // so both cautions appear, in that order.
    const auto minimal = RegressionTests::ordinaryLeastSquares(four.predictors(), kTwoNames, four.y, 0.95);
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->dfResidual, 1);
    EXPECT_EQ(minimal->readiness.status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(minimal->readiness),
              (std::vector<std::string>{
                  "There are fewer than 10 cases per predictor (4 cases, 2 predictor(s)). Coefficient estimates may "
                  "be unstable; treat this as exploratory.",
                  "Residual degrees of freedom are low (1); standard errors and p-values are imprecise on a small "
                  "sample."}));
    EXPECT_EQ(minimal->readiness.minimumRequired, "more cases than coefficients, ideally 10+ cases per predictor");

    // Exactly 10 cases per predictor: only the degrees-of-freedom caution.
    const Small twenty(20);
    // Twenty rows meet 10 per predictor exactly, so that caution goes, but dfResidual 20 - 3 = 17
    // is still low.
    const auto atTen = RegressionTests::ordinaryLeastSquares(twenty.predictors(), kTwoNames, twenty.y, 0.95);
    ASSERT_TRUE(atTen);
    EXPECT_EQ(messages(atTen->readiness),
              (std::vector<std::string>{"Residual degrees of freedom are low (17); standard errors and p-values are "
                                        "imprecise on a small sample."}));

    // dfResidual 19 still carries the caution, 20 does not.
    const Small twentyTwo(22);
    const auto atNineteen = RegressionTests::ordinaryLeastSquares(twentyTwo.predictors(), kTwoNames, twentyTwo.y, 0.95);
    ASSERT_TRUE(atNineteen);
    EXPECT_EQ(messages(atNineteen->readiness),
              (std::vector<std::string>{"Residual degrees of freedom are low (19); standard errors and p-values are "
                                        "imprecise on a small sample."}));

    const Small twentyThree(23);
    // 23 rows give dfResidual 20, the first value with no caution, so the issue list is empty and
    // the status is ready.
    const auto ready = RegressionTests::ordinaryLeastSquares(twentyThree.predictors(), kTwoNames, twentyThree.y, 0.95);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->dfResidual, 20);
    EXPECT_TRUE(ready->readiness.issues.empty());
    EXPECT_EQ(ready->readiness.status, AnalysisReadinessStatus::ready);
}

TEST(RegressionTestsLeastSquares, DroppedRowsCountMissingAndNonFiniteValues) {
    const Small data(35);
    std::vector<Column> predictors = {optionalColumn(data.x1), optionalColumn(data.x2)};
    Column outcome = optionalColumn(data.y);
    // Five rows leave: two absent outcomes, a NaN outcome, an infinite and a
    // negative infinite predictor value.
    outcome[3] = std::nullopt;
    outcome[10] = std::nullopt;
    // A NaN stored as a present optional still counts as missing, not as an infinite value.
    outcome[11] = kMissing;
    predictors[0][20] = kInfinity;
    predictors[1][30] = -kInfinity;
    // Of the five removed rows, the two nullopt outcomes and the NaN outcome are reported as
    // missing, while the two infinite predictor values get their own message. n is 35 - 5 = 30 and
    // dfResidual is 30 - 3 = 27.
    const auto result = RegressionTests::ordinaryLeastSquares(predictors, kTwoNames, outcome, 0.95);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->n, 30);
    EXPECT_EQ(result->dfResidual, 27);
    EXPECT_EQ(result->readiness.totalRows, 35);
    EXPECT_EQ(result->readiness.validCases, 30);
    EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(result->readiness),
              (std::vector<std::string>{"3 row(s) were dropped by listwise deletion because the outcome or a "
                                        "predictor was missing.",
                                        "2 rows hold an infinite value and were left out."}));

    // The same numbers as a fit on the 30 complete rows alone.
    std::vector<std::vector<double>> kept(2);
    std::vector<double> keptY;
    for (std::size_t i = 0; i < 35; ++i) {
        // Skips exactly the five rows dropped above. The coefficients and F must then equal the
        // full-data fit exactly, not just closely.
        if (i == 3 || i == 10 || i == 11 || i == 20 || i == 30) continue;
        kept[0].push_back(data.x1[i]);
        kept[1].push_back(data.x2[i]);
        keptY.push_back(data.y[i]);
    }
    const auto complete = RegressionTests::ordinaryLeastSquares(kept, kTwoNames, keptY, 0.95);
    ASSERT_TRUE(complete);
    EXPECT_EQ(result->coefficients, complete->coefficients);
    EXPECT_EQ(result->fStatistic, complete->fStatistic);
}

TEST(RegressionTestsLeastSquares, PerfectFit) {
    const std::vector<double> x1 = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> x2 = {2, 1, 4, 3, 6, 5, 8, 9};
    std::vector<double> y;
    // y is an exact linear function of x1 and x2, so every residual is zero.
    for (std::size_t i = 0; i < x1.size(); ++i) y.push_back(0.1 + 0.7 * x1[i] - 1.3 * x2[i]);
    const auto result = RegressionTests::ordinaryLeastSquares(std::vector{x1, x2}, kTwoNames, y, 0.95);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fStatistic, kInfinity);
    EXPECT_EQ(result->pValue, 0.0);
    EXPECT_EQ(result->residualStandardError, 0.0);
    EXPECT_EQ(result->rSquared, 1.0);
    ASSERT_EQ(result->coefficients.size(), 3u);
    const double expected[] = {0.1, 0.7, -1.3};
    for (std::size_t j = 0; j < 3; ++j) {
        const RegressionCoefficient& c = result->coefficients[j];
        EXPECT_NEAR(c.estimate, expected[j], 1e-12);
        // Zero standard errors give NaN t and p values, while each interval collapses onto its
        // estimate.
        EXPECT_EQ(c.standardError, 0.0);
        EXPECT_TRUE(std::isnan(c.t));
        EXPECT_TRUE(std::isnan(c.pValue));
        EXPECT_EQ(c.lowerBound, c.estimate);
        EXPECT_EQ(c.upperBound, c.estimate);
    }
}

TEST(RegressionTestsLeastSquares, CollinearPredictorsAreBlocked) {
    const Small data(12);
    std::vector<double> constant(12, 4.2);
    std::vector<double> doubled;
    for (const double v : data.x1) doubled.push_back(2 * v);
    // A column constant at 4.2 is collinear with the intercept, a repeated column is collinear
    // with its copy, and doubled is collinear with x1.
    const std::vector<std::vector<std::vector<double>>> cases = {
        {data.x1, constant}, {data.x1, data.x1}, {data.x1, data.x2, doubled}};
    for (const auto& predictors : cases) {
        // Traces the predictor count, so the first two cases share the label 2.
        SCOPED_TRACE(predictors.size());
        Names names;
        for (std::size_t j = 0; j < predictors.size(); ++j) names.push_back("p" + std::to_string(j));
        const auto result = RegressionTests::ordinaryLeastSquares(predictors, names, data.y, 0.95);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->coefficients.empty());
        EXPECT_EQ(result->n, 12);
        EXPECT_EQ(result->predictorCount, static_cast<std::int64_t>(predictors.size()));
        // n and the degrees of freedom are still filled in: 12 - 2 - 1 = 9, or 12 - 3 - 1 = 8.
        EXPECT_EQ(result->dfResidual, 12 - static_cast<std::int64_t>(predictors.size()) - 1);
        EXPECT_TRUE(std::isnan(result->rSquared));
        EXPECT_TRUE(std::isnan(result->adjustedRSquared));
        EXPECT_TRUE(std::isnan(result->fStatistic));
        EXPECT_TRUE(std::isnan(result->pValue));
        EXPECT_TRUE(std::isnan(result->residualStandardError));
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::blocked);
        EXPECT_EQ(result->readiness.minimumRequired, "predictors that are not perfectly collinear");
        EXPECT_EQ(result->readiness.validCases, 12);
        EXPECT_FALSE(result->readiness.usableGroups);
        EXPECT_EQ(messages(result->readiness),
                  (std::vector<std::string>{"The predictors are perfectly collinear, so unique coefficients cannot "
                                            "be estimated. Remove or combine redundant predictors."}));
    }
}

TEST(RegressionTestsLeastSquares, InputsWithoutResult) {
    const Small data(12);
    const std::vector<double> shortColumn(11, 1.0);
    // A constant outcome, including one whose mean is not exact in binary.
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(data.predictors(), kTwoNames, std::vector<double>(12, 0.1), 0.95));
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(data.predictors(), kTwoNames, std::vector<double>(12, 3.0), 0.95));
    // No predictors, a name count that differs from the column count, an 11-row column beside
    // 12-row ones, and an empty outcome each give no result.
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(std::vector<std::vector<double>>{}, Names{}, data.y, 0.95));
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(data.predictors(), Names{"x1"}, data.y, 0.95));
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(std::vector{data.x1, shortColumn}, kTwoNames, data.y, 0.95));
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(data.predictors(), kTwoNames, std::vector<double>{}, 0.95));
    // Every row has a missing value.
    std::vector<double> allNaN(12, kMissing);
    // One all-NaN column removes every row by listwise deletion, leaving nothing to fit.
    EXPECT_FALSE(RegressionTests::ordinaryLeastSquares(std::vector{data.x1, allNaN}, kTwoNames, data.y, 0.95));
}

TEST(RegressionTestsLeastSquares, ConfidenceLevelOutsideTheUnitIntervalGivesNaNBounds) {
    const Small data(25);
    const auto reference = RegressionTests::ordinaryLeastSquares(data.predictors(), kTwoNames, data.y, 0.95);
    ASSERT_TRUE(reference);
    // Only a level strictly between 0 and 1 gives bounds; t and p do not depend on the level and
    // must match the 0.95 fit exactly.
    for (const double level : {0.0, 1.0, 1.5, -0.2}) {
        SCOPED_TRACE(level);
        const auto result = RegressionTests::ordinaryLeastSquares(data.predictors(), kTwoNames, data.y, level);
        ASSERT_TRUE(result);
        for (std::size_t j = 0; j < result->coefficients.size(); ++j) {
            EXPECT_TRUE(std::isnan(result->coefficients[j].lowerBound));
            EXPECT_TRUE(std::isnan(result->coefficients[j].upperBound));
            EXPECT_EQ(result->coefficients[j].t, reference->coefficients[j].t);
            EXPECT_EQ(result->coefficients[j].pValue, reference->coefficients[j].pValue);
        }
    }
}

TEST(RegressionTestsLeastSquares, InterceptKeepsItsNameBesideAPredictorOfThatName) {
    const Small data(15);
    // Both predictors share the intercept's name. The intercept is still told apart by position:
    // it has no standardized estimate, while the first predictor has one.
    const auto result = RegressionTests::ordinaryLeastSquares(data.predictors(), Names{"Intercept", "Intercept"},
                                                              data.y, 0.95);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->coefficients[0].name, "Intercept");
    EXPECT_FALSE(result->coefficients[0].standardizedEstimate);
    EXPECT_TRUE(result->coefficients[1].standardizedEstimate);
}

TEST(RegressionTestsLeastSquares, ResidualsOfAFit) {
    const Small data(15);
    const auto fitted = RegressionTests::ordinaryLeastSquaresWithResiduals(data.predictors(), kTwoNames, data.y, 0.95);
    ASSERT_TRUE(fitted);
    // The fit inside must equal the plain call's result exactly.
    EXPECT_EQ(fitted->result, *RegressionTests::ordinaryLeastSquares(data.predictors(), kTwoNames, data.y, 0.95));
    const std::vector<double>& e = fitted->residuals;
    ASSERT_EQ(e.size(), 15u);
    double sse = 0;
    for (std::size_t i = 0; i < 15; ++i) {
        const auto& b = fitted->result.coefficients;
        EXPECT_NEAR(e[i], data.y[i] - (b[0].estimate + b[1].estimate * data.x1[i] + b[2].estimate * data.x2[i]), 1e-12);
        sse += e[i] * e[i];
    }
    // 12 is dfResidual (15 rows - 3 coefficients), so the residual standard error is sqrt(SSE /
    // dfResidual).
    EXPECT_NEAR(std::sqrt(sse / 12), fitted->result.residualStandardError, 1e-12);

    // Rows with a missing value have no residual; a blocked fit has none.
    std::vector<double> withNaN = data.y;
    withNaN[2] = kMissing;
    const auto dropped = RegressionTests::ordinaryLeastSquaresWithResiduals(data.predictors(), kTwoNames, withNaN, 0.95);
    ASSERT_TRUE(dropped);
    // Residuals are kept only for the 14 rows used in the fit.
    EXPECT_EQ(dropped->residuals.size(), 14u);
    const auto blocked = RegressionTests::ordinaryLeastSquaresWithResiduals(std::vector{data.x1, data.x1}, kTwoNames,
                                                                            data.y, 0.95);
    ASSERT_TRUE(blocked);
    // A blocked fit, here with x1 given twice, still returns a value but has no residuals.
    EXPECT_TRUE(blocked->residuals.empty());
}

} // namespace
}  // namespace regression_tests_tests
} // namespace vantrel
