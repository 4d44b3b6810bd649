#pragma once

// The design-weighted proportional-odds (cumulative logit) model of an
// ordered outcome with three or more levels in a complex sample: the
// weighted log-likelihood maximised by Newton's method with a numerical
// Hessian, a design-based sandwich covariance, slopes tested on Student t
// with the design degrees of freedom, thresholds on the scale of the
// uncentred predictors with delta-method standard errors. A result that
// cannot be estimated is blocked with one sentence.
//
// Pure function; never throws, any thread.

#include "VantrelCore/models/OrdinalRegressionTests.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct SurveyOrdinalResult {
    std::vector<OrdinalPredictorEffect> predictorEffects; // empty when blocked
    std::vector<OrdinalThreshold> thresholds;             // K - 1, lowest first; empty when blocked
    std::int64_t validN = 0;
    std::int64_t totalN = 0;
    std::int64_t predictorCount = 0;
    std::int64_t levelCount = 0;             // distinct levels among the complete rows
    double sumOfWeights = 0;                 // 0 when blocked
    std::int64_t designDegreesOfFreedom = 0; // 0 when blocked
    bool converged = false;
    DesignVarianceMethod varianceMethod = DesignVarianceMethod::taylorLinearization;
    AnalysisReadiness readiness;

    bool operator==(const SurveyOrdinalResult &) const = default;
};

namespace SurveyOrdinal {

// Outcome levels as integers (only their order matters; absent = missing).
// levelLabels name the sorted levels when there are exactly K of them. No
// result for no predictors, a name count other than the predictors', a
// column (weights, strata or clusters where given) of another length than
// the outcome, or more than 200 distinct levels among the complete rows.
// The confidence level is accepted and unused: no record carries an interval.
std::optional<SurveyOrdinalResult> proportionalOdds(
    std::span<const std::vector<std::optional<double>>> predictors, std::span<const std::string> predictorNames,
    std::span<const std::optional<std::int64_t>> outcomeLevels, std::span<const std::optional<double>> weights,
    const std::optional<std::vector<std::string>> &strata, const std::optional<std::vector<std::string>> &clusters,
    const std::optional<std::vector<std::string>> &levelLabels, double confidenceLevel);

} // namespace SurveyOrdinal

} // namespace vantrel
