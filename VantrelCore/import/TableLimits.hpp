#pragma once

#include "VantrelCore/dataset/Cell.hpp"
#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>

namespace vantrel {

// No import builds a table of more cells than this, whatever the file claims.
inline constexpr std::int64_t kMaximumCellCount = 100'000'000;

// What an imported table costs in memory, counted before it is built, from
// what it holds: each cell is one Cell in the table's one list (a parsed file's
// long texts borrow from the file's own buffer, which is read before the count
// and costs nothing more); each row its range in that list, its normalisation
// report while importing and its row summary in the import diagnostics; each
// column its variable, scan and column summary; and each row whose field count
// differs from the header, that row's readiness issue.
inline constexpr std::int64_t kCellBytes = sizeof(Cell);
inline constexpr std::int64_t kRowBytes =
    sizeof(std::size_t) + sizeof(ImportRowNormalizationReport) + ImportRowSummaries::kCompactRowBytes;
inline constexpr std::int64_t kColumnBytes = 2048;
inline constexpr std::int64_t kMismatchedRowBytes = 256;
// A table may cost what the cell limit allows at 16 bytes a cell.
inline constexpr std::int64_t kTableByteBudget = kMaximumCellCount * 16;

// Cells a reader adds that the file does not hold (short rows padded, gaps
// between far-apart cells, absent keys) may not pass this allowance plus so
// many per byte of the file: a small file cannot ask for a huge empty table.
inline constexpr std::int64_t kPaddingAllowance = 16 * 1024 * 1024;
inline constexpr std::int64_t kPaddingPerFileByte = 16;

struct TableShape {
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    std::int64_t cells = 0; // the cells stored: rows x columns once every row is padded
    std::int64_t mismatchedRows = 0;

    static TableShape rectangular(std::int64_t rows, std::int64_t columns, std::int64_t mismatchedRows = 0);
    // Saturates instead of overflowing.
    std::int64_t bytes() const;
};

class TableTooLargeError : public UserFacingError {
public:
    // Rows x columns past the cell limit.
    TableTooLargeError(std::int64_t rows, std::int64_t columns);
    // Within the cell limit, but past the table's byte budget (a very narrow
    // or very wide table).
    static TableTooLargeError beyondMemory(std::int64_t rows, std::int64_t columns);
    // Mostly made of cells the file does not hold.
    static TableTooLargeError beyondFile(std::int64_t rows, std::int64_t columns);
    // Text kept beside the table (a workbook's shared strings) past its budget.
    static TableTooLargeError textBeyondMemory(std::int64_t budgetBytes);
    // The memory this process may have ran out while the file was read.
    static TableTooLargeError outOfMemory();

private:
    explicit TableTooLargeError(const std::string& message) : UserFacingError(message) {}
};

// False when the table passes the cell limit or the byte budget.
bool tableFits(const TableShape& shape);

// The most rows a rectangular table of this many columns may have.
std::int64_t maximumRows(std::int64_t columns);

// Throws TableTooLargeError: the cell-limit sentence when rows x columns (or
// the stored cells) exceed the limit, otherwise the memory sentence when the
// table's cost exceeds the budget.
void checkTableSize(const TableShape& shape);
void checkTableSize(std::int64_t rows, std::int64_t columns);

// Throws TableTooLargeError::beyondFile when more cells than a file of
// `fileBytes` may ask for would be padding. Columns count against the same
// allowance, each as the cells its bookkeeping costs (kColumnBytes), so a small
// file of a great many empty columns cannot ask for a huge table either.
void checkPadding(std::int64_t rows, std::int64_t columns, std::int64_t paddedCells, std::int64_t fileBytes);

} // namespace vantrel
