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
    json request = objectArg(args, "request").value_or(args.is_object() ? args : json::object());
    // The keyring and on-device generation on a worker; a provider's request
    // is the network's, sent from the main thread and answered from its event loop.
    runOffWindowThen(
        [this, sidecar = appleSidecar_, hosts = aiHosts_, request = std::move(request), reply]() -> std::function<void()> {
            std::variant<BridgeOutcome, OrraAIBridgeService::ProviderRequest> prepared =
                OrraAIBridgeService::prepareGeneration(*sidecar, hosts, request);
            if (auto* send = std::get_if<OrraAIBridgeService::ProviderRequest>(&prepared))
                return [this, send = std::move(*send), reply] { send(network(), reply); };
            return [reply, outcome = std::get<BridgeOutcome>(std::move(prepared))]() mutable { reply(std::move(outcome)); };
        },
        reply);
}

} // namespace orra
