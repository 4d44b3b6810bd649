#pragma once

// The application's one way to send requests over the network: the AI
// providers, the cloud suggestions, the survey cloud, feedback and the
// app-open notice all go through it. https (and every address not of this
// computer) goes through Qt's own transport, unchanged. Plain http to this
// computer goes through a client of our own (LoopbackHTTPReply), because any
// account may listen on a port here: it connects, asks the kernel whose
// socket took the connection, and writes the request only when that is the
// user's own; otherwise it closes the connection having sent nothing, and
// the reply fails with SecureEndpoint's sentence, which refusal() gives. A
// redirect it follows (never under ManualRedirectPolicy) stays on the
// request's origin and is checked again.

#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

class QNetworkReply;

namespace orra {

class OrraNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // The sentence of a reply refused because another account's program was
    // at the other end; none for any other reply.
    static std::optional<std::string> refusal(const QNetworkReply& reply);

    // Test seam: called (on the manager's thread) for each plain-http request
    // to this computer, and each redirect followed, once every check that can
    // be made before connecting has passed and before the connection is
    // opened: a program may start listening at that moment. Empty: none.
    static void setBeforeConnectForTesting(std::function<void(const QUrl&)> hook);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;
};

} // namespace orra
