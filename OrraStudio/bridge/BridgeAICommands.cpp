// The router's AI commands: the provider connection and text generation.

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include "OrraStudio/network/OrraNetworkAccess.hpp"

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

OrraNetworkAccess& OrraDesktopBridgeRouter::network() {
    if (!network_) network_ = std::make_unique<OrraNetworkAccess>();
    return *network_;
}

// pellix and the keyring answer on a worker: neither holds the window.
void OrraDesktopBridgeRouter::aiStatus(const json&, const BridgeReply& reply) {
    runOffWindow([sidecar = appleSidecar_]() -> std::optional<BridgeOutcome> {
        return BridgeOutcome::resolved(OrraAIBridgeService::status(*sidecar));
    }, reply);
}

void OrraDesktopBridgeRouter::aiSaveConnection(const json& args, const BridgeReply& reply) {
    runOffWindow([sidecar = appleSidecar_, provider = stringArg(args, {"provider"}).value_or("apple"),
                  key = stringArg(args, {"apiKey", "api_key"}).value_or(""),
                  model = stringArg(args, {"model"})]() -> std::optional<BridgeOutcome> {
        return BridgeOutcome::resolved(OrraAIBridgeService::saveConnection(*sidecar, provider, key, model));
    }, reply);
}

void OrraDesktopBridgeRouter::aiClearConnection(const json&, const BridgeReply& reply) {
    runOffWindow([sidecar = appleSidecar_]() -> std::optional<BridgeOutcome> {
        return BridgeOutcome::resolved(OrraAIBridgeService::clearConnection(*sidecar));
    }, reply);
}

void OrraDesktopBridgeRouter::aiGenerate(const json& args, const BridgeReply& reply) {
    const json request = objectArg(args, "request").value_or(args.is_object() ? args : json::object());
    // On-device generation waits for pellix on a worker; the providers'
    // requests are the network's, answered from the event loop.
    OrraAIBridgeService::generate(
        [this, sidecar = appleSidecar_, reply](std::function<nlohmann::json(OrraPellixSidecar&)> work) {
            runOffWindow([work = std::move(work), sidecar]() -> std::optional<BridgeOutcome> {
                return BridgeOutcome::resolved(work(*sidecar));
            }, reply);
        },
        network(), aiHosts_, request, reply);
}

} // namespace orra
