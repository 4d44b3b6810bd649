#pragma once

// Contingency table of two category columns: counts, totals and the
// percentages of the grand total, within rows and within columns (0-100
// scale), with a readiness record that cautions about a single-category side
// and excluded pairs. No test. Pure; never throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct CrossTabResult {
    std::vector<std::string> rowLabels;    // first-seen order
    std::vector<std::string> columnLabels; // first-seen order
    std::vector<std::vector<std::int64_t>> counts;
    std::vector<std::int64_t> rowTotals;
    std::vector<std::int64_t> columnTotals;
    std::int64_t grandTotal = 0;
    std::vector<std::vector<double>> cellPercentages;
    std::vector<std::vector<double>> rowPercentages;    // each row sums to 100
    std::vector<std::vector<double>> columnPercentages; // each column sums to 100
    AnalysisReadiness readiness;

    bool operator==(const CrossTabResult&) const = default;
};

namespace CrossTabulation {

// No result for columns of different lengths, no complete pair, or a table
// beyond ContingencyTable::kMaximumCells.
std::optional<CrossTabResult> crosstab(std::span<const std::string> rowCategories,
                                       std::span<const std::string> columnCategories);

} // namespace CrossTabulation

} // namespace vantrel
