/*
 * Builds the contingency table of the two columns and sums Pearson's statistic over the cells,
 * using expected counts R_i·C_j / N. The table's labels and counts are then moved into the result.
 */
#include "VantrelCore/models/CategoricalTests.hpp"

#include "VantrelCore/models/ContingencyTable.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::CategoricalTests {

std::optional<ChiSquareResult> chiSquare(std::span<const std::string> rowCategories,
                                         std::span<const std::string> columnCategories) {
    auto table = ContingencyTable::of(rowCategories, columnCategories);
    if (!table) return std::nullopt;
    const std::size_t r = table->rowLabels.size();
    const std::size_t c = table->columnLabels.size();
    // A table with a single row or column has no association to test.
    if (r < 2 || c < 2 || table->total < 1) return std::nullopt;

    ChiSquareResult result;
    const auto N = static_cast<double>(table->total);
    std::int64_t low = 0;
    result.expected.assign(r, std::vector<double>(c));
    for (std::size_t i = 0; i < r; ++i)
        for (std::size_t j = 0; j < c; ++j) {
            // The product of the margins in integers (at most N² < 2^63 for
            // any table that fits in memory), the quotient in doubles.
            const double e = static_cast<double>(table->rowTotals[i] * table->columnTotals[j]) / N;
            result.expected[i][j] = e;
            // Cells with an expected count under 5 are only counted here, for the warning.
            if (e < 5) ++low;
            // A zero expected count would divide by zero, so such a cell adds nothing.
            if (e > 0) {
                const double d = static_cast<double>(table->counts[i][j]) - e;
                result.statistic += d * d / e;
            }
        }
    result.degreesOfFreedom = static_cast<std::int64_t>((r - 1) * (c - 1));
    const double m = static_cast<double>(std::min(r, c) - 1);
    // V = √(χ² / (N·(min(r, c) - 1))); a 2×3 table with N = 100 and χ² = 9 gives V = 0.3.
    result.cramersV = m * N > 0 ? std::sqrt(result.statistic / (m * N)) : 0.0;
    result.pValue =
        MathDistributions::chiSquareRightTailPValue(result.statistic, static_cast<double>(result.degreesOfFreedom));
    if (low >= 1)
        result.warnings.push_back(numtext::integer(low) +
                                  " expected cells are below 5; interpret the chi-square result cautiously.");
    // The table is moved out last, once its counts and totals are no longer read above.
    result.rowLabels = std::move(table->rowLabels);
    result.columnLabels = std::move(table->columnLabels);
    result.observed = std::move(table->counts);
    return result;
}

} // namespace vantrel::CategoricalTests
