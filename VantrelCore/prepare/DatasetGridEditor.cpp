#include "VantrelCore/prepare/DatasetGridEditor.hpp"

#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vantrel::DatasetGridEditor {

std::vector<std::string> sanitizeHeaders(const std::vector<std::string>& headers) {
    return ImportReadinessBuilder::normalizedHeaders(headers).headers;
}

void refreshMetadata(ImportedDataset& dataset) {
    const auto headerCount = static_cast<std::int64_t>(dataset.headers.size());

    // One scan per column (a short row gives an empty cell) feeds both the
    // classifier and the column summaries, as on import, with the decimal
    // mark the file was read with.
    const DecimalMark mark = dataset.importMetadata.decimalMark;
    const std::vector<ColumnScan> scans = scanColumns(dataset.rows, dataset.headers.size(), mark);
    std::vector<DataVariable> variables;
    variables.reserve(scans.size());
    for (std::size_t i = 0; i < scans.size(); ++i)
        variables.push_back(VariableClassifier::classify(dataset.headers[i], scans[i]));

    std::vector<ImportRowNormalizationReport> reports;
    reports.reserve(dataset.rows.size());
    for (std::size_t i = 0; i < dataset.rows.size(); ++i)
        reports.push_back(ImportRowNormalizationReport::make(static_cast<std::int64_t>(i) + 2,
                                                             static_cast<std::int64_t>(dataset.rows[i].size()),
                                                             headerCount));

    std::vector<ImportReadinessIssue> kept;
    std::copy_if(dataset.importMetadata.issues.begin(), dataset.importMetadata.issues.end(), std::back_inserter(kept),
                 [](const ImportReadinessIssue& issue) { return issue.kind != ImportReadinessIssueKind::rowColumnMismatch; });

    ImportReadinessMetadata metadata = ImportReadinessBuilder::metadata(
        dataset.importMetadata.sourceKind, dataset.importMetadata.worksheetName, dataset.headers, dataset.rows, reports,
        std::move(kept), scans);
    metadata.notes = std::move(dataset.importMetadata.notes);
    metadata.decimalMark = mark;
    dataset.variables = std::move(variables);
    dataset.importMetadata = std::move(metadata);
}

} // namespace vantrel::DatasetGridEditor
