/*
 * Removes the rows holding ±∞ from plain columns and writes the cautions for rows a fit left out.
 */
#include "VantrelCore/models/CompleteCases.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>

namespace vantrel::CompleteCases {

FiniteRows withoutInfiniteRows(std::span<const std::vector<double>> columns) {
    FiniteRows finite;
    finite.columns.resize(columns.size());
    // The row count comes from the first column; a shorter column contributes nothing past its
    // end.
    const std::size_t length = columns.empty() ? 0 : columns.front().size();
    for (std::size_t row = 0; row < length; ++row) {
        const bool holdsInfinity = std::any_of(columns.begin(), columns.end(), [&](const std::vector<double>& column) {
            // Only ±∞ drops a row here; NaN values pass through.
            return row < column.size() && std::isinf(column[row]);
        });
        if (holdsInfinity) {
            ++finite.infiniteRows;
            continue;
        }
        for (std::size_t j = 0; j < columns.size(); ++j)
            if (row < columns[j].size()) finite.columns[j].push_back(columns[j][row]);
    }
    return finite;
}

std::string droppedRowsCaution(std::int64_t dropped) {
    return numtext::integer(dropped) +
           " row(s) were dropped by listwise deletion because the outcome or a predictor was missing.";
}

void addDroppedRowIssues(std::vector<AnalysisReadinessIssue>& issues, std::int64_t dropped, std::int64_t infinite,
                         std::string (*missingSentence)(std::int64_t)) {
    // dropped includes the infinite rows. For example, dropped 5 with infinite 2 gives a
    // missing-value caution for 3 rows, followed by an infinite-row issue for 2.
    if (dropped > infinite) issues.push_back({AnalysisReadinessStatus::caution, missingSentence(dropped - infinite)});
    if (infinite > 0) issues.push_back(AnalysisReadiness::infiniteRowsIssue(infinite));
}

} // namespace vantrel::CompleteCases
