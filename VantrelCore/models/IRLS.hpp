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
// information X^T W X, W = diag(max(weight(eta), 0)). The iteration runs on
// the centred and scaled design (DesignScaling), so the tolerance bounds the
// step of the scaled coefficients and the result does not depend on the
// predictors' units or offset; the estimates come back on the design's own
// scale. Starts at `start` (absent: zeros). Sizes that disagree give empty
// estimates after 0 iterations, non-finite; a start of another length comes
// back unchanged, likewise.
OptimizerResult fit(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                    std::span<const double> response, const GLMLink& link, std::int64_t maxIterations,
                    double tolerance, std::optional<std::vector<double>> start = std::nullopt);

// fit, and the inverse of the expected information X^T W X at the
// estimates of a converged fit (cols x cols, the weights as in fit), inverted
// on the scaled design and mapped back exactly; absent when the fit did not
// converge or the information is singular.
// With them, the linear predictor X beta of a converged fit (rows entries),
// formed on the scaled design as Z gamma: X beta from the estimates mapped
// back would cancel the digits of a predictor far from zero (x near 1e13
// against an intercept near -1e13 beta), so every likelihood and deviance is
// taken from this one.
struct FitWithCovariance {
    OptimizerResult fit;
    std::optional<std::vector<double>> covariance;
    std::vector<double> linearPredictor;
};
FitWithCovariance fitWithCovariance(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                                    std::span<const double> response, const GLMLink& link,
                                    std::int64_t maxIterations, double tolerance,
                                    std::optional<std::vector<double>> start = std::nullopt);

// Whether the fit at beta has reached the edge of the link's range: a fitted
// probability numerically 0 or 1 (logit) or a fitted mean numerically 0
// (log), that is a working weight below 10 epsilon, or an infinite estimate.
// This is how separation shows, whatever the solver's stop reason. False
// when the sizes disagree.
bool reachesBoundary(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                     std::span<const double> beta, const GLMLink& link);

} // namespace IRLS

} // namespace vantrel
