#include "VantrelCore/models/WaldInference.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"

#include <cmath>
#include <limits>

namespace vantrel::WaldInference {

Row row(double estimate, double variance, double zCritical) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (!(variance > 0)) return {0, kNaN, kNaN, kNaN};
    Row result;
    result.standardError = std::sqrt(variance);
    result.z = estimate / result.standardError;
    result.pValue = MathDistributions::normalTwoSidedPValue(result.z);
    result.margin = std::isfinite(zCritical) ? zCritical * result.standardError : kNaN;
    return result;
}

FitFailure failureOf(const OptimizerResult& fit) {
    double sum = 0;
    for (const double b : fit.estimates) sum += std::fabs(b);
    if (sum > 1e6) return FitFailure::diverged;
    switch (fit.stopReason) {
    case OptimizerResult::StopReason::iterationLimit: return FitFailure::iterationLimit;
    case OptimizerResult::StopReason::singularHessian: return FitFailure::singularHessian;
    default: return FitFailure::nonFinite;
    }
}

} // namespace vantrel::WaldInference
