#include "VantrelCore/survey/SurveyDescriptives.hpp"

#include "VantrelCore/survey/SurveySample.hpp"
#include "VantrelCore/survey/WeightScaling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vantrel::SurveyDescriptives {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Whole weights below 2^53 are exact as written; others may carry the
// rounding of their decimal forms.
constexpr double kExactWholeLimit = 9007199254740992.0;

// The usable pairs with their weights divided by a power of two
// (survey::WeightScale): exact, and no sum of weights can overflow. `unit` is
// one weight unit of the caller's in those terms, so W > 1 reads W > unit.
struct Pairs {
    std::vector<std::pair<double, double>> items; // (value, scaled weight)
    survey::CompensatedSum total;                 // of the scaled weights
    double W = 0;                                 // its value
    double unit = 1;
    survey::WeightScale scale;
    bool wholeWeights = true; // every weight a whole number below 2^53
    bool refused = false;     // a weight is not finite: no figure at all

    double sumOfWeights() const {
        return refused ? std::numeric_limits<double>::quiet_NaN() : scale.original(W);
    }
};

std::int64_t notFinite(std::span<const double> weights) {
    return std::count_if(weights.begin(), weights.end(), [](double w) { return !std::isfinite(w); });
}

Pairs usablePairs(std::span<const double> values, std::span<const double> weights) {
    Pairs pairs;
    if (values.size() != weights.size()) return pairs;
    // A weight that is not finite (too large to hold, or not a number) leaves
    // the sample unweighable: the figures of the other rows would be those of
    // another sample, so none is given (weightRefusal says why).
    if (notFinite(weights) > 0) {
        pairs.refused = true;
        return pairs;
    }
    std::vector<double> kept;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i]) && std::isfinite(weights[i]) && weights[i] > 0) {
            pairs.items.emplace_back(values[i], weights[i]);
            kept.push_back(weights[i]);
            pairs.wholeWeights =
                pairs.wholeWeights && weights[i] < kExactWholeLimit && weights[i] == std::floor(weights[i]);
        }
    if (pairs.items.empty()) return pairs;
    pairs.scale = survey::WeightScale::of(kept);
    for (auto &[x, w] : pairs.items) {
        w = pairs.scale.scaled(w);
        pairs.total.add(w);
    }
    pairs.W = pairs.total.value();
    pairs.unit = pairs.scale.scaled(1.0);
    return pairs;
}

// The weighted mean, taken about a pivot (survey::PivotedRatio) so values far
// from zero beside their spread keep their digits and no sum overflows;
// absent when the mean itself is not finite. Every moment about the mean is
// taken through its `residual`, x - mean in the digits x has, never about the
// rounded mean, so no moment depends on where the values lie.
std::optional<survey::PivotedRatio> meanRatio(const Pairs &pairs) {
    std::vector<double> x, w;
    std::vector<std::size_t> rows;
    for (const auto &[value, weight] : pairs.items) {
        rows.push_back(x.size());
        x.push_back(value);
        w.push_back(weight);
    }
    const survey::PivotedRatio ratio = survey::PivotedRatio::of(w, x, {}, rows);
    if (!std::isfinite(ratio.value())) return std::nullopt;
    return ratio;
}

std::optional<double> weightedMean(const Pairs &pairs) {
    const auto ratio = meanRatio(pairs);
    if (!ratio) return std::nullopt;
    return ratio->value();
}

// Divisor W - 1 in the caller's units; absent when W <= 1 or the variance is
// beyond the range of a double.
std::optional<double> varianceOf(const Pairs &pairs) {
    if (!(pairs.W > pairs.unit)) return std::nullopt;
    const std::optional<survey::PivotedRatio> m = meanRatio(pairs);
    if (!m) return std::nullopt;
    double squares = 0;
    for (const auto &[x, w] : pairs.items) {
        const double d = m->residual(x);
        squares += w * d * d;
    }
    const double v = squares / (pairs.W - pairs.unit);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// The running weight less the target p x W, with both sums held as
// compensated pairs and p x W formed exactly, so the comparison adds no
// rounding of its own: a small weight beside large ones still tips it.
double excess(const survey::CompensatedSum &running, double p, const survey::CompensatedSum &W) {
    const double high = p * W.sum;
    const double low = std::fma(p, W.sum, -high) + p * W.carry;
    return (running.sum - high) + (running.carry - low);
}

// The value of the first sorted pair whose running weight reaches p x W
// (less `allowance`), or with `past`, exceeds it by more than `allowance`;
// the last value when none does.
double firstReaching(const Pairs &pairs, double p, double allowance, bool past) {
    survey::CompensatedSum running;
    for (const auto &[x, w] : pairs.items) {
        running.add(w);
        const double d = excess(running, p, pairs.total);
        if (past ? d > allowance : d >= -allowance) return x;
    }
    return pairs.items.back().first;
}

} // namespace

std::optional<std::string> weightRefusal(std::span<const double> weights) {
    return survey::WeightCount{.notFinite = notFinite(weights)}.refusal();
}

std::vector<AnalysisReadinessIssue> leftOut(std::span<const double> values, std::span<const double> weights) {
    if (values.size() != weights.size() || notFinite(weights) > 0) return {};
    survey::WeightCount count;
    std::int64_t infinite = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i])) continue; // missing
        if (weights[i] == 0) ++count.zeroOrMissing;
        else if (weights[i] < 0) ++count.negative;
        else if (std::isinf(values[i])) ++infinite;
    }
    std::vector<AnalysisReadinessIssue> issues = count.notes();
    if (infinite > 0) issues.push_back(AnalysisReadiness::infiniteRowsIssue(infinite));
    return issues;
}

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
    const survey::PivotedRatio m = *meanRatio(pairs);
    double cubes = 0;
    for (const auto &[x, w] : pairs.items) cubes += w * std::pow(m.residual(x) / s, 3);
    // W / ((W - 1)(W - 2)) x sum of w z^3, in the scaled weights.
    const double skew = pairs.W / ((pairs.W - pairs.unit) * (pairs.W - 2 * pairs.unit)) * cubes;
    if (!std::isfinite(skew)) return std::nullopt;
    return skew;
}

std::optional<double> quantile(std::span<const double> values, std::span<const double> weights, double p) {
    if (!(p >= 0 && p <= 1)) return std::nullopt;
    Pairs pairs = usablePairs(values, weights);
    if (pairs.items.empty()) return std::nullopt;
    // Values are finite here, so the order is total.
    std::stable_sort(pairs.items.begin(), pairs.items.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The running weights and W are exact for whole weights and within a
    // few units of rounding otherwise, so the comparison allows only for the
    // rounding the inputs can carry from their decimal forms: that of the
    // weights unless they are whole below 2^53, and that of p unless it is
    // one half. The allowance is relative to the target, and no larger than
    // that rounding, so a weight far smaller than the others still moves the
    // answer.
    const double target = p * pairs.W;
    const double allowance = ((pairs.wholeWeights ? 0 : 2 * kEpsilon) + (p == 0.5 ? 0 : kEpsilon / 2)) * target;
    if (p == 0.5) {
        // Where the running weight reaches exactly half of W, the median lies
        // between that value and the next one: their average, as for an even
        // count of equal weights.
        const double lower = firstReaching(pairs, p, allowance, false);
        const double upper = firstReaching(pairs, p, allowance, true);
        const double sum = lower + upper;
        return std::isfinite(sum) ? sum / 2 : lower / 2 + upper / 2;
    }
    return firstReaching(pairs, p, allowance, false);
}

std::optional<double> median(std::span<const double> values, std::span<const double> weights) {
    return quantile(values, weights, 0.5);
}

} // namespace vantrel::SurveyDescriptives
