#include "VantrelCore/models/CompleteCases.hpp"

#include "VantrelCore/support/NumberText.hpp"

namespace vantrel::CompleteCases {

std::string droppedRowsCaution(std::int64_t dropped) {
    return numtext::integer(dropped) +
           " row(s) were dropped by listwise deletion because the outcome or a predictor was missing.";
}

void addDroppedRowIssues(std::vector<AnalysisReadinessIssue>& issues, std::int64_t dropped, std::int64_t infinite,
                         std::string (*missingSentence)(std::int64_t)) {
    if (dropped > infinite) issues.push_back({AnalysisReadinessStatus::caution, missingSentence(dropped - infinite)});
    if (infinite > 0) issues.push_back(AnalysisReadiness::infiniteRowsIssue(infinite));
}

} // namespace vantrel::CompleteCases
