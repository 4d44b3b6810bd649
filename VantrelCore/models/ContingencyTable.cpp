/*
 * Counts two parallel category columns into a table. CategoryColumns::code turns each complete
 * pair into a row code and a column code, with one label list per side, and the codes index the
 * count grid. The margins and the grand total are then summed from the grid, and the label lists
 * are moved in last.
 */
#include "VantrelCore/models/ContingencyTable.hpp"

#include "VantrelCore/models/CategoryColumns.hpp"

namespace vantrel {

std::optional<ContingencyTable> ContingencyTable::of(std::span<const std::string> rowCategories,
                                                     std::span<const std::string> columnCategories) {
    if (rowCategories.size() != columnCategories.size()) return std::nullopt;
    const std::span<const std::string> columns[] = {rowCategories, columnCategories};
    CategoryColumns::Coded coded = CategoryColumns::code(columns, rowCategories.size());
    if (coded.count() == 0) return std::nullopt;
    const auto r = static_cast<std::int64_t>(coded.labels[0].size());
    const auto c = static_cast<std::int64_t>(coded.labels[1].size());
    // For example, 5,000 row categories by 3,000 column categories makes 15,000,000 cells, which
    // exceeds the limit and gives no table.
    if (r * c > kMaximumCells) return std::nullopt;

    ContingencyTable table;
    table.counts.assign(static_cast<std::size_t>(r), std::vector<std::int64_t>(static_cast<std::size_t>(c), 0));
    const std::vector<std::int32_t>& rowOf = coded.codes[0];
    const std::vector<std::int32_t>& columnOf = coded.codes[1];
    // One pass over the coded pairs, not the input rows, so a row that CategoryColumns did not
    // code never reaches a cell.
    for (std::size_t i = 0; i < coded.count(); ++i) ++table.counts[rowOf[i]][columnOf[i]];
    table.rowTotals.assign(static_cast<std::size_t>(r), 0);
    table.columnTotals.assign(static_cast<std::size_t>(c), 0);
    for (std::int64_t i = 0; i < r; ++i)
        for (std::int64_t j = 0; j < c; ++j) {
            table.rowTotals[i] += table.counts[i][j];
            table.columnTotals[j] += table.counts[i][j];
        }
    // The grand total is the sum of the row totals, which equals the number of coded pairs.
    for (const std::int64_t t : table.rowTotals) table.total += t;
    // The labels are moved only after the counting loops, which read nothing but the codes.
    table.rowLabels = std::move(coded.labels[0]);
    table.columnLabels = std::move(coded.labels[1]);
    return table;
}

} // namespace vantrel
