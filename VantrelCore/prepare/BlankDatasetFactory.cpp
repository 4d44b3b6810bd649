/*
 * Builds a new dataset with every cell empty. The requested size is clamped first. Header names
 * are then taken from the caller or generated, and passed through the import header normaliser.
 * The rows are filled with the clamped column count of empty cells, and the grid editor's metadata
 * refresh derives the variables and diagnostics from that table.
 */
#include "VantrelCore/prepare/BlankDatasetFactory.hpp"

#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/prepare/DatasetGridEditor.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <utility>

namespace vantrel::BlankDatasetFactory {

ImportedDataset make(std::string name, std::int64_t rows, std::int64_t columns,
                     const std::optional<std::vector<std::string>>& headers) {
    const std::int64_t rowCount = std::clamp<std::int64_t>(rows, 1, kMaximumRows);
    const std::int64_t columnCount = std::clamp<std::int64_t>(columns, 1, kMaximumColumns);

    std::vector<std::string> names;
    // The count is compared after clamping, so a request for 300 columns with 300 names gets 200
    // columns and the generated names "Var1" to "Var200".
    if (headers && static_cast<std::int64_t>(headers->size()) == columnCount) {
        names = *headers;
    } else {
        names.reserve(static_cast<std::size_t>(columnCount));
        for (std::int64_t i = 1; i <= columnCount; ++i) names.push_back("Var" + numtext::integer(i));
    }

    ImportedDataset dataset;
    dataset.name = std::move(name);
    dataset.headers = ImportReadinessBuilder::normalizedHeaders(names).headers;
    dataset.rows.assign(static_cast<std::size_t>(rowCount), Row(static_cast<std::size_t>(columnCount)));
    dataset.importMetadata.sourceKind = ImportSourceKind::blank;
    dataset.importMetadata.worksheetName = "New dataset";
    // Every row has the header count, so the refresh reports each row uncut
    // and adds no issue: the variables and diagnostics of a new table.
    DatasetGridEditor::refreshMetadata(dataset);
    return dataset;
}

} // namespace vantrel::BlankDatasetFactory
