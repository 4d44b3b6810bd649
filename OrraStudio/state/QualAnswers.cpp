#include "OrraStudio/state/QualAnswers.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace orra::QualAnswers {

namespace {

constexpr std::size_t kRowsBetweenStopChecks = 1 << 16;

} // namespace

bool isAnswer(const vantrel::ImportedDataset& dataset, std::size_t row, std::size_t column) {
    const auto cells = dataset.rows[row];
    if (column >= cells.size()) return false;
    const std::string_view text = vantrel::text::trimmedView(cells[column].view());
    return !text.empty() && !vantrel::MissingValue::isMissing(text);
}

std::string cellText(const vantrel::ImportedDataset& dataset, std::int64_t row, const std::string& header) {
    const auto column = dataset.columnIndex(header);
    if (!column || row < 0 || static_cast<std::uint64_t>(row) >= dataset.rows.size()) return {};
    const auto& cells = dataset.rows[static_cast<std::size_t>(row)];
    return *column < cells.size() ? cells[*column].str() : std::string();
}

std::vector<std::size_t> textColumns(const vantrel::ImportedDataset& dataset) {
    std::vector<std::size_t> columns;
    for (const auto& variable : dataset.variables) {
        if (variable.assignedType != vantrel::VariableKind::textResponse) continue;
        const auto column = dataset.columnIndex(variable.name);
        if (column && std::ranges::find(columns, *column) == columns.end()) columns.push_back(*column);
    }
    return columns;
}

std::map<std::size_t, Rows> answerRows(const vantrel::ImportedDataset& dataset, const std::vector<std::size_t>& columns,
                                       std::stop_token stop) {
    std::map<std::size_t, std::vector<std::int64_t>> read;
    for (std::size_t column : columns) read[column];
    // The rows once, every column's cells of a row together.
    for (std::size_t row = 0; row < dataset.rows.size(); ++row) {
        if (row % kRowsBetweenStopChecks == 0 && stop.stop_requested()) break;
        const auto cells = dataset.rows[row];
        for (auto& [column, rows] : read) {
            if (column >= cells.size()) continue;
            const std::string_view text = vantrel::text::trimmedView(cells[column].view());
            if (!text.empty() && !vantrel::MissingValue::isMissing(text)) rows.push_back(static_cast<std::int64_t>(row));
        }
    }
    std::map<std::size_t, Rows> answers;
    for (auto& [column, rows] : read)
        answers.emplace(column, std::make_shared<const std::vector<std::int64_t>>(std::move(rows)));
    return answers;
}

bool holds(const std::vector<std::int64_t>& rows, std::int64_t row) { return std::ranges::binary_search(rows, row); }

} // namespace orra::QualAnswers
