#pragma once

// The one private folder of a run (vantrel::PrivateFolder) for every
// temporary file of the bridge (extracted artifacts, staged CSV files, the
// server's router script with the session token), and the scratch files
// written into it.

#include <filesystem>
#include <functional>
#include <string_view>

namespace orra::BridgeTempFolder {

// PrivateFolder::path and PrivateFolder::removeLeftovers.
const std::filesystem::path& path();
void removeLeftovers();

// Writes a scratch file inside the folder, replacing one of that name: no
// sync, since nothing outlives the run; a link in its place is not followed.
// Throws FileWriteError, and then leaves no file of that name.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
// The same for content `write` puts into the open file itself.
void writeFile(const std::filesystem::path& file, const std::function<void(int fd)>& write);

} // namespace orra::BridgeTempFolder
