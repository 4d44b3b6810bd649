#include "VantrelCore/stats/NormalityTests.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace vantrel::NormalityTests {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Royston's polynomials, lowest power first.
constexpr std::array<double, 6> kC1 = {0, 0.221157, -0.147981, -2.07119, 4.434685, -2.706056};
constexpr std::array<double, 6> kC2 = {0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
constexpr std::array<double, 2> kG = {-2.273, 0.459};
constexpr std::array<double, 4> kC3 = {0.544, -0.39978, 0.025054, -0.0006714};
constexpr std::array<double, 4> kC4 = {1.3822, -0.77857, 0.062767, -0.0020322};
constexpr std::array<double, 4> kC5 = {-1.5861, -0.31082, -0.083751, 0.0038915};
constexpr std::array<double, 3> kC6 = {-0.4803, -0.082676, 0.0030302};

// Acklam's coefficients of the normal quantile.
constexpr std::array<double, 6> kA = {-39.69683028665376, 220.9460984245205, -275.9285104469687,
                                      138.357751867269,   -30.66479806614716, 2.506628277459239};
constexpr std::array<double, 5> kB = {-54.47609879822406, 161.5858368580409, -155.6989798598866,
                                      66.80131188771972,  -13.28068155288572};
constexpr std::array<double, 6> kC = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                                      -2.549732539343734,    4.374664141464968,   2.938163982698783};
constexpr std::array<double, 4> kD = {0.007784695709041462, 0.3224671290700398, 2.445134137142996,
                                      3.754408661907416};
constexpr double kLowRegion = 0.02425;

constexpr std::int64_t kShapiroWilkMaximum = 5000;

// c0 + c1 x + c2 x^2 + ..., from the highest coefficient down.
template <std::size_t N> double poly(const std::array<double, N>& c, double x) {
    double result = 0;
    for (std::size_t i = N; i-- > 0;) result = result * x + c[i];
    return result;
}

// Phi(x) = (1 + erf(x / sqrt 2)) / 2.
double standardNormalCDF(double x) { return (1.0 + std::erf(x / std::numbers::sqrt2)) / 2.0; }

// The finite values, sorted ascending; very large or very small ones scaled
// by a power of two so that the largest magnitude lies in [0.5, 1). Both
// statistics are scale-free and a power of two scales exactly, so the results
// are those of the values as given, without overflow for values near the
// largest double or underflow for subnormal ones.
struct FiniteSorted {
    std::vector<double> values;
    std::int64_t infinite = 0; // ±∞ values left out, named in each result
};

FiniteSorted finiteSortedScaled(std::span<const double> values) {
    FiniteSorted result;
    std::vector<double>& kept = result.values;
    kept.reserve(values.size());
    double largest = 0;
    for (double x : values) {
        if (std::isinf(x)) ++result.infinite;
        if (!std::isfinite(x)) continue;
        kept.push_back(x);
        largest = std::max(largest, std::abs(x));
    }
    std::sort(kept.begin(), kept.end());
    // Ordinary magnitudes need no scaling.
    if (largest > 0 && (largest > 0x1p500 || largest < 0x1p-500)) {
        int exponent = 0;
        std::frexp(largest, &exponent);
        for (double& x : kept) x = std::ldexp(x, -exponent);
    }
    return result;
}

// Acklam's first approximation: lower-tail expression in q = sqrt(-2 ln p).
double tailApproximation(double q) {
    return (((((kC[0] * q + kC[1]) * q + kC[2]) * q + kC[3]) * q + kC[4]) * q + kC[5]) /
           ((((kD[0] * q + kD[1]) * q + kD[2]) * q + kD[3]) * q + 1);
}

} // namespace

double inverseStandardNormalCDF(double p) noexcept {
    if (std::isnan(p)) return p;
    if (p <= 0) return -kInfinity;
    if (p >= 1) return kInfinity;
    double x = 0;
    double error = 0; // Phi(x) - p
    if (p < kLowRegion) {
        x = tailApproximation(std::sqrt(-2 * std::log(p)));
        // Phi(x) from the complementary error function: (1 + erf) / 2 would
        // cancel to nothing this far into the tail.
        error = std::erfc(-x / std::numbers::sqrt2) / 2 - p;
    } else if (p <= 1 - kLowRegion) {
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((kA[0] * r + kA[1]) * r + kA[2]) * r + kA[3]) * r + kA[4]) * r + kA[5]) * q /
            (((((kB[0] * r + kB[1]) * r + kB[2]) * r + kB[3]) * r + kB[4]) * r + 1);
        error = standardNormalCDF(x) - p;
    } else {
        x = -tailApproximation(std::sqrt(-2 * std::log(1 - p)));
        // (1 - p) - (1 - Phi(x)), both terms small and exact enough.
        error = (1 - p) - std::erfc(x / std::numbers::sqrt2) / 2;
    }
    // One Halley step. Below p = 1e-300 exp(x^2 / 2) overflows; the first
    // approximation (relative error near 1e-9) stands there.
    const double u = error * 2.506628274631 * std::exp(x * x / 2);
    const double refined = x - u / (1 + x * u / 2);
    return std::isfinite(refined) ? refined : x;
}

namespace detail {

double shapiroWilkPValue(std::int64_t n, double w) noexcept {
    double p = 0;
    const double dn = static_cast<double>(n);
    if (n == 3) {
        p = (6 / std::numbers::pi) * (std::asin(std::sqrt(w)) - std::numbers::pi / 3);
    } else if (n <= 11) {
        const double gamma = poly(kG, dn);
        const double y = -std::log(gamma - std::log(1 - w));
        const double mu = poly(kC3, dn);
        const double sigma = std::exp(poly(kC4, dn));
        p = 1 - standardNormalCDF((y - mu) / sigma);
    } else {
        const double y = std::log(1 - w);
        const double logN = std::log(dn);
        const double mu = poly(kC5, logN);
        const double sigma = std::exp(poly(kC6, logN));
        p = 1 - standardNormalCDF((y - mu) / sigma);
    }
    if (std::isnan(p)) return 1;
    return std::clamp(p, 0.0, 1.0);
}

double lillieforsPValue(double d, std::int64_t n) noexcept {
    if (!(d > 0)) return 1;
    const double dn = static_cast<double>(n);
    const double k = d * ((dn + 0.83) / std::sqrt(dn) - 0.01);
    double p = 0;
    if (k <= 0.302)
        p = 1;
    else if (k < 0.5)
        p = 2.76773 - 19.828315 * k + 80.709644 * k * k - 138.55152 * k * k * k + 81.218052 * k * k * k * k;
    else if (k < 0.9)
        p = -4.901232 + 40.662806 * k - 97.490286 * k * k + 94.029866 * k * k * k - 32.355711 * k * k * k * k;
    else if (k < 1.31)
        p = 6.198765 - 19.558097 * k + 23.186922 * k * k - 12.234627 * k * k * k + 2.423045 * k * k * k * k;
    if (std::isnan(p)) return 1;
    return std::clamp(p, 0.0, 1.0);
}

AnalysisReadiness makeReadiness(NormalityTestResult::Method method, double p, std::int64_t n) {
    AnalysisReadiness readiness;
    readiness.status = AnalysisReadinessStatus::caution;
    readiness.minimumRequired = method == NormalityTestResult::Method::shapiroWilk
                                    ? "at least 3 values (Shapiro-Wilk supports n 3 to 5000)"
                                    : "at least 4 values";
    readiness.totalRows = n;
    readiness.validCases = n;
    const auto caution = [&](std::string message) {
        readiness.issues.push_back({AnalysisReadinessStatus::caution, std::move(message)});
    };
    caution("Normality is an assumption check, not a goal. A non-significant result does not prove the data are "
            "normal.");
    if (n >= 300)
        caution("With N at " + numtext::integer(n) +
                ", this test is over-sensitive and may flag trivial departures from normality. Pair it with a "
                "histogram, Q-Q plot, and skewness or kurtosis.");
    if (n <= 19)
        caution("With N at " + numtext::integer(n) +
                ", the test has low power to detect non-normality. Read the result as exploratory.");
    if (p < 0.05)
        caution("p is below 0.05, so the data depart from normality at this sample size. Consider whether the "
                "departure is large enough to matter for your analysis.");
    return readiness;
}

} // namespace detail

namespace {

// The tests on the values finiteSortedScaled prepared.
std::optional<NormalityTestResult> shapiroWilkOfSorted(const std::vector<double>& x) {
    const auto n = static_cast<std::int64_t>(x.size());
    if (n < 3 || n > kShapiroWilkMaximum) return std::nullopt;
    if (x.front() == x.back()) return std::nullopt;
    const std::size_t size = x.size();
    const double dn = static_cast<double>(n);

    // Expected normal order statistics (Blom's scores).
    std::vector<double> m(size);
    double s = 0;
    for (std::size_t i = 0; i < size; ++i) {
        m[i] = inverseStandardNormalCDF((static_cast<double>(i + 1) - 0.375) / (dn + 0.25));
        s += m[i] * m[i];
    }

    // Weights of the upper half (index n/2 up); the lower half mirrors them.
    std::vector<double> a(size, 0.0);
    const std::size_t last = size - 1;
    if (n == 3) {
        a[last] = 0.7071067811865476;
    } else {
        const double u = 1 / std::sqrt(dn);
        a[last] = m[last] / std::sqrt(s) + poly(kC1, u);
        double phi = 0;
        std::size_t first = 0; // the highest index taken from the scores
        if (n <= 5) {
            phi = (s - 2 * m[last] * m[last]) / (1 - 2 * a[last] * a[last]);
            first = last - 1;
        } else {
            a[last - 1] = m[last - 1] / std::sqrt(s) + poly(kC2, u);
            phi = (s - 2 * m[last] * m[last] - 2 * m[last - 1] * m[last - 1]) /
                  (1 - 2 * a[last] * a[last] - 2 * a[last - 1] * a[last - 1]);
            first = last - 2;
        }
        for (std::size_t i = size / 2; i <= first; ++i) a[i] = m[i] / std::sqrt(phi);
    }

    // About the values' pivot, never about a mean rounded at their location.
    const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(x);
    double ss = 0;
    for (double v : x) ss += moments.deviation(v) * moments.deviation(v);
    if (!(ss > 0)) return std::nullopt;
    // sum a_i x_(i) with a_i = -a_(n+1-i), paired so that a large common
    // offset cancels before it is weighted.
    double linear = 0;
    for (std::size_t i = 0; i < size / 2; ++i) linear += a[last - i] * (x[last - i] - x[i]);
    const double w = std::min(linear * linear / ss, 1.0);

    const double p = detail::shapiroWilkPValue(n, w);
    return NormalityTestResult{NormalityTestResult::Method::shapiroWilk, w, p, n,
                               detail::makeReadiness(NormalityTestResult::Method::shapiroWilk, p, n)};
}

std::optional<NormalityTestResult> lillieforsOfSorted(const std::vector<double>& x) {
    const auto n = static_cast<std::int64_t>(x.size());
    if (n < 4) return std::nullopt;
    // Equal values can leave a standard deviation of a few ulps (their mean
    // need not round back to the value); they have no spread to test.
    if (x.front() == x.back()) return std::nullopt;
    // Deviations about the values' pivot, never about a mean rounded at their
    // location: 1e13 + x gives the D of x.
    const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(x);
    const double sd = std::sqrt(moments.variance(true).value_or(0.0));
    if (!(sd > 0)) return std::nullopt;

    const double dn = static_cast<double>(n);
    double d = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double f = standardNormalCDF(moments.deviation(x[i]) / sd);
        d = std::max({d, std::abs(static_cast<double>(i + 1) / dn - f), std::abs(f - static_cast<double>(i) / dn)});
    }
    const double p = detail::lillieforsPValue(d, n);
    return NormalityTestResult{NormalityTestResult::Method::lillieforsKS, d, p, n,
                               detail::makeReadiness(NormalityTestResult::Method::lillieforsKS, p, n)};
}

// A result with the infinite values it left out named.
std::optional<NormalityTestResult> naming(std::optional<NormalityTestResult> result, std::int64_t infinite) {
    if (!result || infinite == 0) return result;
    result->readiness.issues.push_back(
        {AnalysisReadinessStatus::caution, DescriptiveStatistics::infiniteValuesSentence(infinite)});
    result->readiness.status = AnalysisReadiness::overallStatus(result->readiness.issues);
    return result;
}

} // namespace

std::optional<NormalityTestResult> shapiroWilk(std::span<const double> values) {
    const FiniteSorted x = finiteSortedScaled(values);
    return naming(shapiroWilkOfSorted(x.values), x.infinite);
}

std::optional<NormalityTestResult> lillieforsKS(std::span<const double> values) {
    const FiniteSorted x = finiteSortedScaled(values);
    return naming(lillieforsOfSorted(x.values), x.infinite);
}

NormalityReport report(std::span<const double> values) {
    const FiniteSorted x = finiteSortedScaled(values);
    return {naming(shapiroWilkOfSorted(x.values), x.infinite), naming(lillieforsOfSorted(x.values), x.infinite)};
}

NormalityReport report(std::span<const std::optional<double>> values) {
    std::vector<double> present;
    present.reserve(values.size());
    for (const auto& value : values)
        if (value) present.push_back(*value);
    return report(present);
}

} // namespace vantrel::NormalityTests
