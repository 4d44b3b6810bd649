#include "project-model/qual/OrraQualHandoffBundle.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include <system_error>

namespace orra::OrraQualHandoffBundle {

namespace {

using vantrel::json::JSONDecodingError;
using vantrel::json::Value;

template <typename Record> Record decodeRecord(std::string_view bytes, std::string_view record) {
    const nlohmann::json json = vantrel::json::parse(bytes, record, kMaximumNestingDepth);
    const Value root(json, record);
    root.requireObject();
    return Record::fromJSON(root);
}

// The member texts of one column, or nothing when the value is not an object of texts.
std::optional<std::map<std::string, std::string>> texts(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::string> result;
    for (auto member = value.begin(); member != value.end(); ++member) {
        if (!member->is_string()) return std::nullopt;
        result.emplace(member.key(), member->get<std::string>());
    }
    return result;
}

} // namespace

OrraQualHandoffManifest decodeManifest(std::string_view bytes) {
    return decodeRecord<OrraQualHandoffManifest>(bytes, kManifestRecord);
}

NarrixHandoffWorkspace decodeWorkspace(std::string_view bytes) {
    return decodeRecord<NarrixHandoffWorkspace>(bytes, kWorkspaceRecord);
}

VariableMap decodeVariableMap(std::string_view bytes) {
    const nlohmann::json json = vantrel::json::parse(bytes, kVariableMapRecord, kMaximumNestingDepth);
    // The general parser takes a bare scalar; the map's format does not.
    if (!json.is_object() && !json.is_array())
        throw JSONDecodingError::wrongType(kVariableMapRecord, {}, "an object or an array");
    VariableMap map;
    if (!json.is_object()) return map;
    for (auto member = json.begin(); member != json.end(); ++member) {
        auto column = texts(*member);
        if (!column) return {};
        map.emplace(member.key(), std::move(*column));
    }
    return map;
}

std::filesystem::path regularFile(const std::filesystem::path& bundle, std::string_view relativePath) {
    const std::filesystem::path file = bundle / relativePath;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::status(file, error)))
        throw vantrel::FileReadError("The file \"" + std::string(relativePath) +
                                     "\" could not be read: it is not a regular file.");
    return file;
}

std::string readFile(const std::filesystem::path& bundle, std::string_view relativePath) {
    return vantrel::Files::readAll(regularFile(bundle, relativePath));
}

} // namespace orra::OrraQualHandoffBundle
