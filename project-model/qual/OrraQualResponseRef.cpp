#include "project-model/qual/OrraQualResponseRef.hpp"

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"

namespace orra {

std::string OrraQualResponseRef::key() const { return vantrel::numtext::integer(rowIndex) + "|" + variableName; }

OrraQualResponseRef OrraQualResponseRef::fromJSON(const vantrel::json::Value& value) {
    OrraQualResponseRef response;
    response.rowIndex = value.requireInt("rowIndex");
    response.variableName = value.requireString("variableName");
    return response;
}

nlohmann::json toJSON(const OrraQualResponseRef& response) {
    nlohmann::json object = nlohmann::json::object();
    object["rowIndex"] = response.rowIndex;
    object["variableName"] = response.variableName;
    return object;
}

} // namespace orra

std::size_t std::hash<orra::OrraQualResponseRef>::operator()(const orra::OrraQualResponseRef& response) const noexcept {
    const std::size_t row = std::hash<std::int64_t>{}(response.rowIndex);
    const std::size_t name = std::hash<std::string>{}(response.variableName);
    return row ^ (name + 0x9e3779b97f4a7c15ULL + (row << 6) + (row >> 2));
}
