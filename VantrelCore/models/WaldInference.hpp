#pragma once

// Wald inference shared by the maximum-likelihood models: the standard error,
// z, two-sided normal p and interval margin of one estimate from its variance,
// and the reading of a failed solver run that the logistic and Poisson models
// turn into their blocked sentences.

#include "VantrelCore/models/IRLS.hpp"

namespace vantrel::WaldInference {

struct Row {
    double standardError = 0; // 0 when the variance is not positive
    double z = 0;             // NaN when the variance is not positive
    double pValue = 0;        // NaN when z is NaN or infinite
    double margin = 0;        // zCritical × standardError; NaN when either is unusable
};

// The row of an estimate with the given variance; zCritical from
// MathDistributions::normalCritical (NaN outside 0 < alpha < 1).
Row row(double estimate, double variance, double zCritical);

enum class FitFailure { diverged, iterationLimit, singularHessian, nonFinite };

// Diverged when the absolute estimates the solver returned sum above 1e6 (an
// infinite sum counts, a NaN one does not), whatever the stop reason;
// otherwise the stop reason.
FitFailure failureOf(const OptimizerResult& fit);

} // namespace vantrel::WaldInference
