#include "VantrelCore/dataset/ImportedDataset.hpp"

#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"

namespace vantrel {

std::vector<std::string> ImportedDataset::values(std::string_view header) const {
    std::vector<std::string> column;
    for (std::size_t index = 0; index < headers.size(); ++index) {
        if (!text::canonicallyEqual(headers[index], header)) continue;
        column.reserve(rows.size());
        for (const auto& row : rows) column.push_back(index < row.size() ? row[index].str() : std::string());
        break;
    }
    return column;
}

std::vector<std::optional<double>> ImportedDataset::numericValues(std::string_view header) const {
    std::vector<std::optional<double>> numbers;
    for (const auto& cell : values(header)) numbers.push_back(parseNumber(cell));
    return numbers;
}

} // namespace vantrel
