#include "VantrelCore/dataset/ImportedDataset.hpp"

#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"

namespace vantrel {

std::optional<std::size_t> ImportedDataset::columnIndex(std::string_view header) const {
    for (std::size_t index = 0; index < headers.size(); ++index)
        if (text::canonicallyEqual(headers[index], header)) return index;
    return std::nullopt;
}

namespace {

// Calls take(cell) for the column's cell of each row ("" past a short row),
// looking for a stop every so many rows.
template <typename Take>
void readColumn(const Table& rows, std::size_t index, const std::stop_token& stop, Take&& take) {
    constexpr std::size_t kRowsBetweenStopChecks = 1 << 16;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row % kRowsBetweenStopChecks == 0 && stop.stop_requested()) return;
        const RowView cells = rows[row];
        take(index < cells.size() ? cells[index].view() : std::string_view());
    }
}

} // namespace

std::vector<std::string> ImportedDataset::values(std::string_view header, std::stop_token stop) const {
    std::vector<std::string> column;
    const auto index = columnIndex(header);
    if (!index) return column;
    column.reserve(rows.size());
    readColumn(rows, *index, stop, [&](std::string_view cell) { column.emplace_back(cell); });
    return column;
}

std::vector<std::optional<double>> ImportedDataset::numericValues(std::string_view header, std::stop_token stop) const {
    std::vector<std::optional<double>> numbers;
    const auto index = columnIndex(header);
    if (!index) return numbers;
    numbers.reserve(rows.size());
    const DecimalMark mark = importMetadata.decimalMark;
    readColumn(rows, *index, stop, [&](std::string_view cell) { numbers.push_back(parseNumber(cell, mark)); });
    return numbers;
}

NumberColumn ImportedDataset::numberColumn(std::string_view header, std::stop_token stop) const {
    NumberColumn column;
    const auto index = columnIndex(header);
    if (!index) return column;
    column.values.reserve(rows.size());
    const DecimalMark mark = importMetadata.decimalMark;
    readColumn(rows, *index, stop, [&](std::string_view cell) { column.take(cell, mark); });
    return column;
}

} // namespace vantrel
