/*
 * Tests for PoissonRegressionTests::poisson, covering its fitted statistics, its readiness
 * verdicts and the inputs for which it returns no result. MatchesRGlm loops over the reference
 * cases from the included data file and compares each fit within relative tolerances. It also
 * checks that the optional-column overload returns an equal result. The other tests build small
 * inputs by hand and compare readiness issue sentences exactly, in order, through the messages
 * helper. detail::poisson lets one test inject the square-matrix step and force the
 * singular-at-estimates branch.
 */
#include "VantrelCore/models/PoissonRegressionTests.hpp"

#include "GLMReference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Reference numbers: R 4.2 glm(family = poisson, control = glm.control(epsilon
// = 1e-12)), summary, confint.default, logLik, deviance, df.residual; script
// tests/data/models/glm_reference.R.

namespace vantrel {
namespace poisson_regression_tests_tests {

namespace {

using testing::GLMReference;
using testing::kMissing;
using testing::optionalColumn;
using testing::optionalColumns;
using Names = std::vector<std::string>;
using Optionals = std::vector<std::optional<double>>;

#include "data/models/poisson_reference.inc"

const Names kNames = {"x1", "x2"};

// Keeps the issues in the order the fit reports them, so vector equality checks both wording and
// order; no issues gives an empty vector.
std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> result;
    for (const auto& issue : readiness.issues) result.push_back(issue.message);
    return result;
}

// Mean counts of 2, 100 and 5,000: the start at ln(mean) reaches all three.
TEST(PoissonRegression, MatchesRGlm) {
    for (const GLMReference& ref : kPoissonReferences) {
        SCOPED_TRACE(ref.name);
        const auto result = PoissonRegressionTests::poisson(ref.predictors, kNames, ref.outcome, ref.level);
        ASSERT_TRUE(result);
        // The streamed message is built only when the assertion fails, and then shows the first
        // readiness issue.
        ASSERT_TRUE(result->converged) << messages(result->readiness).front();
        EXPECT_LE(result->iterations, 8);
        // n must equal the rows the reference counts as present, so rows that are dropped must
        // match on both sides.
        EXPECT_EQ(result->n, testing::presentCount(ref));
        EXPECT_EQ(result->residualDegreesOfFreedom, ref.dfResidual);
        // Relative tolerance: for a log-likelihood of -250 the allowed gap is 2.5e-7.
        EXPECT_NEAR(result->logLikelihood, ref.logLikelihood, 1e-9 * std::fabs(ref.logLikelihood));
        EXPECT_NEAR(result->residualDeviance, ref.deviance, 1e-8 * ref.deviance);
        // Dispersion must be exactly the result's own deviance over the reference residual degrees
        // of freedom, not a separately rounded value.
        EXPECT_DOUBLE_EQ(result->dispersion, result->residualDeviance / static_cast<double>(ref.dfResidual));
        using Record = PoissonCoefficient;
        // The pointers to members select which fields hold the rate ratio and its interval bounds
        // for the shared matcher.
        testing::expectCoefficientsMatch<Record, &Record::rateRatio, &Record::rateRatioLowerBound, &Record::rateRatioUpperBound>(
            result->coefficients, ref, kNames);
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::ready);
        EXPECT_EQ(result->readiness.minimumRequired,
                  "a converged fit on count data, ideally 10+ cases per predictor with no strong overdispersion");
        // Wrapping every value as present must not change any part of the result, since the whole
        // result is compared with ==.
        EXPECT_EQ(result, PoissonRegressionTests::poisson(optionalColumns(ref.predictors), kNames,
                                                          optionalColumn(ref.outcome), ref.level));
    }
}

TEST(PoissonRegression, OverdispersionSmallSamplesAndDroppedRows) {
    // Counts far more spread than their mean; 12 rows, one lost to a missing
    // count and one to an infinite predictor value.
    const Optionals x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, std::numeric_limits<double>::infinity()};
    const Optionals y = {0, 14, 1, 0, 25, 2, 0, 31, 3, 40, std::nullopt, 4};
    // The count missing from the outcome and the infinite predictor value sit in different rows,
    // so two of the 12 rows are lost: 12 - 2 = 10.
    const auto result = PoissonRegressionTests::poisson(std::vector<Optionals>{x}, Names{"x"}, y, 0.95);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->converged);
    EXPECT_EQ(result->n, 10);
    EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::caution);
    ASSERT_EQ(result->readiness.issues.size(), 3u);
    EXPECT_NEAR(result->dispersion, 17.227806, 1e-6); // deviance / df.residual of R's glm(y ~ x, family = poisson)
    // The infinite row gets its own sentence, so the listwise-deletion count covers only the
    // missing count.
    EXPECT_EQ(messages(result->readiness),
              (std::vector<std::string>{"The residual deviance per degree of freedom is 17.23, which is well above "
                                        "1. This signals overdispersion (the variance exceeds the mean). Poisson "
                                        "standard errors are likely too small here; consider a negative binomial or "
                                        "quasi-Poisson model.",
                                        "1 row(s) were dropped by listwise deletion because the outcome or a "
                                        "predictor was missing.",
                                        "1 row holds an infinite value and was left out."}));

    // A level of 2.0 lies outside (0, 1); the fit still runs and reports the small-sample issue
    // first, with 5 cases for 1 predictor.
    const auto few = PoissonRegressionTests::poisson(std::vector<Optionals>{{1, 2, 3, 4, 5}}, Names{"x"},
                                                     Optionals{1, 3, 2, 4, 3}, 2.0);
    ASSERT_TRUE(few);
    EXPECT_EQ(messages(few->readiness).front(), "There are fewer than 10 cases per predictor (5 cases, 1 predictor(s)). "
                                                "Estimates may be unstable; treat this as exploratory.");
    // An unusable level leaves the interval bounds NaN while the Wald z stays finite.
    for (const PoissonCoefficient& c : few->coefficients)
        EXPECT_TRUE(std::isnan(c.lowerBound) && std::isnan(c.rateRatioUpperBound) && std::isfinite(c.z));
}

TEST(PoissonRegression, LogLikelihoodOfLargeCountsAndTinyMeans) {
    // ln y! of a count of 10^12 is one lgamma call, not 10^12 additions.
    const std::vector<double> x = {0, 1, 0, 1, 0, 1};
    const std::vector<double> huge = {1e12, 2e12, 1e12, 2e12, 1e12, 2e12};
    // Two groups with constant counts each let the intercept and slope fit both group means
    // exactly.
    const auto large = PoissonRegressionTests::poisson(std::vector<std::vector<double>>{x}, Names{"x"}, huge, 0.95);
    ASSERT_TRUE(large);
    ASSERT_TRUE(large->converged);
    // Exact fit: every term is y ln y - y - lgamma(y + 1).
    double expected = 0;
    for (const double y : huge) expected += y * std::log(y) - y - std::lgamma(y + 1);
    EXPECT_NEAR(large->logLikelihood, expected, 1e-12 * std::fabs(expected));
    // An absolute tolerance is used because the exact fit leaves deviance near zero while the
    // counts are 10^12.
    EXPECT_NEAR(large->residualDeviance, 0, 1e-3);
}

// solverRan states whether iterations should be positive; dfResidual is the expected residual
// degrees of freedom even for a blocked fit.
struct BlockedCase {
    const char* name;
    std::vector<Optionals> predictors;
    Optionals outcome;
    const char* sentence;
    bool solverRan;
    std::int64_t dfResidual;
};

TEST(PoissonRegression, BlockedSentences) {
    const Optionals x = {1, 2, 3, 4, 5, 6, 7, 8};
    const char* const count = "The outcome contains values that are not non-negative whole counts. Poisson regression "
                              "needs a count outcome (0, 1, 2, ...).";
    // Count checks run before the solver, so those cases keep zero iterations and df 8 - 2 = 6.
    // Three rows against three coefficients give 0, and two predictors on eight rows give 5. The
    // case named NaN puts kMissing in the outcome, and it blocks as a non-count instead of being
    // dropped like a nullopt.
    const BlockedCase cases[] = {
        {"2.5", {x}, {0, 1, 2.5, 1, 0, 2, 3, 1}, count, false, 6},
        {"-1", {x}, {0, 1, -1, 1, 0, 2, 3, 1}, count, false, 6},
        {"NaN", {x}, {0, 1, kMissing, 1, 0, 2, 3, 1}, count, false, 6},
        {"three rows, two predictors", {{1, 2, 3}, {3, 1, 2}}, {1, 2, 3},
         "There are not enough complete cases (3) to estimate 3 coefficient(s).", false, 0},
        {"all zero", {x}, Optionals(8, 0.0),
         "The fit did not converge within the iteration budget. The estimates are not reliable; check for "
         "near-collinear predictors or extreme values.",
         true, 6},
        // An indicator of the zero counts drives their rate to 0.
        {"divergence", {{1, 1, 1, 0, 0, 0, 0, 0}}, {0, 0, 0, 1, 2, 3, 1, 2},
         "The fit diverged (a linear combination of predictors drives the fitted rate to extremes). Poisson "
         "coefficients cannot be estimated.",
         true, 6},
        {"identical predictors", {x, x}, {0, 1, 0, 2, 3, 2, 4, 5},
         "The information matrix is singular, so unique coefficients cannot be estimated. Remove or combine "
         "redundant predictors.",
         true, 5},
        {"overflowing predictor", {{1, 2, 3, 4, 5, 6, 7, 1e300}}, {0, 1, 0, 2, 3, 2, 4, 5},
         "The fit produced non-finite values and could not converge. Check the data for extreme values.", true, 6},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every predictor shares the name x, so duplicate names are accepted.
        Names names(c.predictors.size(), "x");
        const auto result = PoissonRegressionTests::poisson(c.predictors, names, c.outcome, 0.95);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::blocked);
        EXPECT_EQ(messages(result->readiness), std::vector<std::string>{c.sentence});
        EXPECT_EQ(result->readiness.minimumRequired, "a converged fit on count data, ideally 10+ cases per predictor");
        EXPECT_TRUE(result->coefficients.empty());
        EXPECT_FALSE(result->converged);
        EXPECT_EQ(result->iterations > 0, c.solverRan);
        EXPECT_EQ(result->residualDegreesOfFreedom, c.dfResidual);
        // Blocked fits report NaN for every fit statistic and return no coefficients.
        EXPECT_TRUE(std::isnan(result->logLikelihood) && std::isnan(result->residualDeviance) &&
                    std::isnan(result->dispersion));
    }

    const GLMReference& ref = kPoissonReferences[0];
    // The replacement step receives a length-p span and returns a p by p all-zero matrix, which
    // produces the singular-at-estimates sentence after the fit.
    const auto zeros = [](std::span<const double> b) { return std::vector<double>(b.size() * b.size(), 0.0); };
    const auto singular = PoissonRegressionTests::detail::poisson(optionalColumns(ref.predictors), kNames,
                                                                  optionalColumn(ref.outcome), 0.95, zeros);
    ASSERT_TRUE(singular);
    EXPECT_EQ(messages(singular->readiness),
              std::vector<std::string>{"The information matrix is singular at the fitted estimates, so standard "
                                       "errors cannot be computed. Check for redundant predictors."});
    // The solver must have iterated before the failure, unlike the count checks.
    EXPECT_GT(singular->iterations, 0);
}

// These inputs return an empty result instead of a blocked one: no predictors, two names for one
// column, and a column of length 2 against an outcome of length 4.
TEST(PoissonRegression, InputsWithoutResult) {
    const Optionals x = {1, 2, 3, 4};
    const Optionals y = {0, 1, 0, 1};
    EXPECT_FALSE(PoissonRegressionTests::poisson(std::vector<Optionals>{}, Names{}, y, 0.95));
    EXPECT_FALSE(PoissonRegressionTests::poisson(std::vector<Optionals>{x}, Names{"a", "b"}, y, 0.95));
    EXPECT_FALSE(PoissonRegressionTests::poisson(std::vector<Optionals>{x, Optionals{1, 2}}, Names{"a", "b"}, y, 0.95));
}

} // namespace
}  // namespace poisson_regression_tests_tests
} // namespace vantrel
