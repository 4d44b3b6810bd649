#include "VantrelCore/support/JSONDOM.hpp"
#include "project-model/report/OrraReportWorkspaceStore.hpp"

namespace orra::OrraReportWorkspaceStore {

namespace {

std::chrono::sys_seconds currentTime() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

} // namespace

void save(const OrraReportWorkspace& workspace, const OrraPackageFolder& in,
          std::chrono::system_clock::time_point now) {
    // Only the written copy carries the time of this save.
    OrraReportWorkspace copy = workspace;
    copy.updatedAt = std::chrono::floor<std::chrono::seconds>(now);
    AreaFile::save(in, location, toJSON(copy));
}

std::optional<OrraReportWorkspace> load(const std::filesystem::path& from) {
    const std::optional<nlohmann::json> json = AreaFile::load(from, location, recordName);
    if (!json) return std::nullopt;
    return reportWorkspaceFromJSON(vantrel::json::Value(*json, recordName));
}

std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in, std::chrono::sys_seconds now) {
    return AreaFile::moveAside(in, location, now);
}

std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in) {
    return moveAside(in, currentTime());
}

} // namespace orra::OrraReportWorkspaceStore
