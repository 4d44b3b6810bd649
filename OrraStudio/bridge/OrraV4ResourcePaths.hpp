#pragma once

// Where the web shell's outside pieces are: the web application snapshot, PHP,
// the statistics engine and pellix. Each lookup tries its environment
// override, then the application's resources ("<executable folder>/../share/
// orra-studio"), then fixed system locations, and reads the file system again
// on every call.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orra {

struct PythonSidecarLaunch {
    std::filesystem::path program;
    std::vector<std::string> arguments; // "-u", "-m", "orra_engine.ipc"
    std::string pythonPath;             // the value the engine client puts into "PYTHONPATH"
};

namespace OrraV4ResourcePaths {

std::filesystem::path vantrelV4Root();                       // throws missingV4Runtime
bool isValidV4Root(const std::filesystem::path& root);
std::filesystem::path phpExecutable();                       // throws missingPHP
std::filesystem::path pellixExecutable();                    // throws missingPellix
PythonSidecarLaunch pythonSidecarLaunch();                   // throws missingPythonEngine

// The web shell's own folder ("com.vantrel.orra-studio.v5-shell" in the
// user's data folder), created when missing; a failure to create it is left
// to whoever uses it.
std::filesystem::path shellDataFolder();
// Its "v5-runtime" folder, handed to the web application; created likewise.
std::filesystem::path desktopDataDirectory();

// The resources folder, when it exists.
std::optional<std::filesystem::path> resourcesFolder();

// Test seam: a resources folder in place of the one beside the executable
// (an empty path: none), and the fixed PHP locations.
struct Overrides {
    std::optional<std::filesystem::path> resourcesFolder;
    std::optional<std::vector<std::filesystem::path>> phpLocations;
};
void setOverridesForTesting(Overrides overrides);

} // namespace OrraV4ResourcePaths
} // namespace orra
