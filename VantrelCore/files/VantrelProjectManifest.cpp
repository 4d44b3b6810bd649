#include "VantrelCore/files/VantrelProjectManifest.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

namespace vantrel {
namespace {

constexpr std::string_view kManifestRecord = "package manifest";

} // namespace

std::string VantrelProjectManifest::encode() const {
    nlohmann::json object = nlohmann::json::object(); // keys sorted
    object["projectName"] = projectName;
    object["createdAt"] = ISODate::text(createdAt);
    object["engineVersion"] = engineVersion;
    object["datasetMode"] = rawValue(datasetMode);
    return object.dump(2);
}

VantrelProjectManifest VantrelProjectManifest::decode(std::string_view bytes) {
    const nlohmann::json document = json::parse(bytes, kManifestRecord, json::kProjectFileDepth);
    const json::Value value(document, kManifestRecord);
    value.requireObject();
    VantrelProjectManifest manifest;
    manifest.projectName = value.requireString("projectName");
    manifest.createdAt = value.requireDate("createdAt");
    manifest.engineVersion = value.requireString("engineVersion");
    manifest.datasetMode = value.requireEnum<DatasetStorageMode>("datasetMode");
    return manifest;
}

} // namespace vantrel
