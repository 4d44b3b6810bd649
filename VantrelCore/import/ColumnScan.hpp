#pragma once

// One pass over a column that gathers everything the variable classifier and
// the column summary of the import diagnostics need, so an import reads each
// column once.

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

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
    // those written with a decimal comma.
    std::int64_t numberLikeCount = 0;
    // The first four non-missing cells as stored; a long cell of a table that
    // borrows from its buffer is borrowed, not copied.
    std::vector<SharedText> sampleValues;
    // Display marker ("(blank)" for an empty cell) -> how often it occurred.
    MarkerCounts observedMissingMarkers;
    std::optional<NumericSummary> numericSummary;
    // Lengths of the non-missing cells as stored, in user-perceived characters.
    std::int64_t totalCharacters = 0;
    std::int64_t longestCharacters = 0;

    bool operator==(const ColumnScan&) const = default;
};

// The column at columnIndex of every row; a row too short to reach it gives an empty cell.
ColumnScan scanColumn(const Table& rows, std::size_t columnIndex);
ColumnScan scanCells(const std::vector<std::string>& cells);
// The cells of the column at columnIndex written as numbers (writtenAsNumber), alone.
std::int64_t numberLikeCount(const Table& rows, std::size_t columnIndex);
// scanColumn for the columns 0 ..< columnCount, spread over the thread pool;
// the same result as scanning them one after another.
std::vector<ColumnScan> scanColumns(const Table& rows, std::size_t columnCount);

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
