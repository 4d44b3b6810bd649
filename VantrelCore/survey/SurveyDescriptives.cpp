#include "VantrelCore/survey/SurveyDescriptives.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vantrel::SurveyDescriptives {

namespace {

struct Pairs {
    std::vector<std::pair<double, double>> items; // (value, weight)
    double W = 0;
};

Pairs usablePairs(std::span<const double> values, std::span<const double> weights) {
    Pairs pairs;
    if (values.size() != weights.size()) return pairs;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i]) && std::isfinite(weights[i]) && weights[i] > 0) {
            pairs.items.emplace_back(values[i], weights[i]);
            pairs.W += weights[i];
        }
    return pairs;
}

double weightedMean(const Pairs &pairs) {
    double sum = 0;
    for (const auto &[x, w] : pairs.items) sum += w * x;
    return sum / pairs.W;
}

std::optional<double> varianceOf(const Pairs &pairs) {
    if (!(pairs.W > 1)) return std::nullopt;
    const double m = weightedMean(pairs);
    double squares = 0;
    for (const auto &[x, w] : pairs.items) squares += w * (x - m) * (x - m);
    return squares / (pairs.W - 1);
}

// The value of the first sorted pair whose running weight reaches target;
// the last value when none does.
double firstReaching(const std::vector<std::pair<double, double>> &sorted, double target) {
    double running = 0;
    for (const auto &[x, w] : sorted) {
        running += w;
        if (running >= target) return x;
    }
    return sorted.back().first;
}

} // namespace

double sumOfWeights(std::span<const double> values, std::span<const double> weights) {
    return usablePairs(values, weights).W;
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
    if (!(pairs.W > 2)) return std::nullopt;
    const std::optional<double> v = varianceOf(pairs);
    const double s = v ? std::sqrt(*v) : 0;
    if (!(s > 0)) return std::nullopt;
    const double m = weightedMean(pairs);
    double cubes = 0;
    for (const auto &[x, w] : pairs.items) cubes += w * std::pow((x - m) / s, 3);
    return pairs.W / ((pairs.W - 1) * (pairs.W - 2)) * cubes;
}

std::optional<double> quantile(std::span<const double> values, std::span<const double> weights, double p) {
    if (!(p >= 0 && p <= 1)) return std::nullopt;
    Pairs pairs = usablePairs(values, weights);
    if (pairs.items.empty()) return std::nullopt;
    std::vector<std::pair<double, double>> &sorted = pairs.items;
    // Values are finite here, so the order is total.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const double W = pairs.W;
    // Running sums of weights in any units carry rounding; the allowance is
    // 1e-9 of the mean weight, so the rule does not depend on the weights'
    // scale.
    const double allowance = 1e-9 * W / static_cast<double>(sorted.size());
    if (p == 0.5) {
        // Where the running weight reaches exactly half of W, the median lies
        // between that value and the next one: their average, as for an even
        // count of equal weights.
        const double lower = firstReaching(sorted, W / 2 - allowance);
        const double upper = firstReaching(sorted, W / 2 + allowance);
        return (lower + upper) / 2;
    }
    return firstReaching(sorted, p * W - allowance);
}

std::optional<double> median(std::span<const double> values, std::span<const double> weights) {
    return quantile(values, weights, 0.5);
}

} // namespace vantrel::SurveyDescriptives
