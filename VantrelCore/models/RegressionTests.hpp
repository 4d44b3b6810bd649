#pragma once

// Multiple linear regression of one numeric outcome on numeric predictors with
// an intercept, by ordinary least squares through a Householder QR: t tests and
// intervals for the coefficients, standardized slopes, R², adjusted R², the
// overall F test and the residual standard error.
//
// Rows enter by listwise deletion (CompleteCases: NaN and infinities count as
// missing). Pure functions; none throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// One row of a coefficient table ("Intercept" first). The survey-weighted
// regression builds these too.
struct RegressionCoefficient {
    std::string name;
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive
    double t = 0;             // NaN when the standard error is 0
    double pValue = 0;        // two-sided
    double lowerBound = 0;
    double upperBound = 0;
    std::optional<double> standardizedEstimate; // b × sd(x) / sd(y); absent for the intercept

    bool operator==(const RegressionCoefficient&) const = default;
};

struct MultipleRegressionResult {
    std::vector<RegressionCoefficient> coefficients; // empty when blocked
    std::int64_t n = 0;                              // complete cases
    std::int64_t predictorCount = 0;                 // k
    double rSquared = 0;
    double adjustedRSquared = 0;
    double fStatistic = 0;
    std::int64_t dfModel = 0;    // k
    std::int64_t dfResidual = 0; // n - k - 1
    double pValue = 0;           // of the F test
    double residualStandardError = 0;
    AnalysisReadiness readiness;

    bool operator==(const MultipleRegressionResult&) const = default;
};

namespace RegressionTests {

// predictors: one column per predictor, each as long as the outcome (absent =
// missing). No result for no predictors, a name count other than k, columns of
// unequal length, k + 1 or fewer complete cases, or an outcome without
// variation; a blocked result when the predictors are perfectly collinear.
std::optional<MultipleRegressionResult> ordinaryLeastSquares(
    std::span<const std::vector<std::optional<double>>> predictors, std::span<const std::string> predictorNames,
    std::span<const std::optional<double>> outcome, double confidenceLevel);

// Every value present: the same result as the first form on the same values.
std::optional<MultipleRegressionResult> ordinaryLeastSquares(std::span<const std::vector<double>> predictors,
                                                             std::span<const std::string> predictorNames,
                                                             std::span<const double> outcome,
                                                             double confidenceLevel);

// The residuals y - (b0 + sum of b_j x_j) of every row of complete, finite
// columns under a fit with k + 1 coefficients. When they are all within
// rounding of zero (an exact fit) they are returned as exact zeros, as the fit
// itself counts them. Absent for a fit without k + 1 coefficients, a length
// that differs from the outcome's, or a value that is not finite.
std::optional<std::vector<double>> residuals(const MultipleRegressionResult& fit,
                                             std::span<const std::vector<double>> predictors,
                                             std::span<const double> outcome);

} // namespace RegressionTests

} // namespace vantrel
