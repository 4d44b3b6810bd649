#pragma once

#include "VantrelCore/dataset/Cell.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// One row as a reader builds it.
using Row = std::vector<Cell>;
// One row of a Table: its cells, in place.
using RowView = std::span<const Cell>;
using MutableRowView = std::span<Cell>;

// How many rows of any table this thread has read (a row taken by index or
// through an iterator, each row of a table copied), counted while some
// TableReads lives: tests check with it that a thread's work does not grow
// with the data. When none lives a row read costs one relaxed load more.
class TableReads {
public:
    // Counts on the thread that makes it, from now.
    TableReads() noexcept : start_(thisThread_) { counting_.fetch_add(1, std::memory_order_relaxed); }
    ~TableReads() { counting_.fetch_sub(1, std::memory_order_relaxed); }
    TableReads(const TableReads&) = delete;
    TableReads& operator=(const TableReads&) = delete;

    // The rows this thread has read since; asked on that thread.
    std::uint64_t rows() const noexcept { return thisThread_ - start_; }

    static void count(std::size_t rows) noexcept {
        if (counting_.load(std::memory_order_relaxed) > 0) [[unlikely]]
            thisThread_ += rows;
    }

private:
    static std::atomic<int> counting_;
    static thread_local std::uint64_t thisThread_;
    std::uint64_t start_;
};

// The rows of an imported table, every cell in one contiguous list and the
// rows as ranges of it (a row may be shorter or longer than another). Long
// texts of a parsed file borrow from the file's own buffer, those of other
// readers from one TextArena; the table keeps either alive, so a large import
// makes no allocation per row or per cell.
// Reads like a list of rows: rows[i][j] is a Cell.
class Table {
public:
    Table() = default;
    Table(std::vector<Row>&& rows);           // NOLINT: implicit, rows as readers build them
    Table(const std::vector<Row>& rows) : Table(std::vector<Row>(rows)) {} // NOLINT
    Table(std::initializer_list<Row> rows);   // NOLINT
    Table(const Table& other);
    Table& operator=(const Table& other);
    Table(Table&&) noexcept = default;
    Table& operator=(Table&&) noexcept = default;

    // Adopts cells laid out row after row; rowStarts holds each row's first
    // cell and, last, the cell count. Borrowed cells point into what `texts` holds.
    static Table adopt(std::shared_ptr<const void> texts, std::vector<Cell> cells, std::vector<std::size_t> rowStarts);

    std::size_t size() const noexcept { return rowStarts_.empty() ? 0 : rowStarts_.size() - 1; }
    bool empty() const noexcept { return size() == 0; }
    std::size_t cellCount() const noexcept { return cells_.size(); }
    // What borrowed cells point into (null when no cell borrows).
    const std::shared_ptr<const void>& texts() const noexcept { return texts_; }

    RowView operator[](std::size_t row) const noexcept {
        TableReads::count(1);
        return {cells_.data() + rowStarts_[row], rowStarts_[row + 1] - rowStarts_[row]};
    }
    MutableRowView operator[](std::size_t row) noexcept {
        TableReads::count(1);
        return {cells_.data() + rowStarts_[row], rowStarts_[row + 1] - rowStarts_[row]};
    }
    RowView front() const noexcept { return (*this)[0]; }
    RowView back() const noexcept { return (*this)[size() - 1]; }

    void reserve(std::size_t rows, std::size_t cells = 0);
    void push_back(Row&& row) { append(row.begin(), row.end(), true); }
    void push_back(const Row& row) { append(row.begin(), row.end(), false); }
    void appendRow(RowView row) { append(row.begin(), row.end(), false); }
    // A row made from the arguments, as Row's constructors take them.
    template <typename... Args> void emplace_back(Args&&... args) { push_back(Row(std::forward<Args>(args)...)); }
    void clear() noexcept;
    void assign(std::size_t rows, RowView row);
    // Gives one row other cells, also another number of them (a grid edit).
    void replaceRow(std::size_t row, Row cells);

    std::vector<Row> toRows() const;

    template <bool Const> class Iterator {
    public:
        using Owner = std::conditional_t<Const, const Table, Table>;
        using value_type = std::conditional_t<Const, RowView, MutableRowView>;
        using reference = value_type;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::random_access_iterator_tag;

        Iterator() = default;
        Iterator(Owner* table, std::size_t row) : table_(table), row_(row) {}
        reference operator*() const { return (*table_)[row_]; }
        reference operator[](difference_type n) const { return (*table_)[row_ + n]; }
        Iterator& operator++() { ++row_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++row_; return old; }
        Iterator& operator--() { --row_; return *this; }
        Iterator& operator+=(difference_type n) { row_ += n; return *this; }
        Iterator operator+(difference_type n) const { return {table_, row_ + n}; }
        difference_type operator-(const Iterator& other) const {
            return static_cast<difference_type>(row_) - static_cast<difference_type>(other.row_);
        }
        bool operator==(const Iterator& other) const { return row_ == other.row_; }
        auto operator<=>(const Iterator& other) const { return row_ <=> other.row_; }

    private:
        Owner* table_ = nullptr;
        std::size_t row_ = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }

    friend bool operator==(const Table& a, const Table& b);
    friend bool operator==(const Table& a, const std::vector<Row>& b);

private:
    template <typename It> void append(It first, It last, bool move) {
        if (rowStarts_.empty()) rowStarts_.push_back(0);
        for (; first != last; ++first) {
            if (move) cells_.push_back(std::move(*first));
            else cells_.push_back(*first);
        }
        rowStarts_.push_back(cells_.size());
    }

    std::vector<Cell> cells_;
    std::vector<std::size_t> rowStarts_; // empty, or one more than the rows
    std::shared_ptr<const void> texts_; // what borrowed cells point into
};

// Rows in place and rows as readers build them compare by their texts (found through Cell).
bool operator==(RowView a, RowView b);

} // namespace vantrel
