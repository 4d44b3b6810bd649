#include "OrraStudio/state/VariableRoles.hpp"

#include "OrraStudio/state/NumberColumnReaders.hpp"
#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

namespace orra::VariableRoles {

using vantrel::DataVariable;
using vantrel::VariableKind;

void applyStrandRule(std::vector<DataVariable>& variables, const StrandRule& rule) {
    for (DataVariable& variable : variables) {
        const OrraVariableStrand role = rule(variable); // sees the variable before the change
        applyStrand(role, variable);
    }
}

OrraVariableStrand inferredRule(const DataVariable& variable) { return analysisStrand(variable); }

StrandRule textVariablesRule(OrraVariableStrand role) {
    return [role](const DataVariable& variable) {
        return variable.inferredType == VariableKind::textResponse ? role : strand(variable.assignedType);
    };
}

StrandRule numericVariablesRule(OrraVariableStrand role) {
    return [role](const DataVariable& variable) {
        // An identifier (the rows' names, an id column) stays one: its numbers are labels, not measures.
        const OrraVariableStrand current = strand(variable.assignedType);
        return variable.holdsNumbers() && current != OrraVariableStrand::identifier ? role : current;
    };
}

void summariseNumbersForItsRole(DataVariable& variable, VariableKind before, const vantrel::ImportedDataset& dataset) {
    if (!vantrel::isIgnoredForAnalysis(before) || vantrel::isIgnoredForAnalysis(variable.assignedType) ||
        variable.numericSummary || variable.numberLikeCount == 0)
        return;
    const DataVariable cells = vantrel::VariableClassifier::classify(variable.name, dataset.values(variable.name));
    variable.numericSummary = cells.numericSummary;
    variable.scaleRange = cells.scaleRange;
}

std::vector<std::string> importNotes(const vantrel::ImportedDataset& dataset) {
    std::vector<std::string> notes = dataset.importMetadata.notes;
    for (std::string& note : notes) {
        if (!note.ends_with(vantrel::RowNames::kOfferedToNoAnalysis)) continue;
        for (const DataVariable& variable : dataset.variables) {
            const std::string tail = vantrel::RowNames::noteTail(variable.name);
            if (variable.assignedType == VariableKind::administrative || !note.ends_with(tail)) continue;
            note.replace(note.size() - tail.size(), tail.size(),
                         vantrel::RowNames::noteTailGivenRole(variable.name, label(strand(variable.assignedType))));
            break;
        }
    }
    return notes;
}

RoleCounts roleSummary(const std::vector<DataVariable>& variables) {
    RoleCounts summary;
    for (const DataVariable& variable : variables) {
        switch (variable.assignedType) {
        case VariableKind::psychometricItem:
        case VariableKind::testItem:
        case VariableKind::rubricItem:
        case VariableKind::outcome: ++summary.quant; break;
        case VariableKind::textResponse: ++summary.text; break;
        case VariableKind::demographicBackground:
        case VariableKind::status:
        case VariableKind::grouping: ++summary.grouping; break;
        case VariableKind::administrative: ++summary.identifier; break;
        case VariableKind::exclude: ++summary.excluded; break;
        }
        ++summary.total;
    }
    return summary;
}

std::int64_t qualVariableCount(const std::vector<DataVariable>& variables) {
    std::int64_t count = 0;
    for (const DataVariable& variable : variables)
        if (variable.assignedType == VariableKind::textResponse) ++count;
    return count;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    if (vantrel::text::characterCount(text) <= count) return std::string(text);

    // Code-point boundaries; the character count of a prefix never falls as the
    // prefix grows, and a prefix cut inside a cluster counts that piece as one
    // more character. So the longest prefix of at most `count` characters ends
    // exactly after the count-th cluster: find it by bisection.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size();) {
        vantrel::text::decodeUTF8(text, i);
        ends.push_back(i);
    }
    std::size_t low = 0, high = ends.size(); // answer index in [low, high): ends[low-1] fits
    std::size_t best = 0;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (vantrel::text::characterCount(text.substr(0, ends[mid])) <= count) {
            best = ends[mid];
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return std::string(text.substr(0, best));
}

std::vector<std::string> sampleValues(const vantrel::ImportedDataset& dataset, std::stop_token stop) {
    std::vector<std::string> values(dataset.headers.size(), std::string(kNoSampleValue));
    constexpr std::size_t kRowsBetweenStopChecks = 1 << 16;
    // A sparse column is read to its last row: the columns go side by side.
    vantrel::ThreadPool::parallelFor(values.size(), [&](std::size_t column) {
        std::size_t read = 0;
        for (const auto& row : dataset.rows) {
            if (++read % kRowsBetweenStopChecks == 0 && stop.stop_requested()) return;
            if (column >= row.size()) continue;
            const std::string_view trimmed = vantrel::text::trimmedView(row[column].view());
            if (trimmed.empty() || vantrel::MissingValue::isMissing(trimmed)) continue;
            values[column] = firstCharacters(trimmed, kSampleValueLength);
            return;
        }
    });
    return values;
}

std::vector<std::string> missingSummaryNames(const vantrel::ImportedDataset& dataset) {
    std::vector<std::string> names;
    for (const DataVariable& variable : QuantVariables::numericVariables(dataset)) names.push_back(variable.name);
    return names;
}

MissingSummaryColumns missingSummaryColumns(const vantrel::ImportedDataset& dataset, const std::vector<std::string>& names,
                                            std::stop_token stop) {
    // Reading the cells as numbers is most of the work: one column per unit, each into its own slot.
    MissingSummaryColumns columns;
    columns.values.resize(names.size());
    columns.notNumbers.resize(names.size());
    vantrel::ThreadPool::parallelFor(names.size(), [&](std::size_t j) {
        vantrel::NumberColumn column = numberColumn(NumberColumnReader::dataQuality, dataset, names[j], stop);
        columns.values[j] = std::move(column.values);
        columns.notNumbers[j] = std::move(column.notNumbers);
    });
    return columns;
}

vantrel::MissingDataSummary missingSummary(const MissingSummaryColumns& columns, const std::vector<std::string>& names) {
    return vantrel::MissingDataAnalysis::summary(columns.values, names, columns.notNumbers);
}

vantrel::MissingDataSummary missingSummary(const vantrel::ImportedDataset& dataset, const std::vector<std::string>& names) {
    return missingSummary(missingSummaryColumns(dataset, names), names);
}

std::string importedStatusMessage(std::string_view sourceLabel, std::size_t rows, std::size_t columns) {
    std::string message = "Imported ";
    message += sourceLabel;
    message += ": ";
    message += vantrel::numtext::count(static_cast<std::int64_t>(rows), "row", "rows");
    message += ", ";
    message += vantrel::numtext::count(static_cast<std::int64_t>(columns), "variable", "variables");
    message += ".";
    return message;
}

std::filesystem::path projectLocationForImport(const std::filesystem::path& given) {
    // A folder chosen with a trailing separator names the folder itself.
    const std::filesystem::path chosen = given.has_filename() ? given : given.parent_path();
    const std::string extension = chosen.extension().string(); // ".vorra", or empty
    if (!extension.empty() && vantrel::text::lowercased(std::string_view(extension).substr(1)) == "vorra")
        return chosen;
    std::filesystem::path location = chosen;
    location += ".vorra";
    return location;
}

std::string projectTitleForLocation(const std::filesystem::path& location) {
    std::filesystem::path last = location.filename();
    if (last.empty()) last = location.parent_path().filename(); // a location given with a trailing slash
    return last.stem().string();
}

} // namespace orra::VariableRoles
