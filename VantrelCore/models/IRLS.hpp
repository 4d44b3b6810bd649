#pragma once

// The iterative maximum-likelihood solvers of the generalized linear models:
// a plain Newton-Raphson iteration driven by the caller's gradient and
// negative Hessian, and iteratively reweighted least squares (Fisher scoring)
// for a canonical link, which is that iteration with the score and the
// expected information of the design.
//
// Pure functions; none throws, any thread. The functions passed to newton are
// called only during the call, each once per iteration, gradient first.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct OptimizerResult {
    // Raw codes 0 to 3.
    enum class StopReason : std::uint8_t {
        converged,       // the largest absolute step fell below the tolerance
        iterationLimit,  // the limit was reached first
        singularHessian, // the negative Hessian could not be inverted
        nonFinite,       // a gradient, Hessian, step or estimate entry was not finite, or sizes disagreed
    };

    std::vector<double> estimates;
    std::int64_t iterations = 0; // the iteration the solver stopped in, from 1; 0 before the first
    bool converged = false;
    StopReason stopReason = StopReason::nonFinite;

    bool operator==(const OptimizerResult&) const = default;
};

namespace IRLS {

// A canonical link: the fitted mean of the linear predictor and the working
// weight dmu/deta (the variance function at the mean).
struct GLMLink {
    double (*mean)(double eta);
    double (*weight)(double eta);

    static const GLMLink logit; // 1 / (1 + e^-eta), mu (1 - mu)
    static const GLMLink log;   // e^eta, e^eta
};

using VectorFunction = std::function<std::vector<double>(std::span<const double>)>;

// Newton-Raphson on cols parameters from `initial` (absent: zeros). Stops
// when the largest |step| is below the tolerance (strictly), at
// maxIterations, on a singular negative Hessian, or on a wrong-sized or
// non-finite gradient, Hessian, step or estimate. With cols < 1 the estimates
// are empty; with an initial vector of another length it comes back unchanged
// (both after 0 iterations, non-finite).
OptimizerResult newton(std::int64_t cols, std::optional<std::vector<double>> initial, std::int64_t maxIterations,
                       double tolerance, const VectorFunction& gradient, const VectorFunction& negativeHessian);

// IRLS for the rows x cols design X (intercept column first where the model
// has one) and the response y: Newton with the score X^T (y - mu) and the
// information X^T W X, W = diag(max(weight(eta), 0)). Starts at `start`
// (absent: zeros). Sizes that disagree give empty estimates after 0
// iterations, non-finite.
OptimizerResult fit(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                    std::span<const double> response, const GLMLink& link, std::int64_t maxIterations,
                    double tolerance, std::optional<std::vector<double>> start = std::nullopt);

// The expected information X^T W X at beta (cols x cols), the weights as in
// fit; empty when the sizes disagree.
std::vector<double> information(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                                std::span<const double> beta, const GLMLink& link);

} // namespace IRLS

} // namespace vantrel
