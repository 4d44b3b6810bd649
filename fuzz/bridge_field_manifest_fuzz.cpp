// Any bytes as the manifest of a field package, read and about to be written,
// and as an artifact's stored name. The shell's error and the JSON reader's
// are correct answers; a crash, a sanitizer report or any other exception is
// a finding.
#include "OrraStudio/bridge/core/FieldPackageManifest.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using namespace orra::FieldPackageManifest;
    for (auto check : {checkForReading, checkForWriting}) {
        try {
            const nlohmann::json manifest = check(bytes);
            if (!manifest.is_object()) __builtin_trap();
            (void)manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } catch (const orra::OrraV6ShellError&) {
        } catch (const nlohmann::json::exception&) {
        }
    }
    try {
        const std::string name = sanitizeStoredPath(bytes);
        if (!isExtractableArtifact(name)) __builtin_trap();
    } catch (const orra::OrraV6ShellError&) {
    }
    (void)artifactMIME(bytes);
    return 0;
}
