#include "VantrelCore/support/RecordDOM.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"

namespace orra {

nlohmann::json toJSON(const OrraQuantSettings& settings) { return vantrel::json::recordToDOM(settings); }

OrraQuantSettings quantSettingsFromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraQuantSettings>(value);
}

namespace OrraQuantSettingsStore {

void save(const OrraQuantSettings& settings, const OrraPackageFolder& in) {
    AreaFile::save(in, location, toJSON(settings));
}

std::optional<OrraQuantSettings> load(const std::filesystem::path& from) {
    const std::optional<nlohmann::json> json = AreaFile::load(from, location, recordName);
    if (!json) return std::nullopt;
    return quantSettingsFromJSON(vantrel::json::Value(*json, recordName));
}

std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in, std::chrono::sys_seconds now) {
    return AreaFile::moveAside(in, location, now);
}

std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in) {
    return moveAside(in, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

} // namespace OrraQuantSettingsStore
} // namespace orra
