#include "VantrelCore/dataset/ImportReadiness.hpp"

#include <algorithm>
#include <utility>

namespace vantrel {
namespace {

template <typename E, std::size_t N>
std::optional<E> lookup(const std::pair<E, std::string_view> (&table)[N], std::string_view text) {
    for (const auto& [value, raw] : table)
        if (raw == text) return value;
    return std::nullopt;
}

template <typename E, std::size_t N>
std::string_view rawOf(const std::pair<E, std::string_view> (&table)[N], E value) {
    for (const auto& [candidate, raw] : table)
        if (candidate == value) return raw;
    return {};
}

constexpr std::pair<ImportSourceKind, std::string_view> kSourceKinds[] = {
    {ImportSourceKind::csv, "csv"},
    {ImportSourceKind::xlsx, "xlsx"},
    {ImportSourceKind::blank, "blank"},
    {ImportSourceKind::unknown, "unknown"},
};

constexpr std::pair<ImportReadinessSeverity, std::string_view> kSeverities[] = {
    {ImportReadinessSeverity::warning, "warning"},
    {ImportReadinessSeverity::error, "error"},
};

constexpr std::pair<ImportReadinessIssueKind, std::string_view> kIssueKinds[] = {
    {ImportReadinessIssueKind::emptyHeader, "emptyHeader"},
    {ImportReadinessIssueKind::duplicateHeader, "duplicateHeader"},
    {ImportReadinessIssueKind::rowColumnMismatch, "rowColumnMismatch"},
};

} // namespace

std::string_view rawValue(ImportSourceKind value) { return rawOf(kSourceKinds, value); }
std::string_view rawValue(ImportReadinessSeverity value) { return rawOf(kSeverities, value); }
std::string_view rawValue(ImportReadinessIssueKind value) { return rawOf(kIssueKinds, value); }

template <> std::optional<ImportSourceKind> fromRawValue<ImportSourceKind>(std::string_view text) {
    return lookup(kSourceKinds, text);
}
template <> std::optional<ImportReadinessSeverity> fromRawValue<ImportReadinessSeverity>(std::string_view text) {
    return lookup(kSeverities, text);
}
template <> std::optional<ImportReadinessIssueKind> fromRawValue<ImportReadinessIssueKind>(std::string_view text) {
    return lookup(kIssueKinds, text);
}

ImportRowNormalizationReport ImportRowNormalizationReport::make(std::int64_t sourceRowNumber,
                                                                std::int64_t originalColumnCount,
                                                                std::int64_t normalizedColumnCount) {
    ImportRowNormalizationReport report;
    report.sourceRowNumber = sourceRowNumber;
    report.originalColumnCount = originalColumnCount;
    report.normalizedColumnCount = normalizedColumnCount;
    report.extraFieldCount = std::max<std::int64_t>(originalColumnCount - normalizedColumnCount, 0);
    report.paddedFieldCount = std::max<std::int64_t>(normalizedColumnCount - originalColumnCount, 0);
    return report;
}

} // namespace vantrel
