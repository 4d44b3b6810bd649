/*
 * Finds the program's folder and its resources folder by following the kernel's /proc link to the
 * running executable.
 */
#include "VantrelCore/support/ProgramFolders.hpp"

#include <system_error>

namespace vantrel::ProgramFolders {

std::optional<std::filesystem::path> programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read or a relative target gives nothing, not a path resolved against the working
    // folder.
    if (error || !program.is_absolute()) return std::nullopt;
    return program.parent_path();
}

std::optional<std::filesystem::path> resourcesFolder() {
    const auto folder = programFolder();
    if (!folder) return std::nullopt;
    return folder->parent_path() / "share" / "orra-studio";
}

} // namespace vantrel::ProgramFolders
