#include "VantrelCore/stats/HomogeneityTests.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vantrel::GroupComparisonEngine {

namespace {

// True when a group's deviations differ only by rounding. Every group of two
// values, for one, has two equal deviations in exact arithmetic; computed,
// they may differ in the last bit, and a within-group sum of squares made of
// that noise would give an enormous F. Rounding in |x - centre| is bounded by
// a few ulps of the largest magnitude involved.
bool deviationsEqualUpToRounding(std::span<const double> values, std::span<const double> deviations, double centre) {
    const auto [low, high] = std::minmax_element(deviations.begin(), deviations.end());
    const double spread = *high - *low;
    if (spread == 0.0) return true;
    double scale = std::fabs(centre);
    for (double x : values) scale = std::max(scale, std::fabs(x));
    return spread <= 64.0 * std::numeric_limits<double>::epsilon() * scale;
}

} // namespace

std::optional<HomogeneityTestResult> leveneTest(std::span<const NamedNumericGroup> groups, LeveneCenter center) {
    // A ±∞ has no deviation from a centre: the test runs on the finite values
    // and its interpretation names those left out.
    std::int64_t infinite = 0;
    for (const NamedNumericGroup& group : groups)
        infinite += std::count_if(group.values.begin(), group.values.end(), [](double x) { return std::isinf(x); });
    if (infinite > 0) {
        std::vector<NamedNumericGroup> finite;
        finite.reserve(groups.size());
        for (const NamedNumericGroup& group : groups) {
            NamedNumericGroup kept{group.name, {}};
            for (const double x : group.values)
                if (!std::isinf(x)) kept.values.push_back(x);
            finite.push_back(std::move(kept));
        }
        std::optional<HomogeneityTestResult> result = leveneTest(finite, center);
        if (result) result->interpretation += " " + DescriptiveStatistics::infiniteValuesSentence(infinite);
        return result;
    }
    // Each group's deviations on a thread of its own, gathered in group order.
    struct Deviations {
        bool kept = false;
        bool onlyRounding = true;
        std::vector<double> absolute;
    };
    std::vector<Deviations> perGroup(groups.size());
    ThreadPool::parallelFor(groups.size(), [&](std::size_t g) {
        const NamedNumericGroup& group = groups[g];
        if (group.values.size() < 2) return;
        // Deviations are taken from the group's pivot first (its moments), so a
        // group of equal values has deviations of exactly 0 and values far
        // from zero keep their digits.
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(group.values);
        std::vector<double> fromPivot;
        fromPivot.reserve(group.values.size());
        for (double x : group.values) fromPivot.push_back(x - moments.pivot);
        const double centre = center == LeveneCenter::mean ? moments.offset : *DescriptiveStatistics::median(fromPivot);
        Deviations& out = perGroup[g];
        out.kept = true;
        out.absolute.reserve(group.values.size());
        for (double d : fromPivot) out.absolute.push_back(std::fabs(d - centre));
        out.onlyRounding = deviationsEqualUpToRounding(fromPivot, out.absolute, centre);
    });
    std::vector<std::vector<double>> deviations;
    bool onlyRounding = true;
    for (Deviations& group : perGroup) {
        if (!group.kept) continue;
        onlyRounding = onlyRounding && group.onlyRounding;
        deviations.push_back(std::move(group.absolute));
    }
    if (deviations.size() < 2 || onlyRounding) return std::nullopt;

    // Deviations that overflow to ∞ (finite values beyond half the range of
    // a double) would be left out by the ANOVA: no statistic, as for one
    // that is not finite.
    const std::optional<ANOVAResult> anova = GroupComparisonTests::oneWayANOVA(deviations);
    if (!anova || anova->infiniteLeftOut > 0 || !std::isfinite(anova->f) || std::isnan(anova->pValue))
        return std::nullopt;

    HomogeneityTestResult result;
    result.testName = std::string(displayName(center));
    result.statistic = anova->f;
    result.df1 = static_cast<double>(anova->dfBetween);
    result.df2 = static_cast<double>(anova->dfWithin);
    result.pValue = anova->pValue;
    if (result.pValue < 0.05) {
        result.interpretation = result.testName + " test suggests unequal variances (p < .05).";
        result.warningLevel = WarningLevel::caution;
    } else {
        result.interpretation = result.testName + " test does not flag unequal variances at p < .05.";
        result.warningLevel = WarningLevel::info;
    }
    return result;
}

std::vector<HomogeneityTestResult> homogeneityTests(std::span<const NamedNumericGroup> groups) {
    std::vector<HomogeneityTestResult> results;
    for (LeveneCenter center : allCases<LeveneCenter>())
        if (auto result = leveneTest(groups, center)) results.push_back(std::move(*result));
    return results;
}

} // namespace vantrel::GroupComparisonEngine
