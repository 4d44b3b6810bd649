#pragma once

// Default Bayes factors for the alternative over the null (BF10) from summary
// statistics: the JZS t test, a Pearson correlation, a balanced one-way ANOVA,
// a linear model through its R² (Zellner-Siow priors, one integral over ln g),
// a BIC-style approximation from a model chi-square, and the evidence sentence
// of a factor. Pure functions; none throws, any thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct BayesFactors {
    struct Result {
        double bf10 = 0;
        double logBF10 = 0; // natural logarithm of bf10
        double rscale = 0;  // the prior scale used; NaN for the chi-square approximation

        bool operator==(const Result&) const = default;
    };

    // One-sample or paired when n2 is absent or below 1, two-sample from n2 = 2.
    // No result for a t that is not finite, n1 below 2, n2 equal to 1 or an
    // integral that is not finite.
    static std::optional<Result> jzsTTest(double t, std::int64_t n1, std::optional<std::int64_t> n2, double rscale);

    // gPriorLinearModel(n, 1, r², √2/4); no result unless |r| < 1.
    static std::optional<Result> correlationBF(double r, std::int64_t n);

    // Balanced one-way ANOVA, one g for all effects.
    static std::optional<Result> oneWayAnovaBF(double F, std::int64_t groups, std::int64_t perGroupN, double rscale);

    // Linear model with p predictors against the intercept-only model; g scaled by n.
    static std::optional<Result> gPriorLinearModel(std::int64_t n, std::int64_t p, double r2, double rscale);

    // logBF10 = (df ln n - chi-square) / 2; rscale NaN.
    static std::optional<Result> semApproximateBF(double chiSquare, std::int64_t degreesOfFreedom, std::int64_t n);

    // "<strength> evidence for <side>"; "no evidence either way" for a negative
    // or NaN factor.
    static std::string evidenceLabel(double bf10, const std::string& alternative, const std::string& null);

    // ln of the integral over x = ln g of exp(L(x)), as every integral-based
    // factor computes it: a coarse search for the peak, limits 45 log units
    // below it, Simpson's rule on 4000 subintervals in logs. Absent when the
    // peak or the sum is not finite. Exposed for the precision tests.
    template <typename LogIntegrand>
    static std::optional<double> logIntegral(const LogIntegrand& L);
};

template <typename LogIntegrand>
std::optional<double> BayesFactors::logIntegral(const LogIntegrand& L) {
    double peak = -std::numeric_limits<double>::infinity();
    double peakAt = -30;
    for (int i = 0; i <= 240; ++i) {
        const double x = -30 + 0.25 * i;
        const double value = L(x);
        if (value > peak) {
            peak = value;
            peakAt = x;
        }
    }
    if (!std::isfinite(peak)) return std::nullopt;
    double a = peakAt;
    while (a > -60 && L(a) > peak - 45) a -= 0.5;
    double b = peakAt;
    while (b < 60 && L(b) > peak - 45) b += 0.5;

    constexpr int kIntervals = 4000;
    const double h = (b - a) / kIntervals;
    std::vector<double> terms(kIntervals + 1);
    double top = -std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kIntervals; ++i) {
        const double weight = (i == 0 || i == kIntervals) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        terms[i] = std::log(weight) + L(a + i * h);
        top = std::max(top, terms[i]);
    }
    if (!std::isfinite(top)) return std::nullopt;
    double sum = 0;
    for (const double term : terms) sum += std::exp(term - top);
    const double result = std::log(h / 3) + top + std::log(sum);
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

} // namespace vantrel
