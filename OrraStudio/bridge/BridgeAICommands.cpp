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

json OrraDesktopBridgeRouter::aiStatus(const json&) { return OrraAIBridgeService::status(*appleSidecar_); }

json OrraDesktopBridgeRouter::aiSaveConnection(const json& args) {
    return OrraAIBridgeService::saveConnection(*appleSidecar_, stringArg(args, {"provider"}).value_or("apple"),
                                               stringArg(args, {"apiKey", "api_key"}).value_or(""),
                                               stringArg(args, {"model"}));
}

json OrraDesktopBridgeRouter::aiClearConnection(const json&) {
    return OrraAIBridgeService::clearConnection(*appleSidecar_);
}

void OrraDesktopBridgeRouter::aiGenerate(const json& args, const BridgeReply& reply) {
    const json request = objectArg(args, "request").value_or(args.is_object() ? args : json::object());
    OrraAIBridgeService::generate(*appleSidecar_, network(), aiHosts_, request, reply);
}

} // namespace orra
