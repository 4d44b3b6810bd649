#include "VantrelCore/dataset/Table.hpp"

#include <algorithm>

namespace vantrel {

std::atomic<int> TableReads::counting_{0};
thread_local std::uint64_t TableReads::thisThread_ = 0;

Table::Table(std::vector<Row>&& rows) {
    std::size_t cells = 0;
    for (RowView row : rows) cells += row.size();
    reserve(rows.size(), cells);
    for (Row& row : rows) {
        push_back(std::move(row));
        Row().swap(row); // release as we go: the rows are not held twice
    }
    std::vector<Row>().swap(rows);
}

Table::Table(std::initializer_list<Row> rows) {
    for (const Row& row : rows) push_back(row);
}

Table::Table(const Table& other) : rowStarts_(other.rowStarts_), texts_(other.texts_) {
    TableReads::count(other.size());
    cells_.reserve(other.cells_.size());
    for (const Cell& cell : other.cells_) cells_.push_back(Cell::sharingBuffer(cell));
}

Table& Table::operator=(const Table& other) {
    if (this != &other) {
        Table copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Table Table::adopt(std::shared_ptr<const void> texts, std::vector<Cell> cells, std::vector<std::size_t> rowStarts) {
    Table table;
    table.texts_ = std::move(texts);
    table.cells_ = std::move(cells);
    table.rowStarts_ = std::move(rowStarts);
    if (table.rowStarts_.size() == 1) table.rowStarts_.clear();
    return table;
}

void Table::reserve(std::size_t rows, std::size_t cells) {
    rowStarts_.reserve(rows + 1);
    if (cells > 0) cells_.reserve(cells);
}

void Table::clear() noexcept {
    cells_.clear();
    rowStarts_.clear();
    texts_.reset();
}

void Table::assign(std::size_t rows, RowView row) {
    clear();
    reserve(rows, rows * row.size());
    for (std::size_t i = 0; i < rows; ++i) appendRow(row);
}

void Table::replaceRow(std::size_t row, Row cells) {
    const std::size_t begin = rowStarts_[row], end = rowStarts_[row + 1];
    const std::size_t common = std::min(cells.size(), end - begin);
    for (std::size_t i = 0; i < common; ++i) cells_[begin + i] = std::move(cells[i]);
    if (cells.size() > common)
        cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(end), std::make_move_iterator(cells.begin() + common),
                      std::make_move_iterator(cells.end()));
    else
        cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(begin + common),
                     cells_.begin() + static_cast<std::ptrdiff_t>(end));
    const std::ptrdiff_t change = static_cast<std::ptrdiff_t>(cells.size()) - static_cast<std::ptrdiff_t>(end - begin);
    for (std::size_t r = row + 1; r < rowStarts_.size(); ++r)
        rowStarts_[r] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(rowStarts_[r]) + change);
}

std::vector<Row> Table::toRows() const {
    std::vector<Row> rows;
    rows.reserve(size());
    for (RowView row : *this) rows.emplace_back(row.begin(), row.end());
    return rows;
}

bool operator==(RowView a, RowView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

bool operator==(const Table& a, const Table& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!std::equal(a[i].begin(), a[i].end(), b[i].begin(), b[i].end())) return false;
    return true;
}

bool operator==(const Table& a, const std::vector<Row>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

} // namespace vantrel
