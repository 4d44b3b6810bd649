#pragma once

// The qualitative workspace's area file "qual/workspace.json" of a project
// package. Failures are thrown unchanged: std::filesystem::filesystem_error
// (folder), vantrel::FileWriteError / FileReadError, and
// vantrel::json::JSONDecodingError for a file that does not decode.

#include "project-model/package/AreaFile.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"

#include "project-model/package/OrraPackageFolder.hpp"

#include <chrono>
#include <filesystem>
#include <optional>

namespace orra::OrraQualWorkspaceStore {

inline constexpr AreaFileLocation kLocation{"qual", "workspace.json"};

// Writes a copy stamped with `now` (to the whole second) as `updatedAt`; the
// caller's workspace keeps its time. Creates the folder "qual" in the package.
void save(const OrraQualWorkspace& workspace, const OrraPackageFolder& in,
          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
// The same file without copying the workspace: it carries `now` while it is
// encoded and gets its own time back before this returns, also on failure.
void saveInPlace(OrraQualWorkspace& workspace, const OrraPackageFolder& in,
                 std::chrono::system_clock::time_point now);

// Absent when the package has no qualitative file.
std::optional<OrraQualWorkspace> load(const std::filesystem::path& from);

// Moves an unreadable or undecodable file out of the way before anything is
// saved over it (AreaFile::moveAside); absent when there is no file.
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& packageFolder,
                                               std::chrono::sys_seconds now);

} // namespace orra::OrraQualWorkspaceStore
