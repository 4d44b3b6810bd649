#pragma once

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/dataset/TextArena.hpp"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// Builds a Table a cell at a time, straight into its one list of cells, so a
// reader never holds its rows twice (once as rows, once as the table), and
// its long texts in one arena rather than an allocation each.
class TableBuilder {
public:
    void reserve(std::size_t rows, std::size_t cells) {
        rowStarts_.reserve(rows + 1);
        cells_.reserve(cells);
    }

    // Adds an empty cell to the row being built.
    Cell& addCell() { return cells_.emplace_back(); }
    // Adds a cell holding a copy of `text` to the row being built; a text too
    // long for the cell itself goes to the table's arena.
    Cell& addCell(std::string_view text) {
        return cells_.emplace_back(
            Cell::borrowing(text.size() <= Cell::kInlineCapacity ? text : arena_->keep(text)));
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
        return Table::adopt(std::move(arena_), std::move(cells_), std::move(rowStarts_));
    }

private:
    std::shared_ptr<TextArena> arena_ = std::make_shared<TextArena>();
    std::vector<Cell> cells_;
    std::vector<std::size_t> rowStarts_{0};
};

} // namespace vantrel
