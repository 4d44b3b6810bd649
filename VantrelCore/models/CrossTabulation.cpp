/*
 * Cross-tabulates two category columns. ContingencyTable::of supplies the counts, margins and
 * labels, and each cell is then expressed as a percentage of the grand total, of its row total and
 * of its column total. A readiness record is filled with cautions and case counts, and the table's
 * vectors are finally moved into the result.
 */
#include "VantrelCore/models/CrossTabulation.hpp"

#include "VantrelCore/models/ContingencyTable.hpp"
#include "VantrelCore/support/NumberText.hpp"

namespace vantrel::CrossTabulation {

std::optional<CrossTabResult> crosstab(std::span<const std::string> rowCategories,
                                       std::span<const std::string> columnCategories) {
    auto table = ContingencyTable::of(rowCategories, columnCategories);
    // The check total < 1 also turns an empty table into no result, so grand is never zero below.
    if (!table || table->total < 1) return std::nullopt;
    const std::size_t r = table->rowLabels.size();
    const std::size_t c = table->columnLabels.size();

    CrossTabResult result;
    result.cellPercentages.assign(r, std::vector<double>(c, 0.0));
    // The row and column grids start as copies of the zero grid, so a cell whose row or column
    // total is zero keeps 0 instead of being divided by zero.
    result.rowPercentages = result.columnPercentages = result.cellPercentages;
    const auto grand = static_cast<double>(table->total);
    for (std::size_t i = 0; i < r; ++i)
        for (std::size_t j = 0; j < c; ++j) {
            const auto count = static_cast<double>(table->counts[i][j]);
            // For example, 3 of 12 complete pairs gives 25; if that cell's row total is 4, its row
            // percentage is 75.
            result.cellPercentages[i][j] = (count / grand) * 100;
            if (table->rowTotals[i] > 0)
                result.rowPercentages[i][j] = (count / static_cast<double>(table->rowTotals[i])) * 100;
            if (table->columnTotals[j] > 0)
                result.columnPercentages[i][j] = (count / static_cast<double>(table->columnTotals[j])) * 100;
        }

    using enum AnalysisReadinessStatus;
    AnalysisReadiness& readiness = result.readiness;
    if (r == 1 || c == 1)
        readiness.issues.push_back(
            {caution,
             "One variable has only a single observed category; the table has no cross dimension to compare."});
    // These are the input rows that did not become a complete pair. With 100 rows and 93 counted
    // pairs, the caution reads "7 pairs were excluded as missing."
    const auto excluded = static_cast<std::int64_t>(rowCategories.size()) - table->total;
    if (excluded >= 1)
        readiness.issues.push_back({caution, numtext::integer(excluded) + " pairs were excluded as missing."});
    // The status is derived from the issues, so it is set only after both cautions have been
    // considered.
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    readiness.minimumRequired =
        "at least one complete pair; at least two categories per variable for a cross comparison";
    readiness.totalRows = static_cast<std::int64_t>(rowCategories.size());
    readiness.validCases = table->total;
    // usableGroups counts every cell of the grid, including cells whose count is zero.
    readiness.usableGroups = static_cast<std::int64_t>(r * c);

    // The table is moved out only after every read of it above; grandTotal copies the plain
    // integer total.
    result.rowLabels = std::move(table->rowLabels);
    result.columnLabels = std::move(table->columnLabels);
    result.counts = std::move(table->counts);
    result.rowTotals = std::move(table->rowTotals);
    result.columnTotals = std::move(table->columnTotals);
    result.grandTotal = table->total;
    return result;
}

} // namespace vantrel::CrossTabulation
