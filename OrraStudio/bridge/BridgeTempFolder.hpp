#pragma once

// The one private folder of a run for every temporary file of the bridge
// (extracted artifacts, staged CSV files, the server's router script):
// "orra-studio-XXXXXX" in the system temporary folder, mode 0700, made on
// first use and removed with everything in it when the process exits. Files
// there cannot be read by other accounts or replaced by planted links.

#include <filesystem>
#include <functional>
#include <string_view>

namespace orra::BridgeTempFolder {

// The folder; throws FileWriteError when it cannot be made.
const std::filesystem::path& path();

// Writes a scratch file inside the folder, replacing one of that name: no
// sync, since nothing outlives the run; a link in its place is not followed.
// Throws FileWriteError.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
// The same for content `write` puts into the open file itself.
void writeFile(const std::filesystem::path& file, const std::function<void(int fd)>& write);

} // namespace orra::BridgeTempFolder
