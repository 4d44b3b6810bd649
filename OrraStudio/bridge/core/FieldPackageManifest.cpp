#include "OrraStudio/bridge/core/FieldPackageManifest.hpp"

#include "OrraStudio/bridge/core/BridgeJSON.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "project-model/field/VorraFieldArchive.hpp"

#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/JSON.hpp"

#include <cmath>

namespace orra::FieldPackageManifest {
namespace {

[[noreturn]] void fail(std::string message) { throw OrraV6ShellError::sidecarFailed(message); }

// A "version" number whose integer value (toward zero) is 1 or 2.
bool supportedVersion(const nlohmann::json& manifest) {
    auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_number()) return false;
    if (version->is_number_integer()) {
        const auto value = version->get<std::int64_t>();
        return value == 1 || value == 2;
    }
    if (version->is_number_unsigned()) return false; // only numbers above the signed range land here
    const double value = std::trunc(version->get<double>());
    return value == 1.0 || value == 2.0;
}

bool hasFormat(const nlohmann::json& manifest) {
    auto format = manifest.find("format");
    return format != manifest.end() && format->is_string() && format->get_ref<const std::string&>() == kFormat;
}

// The rest after "artifacts/" when the name may become a file of its own: a
// plain file name ("." is none), holding no "..".
bool plainRest(std::string_view rest) {
    return VorraFieldArchive::isSafeMediaName(rest) && rest.find("..") == std::string_view::npos;
}

constexpr std::string_view kArtifactsFolder = "artifacts/";

// The manifest's JSON, or a sentence naming it in place of the parser's words.
nlohmann::json parsed(std::string_view text, std::string_view subject) {
    try {
        return BridgeJSON::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        fail(BridgeJSON::notJSONSentence(subject, error));
    }
}

// The manifest with each number kept as written given as the page can
// hold it: the number a double names exactly, else the text of its digits.
// In place, so that the manifest is held once.
void forThePage(nlohmann::json& value) {
    if (vantrel::json::keptLiteral(value)) value = vantrel::json::numberOfLiteral(value);
    else if (value.is_structured())
        for (nlohmann::json& member : value) forThePage(member);
}

} // namespace

nlohmann::json checkForReading(std::string_view manifestBytes) {
    try {
        nlohmann::json manifest = vantrel::VorraFieldReader::manifestValue(manifestBytes);
        forThePage(manifest);
        return manifest;
    } catch (const vantrel::FieldPackageRefusal& refusal) {
        fail(refusal.what());
    }
}

nlohmann::json checkForWriting(std::string_view manifestText) {
    if (manifestText.size() > kManifestLimit) fail("Field package manifest is larger than 25 MB.");
    nlohmann::json manifest = parsed(manifestText, "The field package's manifest");
    if (!manifest.is_object()) fail("parse Field package manifest");
    if (!hasFormat(manifest)) fail("Field package format must be vantrel.vorrafield.");
    if (!supportedVersion(manifest)) fail("Field package version must be 1 or 2.");
    // The package is written only when every road will read it.
    try {
        VorraFieldArchive::checkWrittenManifest(manifestText);
    } catch (const VorraFieldArchiveError& error) {
        fail(error.reason().value_or(error.what()));
    }
    return manifest;
}

std::string sanitizeStoredPath(std::string_view storedPath) {
    if (!storedPath.starts_with(kArtifactsFolder)) fail("Artifact path must be inside artifacts/.");
    const std::string_view rest = storedPath.substr(kArtifactsFolder.size());
    if (!plainRest(rest)) fail("Artifact path is not allowed.");
    for (const char c : rest) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_';
        if (!allowed) fail("Artifact file name has unsupported characters.");
    }
    return std::string(storedPath);
}

bool isExtractableArtifact(std::string_view memberName) {
    return memberName.starts_with(kArtifactsFolder) && plainRest(memberName.substr(kArtifactsFolder.size()));
}

std::string artifactMIME(std::string_view fileName) {
    // The last non-empty piece between dots; ASCII lower-casing is enough for the table's keys.
    std::string piece;
    std::size_t end = fileName.size();
    while (end > 0) {
        const std::size_t dot = fileName.rfind('.', end - 1);
        const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
        if (end > start) {
            piece.assign(fileName.substr(start, end - start));
            break;
        }
        if (dot == std::string_view::npos) break;
        end = dot;
    }
    for (char& c : piece) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (piece == "png") return "image/png";
    if (piece == "jpg" || piece == "jpeg") return "image/jpeg";
    if (piece == "gif") return "image/gif";
    if (piece == "webp") return "image/webp";
    if (piece == "bmp") return "image/bmp";
    return "";
}

} // namespace orra::FieldPackageManifest
