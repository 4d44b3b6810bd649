#include "VantrelCore/models/IRLS.hpp"

#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::IRLS {

namespace {

double logisticMean(double eta) { return 1 / (1 + std::exp(-eta)); }
// mu (1 - mu) as e^-|eta| / (1 + e^-|eta|)^2: the same value, but 1 - mu
// does not round to 0 once |eta| passes 37, so the weights of well-predicted
// rows stay positive.
double logisticWeight(double eta) {
    const double t = std::exp(-std::fabs(eta));
    return t / ((1 + t) * (1 + t));
}
double exponential(double eta) { return std::exp(eta); }

bool allFinite(std::span<const double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool shapesAgree(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols) {
    return rows >= 0 && cols >= 1 && designMatrix.size() % static_cast<std::uint64_t>(cols) == 0 &&
           designMatrix.size() / static_cast<std::uint64_t>(cols) == static_cast<std::uint64_t>(rows);
}

// X^T W X as the Gram matrix of X with row r scaled by rootWeights[r]; the
// scaled rows go into `buffer`, kept by the caller across iterations.
std::vector<double> weightedGram(std::span<const double> X, std::int64_t rows, std::int64_t cols,
                                 std::span<const double> rootWeights, std::vector<double>& buffer) {
    const auto n = static_cast<std::size_t>(rows);
    const auto p = static_cast<std::size_t>(cols);
    buffer.resize(n * p);
    for (std::size_t r = 0; r < n; ++r) {
        const double w = rootWeights[r];
        const double* in = X.data() + r * p;
        double* out = buffer.data() + r * p;
        for (std::size_t c = 0; c < p; ++c) out[c] = in[c] * w;
    }
    return LinearAlgebra::gramMatrix(buffer, rows, cols);
}

OptimizerResult stop(std::vector<double> estimates, std::int64_t iterations, OptimizerResult::StopReason reason) {
    return {std::move(estimates), iterations, reason == OptimizerResult::StopReason::converged, reason};
}

} // namespace

const GLMLink GLMLink::logit = {logisticMean, logisticWeight};
const GLMLink GLMLink::log = {exponential, exponential};

OptimizerResult newton(std::int64_t cols, std::optional<std::vector<double>> initial, std::int64_t maxIterations,
                       double tolerance, const VectorFunction& gradient, const VectorFunction& negativeHessian) {
    using enum OptimizerResult::StopReason;
    if (cols < 1) return stop({}, 0, nonFinite);
    const auto p = static_cast<std::size_t>(cols);
    std::vector<double> b = initial ? std::move(*initial) : std::vector<double>(p, 0.0);
    if (b.size() != p) return stop(std::move(b), 0, nonFinite);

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
        if (largest < tolerance) return stop(std::move(b), i, converged);
        if (i >= maxIterations) return stop(std::move(b), i, iterationLimit);
    }
}

OptimizerResult fit(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                    std::span<const double> response, const GLMLink& link, std::int64_t maxIterations,
                    double tolerance, std::optional<std::vector<double>> start) {
    using enum OptimizerResult::StopReason;
    if (!shapesAgree(designMatrix, rows, cols) || response.size() != static_cast<std::uint64_t>(rows))
        return stop({}, 0, nonFinite);
    const auto n = static_cast<std::size_t>(rows);

    // The gradient pass leaves the square-root weights of the same vector for
    // the Hessian pass, which scales the rows of X into a buffer kept across
    // iterations.
    std::vector<double> rootWeights(n);
    std::vector<double> scaled;
    const auto score = [&](std::span<const double> beta) {
        const std::vector<double> eta = LinearAlgebra::multiply(designMatrix, rows, cols, beta);
        std::vector<double> residual(n);
        for (std::size_t r = 0; r < n; ++r) {
            residual[r] = response[r] - link.mean(eta[r]);
            rootWeights[r] = std::sqrt(std::max(link.weight(eta[r]), 0.0));
        }
        return LinearAlgebra::multiplyTransposed(designMatrix, rows, cols, residual);
    };
    const auto expected = [&](std::span<const double>) {
        return weightedGram(designMatrix, rows, cols, rootWeights, scaled);
    };
    return newton(cols, std::move(start), maxIterations, tolerance, score, expected);
}

std::vector<double> information(std::span<const double> designMatrix, std::int64_t rows, std::int64_t cols,
                                std::span<const double> beta, const GLMLink& link) {
    if (!shapesAgree(designMatrix, rows, cols) || beta.size() != static_cast<std::uint64_t>(cols)) return {};
    const std::vector<double> eta = LinearAlgebra::multiply(designMatrix, rows, cols, beta);
    std::vector<double> rootWeights(eta.size());
    for (std::size_t r = 0; r < eta.size(); ++r) rootWeights[r] = std::sqrt(std::max(link.weight(eta[r]), 0.0));
    std::vector<double> buffer;
    return weightedGram(designMatrix, rows, cols, rootWeights, buffer);
}

} // namespace vantrel::IRLS
