#pragma once

// The manifest of the engine's folder package ("project.json").

#include "VantrelCore/support/Enumeration.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel {

// How a project holds its dataset; recorded for the package's users only.
enum class DatasetStorageMode { copy, pointer };

template <> struct EnumTable<DatasetStorageMode> {
    static constexpr EnumCase<DatasetStorageMode> cases[] = {
        {DatasetStorageMode::copy, "copy"},
        {DatasetStorageMode::pointer, "pointer"},
    };
};

struct VantrelProjectManifest {
    std::string projectName;
    std::chrono::sys_seconds createdAt;
    std::string engineVersion; // callers pass VantrelEngine::version
    DatasetStorageMode datasetMode = DatasetStorageMode::copy;

    bool operator==(const VantrelProjectManifest&) const = default;

    // Pretty-printed, keys sorted, the date as ISO 8601 text in UTC with "Z";
    // no line break after the closing brace.
    std::string encode() const;
    // Strict: all four keys required (the date as ISO 8601 text, the mode by
    // its raw value), other keys ignored. Throws json::JSONDecodingError.
    static VantrelProjectManifest decode(std::string_view bytes);
};

} // namespace vantrel
