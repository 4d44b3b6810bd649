#pragma once

#include "VantrelCore/dataset/Table.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace vantrel {

// Builds a Table a cell at a time, straight into its one list of cells, so a
// reader never holds its rows twice (once as rows, once as the table).
class TableBuilder {
public:
    void reserve(std::size_t rows, std::size_t cells) {
        rowStarts_.reserve(rows + 1);
        cells_.reserve(cells);
    }

    // Adds a cell to the row being built, made from the arguments as Cell's constructors take them.
    template <typename... Args> Cell& addCell(Args&&... args) {
        return cells_.emplace_back(std::forward<Args>(args)...);
    }
    // Ends the row being built (a row may have no cells).
    void endRow() { rowStarts_.push_back(cells_.size()); }

    std::size_t rowCount() const noexcept { return rowStarts_.size() - 1; }

    // Pads every ended row to `width` cells with empty ones, in place: rows are
    // moved up from the last, so the list grows once and is never copied. Rows
    // must be at most `width` cells long.
    void padRows(std::size_t width);

    // The rows ended so far; cells of a row not ended are left out.
    Table build() && {
        cells_.resize(rowStarts_.back());
        return Table::adopt(nullptr, std::move(cells_), std::move(rowStarts_));
    }

private:
    std::vector<Cell> cells_;
    std::vector<std::size_t> rowStarts_{0};
};

} // namespace vantrel
