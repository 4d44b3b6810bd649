#pragma once

// The import diagnostics stored with every dataset.

#include "VantrelCore/dataset/Cell.hpp"
#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportRowSummaries.hpp"
#include "VantrelCore/dataset/SharedText.hpp"
#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/NumberParsing.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class ImportSourceKind { csv, xlsx, blank, unknown };
enum class ImportReadinessSeverity { warning, error };
enum class ImportReadinessIssueKind { emptyHeader, duplicateHeader, rowColumnMismatch };

template <> struct EnumTable<ImportSourceKind> {
    static constexpr EnumCase<ImportSourceKind> cases[] = {
        {ImportSourceKind::csv, "csv"},
        {ImportSourceKind::xlsx, "xlsx"},
        {ImportSourceKind::blank, "blank"},
        {ImportSourceKind::unknown, "unknown"},
    };
};

template <> struct EnumTable<ImportReadinessSeverity> {
    static constexpr EnumCase<ImportReadinessSeverity> cases[] = {
        {ImportReadinessSeverity::warning, "warning"},
        {ImportReadinessSeverity::error, "error"},
    };
};

template <> struct EnumTable<ImportReadinessIssueKind> {
    static constexpr EnumCase<ImportReadinessIssueKind> cases[] = {
        {ImportReadinessIssueKind::emptyHeader, "emptyHeader"},
        {ImportReadinessIssueKind::duplicateHeader, "duplicateHeader"},
        {ImportReadinessIssueKind::rowColumnMismatch, "rowColumnMismatch"},
    };
};

struct ImportReadinessIssue {
    ImportReadinessSeverity severity = ImportReadinessSeverity::warning;
    ImportReadinessIssueKind kind = ImportReadinessIssueKind::emptyHeader;
    std::string message;
    std::optional<std::int64_t> sourceRowNumber;
    std::optional<std::int64_t> columnIndex;
    std::optional<std::string> header;
    std::optional<std::int64_t> expectedColumnCount;
    std::optional<std::int64_t> actualColumnCount;
    bool operator==(const ImportReadinessIssue&) const = default;
};

struct ImportRowNormalizationReport {
    std::int64_t sourceRowNumber = 0;
    std::int64_t originalColumnCount = 0;
    std::int64_t normalizedColumnCount = 0;
    std::int64_t extraFieldCount = 0;
    std::int64_t paddedFieldCount = 0;

    // Computes the extra and padded counts from the found and normalised counts.
    static ImportRowNormalizationReport make(std::int64_t sourceRowNumber, std::int64_t originalColumnCount,
                                             std::int64_t normalizedColumnCount);
    bool hasColumnMismatch() const { return extraFieldCount >= 1 || paddedFieldCount >= 1; }
    bool operator==(const ImportRowNormalizationReport&) const = default;
};

// Marker text -> count. std::map keeps the stored form's keys sorted.
using MarkerCounts = std::map<std::string, std::int64_t>;

struct ImportColumnSummary {
    std::int64_t columnIndex = 0;
    std::string header;
    std::int64_t missingCount = 0;
    std::int64_t nonMissingCount = 0;
    std::int64_t uniqueNonMissingCount = 0;
    std::int64_t numericCount = 0;
    std::int64_t textCount = 0;
    MarkerCounts observedMissingMarkers;
    std::vector<SharedText> sampleValues;
    std::optional<NumericSummary> numericSummary;
    bool operator==(const ImportColumnSummary&) const = default;
};

struct ImportReadinessMetadata {
    ImportSourceKind sourceKind = ImportSourceKind::unknown;
    std::optional<std::string> worksheetName;
    std::int64_t expectedColumnCount = 0;
    std::int64_t rowCount = 0;
    std::int64_t columnCount = 0;
    std::int64_t totalCellCount = 0;
    std::int64_t missingCellCount = 0;
    std::int64_t nonMissingCellCount = 0;
    std::vector<std::string> missingValueMarkers;
    MarkerCounts observedMissingMarkers;
    ImportRowSummaries rowSummaries;
    std::vector<ImportColumnSummary> columnSummaries;
    std::vector<ImportReadinessIssue> issues;
    // What the file's reader noted for the user: the text encoding it fell
    // back to, values it changed or left out. Stored only when there are any.
    std::vector<std::string> notes;
    // The mark the file writes its decimals with, decided once at its import
    // from its cells; every later reading of a cell as a number reads with it
    // (ImportedDataset::numberColumn). Stored as "decimalMark"; a dataset
    // stored without it was read with the full stop, and still is.
    DecimalMark decimalMark = DecimalMark::point;

    bool hasStructuralWarnings() const { return !issues.empty(); }
    bool operator==(const ImportReadinessMetadata&) const = default;
};

// A reader's raw data row, before padding or cutting.
struct ImportSourceRow {
    std::int64_t sourceRowNumber = 0;
    std::vector<Cell> values;
};

} // namespace vantrel
