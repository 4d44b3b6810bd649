#include "VantrelCore/files/MethodFile.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace vantrel {
namespace {

constexpr std::string_view kMethodFileRecord = "method file";

} // namespace

std::string MethodFile::defaultFilename() const {
    std::string name = text::lowercased(analysisType);
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    return name + "_" + id.text().substr(0, 8) + ".vmethod";
}

std::string MethodFile::encode() const {
    nlohmann::json object = nlohmann::json::object(); // keys sorted
    object["id"] = id.text();
    object["analysisType"] = analysisType;
    object["variablesUsed"] = variablesUsed;
    object["filtersUsed"] = filtersUsed;
    object["missingDataRule"] = missingDataRule;
    object["options"] = options;
    object["timestamp"] = ISODate::text(timestamp);
    object["engineVersion"] = engineVersion;
    if (resultHash) object["resultHash"] = *resultHash;
    return object.dump(2);
}

MethodFile MethodFile::decode(std::string_view bytes) {
    const nlohmann::json document = json::parse(bytes, kMethodFileRecord, json::kProjectFileDepth);
    const json::Value value(document, kMethodFileRecord);
    value.requireObject();
    MethodFile file;
    file.id = value.requireUUID("id");
    file.analysisType = value.requireString("analysisType");
    file.variablesUsed = value.requireStrings("variablesUsed");
    file.filtersUsed = value.requireStrings("filtersUsed");
    file.missingDataRule = value.requireString("missingDataRule");
    for (const auto& [key, option] : value.requireObject("options").members()) file.options[key] = option.asString();
    file.timestamp = value.requireDate("timestamp");
    file.engineVersion = value.requireString("engineVersion");
    file.resultHash = value.optionalString("resultHash");
    return file;
}

void MethodFile::write(const std::filesystem::path& path) const { Files::writeAtomically(path, encode()); }

MethodFile MethodFile::read(const std::filesystem::path& path) { return decode(Files::readAll(path)); }

} // namespace vantrel
