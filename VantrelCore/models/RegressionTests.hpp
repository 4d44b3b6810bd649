#pragma once

// Multiple linear regression of one numeric outcome on numeric predictors with
// an intercept, by ordinary least squares through a Householder QR of the
// centred and scaled design and outcome (DesignScaling, mapped back exactly): t tests and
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

// A fit with its residuals y - ŷ, one per complete row in row order (empty
// when the fit is blocked), taken on the fit's own centred and scaled design
// and outcome, so they keep their digits however far a predictor or the
// outcome lies from zero. When they
// are all within rounding of zero (an exact fit) they are exact zeros, as the
// fit itself counts them. Residuals that differ by less than their rounding
// are equal as far as the data can tell.
struct LeastSquaresFit {
    MultipleRegressionResult result;
    std::vector<double> residuals;
    double residualRounding = 0; // bound on the rounding in any one residual
};

std::optional<LeastSquaresFit> ordinaryLeastSquaresWithResiduals(std::span<const std::vector<double>> predictors,
                                                                 std::span<const std::string> predictorNames,
                                                                 std::span<const double> outcome,
                                                                 double confidenceLevel);

} // namespace RegressionTests

} // namespace vantrel
