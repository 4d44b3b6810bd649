#include "VantrelCore/support/JSONDOM.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"

namespace orra {

nlohmann::json toJSON(const OrraQuantSettings& settings) {
    nlohmann::json object = nlohmann::json::object();
    auto putOptional = [&object](const char* key, const std::optional<std::string>& text) {
        if (text) object[key] = *text;
    };
    putOptional("selectedDescriptiveVariableName", settings.selectedDescriptiveVariableName);
    putOptional("selectedDescriptiveGroupName", settings.selectedDescriptiveGroupName);
    object["selectedReliabilityItemNames"] = settings.selectedReliabilityItemNames;
    object["constructName"] = settings.constructName;
    putOptional("selectedOutcomeVariableName", settings.selectedOutcomeVariableName);
    putOptional("selectedGroupVariableName", settings.selectedGroupVariableName);
    object["reliabilityMissingDataRule"] = std::string(vantrel::rawValue(settings.reliabilityMissingDataRule));
    object["scaleScoreMethod"] = std::string(vantrel::rawValue(settings.scaleScoreMethod));
    object["minimumItemCompletion"] = vantrel::json::numberToJSON(settings.minimumItemCompletion);
    return object;
}

OrraQuantSettings quantSettingsFromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraQuantSettings settings;
    settings.selectedDescriptiveVariableName = value.optionalString("selectedDescriptiveVariableName");
    settings.selectedDescriptiveGroupName = value.optionalString("selectedDescriptiveGroupName");
    settings.selectedReliabilityItemNames = value.requireStrings("selectedReliabilityItemNames");
    settings.constructName = value.requireString("constructName");
    settings.selectedOutcomeVariableName = value.optionalString("selectedOutcomeVariableName");
    settings.selectedGroupVariableName = value.optionalString("selectedGroupVariableName");
    settings.reliabilityMissingDataRule = value.requireEnum<vantrel::ReliabilityMissingDataRule>("reliabilityMissingDataRule");
    settings.scaleScoreMethod = value.requireEnum<vantrel::ScaleScoreMethod>("scaleScoreMethod");
    settings.minimumItemCompletion = value.requireNumber("minimumItemCompletion");
    return settings;
}

namespace OrraQuantSettingsStore {

void save(const OrraQuantSettings& settings, const std::filesystem::path& in) {
    AreaFile::save(in, location, toJSON(settings));
}

std::optional<OrraQuantSettings> load(const std::filesystem::path& from) {
    const std::optional<nlohmann::json> json = AreaFile::load(from, location, recordName);
    if (!json) return std::nullopt;
    return quantSettingsFromJSON(vantrel::json::Value(*json, recordName));
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& in, std::chrono::sys_seconds now) {
    return AreaFile::moveAside(in, location, now);
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& in) {
    return moveAside(in, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

} // namespace OrraQuantSettingsStore
} // namespace orra
