/*
 * Saves, loads and moves aside the qualitative area file through AreaFile at kLocation, with
 * OrraQualWorkspaceJSON doing the encoding and decoding; save runs saveInPlace on a copy.
 */
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include <utility>

namespace orra::OrraQualWorkspaceStore {

void save(const OrraQualWorkspace& workspace, const OrraPackageFolder& in,
          std::chrono::system_clock::time_point now) {
    // Only the written copy carries the time of this save.
    OrraQualWorkspace copy = workspace;
    saveInPlace(copy, in, now);
}

void saveInPlace(OrraQualWorkspace& workspace, const OrraPackageFolder& in,
                 std::chrono::system_clock::time_point now) {
    // now is floored to the second, so 10:00:05.700 is written as 10:00:05; the workspace's own
    // time is kept to put back on both paths.
    const auto own = std::exchange(workspace.updatedAt, std::chrono::floor<std::chrono::seconds>(now));
    std::string bytes;
    try {
        bytes = OrraQualWorkspaceJSON::encode(workspace);
    } catch (...) {
        workspace.updatedAt = own;
        throw;
    }
    // Put back before the write, so a failed write also leaves the caller's time in place.
    workspace.updatedAt = own;
    AreaFile::saveBytes(in, kLocation, bytes);
}

std::optional<OrraQualWorkspace> load(const std::filesystem::path& from) {
    const std::optional<std::string> bytes = AreaFile::loadBytes(from, kLocation);
    if (!bytes) return std::nullopt;
    // No load time is passed, so a file without updatedAt gets the moment of this call.
    return OrraQualWorkspaceJSON::decode(*bytes);
}

std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& packageFolder,
                                               std::chrono::sys_seconds now) {
    return AreaFile::moveAside(packageFolder, kLocation, now);
}

} // namespace orra::OrraQualWorkspaceStore
