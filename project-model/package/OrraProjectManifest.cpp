#include "project-model/package/OrraProjectManifest.hpp"

#include "VantrelCore/support/RecordDOM.hpp"

#include <utility>

namespace orra {

OrraProjectManifest::OrraProjectManifest(std::string title, std::optional<std::string> summary,
                                         std::optional<OrraStudyDesign> design, std::chrono::sys_seconds createdAt,
                                         std::chrono::sys_seconds updatedAt)
    : title(std::move(title)), summary(std::move(summary)), design(design), createdAt(createdAt),
      updatedAt(updatedAt) {}

nlohmann::json toJSON(const OrraProjectManifest& manifest) { return vantrel::json::recordToDOM(manifest); }

OrraProjectManifest orraProjectManifestFromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraProjectManifest>(value);
}

} // namespace orra
