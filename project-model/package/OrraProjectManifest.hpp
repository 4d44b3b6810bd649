#pragma once

#include "project-model/package/OrraStudyDesign.hpp"

#include "VantrelCore/support/RecordFields.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orra {

// The record at the root of a project package ("manifest.json") that
// identifies the project.
struct OrraProjectManifest {
    static constexpr std::int64_t currentFormatVersion = 6;

    std::int64_t formatVersion = currentFormatVersion;
    std::string app = "Vantrel Orra Studio";
    std::string appVersion = "6.0.0";
    std::string title;
    std::optional<std::string> summary;
    std::optional<OrraStudyDesign> design;
    std::chrono::sys_seconds createdAt{};
    std::chrono::sys_seconds updatedAt{};

    OrraProjectManifest() = default;
    // A manifest of this application at the current format version.
    OrraProjectManifest(std::string title, std::optional<std::string> summary, std::optional<OrraStudyDesign> design,
                        std::chrono::sys_seconds createdAt, std::chrono::sys_seconds updatedAt);

    bool operator==(const OrraProjectManifest&) const = default;
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraProjectManifest;
        return std::tuple{required("formatVersion", &R::formatVersion), required("app", &R::app),
                          required("appVersion", &R::appVersion), required("title", &R::title),
                          optional("summary", &R::summary), optional("design", &R::design),
                          required("createdAt", &R::createdAt), required("updatedAt", &R::updatedAt)};
    }
};

// Keys are the field names; an absent summary or design is left out; dates as
// whole-second UTC text.
nlohmann::json toJSON(const OrraProjectManifest& manifest);

// Strict: every field but "summary" and "design" is required ("formatVersion"
// as a JSON integer), a design text outside the three cases fails, unknown
// keys are ignored. Throws vantrel::json::JSONDecodingError.
OrraProjectManifest orraProjectManifestFromJSON(const vantrel::json::Value& value);

// The record name the manifest's decoding errors use ("The project manifest
// could not be read: ...").
inline constexpr std::string_view kProjectManifestRecord = "project manifest";

} // namespace orra
