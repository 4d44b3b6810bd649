#include "VantrelCore/prepare/BinnedVariableBuilder.hpp"

#include "VantrelCore/prepare/DerivedValueFormatter.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace vantrel::BinnedVariableBuilder {
namespace {

using DerivedValueFormatter::text;

const double* finiteValue(const std::optional<double>& entry) {
    return entry && std::isfinite(*entry) ? &*entry : nullptr;
}

// trunc of the quotient clamped into [0, k - 1] before it becomes an integer,
// so hi lands in the last group and a NaN (a width that underflowed to 0) in the first.
std::size_t groupIndex(double quotient, std::int64_t k) {
    const double group = std::trunc(quotient);
    if (!(group > 0)) return 0;
    return group >= static_cast<double>(k - 1) ? static_cast<std::size_t>(k - 1) : static_cast<std::size_t>(group);
}

std::vector<std::string> equalWidthLabels(const NumericColumn& values, std::int64_t k) {
    std::vector<std::string> labels(values.size());
    std::optional<double> lo, hi;
    for (const auto& entry : values) {
        if (const double* v = finiteValue(entry)) {
            lo = lo ? std::min(*lo, *v) : *v;
            hi = hi ? std::max(*hi, *v) : *v;
        }
    }
    if (!lo) return labels;
    if (*lo == *hi) {
        const std::string single = text(*lo);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i]) labels[i] = single; // a present non-finite value too
        return labels;
    }

    const auto groups = static_cast<double>(k);
    // hi - lo overflows only for a range across most of the doubles; the
    // width and the edges are then taken from values divided by k first.
    const bool overflows = !std::isfinite(*hi - *lo);
    const double width = overflows ? *hi / groups - *lo / groups : (*hi - *lo) / groups;
    const auto edge = [&](std::int64_t j) {
        if (j == k) return *hi;
        const auto steps = static_cast<double>(j);
        return overflows ? *lo / groups * (groups - steps) + *hi / groups * steps : *lo + width * steps;
    };
    std::vector<std::string> groupLabels;
    for (std::int64_t j = 0; j < k; ++j) groupLabels.push_back(text(edge(j)) + " to " + text(edge(j + 1)));

    for (std::size_t i = 0; i < values.size(); ++i) {
        const double* v = finiteValue(values[i]);
        if (!v) continue;
        const double quotient = overflows ? (*v / groups - *lo / groups) / (width / groups) : (*v - *lo) / width;
        labels[i] = groupLabels[groupIndex(quotient, k)];
    }
    return labels;
}

std::vector<std::string> quantileLabels(const NumericColumn& values, std::int64_t k) {
    std::vector<std::string> labels(values.size());
    std::vector<std::pair<double, std::size_t>> sorted; // (value, position)
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const double* v = finiteValue(values[i])) sorted.emplace_back(*v, i);
    if (sorted.empty()) return labels;
    // Finite values only, so plain less-than is a total order; equal values keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const std::size_t n = sorted.size();
    const std::size_t g = std::min<std::size_t>(n, static_cast<std::size_t>(k));
    for (std::size_t start = 0; start < n;) {
        const std::size_t group = start * g / n;
        std::size_t end = start;
        while (end < n && end * g / n == group) ++end;
        const std::string label = "Q" + numtext::integer(static_cast<std::int64_t>(group) + 1) + ": " +
                                  text(sorted[start].first) + " to " + text(sorted[end - 1].first);
        for (std::size_t i = start; i < end; ++i) labels[sorted[i].second] = label;
        start = end;
    }
    return labels;
}

} // namespace

std::vector<std::string> textValues(const NumericColumn& values, BinningMethod method, std::int64_t binCount) {
    const std::int64_t k = std::clamp<std::int64_t>(binCount, 2, 10);
    return method == BinningMethod::equalWidth ? equalWidthLabels(values, k) : quantileLabels(values, k);
}

} // namespace vantrel::BinnedVariableBuilder
