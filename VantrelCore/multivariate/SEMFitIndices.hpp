#pragma once

// The model test and fit indices of a structural equation model: chi-square
// and its p value, CFI and TLI against the independence model, RMSEA with its
// 90% interval (from the noncentral chi-square distribution) and SRMR.

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel {

struct SEMFitIndices {
    double chiSquare = 0;
    std::int64_t degreesOfFreedom = 0; // p(p + 1)/2 - free parameters; may be negative in a blocked result
    double pValue = 0;
    double cfi = 0;
    double tli = 0;
    double rmsea = 0;
    std::optional<double> rmseaLower;
    std::optional<double> rmseaUpper;
    double srmr = 0;

    bool operator==(const SEMFitIndices&) const = default;
};

namespace StructuralEquationModel {

// P(X <= x) for X noncentral chi-square with df degrees of freedom and
// noncentrality ncp. 0 for x <= 0 (or NaN); the central distribution for
// ncp <= 0; NaN when df or ncp is NaN. The Poisson mixture is summed outward
// from its largest weight, weights in log space and the incomplete gammas by
// their recurrence, until both tails fall below 1e-12 of the sum; beyond
// ncp/2 = 1e7 (over 47,000 terms a call) Sankaran's normal approximation.
double noncentralChiSquareCDF(double x, double df, double ncp) noexcept;

// The noncentrality at which the noncentral chi-square distribution function
// at chiSquare equals `tail` (0 when even the central one is below it), by
// doubling then bisection.
double ncpForTail(double tail, double chiSquare, double df) noexcept;

// SRMR: root mean square of the residuals S - Sigma over the lower triangle
// (diagonal included), both scaled by the sample standard deviations.
double computeSRMR(std::span<const double> sampleCov, std::span<const double> sigma, std::int64_t p);

// The indices at the minimum F of the discrepancy, with n complete cases and
// df degrees of freedom, S and the implied Sigma both p x p.
SEMFitIndices fitIndices(double discrepancy, std::int64_t df, std::int64_t n, std::span<const double> sampleCov,
                         std::span<const double> sigma, std::int64_t p);

} // namespace StructuralEquationModel

} // namespace vantrel
