#include "VantrelCore/import/TableLimits.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {

constexpr std::int64_t kSaturated = std::numeric_limits<std::int64_t>::max();

// a x b + c for non-negative terms, saturating.
std::int64_t multiplyAdd(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (a < 0 || b < 0 || c < 0) return kSaturated;
    if (b != 0 && a > (kSaturated - c) / b) return kSaturated;
    return a * b + c;
}

std::string shape(std::int64_t rows, std::int64_t columns) {
    return numtext::integer(rows) + " rows \u00D7 " + numtext::integer(columns) + " columns";
}

std::string megabytes(std::int64_t bytes) { return numtext::integer(bytes / 1'000'000) + " MB"; }

bool passesCellLimit(const TableShape& s) {
    return (s.columns > 0 && s.rows > kMaximumCellCount / s.columns) || s.cells > kMaximumCellCount;
}

} // namespace

TableShape TableShape::rectangular(std::int64_t rows, std::int64_t columns, std::int64_t mismatchedRows) {
    return {rows, columns, multiplyAdd(rows, columns, 0), mismatchedRows};
}

std::int64_t TableShape::bytes() const {
    std::int64_t total = multiplyAdd(cells, kCellBytes, 0);
    total = multiplyAdd(rows, kRowBytes, total);
    total = multiplyAdd(columns, kColumnBytes, total);
    return multiplyAdd(mismatchedRows, kMismatchedRowBytes, total);
}

TableTooLargeError::TableTooLargeError(std::int64_t rows, std::int64_t columns)
    : UserFacingError("The file is too large to import: " + shape(rows, columns) + " exceed the limit of " +
                      numtext::integer(kMaximumCellCount) + " cells.") {}

TableTooLargeError TableTooLargeError::beyondMemory(std::int64_t rows, std::int64_t columns) {
    return TableTooLargeError("The file is too large to import: " + shape(rows, columns) +
                              " would need more than " + megabytes(kTableByteBudget) + " of memory.");
}

TableTooLargeError TableTooLargeError::beyondFile(std::int64_t rows, std::int64_t columns) {
    return TableTooLargeError("The file cannot be imported: it describes a table of " + shape(rows, columns) +
                              ", far more cells than the file holds.");
}

TableTooLargeError TableTooLargeError::textBeyondMemory(std::int64_t budgetBytes) {
    return TableTooLargeError("The file is too large to import: its text would need more than " +
                              megabytes(budgetBytes) + " of memory.");
}

TableTooLargeError TableTooLargeError::outOfMemory() {
    return TableTooLargeError("The file is too large to import: the memory it may use ran out while it was read.");
}

bool tableFits(const TableShape& s) { return !passesCellLimit(s) && s.bytes() <= kTableByteBudget; }

std::int64_t maximumRows(std::int64_t columns) {
    if (columns < 0) return 0;
    const std::int64_t columnBytes = multiplyAdd(columns, kColumnBytes, 0);
    if (columnBytes > kTableByteBudget) return 0;
    const std::int64_t byBytes = (kTableByteBudget - columnBytes) / (kRowBytes + columns * kCellBytes);
    return columns == 0 ? byBytes : std::min(byBytes, kMaximumCellCount / columns);
}

void checkTableSize(const TableShape& s) {
    if (passesCellLimit(s)) throw TableTooLargeError(s.rows, s.columns);
    if (s.bytes() > kTableByteBudget) throw TableTooLargeError::beyondMemory(s.rows, s.columns);
}

void checkTableSize(std::int64_t rows, std::int64_t columns) {
    checkTableSize(TableShape::rectangular(rows, columns));
}

void checkPadding(std::int64_t rows, std::int64_t columns, std::int64_t paddedCells, std::int64_t fileBytes) {
    const std::int64_t allowance = multiplyAdd(fileBytes, kPaddingPerFileByte, kPaddingAllowance);
    if (paddedCells > allowance || multiplyAdd(columns, kColumnBytes / kCellBytes, paddedCells) > allowance)
        throw TableTooLargeError::beyondFile(rows, columns);
}

} // namespace vantrel
