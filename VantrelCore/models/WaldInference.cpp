/*
 * Turns an estimate and its variance into a Wald standard error, z, two-sided normal p and
 * interval margin, and maps a failed optimizer run to one failure kind.
 */
#include "VantrelCore/models/WaldInference.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"

#include <cmath>
#include <limits>

namespace vantrel::WaldInference {

Row row(double estimate, double variance, double zCritical) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // A zero, negative or NaN variance fails this test, giving standard error 0 with NaN z, p and
    // margin.
    if (!(variance > 0)) return {0, kNaN, kNaN, kNaN};
    Row result;
    result.standardError = std::sqrt(variance);
    result.z = estimate / result.standardError;
    result.pValue = MathDistributions::normalTwoSidedPValue(result.z);
    result.margin = std::isfinite(zCritical) ? zCritical * result.standardError : kNaN;
    return result;
}

FitFailure failureOf(const OptimizerResult& fit, bool diverged) {
    if (diverged) return FitFailure::diverged;
    switch (fit.stopReason) {
    case OptimizerResult::StopReason::iterationLimit: return FitFailure::iterationLimit;
    case OptimizerResult::StopReason::singularHessian: return FitFailure::singularHessian;
    // Every other stop reason counts as nonFinite.
    default: return FitFailure::nonFinite;
    }
}

} // namespace vantrel::WaldInference
