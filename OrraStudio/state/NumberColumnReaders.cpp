#include "OrraStudio/state/NumberColumnReaders.hpp"

#include "VantrelCore/dataset/UnreadNumbers.hpp"

namespace orra {

// Every reader reads the one way (the reader names only who reads), and none
// reads the part of a column no figure reads.
vantrel::NumberColumn numberColumn(NumberColumnReader, const vantrel::ImportedDataset& dataset, std::string_view name,
                                   std::stop_token stop) {
    if (const std::optional<std::size_t> column = dataset.columnIndex(name); column && *column < dataset.variables.size()) {
        const vantrel::DataVariable& variable = dataset.variables[*column];
        if (variable.holdsNumbers() && variable.numbersUnread) return {};
    }
    return dataset.numberColumn(name, stop);
}

std::vector<const vantrel::DataVariable*> unreadColumns(NumberColumnReader reader,
                                                        const vantrel::ImportedDataset& dataset) {
    const auto shows = [reader](const vantrel::DataVariable& variable) {
        switch (reader) {
        case NumberColumnReader::descriptives: return variable.includeInDescriptives;
        case NumberColumnReader::groupComparison:
        case NumberColumnReader::jointDisplay:
            return vantrel::canServeAsDependentVariable(variable.assignedType) && variable.nonMissingCount >= 1;
        default: return true;
        }
    };
    std::vector<const vantrel::DataVariable*> columns;
    for (const vantrel::DataVariable& variable : dataset.variables)
        if (variable.isUnreadNumberColumn() && shows(variable)) columns.push_back(&variable);
    return columns;
}

std::string unreadColumnsSentence(NumberColumnReader reader, const vantrel::ImportedDataset& dataset) {
    return vantrel::UnreadNumbers::sentence(unreadColumns(reader, dataset));
}

} // namespace orra
