// The router's field package commands: arguments read, work done by
// OrraFieldPackageBridge, previews shown by the application's previewer.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/bridge/ArtifactPreviewer.hpp"
#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"

#include <cerrno>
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

void OrraDesktopBridgeRouter::quickLook(const json& args, const BridgeReply& reply) {
    std::weak_ptr<const bool> router = lifetime_;
    // Whether the file is there is asked on the file worker (a folder on a
    // stalled network share may take long to say); it is shown from the main thread.
    BridgeFileWork::queue([this, path = pathArg(args), reply, router]() -> std::function<void()> {
        const int unreachable = path.empty() ? ENOENT : vantrel::Files::lookAt(path);
        return [this, router, reply, path, unreachable] {
            if (router.expired()) return;
            // Gone, or said as the system says why it cannot be reached.
            if (unreachable) {
                reply(BridgeOutcome::rejected(
                    OrraV6ShellError::sidecarFailed(vantrel::Files::isGone(unreachable)
                                                        ? std::string("That file is no longer on this computer.")
                                                        : vantrel::Files::unreachableSentence("Could not show the file", path, unreachable))
                        .what()));
                return;
            }
            if (services_.previewer) services_.previewer->preview(path);
            reply(BridgeOutcome::resolved(nullptr));
        };
    });
}

void OrraDesktopBridgeRouter::listFolderFiles(const json& args, const BridgeReply& reply) {
    std::weak_ptr<const bool> router = lifetime_;
    // On the file worker, as the other file commands; the names left out
    // are said on the main thread, with the answer.
    BridgeFileWork::queue([this, path = pathArg(args), reply, router]() -> std::function<void()> {
        BridgeOutcome outcome;
        std::vector<std::filesystem::path> notText;
        try {
            OrraFieldPackageBridge::FolderFiles found = OrraFieldPackageBridge::listFolderFiles(path);
            outcome = BridgeOutcome::resolved(std::move(found.files));
            notText = std::move(found.notText);
        } catch (const vantrel::OperationCancelled&) {
            throw; // stopped at the program's end: nobody is answered
        } catch (const std::exception& error) {
            outcome = BridgeOutcome::rejected(error.what());
        }
        return [this, router, reply, outcome = std::move(outcome), notText = std::move(notText)]() mutable {
            if (router.expired()) return;
            if (!notText.empty() && services_.namesNotTaken) services_.namesNotTaken(notText);
            reply(std::move(outcome));
        };
    });
}

json OrraDesktopBridgeRouter::writeTempCSV(const json& args) {
    return OrraFieldPackageBridge::writeTempCSV(stringArg(args, {"name"}).value_or("field-studio-import"),
                                                stringArg(args, {"contents"}).value_or(""))
        .string();
}

} // namespace orra
