#pragma once

// Where the web shell's outside pieces are: the web application snapshot, PHP,
// the statistics engine and pellix. Each lookup tries its environment
// override (an absolute path only), then the application's resources
// ("<executable folder>/../share/orra-studio", vantrel::ProgramFolders),
// then fixed system locations,
// and reads the file system again on every call.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orra {

// The engine's start: its interpreter, isolated from the user's Python
// setup, running the module "orra_engine.ipc" from the package folder.
struct PythonSidecarLaunch {
    std::filesystem::path program;
    std::vector<std::string> arguments; // isolatedPythonArguments(pythonPath, "orra_engine.ipc")
    std::string pythonPath;             // the package folder
};

namespace OrraV4ResourcePaths {

std::filesystem::path vantrelV4Root();                       // throws missingV4Runtime
bool isValidV4Root(const std::filesystem::path& root);
std::filesystem::path phpExecutable();                       // throws missingPHP
std::filesystem::path pellixExecutable();                    // throws missingPellix
PythonSidecarLaunch pythonSidecarLaunch();                   // throws missingPythonEngine

// Arguments that run `module` as "-u -m" would, from `packageFolder` alone.
// Python starts isolated (-I): no PYTHON* variable counts (PYTHONHOME's
// standard library, PYTHONUSERBASE, PYTHONPATH, PYTHONSTARTUP…), no user site
// (~/.local), no working or script folder on the search path; nor does a
// Python it starts with its own flags. The package folder goes first on the
// search path through the command line, and no bytecode is written (-B).
std::vector<std::string> isolatedPythonArguments(const std::string& packageFolder, const std::string& module);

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
