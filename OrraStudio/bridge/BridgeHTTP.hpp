#pragma once

// Sending one HTTP request (POST or GET) for a bridge service through the
// application's OrraNetworkAccess: asynchronous on the calling thread's event
// loop, with a transfer time-out and a cap on the reply size. Redirects are
// answered as their status, never followed, so a token or key never goes to
// an address nobody configured. A request to this computer that the
// manager's check refused fails with "Sidecar failed: " and its sentence.
// Every sentence names the service and its address, and none shows a secret
// the request carried.

#include "OrraStudio/network/NetworkFailure.hpp"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

namespace orra {
class OrraNetworkAccess;
}

namespace orra::BridgeHTTP {

struct Reply {
    int status = 0;
    QByteArray body;
    QUrl address;        // where the request went
    std::string service; // the service's name in sentences ("OpenAI service")
    NetworkFailure::Secrets secrets; // what the request carried that no sentence may show
};

// A reply with its status, or the failure's sentence: a transport failure says
// what happened at which address (NetworkFailure::transportSentence).
using Outcome = std::variant<Reply, std::string>;

// Replies larger than this are abandoned unread (NetworkFailure::tooLargeSentence).
inline constexpr qint64 kMaximumReplyBytes = 16 * 1024 * 1024;

// POSTs the body; done is called once, from the event loop. `service` names
// the service in the sentences of a failure ("OpenAI service"). The secrets
// of the request are its credential headers ("Authorization" without its
// scheme, "x-api-key") and `secrets` (a device code in the body).
void post(OrraNetworkAccess& manager, std::string service, QNetworkRequest request, QByteArray body,
          int timeoutMilliseconds, std::function<void(Outcome)> done, NetworkFailure::Secrets secrets = {});

void get(OrraNetworkAccess& manager, std::string service, QNetworkRequest request, int timeoutMilliseconds,
         std::function<void(Outcome)> done, NetworkFailure::Secrets secrets = {});

// The reply's body as JSON; a body that is none (an empty one included)
// throws "Sidecar failed: The <service> at <address> answered with something
// other than JSON."
nlohmann::json replyJSON(const Reply& reply);
nlohmann::ordered_json replyOrderedJSON(const Reply& reply);

// A reply body in a failure message: NetworkFailure::quotedReply, the text of
// a JSON error message without control characters or the request's secrets,
// or nothing.
std::string replyText(const Reply& reply);
// A text member of the reply as a sentence may quote it (NetworkFailure::
// quotedText without the request's secrets).
std::string quoted(const Reply& reply, std::string_view text);

// Whether the reply's status is outside 200-299.
bool failed(const Reply& reply);

// The failure of such a reply: "Sidecar failed: The <service> at <address>
// answered with an error (HTTP n)." followed by " It said: " and replyText
// when `quoteBody` and the body has text.
std::runtime_error statusFailure(const Reply& reply, bool quoteBody = true);

} // namespace orra::BridgeHTTP
