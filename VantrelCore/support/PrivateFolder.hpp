#pragma once

// The run's private folder for temporary files, for every part of the
// application (the field hand-off's temporary package, the bridge's scratch
// files): "orra-studio-XXXXXX" in the system temporary folder, mode 0700,
// made on first use and removed with everything in it when the process
// exits. Files there cannot be read by other accounts or replaced by planted
// links. The run holds a lock on the folder's ".owner" record for as long as
// it lives, so that a folder left by a run that was killed can be told from
// one still in use, and removed at the next start.

#include <filesystem>

namespace vantrel::PrivateFolder {

// The folder; made once, thread-safely; throws FileWriteError when it cannot
// be made (tried again on the next call).
const std::filesystem::path& path();

// Removes the folders that runs of this account left in the system temporary
// folder when they were killed: only those whose ".owner" record no process
// holds any more. Folders of live runs, of other accounts, links, and folders
// without a record are left as they are.
void removeLeftovers();

} // namespace vantrel::PrivateFolder
