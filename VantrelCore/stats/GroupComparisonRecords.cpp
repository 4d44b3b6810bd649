#include "VantrelCore/stats/GroupComparisonRecords.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel {
namespace {

struct LevelInfo {
    WarningLevel level;
    std::string_view raw;
    std::string_view display;
};

constexpr LevelInfo kLevels[] = {
    {WarningLevel::info, "info", "Info"},
    {WarningLevel::caution, "caution", "Caution"},
    {WarningLevel::serious, "serious", "Serious"},
};

struct MethodInfo {
    PostHocMethod method;
    std::string_view raw;
    std::string_view display;
};

constexpr MethodInfo kMethods[] = {
    {PostHocMethod::tukeyHSD, "tukey_hsd", "Tukey HSD"},
    {PostHocMethod::gamesHowell, "games_howell", "Games-Howell"},
    {PostHocMethod::holmPairwiseT, "holm_pairwise_t", "Holm pairwise t-tests"},
    {PostHocMethod::bonferroniPairwiseT, "bonferroni_pairwise_t", "Bonferroni pairwise t-tests"},
    {PostHocMethod::dunn, "dunn", "Dunn test"},
};

} // namespace

std::string_view rawValue(WarningLevel level) { return kLevels[static_cast<int>(level)].raw; }
std::string_view displayName(WarningLevel level) { return kLevels[static_cast<int>(level)].display; }

template <> std::optional<WarningLevel> fromRawValue<WarningLevel>(std::string_view text) {
    for (const auto& l : kLevels)
        if (l.raw == text) return l.level;
    return std::nullopt;
}

std::string_view rawValue(PostHocMethod method) { return kMethods[static_cast<int>(method)].raw; }
std::string_view displayName(PostHocMethod method) { return kMethods[static_cast<int>(method)].display; }

template <> std::optional<PostHocMethod> fromRawValue<PostHocMethod>(std::string_view text) {
    for (const auto& m : kMethods)
        if (m.raw == text) return m.method;
    return std::nullopt;
}

GroupSummary::GroupSummary(std::string label, std::span<const std::optional<double>> values)
    : groupLabel(std::move(label)) {
    // A value that is not a finite number counts as missing, like an empty cell.
    for (const auto& value : values) {
        if (value && std::isfinite(*value))
            validValues.push_back(*value);
        else
            ++missingN;
    }
    n = static_cast<std::int64_t>(validValues.size());
    mean = DescriptiveStatistics::mean(validValues);
    median = DescriptiveStatistics::median(validValues);
    variance = DescriptiveStatistics::variance(validValues, true);
    standardDeviation = DescriptiveStatistics::standardDeviation(validValues, true);
    standardError = DescriptiveStatistics::standardError(validValues);
    if (!validValues.empty()) {
        const auto [lo, hi] = std::ranges::minmax(validValues);
        minimum = lo;
        maximum = hi;
    }
    if (auto interval = DescriptiveStatistics::confidenceIntervalForMean(validValues, 0.95)) {
        confidenceIntervalLower = interval->lower;
        confidenceIntervalUpper = interval->upper;
    }
}

double GroupSummary::missingRate() const {
    const auto total = totalN();
    return total == 0 ? 0.0 : static_cast<double>(missingN) / static_cast<double>(total);
}

NamedNumericGroup GroupSummary::namedGroup() const { return NamedNumericGroup{groupLabel, validValues}; }

std::string PairwiseComparisonResult::id() const {
    std::string result = groupA;
    result += '-';
    result += groupB;
    result += '-';
    result += rawValue(method);
    return result;
}

std::string AssumptionWarning::id() const {
    std::string result(rawValue(level));
    result += '-';
    result += message;
    return result;
}

std::int64_t GroupComparisonAnalysisResult::validN() const {
    std::int64_t total = 0;
    for (const auto& summary : groupSummaries) total += summary.n;
    return total;
}

} // namespace vantrel

std::size_t std::hash<vantrel::WarningLevel>::operator()(vantrel::WarningLevel level) const noexcept {
    return std::hash<std::string_view>{}(vantrel::rawValue(level));
}

std::size_t std::hash<vantrel::PostHocMethod>::operator()(vantrel::PostHocMethod method) const noexcept {
    return std::hash<std::string_view>{}(vantrel::rawValue(method));
}
