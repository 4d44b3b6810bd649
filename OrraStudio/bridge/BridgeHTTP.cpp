#include "OrraStudio/bridge/BridgeHTTP.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace orra::BridgeHTTP {

namespace {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Connection and proxy failures (time-out and abort included) precede any
// HTTP status; the other codes mirror a status the reply carries.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && static_cast<int>(error) < 200;
}

} // namespace

bool isSecureEndpoint(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

void post(QNetworkAccessManager& manager, QNetworkRequest request, QByteArray body, int timeoutMilliseconds,
          std::function<void(Outcome)> done) {
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.post(request, body);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        if (received > kMaximumReplyBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)]() {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Outcome outcome;
        if (*tooLarge) {
            outcome = std::string(OrraV6ShellError::sidecarFailed("Reply too large").what());
        } else if (isTransportError(reply->error()) || (!status.isValid() && reply->error() != QNetworkReply::NoError)) {
            outcome = reply->errorString().toStdString();
        } else if (!status.isValid()) {
            outcome = std::string(OrraV6ShellError::sidecarFailed("Invalid HTTP response").what());
        } else {
            outcome = Reply{status.toInt(), reply->readAll()};
        }
        // A local copy: the callback may end the manager, and with it this connection.
        const std::function<void(Outcome)> report = done;
        report(std::move(outcome));
    });
}

} // namespace orra::BridgeHTTP
