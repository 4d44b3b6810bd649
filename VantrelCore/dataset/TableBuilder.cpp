#include "VantrelCore/dataset/TableBuilder.hpp"

namespace vantrel {

void TableBuilder::padRows(std::size_t width) {
    const std::size_t rows = rowCount();
    cells_.resize(rowStarts_.back()); // a row not ended is dropped
    cells_.resize(rows * width);
    // Row r moves from rowStarts_[r] to r * width, never down: each row is at
    // most `width` long, so a destination holds no cell still to be moved.
    for (std::size_t r = rows; r-- > 0;) {
        const std::size_t from = rowStarts_[r], length = rowStarts_[r + 1] - from, to = r * width;
        if (to != from)
            for (std::size_t k = length; k-- > 0;) cells_[to + k] = std::move(cells_[from + k]);
        for (std::size_t k = length; k < width; ++k) cells_[to + k] = Cell();
        rowStarts_[r + 1] = to + width;
    }
}

} // namespace vantrel
