#pragma once

// One AI coding suggestion from an OpenAI-compatible chat-completions API:
// the response and the codebook go out in one POST, the first choice's
// message content comes back as a JSON suggestion. No retry, no cache.

#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"
#include "OrraStudio/state/ai/OrraQualAIError.hpp"

#include "project-model/ai/OrraQualAISuggestion.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"

#include <QByteArray>
#include <QNetworkRequest>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace orra {
class OrraNetworkAccess;
}

namespace orra::OrraQualCloudAIService {

// The request, ready to post.
struct Request {
    QNetworkRequest request; // endpoint, headers, 60 s transfer time-out
    QByteArray body;         // compact JSON
};

// Builds the request. Throws OrraQualAIError: missingAPIKey for a key that is
// blank after trimming, invalidBaseURL (saying what is wrong with it) when
// the endpoint is not a valid URL with a scheme and a host, insecureBaseURL
// when it is not HTTPS and its host is not loopback (127.0.0.0/8, ::1,
// "localhost").
Request makeRequest(const std::string& responseText, const std::vector<OrraQualCode>& codes,
                    const OrraQualAIConnectionSettings& settings);

// Reads an HTTP reply from `address` into a cloud draft: every text of it
// through ServiceText (code names on one line, rationale and hint in
// paragraphs, `secrets` hidden). Throws OrraQualAIError (httpError for a
// status outside 200...299, naming the address and quoting the reply without
// `secrets`; invalidResponse naming the address for a reply without the first
// choice's message content) or vantrel::json::JSONDecodingError naming the
// service and address (a body that is not JSON, a content that is not a
// complete suggestion).
OrraQualAISuggestionDraft readReply(int statusCode, const QByteArray& body, const std::vector<OrraQualCode>& codes,
                                    const QUrl& address, const std::vector<std::string>& secrets = {});

// The draft, or the failure's sentence.
using Outcome = std::variant<OrraQualAISuggestionDraft, std::string>;

// Sends one request through the manager. `done` is called exactly once, later,
// on the manager's thread from its event loop — also for failures found before
// anything is sent, and never from inside suggest. Nothing is sent over plain
// http to this computer where another account's program takes the
// connection (foreignListener, OrraNetworkAccess's check). Transport failures
// (refused connection, time-out) and a reply past 16 MB are said with the
// address; no sentence shows the key.
void suggest(OrraNetworkAccess& manager, std::string responseText, std::vector<OrraQualCode> codes,
             OrraQualAIConnectionSettings settings, std::function<void(Outcome)> done);

} // namespace orra::OrraQualCloudAIService
