#pragma once

// One pass over a column that gathers everything the variable classifier and
// the column summary of the import diagnostics need, so an import reads each
// column once.

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/NumberParsing.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// What a decimal mark makes of the cells of one column written as numbers.
struct MarkedNumbers {
    // Cells written as numbers: numbers, and those the mark leaves unread.
    std::int64_t numberLike = 0;
    // Of those, the cells no figure reads: written with a decimal comma, or with thousands marks.
    std::int64_t decimalCommas = 0;
    std::int64_t thousandsMarks = 0;
    // A column of numbers whose figures would describe only the cells that
    // happen to be written one way (DataVariable::numbersUnread): it holds a
    // number written as the file writes its numbers that no figure reads
    // ("2,5" or "1.200" where the comma is the decimal mark, "45,000" where
    // the full stop is), or most of its numbers are unread ("2,5" where the
    // full stop is the mark). A lone "2,5" among numbers written with full
    // stops leaves the column read, that cell left out and named.
    bool unread = false;
    bool operator==(const MarkedNumbers&) const = default;
};

// How many present cells of a column are written each way (NumberWriting):
// gathered before the file's decimal mark is decided, read with it after.
struct NumberWritings {
    std::array<std::int64_t, kNumberWritingCount> cells{};

    std::int64_t of(NumberWriting writing) const { return cells[static_cast<std::size_t>(writing)]; }
    void add(NumberWriting writing) { ++cells[static_cast<std::size_t>(writing)]; }
    // Whether the column holds lists of numbers ("1,3,5", "1, 2"; with the
    // comma as decimal mark also "1,234,567"): a column of multi-select
    // answers, none of whose cells is written as a number, "1,2" and "2" included.
    bool holdsLists(DecimalMark mark) const;
    // What the mark makes of these cells, of `present` cells in all.
    MarkedNumbers read(DecimalMark mark, std::int64_t present) const;

    bool operator==(const NumberWritings&) const = default;
};

struct ColumnScan {
    std::int64_t missingCount = 0;
    std::int64_t nonMissingCount = 0;
    // Distinct non-missing cells, compared trimmed, lower-cased and composed.
    std::int64_t uniqueCount = 0;
    // Non-missing cells that are numbers, and whether every one of them is a
    // whole number (false when there are none). The numbers themselves are not
    // kept: a large import would hold one list per column at once.
    std::int64_t numericCount = 0;
    bool numbersAllWhole = false;
    // Non-missing cells written as numbers (writtenAsNumber): the numbers and
    // those written with a decimal comma or thousands marks; none in a column of lists.
    std::int64_t numberLikeCount = 0;
    // Of those, the cells the decimal mark leaves unread, and whether that
    // leaves the column without figures (MarkedNumbers).
    std::int64_t decimalCommaCount = 0;
    std::int64_t thousandsMarkCount = 0;
    bool numbersUnread = false;
    // The mark the counts above read the cells with: the full stop until
    // readWith is told the file's.
    DecimalMark decimalMark = DecimalMark::point;
    // How the present cells are written, and what each mark reads as
    // numbers, so that the file's mark, decided once every column is
    // scanned, is read without a second pass.
    NumberWritings writings;
    struct NumbersRead {
        std::int64_t count = 0;
        bool allWhole = false;
        std::optional<NumericSummary> summary;
        bool operator==(const NumbersRead&) const = default;
    };
    std::array<NumbersRead, 2> numbersByMark;
    // The first four non-missing cells as stored; a long cell of a table that
    // borrows from its buffer is borrowed, not copied.
    std::vector<SharedText> sampleValues;
    // Display marker ("(blank)" for an empty cell) -> how often it occurred.
    MarkerCounts observedMissingMarkers;
    std::optional<NumericSummary> numericSummary;
    // Lengths of the non-missing cells as stored, in user-perceived characters.
    std::int64_t totalCharacters = 0;
    std::int64_t longestCharacters = 0;

    // Reads the scanned cells with the file's decimal mark: the numbers, their
    // summary, the cells written as numbers and those left unread.
    void readWith(DecimalMark mark);

    bool operator==(const ColumnScan&) const = default;
};

// The decimal mark of a file, decided once from the cells of its columns, as
// a sniffer scores a dialect: the cells only one mark writes ("2,5" and
// "1.234.567" the comma; "2.5", "1,234.5" and "1,234,567" the full stop)
// decide; where they tie, the thousands marks only one mark writes whole
// numbers with ("1.200" the comma, "45,000" the full stop); then the full
// stop, the number rule's own. Columns of lists tell nothing.
DecimalMark decimalMarkOf(std::span<const ColumnScan> columns);

// The column at columnIndex of every row, read with the decimal mark; a row
// too short to reach it gives an empty cell.
ColumnScan scanColumn(const Table& rows, std::size_t columnIndex, DecimalMark mark = DecimalMark::point);
ColumnScan scanCells(const std::vector<std::string>& cells, DecimalMark mark = DecimalMark::point);
// How the cells of the column at columnIndex are written, alone: what a
// stored dataset that lacks its counts is counted from.
NumberWritings numberWritings(const Table& rows, std::size_t columnIndex);
// scanColumn for the columns 0 ..< columnCount, spread over the thread pool;
// the same result as scanning them one after another.
std::vector<ColumnScan> scanColumns(const Table& rows, std::size_t columnCount, DecimalMark mark = DecimalMark::point);

// Minimum and maximum (a later value replaces the current one only when
// strictly smaller or larger) and the mean of the values summed in order, fed
// one value at a time; absent for no values. NaN takes no part.
class NumericSummaryAccumulator {
public:
    void add(double value);
    std::optional<NumericSummary> summary() const;

private:
    std::optional<NumericSummary> summary_;
    double sum_ = 0;
    std::int64_t count_ = 0;
};

std::optional<NumericSummary> makeNumericSummary(const std::vector<double>& values);

} // namespace vantrel
