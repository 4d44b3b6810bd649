#pragma once

// The table of two parallel category columns that the chi-square test, the
// cross-tabulation and Fisher's test count: complete pairs under the category
// rule of CategoryColumns, categories in order of first appearance.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct ContingencyTable {
    // Tables beyond this many cells are not built (a label column chosen by
    // mistake must not allocate without bound).
    static constexpr std::int64_t kMaximumCells = 10'000'000;

    std::vector<std::string> rowLabels;
    std::vector<std::string> columnLabels;
    std::vector<std::vector<std::int64_t>> counts; // rows x columns
    std::vector<std::int64_t> rowTotals;
    std::vector<std::int64_t> columnTotals;
    std::int64_t total = 0; // complete pairs

    // Absent when the columns differ in length, no pair is complete or the
    // table would exceed kMaximumCells.
    static std::optional<ContingencyTable> of(std::span<const std::string> rowCategories,
                                              std::span<const std::string> columnCategories);
};

} // namespace vantrel
