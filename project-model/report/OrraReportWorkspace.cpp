#include "project-model/report/OrraReportWorkspace.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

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

nlohmann::json toJSON(const OrraReportWorkspace& workspace) {
    nlohmann::json sections = nlohmann::json::array();
    for (OrraReportSection section : workspace.enabledSections) sections.push_back(std::string(rawValue(section)));
    nlohmann::json object = nlohmann::json::object();
    object["authorLine"] = workspace.authorLine;
    object["customIntroduction"] = workspace.customIntroduction;
    object["enabledSections"] = std::move(sections);
    object["formatVersion"] = workspace.formatVersion;
    object["maxQuotes"] = workspace.maxQuotes;
    object["updatedAt"] = vantrel::ISODate::text(workspace.updatedAt);
    return object;
}

OrraReportWorkspace reportWorkspaceFromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraReportWorkspace workspace;
    workspace.authorLine = value.requireString("authorLine");
    workspace.customIntroduction = value.requireString("customIntroduction");
    const vantrel::json::Value sections = value.requireArray("enabledSections");
    workspace.enabledSections.clear();
    workspace.enabledSections.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        workspace.enabledSections.push_back(sections.element(i).asEnum<OrraReportSection>());
    workspace.formatVersion = value.requireInt("formatVersion");
    workspace.maxQuotes = value.requireInt("maxQuotes");
    workspace.updatedAt = value.requireDate("updatedAt");
    return workspace;
}

} // namespace orra
