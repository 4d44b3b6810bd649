#pragma once

// A local HTTP server for tests: listens on 127.0.0.1 (a free port), records
// every request and answers each one with the next canned reply, then closes
// the connection. With no canned reply left it answers 404 "no canned reply".
// Replies can be held back to play a slow server. Runs on the thread that
// created it; drive it with orra::testing::waitUntil.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orra::testing {

using HTTPHeaders = QList<QPair<QByteArray, QByteArray>>;

class StubHTTPServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path; // as sent: path and query
        HTTPHeaders headers;
        QByteArray body;

        // The first header of that name (compared ignoring case).
        std::optional<QByteArray> header(const QByteArray& name) const {
            for (const auto& [key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
            return std::nullopt;
        }
    };

    struct Reply {
        int status = 200;
        HTTPHeaders headers;
        QByteArray body;
        // When not empty: these bytes as they stand, in place of a reply made
        // of the three above (a framing of the test's own).
        QByteArray raw = {};
    };

    StubHTTPServer() : server_(std::make_unique<QTcpServer>()) {
        if (!server_->listen(QHostAddress(QHostAddress::LocalHost), 0))
            throw std::runtime_error("the stub HTTP server could not listen on 127.0.0.1");
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { acceptConnections(); });
    }

    quint16 port() const { return server_->serverPort(); }
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString& path = QStringLiteral("/v1")) const {
        return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + path;
    }

    void enqueue(Reply reply) { replies_.push_back(std::move(reply)); }
    // A reply with a JSON body.
    void enqueueJSON(int status, QByteArray body) {
        enqueue({status, {{"Content-Type", "application/json"}}, std::move(body)});
    }

    const std::vector<Request>& requests() const { return requests_; }
    std::size_t answered() const { return answered_; }

    // Requests are recorded but left waiting until releaseHeld(), which
    // answers those whose connection is still open.
    void holdReplies() { holding_ = true; }
    void releaseHeld() {
        holding_ = false;
        auto held = std::move(held_);
        held_.clear();
        for (auto& [socket, request] : held)
            if (socket) answer(*socket);
    }
    // Connections the server has not seen closed yet.
    std::size_t openConnections() {
        std::erase_if(connections_, [](const QPointer<QTcpSocket>& socket) {
            return !socket || socket->state() != QAbstractSocket::ConnectedState;
        });
        return connections_.size();
    }

private:
    // Requests larger than this are dropped (tests send small ones).
    static constexpr qsizetype kMaximumRequestBytes = 64 * 1024 * 1024;

    void acceptConnections() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connections_.emplace_back(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > kMaximumRequestBytes) {
                    socket->abort();
                    return;
                }
                std::optional<Request> request = takeRequest(*buffer);
                if (!request) return;
                if (holding_) {
                    held_.emplace_back(QPointer<QTcpSocket>(socket), std::move(*request));
                    requests_.push_back(held_.back().second);
                    return;
                }
                requests_.push_back(std::move(*request));
                answer(*socket);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // A whole request from the start of the buffer, once all its bytes are there.
    static std::optional<Request> takeRequest(const QByteArray& buffer) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return std::nullopt;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        if (buffer.size() - bodyStart < contentLength) return std::nullopt;
        request.body = buffer.mid(bodyStart, contentLength);
        return request;
    }

    void answer(QTcpSocket& socket) {
        Reply reply{404, {}, "no canned reply"};
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
        }
        QByteArray bytes = reply.raw;
        if (bytes.isEmpty()) {
            bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
            for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
            bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
            bytes += reply.body;
        }
        socket.write(bytes);
        socket.disconnectFromHost();
        ++answered_;
    }

    static QByteArray reasonPhrase(int status) {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    std::deque<Reply> replies_;
    std::vector<Request> requests_;
    std::size_t answered_ = 0;
    bool holding_ = false;
    std::vector<std::pair<QPointer<QTcpSocket>, Request>> held_;
    std::vector<QPointer<QTcpSocket>> connections_;
    // Last, so that it and its connections go first.
    std::unique_ptr<QTcpServer> server_;
};

} // namespace orra::testing
