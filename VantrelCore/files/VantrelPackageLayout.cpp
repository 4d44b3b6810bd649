#include "VantrelCore/files/VantrelPackageLayout.hpp"

#include "VantrelCore/support/Files.hpp"

#include <cerrno>
#include <system_error>

namespace vantrel::VantrelPackageLayout {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifest = "project.json";
constexpr std::array<std::string_view, 3> kLists{"variable_map.json", "construct_map.json", "audit_log.json"};
constexpr std::array<std::string_view, 4> kFolders{"dataset", "analyses", "method_files", "reports"};

// Anything under the name, a dangling link included.
bool taken(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

} // namespace

void createFolderPackage(const fs::path& at, const VantrelProjectManifest& manifest) {
    // A folder that holds a package keeps it: refuse before anything is made.
    if (taken(at / kManifest)) throw Files::writeError(at / kManifest, EEXIST);
    for (std::string_view list : kLists)
        if (taken(at / list)) throw Files::writeError(at / list, EEXIST);

    fs::create_directories(at);
    for (std::string_view folder : kFolders) fs::create_directories(at / folder);

    Files::createExclusively(at / kManifest, manifest.encode());
    for (std::string_view list : kLists) Files::createExclusively(at / list, "[]");
}

} // namespace vantrel::VantrelPackageLayout
