#pragma once

// Pearson chi-square test of independence of two category columns, with
// Cramér's V. No continuity correction, no residuals; no readiness record:
// data that do not allow the test give no result, and small expected counts
// give one warning sentence. Pure; never throws, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct ChiSquareResult {
    double statistic = 0;
    std::int64_t degreesOfFreedom = 0; // (r - 1)(c - 1)
    double pValue = 0;
    double cramersV = 0;
    std::vector<std::string> rowLabels;    // first-seen order
    std::vector<std::string> columnLabels; // first-seen order
    std::vector<std::vector<std::int64_t>> observed;
    std::vector<std::vector<double>> expected;
    std::vector<std::string> warnings; // empty, or the low-expected-count sentence

    bool operator==(const ChiSquareResult&) const = default;
};

namespace CategoricalTests {

// No result for columns of different lengths, no complete pair, fewer than two
// categories on either side, or a table beyond ContingencyTable::kMaximumCells.
std::optional<ChiSquareResult> chiSquare(std::span<const std::string> rowCategories,
                                         std::span<const std::string> columnCategories);

} // namespace CategoricalTests

} // namespace vantrel
