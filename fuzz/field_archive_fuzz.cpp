// Any bytes as a field package opened in the field studio (the package reader
// of the project model). A workspace or the reader's sentences are correct
// answers; a crash, a sanitizer report, runaway memory, any other exception,
// a media file under an unsafe name, or a workspace that does not read back
// alike once written is a finding.

#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/support/UserFacingError.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace orra;

// The workspace as the writer would store it, without touching the disk.
std::optional<std::string> packed(const OrraFieldWorkspace& workspace) {
    const std::string manifestBytes = VorraFieldArchive::manifest(workspace, "2026-01-01T00:00:00Z").dump(2);
    std::vector<OrraZipArchive::Entry> entries = {{"manifest.json", manifestBytes}};
    for (const OrraFieldMediaFile& file : workspace.mediaFiles) entries.push_back({"media/" + file.fileName, file.data});
    return OrraZipArchive::packStored(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OrraFieldWorkspace workspace;
    try {
        workspace = VorraFieldArchive::readPackageBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vantrel::UserFacingError&) {
        return 0;
    }
    if (workspace.cases.empty() || workspace.activeCaseIndex != -1) __builtin_trap();
    for (const OrraFieldMediaFile& file : workspace.mediaFiles)
        if (!VorraFieldArchive::isSafeMediaName(file.fileName) || file.data.empty()) __builtin_trap();

    // Read from valid JSON, every text is valid UTF-8: the workspace writes,
    // and its package reads back with the same shape. (Skipped for media that
    // inflated to many megabytes: copying them again proves nothing more.)
    std::size_t mediaBytes = 0;
    for (const OrraFieldMediaFile& file : workspace.mediaFiles) mediaBytes += file.data.size();
    if (mediaBytes > (std::size_t{1} << 20)) return 0;
    const std::optional<std::string> again = packed(workspace);
    if (!again) __builtin_trap();
    const OrraFieldWorkspace back = VorraFieldArchive::readPackageBytes(*again);
    if (back.cases.size() != workspace.cases.size() || back.instrument != workspace.instrument ||
        back.prompts != workspace.prompts)
        __builtin_trap();
    return 0;
}
