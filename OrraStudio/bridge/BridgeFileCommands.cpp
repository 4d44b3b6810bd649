// The router's project, file and recents commands.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/RecentProjects.hpp"
#include "OrraStudio/bridge/core/BridgeJSON.hpp"
#include "project-model/package/WorkspaceProjects.hpp"

#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cstdint>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

namespace {

constexpr std::uint64_t kTextFileLimit = 26'214'400; // 25 MB
// Projects are read whole and parsed into memory: a file larger than this is
// refused before anything is read.
constexpr std::uint64_t kProjectFileLimit = 268'435'456; // 256 MB
constexpr const char* kProjectTooLarge = "Project file is larger than 256 MB.";

std::string requiredPath(const json& args) {
    std::optional<std::string> path = stringArg(args, {"path"});
    if (!path) throw BridgeError("Missing path");
    return *path;
}

std::string fileName(const std::string& path) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    return name.empty() ? path : name.string();
}

// The bytes of "data": an array of integers, each clamped into 0...255, or
// standard base64 text; absent for anything else, undecodable text included.
std::optional<std::string> binaryData(const json& args) {
    auto data = args.find("data");
    if (data == args.end()) return std::nullopt;
    if (data->is_array()) {
        std::string bytes;
        bytes.reserve(data->size());
        for (const json& value : *data) {
            // The parser keeps every non-negative integer unsigned, and only
            // the negative ones signed.
            std::uint64_t byte;
            if (value.is_number_unsigned()) byte = std::min<std::uint64_t>(value.get<std::uint64_t>(), 255);
            else if (value.is_number_integer()) byte = 0;
            else return std::nullopt;
            bytes.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
        }
        return bytes;
    }
    if (data->is_string()) return vantrel::base64::decode(data->get_ref<const std::string&>());
    return std::nullopt;
}

// A project of the native workspace is named, with the way to open it
// there, rather than read as a file it is not.
void refuseNativeProject(const std::string& path) {
    if (const std::optional<std::filesystem::path> package = WorkspaceProjects::nativeProjectAt(path))
        throw BridgeError(WorkspaceProjects::nativeProjectSentence(*package));
}

// The project's JSON, or a sentence that names the file.
json parseProject(const std::string& path, std::string_view bytes) {
    try {
        return BridgeJSON::parse(bytes);
    } catch (const json::parse_error& error) {
        throw BridgeError(BridgeJSON::notJSONSentence("The file \"" + fileName(path) + "\"", error));
    }
}

} // namespace

json OrraDesktopBridgeRouter::projectSave(const json& args) {
    const std::string path = requiredPath(args);
    // Every name this bridge writes under the page's choice is refused with a line break in it.
    vantrel::Files::checkChosenName(path);
    auto project = args.find("project");
    // Only an object or an array makes a JSON document of a project.
    if (project == args.end() || !(project->is_object() || project->is_array()))
        throw BridgeError("Project data must be a JSON object or array.");
    // Compact, so that every project the page can send opens again: indenting
    // can grow a deeply nested 64 MB request past the open limit, while the
    // compact text is never more than 3.6 times the request (a number such as
    // 9e14, written out in full, is the most any value grows). Keys come out
    // sorted: the object type keeps them in order.
    vantrel::Files::writeAtomically(path, project->dump());
    return nullptr;
}

json OrraDesktopBridgeRouter::projectOpen(const json& args) {
    const std::string path = requiredPath(args);
    refuseNativeProject(path);
    const std::string bytes =
        vantrel::Files::readRegularFile(path, kProjectFileLimit, [] { throw BridgeError(kProjectTooLarge); });
    json value = parseProject(path, bytes);
    if (!value.is_object() && !value.is_array())
        throw BridgeError("The file \"" + fileName(path) + "\" does not hold a JSON object or array.");
    return value;
}

json OrraDesktopBridgeRouter::exportTextFile(const json& args) {
    const std::optional<std::string> path = stringArg(args, {"path"});
    const std::optional<std::string> contents = stringArg(args, {"contents"});
    if (!path || !contents) throw BridgeError("Missing export args");
    vantrel::Files::checkChosenName(*path);
    vantrel::Files::writeAtomically(*path, *contents);
    return nullptr;
}

json OrraDesktopBridgeRouter::readTextFile(const json& args) {
    const std::string path = requiredPath(args);
    std::string text =
        vantrel::Files::readRegularFile(path, kTextFileLimit, [] { throw BridgeError("File is larger than 25 MB."); });
    // Decoded as the native import decodes a text file: UTF-16 with its
    // marks, UTF-8, else Windows-1252 or Latin-1.
    std::optional<std::string> decoded = vantrel::TextEncoding::decodeToUTF8(std::move(text));
    if (!decoded) throw BridgeError("The file \"" + fileName(path) + "\" is not text in an encoding Orra Studio reads.");
    return std::move(*decoded);
}

json OrraDesktopBridgeRouter::exportBinaryFile(const json& args) {
    const std::string path = requiredPath(args);
    const std::optional<std::string> bytes = binaryData(args);
    if (!bytes) throw BridgeError("Missing binary data");
    vantrel::Files::checkChosenName(path);
    vantrel::Files::writeAtomically(path, *bytes);
    return nullptr;
}

json OrraDesktopBridgeRouter::recentAdd(const json& args) {
    if (std::optional<std::string> path = stringArg(args, {"path"})) RecentProjects::add(*path);
    return nullptr;
}

} // namespace orra
