#pragma once

// AI text generation for the web page from one provider the user connects
// once: "apple" (on-device generation through pellix), "openai" (Responses
// API) or "anthropic" (Messages API). The connection record and the providers'
// keys live in the keyring; the service keeps no state of its own.

#include "OrraStudio/bridge/BridgeOutcome.hpp"

#include <QUrl>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace orra {

class OrraNetworkAccess;
class OrraPellixSidecar;

namespace OrraAIBridgeService {

// The providers' API hosts: their public hosts, or the addresses in
// ORRA_OPENAI_API_HOST and ORRA_ANTHROPIC_API_HOST when set. A request goes
// to one only when it is https or http to this computer; any other is
// refused with the coding screen's sentence, never replaced by the public
// host. Read once, when the router starts.
struct ProviderHosts {
    QUrl openAI;
    QUrl anthropic;
    static ProviderHosts fromEnvironment();
};

nlohmann::json status(OrraPellixSidecar& appleSidecar);
nlohmann::json saveConnection(OrraPellixSidecar& appleSidecar, const std::string& provider, const std::string& apiKey,
                              const std::optional<std::string>& model);
nlohmann::json clearConnection(OrraPellixSidecar& appleSidecar);
// A generation's first step, off the window's thread: reads the connection
// and the provider's key from the keyring; the on-device provider generates
// here too, through pellix. Gives the answer (the result {provider, model,
// text} or the failure), or what sends the provider's request from the main
// thread and replies once from the event loop. A key and prompt go over
// plain http only to a program of this computer that is the user's own
// (OrraNetworkAccess's check).
using ProviderRequest = std::function<void(OrraNetworkAccess& network, const BridgeReply& reply)>;
std::variant<BridgeOutcome, ProviderRequest> prepareGeneration(OrraPellixSidecar& appleSidecar, const ProviderHosts& hosts,
                                                               const nlohmann::json& request);

// The pieces with rules of their own.
int maxTokens(const nlohmann::json& request);
std::optional<std::string> extractOpenAIText(const nlohmann::json& reply);
std::optional<std::string> extractAnthropicText(const nlohmann::json& reply);

} // namespace OrraAIBridgeService
} // namespace orra
