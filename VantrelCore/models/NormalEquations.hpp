#pragma once

// Least squares through the Gram matrix: X'X inverted once, its inverse kept
// for the standard errors. The analyses that test terms by comparing error
// sums of squares (ANCOVA) fit this way.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::NormalEquations {

struct Fit {
    std::vector<double> coefficients; // cols
    std::vector<double> inverseGram;  // (X'X)^-1, cols x cols
    double sse = 0;                   // residual sum of squares; exactly 0 for an exact fit
};

// Fit of y on the rows x cols design X (row-major, taken over). The normal
// equations are solved on X centred and scaled (DesignScaling), so a
// covariate's offset and units neither make X'X singular nor cost digits, and
// on y centred and divided by a power of two, so an outcome far from zero
// (1e13 + y) keeps its digits and its spread, not its size, sets the bound of
// an exact fit; the coefficients and (X'X)^-1 are mapped back exactly. One
// step of iterative refinement brings the coefficients to the accuracy of a QR
// fit, so an exact fit leaves residuals of rounding size only; those count as
// zero (see roundingNorm). Absent when X'X does not invert or a length does
// not match.
std::optional<Fit> fit(std::vector<double> X, std::int64_t rows, std::int64_t cols, std::span<const double> y);

// The residual norm below which a backward-stable fit of y on X is exact:
// a small multiple of epsilon x (|y| + |X| |b|), with Frobenius and Euclidean norms.
double roundingNorm(std::int64_t rows, std::int64_t cols, double yNorm, double xNorm, double bNorm);

} // namespace vantrel::NormalEquations
