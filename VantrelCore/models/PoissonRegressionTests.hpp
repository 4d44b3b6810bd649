#pragma once

// Poisson regression of a count outcome on numeric predictors (log link) by
// maximum likelihood with IRLS: Wald z tests, intervals on the log scale and
// as rate ratios, the full log-likelihood, the residual deviance with its
// degrees of freedom, and the deviance dispersion with an overdispersion
// caution.
//
// Rows enter by listwise deletion: an absent outcome, or an absent or
// non-finite predictor value, leaves the row out. Pure functions; none
// throws, any thread.

#include "VantrelCore/models/IRLS.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct PoissonCoefficient {
    std::string name; // "Intercept" first
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive
    double z = 0;             // NaN when the variance is not positive
    double pValue = 0;
    double lowerBound = 0;
    double upperBound = 0;
    double rateRatio = 0;
    double rateRatioLowerBound = 0;
    double rateRatioUpperBound = 0;

    bool operator==(const PoissonCoefficient&) const = default;
};

struct PoissonRegressionResult {
    std::vector<PoissonCoefficient> coefficients; // empty when blocked
    std::int64_t n = 0;
    std::int64_t predictorCount = 0;
    double logLikelihood = 0; // with the ln y! terms
    double residualDeviance = 0;
    std::int64_t residualDegreesOfFreedom = 0; // n - p - 1, not below 0
    double dispersion = 0;                     // residualDeviance / residualDegreesOfFreedom
    bool converged = false;
    std::int64_t iterations = 0;
    AnalysisReadiness readiness;

    bool operator==(const PoissonRegressionResult&) const = default;
};

namespace PoissonRegressionTests {

// Counts (absent = missing). No result for no predictors, a name count other
// than k or columns of unequal length; otherwise a result, blocked with one
// sentence when the model cannot be fitted. The fit starts at the intercept
// ln(mean count) with zero slopes (zeros for an all-zero outcome).
std::optional<PoissonRegressionResult> poisson(std::span<const std::vector<std::optional<double>>> predictors,
                                               std::span<const std::string> predictorNames,
                                               std::span<const std::optional<double>> outcome,
                                               double confidenceLevel);

// Every value present: the result of the first form on the same values.
std::optional<PoissonRegressionResult> poisson(std::span<const std::vector<double>> predictors,
                                               std::span<const std::string> predictorNames,
                                               std::span<const double> outcome, double confidenceLevel);

namespace detail {
// The first form with the information matrix at the estimates taken from
// `informationAtEstimates` (for the tests of a singular covariance).
std::optional<PoissonRegressionResult> poisson(std::span<const std::vector<std::optional<double>>> predictors,
                                               std::span<const std::string> predictorNames,
                                               std::span<const std::optional<double>> outcome, double confidenceLevel,
                                               const IRLS::VectorFunction& informationAtEstimates);
} // namespace detail

} // namespace PoissonRegressionTests

} // namespace vantrel
