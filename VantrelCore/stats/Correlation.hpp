#pragma once

// Association of two numeric columns: Pearson, Spearman, Kendall's tau-b and
// partial correlations with two-sided p-values, and the simple least-squares line.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct CorrelationResult {
    double r = 0;
    std::int64_t n = 0;      // number of cases used
    double pValue = 0;
    // Cases left out for holding ±∞ (Pearson and partial correlations; the
    // rank correlations take them in as the largest and smallest values).
    std::int64_t infiniteLeftOut = 0;

    bool operator==(const CorrelationResult&) const = default;
};

struct SimpleRegressionResult {
    double slope = 0;
    double intercept = 0;
    double rSquared = 0;
    std::int64_t n = 0;
    std::int64_t infiniteLeftOut = 0; // pairs left out for holding ±∞

    bool operator==(const SimpleRegressionResult&) const = default;
};

// Two-column operations visit positions 0 ..< min(x.size(), y.size()) and use a
// position only when both values are present. The plain-number forms treat every
// value as present. No result when the coefficient cannot be computed. A case
// holding ±∞ has no deviation from a mean: Pearson's and the partial
// correlation and the least-squares line leave it out and count it in
// `infiniteLeftOut`; Spearman's and Kendall's coefficients rank it, as R does.
namespace RelationshipTests {

std::optional<CorrelationResult> pearson(std::span<const std::optional<double>> x,
                                         std::span<const std::optional<double>> y);
std::optional<CorrelationResult> pearson(std::span<const double> x, std::span<const double> y);

std::optional<CorrelationResult> spearman(std::span<const std::optional<double>> x,
                                          std::span<const std::optional<double>> y);
std::optional<CorrelationResult> spearman(std::span<const double> x, std::span<const double> y);

std::optional<CorrelationResult> kendallTauB(std::span<const std::optional<double>> x,
                                             std::span<const std::optional<double>> y);
std::optional<CorrelationResult> kendallTauB(std::span<const double> x, std::span<const double> y);

// Correlation of x and y controlling for the covariates, over the positions at
// which every column has a value; every column must have the length of x.
std::optional<CorrelationResult> partialCorrelation(
    std::span<const std::optional<double>> x, std::span<const std::optional<double>> y,
    const std::vector<std::vector<std::optional<double>>>& covariates);
std::optional<CorrelationResult> partialCorrelation(std::span<const double> x,
                                                    std::span<const double> y,
                                                    const std::vector<std::vector<double>>& covariates);

// Least-squares line of y on x over the paired positions.
std::optional<SimpleRegressionResult> simpleLinearRegression(std::span<const double> x,
                                                             std::span<const double> y);

} // namespace RelationshipTests

} // namespace vantrel
