#include "project-model/qual/OrraQualWorkspaceStore.hpp"

namespace orra::OrraQualWorkspaceStore {

void save(const OrraQualWorkspace& workspace, const std::filesystem::path& in,
          std::chrono::system_clock::time_point now) {
    // Only the written copy carries the time of this save.
    OrraQualWorkspace copy = workspace;
    copy.updatedAt = std::chrono::floor<std::chrono::seconds>(now);
    AreaFile::saveBytes(in, kLocation, OrraQualWorkspaceJSON::encode(copy));
}

std::optional<OrraQualWorkspace> load(const std::filesystem::path& from) {
    const std::optional<std::string> bytes = AreaFile::loadBytes(from, kLocation);
    if (!bytes) return std::nullopt;
    return OrraQualWorkspaceJSON::decode(*bytes);
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& packageFolder,
                                               std::chrono::sys_seconds now) {
    return AreaFile::moveAside(packageFolder, kLocation, now);
}

} // namespace orra::OrraQualWorkspaceStore
