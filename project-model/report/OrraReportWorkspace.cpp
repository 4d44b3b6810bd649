#include "project-model/report/OrraReportWorkspace.hpp"

#include "VantrelCore/support/RecordDOM.hpp"

#include <algorithm>
#include <utility>

namespace orra {

OrraReportWorkspace::OrraReportWorkspace(std::string authorLine, std::string customIntroduction,
                                         std::vector<OrraReportSection> enabledSections, std::int64_t maxQuotes,
                                         std::chrono::sys_seconds updatedAt)
    : authorLine(std::move(authorLine)), customIntroduction(std::move(customIntroduction)),
      enabledSections(std::move(enabledSections)), maxQuotes(std::clamp(maxQuotes, minimumQuotes, maximumQuotes)),
      updatedAt(updatedAt) {}

bool OrraReportWorkspace::isEnabled(OrraReportSection section) const {
    return std::find(enabledSections.begin(), enabledSections.end(), section) != enabledSections.end();
}

std::vector<OrraReportSection> OrraReportWorkspace::defaultSections() {
    const auto all = vantrel::allCases<OrraReportSection>();
    return {all.begin(), all.end()};
}

nlohmann::json toJSON(const OrraReportWorkspace& workspace) { return vantrel::json::recordToDOM(workspace); }

OrraReportWorkspace reportWorkspaceFromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraReportWorkspace>(value);
}

} // namespace orra
