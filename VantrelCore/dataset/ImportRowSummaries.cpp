#include "VantrelCore/dataset/ImportRowSummaries.hpp"

#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/support/Cancellation.hpp"

#include <algorithm>
#include <limits>

namespace vantrel {

ImportRowSummaries::ImportRowSummaries(std::initializer_list<ImportRowSummary> rows) {
    reserve(rows.size());
    for (const ImportRowSummary& row : rows) push_back(row);
}

ImportRowSummaries::ImportRowSummaries(const std::vector<ImportRowSummary>& rows) {
    reserve(rows.size());
    for (const ImportRowSummary& row : rows) push_back(row);
}

ImportRowSummary ImportRowSummaries::operator[](std::size_t index) const {
    if (whole_) return rows_[index];
    const Compact& c = compact_[index];
    ImportRowSummary row;
    row.dataRowIndex = static_cast<std::int64_t>(index) + 1;
    row.sourceRowNumber = c.sourceRowNumber;
    row.missingCount = c.missingCount;
    row.nonMissingCount = width_ - row.missingCount;
    const auto report = ImportRowNormalizationReport::make(c.sourceRowNumber, c.originalColumnCount, width_);
    row.originalColumnCount = report.originalColumnCount;
    row.normalizedColumnCount = report.normalizedColumnCount;
    row.extraFieldCount = report.extraFieldCount;
    row.paddedFieldCount = report.paddedFieldCount;
    return row;
}

void ImportRowSummaries::reserve(std::size_t rows) {
    if (whole_) rows_.reserve(rows);
    else compact_.reserve(rows);
}

bool ImportRowSummaries::follows(std::size_t index, const ImportRowSummary& row) const noexcept {
    constexpr std::int64_t kMost = std::numeric_limits<std::uint32_t>::max();
    const auto report = ImportRowNormalizationReport::make(row.sourceRowNumber, row.originalColumnCount, width_);
    return row.dataRowIndex == static_cast<std::int64_t>(index) + 1 && row.normalizedColumnCount == width_ &&
           row.missingCount >= 0 && row.missingCount <= kMost && row.originalColumnCount >= 0 &&
           row.originalColumnCount <= kMost && row.nonMissingCount == width_ - row.missingCount &&
           row.extraFieldCount == report.extraFieldCount && row.paddedFieldCount == report.paddedFieldCount;
}

ImportRowSummaries::Compact ImportRowSummaries::compacted(const ImportRowSummary& row) noexcept {
    return {row.sourceRowNumber, static_cast<std::uint32_t>(row.missingCount),
            static_cast<std::uint32_t>(row.originalColumnCount)};
}

void ImportRowSummaries::push_back(const ImportRowSummary& row) {
    if (!whole_ && width_ < 0) width_ = row.normalizedColumnCount;
    if (!whole_ && !follows(compact_.size(), row)) keepWhole();
    if (whole_) {
        rows_.push_back(row);
        return;
    }
    compact_.push_back(compacted(row));
}

void ImportRowSummaries::resize(std::size_t rows, std::int64_t width) {
    width_ = width;
    Cancellation::resizeInPieces(compact_, rows, "row summaries");
}

bool ImportRowSummaries::setFollowing(std::size_t index, const ImportRowSummary& row) noexcept {
    if (whole_ || !follows(index, row)) return false;
    compact_[index] = compacted(row);
    return true;
}

void ImportRowSummaries::set(std::size_t index, const ImportRowSummary& row) {
    if (setFollowing(index, row)) return;
    keepWhole();
    rows_[index] = row;
}

void ImportRowSummaries::keepWhole() {
    if (whole_) return;
    std::vector<ImportRowSummary> rows;
    rows.reserve(std::max(compact_.capacity(), compact_.size()));
    for (std::size_t i = 0; i < compact_.size(); ++i) rows.push_back((*this)[i]);
    rows_ = std::move(rows);
    std::vector<Compact>().swap(compact_);
    whole_ = true;
}

bool operator==(const ImportRowSummaries& a, const ImportRowSummaries& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace vantrel
