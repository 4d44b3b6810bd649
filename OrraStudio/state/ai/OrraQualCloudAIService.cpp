#include "OrraStudio/state/ai/OrraQualCloudAIService.hpp"
#include "OrraStudio/network/NetworkFailure.hpp"
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "OrraStudio/network/SecureEndpoint.hpp"
#include "OrraStudio/network/ServiceText.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/Text.hpp"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>
#include <utility>

namespace orra::OrraQualCloudAIService {

namespace {

constexpr int kTransferTimeoutMilliseconds = 60'000;
// A reply this large is no suggestion; reading stops there rather than
// holding whatever the server sends.
constexpr qint64 kMaximumReplyBytes = 16 * 1024 * 1024;

constexpr std::string_view kSystemMessage =
    "You assist qualitative researchers. Suggest codes ONLY from the provided codebook, or propose new code names "
    "if nothing fits.\n"
    "Return strict JSON: "
    R"({"codeNames":[],"proposedCodes":[],"confidence":0.0,"rationale":"","semanticHint":""})"
    "\n"
    "confidence is 0-1. Do not auto-claim certainty. Remind the researcher to verify.";

// Compact JSON. Text that is not valid UTF-8 is sent with replacement
// characters rather than failing the request.
std::string compact(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string codebookPayload(const std::vector<OrraQualCode>& codes) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::array();
    for (const OrraQualCode& code : codes)
        payload.push_back({{"name", code.name}, {"definition", code.definition}});
    return compact(payload);
}

std::string_view trimmedSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// The base URL as a sentence names it: its controls and any user
// information before the host left out, the key hidden.
std::string shownBaseURL(std::string_view text, const std::string& key) {
    std::string shown = vantrel::text::withoutControls(text);
    const std::size_t scheme = shown.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t hostEnd = std::min(shown.find('/', hostStart), shown.size());
    if (const std::size_t at = shown.rfind('@', hostEnd); at != std::string::npos && at >= hostStart && at < hostEnd)
        shown.erase(hostStart, at + 1 - hostStart);
    return NetworkFailure::withoutSecrets(shown, {key});
}

// Why the stored base URL forms no web address.
OrraQualAIError baseURLProblem(std::string_view text, const QUrl& endpoint, const std::string& key) {
    const std::string shown = shownBaseURL(text, key);
    // Nothing but blanks and slashes.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == '/' || std::isspace(static_cast<unsigned char>(c)); }))
        return OrraQualAIError::invalidBaseURL(
            "AI base URL is empty. Set it to the service's address, such as https://api.openai.com/v1.");
    if (vantrel::text::trimmedView(text).size() != text.size())
        return OrraQualAIError::invalidBaseURL("AI base URL has a blank at its start or end: \u201C" + shown + "\u201D");
    if (text.find("://") == std::string_view::npos)
        return OrraQualAIError::invalidBaseURL(
            "AI base URL must start with https:// (or http:// for this computer): " + shown);
    if (endpoint.isValid() && endpoint.host().isEmpty())
        return OrraQualAIError::invalidBaseURL("AI base URL names no host: " + shown);
    return OrraQualAIError::invalidBaseURL("AI base URL is not a valid web address: " + shown);
}

// The error sentence of a failure, as the caller shows it.
std::string describe(const std::exception& error) { return error.what(); }

bool isTransportError(QNetworkReply::NetworkError error) {
    // Connection and proxy failures (time-out and abort included) precede any
    // HTTP status; the other codes mirror a status the reply carries.
    return error != QNetworkReply::NoError && static_cast<int>(error) < 200;
}

} // namespace

Request makeRequest(const std::string& responseText, const std::vector<OrraQualCode>& codes,
                    const OrraQualAIConnectionSettings& settings) {
    const std::string key = vantrel::text::trimmed(settings.apiKey);
    if (key.empty()) throw OrraQualAIError::missingAPIKey();

    const std::string userMessage = "Codebook: " + codebookPayload(codes) + "\nResponse: " + responseText;

    nlohmann::ordered_json body;
    body["model"] = settings.model;
    body["temperature"] = 0.2;
    body["response_format"] = {{"type", "json_object"}};
    body["messages"] = nlohmann::ordered_json::array({
        {{"role", "system"}, {"content", kSystemMessage}},
        {{"role", "user"}, {"content", userMessage}},
    });

    const std::string base(trimmedSlashes(settings.baseURL));
    const QUrl endpoint(QString::fromStdString(base + "/chat/completions"), QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.scheme().isEmpty() || endpoint.host().isEmpty())
        throw baseURLProblem(settings.baseURL, endpoint, key);
    // The key travels in a header: only encrypted, or to this computer.
    if (!SecureEndpoint::isSecure(endpoint)) {
        const QUrl shown(QString::fromStdString(base));
        throw OrraQualAIError::insecureBaseURL(
            NetworkFailure::withoutSecrets(shown.toString(QUrl::RemoveUserInfo).toStdString(), {key}));
    }

    Request request;
    request.request.setUrl(endpoint);
    request.request.setTransferTimeout(kTransferTimeoutMilliseconds);
    // A redirect is answered as an HTTP status rather than followed, so the
    // key never goes to an address the user did not set.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(key));
    request.request.setRawHeader("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(compact(body));
    return request;
}

OrraQualAISuggestionDraft readReply(int statusCode, const QByteArray& body, const std::vector<OrraQualCode>& codes,
                                    const QUrl& address, const std::vector<std::string>& secrets) {
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    // A body that is not text says nothing the sentence could quote.
    if (statusCode < 200 || statusCode > 299)
        throw OrraQualAIError::httpError(statusCode, vantrel::text::isValidUTF8(bytes) ? std::string(bytes) : std::string(),
                                         address, secrets);

    // A reply that succeeded but cannot be used names the service and its address, as a failed one does.
    const std::string of = " of the AI service at " + NetworkFailure::address(address);
    const nlohmann::json reply = vantrel::json::parse(bytes, "reply" + of);
    if (!reply.is_object()) throw OrraQualAIError::invalidResponse(address);
    const auto choices = reply.find("choices");
    if (choices == reply.end() || !choices->is_array() || choices->empty()) throw OrraQualAIError::invalidResponse(address);
    const nlohmann::json& first = choices->front();
    if (!first.is_object()) throw OrraQualAIError::invalidResponse(address);
    const auto message = first.find("message");
    if (message == first.end() || !message->is_object()) throw OrraQualAIError::invalidResponse(address);
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string()) throw OrraQualAIError::invalidResponse(address);

    const std::string record = "suggestion" + of;
    const nlohmann::json parsed = vantrel::json::parse(content->get_ref<const std::string&>(), record);
    const vantrel::json::Value suggestion(parsed, record);
    suggestion.requireObject();
    std::vector<std::string> codeNames = suggestion.requireStrings("codeNames");
    std::vector<std::string> proposedCodes = suggestion.requireStrings("proposedCodes");
    const vantrel::json::Value confidence = suggestion.require("confidence");
    // A plain JSON number: the file convention's "NaN" strings are no confidence.
    if (!confidence.json().is_number())
        throw vantrel::json::JSONDecodingError::wrongType(record, confidence.path(), "a number");
    const std::string rationale = suggestion.requireString("rationale");
    const std::string semanticHint = suggestion.requireString("semanticHint");
    // Every text of the reply as the card and the codebook may show it: names
    // on one line, the rationale and hint in paragraphs, none with the key.
    for (std::string& name : codeNames) name = ServiceText::line(name, secrets);
    for (std::string& name : proposedCodes) name = ServiceText::line(name, secrets);

    std::unordered_map<std::string, vantrel::UUID> idByName;
    for (const OrraQualCode& code : codes) idByName.try_emplace(vantrel::text::lowercased(code.name), code.id);

    OrraQualAISuggestionDraft draft;
    for (const std::string& name : codeNames)
        if (auto found = idByName.find(vantrel::text::lowercased(name)); found != idByName.end())
            draft.suggestedCodeIDs.push_back(found->second);
    draft.proposedCodeNames = std::move(proposedCodes);
    draft.confidence = std::clamp(confidence.json().get<double>(), 0.0, 1.0);
    draft.rationale = ServiceText::paragraphs(rationale, secrets);
    draft.semanticHint = ServiceText::paragraphs(semanticHint, secrets);
    draft.source = OrraAISuggestionSource::cloud;
    return draft;
}

void suggest(OrraNetworkAccess& manager, std::string responseText, std::vector<OrraQualCode> codes,
             OrraQualAIConnectionSettings settings, std::function<void(Outcome)> done) {
    Request request;
    try {
        request = makeRequest(responseText, codes, settings);
    } catch (const std::exception& error) {
        // Reported from the event loop, as a reply would be.
        QMetaObject::invokeMethod(
            &manager, [done = std::move(done), text = describe(error)]() { done(text); }, Qt::QueuedConnection);
        return;
    }

    // What a reply may quote back of the request: the key it carried.
    std::vector<std::string> secrets{vantrel::text::trimmed(settings.apiKey)};
    QNetworkReply* reply = manager.post(request.request, request.body);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        if (received > kMaximumReplyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge, codes = std::move(codes), secrets = std::move(secrets), done = std::move(done)]() {
                         reply->deleteLater();
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         Outcome outcome;
                         if (std::optional<std::string> refusal = OrraNetworkAccess::refusal(*reply)) {
                             outcome = describe(OrraQualAIError::foreignListener(std::move(*refusal)));
                         } else if (*tooLarge) {
                             outcome = describe(OrraQualAIError::replyTooLarge(reply->url(), kMaximumReplyBytes));
                         } else if (isTransportError(reply->error()) || (!status.isValid() && reply->error() != QNetworkReply::NoError)) {
                             outcome = NetworkFailure::transportSentence("AI service", reply->url(), reply->error(),
                                                                         reply->errorString(), kTransferTimeoutMilliseconds,
                                                                         secrets);
                         } else if (!status.isValid()) {
                             outcome = NetworkFailure::notHTTPSentence("AI service", reply->url());
                         } else {
                             try {
                                 outcome = readReply(status.toInt(), reply->readAll(), codes, reply->url(), secrets);
                             } catch (const std::exception& error) {
                                 outcome = describe(error);
                             }
                         }
                         // A local copy: the callback may end the manager, and with it this connection.
                         const std::function<void(Outcome)> report = done;
                         report(std::move(outcome));
                     });
}

} // namespace orra::OrraQualCloudAIService
