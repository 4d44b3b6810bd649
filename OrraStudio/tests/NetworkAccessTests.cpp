// The application's one client for plain http to this computer, against a
// stub server: the request it writes, the reply framings local servers use,
// its failures, and the redirects it follows. (Whom it refuses is the trust
// tables' part: the cloud suggestions, the bridge and the web shell.)

#include "StateTestSupport.hpp"
#include "StubHTTPServer.hpp"

#include "OrraStudio/network/LoopbackHTTPReply.hpp"
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "testing/RefusingPort.hpp"
#include "testing/Waiting.hpp"

#include <QCoreApplication>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orra {
namespace network_access_tests {
namespace {

using testing::StubHTTPServer;

// What one reply ended with, as run gathers it: errorText stays empty unless an error came, status
// stays 0 when no status line was read, and redirects lists each followed Location in order.
struct Result {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    std::string errorText;
    int status = 0;
    QByteArray body;
    std::vector<QUrl> redirects;
};

// Each test gets its own client and its own stub server, so request counts and enqueued replies
// start from nothing.
class NetworkAccess : public testing::StateTest {
protected:
    // Sends the request and awaits its end.
    Result run(QNetworkReply* reply) {
        Result result;
        bool done = false;
        // The redirected signal fires once for each redirect the reply follows, before finished.
        QObject::connect(reply, &QNetworkReply::redirected, [&](const QUrl& url) { result.redirects.push_back(url); });
        // Both lambdas capture locals by reference; run waits below until finished has set done.
        QObject::connect(reply, &QNetworkReply::finished, [&] {
            result.error = reply->error();
            // Only an error fills errorText, so the framing table can expect "" for every clean
            // reply.
            if (reply->error() != QNetworkReply::NoError) result.errorText = reply->errorString().toStdString();
            // An absent status attribute reads as 0, as in the "not HTTP" and "ended inside its
            // head" cases.
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Whatever body arrived is kept even on an error, so a reply cut short still yields
            // its partial bytes.
            result.body = reply->readAll();
            done = true;
        });
        // EXPECT rather than ASSERT: a time-out records the failure and the partial result is
        // still returned.
        EXPECT_TRUE(orra::testing::waitUntil([&] { return done; }));
        reply->deleteLater();
        return result;
    }
    QNetworkRequest request(const QString& path) const { return QNetworkRequest(QUrl(server.url(path))); }

    OrraNetworkAccess network;
    StubHTTPServer server;
};

TEST_F(NetworkAccess, WritesOneRequestWithItsHeadersAndBody) {
    QNetworkRequest post = request(QStringLiteral("/v1/chat%20x?a=b%20c&d"));
    post.setRawHeader("Authorization", "Bearer k-1");
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // With nothing enqueued the stub answers 404, so both calls complete without a scripted reply.
    EXPECT_EQ(run(network.post(post, QByteArray("{\"a\":1}"))).status, 404);
    EXPECT_EQ(run(network.get(request(QStringLiteral("/")))).status, 404);
    ASSERT_EQ(server.requests().size(), 2u);
    const auto& sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/chat%20x?a=b%20c&d");
    EXPECT_EQ(sent.header("Host"), "127.0.0.1:" + QByteArray::number(server.port()));
    EXPECT_EQ(sent.header("Authorization"), "Bearer k-1");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // Counted from the body: {"a":1} is 7 bytes.
    EXPECT_EQ(sent.header("Content-Length"), "7");
    // Each request asks the server to close afterwards, so a reply without a length can end at the
    // close.
    EXPECT_EQ(sent.header("Connection"), "close");
    EXPECT_EQ(sent.body, "{\"a\":1}");
    EXPECT_EQ(server.requests()[1].method, "GET");
    // A GET without a body carries no Content-Length at all, not even 0.
    EXPECT_EQ(server.requests()[1].header("Content-Length"), std::nullopt);

    // A header that would end the line is never written.
    QNetworkRequest injected = request(QStringLiteral("/"));
    // The CR LF would start a second header line; the request is refused before it is sent, so the
    // server's count stays at 2.
    injected.setRawHeader("Authorization", "Bearer x\r\nX-Other: y");
    const Result refused = run(network.get(injected));
    EXPECT_EQ(refused.error, QNetworkReply::ProtocolInvalidOperationError);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(NetworkAccess, ReadsTheReplyFramingsLocalServersUse) {
    struct Case {
        const char* name;
        QByteArray raw;
        int status;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        std::string errorText = {};
    };
    // Each case is the exact bytes the stub sends back. The chunked case reads 5 then 7 bytes
    // ("hello", ", world"), ignores the ";x=1" extension and drops the trailer after the 0 chunk;
    // "cut short" promises 10 bytes but sends the 4 of "half".
    const std::vector<Case> cases{
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n7\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n", 200,
         "hello, world"},
        {"up to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nto the end", 200, "to the end"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 201, "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", 200, "half", QNetworkReply::RemoteHostClosedError,
         "Connection closed"},
        {"ended inside its head", "HTTP/1.1 200 OK\r\nContent-Le", 0, "", QNetworkReply::RemoteHostClosedError,
         "Connection closed"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", 0, "", QNetworkReply::ProtocolFailure, "Data corrupted"},
        {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 200, "",
         QNetworkReply::ProtocolFailure, "Data corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One enqueued reply per case, taken by the single GET that follows.
        server.enqueue({0, {}, {}, c.raw});
        const Result result = run(network.get(request(QStringLiteral("/framing"))));
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.errorText, c.errorText);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body);
    }
    // A HEAD request's answer has no body, whatever its length says.
    server.enqueue({0, {}, {}, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"});
    const Result head = run(network.head(request(QStringLiteral("/"))));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
}

// A redirect is followed only where the request allows it and only within the
// request's origin, each request written anew (a 303 asks with GET); any
// other is answered as its status.
TEST_F(NetworkAccess, FollowsRedirectsOnlyWithinTheOrigin) {
    // A 307 keeps the method and body, so the second request is again a POST carrying "words".
    server.enqueue({307, {{"Location", "/moved?x=1"}}, "moved"});
    server.enqueue({200, {}, "done"});
    Result followed = run(network.post(request(QStringLiteral("/first")), QByteArray("words")));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "done");
    ASSERT_EQ(followed.redirects.size(), 1u);
    // The relative Location is resolved against the server's own URL.
    EXPECT_EQ(followed.redirects[0], QUrl(server.url(QStringLiteral("/moved?x=1"))));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].method, "POST");
    EXPECT_EQ(server.requests()[1].path, "/moved?x=1");
    EXPECT_EQ(server.requests()[1].body, "words");

    // An absolute Location on the same origin; a 303 turns the POST into a GET with no body.
    server.enqueue({303, {{"Location", server.url(QStringLiteral("/see")).toUtf8()}}, {}});
    server.enqueue({200, {}, "seen"});
    EXPECT_EQ(run(network.post(request(QStringLiteral("/form")), QByteArray("words"))).body, "seen");
    EXPECT_EQ(server.requests().back().method, "GET");
    EXPECT_TRUE(server.requests().back().body.isEmpty());

    // Not followed: a request that keeps redirects to itself, another origin.
    QNetworkRequest manual = request(QStringLiteral("/manual"));
    // With the manual policy the 302 comes back as the answer, body and all, and the enqueued
    // reply is not consumed by a second request.
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    server.enqueue({302, {{"Location", "/elsewhere"}}, "moved"});
    const Result kept = run(network.get(manual));
    EXPECT_EQ(kept.status, 302);
    EXPECT_EQ(kept.body, "moved");
    // A second stub listens on another port, which makes it another origin; the 307 toward it is
    // returned as is.
    StubHTTPServer other;
    server.enqueue({307, {{"Location", other.url(QStringLiteral("/x")).toUtf8()}}, "away"});
    EXPECT_EQ(run(network.get(request(QStringLiteral("/away")))).status, 307);
    EXPECT_TRUE(other.requests().empty());

    QNetworkRequest bounded = request(QStringLiteral("/loop"));
    // Three 307s are enqueued: two are followed, and the third exceeds the limit of 2 and ends the
    // reply with the error.
    bounded.setMaximumRedirectsAllowed(2);
    for (int i = 0; i < 3; ++i) server.enqueue({307, {{"Location", "/loop"}}, {}});
    const Result looping = run(network.get(bounded));
    EXPECT_EQ(looping.error, QNetworkReply::TooManyRedirectsError);
    EXPECT_EQ(looping.errorText, "Too many redirects");
}

TEST_F(NetworkAccess, TransportFailuresGiveQtsTexts) {
    // The URL names localhost rather than an address, so the host name goes through lookup before
    // the refused connect.
    const orra::testing::RefusingPort closed;
    const Result refused =
        run(network.get(QNetworkRequest(QUrl(QStringLiteral("http://localhost:%1/").arg(closed.port())))));
    EXPECT_EQ(refused.error, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused.errorText, "Connection refused");

    // A server that never answers: the transfer time-out ends the wait.
    server.holdReplies();
    QNetworkRequest slow = request(QStringLiteral("/slow"));
    slow.setTransferTimeout(50);
    const Result timedOut = run(network.get(slow));
    EXPECT_EQ(timedOut.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(timedOut.errorText, "Operation canceled");
}

// https, and everything else not to this computer, is Qt's own transport.
TEST_F(NetworkAccess, OnlyPlainHttpToThisComputerIsItsOwn) {
    const QString port = QString::number(server.port());
    // Any 127.x.x.x address, the IPv6 loopback and the name in any case all count as this
    // computer.
    for (const QString& url : {QStringLiteral("http://127.0.0.1:%1/"), QStringLiteral("http://LocalHost:%1/"),
                               QStringLiteral("http://[::1]:%1/"), QStringLiteral("http://127.8.9.10:%1/")}) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url.arg(port))));
        EXPECT_NE(qobject_cast<LoopbackHTTPReply*>(reply), nullptr) << url.toStdString();
        // Only the reply's type is checked, so each reply is aborted without waiting for the
        // server.
        reply->abort();
        reply->deleteLater();
    }
}

// A plain test without the fixture: it makes its own application when none exists, and the
// optional destroys that application at the end of the test.
TEST(NetworkAccessTLS, HttpsIsQtsOwnTransport) {
    // argc and argv are declared before the optional, so they outlive the application, which keeps
    // a reference to argc.
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    if (!QCoreApplication::instance()) application.emplace(argc, argv);
    OrraNetworkAccess network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:1/"))));
    // An https URL to the loopback address still gets Qt's own reply type, not the local one.
    EXPECT_EQ(qobject_cast<LoopbackHTTPReply*>(reply), nullptr);
    reply->abort();
    delete reply;
}

} // namespace
} // namespace network_access_tests
} // namespace orra
