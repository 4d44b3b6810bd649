/*
 * Finds the web shell's outside pieces afresh on each call: an absolute path from an environment
 * variable first, then the resources folder, then for PHP a list of fixed places. A lookup throws
 * the shell's matching missing-piece error when no candidate passes its check. The test overrides
 * sit behind a mutex and are read as a copy, so a lookup sees either the old set or the new one
 * whole. The data folders are created on demand, and creation errors are ignored.
 */
#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/ProgramFolders.hpp"

#include <QStandardPaths>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace orra::OrraV4ResourcePaths {
namespace fs = std::filesystem;
namespace {

// Default-built, so until a test replaces it the installed resources folder and "/usr/bin/php" are
// used.
std::mutex overridesMutex;
Overrides overrides;

// Returns a copy, so the lock is held only while copying and not through the file system checks.
Overrides currentOverrides() {
    std::lock_guard lock(overridesMutex);
    return overrides;
}

// A path the variable names: present, not empty and absolute. A relative
// one would be found from the working folder, which may be anyone's.
std::optional<fs::path> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    // A relative value such as "bin/php" counts as unset, so the lookup falls through to the next
    // candidate.
    if (value == nullptr || *value != '/') return std::nullopt;
    return fs::path(value);
}

// An error while checking counts as absent.
bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    // access checks with the process's real user and group ids.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

fs::path createdFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

} // namespace

void setOverridesForTesting(Overrides replacement) {
    std::lock_guard lock(overridesMutex);
    overrides = std::move(replacement);
}

std::optional<fs::path> resourcesFolder() {
    const Overrides current = currentOverrides();
    fs::path folder;
    // A set override wins even when it is an empty path, which then gives none rather than falling
    // back to the installed folder.
    if (current.resourcesFolder) {
        folder = *current.resourcesFolder;
    } else if (auto installed = vantrel::ProgramFolders::resourcesFolder()) {
        folder = *installed;
    }
    if (folder.empty() || !present(folder)) return std::nullopt;
    return folder;
}

// Each of the three may be a file or a folder; only existence is checked.
bool isValidV4Root(const fs::path& root) {
    return present(root / "orrastudioV4.php") && present(root / "api") && present(root / "apps");
}

fs::path vantrelV4Root() {
    // A variable naming a folder that fails the check is passed over, not reported.
    if (auto value = environmentPath("VANTREL_V4_ROOT"); value && isValidV4Root(*value)) return *value;
    if (auto resources = resourcesFolder(); resources && isValidV4Root(*resources / "vantrel-v4"))
        return *resources / "vantrel-v4";
    throw OrraV6ShellError::missingV4Runtime();
}

fs::path phpExecutable() {
    if (auto value = environmentPath("VANTREL_PHP_BIN"); value && isExecutableFile(*value)) return *value;
    if (auto resources = resourcesFolder(); resources && isExecutableFile(*resources / "php" / "php"))
        return *resources / "php" / "php";
    // An override with an empty list checks no fixed place at all.
    const std::vector<fs::path> fixed = currentOverrides().phpLocations.value_or(std::vector<fs::path>{"/usr/bin/php"});
    for (const fs::path& candidate : fixed) {
        if (isExecutableFile(candidate)) return candidate;
    }
    throw OrraV6ShellError::missingPHP();
}

fs::path pellixExecutable() {
    if (auto resources = resourcesFolder(); resources && isExecutableFile(*resources / "apple" / "pellix"))
        return *resources / "apple" / "pellix";
    throw OrraV6ShellError::missingPellix();
}

std::vector<std::string> isolatedPythonArguments(const std::string& packageFolder, const std::string& module) {
    // The module sees the command line "-m" would give it: its own file alone.
    static const std::string bootstrap = "import runpy, sys; sys.path.insert(0, sys.argv.pop(1)); "
                                         "runpy.run_module(sys.argv.pop(1), run_name='__main__', alter_sys=True)";
    // The package folder must come before the module name, since the bootstrap pops argument 1
    // twice in that order.
    return {"-I", "-B", "-u", "-c", bootstrap, packageFolder, module};
}

PythonSidecarLaunch pythonSidecarLaunch() {
    if (auto resources = resourcesFolder()) {
        const fs::path root = *resources / "python";
        const fs::path interpreter = root / "bin" / "python3";
        const fs::path packages = root / "lib" / "python3.12" / "site-packages";
        if (isExecutableFile(interpreter) && present(packages / "orra_engine"))
            return {interpreter, isolatedPythonArguments(packages.string(), "orra_engine.ipc"), packages.string()};
    }
    throw OrraV6ShellError::missingPythonEngine();
}

fs::path shellDataFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return createdFolder(fs::path(data.toStdString()) / "com.vantrel.orra-studio.v5-shell");
}

fs::path desktopDataDirectory() { return createdFolder(shellDataFolder() / "v5-runtime"); }

} // namespace orra::OrraV4ResourcePaths
