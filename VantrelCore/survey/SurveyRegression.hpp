#pragma once

// Linear regression with an intercept by weighted least squares for a
// complex sample, with design-based standard errors: the sandwich
// (X'WX)^-1 B (X'WX)^-1 whose middle B is the design covariance of the
// weighted score totals (the weighted Huber-White estimator times
// m / (m - 1) without strata or clusters). Coefficients are tested with t on
// the design degrees of freedom of the design built from the complete rows.
//
// Pure function; never throws, any thread.

#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct SurveyRegressionResult {
    std::vector<RegressionCoefficient> coefficients; // "Intercept" first; empty when blocked
    std::int64_t validN = 0;
    std::int64_t totalN = 0;
    std::int64_t predictorCount = 0;
    double sumOfWeights = 0;                 // 0 when blocked
    std::int64_t designDegreesOfFreedom = 0; // 0 when blocked
    double weightedRSquared = 0;             // NaN without outcome variation and when blocked
    DesignVarianceMethod varianceMethod = DesignVarianceMethod::taylorLinearization;
    AnalysisReadiness readiness;

    bool operator==(const SurveyRegressionResult &) const = default;
};

namespace SurveyRegression {

// No result for no predictors, a name count other than the predictors', a
// column (weights, strata or clusters where given) of another length than
// the outcome, or p + 1 or fewer complete rows; a blocked result for
// predictors collinear under the weights. The level sets the intervals only.
std::optional<SurveyRegressionResult>
weightedLeastSquares(std::span<const std::vector<std::optional<double>>> predictors,
                     std::span<const std::string> predictorNames, std::span<const std::optional<double>> outcome,
                     std::span<const std::optional<double>> weights,
                     const std::optional<std::vector<std::string>> &strata,
                     const std::optional<std::vector<std::string>> &clusters, double confidenceLevel);

} // namespace SurveyRegression

} // namespace vantrel
