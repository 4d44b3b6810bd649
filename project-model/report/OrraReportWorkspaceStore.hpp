#pragma once

// The report settings' area file "report/workspace.json" of a project package.
// Failures are thrown unchanged: std::filesystem::filesystem_error (folder),
// vantrel::FileWriteError / FileReadError, and vantrel::json::JSONDecodingError
// for a file that does not decode.

#include "project-model/package/AreaFile.hpp"
#include "project-model/report/OrraReportWorkspace.hpp"

#include "project-model/package/OrraPackageFolder.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace orra::OrraReportWorkspaceStore {

inline constexpr AreaFileLocation location{"report", "workspace.json"};
// Names the record in decoding errors ("The report settings file could not be read: ...").
inline constexpr std::string_view recordName = "report settings file";

// Writes a copy stamped with `now` (to the whole second) as `updatedAt`; the
// caller's workspace keeps its time. Creates the folder "report" in the package.
void save(const OrraReportWorkspace& workspace, const OrraPackageFolder& in,
          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Absent when the package has no report file; nothing is created.
std::optional<OrraReportWorkspace> load(const std::filesystem::path& from);

// For a caller that fell back to the defaults after a failed load: moves the
// file out of the way ("workspace.unreadable-<time>.json" in the same folder)
// so that the next save does not destroy it. Absent when there is no file;
// throws filesystem_error when it cannot be moved, and the caller must then
// not save over it.
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in, std::chrono::sys_seconds now);
std::optional<std::filesystem::path> moveAside(const OrraPackageFolder& in);

} // namespace orra::OrraReportWorkspaceStore
