/*
 * Serves the page's AI requests: the connection status, saving and clearing a connection, and
 * generation. The connection record {provider, model} and each cloud provider's key are read from
 * the keyring on every call, so nothing is kept between calls. Generation runs in two steps.
 * prepareGeneration loads the record and builds the prompt, then either answers at once (the apple
 * provider through the pellix sidecar, or any failure) or returns a closure. The caller runs that
 * closure with the network access; sendCloud then posts the request and turns the reply, through
 * the provider's extract function, into {provider, model, text} or a rejection.
 */
#include "OrraStudio/bridge/OrraAIBridgeService.hpp"

#include "OrraStudio/bridge/BridgeHTTP.hpp"
#include "OrraStudio/bridge/OrraBridgeKeychain.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"
#include "OrraStudio/bridge/core/BridgeJSON.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "OrraStudio/network/NetworkFailure.hpp"
#include "OrraStudio/network/SecureEndpoint.hpp"
#include "OrraStudio/network/ServiceText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "pellix/protocol/GenerationPrompt.hpp"

#include <QNetworkRequest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orra::OrraAIBridgeService {

using nlohmann::json;

namespace {

// The time-out of each cloud provider request, passed to BridgeHTTP::post in sendCloud.
constexpr int kRequestTimeoutMilliseconds = 60'000;
// The model name reported for apple when neither the record nor the sidecar gives one.
constexpr std::string_view kAppleModel = "Apple Intelligence";

// The connection record as stored under kAIConfigAccount. saveConnection writes only "apple",
// "openai" or "anthropic" as provider, but loadConfig accepts any string, so readers check the
// provider again.
struct AIConfig {
    std::string provider;
    std::string model;
};

// Every failure thrown here is of this one kind; the catch blocks that take std::exception pass
// its what() on as the rejection sentence.
OrraV6ShellError failure(const std::string& message) { return OrraV6ShellError::sidecarFailed(message); }

std::string trimmed(std::string_view text) { return vantrel::text::trimmed(text); }

// A provider name that is none of ours, as the page or the keyring gave it,
// without its controls and cut to a length a sentence can show.
OrraV6ShellError unsupportedProvider(std::string_view provider) {
    return failure("Unsupported AI provider: " +
                   std::string(vantrel::text::firstCodePoints(vantrel::text::withoutControls(provider), 80)));
}

// The address the variable names, as given; the public host only when it
// names none. An address the rule refuses is kept, so the request is refused
// with it rather than sent elsewhere.
QUrl hostFromEnvironment(const char* variable, const char* fallback) {
    // An unset or empty variable falls back to the public host. Any other value is parsed strictly
    // and kept even when it is malformed, so it reaches refusalOfHost as given.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
        return QUrl(QString::fromUtf8(value), QUrl::StrictMode);
    return QUrl(QString::fromLatin1(fallback));
}

// The sentence that refuses the host, unless it is https or http to this
// computer (whose listener OrraNetworkAccess then checks).
std::optional<std::string> refusalOfHost(const QUrl& host) {
    if (SecureEndpoint::isSecureWebAddress(host)) return std::nullopt;
    // User info is removed so that credentials written into the address never appear in the
    // sentence.
    return SecureEndpoint::insecureAIAddressSentence(host.toString(QUrl::RemoveUserInfo).toStdString());
}

// Case and surrounding spaces are ignored, so " Apple Intelligence " and "APPLE" both give
// "apple". Any other name throws, and the error carries the name as given, not the trimmed one.
std::string normalizeProvider(const std::string& provider) {
    const std::string name = vantrel::text::lowercased(trimmed(provider));
    if (name == "apple" || name == "apple_intelligence" || name == "apple intelligence") return "apple";
    if (name == "openai" || name == "anthropic") return name;
    throw unsupportedProvider(provider);
}

// Only the two cloud providers have a key account. "apple" throws here, and storedKey reads that
// as no key.
std::string_view keyAccount(const std::string& provider) {
    if (provider == "openai") return OrraBridgeKeychain::kOpenAIKeyAccount;
    if (provider == "anthropic") return OrraBridgeKeychain::kAnthropicKeyAccount;
    throw unsupportedProvider(provider);
}

// Each of these reads as no connection, which callers treat as apple: no keyring item, text that
// is not JSON (parsing with exceptions off gives a discarded value, which is not an object), or a
// record without both members as strings.
std::optional<AIConfig> loadConfig() {
    const std::optional<std::string> text =
        OrraBridgeKeychain::getText(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kAIConfigAccount);
    if (!text) return std::nullopt;
    const json record = json::parse(*text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto provider = record.find("provider");
    const auto model = record.find("model");
    if (provider == record.end() || model == record.end() || !provider->is_string() || !model->is_string())
        return std::nullopt;
    return AIConfig{provider->get<std::string>(), model->get<std::string>()};
}

void saveConfig(const AIConfig& config) {
    // ordered_json keeps provider before model in the stored text.
    const nlohmann::ordered_json record{{"provider", config.provider}, {"model", config.model}};
    OrraBridgeKeychain::set(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kAIConfigAccount, record.dump());
}

// A missing key and a provider without a key account both give nullopt, so status and
// prepareGeneration need only has_value.
std::optional<std::string> storedKey(const std::string& provider) {
    std::string_view account;
    try {
        account = keyAccount(provider);
    } catch (const OrraV6ShellError&) {
        return std::nullopt; // a provider without a key account has no key
    }
    return OrraBridgeKeychain::getText(OrraBridgeKeychain::kAIService, account);
}

// A member that is absent or not a string gives the fallback, so a number sent as "task" reads as
// the default.
std::string stringMember(const json& object, const char* key, std::string fallback) {
    if (const auto found = object.find(key); found != object.end() && found->is_string()) return found->get<std::string>();
    return fallback;
}

// "connected" and "available" always carry the same value.
json statusRecord(bool connected, const std::string& provider, const std::string& model, const json& reason,
                  bool requiresKey) {
    return json{{"connected", connected}, {"available", connected}, {"provider", provider},
                {"model", model},         {"reason", reason},       {"requires_key", requiresKey}};
}

// A missing or non-object sidecar result is read as an empty object. "available" is true only for
// a boolean true, and the model and reason pass through ServiceText::line. Any std::exception from
// the call becomes a not-connected record with the error as its reason, so the apple status is
// reported rather than thrown.
json appleStatus(OrraPellixSidecar& sidecar) {
    try {
        json result = sidecar.call("ai.status", json::object()).value_or(json::object());
        if (!result.is_object()) result = json::object();
        // value() with a null default avoids a type error when "available" is missing; the member
        // is read with [] only once it is known to be a boolean.
        const bool available = result.value("available", json()).is_boolean() && result["available"].get<bool>();
        const std::string model = ServiceText::line(stringMember(result, "model", std::string(kAppleModel)));
        const json reason = result.contains("reason") && result["reason"].is_string()
                                ? json(ServiceText::line(result["reason"].get<std::string>()))
                                : json(nullptr);
        return statusRecord(available, "apple", model, reason, false);
    } catch (const std::exception& error) {
        return statusRecord(false, "apple", std::string(kAppleModel), error.what(), false);
    }
}

// Task, prompt and context are each trimmed; an absent context is passed as empty text.
std::string buildPrompt(const std::string& task, const std::string& prompt, const std::optional<std::string>& context) {
    return pellix::generationPrompt(trimmed(task), trimmed(prompt), context ? trimmed(*context) : std::string());
}

// The sidecar gets the request's raw task, prompt and context, not the built prompt, together with
// the token count already clamped by maxTokens.
json callApple(OrraPellixSidecar& sidecar, const json& request, int tokens) {
    const json args{{"task", stringMember(request, "task", "generate")},
                    {"prompt", stringMember(request, "prompt", "")},
                    {"context", stringMember(request, "context", "")},
                    {"max_tokens", tokens}};
    json result = sidecar.call("ai.generate", args).value_or(json::object());
    if (!result.is_object()) result = json::object();
    // Text that is empty after paragraph cleaning and trimming counts as no answer.
    const std::string text = trimmed(ServiceText::paragraphs(stringMember(result, "text", "")));
    if (text.empty()) throw failure("Apple Intelligence response did not include text.");
    return json{{"provider", ServiceText::line(stringMember(result, "provider", "apple"))},
                {"model", ServiceText::line(stringMember(result, "model", std::string(kAppleModel)))},
                {"text", text}};
}

// Carries what differs between the two cloud providers into sendCloud's callback, which holds its
// own copy. extract returns the reply's text, or nullopt when there is none.
struct CloudCall {
    std::string name;        // "OpenAI"
    std::string provider;    // "openai"
    std::string missingText; // "the OpenAI response did not include text."
    std::optional<std::string> (*extract)(const json&);
};

// The callback gets either a transport failure's sentence or a reply. A failed status, a reply
// that cannot be parsed, or empty text each rejects; only non-empty text resolves, carrying the
// configured model rather than one named in the reply.
void sendCloud(OrraNetworkAccess& network, QNetworkRequest request, const nlohmann::ordered_json& body,
               const CloudCall& call, const std::string& model, const BridgeReply& reply) {
    request.setRawHeader("Content-Type", "application/json");
    BridgeHTTP::post(network, call.name + " service", std::move(request), QByteArray::fromStdString(body.dump()),
                     kRequestTimeoutMilliseconds, [call, model, reply](BridgeHTTP::Outcome outcome) {
                         if (auto* message = std::get_if<std::string>(&outcome)) {
                             reply(BridgeOutcome::rejected(*message));
                             return;
                         }
                         const BridgeHTTP::Reply& answer = std::get<BridgeHTTP::Reply>(outcome);
                         if (BridgeHTTP::failed(answer)) {
                             reply(BridgeOutcome::rejected(BridgeHTTP::statusFailure(answer).what()));
                             return;
                         }
                         try {
                             json parsed = BridgeHTTP::replyJSON(answer);
                             // A reply that is not an object is read as empty. It then ends in the
                             // missing-text failure rather than in a type error inside extract.
                             if (!parsed.is_object()) parsed = json::object();
                             const std::optional<std::string> generated = call.extract(parsed);
                             // The text as the page may show it: paragraphs, without controls or the key.
                             const std::string text = trimmed(ServiceText::paragraphs(generated.value_or(""), answer.secrets));
                             if (text.empty())
                                 throw failure(NetworkFailure::unusableReplySentence(answer.service, answer.address,
                                                                                     call.missingText));
                             reply(BridgeOutcome::resolved(json{{"provider", call.provider}, {"model", model}, {"text", text}}));
                         } catch (const std::exception& error) {
                             reply(BridgeOutcome::rejected(error.what()));
                         }
                     });
}

QUrl endpoint(const QUrl& host, const char* path) {
    QString base = host.toString(QUrl::FullyEncoded);
    while (base.endsWith('/')) base.chop(1);
    return QUrl(base + QLatin1String(path));
}

// The trimmed, non-empty "text" members of an array of objects, joined by blank lines.
std::optional<std::string> joinedTexts(const json& blocks, bool onlyTextType) {
    if (!blocks.is_array()) return std::nullopt;
    std::string joined;
    bool any = false;
    for (const json& block : blocks) {
        if (!block.is_object()) continue;
        // For example, [{"type":"text","text":" a "},{"type":"tool_use"},{"text":"b"}] gives "a"
        // with onlyTextType and "a\n\nb" without it.
        if (onlyTextType && stringMember(block, "type", "") != "text") continue;
        const auto text = block.find("text");
        if (text == block.end() || !text->is_string()) continue;
        const std::string piece = trimmed(text->get<std::string>());
        if (piece.empty()) continue;
        if (any) joined += "\n\n";
        joined += piece;
        any = true;
    }
    // When nothing is kept the result is nullopt, never empty text.
    return any ? std::optional<std::string>(joined) : std::nullopt;
}

} // namespace

// Reads the environment each time it is called.
ProviderHosts ProviderHosts::fromEnvironment() {
    return {hostFromEnvironment("ORRA_OPENAI_API_HOST", "https://api.openai.com"),
            hostFromEnvironment("ORRA_ANTHROPIC_API_HOST", "https://api.anthropic.com")};
}

// No record, or an apple record, asks the sidecar. A cloud record counts as connected when its key
// is in the keyring; the provider is not contacted. requires_key is true on this path.
json status(OrraPellixSidecar& appleSidecar) {
    const std::optional<AIConfig> config = loadConfig();
    if (!config || config->provider == "apple") return appleStatus(appleSidecar);
    const bool present = storedKey(config->provider).has_value();
    return statusRecord(present, config->provider, config->model,
                        present ? json(nullptr) : json("Provider key is not saved."), true);
}

// The provider is checked first, so an unknown name saves nothing. An absent or blank model takes
// the provider's default. For apple the key is ignored and only the record is saved. For a cloud
// provider a blank key throws before anything is written. The key is written before the record, so
// a failed key write leaves the previous record in place.
json saveConnection(OrraPellixSidecar& appleSidecar, const std::string& provider, const std::string& apiKey,
                    const std::optional<std::string>& model) {
    const std::string name = normalizeProvider(provider);
    std::string chosenModel = model ? trimmed(*model) : std::string();
    if (chosenModel.empty())
        chosenModel = name == "apple" ? std::string(kAppleModel) : name == "anthropic" ? "claude-sonnet-4-20250514" : "gpt-5-mini";
    if (name == "apple") {
        saveConfig({name, chosenModel});
        return appleStatus(appleSidecar);
    }
    const std::string key = trimmed(apiKey);
    if (key.empty()) throw failure("API key is required.");
    OrraBridgeKeychain::set(OrraBridgeKeychain::kAIService, keyAccount(name), key);
    saveConfig({name, chosenModel});
    return status(appleSidecar);
}

// Removes the record and both keys; with no record left, status falls back to apple.
json clearConnection(OrraPellixSidecar& appleSidecar) {
    for (std::string_view account : {OrraBridgeKeychain::kAIConfigAccount, OrraBridgeKeychain::kOpenAIKeyAccount,
                                     OrraBridgeKeychain::kAnthropicKeyAccount}) {
        try {
            OrraBridgeKeychain::remove(OrraBridgeKeychain::kAIService, account);
        } catch (const std::exception&) {
            // Clearing goes on; the status tells what is left.
        }
    }
    return status(appleSidecar);
}

// A missing or non-numeric max_tokens gives 700. A number is truncated toward zero and then
// clamped to 120..2000, so 2500.9 gives 2000, 50 gives 120 and 999.7 gives 999.
int maxTokens(const json& request) {
    double tokens = 700;
    if (const auto found = request.find("max_tokens"); found != request.end() && found->is_number())
        tokens = std::trunc(found->get<double>());
    return static_cast<int>(std::clamp(tokens, 120.0, 2000.0));
}

// A non-empty output_text wins. Otherwise the texts of every output item's content are joined by
// blank lines, skipping items without content or text. For output
// [{content:[{text:"a"}]},{content:[{text:"b"},{text:"c"}]}] the result is "a\n\nb\n\nc".
std::optional<std::string> extractOpenAIText(const json& reply) {
    if (const auto output = reply.find("output_text"); output != reply.end() && output->is_string()) {
        std::string text = trimmed(output->get<std::string>());
        if (!text.empty()) return text;
    }
    const auto output = reply.find("output");
    if (output == reply.end() || !output->is_array()) return std::nullopt;
    std::string joined;
    for (const json& item : *output) {
        if (!item.is_object()) continue;
        const auto content = item.find("content");
        if (content == item.end()) continue;
        if (std::optional<std::string> pieces = joinedTexts(*content, false)) {
            if (!joined.empty()) joined += "\n\n";
            joined += *pieces;
        }
    }
    return joined.empty() ? std::nullopt : std::optional<std::string>(joined);
}

// Only the text-type blocks of the top-level content array count.
std::optional<std::string> extractAnthropicText(const json& reply) {
    const auto content = reply.find("content");
    return content == reply.end() ? std::nullopt : joinedTexts(*content, true);
}

// No record means apple, and apple generates synchronously here. A cloud provider needs a stored
// key and a host that refusalOfHost accepts. The finished request and body are then captured in
// the returned closure, so the keyring is not read again when it runs. Any std::exception,
// including one from the apple call, becomes a rejection.
std::variant<BridgeOutcome, ProviderRequest> prepareGeneration(OrraPellixSidecar& appleSidecar, const ProviderHosts& hosts,
                                                               const json& request) {
    try {
        const AIConfig config = loadConfig().value_or(AIConfig{"apple", std::string(kAppleModel)});
        const int tokens = maxTokens(request);
        std::optional<std::string> context;
        if (const auto found = request.find("context"); found != request.end() && found->is_string())
            context = found->get<std::string>();
        const std::string prompt =
            buildPrompt(stringMember(request, "task", "generate"), stringMember(request, "prompt", ""), context);

        if (config.provider == "apple") return BridgeOutcome::resolved(callApple(appleSidecar, request, tokens));
        // A record naming any other provider, which loadConfig allows, fails here.
        if (config.provider != "openai" && config.provider != "anthropic") throw unsupportedProvider(config.provider);
        const std::optional<std::string> key = storedKey(config.provider);
        // The page offers to connect again on this code, so it stays as the page knows it.
        if (!key) throw failure("ai_not_connected");

        // A refused host rejects with its sentence before any request is built, so the key is
        // never sent to it.
        if (auto refusal = refusalOfHost(config.provider == "openai" ? hosts.openAI : hosts.anthropic))
            return BridgeOutcome::rejected(*refusal);
        const std::string instructions(pellix::kGenerationInstructions);
        if (config.provider == "openai") {
            QNetworkRequest http(endpoint(hosts.openAI, "/v1/responses"));
            http.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(*key));
            nlohmann::ordered_json body{{"model", config.model},
                                        {"store", false},
                                        {"max_output_tokens", tokens},
                                        {"input", nlohmann::ordered_json::array(
                                                      {{{"role", "developer"}, {"content", instructions}},
                                                       {{"role", "user"}, {"content", prompt}}})}};
            // The closure owns its request, body and model, so it may run after this function has
            // returned.
            return [http = std::move(http), body = std::move(body), model = config.model](OrraNetworkAccess& network,
                                                                                           const BridgeReply& reply) {
                sendCloud(network, http, body,
                          {"OpenAI", "openai", "the OpenAI response did not include text.", &extractOpenAIText}, model,
                          reply);
            };
        }
        QNetworkRequest http(endpoint(hosts.anthropic, "/v1/messages"));
        http.setRawHeader("x-api-key", QByteArray::fromStdString(*key));
        http.setRawHeader("anthropic-version", "2023-06-01");
        nlohmann::ordered_json body{{"model", config.model},
                                    {"max_tokens", tokens},
                                    {"system", instructions},
                                    {"messages", nlohmann::ordered_json::array({{{"role", "user"}, {"content", prompt}}})}};
        return [http = std::move(http), body = std::move(body), model = config.model](OrraNetworkAccess& network,
                                                                                       const BridgeReply& reply) {
            sendCloud(network, http, body,
                      {"Anthropic", "anthropic", "the Anthropic response did not include text.", &extractAnthropicText},
                      model, reply);
        };
    } catch (const std::exception& error) {
        return BridgeOutcome::rejected(error.what());
    }
}

} // namespace orra::OrraAIBridgeService
