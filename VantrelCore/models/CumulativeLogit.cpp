/*
 * Shared building blocks of a proportional-odds fit. standardize puts the predictors on unit
 * spread before fitting, addRowScore accumulates each row's share of the log-likelihood gradient,
 * and negativeHessian differences any such gradient into the negative Hessian. After the fit,
 * unstandardize returns slopes and covariance to the predictors' units, and uncentredThreshold
 * moves each threshold from centred to raw predictors using the means kept by standardize.
 * thresholdName labels the thresholds.
 */
#include "VantrelCore/models/CumulativeLogit.hpp"

#include "VantrelCore/models/DesignScaling.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::CumulativeLogit {

namespace {

// This is the step h of the central differences: each Hessian column is -(g(v + h e_c) - g(v - h
// e_c)) / 2h.
constexpr double kStep = 1e-5;

// This is the logistic function. A very negative t sends exp to infinity and the result to 0.
double sigmoid(double t) { return 1 / (1 + std::exp(-t)); }

} // namespace

// eta is x'beta, built from the slopes stored after the cuts thresholds. upper and lower are
// P(level <= a) and P(level <= a - 1), pinned to 1 for the top level and 0 for the bottom. With f
// = s(1 - s), d log pi / d theta_a = f_up / pi and d log pi / d beta = -(f_up - f_low) x / pi.
// Example: level 0 of 3 with theta_0 = eta gives upper 0.5, pi 0.5 and f_up 0.25, so g[0] gains
// 0.5 factor and each slope gains -0.5 factor x_j.
void addRowScore(std::span<const double> v, std::size_t levels, std::size_t a, const double *x, std::size_t p,
                 double factor, double *g) {
    const std::size_t cuts = levels - 1;
    double eta = 0;
    for (std::size_t j = 0; j < p; ++j) eta += v[cuts + j] * x[j];
    const double upper = a + 1 < levels ? sigmoid(v[a] - eta) : 1.0;
    const double lower = a >= 1 ? sigmoid(v[a - 1] - eta) : 0.0;
    // The floor keeps the divisions finite when both cumulative probabilities round to the same
    // value or the thresholds fall out of order.
    const double pi = std::max(upper - lower, 1e-12);
    const double fUp = a + 1 < levels ? upper * (1 - upper) : 0.0;
    const double fLow = a >= 1 ? lower * (1 - lower) : 0.0;
    if (a + 1 < levels) g[a] += factor * (fUp / pi);
    if (a >= 1) g[a - 1] -= factor * (fLow / pi);
    const double slope = -(fUp - fLow) / pi;
    for (std::size_t j = 0; j < p; ++j) g[cuts + j] += factor * (slope * x[j]);
}

std::vector<double> negativeHessian(std::span<const double> v,
                                    const std::function<std::vector<double>(std::span<const double>)> &gradient) {
    const std::size_t q = v.size();
    std::vector<double> h(q * q, 0.0);
    std::vector<double> moved(v.begin(), v.end());
    // The gradient is called twice per parameter, 2q calls in all. moved is restored after each
    // pair, so every column perturbs one coordinate only.
    for (std::size_t c = 0; c < q; ++c) {
        moved[c] = v[c] + kStep;
        const std::vector<double> plus = gradient(moved);
        moved[c] = v[c] - kStep;
        const std::vector<double> minus = gradient(moved);
        moved[c] = v[c];
        for (std::size_t r = 0; r < q; ++r) h[r * q + c] = (plus[r] - minus[r]) / (-2 * kStep);
    }
    for (std::size_t r = 0; r < q; ++r)
        for (std::size_t c = r + 1; c < q; ++c) h[r * q + c] = h[c * q + r] = (h[r * q + c] + h[c * q + r]) / 2;
    return h;
}

StandardizedPredictors standardize(std::span<const double> predictors, std::size_t n, std::size_t p) {
    StandardizedPredictors result{std::vector<double>(predictors.begin(), predictors.end()),
                                  std::vector<double>(p, 0.0), std::vector<double>(p, 1.0)};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < p; ++j) result.means[j] += predictors[i * p + j];
    for (double &m : result.means) m /= static_cast<double>(n);
    const std::vector<double> spreads = DesignScaling::spreads(predictors, static_cast<std::int64_t>(n),
                                                               static_cast<std::int64_t>(p), result.means);
    for (std::size_t j = 0; j < p; ++j)
        if (std::isfinite(spreads[j]) && spreads[j] > 0) result.spreads[j] = spreads[j];
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < p; ++j)
            result.values[i * p + j] = (result.values[i * p + j] - result.means[j]) / result.spreads[j];
    return result;
}

void unstandardize(std::vector<double> &parameters, std::vector<double> &covariance, std::size_t cuts,
                   std::span<const double> spreads) {
    const std::size_t q = parameters.size();
    // Thresholds keep factor 1, and slope j is scaled by 1 / spreads[j]. With spread 10, a
    // standardized slope of 2 with variance 0.04 becomes 0.2 with variance 0.0004, and its
    // covariance with a threshold is divided by 10.
    const auto factor = [&](std::size_t r) { return r < cuts ? 1.0 : 1 / spreads[r - cuts]; };
    for (std::size_t r = 0; r < q; ++r) {
        parameters[r] *= factor(r);
        for (std::size_t c = 0; c < q; ++c) covariance[r * q + c] *= factor(r) * factor(c);
    }
}

Threshold uncentredThreshold(std::span<const double> v, std::span<const double> covariance, std::size_t k,
                             std::size_t cuts, std::span<const double> means) {
    const std::size_t q = v.size();
    const auto cov = [&](std::size_t r, std::size_t c) { return covariance[r * q + c]; };
    double shift = 0;
    // Example with one predictor: theta_k 1.0, beta 0.2 and mean 50 give the estimate 11.0. The
    // variance adds 2 x 50 x Cov(beta, theta_k) and 2500 x Var(beta) to Var(theta_k).
    double variance = cov(k, k);
    for (std::size_t j = 0; j < means.size(); ++j) {
        shift += v[cuts + j] * means[j];
        variance += 2 * means[j] * cov(cuts + j, k);
        for (std::size_t l = 0; l < means.size(); ++l) variance += means[j] * cov(cuts + j, cuts + l) * means[l];
    }
    return {v[k] + shift, variance > 0 ? std::sqrt(variance) : 0};
}

std::string thresholdName(std::size_t k, std::size_t levels, const std::optional<std::vector<std::string>> &labels) {
    // With labels {low, mid, high}, k = 1 gives "mid | high". A label list of the wrong length
    // falls back to "1 | 2".
    if (labels && labels->size() == levels) return (*labels)[k] + " | " + (*labels)[k + 1];
    return numtext::integer(static_cast<std::int64_t>(k)) + " | " + numtext::integer(static_cast<std::int64_t>(k + 1));
}

} // namespace vantrel::CumulativeLogit
