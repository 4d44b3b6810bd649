#pragma once

// The record of how one analysis was run, stored as JSON in a ".vmethod" file.

#include "VantrelCore/support/UUID.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct MethodFile {
    UUID id;
    std::string analysisType;
    std::vector<std::string> variablesUsed;
    std::vector<std::string> filtersUsed;
    std::string missingDataRule;
    std::map<std::string, std::string> options; // compared as a map
    std::chrono::sys_seconds timestamp;
    std::string engineVersion; // the engine's own is VantrelEngine::version
    std::optional<std::string> resultHash;

    bool operator==(const MethodFile&) const = default;

    // The analysis type lower-cased, spaces and slashes made underscores, then
    // "_", the first eight characters of the identifier and ".vmethod":
    // "One-way ANOVA" gives "one-way_anova_1F3A9C2B.vmethod".
    std::string defaultFilename() const;

    // As the engine's other files: pretty-printed, keys sorted, the identifier
    // upper-case, the time as ISO 8601 text in UTC; "resultHash" only when present.
    std::string encode() const;
    // Strict: every key but "resultHash" required with its JSON type (missing or
    // null hash: absent), the identifier a UUID in either case, other keys
    // ignored. Throws json::JSONDecodingError.
    static MethodFile decode(std::string_view bytes);

    // encode() through the atomic write (FileWriteError; an older file stays
    // whole), and decode() of a file's bytes (FileReadError, JSONDecodingError).
    void write(const std::filesystem::path& path) const;
    static MethodFile read(const std::filesystem::path& path);
};

} // namespace vantrel
