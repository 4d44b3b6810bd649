#include "VantrelCore/dataset/ImportedDataset.hpp"

#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"

namespace vantrel {

std::optional<std::size_t> ImportedDataset::columnIndex(std::string_view header) const {
    for (std::size_t index = 0; index < headers.size(); ++index)
        if (text::canonicallyEqual(headers[index], header)) return index;
    return std::nullopt;
}

std::vector<std::string> ImportedDataset::values(std::string_view header) const {
    std::vector<std::string> column;
    const auto index = columnIndex(header);
    if (!index) return column;
    column.reserve(rows.size());
    for (const auto& row : rows) column.push_back(*index < row.size() ? row[*index].str() : std::string());
    return column;
}

std::vector<std::optional<double>> ImportedDataset::numericValues(std::string_view header) const {
    std::vector<std::optional<double>> numbers;
    for (const auto& cell : values(header)) numbers.push_back(parseNumber(cell));
    return numbers;
}

} // namespace vantrel
