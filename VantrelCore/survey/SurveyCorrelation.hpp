#pragma once

// The Pearson correlation of two numeric variables in a complex sample: the
// correlation of the weighted moments, a design-based standard error from
// each case's linearized influence, a t test of r against 0 on the design
// degrees of freedom and an interval on the Fisher z scale. Every condition
// that prevents the estimate gives no result; there is no blocked result.
//
// Pure function; never throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct SurveyCorrelationResult {
    double r = 0;
    double standardError = 0; // 0 when the design variance is not positive
    double t = 0;             // NaN when the standard error is 0
    double pValue = 0;        // NaN when the standard error is 0
    double lowerBound = 0;
    double upperBound = 0;
    std::int64_t designDegreesOfFreedom = 0;
    std::int64_t validN = 0;
    std::int64_t totalN = 0;
    double sumOfWeights = 0;
    DesignVarianceMethod varianceMethod = DesignVarianceMethod::taylorLinearization;
    AnalysisReadiness readiness;

    bool operator==(const SurveyCorrelationResult &) const = default;
};

namespace SurveyCorrelation {

// No result for lists of another length than x, fewer than 3 complete rows,
// a design with a blocked issue, or a variable without weighted variance.
std::optional<SurveyCorrelationResult>
weightedPearson(std::span<const std::optional<double>> x, std::span<const std::optional<double>> y,
                std::span<const std::optional<double>> weights, const std::optional<std::vector<std::string>> &strata,
                const std::optional<std::vector<std::string>> &clusters, double confidenceLevel);

} // namespace SurveyCorrelation

} // namespace vantrel
