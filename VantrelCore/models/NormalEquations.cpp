/*
 * Fits least squares by inverting the Gram matrix of a centred and scaled design once, solving,
 * then applying one refinement step with that same inverse. The residual sum of squares is judged
 * against roundingNorm on the scaled problem before being mapped back. The coefficients and the
 * inverse are then returned in the original units. The private helpers supply the residual vector,
 * a square matrix-vector product and a Euclidean norm.
 */
#include "VantrelCore/models/NormalEquations.hpp"

#include "VantrelCore/models/DesignScaling.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <cmath>
#include <limits>

namespace vantrel::NormalEquations {
namespace {

double norm(std::span<const double> values) {
    double sum = 0;
    for (const double v : values) sum += v * v;
    return std::sqrt(sum);
}

// Returns y - X b. y must hold at least as many entries as X has rows, since the loop indexes y by
// the length of the product.
std::vector<double> residuals(std::span<const double> X, std::int64_t rows, std::int64_t cols,
                              std::span<const double> b, std::span<const double> y) {
    std::vector<double> e = LinearAlgebra::multiply(X, rows, cols, b);
    for (std::size_t i = 0; i < e.size(); ++i) e[i] = y[i] - e[i];
    return e;
}

// square is n x n row-major. out[i] is row i dotted with v.
std::vector<double> times(std::span<const double> square, std::int64_t n, std::span<const double> v) {
    std::vector<double> out(static_cast<std::size_t>(n), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) out[i] += square[i * n + j] * v[j];
    return out;
}

} // namespace

// Example: 4 rows and 2 columns give 32 * 2 * sqrt(4) = 128 epsilon, times (yNorm + xNorm *
// bNorm).
double roundingNorm(std::int64_t rows, std::int64_t cols, double yNorm, double xNorm, double bNorm) {
    return 32.0 * static_cast<double>(cols) * std::sqrt(static_cast<double>(rows)) *
           std::numeric_limits<double>::epsilon() * (yNorm + xNorm * bNorm);
}

std::optional<Fit> fit(std::vector<double> X, std::int64_t rows, std::int64_t cols, std::span<const double> y) {
    // Lengths are checked before any scaling, so mismatched input gives no fit instead of reading
    // out of range.
    if (rows < 1 || cols < 1 || X.size() != static_cast<std::size_t>(rows * cols) ||
        y.size() != static_cast<std::size_t>(rows))
        return std::nullopt;
    const DesignScaling scaling = DesignScaling::of(X, rows, cols);
    const std::vector<double> Z = scaling.apply(std::move(X));
    const OutcomeScaling outcome = scaling.outcomeScaling(y);
    const std::vector<double> scaledY = outcome.apply(y);
    // The inverse serves three uses: the first solve, the refinement step and the returned
    // inverseGram.
    auto inverse = LinearAlgebra::invert(LinearAlgebra::gramMatrix(Z, rows, cols), cols);
    if (!inverse) return std::nullopt;
    std::vector<double> gamma = times(*inverse, cols, LinearAlgebra::multiplyTransposed(Z, rows, cols, scaledY));
    // One refinement step: gamma += (Z'Z)^-1 Z'(y - Z gamma).
    std::vector<double> e = residuals(Z, rows, cols, gamma, scaledY);
    // The correction is solved from the first solve's residuals with the same inverse, removing
    // most of the rounding error that the first product left.
    const std::vector<double> step = times(*inverse, cols, LinearAlgebra::multiplyTransposed(Z, rows, cols, e));
    for (std::int64_t j = 0; j < cols; ++j) gamma[j] += step[j];
    e = residuals(Z, rows, cols, gamma, scaledY);
    Fit result;
    for (const double r : e) result.sse += r * r;
    // The comparison uses scaled norms, so the threshold follows the spread of y, not its size.
    if (std::sqrt(result.sse) <= roundingNorm(rows, cols, norm(scaledY), norm(Z), norm(gamma))) result.sse = 0;
    // y was divided by 2^exponent, so squared residuals scale back by 2^(2 * exponent); for
    // example, exponent 3 multiplies sse by 64. ldexp does this without rounding.
    result.sse = std::ldexp(result.sse, 2 * outcome.exponent);
    result.coefficients = scaling.toOriginal(gamma, outcome);
    result.inverseGram = scaling.covarianceToOriginal(*inverse);
    return result;
}

} // namespace vantrel::NormalEquations
