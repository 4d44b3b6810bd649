#include "VantrelCore/import/StatPackageImporter.hpp"

#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/import/SPSSReader.hpp"
#include "VantrelCore/import/StataReader.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/import/VorraReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <set>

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

StatPackageImportError StatPackageImportError::unreadableVorraField(const FieldPackageRefusal& refusal) {
    // The sentence every road that reads a field package gives.
    return {Case::unreadableVorraField, refusal.what()};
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

// A code as its text, and as a whole number when it is one.
struct Code {
    std::string text;
    std::optional<double> number;
    std::optional<double> whole;
};

// Each code is parsed once: a set of many labels is sorted without reading
// its texts again in every comparison.
std::vector<Code> sortedCodes(const ValueLabels::Map& labels) {
    std::vector<Code> codes;
    codes.reserve(labels.size());
    bool allNumbers = true;
    for (const auto& [value, label] : labels) {
        std::optional<double> number = parseNumber(value);
        allNumbers = allNumbers && number.has_value();
        const bool isWhole = number && std::abs(*number) < 1e15 && *number == std::floor(*number);
        codes.push_back({value, number, isWhole ? number : std::nullopt});
    }
    // Numbers in numeric order; other codes (dates, texts) as the map holds them.
    if (allNumbers)
        std::stable_sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) { return *a.number < *b.number; });
    return codes;
}

// Each code, or a run of three or more consecutive whole numbers as "a–b".
std::vector<std::string> codeParts(const std::vector<Code>& codes) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t end = i + 1;
        while (codes[i].whole && end < codes.size() && codes[end].whole && *codes[end].whole == *codes[end - 1].whole + 1)
            ++end;
        if (end - i >= 3) {
            parts.push_back(codes[i].text + "\u2013" + codes[end - 1].text);
        } else {
            end = i + 1;
            parts.push_back(codes[i].text);
        }
        i = end;
    }
    return parts;
}

// "the code 9 is emptied", "the codes 1–7 are kept", "the 12 codes from 1 to 40 are kept".
std::string codesPhrase(const std::vector<Code>& codes, const std::string& fate) {
    const std::vector<std::string> parts = codeParts(codes);
    if (codes.size() == 1) return "the code " + codes.front().text + " is " + fate;
    if (parts.size() > 6)
        return "the " + numtext::integer(static_cast<std::int64_t>(codes.size())) + " codes from " + codes.front().text +
               " to " + codes.back().text + " are " + fate;
    const std::vector<std::string_view> listed(parts.begin(), parts.end());
    return "the codes " + text::joinedList(listed) + " are " + fate;
}

// What a note says of the codes: the ones whose cells keep them, then the ones
// the reader emptied (user-missing or tagged missing values), under their names.
std::string codesDescription(const ValueLabels& labels) {
    std::vector<Code> kept;
    std::vector<Code> emptied;
    for (Code& code : sortedCodes(labels.merged())) {
        if (std::optional<std::string> name = labels.emptied().nameOf(code.text, code.number)) {
            if (*name != code.text) code = {std::move(*name), std::nullopt, std::nullopt};
            emptied.push_back(std::move(code));
        } else {
            kept.push_back(std::move(code));
        }
    }
    if (emptied.empty()) return codesPhrase(kept, "kept");
    if (kept.empty()) return codesPhrase(emptied, "emptied");
    return codesPhrase(kept, "kept") + " and " + codesPhrase(emptied, "emptied");
}

std::string note(const std::string& variable, const std::string& description) {
    return variable + ": value labels were not imported; " + description + ".";
}

} // namespace

std::string valueLabelsNote(const std::string& variable, const ValueLabels& labels) {
    return note(variable, codesDescription(labels));
}

namespace {

// The reader's notes, then one per variable, in file order, whose value labels
// are left out. Variables sharing label sets share one description, so the
// notes cost the labels once, however many variables name them.
std::vector<std::string> importNotes(std::vector<std::string> notes, const std::vector<std::string>& variableNames,
                                     const ValueLabelsByVariable& valueLabels) {
    std::set<std::string> named;
    std::map<std::pair<std::vector<const ValueLabels::Map*>, EmptiedCodes>, std::string> descriptions;
    for (const std::string& name : variableNames) {
        auto labels = valueLabels.find(name);
        if (labels == valueLabels.end() || labels->second.empty() || !named.insert(name).second) continue;
        std::vector<const ValueLabels::Map*> sets;
        for (const auto& set : labels->second.sets()) sets.push_back(set.get());
        auto [description, made] = descriptions.try_emplace({std::move(sets), labels->second.emptied()});
        if (made) description->second = codesDescription(labels->second);
        notes.push_back(note(name, description->second));
    }
    return notes;
}

// The reader's notes, then those on the columns whose cells are mixed (a
// string variable of numbers with a few texts, or of texts with a few
// numbers), read as the text and sheet imports read them: the cells of a
// string variable are text as a CSV file's are.
void takeNotes(ImportedDataset& dataset, std::vector<std::string> readerNotes) {
    // The reader's notes, then the build's (the rows' names), then the mixed columns'.
    for (std::string& note : dataset.importMetadata.notes) readerNotes.push_back(std::move(note));
    for (std::string& note : ImportReadinessBuilder::notNumberNotes(dataset))
        readerNotes.push_back(std::move(note));
    dataset.importMetadata.notes = std::move(readerNotes);
}

// The builder; with `readRowNames`, for files that R and pandas write, the
// leading columns a writer names as the rows' names ("index" from pandas'
// to_stata, "rowname" from tibble through haven) are the identifier, named.
ImportedDataset buildDataset(const std::string& name, const std::vector<std::string>& variableNames,
                             const std::map<std::string, std::string>& variableLabels, Table rows, bool readRowNames) {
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

    const std::vector<RowNames::Column> rowNames =
        readRowNames ? RowNames::leadingColumns(variableNames, rows, scans) : std::vector<RowNames::Column>();
    std::vector<DataVariable> variables = RowNames::classifyColumns(headers.headers, scans, rowNames);
    for (std::size_t i = 0; i < columns; ++i)
        variables[i].label = label(variableLabels, variableNames[i], headers.headers[i]);

    const std::vector<ImportRowNormalizationReport> reports =
        ImportReadinessBuilder::reportsOfRowsAsKept(rows, static_cast<std::int64_t>(columns));

    ImportedDataset dataset;
    dataset.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::unknown, std::nullopt, headers.headers,
                                                              rows, reports, std::move(headers.issues), scans);
    dataset.name = name;
    dataset.headers = std::move(headers.headers);
    dataset.rows = std::move(rows);
    dataset.variables = std::move(variables);
    for (const RowNames::Column& column : rowNames)
        dataset.importMetadata.notes.push_back(
            RowNames::note(dataset.headers[column.index], column, RowNames::Road::statPackage));
    return dataset;
}

} // namespace

ImportedDataset build(const std::string& name, const std::vector<std::string>& variableNames,
                      const std::map<std::string, std::string>& variableLabels, Table rows) {
    return buildDataset(name, variableNames, variableLabels, std::move(rows), false);
}

ImportedDataset importSPSS(const std::filesystem::path& from) {
    std::optional<TabularImport> table = SPSSReader::readOwning(Files::readAll(from));
    if (!table) throw StatPackageImportError::unreadableSPSS();
    ImportedDataset dataset =
        buildDataset(fileName(from), table->variableNames, table->variableLabels, std::move(table->rows), true);
    takeNotes(dataset, importNotes(std::move(table->notes), table->variableNames, table->valueLabels));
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
    ImportedDataset dataset =
        buildDataset(fileName(from), table->variableNames, table->variableLabels, std::move(table->rows), true);
    takeNotes(dataset, importNotes(std::move(table->notes), table->variableNames, table->valueLabels));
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
    takeNotes(dataset, std::move(package->notes));
    return dataset;
}

ImportedDataset importVorraField(const std::filesystem::path& from) {
    return importVorraField(Files::readAll(from), fileName(from));
}

ImportedDataset importVorraField(std::string_view bytes, const std::string& fallbackName) {
    std::optional<VorraFieldPackage> package;
    try {
        package = VorraFieldReader::read(bytes);
    } catch (const FieldPackageRefusal& refusal) {
        throw StatPackageImportError::unreadableVorraField(refusal);
    }
    if (!package->hasEmbeddedData())
        throw StatPackageImportError::vorraHasNoData(
            package->notes.empty() ? "This field package has no quantitative data to import." : package->notes.front());
    const std::string name = package->title.empty() ? fallbackName : package->title;
    ImportedDataset dataset = build(name, package->headers, package->labels, std::move(package->rows));
    // An item's text stands in for a missing label, even when that text is empty.
    for (DataVariable& variable : dataset.variables) {
        if (variable.label && !variable.label->empty()) continue;
        if (auto found = package->labels.find(variable.name); found != package->labels.end())
            variable.label = found->second;
    }
    // The roles the package states (answers to code, the group field) stand
    // in for the guessed ones, on every road a field study takes to analysis.
    for (DataVariable& variable : dataset.variables) {
        const auto role = package->roles.find(variable.name);
        if (role == package->roles.end()) continue;
        if (const std::optional<VariableKind> kind = fromRawValue<VariableKind>(role->second)) {
            variable.inferredType = *kind;
            variable.assignType(*kind);
            variable.warnings.clear();
        }
    }
    takeNotes(dataset, std::move(package->notes));
    return dataset;
}

} // namespace StatPackageImporter
} // namespace vantrel
