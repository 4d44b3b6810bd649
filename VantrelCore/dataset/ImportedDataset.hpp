#pragma once

#include "VantrelCore/dataset/Cell.hpp"
#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/dataset/Table.hpp"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The imported table: text cells, one variable per column, and the import
// diagnostics. Cells stay text; numeric views are computed on request.
struct ImportedDataset {
    std::string name;
    std::vector<std::string> headers;
    Table rows; // a row may be shorter or longer than headers
    std::vector<DataVariable> variables;
    ImportReadinessMetadata importMetadata;

    std::size_t rowCount() const { return rows.size(); }
    std::size_t columnCount() const { return headers.size(); }

    // The column under the first header equal to the text, one cell per row
    // (empty text past a short row); empty when no header matches. A stop
    // requested ends the reading early, with the rows read so far.
    std::vector<std::string> values(std::string_view header, std::stop_token stop = {}) const;
    // Where that column is: the first header equal to the text.
    std::optional<std::size_t> columnIndex(std::string_view header) const;
    // The same cells by the one number rule in a file of the dataset's decimal
    // mark (importMetadata.decimalMark), read in place; absent for missing or
    // non-numeric cells.
    std::vector<std::optional<double>> numericValues(std::string_view header, std::stop_token stop = {}) const;
    // The same numbers, with the cells that are neither numbers nor missing
    // counted and named apart: what every figure a screen shows reads.
    NumberColumn numberColumn(std::string_view header, std::stop_token stop = {}) const;

    bool operator==(const ImportedDataset&) const = default;
};

} // namespace vantrel
