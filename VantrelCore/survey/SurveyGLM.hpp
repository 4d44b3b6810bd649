#pragma once

// Design-weighted logistic (0/1 outcome) and Poisson (count outcome)
// regression for a complex sample: coefficients by iteratively reweighted
// least squares with the survey weights, a design-based sandwich covariance,
// Wald ratios tested on Student t with the design degrees of freedom, and
// every coefficient also exponentiated (odds or rate ratios). A result that
// cannot be estimated is blocked with one sentence.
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

enum class SurveyGLMFamily { logistic, poisson };

struct SurveyGLMCoefficient {
    std::string name; // "Intercept" first
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive
    double z = 0;             // Wald ratio; NaN when the standard error is 0
    double pValue = 0;        // on t with the design degrees of freedom
    double lowerBound = 0;
    double upperBound = 0;
    double expEstimate = 0;
    double expLowerBound = 0;
    double expUpperBound = 0;

    bool operator==(const SurveyGLMCoefficient &) const = default;
};

struct SurveyGLMResult {
    std::string family;                             // "Weighted logistic" or "Weighted Poisson"
    std::vector<SurveyGLMCoefficient> coefficients; // empty when blocked
    std::int64_t validN = 0;
    std::int64_t totalN = 0;
    std::int64_t predictorCount = 0;
    double sumOfWeights = 0;                 // 0 when blocked
    std::int64_t designDegreesOfFreedom = 0; // 0 when blocked
    bool converged = false;
    std::int64_t iterations = 0;
    DesignVarianceMethod varianceMethod = DesignVarianceMethod::taylorLinearization;
    AnalysisReadiness readiness;

    bool operator==(const SurveyGLMResult &) const = default;
};

namespace SurveyGLM {

// No result only for no predictors, a name count other than the
// predictors', or a column (weights, strata or clusters where given) of
// another length than the outcome; otherwise a result, blocked when it
// cannot be estimated. The level sets the intervals only.
std::optional<SurveyGLMResult>
fit(SurveyGLMFamily family, std::span<const std::vector<std::optional<double>>> predictors,
    std::span<const std::string> predictorNames, std::span<const std::optional<double>> outcome,
    std::span<const std::optional<double>> weights, const std::optional<std::vector<std::string>> &strata,
    const std::optional<std::vector<std::string>> &clusters, double confidenceLevel);

} // namespace SurveyGLM

} // namespace vantrel
