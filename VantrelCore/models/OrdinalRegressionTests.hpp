#pragma once

// The proportional-odds (cumulative logit) model of an ordered outcome on
// numeric predictors, by Newton's method with a numerical Hessian:
// P(Y <= k) = sigma(theta_k - sum_j beta_j x_j). Slopes with Wald z tests
// and odds ratios, thresholds on the scale of the uncentred predictors, and
// the log-likelihood. A computed result is always "caution": the
// proportional-odds assumption is not tested.
//
// Rows enter by listwise deletion: an absent level, or an absent or
// non-finite predictor value, leaves the row out. Pure functions; none
// throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct OrdinalPredictorEffect {
    std::string name;
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive
    double z = 0;             // NaN when the variance is not positive
    double pValue = 0;
    double oddsRatio = 0; // e^estimate: odds of a higher level per unit

    bool operator==(const OrdinalPredictorEffect&) const = default;
};

struct OrdinalThreshold {
    std::string name; // "low | mid", or "0 | 1" without labels
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive

    bool operator==(const OrdinalThreshold&) const = default;
};

struct OrdinalRegressionResult {
    std::vector<OrdinalPredictorEffect> predictorEffects; // empty when blocked
    std::vector<OrdinalThreshold> thresholds;             // K - 1, empty when blocked
    std::int64_t n = 0;
    std::int64_t predictorCount = 0;
    std::int64_t levelCount = 0; // K, the distinct levels among the complete cases
    double logLikelihood = 0;    // NaN when blocked
    bool converged = false;
    std::int64_t iterations = 0;
    AnalysisReadiness readiness;

    bool operator==(const OrdinalRegressionResult&) const = default;
};

namespace OrdinalRegressionTests {

// Outcome level codes (only their order matters; absent = missing) and
// optional level names in level order, used when there are exactly K of them.
// No result for no predictors, a name count other than k, columns of unequal
// length, or more than 200 distinct levels among the complete cases. The
// confidence level is accepted and unused (no record carries an interval).
std::optional<OrdinalRegressionResult> proportionalOdds(
    std::span<const std::vector<std::optional<double>>> predictors, std::span<const std::string> predictorNames,
    std::span<const std::optional<std::int64_t>> outcomeLevels,
    const std::optional<std::vector<std::string>>& levelLabels, double confidenceLevel);

// Every value present: the result of the first form on the same values.
std::optional<OrdinalRegressionResult> proportionalOdds(std::span<const std::vector<double>> predictors,
                                                        std::span<const std::string> predictorNames,
                                                        std::span<const std::int64_t> outcomeLevels,
                                                        const std::optional<std::vector<std::string>>& levelLabels,
                                                        double confidenceLevel);

// A text outcome with its levels from lowest to highest. A label matches a
// level under canonical equivalence; an absent or unlisted label is missing.
// No result for fewer than 3 ordered levels or a level listed twice.
std::optional<OrdinalRegressionResult> proportionalOdds(
    std::span<const std::vector<std::optional<double>>> predictors, std::span<const std::string> predictorNames,
    std::span<const std::optional<std::string>> outcomeLabels, std::span<const std::string> orderedLevels,
    double confidenceLevel);

} // namespace OrdinalRegressionTests

} // namespace vantrel
