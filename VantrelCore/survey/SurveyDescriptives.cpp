#include "VantrelCore/survey/SurveyDescriptives.hpp"

#include "VantrelCore/survey/WeightScaling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vantrel::SurveyDescriptives {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The usable pairs with their weights divided by a power of two
// (survey::WeightScale): exact, and no sum of weights can overflow. `unit` is
// one weight unit of the caller's in those terms, so W > 1 reads W > unit;
// `scale` multiplies a scaled sum back.
struct Pairs {
    std::vector<std::pair<double, double>> items; // (value, scaled weight)
    double W = 0;                                 // sum of the scaled weights
    double unit = 1;
    double scale = 1;

    double sumOfWeights() const { return W * scale; }
};

Pairs usablePairs(std::span<const double> values, std::span<const double> weights) {
    Pairs pairs;
    if (values.size() != weights.size()) return pairs;
    std::vector<double> kept;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i]) && std::isfinite(weights[i]) && weights[i] > 0) {
            pairs.items.emplace_back(values[i], weights[i]);
            kept.push_back(weights[i]);
        }
    if (pairs.items.empty()) return pairs;
    const survey::WeightScale scale = survey::WeightScale::of(kept);
    survey::CompensatedSum W;
    for (auto &[x, w] : pairs.items) {
        w = scale.scaled(w);
        W.add(w);
    }
    pairs.W = W.value();
    pairs.unit = scale.scaled(1.0);
    pairs.scale = std::ldexp(1.0, scale.exponent);
    return pairs;
}

// The weighted mean, with the values also divided by a power of two that
// brings the largest to [0.5, 1), so no product or sum overflows; absent
// when the mean itself is not finite.
std::optional<double> weightedMean(const Pairs &pairs) {
    double largest = 0;
    for (const auto &[x, w] : pairs.items) largest = std::max(largest, std::abs(x));
    int exponent = 0;
    std::frexp(largest, &exponent);
    double sum = 0;
    for (const auto &[x, w] : pairs.items) sum += w * std::ldexp(x, -exponent);
    const double mean = std::ldexp(sum / pairs.W, exponent);
    if (!std::isfinite(mean)) return std::nullopt;
    return mean;
}

// Divisor W - 1 in the caller's units; absent when W <= 1 or the variance is
// beyond the range of a double.
std::optional<double> varianceOf(const Pairs &pairs) {
    if (!(pairs.W > pairs.unit)) return std::nullopt;
    const std::optional<double> m = weightedMean(pairs);
    if (!m) return std::nullopt;
    double squares = 0;
    for (const auto &[x, w] : pairs.items) squares += w * (x - *m) * (x - *m);
    const double v = squares / (pairs.W - pairs.unit);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// The value of the first sorted pair whose running weight reaches target;
// the last value when none does.
double firstReaching(const std::vector<std::pair<double, double>> &sorted, double target) {
    survey::CompensatedSum running;
    for (const auto &[x, w] : sorted) {
        running.add(w);
        if (running.value() >= target) return x;
    }
    return sorted.back().first;
}

} // namespace

double sumOfWeights(std::span<const double> values, std::span<const double> weights) {
    return usablePairs(values, weights).sumOfWeights();
}

std::optional<double> mean(std::span<const double> values, std::span<const double> weights) {
    const Pairs pairs = usablePairs(values, weights);
    if (pairs.items.empty()) return std::nullopt;
    return weightedMean(pairs);
}

std::optional<double> variance(std::span<const double> values, std::span<const double> weights) {
    return varianceOf(usablePairs(values, weights));
}

std::optional<double> standardDeviation(std::span<const double> values, std::span<const double> weights) {
    const std::optional<double> v = variance(values, weights);
    if (!v) return std::nullopt;
    return std::sqrt(*v);
}

std::optional<double> skewness(std::span<const double> values, std::span<const double> weights) {
    const Pairs pairs = usablePairs(values, weights);
    if (!(pairs.W > 2 * pairs.unit)) return std::nullopt;
    const std::optional<double> v = varianceOf(pairs);
    const double s = v ? std::sqrt(*v) : 0;
    if (!(s > 0)) return std::nullopt;
    const double m = *weightedMean(pairs);
    double cubes = 0;
    for (const auto &[x, w] : pairs.items) cubes += w * std::pow((x - m) / s, 3);
    // W / ((W - 1)(W - 2)) x sum of w z^3, in the scaled weights.
    const double skew = pairs.W / ((pairs.W - pairs.unit) * (pairs.W - 2 * pairs.unit)) * cubes;
    if (!std::isfinite(skew)) return std::nullopt;
    return skew;
}

std::optional<double> quantile(std::span<const double> values, std::span<const double> weights, double p) {
    if (!(p >= 0 && p <= 1)) return std::nullopt;
    Pairs pairs = usablePairs(values, weights);
    if (pairs.items.empty()) return std::nullopt;
    std::vector<std::pair<double, double>> &sorted = pairs.items;
    // Values are finite here, so the order is total.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The running sums and W are within a few units of rounding of their
    // exact values, and p and the weights carry the rounding of their
    // decimal forms: a running weight that close to the target reaches it.
    // The allowance is relative to the target, so a weight far smaller than
    // the others still moves the answer.
    const double target = p * pairs.W;
    const double allowance = 16 * kEpsilon * target;
    if (p == 0.5) {
        // Where the running weight reaches exactly half of W, the median lies
        // between that value and the next one: their average, as for an even
        // count of equal weights.
        const double lower = firstReaching(sorted, target - allowance);
        const double upper = firstReaching(sorted, target + allowance);
        const double sum = lower + upper;
        return std::isfinite(sum) ? sum / 2 : lower / 2 + upper / 2;
    }
    return firstReaching(sorted, target - allowance);
}

std::optional<double> median(std::span<const double> values, std::span<const double> weights) {
    return quantile(values, weights, 0.5);
}

} // namespace vantrel::SurveyDescriptives
