#pragma once

// One plain-http request to this computer, made by OrraNetworkAccess: an
// HTTP/1.1 exchange over a TCP socket of our own ("Connection: close", the
// body with its Content-Length; replies with a length, chunked, or up to the
// close), so that nothing is written before the connection is known to be
// the user's own. Before connecting, SecureEndpoint::refusalToSend; once
// connected, LoopbackListeners::peerIsOwnAccount on the socket itself. A
// refused request has sent nothing at all and fails with the sentence of
// SecureEndpoint::foreignListenerSentence (kept in kRefusalAttribute).
// Transport failures carry the texts Qt's own transport gives ("Connection
// refused", "Connection closed", "Operation canceled" for an abort or the
// transfer time-out).

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QTcpSocket;

namespace orra {

class LoopbackHTTPReply final : public QNetworkReply {
    Q_OBJECT
public:
    // The refusal sentence, a QString, on a refused reply.
    static constexpr auto kRefusalAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);

    // Starts from the event loop, so the caller connects to the reply first.
    // `beforeConnect` is the test seam of OrraNetworkAccess.
    LoopbackHTTPReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QByteArray body,
                      int timeoutMilliseconds, QNetworkRequest::RedirectPolicy policy,
                      std::function<void(const QUrl&)> beforeConnect, QObject* parent);
    ~LoopbackHTTPReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class Phase { head, fixedBody, chunkSize, chunkData, chunkEnd, trailer, untilClose, done };

    void begin();
    void connectNext();
    void verifyAndSend();
    void receive();
    void socketFailed();
    void socketClosed();
    // Reads what the buffer holds; false when the reply is over (finished or failed).
    bool parse();
    bool parseHead();
    void headComplete();
    void takeBody(qint64 count);
    void responseComplete();
    void fail(NetworkError code, const QString& text);
    void refuse(const std::string& sentence);
    void finish();
    void touch();
    void closeSocket();

    QByteArray verb_;
    QByteArray outgoing_;
    QNetworkRequest::RedirectPolicy policy_;
    std::function<void(const QUrl&)> beforeConnect_;
    QTimer timer_;
    QTcpSocket* socket_ = nullptr;
    std::vector<QHostAddress> candidates_; // left to try, in order
    QByteArray incoming_;                   // received, not yet parsed
    QByteArray content_;                    // the body, for the reader
    qint64 readFrom_ = 0;
    qint64 remaining_ = 0;                  // of the body or the chunk
    qint64 expected_ = -1;                  // the whole body, when known
    qint64 received_ = 0;
    Phase phase_ = Phase::head;
    int status_ = 0;
    int redirects_ = 0;
    bool over_ = false;
};

} // namespace orra
