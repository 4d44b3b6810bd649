// The router's field package commands: arguments read, work done by
// OrraFieldPackageBridge, previews shown by the application's previewer.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/bridge/ArtifactPreviewer.hpp"
#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"
#include "VantrelCore/support/Files.hpp"

#include <system_error>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

namespace {

std::string pathArg(const json& args) { return stringArg(args, {"path"}).value_or(""); }

std::vector<OrraFieldPackageBridge::ArtifactSource> artifactSources(const json& args) {
    std::vector<OrraFieldPackageBridge::ArtifactSource> sources;
    auto artifacts = args.find("artifacts");
    if (artifacts == args.end() || !artifacts->is_array()) return sources;
    for (const json& artifact : *artifacts) {
        sources.push_back({stringArg(artifact, {"stored_path", "storedPath"}).value_or(""),
                           stringArg(artifact, {"source_path", "sourcePath"}).value_or("")});
    }
    return sources;
}

} // namespace

json OrraDesktopBridgeRouter::writeFieldLabPackage(const json& args) {
    const std::string path = pathArg(args);
    vantrel::Files::checkChosenName(path);
    OrraFieldPackageBridge::writeFieldLabPackage(path,
                                                 stringArg(args, {"manifestJson", "manifest_json"}).value_or(""),
                                                 artifactSources(args));
    return nullptr;
}

json OrraDesktopBridgeRouter::readFieldPackageManifest(const json& args) {
    return OrraFieldPackageBridge::readManifest(pathArg(args));
}

json OrraDesktopBridgeRouter::extractFieldArtifacts(const json& args) {
    return OrraFieldPackageBridge::extractArtifacts(pathArg(args));
}

json OrraDesktopBridgeRouter::prepareArtifact(const json& args) {
    return OrraFieldPackageBridge::prepareArtifact(pathArg(args));
}

json OrraDesktopBridgeRouter::quickLook(const json& args) {
    const std::string path = pathArg(args);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        throw OrraV6ShellError::sidecarFailed("That file is no longer on this computer.");
    if (services_.previewer) services_.previewer->preview(path);
    return nullptr;
}

json OrraDesktopBridgeRouter::listFolderFiles(const json& args) {
    return OrraFieldPackageBridge::listFolderFiles(pathArg(args));
}

json OrraDesktopBridgeRouter::writeTempCSV(const json& args) {
    return OrraFieldPackageBridge::writeTempCSV(stringArg(args, {"name"}).value_or("field-studio-import"),
                                                stringArg(args, {"contents"}).value_or(""))
        .string();
}

} // namespace orra
