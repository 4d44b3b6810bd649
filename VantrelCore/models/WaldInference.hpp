#pragma once

// Wald inference shared by the maximum-likelihood models: the standard error,
// z, two-sided normal p and interval margin of one estimate from its variance,
// and the reading of a failed solver run that the logistic and Poisson models
// turn into their blocked sentences.

#include "VantrelCore/models/IRLS.hpp"

#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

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

// The coefficient table of a fit with c = b.size() coefficients ("Intercept",
// then `names`): estimate, Wald row, bounds b -+ margin and the exponentiated
// estimate and bounds in the three `ratio` fields (odds or rate ratios).
// covariance is c x c, row-major.
template <typename Record, double Record::*Ratio, double Record::*RatioLower, double Record::*RatioUpper>
std::vector<Record> exponentiatedCoefficients(std::span<const double> b, std::span<const double> covariance,
                                              std::span<const std::string> names, double zCritical) {
    std::vector<Record> records;
    records.reserve(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) {
        const Row wald = row(b[k], covariance[k * b.size() + k], zCritical);
        Record record;
        record.name = k == 0 ? std::string("Intercept") : names[k - 1];
        record.estimate = b[k];
        record.standardError = wald.standardError;
        record.z = wald.z;
        record.pValue = wald.pValue;
        record.lowerBound = b[k] - wald.margin;
        record.upperBound = b[k] + wald.margin;
        record.*Ratio = std::exp(b[k]);
        record.*RatioLower = std::exp(b[k] - wald.margin);
        record.*RatioUpper = std::exp(b[k] + wald.margin);
        records.push_back(std::move(record));
    }
    return records;
}

enum class FitFailure { diverged, iterationLimit, singularHessian, nonFinite };

// Diverged when the fit ran off to the edge of the link's range (the caller
// tells, see IRLS::reachesBoundary), whatever the stop reason; otherwise the
// stop reason.
FitFailure failureOf(const OptimizerResult& fit, bool diverged);

} // namespace vantrel::WaldInference
