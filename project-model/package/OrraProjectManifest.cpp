#include "project-model/package/OrraProjectManifest.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include <utility>

namespace orra {

OrraProjectManifest::OrraProjectManifest(std::string title, std::optional<std::string> summary,
                                         std::optional<OrraStudyDesign> design, std::chrono::sys_seconds createdAt,
                                         std::chrono::sys_seconds updatedAt)
    : title(std::move(title)), summary(std::move(summary)), design(design), createdAt(createdAt),
      updatedAt(updatedAt) {}

nlohmann::json toJSON(const OrraProjectManifest& manifest) {
    nlohmann::json json = nlohmann::json::object();
    json["formatVersion"] = manifest.formatVersion;
    json["app"] = manifest.app;
    json["appVersion"] = manifest.appVersion;
    json["title"] = manifest.title;
    if (manifest.summary) json["summary"] = *manifest.summary;
    if (manifest.design) json["design"] = std::string(rawValue(*manifest.design));
    json["createdAt"] = vantrel::ISODate::text(manifest.createdAt);
    json["updatedAt"] = vantrel::ISODate::text(manifest.updatedAt);
    return json;
}

OrraProjectManifest orraProjectManifestFromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraProjectManifest manifest;
    manifest.formatVersion = value.requireInt("formatVersion");
    manifest.app = value.requireString("app");
    manifest.appVersion = value.requireString("appVersion");
    manifest.title = value.requireString("title");
    manifest.summary = value.optionalString("summary");
    if (auto design = value.optional("design")) manifest.design = design->asEnum<OrraStudyDesign>();
    manifest.createdAt = value.requireDate("createdAt");
    manifest.updatedAt = value.requireDate("updatedAt");
    return manifest;
}

} // namespace orra
