/*
 * Builds one group's figures from its outcome cells and gives the record types their text
 * identifiers and hashes. The GroupSummary constructor sorts cells into finite values, infinities
 * and missing ones, moves the not-number count out of the missing count, and then computes every
 * descriptive figure from the finite values only. The rate methods divide a count by totalN, the
 * id methods join fields with '-', and the hash specialisations hash an enum's raw text.
 */
#include "VantrelCore/stats/GroupComparisonRecords.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel {

GroupSummary::GroupSummary(std::string label, std::span<const std::optional<double>> values, std::int64_t notNumbers)
    : groupLabel(std::move(label)) {
    // Only finite values enter a figure; NaN is missing, as R's NA.
    for (const auto& value : values) {
        // NaN is neither finite nor infinite, so it falls through to missing; e.g. cells 1, inf,
        // absent, NaN and 3 give the values 1 and 3, one infinity and two missing.
        if (value && std::isfinite(*value))
            validValues.push_back(*value);
        else if (value && std::isinf(*value))
            ++infiniteN;
        else
            ++missingN;
    }
    // The clamp keeps notNumberN within 0..missingN so missingN never goes negative; e.g. 5
    // not-numbers against 2 missing cells give 2 and 0.
    notNumberN = std::clamp<std::int64_t>(notNumbers, 0, missingN);
    missingN -= notNumberN;
    n = static_cast<std::int64_t>(validValues.size());
    mean = DescriptiveStatistics::mean(validValues);
    median = DescriptiveStatistics::median(validValues);
    variance = DescriptiveStatistics::variance(validValues, true);
    standardDeviation = DescriptiveStatistics::standardDeviation(validValues, true);
    standardError = DescriptiveStatistics::standardError(validValues);
    // Minimum and maximum are set only when there is a value.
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
    // A group with no rows has a rate of 0 instead of a division by zero.
    return total == 0 ? 0.0 : static_cast<double>(missingN) / static_cast<double>(total);
}

double GroupSummary::leftOutRate() const {
    const auto total = totalN();
    return total == 0 ? 0.0 : static_cast<double>(leftOutN()) / static_cast<double>(total);
}

NamedNumericGroup GroupSummary::namedGroup() const { return NamedNumericGroup{groupLabel, validValues}; }

// Joins groupA, groupB and the method's raw text with '-'.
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

// Hashes the raw text of the level, so the hash follows the same text rawValue returns.
std::size_t std::hash<vantrel::WarningLevel>::operator()(vantrel::WarningLevel level) const noexcept {
    return std::hash<std::string_view>{}(vantrel::rawValue(level));
}

std::size_t std::hash<vantrel::PostHocMethod>::operator()(vantrel::PostHocMethod method) const noexcept {
    return std::hash<std::string_view>{}(vantrel::rawValue(method));
}
