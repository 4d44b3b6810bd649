#pragma once

// The pieces of the proportional-odds (cumulative logit) likelihood that the
// unweighted and the survey-weighted ordinal models share. Parameters are
// [theta_0 ... theta_{K-2}, beta_1 ... beta_p] on centred predictors:
// logit P(level <= k) = theta_k - x'beta.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <vector>

namespace vantrel::CumulativeLogit {

// Adds factor x the score (log-likelihood gradient) of one row at level
// index `level` (0 ... K - 1) with centred predictors x (p values) into g.
// The row's probability is floored at 1e-12.
void addRowScore(std::span<const double> parameters, std::size_t levels, std::size_t level, const double *x,
                 std::size_t p, double factor, double *g);

// The negative Hessian by central differences of the gradient (step 1e-5),
// each off-diagonal pair replaced by its mean.
std::vector<double> negativeHessian(std::span<const double> parameters,
                                    const std::function<std::vector<double>(std::span<const double>)> &gradient);

// The kept predictors (n x p, row-major) centred at their means and divided
// by their spreads, so that the Newton iteration and its differenced Hessian
// see slopes of ordinary size whatever the predictors' units; a constant
// column, or one whose spread is not finite, keeps the spread 1.
struct StandardizedPredictors {
    std::vector<double> values; // n x p
    std::vector<double> means, spreads;
};
StandardizedPredictors standardize(std::span<const double> predictors, std::size_t n, std::size_t p);

// The parameters and their q x q covariance of a fit on standardized
// predictors, back on the predictors' units: slope j divided by spreads[j],
// the covariance accordingly; the thresholds stay those of the centred fit.
void unstandardize(std::vector<double> &parameters, std::vector<double> &covariance, std::size_t cuts,
                   std::span<const double> spreads);

// A threshold and its standard error back on the scale of the uncentred
// predictors: theta_k + means'beta, with the delta-method variance
// V_kk + 2 means'V_bk + means'V_bb means from the q x q covariance.
struct Threshold {
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive
};
Threshold uncentredThreshold(std::span<const double> parameters, std::span<const double> covariance, std::size_t k,
                             std::size_t cuts, std::span<const double> means);

// "<label k> | <label k+1>" when the labels name all K levels, else the
// zero-based positions "k | k+1".
std::string thresholdName(std::size_t k, std::size_t levels, const std::optional<std::vector<std::string>> &labels);

} // namespace vantrel::CumulativeLogit
