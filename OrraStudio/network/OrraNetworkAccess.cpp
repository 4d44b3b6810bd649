#include "OrraStudio/network/OrraNetworkAccess.hpp"

#include "OrraStudio/network/LoopbackHTTPReply.hpp"
#include "OrraStudio/network/SecureEndpoint.hpp"

#include <QNetworkReply>

namespace orra {
namespace {

std::function<void(const QUrl&)>& beforeConnectHook() {
    static std::function<void(const QUrl&)> hook;
    return hook;
}

} // namespace

std::optional<std::string> OrraNetworkAccess::refusal(const QNetworkReply& reply) {
    const QVariant sentence = reply.attribute(LoopbackHTTPReply::kRefusalAttribute);
    if (!sentence.isValid()) return std::nullopt;
    return sentence.toString().toStdString();
}

void OrraNetworkAccess::setBeforeConnectForTesting(std::function<void(const QUrl&)> hook) {
    beforeConnectHook() = std::move(hook);
}

QNetworkReply* OrraNetworkAccess::createRequest(Operation operation, const QNetworkRequest& request,
                                                QIODevice* outgoingData) {
    const QUrl url = request.url();
    if (url.scheme() != QLatin1String("http") || !SecureEndpoint::isLoopbackHost(url.host()))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : transferTimeout();
    // Qt hands the body as a device it filled from memory.
    return new LoopbackHTTPReply(operation, request, outgoingData ? outgoingData->readAll() : QByteArray(), timeout,
                                 policy.isValid() ? policy.value<QNetworkRequest::RedirectPolicy>() : redirectPolicy(),
                                 beforeConnectHook(), this);
}

} // namespace orra
