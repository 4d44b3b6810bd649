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

std::string replyText(const Reply& reply) {
    return NetworkFailure::quotedReply(
        std::string_view(reply.body.constData(), static_cast<std::size_t>(reply.body.size())), reply.secrets);
}

std::string quoted(const Reply& reply, std::string_view text) { return NetworkFailure::quotedText(text, reply.secrets); }

bool failed(const Reply& reply) { return reply.status < 200 || reply.status > 299; }

std::runtime_error statusFailure(const Reply& reply, bool quoteBody) {
    return OrraV6ShellError::sidecarFailed(NetworkFailure::statusSentence(
        reply.service, reply.address, reply.status, quoteBody ? replyText(reply) : std::string()));
}

namespace {

void prepare(QNetworkRequest& request, int timeoutMilliseconds) {
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

// The request's credentials, with the secrets its body carries.
NetworkFailure::Secrets secretsOf(const QNetworkRequest& request, NetworkFailure::Secrets secrets) {
    if (const QByteArray value = request.rawHeader("Authorization"); !value.isEmpty()) {
        const qsizetype blank = value.indexOf(' ');
        secrets.push_back((blank < 0 ? value : value.mid(blank + 1)).trimmed().toStdString());
    }
    if (const QByteArray key = request.rawHeader("x-api-key"); !key.isEmpty()) secrets.push_back(key.toStdString());
    return secrets;
}

void watch(QNetworkReply* reply, std::string service, int timeoutMilliseconds, std::function<void(Outcome)> done,
           NetworkFailure::Secrets secrets) {
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        if (received > kMaximumReplyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, tooLarge, service = std::move(service), timeoutMilliseconds, done = std::move(done),
                      secrets = std::move(secrets)]() {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Outcome outcome;
        if (std::optional<std::string> refusal = OrraNetworkAccess::refusal(*reply)) {
            outcome = std::string(OrraV6ShellError::sidecarFailed(*refusal).what());
        } else if (*tooLarge) {
            outcome = std::string(
                OrraV6ShellError::sidecarFailed(NetworkFailure::tooLargeSentence(service, reply->url(), kMaximumReplyBytes))
                    .what());
        } else if (isTransportError(reply->error()) || (!status.isValid() && reply->error() != QNetworkReply::NoError)) {
            outcome = NetworkFailure::transportSentence(service, reply->url(), reply->error(), reply->errorString(),
                                                        timeoutMilliseconds, secrets);
        } else if (!status.isValid()) {
            outcome = std::string(OrraV6ShellError::sidecarFailed("Invalid HTTP response").what());
        } else {
            outcome = Reply{status.toInt(), reply->readAll(), reply->url(), service, secrets};
        }
        // A local copy: the callback may end the manager, and with it this connection.
        const std::function<void(Outcome)> report = done;
        report(std::move(outcome));
    });
}

} // namespace

void post(OrraNetworkAccess& manager, std::string service, QNetworkRequest request, QByteArray body,
          int timeoutMilliseconds, std::function<void(Outcome)> done, NetworkFailure::Secrets secrets) {
    prepare(request, timeoutMilliseconds);
    secrets = secretsOf(request, std::move(secrets));
    watch(manager.post(request, body), std::move(service), timeoutMilliseconds, std::move(done), std::move(secrets));
}

void get(OrraNetworkAccess& manager, std::string service, QNetworkRequest request, int timeoutMilliseconds,
         std::function<void(Outcome)> done, NetworkFailure::Secrets secrets) {
    prepare(request, timeoutMilliseconds);
    secrets = secretsOf(request, std::move(secrets));
    watch(manager.get(request), std::move(service), timeoutMilliseconds, std::move(done), std::move(secrets));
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
