#include "VantrelCore/import/StatPackageImporter.hpp"

#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/SPSSReader.hpp"
#include "VantrelCore/import/StataReader.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/import/VorraReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

namespace vantrel {

StatPackageImportError StatPackageImportError::vorraHasNoData(const std::string& message) {
    return {Case::vorraHasNoData, message};
}

StatPackageImportError StatPackageImportError::noDataRows(std::int64_t columnCount) {
    return {Case::noDataRows, "The file has " + numtext::integer(columnCount) + " variables but no data rows."};
}

StatPackageImportError StatPackageImportError::unreadableSPSS() {
    return {Case::unreadableSPSS, "This .sav file could not be read. Re-export it from SPSS as a standard system file, "
                                  "then import it again."};
}

// Release 119 is read as well, so the sentence names all three releases.
StatPackageImportError StatPackageImportError::unreadableStata(const std::string& detail) {
    return {Case::unreadableStata, "This .dta file could not be read. Vantrel Tallix reads Stata 13 and newer (releases "
                                   "117 to 119). Re-save it from a recent Stata, then import it again." +
                                       (detail.empty() ? std::string() : " " + detail)};
}

StatPackageImportError StatPackageImportError::unreadableVorra() {
    return {Case::unreadableVorra, "This .vorra file could not be read as a Vantrel Orra Studio survey package."};
}

StatPackageImportError StatPackageImportError::unreadableVorraField(const std::string& detail) {
    return {Case::unreadableVorraField,
            "This .vorrafield file could not be read as a Vantrel Orra Studio field-study package." +
                (detail.empty() ? std::string() : " " + detail)};
}

namespace StatPackageImporter {

namespace {

std::string fileName(const std::filesystem::path& path) {
    return path.filename().string();
}

std::optional<std::string> label(const std::map<std::string, std::string>& labels, const std::string& original,
                                 const std::string& normalized) {
    if (auto found = labels.find(original); found != labels.end()) {
        if (found->second.empty()) return std::nullopt;
        return found->second;
    }
    if (auto found = labels.find(normalized); found != labels.end() && !found->second.empty()) return found->second;
    return std::nullopt;
}

} // namespace

ImportedDataset build(const std::string& name, const std::vector<std::string>& variableNames,
                      const std::map<std::string, std::string>& variableLabels, Table rows) {
    if (rows.empty()) throw StatPackageImportError::noDataRows(static_cast<std::int64_t>(variableNames.size()));
    // Rows are kept as they are, so the table costs the cells it holds and an
    // issue for each row whose length differs from the header's.
    TableShape shape{static_cast<std::int64_t>(rows.size()), static_cast<std::int64_t>(variableNames.size()), 0, 0};
    for (RowView row : rows) {
        shape.cells += static_cast<std::int64_t>(row.size());
        if (static_cast<std::int64_t>(row.size()) != shape.columns) ++shape.mismatchedRows;
    }
    checkTableSize(shape);

    ImportReadinessBuilder::NormalizedHeaders headers = ImportReadinessBuilder::normalizedHeaders(variableNames);
    const std::size_t columns = headers.headers.size();
    const std::vector<ColumnScan> scans = scanColumns(rows, columns);

    std::vector<DataVariable> variables;
    variables.reserve(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        DataVariable variable = VariableClassifier::classify(headers.headers[i], scans[i]);
        variable.label = label(variableLabels, variableNames[i], headers.headers[i]);
        variables.push_back(std::move(variable));
    }

    const std::vector<ImportRowNormalizationReport> reports =
        ImportReadinessBuilder::reportsOfRowsAsKept(rows, static_cast<std::int64_t>(columns));

    ImportedDataset dataset;
    dataset.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::unknown, std::nullopt, headers.headers,
                                                              rows, reports, std::move(headers.issues), scans);
    dataset.name = name;
    dataset.headers = std::move(headers.headers);
    dataset.rows = std::move(rows);
    dataset.variables = std::move(variables);
    return dataset;
}

ImportedDataset importSPSS(const std::filesystem::path& from) {
    std::optional<TabularImport> table = SPSSReader::readOwning(Files::readAll(from));
    if (!table) throw StatPackageImportError::unreadableSPSS();
    ImportedDataset dataset = build(fileName(from), table->variableNames, table->variableLabels, std::move(table->rows));
    dataset.importMetadata.notes = std::move(table->notes);
    return dataset;
}

ImportedDataset importStata(const std::filesystem::path& from) {
    std::optional<StataImport> table;
    try {
        table = StataReader::readOwning(Files::readAll(from));
    } catch (const StataReader::DamagedFile& damage) {
        throw StatPackageImportError::unreadableStata(damage.what());
    }
    if (!table) throw StatPackageImportError::unreadableStata();
    ImportedDataset dataset = build(fileName(from), table->variableNames, table->variableLabels, std::move(table->rows));
    dataset.importMetadata.notes = std::move(table->notes);
    return dataset;
}

ImportedDataset importVorra(const std::filesystem::path& from) {
    std::optional<VorraPackage> package = VorraReader::read(Files::readAll(from));
    if (!package) throw StatPackageImportError::unreadableVorra();
    if (!package->hasEmbeddedData())
        throw StatPackageImportError::vorraHasNoData(
            package->notes.empty() ? "This survey package has no embedded data. Import the matching data file to continue."
                                   : package->notes.front());
    const std::string name = package->title.empty() ? fileName(from) : package->title;
    ImportedDataset dataset = build(name, package->headers, {}, std::move(package->rows));
    dataset.importMetadata.notes = std::move(package->notes);
    return dataset;
}

ImportedDataset importVorraField(const std::filesystem::path& from) {
    std::optional<VorraFieldPackage> package;
    try {
        package = VorraFieldReader::read(Files::readAll(from));
    } catch (const ZipArchiveReader::ZipError& damage) {
        throw StatPackageImportError::unreadableVorraField(damage.what());
    }
    if (!package) throw StatPackageImportError::unreadableVorraField();
    if (!package->hasEmbeddedData())
        throw StatPackageImportError::vorraHasNoData(
            package->notes.empty() ? "This field package has no quantitative data to import." : package->notes.front());
    const std::string name = package->title.empty() ? fileName(from) : package->title;
    ImportedDataset dataset = build(name, package->headers, package->labels, std::move(package->rows));
    // An item's text stands in for a missing label, even when that text is empty.
    for (DataVariable& variable : dataset.variables) {
        if (variable.label && !variable.label->empty()) continue;
        if (auto found = package->labels.find(variable.name); found != package->labels.end())
            variable.label = found->second;
    }
    dataset.importMetadata.notes = std::move(package->notes);
    return dataset;
}

} // namespace StatPackageImporter
} // namespace vantrel
