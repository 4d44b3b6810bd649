/*
 * Checks the binary logistic regression fit against reference values from an included table, and
 * checks how it reports readiness. Each test calls LogisticRegressionTests::binaryLogistic with
 * predictor columns, names, an outcome column and a confidence level. It then reads the returned
 * optional: coefficients, deviances, log-likelihoods, event count and the readiness status with
 * its issue sentences. Blocked data still yield a result carrying NaN fit statistics and one
 * sentence. Malformed shapes or unusable text labels yield no result at all. A text outcome is
 * mapped to 0/1 by label order and must reproduce the numeric fit exactly.
 */
#include "VantrelCore/models/LogisticRegressionTests.hpp"

#include "GLMReference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Reference numbers: R 4.2 glm(family = binomial, control = glm.control(epsilon
// = 1e-12)), summary, confint.default, logLik, deviance; script
// tests/data/models/glm_reference.R.

namespace vantrel {
namespace logistic_regression_tests_tests {

namespace {

using testing::GLMReference;
using testing::kMissing;
using testing::optionalColumn;
using testing::optionalColumns;
using Names = std::vector<std::string>;
using Optionals = std::vector<std::optional<double>>;

#include "data/models/logistic_reference.inc"

// Builds one-based names x1..xk, so namesFor(3) gives x1, x2, x3; the same vector is handed to the
// coefficient comparison, so both sides use one naming.
Names namesFor(std::size_t k) {
    Names names;
    for (std::size_t j = 0; j < k; ++j) names.push_back("x" + std::to_string(j + 1));
    return names;
}

// Keeps only each issue's message, in issue order, so tests compare sentences without the
// per-issue status.
std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> result;
    for (const auto& issue : readiness.issues) result.push_back(issue.message);
    return result;
}

// Every reference case is fitted from optional columns. The null deviance and null log-likelihood
// must match to 1e-10 relative, tighter than the 1e-8 used for the fitted log-likelihood and
// residual deviance.
TEST(LogisticRegression, MatchesRGlm) {
    for (const GLMReference& ref : kLogisticReferences) {
        SCOPED_TRACE(ref.name);
        const Names names = namesFor(ref.predictors.size());
        const auto result = LogisticRegressionTests::binaryLogistic(optionalColumns(ref.predictors), names,
                                                                    optionalColumn(ref.outcome), ref.level);
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->converged);
        // n is the count of rows kept after listwise deletion, as counted by testing::presentCount
        // on the same reference.
        EXPECT_EQ(result->n, testing::presentCount(ref));
        // Residual degrees of freedom are n minus one intercept minus the predictors; the first
        // reference, 200 rows with 3 predictors, gives 196.
        EXPECT_EQ(result->n - 1 - result->predictorCount, ref.dfResidual);
        EXPECT_NEAR(result->logLikelihood, ref.logLikelihood, 1e-8 * std::fabs(ref.logLikelihood));
        EXPECT_NEAR(result->residualDeviance, ref.deviance, 1e-8 * ref.deviance);
        EXPECT_NEAR(result->nullDeviance, ref.nullDeviance, 1e-10 * ref.nullDeviance);
        // For a 0/1 outcome the saturated log-likelihood is zero, so the null log-likelihood
        // equals minus half the null deviance.
        EXPECT_NEAR(result->nullLogLikelihood, -ref.nullDeviance / 2, 1e-10 * ref.nullDeviance);
        // For the same reason each deviance is -2 times its log-likelihood, so McFadden's 1 -
        // LL/LL0 equals 1 - deviance/nullDeviance.
        EXPECT_NEAR(result->mcFaddenR2, 1 - ref.deviance / ref.nullDeviance, 1e-8);
        using Record = LogisticCoefficient;
        // The member pointers let the shared helper also read the odds ratio and its bounds from
        // each LogisticCoefficient.
        testing::expectCoefficientsMatch<Record, &Record::oddsRatio, &Record::oddsRatioLowerBound, &Record::oddsRatioUpperBound>(
            result->coefficients, ref, names);
    }
}

TEST(LogisticRegression, ReadinessOfAComputedFit) {
    const GLMReference& full = kLogisticReferences[0];
    // This uses the plain-vector overload; the check below requires it to equal, field for field,
    // what the optional-column overload returns for the same data.
    const auto ready = LogisticRegressionTests::binaryLogistic(full.predictors, namesFor(3), full.outcome, 0.95);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->readiness.status, AnalysisReadinessStatus::ready);
    EXPECT_EQ(ready->readiness.minimumRequired,
              "a converged fit with both outcome levels present, ideally 10+ events per predictor");
    EXPECT_EQ(ready->readiness.totalRows, 200);
    EXPECT_EQ(ready->readiness.validCases, 200);
    // usableGroups is an optional; logistic fits leave it unset.
    EXPECT_FALSE(ready->readiness.usableGroups);
    EXPECT_EQ(ready,
              LogisticRegressionTests::binaryLogistic(optionalColumns(full.predictors), namesFor(3),
                                                      optionalColumn(full.outcome), 0.95))
        << "plain and optional forms agree";

    // 12 complete cases, 3 events, one predictor; two more rows lose their outcome.
    const Optionals x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // The two missing outcomes leave 12 complete rows with three 1s and nine 0s. That is 3 events
    // for 1 predictor, below 10 per predictor, so the status is caution, and a second issue
    // reports the 2 dropped rows.
    const Optionals y = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, std::nullopt, std::nullopt};
    const auto sparse = LogisticRegressionTests::binaryLogistic(std::vector<Optionals>{x}, Names{"x"}, y, 0.95);
    ASSERT_TRUE(sparse);
    // events is the size of the rarer outcome class, which here is the 1s.
    EXPECT_EQ(sparse->events, 3);
    EXPECT_EQ(sparse->readiness.status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(sparse->readiness),
              (std::vector<std::string>{"There are fewer than 10 events per predictor (3 in the rarer outcome class, 1 "
                                        "predictor(s)). Logistic estimates may be biased and unstable; treat this as "
                                        "exploratory.",
                                        "2 row(s) were dropped by listwise deletion because the outcome or a predictor "
                                        "was missing."}));

    // Levels 0 and 1 both give no interval, so all four bounds are NaN. The z statistics must
    // still equal those of the 0.95 fit exactly, since z does not involve the level.
    for (const double level : {0.0, 1.0}) {
        const auto noInterval = LogisticRegressionTests::binaryLogistic(std::vector<Optionals>{x}, Names{"x"}, y, level);
        ASSERT_TRUE(noInterval);
        for (const LogisticCoefficient& c : noInterval->coefficients) {
            EXPECT_TRUE(std::isnan(c.lowerBound) && std::isnan(c.upperBound));
            EXPECT_TRUE(std::isnan(c.oddsRatioLowerBound) && std::isnan(c.oddsRatioUpperBound));
            // The pointer difference recovers the coefficient's index, which pairs it with the
            // same coefficient of the 0.95 fit.
            EXPECT_EQ(c.z, sparse->coefficients[&c - noInterval->coefficients.data()].z);
        }
    }
}

// One input that must end blocked, with the single sentence it must produce, the expected event
// count, and whether the solver iterated.
struct BlockedCase {
    const char* name;
    std::vector<Optionals> predictors;
    Optionals outcome;
    const char* sentence;
    // In every case below, events is 0 when the block comes before the solver, even for "one
    // level" with seven 1s. It is 4, the rarer class of a 4/4 split, once the solver ran.
    std::int64_t events;
    bool solverRan;
};

// Blocked inputs still return a result: status blocked, exactly one sentence, no coefficients,
// converged false and all five fit statistics NaN.
TEST(LogisticRegression, BlockedSentences) {
    const Optionals x = {1, 2, 3, 4, 5, 6, 7, 8};
    // Outcomes of 2 or 0.5 fail the 0/1 check. The all-missing predictor leaves 0 complete rows
    // against 2 coefficients, the intercept plus x1. The value 1e300 drives the iterations to
    // non-finite values.
    const BlockedCase cases[] = {
        {"outcome of 2", {x}, {0, 1, 0, 1, 2, 1, 0, 1},
         "The outcome is not coded 0/1. Binary logistic regression needs a two-level outcome mapped to 0 and 1.", 0,
         false},
        {"outcome of 0.5", {x}, {0, 1, 0, 1, 0.5, 1, 0, 1},
         "The outcome is not coded 0/1. Binary logistic regression needs a two-level outcome mapped to 0 and 1.", 0,
         false},
        {"no complete row", {Optionals(8)}, {0, 1, 0, 1, 0, 1, 0, 1},
         "There are not enough complete cases (0) to estimate 2 coefficient(s).", 0, false},
        {"one level", {x}, {1, 1, 1, 1, 1, 1, 1, std::nullopt},
         "The outcome has only one level present (events: 7, non-events: 0). Both 0 and 1 must occur to fit a "
         "logistic model.",
         0, false},
        // A predictor that separates the outcome drives the fitted probabilities to 0 and 1.
        {"separation", {x}, {0, 0, 0, 0, 1, 1, 1, 1},
         "The data are (quasi) perfectly separated, so the maximum likelihood estimates diverge to infinity. Logistic "
         "coefficients cannot be estimated. This often happens when a predictor perfectly predicts the outcome.",
         4, true},
        {"identical predictors", {x, x}, {0, 1, 0, 0, 1, 1, 0, 1},
         "The information matrix is singular, so unique coefficients cannot be estimated. Remove or combine redundant "
         "predictors, or check for separation.",
         4, true},
        {"an overflowing predictor", {{1, 2, 3, 4, 5, 6, 7, 1e300}}, {0, 1, 0, 0, 1, 1, 0, 1},
         "The fit produced non-finite values and could not converge. Check the data for extreme values or "
         "separation.",
         4, true},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Names names = namesFor(c.predictors.size());
        const auto result = LogisticRegressionTests::binaryLogistic(c.predictors, names, c.outcome, 0.95);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::blocked);
        EXPECT_EQ(messages(result->readiness), std::vector<std::string>{c.sentence});
        EXPECT_TRUE(result->coefficients.empty());
        EXPECT_FALSE(result->converged);
        EXPECT_EQ(result->events, c.events);
        // Comparing iterations > 0 with solverRan also requires zero iterations for every block
        // raised before fitting.
        EXPECT_EQ(result->iterations > 0, c.solverRan);
        EXPECT_TRUE(std::isnan(result->logLikelihood) && std::isnan(result->nullLogLikelihood) &&
                    std::isnan(result->residualDeviance) && std::isnan(result->nullDeviance) &&
                    std::isnan(result->mcFaddenR2));
        EXPECT_EQ(result->readiness.minimumRequired,
                  "a converged fit with both outcome levels present, ideally 10+ events per predictor");
    }
}

TEST(LogisticRegression, BlockedByIterationBudgetAndSingularCovariance) {
    // Newton steps on separated data make the information singular before 100
    // iterations, so the budget sentence is checked through the failure reading.
    EXPECT_EQ(LogisticRegressionTests::detail::failureSentence(WaldInference::FitFailure::iterationLimit),
              "The fit did not converge within the iteration budget. The estimates are not reliable; this often "
              "signals separation or near-collinear predictors.");

    const GLMReference& full = kLogisticReferences[0];
    // Passed as the last argument of the detail overload. For an input span of k values it returns
    // a k-by-k matrix of zeros, so the fit iterates but the matrix behind the standard errors is
    // singular.
    const auto zeros = [](std::span<const double> b) { return std::vector<double>(b.size() * b.size(), 0.0); };
    const auto singular = LogisticRegressionTests::detail::binaryLogistic(
        optionalColumns(full.predictors), namesFor(3), optionalColumn(full.outcome), 0.95, zeros);
    ASSERT_TRUE(singular);
    EXPECT_EQ(messages(singular->readiness),
              std::vector<std::string>{"The information matrix is singular at the fitted estimates, so standard errors "
                                       "cannot be computed. Check for separation or redundant predictors."});
    // A block raised after the solver still reports the iterations used and the event count.
    EXPECT_GT(singular->iterations, 0);
    EXPECT_GT(singular->events, 0);
}

TEST(LogisticRegression, TextOutcome) {
    const std::vector<Optionals> predictors = {{0.5, 1.7, 2.1, 0.3, 3.2, 2.8, 1.1, 0.9, 2.5, 1.4}};
    const Optionals coded = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0};
    const auto expected = LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, coded, 0.95);
    ASSERT_TRUE(expected);
    // The reference fit with 0 and 1 swapped, expected whenever the label "no" is the one coded 1.
    const auto flipped = [&] {
        Optionals f;
        // coded has no missing entries, so each *v is 0 or 1, and 1 - *v swaps the classes.
        for (const auto& v : coded) f.push_back(1 - *v);
        return LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, f, 0.95);
    }();

    // "no" < "yes": "yes" is coded 1 by default, and when named or given an unknown label.
    const std::vector<std::optional<std::string>> labels = {"no", "yes", "yes", "no", "yes",
                                                            "no", "no",  "yes", "yes", "no"};
    // No positive label, "yes" itself, and "maybe", which is not among the labels, all code "yes"
    // as 1. Each must give exactly the numeric fit.
    for (const std::optional<std::string>& positive : {std::optional<std::string>{}, std::optional<std::string>{"yes"},
                                                       std::optional<std::string>{"maybe"}})
        EXPECT_EQ(LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, labels, positive, 0.95), expected);
    EXPECT_EQ(LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, labels, std::string("no"), 0.95),
              flipped);

    // Canonically equal labels are one label: "été" precomposed and decomposed
    // leave a single label, so there is no result.
    std::vector<std::optional<std::string>> oneLabel;
    // Alternates the precomposed and the combining-accent spelling. Under canonical equivalence
    // that is one label, so there is no result, unlike the numeric one-level case, which returns a
    // blocked result.
    for (std::size_t i = 0; i < 10; ++i) oneLabel.push_back(i % 2 ? "\u00e9t\u00e9" : "e\u0301te\u0301");
    EXPECT_FALSE(LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, oneLabel, std::nullopt, 0.95));
    // "à peine" sorts before "été"; a decomposed positive label names its precomposed twin.
    std::vector<std::optional<std::string>> accented;
    // "à peine" sorts first, so "été" becomes 1, matching coded.
    for (const auto& v : coded) accented.push_back(*v == 1 ? "\u00e9t\u00e9" : "\u00e0 peine");
    EXPECT_EQ(LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, accented, std::nullopt, 0.95), expected);
    // The positive label is given in decomposed form but still selects the precomposed "à peine"
    // in the data.
    EXPECT_EQ(LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, accented, std::string("a\u0300 peine"),
                                                      0.95),
              flipped);
    // Three distinct labels (a, b, c) cannot form a binary outcome, so no result.
    EXPECT_FALSE(LogisticRegressionTests::binaryLogistic(
        predictors, Names{"x"},
        std::vector<std::optional<std::string>>{"a", "b", "c", "a", "b", "a", "b", "a", "b", "a"}, std::nullopt,
        0.95));
    // Case matters, and an absent label is a missing row.
    std::vector<std::optional<std::string>> withMissing = labels;
    // A missing label drops that row, leaving 9 of the 10 rows.
    withMissing[2] = std::nullopt;
    const auto missing = LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, withMissing, std::nullopt, 0.95);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->n, 9);
    // "Yes" is a third label beside "yes" and "no" because labels are compared case-sensitively.
    withMissing[2] = "Yes";
    EXPECT_FALSE(LogisticRegressionTests::binaryLogistic(predictors, Names{"x"}, withMissing, std::nullopt, 0.95));
}

// No predictors, two names for one column, and a predictor of length 2 against an outcome of
// length 4 all give no result.
TEST(LogisticRegression, InputsWithoutResult) {
    const Optionals x = {1, 2, 3, 4};
    const Optionals y = {0, 1, 0, 1};
    EXPECT_FALSE(LogisticRegressionTests::binaryLogistic(std::vector<Optionals>{}, Names{}, y, 0.95));
    EXPECT_FALSE(LogisticRegressionTests::binaryLogistic(std::vector<Optionals>{x}, Names{"a", "b"}, y, 0.95));
    EXPECT_FALSE(LogisticRegressionTests::binaryLogistic(std::vector<Optionals>{x, Optionals{1, 2}}, Names{"a", "b"}, y, 0.95));
}

} // namespace
}  // namespace logistic_regression_tests_tests
} // namespace vantrel
