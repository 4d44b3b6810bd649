#pragma once

// The one private folder of a run for every temporary file of the bridge
// (extracted artifacts, staged CSV files, the server's router script with the
// session token): "orra-studio-XXXXXX" in the system temporary folder, mode
// 0700, made on first use and removed with everything in it when the process
// exits. Files there cannot be read by other accounts or replaced by planted
// links. The run holds a lock on the folder's ".owner" record for as long as
// it lives, so that a folder left by a run that was killed can be told from
// one still in use, and removed at the next start.

#include <filesystem>
#include <functional>
#include <string_view>

namespace orra::BridgeTempFolder {

// The folder; throws FileWriteError when it cannot be made.
const std::filesystem::path& path();

// Removes the folders that runs of this account left in the system temporary
// folder when they were killed: only those whose ".owner" record no process
// holds any more. Folders of live runs, of other accounts, links, and folders
// without a record are left as they are.
void removeLeftovers();

// Writes a scratch file inside the folder, replacing one of that name: no
// sync, since nothing outlives the run; a link in its place is not followed.
// Throws FileWriteError.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
// The same for content `write` puts into the open file itself.
void writeFile(const std::filesystem::path& file, const std::function<void(int fd)>& write);

} // namespace orra::BridgeTempFolder
