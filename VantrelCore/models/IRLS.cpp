/*
 * Fits generalized linear models by maximum likelihood with full Newton steps. newton drives the
 * iteration from two callbacks, a gradient and a negative Hessian, and stops on a small step, the
 * iteration limit, a Hessian that will not invert, or a non-finite value. scaledFit builds those
 * callbacks for a canonical link on the coefficients of the design as DesignScaling maps it. The
 * score callback stores square-root weights that the information callback then reads, so it relies
 * on newton calling the gradient before the Hessian at the same point. fit and fitWithCovariance
 * wrap scaledFit, and reachesBoundary tests estimates for fitted values at the edge of the link's
 * range.
 */
#include "VantrelCore/models/IRLS.hpp"

#include "VantrelCore/models/DesignScaling.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::IRLS {

namespace {

// exp(-eta) overflows to +inf once eta is below about -709, giving 1/inf = 0: a mean of exactly 0
// rather than NaN.
double logisticMean(double eta) { return 1 / (1 + std::exp(-eta)); }
// mu (1 - mu) as e^-|eta| / (1 + e^-|eta|)^2: the same value, but 1 - mu
// does not round to 0 once |eta| passes 37, so the weights of well-predicted
// rows stay positive.
double logisticWeight(double eta) {
    // t lies in (0, 1] for any finite eta, so nothing overflows; eta = 0 gives t = 1 and the
    // largest weight, 1/4, and an infinite eta gives 0.
    const double t = std::exp(-std::fabs(eta));
    return t / ((1 + t) * (1 + t));
}
// The log link uses this for both the mean and the weight, since dmu/deta = e^eta.
double exponential(double eta) { return std::exp(eta); }

bool allFinite(std::span<const double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// rows may be 0 but cols must be positive because it divides, and the size must be exactly rows
// times cols: 12 values with cols 3 agree with rows 4 but not with rows 5.
bool shapesAgree(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols) {
    return rows >= 0 && cols >= 1 && designMatrix.size() % static_cast<std::uint64_t>(cols) == 0 &&
           designMatrix.size() / static_cast<std::uint64_t>(cols) == static_cast<std::uint64_t>(rows);
}

// converged is taken from the reason, so the flag and the reason cannot disagree.
OptimizerResult stop(std::vector<double> estimates, std::int64_t iterations, OptimizerResult::StopReason reason) {
    return {std::move(estimates), iterations, reason == OptimizerResult::StopReason::converged, reason};
}

} // namespace

const GLMLink GLMLink::logit = {logisticMean, logisticWeight};
const GLMLink GLMLink::log = {exponential, exponential};

// Each pass evaluates g and H at the current b, forms d = H^-1 g with an explicit inverse, adds d
// to b, and then runs the stop checks in a fixed order, so a non-finite update is reported before
// convergence is tested.
OptimizerResult newton(std::int64_t cols, std::optional<std::vector<double>> initial, std::int64_t maxIterations,
                       double tolerance, const VectorFunction& gradient, const VectorFunction& negativeHessian) {
    using enum OptimizerResult::StopReason;
    if (cols < 1) return stop({}, 0, nonFinite);
    const auto p = static_cast<std::size_t>(cols);
    std::vector<double> b = initial ? std::move(*initial) : std::vector<double>(p, 0.0);
    // An initial vector of the wrong length is handed back as given, after 0 iterations.
    if (b.size() != p) return stop(std::move(b), 0, nonFinite);

    // i starts at 1 and is the count reported, so a fit that stops in its first pass reports 1
    // iteration.
    for (std::int64_t i = 1;; ++i) {
        const std::vector<double> g = gradient(b);
        const std::vector<double> h = negativeHessian(b);
        if (g.size() != p || h.size() != p * p) return stop(std::move(b), i, nonFinite);
        if (!allFinite(g) || !allFinite(h)) return stop(std::move(b), i, nonFinite);
        const auto inverse = LinearAlgebra::invert(h, cols);
        if (!inverse) return stop(std::move(b), i, singularHessian);
        std::vector<double> d(p, 0.0);
        for (std::size_t r = 0; r < p; ++r) {
            double sum = 0;
            // With g the gradient and H the negative Hessian of the objective being maximised,
            // H^-1 g is the Newton step toward the maximum.
            for (std::size_t c = 0; c < p; ++c) sum += (*inverse)[r * p + c] * g[c];
            d[r] = sum;
        }
        if (!allFinite(d)) return stop(std::move(b), i, nonFinite);
        double largest = 0;
        for (std::size_t r = 0; r < p; ++r) {
            b[r] += d[r];
            largest = std::max(largest, std::fabs(d[r]));
        }
        if (!allFinite(b)) return stop(std::move(b), i, nonFinite);
        // The test comes after the step is applied, so the estimates include the last small step;
        // a tolerance of 0 can never be met, and the loop then runs to maxIterations.
        if (largest < tolerance) return stop(std::move(b), i, converged);
        // A maxIterations of 0 or less still allows one iteration, because this check follows the
        // first step.
        if (i >= maxIterations) return stop(std::move(b), i, iterationLimit);
    }
}

namespace {

// IRLS on the centred and scaled design Z, computed from X as it goes: the
// step and the information do not depend on the predictors' units or offset.
// With `covariance`, the inverse information at the estimates of a converged
// fit goes there (absent when singular).
OptimizerResult scaledFit(std::span<const double> X, std::int64_t rows, std::int64_t cols,
                          std::span<const double> response, const GLMLink& link, std::int64_t maxIterations,
                          double tolerance, std::optional<std::vector<double>> start,
                          std::optional<std::vector<double>>* covariance, std::vector<double>* linearPredictor) {
    using enum OptimizerResult::StopReason;
    if (!shapesAgree(X, rows, cols) || response.size() != static_cast<std::uint64_t>(rows))
        return stop({}, 0, nonFinite);
    // A start of the wrong length comes back before any scaling, so it stays on the caller's
    // scale.
    if (start && start->size() != static_cast<std::uint64_t>(cols)) return stop(std::move(*start), 0, nonFinite);
    const auto n = static_cast<std::size_t>(rows);
    const DesignScaling scaling = DesignScaling::of(X, rows, cols);
    std::optional<std::vector<double>> scaledStart;
    // The start is given on the design's own scale and is mapped to scaled coefficients for
    // newton.
    if (start) scaledStart = scaling.toScaled(*start);

    // The gradient pass leaves the square-root weights of the same vector for
    // the Hessian pass, which scales the rows of Z into a buffer kept across
    // iterations.
    std::vector<double> rootWeights(n);
    std::vector<double> buffer;
    const auto setWeights = [&](std::span<const double> eta) {
        // Clamping a negative weight to 0 before the square root gives that row zero weight
        // instead of NaN.
        for (std::size_t r = 0; r < n; ++r) rootWeights[r] = std::sqrt(std::max(link.weight(eta[r]), 0.0));
    };
    // The score Z^T (y - mu) is taken at eta = Z gamma; the same eta also refreshes rootWeights,
    // which the information callback reads.
    const auto score = [&](std::span<const double> gamma) {
        const std::vector<double> eta = scaling.product(X, gamma);
        std::vector<double> residual(n);
        for (std::size_t r = 0; r < n; ++r) residual[r] = response[r] - link.mean(eta[r]);
        setWeights(eta);
        return scaling.transposedProduct(X, residual);
    };
    // The argument is ignored: the information uses the weights the preceding score call left at
    // the same gamma, and buffer holds sqrt(W) Z so that its Gram matrix is Z^T W Z.
    const auto expected = [&](std::span<const double>) {
        scaling.scaledRows(X, rootWeights, buffer);
        return LinearAlgebra::gramMatrix(buffer, rows, cols);
    };
    OptimizerResult result = newton(cols, std::move(scaledStart), maxIterations, tolerance, score, expected);
    if (covariance && result.converged) {
        *linearPredictor = scaling.product(X, result.estimates);
        // The weights must be recomputed because newton's last score call was at the estimates
        // before the final step.
        setWeights(*linearPredictor);
        // If the information is singular, covariance stays absent while linearPredictor is already
        // filled.
        if (const auto inverse = LinearAlgebra::invert(expected(result.estimates), cols))
            *covariance = scaling.covarianceToOriginal(*inverse);
    }
    // The covariance pass above needs the scaled estimates, so the mapping back to the design's
    // scale happens only after it.
    result.estimates = scaling.toOriginal(result.estimates);
    return result;
}

} // namespace

// Null pointers skip the covariance and linear-predictor pass in scaledFit.
OptimizerResult fit(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                    std::span<const double> response, const GLMLink& link, std::int64_t maxIterations,
                    double tolerance, std::optional<std::vector<double>> start) {
    return scaledFit(designMatrix, rows, cols, response, link, maxIterations, tolerance, std::move(start), nullptr,
                     nullptr);
}

FitWithCovariance fitWithCovariance(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                                    std::span<const double> response, const GLMLink& link,
                                    std::int64_t maxIterations, double tolerance,
                                    std::optional<std::vector<double>> start) {
    // covariance stays absent and linearPredictor empty unless the fit converges.
    FitWithCovariance result;
    result.fit = scaledFit(designMatrix, rows, cols, response, link, maxIterations, tolerance, std::move(start),
                           &result.covariance, &result.linearPredictor);
    return result;
}

bool reachesBoundary(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                     std::span<const double> beta, const GLMLink& link) {
    if (!shapesAgree(designMatrix, rows, cols) || beta.size() != static_cast<std::uint64_t>(cols)) return false;
    // An infinite estimate counts as the boundary before any product is formed, since it would
    // turn eta into inf or NaN.
    if (std::any_of(beta.begin(), beta.end(), [](double b) { return std::isinf(b); })) return true;
    // 10 epsilon is about 2.2e-15.
    constexpr double kBoundary = 10 * std::numeric_limits<double>::epsilon();
    const std::vector<double> eta = LinearAlgebra::multiply(designMatrix, rows, cols, beta);
    // eta uses the unscaled design. For logit, eta = 34 gives a weight near e^-34, about 1.7e-15,
    // which counts as the boundary; a NaN weight compares false and does not.
    return std::any_of(eta.begin(), eta.end(), [&](double e) { return link.weight(e) < kBoundary; });
}

} // namespace vantrel::IRLS
