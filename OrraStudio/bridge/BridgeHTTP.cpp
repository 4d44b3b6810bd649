#include "OrraStudio/bridge/BridgeHTTP.hpp"

#include "OrraStudio/bridge/core/BridgeJSON.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"
#include "OrraStudio/network/NetworkFailure.hpp"

#include "VantrelCore/support/Text.hpp"

#include "OrraStudio/network/OrraNetworkAccess.hpp"

#include <QNetworkReply>

#include <memory>

namespace orra::BridgeHTTP {

namespace {

// Connection and proxy failures (time-out and abort included) precede any
// HTTP status; the other codes mirror a status the reply carries.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && static_cast<int>(error) < 200;
}

} // namespace

std::string replyText(const QByteArray& body) {
    return NetworkFailure::quotedReply(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

bool failed(const Reply& reply) { return reply.status < 200 || reply.status > 299; }

std::runtime_error statusFailure(const Reply& reply, bool quoteBody) {
    return OrraV6ShellError::sidecarFailed(NetworkFailure::statusSentence(
        reply.service, reply.address, reply.status, quoteBody ? replyText(reply.body) : std::string()));
}

namespace {

void prepare(QNetworkRequest& request, int timeoutMilliseconds) {
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

void watch(QNetworkReply* reply, std::string service, int timeoutMilliseconds, std::function<void(Outcome)> done) {
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        if (received > kMaximumReplyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge, service = std::move(service), timeoutMilliseconds, done = std::move(done)]() {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Outcome outcome;
        if (std::optional<std::string> refusal = OrraNetworkAccess::refusal(*reply)) {
            outcome = std::string(OrraV6ShellError::sidecarFailed(*refusal).what());
        } else if (*tooLarge) {
            outcome = std::string(OrraV6ShellError::sidecarFailed("Reply too large").what());
        } else if (isTransportError(reply->error()) || (!status.isValid() && reply->error() != QNetworkReply::NoError)) {
            outcome = NetworkFailure::transportSentence(service, reply->url(), reply->error(), reply->errorString(),
                                                        timeoutMilliseconds);
        } else if (!status.isValid()) {
            outcome = std::string(OrraV6ShellError::sidecarFailed("Invalid HTTP response").what());
        } else {
            outcome = Reply{status.toInt(), reply->readAll(), reply->url(), service};
        }
        // A local copy: the callback may end the manager, and with it this connection.
        const std::function<void(Outcome)> report = done;
        report(std::move(outcome));
    });
}

} // namespace

void post(OrraNetworkAccess& manager, std::string service, QNetworkRequest request, QByteArray body,
          int timeoutMilliseconds, std::function<void(Outcome)> done) {
    prepare(request, timeoutMilliseconds);
    watch(manager.post(request, body), std::move(service), timeoutMilliseconds, std::move(done));
}

void get(OrraNetworkAccess& manager, std::string service, QNetworkRequest request, int timeoutMilliseconds,
         std::function<void(Outcome)> done) {
    prepare(request, timeoutMilliseconds);
    watch(manager.get(request), std::move(service), timeoutMilliseconds, std::move(done));
}

namespace {

template <typename JSON>
JSON parsedReply(const Reply& reply, JSON (*parse)(std::string_view)) {
    const std::string_view text(reply.body.constData(), static_cast<std::size_t>(reply.body.size()));
    try {
        if (vantrel::text::isValidUTF8(text)) return parse(text);
    } catch (const nlohmann::json::exception&) {
    }
    throw OrraV6ShellError::sidecarFailed(NetworkFailure::notJSONSentence(reply.service, reply.address));
}

} // namespace

nlohmann::json replyJSON(const Reply& reply) { return parsedReply<nlohmann::json>(reply, &BridgeJSON::parse); }

nlohmann::ordered_json replyOrderedJSON(const Reply& reply) {
    return parsedReply<nlohmann::ordered_json>(reply, &BridgeJSON::parseOrdered);
}

} // namespace orra::BridgeHTTP
