/*
 * Implements a QNetworkReply that speaks HTTP/1.1 itself over its own QTcpSocket, so the peer's
 * owner can be checked after the connection is made and before any byte is written. Control runs
 * from a queued begin (request checks, the beforeConnect hook, address candidates) through
 * connectNext and verifyAndSend, then receive and socketClosed, which append to incoming_ and call
 * parse. parse is a state machine over phase_ that moves body bytes into content_, which readData
 * hands to the reader. responseComplete either finishes or restarts begin for a same-origin
 * redirect. Endings go through fail or finish, which set over_; handlers check over_ first because
 * the caller's slots may abort the reply.
 */
#include "OrraStudio/network/LoopbackHTTPReply.hpp"

#include "OrraStudio/network/SecureEndpoint.hpp"
#include "VantrelCore/support/LoopbackListeners.hpp"

#include <QMetaObject>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

namespace orra {
namespace {

// A reply head larger than this, or a chunk-size or trailer line, is no reply.
constexpr qsizetype kHeadLimit = 64 * 1024;
constexpr qsizetype kLineLimit = 8 * 1024;

// The five standard operations map to their method names; any other operation takes the verb from
// CustomVerbAttribute, which may be empty and is then rejected by isToken in begin.
QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest& request) {
    switch (operation) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    default: return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

// Headers this client writes itself.
bool isOwnHeader(const QByteArray& name) {
    // Names match case-insensitively, so a caller's "content-length" is dropped too; verifyAndSend
    // writes Host, Content-Length and Connection itself and never sends the other four.
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding", "Keep-Alive", "Upgrade", "Expect"})
        if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A non-empty run of visible ASCII without HTTP separators; the verb and each header name must
// pass, so neither can carry a space, CR or LF into the request line or a header.
bool isToken(const QByteArray& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 0x7f && !std::strchr("()<>@,;:\\\"/[]?={}", c);
    });
}

// Header values may hold spaces and separators, but a CR, LF or NUL would end or split the line
// that verifyAndSend writes.
bool breaksLine(const QByteArray& text) { return text.contains('\r') || text.contains('\n') || text.contains('\0'); }

QString originOf(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded) + QLatin1Char(':') +
           QString::number(url.port(80));
}

} // namespace

LoopbackHTTPReply::LoopbackHTTPReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                                     QByteArray body, int timeoutMilliseconds, QNetworkRequest::RedirectPolicy policy,
                                     std::function<void(const QUrl&)> beforeConnect, QObject* parent)
    : QNetworkReply(parent), verb_(verbOf(operation, request)), outgoing_(std::move(body)), policy_(policy),
      beforeConnect_(std::move(beforeConnect)) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered because readData serves straight from content_, and bytesAvailable adds what is
    // waiting in content_.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    timer_.setSingleShot(true);
    // An interval of zero turns the time-out off, since touch only starts the timer for a positive
    // interval.
    timer_.setInterval(timeoutMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { fail(OperationCanceledError, QStringLiteral("Operation canceled")); });
    // Queued, so begin runs after the constructor returns and the caller has connected its slots;
    // a failure found in begin would otherwise be emitted before anyone listens.
    QMetaObject::invokeMethod(this, &LoopbackHTTPReply::begin, Qt::QueuedConnection);
}

LoopbackHTTPReply::~LoopbackHTTPReply() { closeSocket(); }

// Runs for the first request and again for each followed redirect, with url() then set to the
// target, so every hop passes the same checks.
void LoopbackHTTPReply::begin() {
    if (over_) return;
    if (std::optional<std::string> refusal = SecureEndpoint::refusalToSend(url())) {
        refuse(*refusal);
        return;
    }
    if (!isToken(verb_)) {
        fail(ProtocolInvalidOperationError, QStringLiteral("Invalid request"));
        return;
    }
    for (const QByteArray& name : request().rawHeaderList()) {
        if (!isToken(name) || breaksLine(request().rawHeader(name))) {
            fail(ProtocolInvalidOperationError, QStringLiteral("Invalid request header"));
            return;
        }
    }
    // The hook may abort the reply, so over_ is checked again before any connection is made.
    if (beforeConnect_) beforeConnect_(url());
    if (over_) return;
    const QString host = url().host();
    candidates_.clear();
    // "localhost" is tried as IPv4 loopback, then IPv6 loopback; any other host is taken as a
    // literal address, with no name lookup here.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        candidates_ = {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    else
        candidates_ = {QHostAddress(host)};
    // Each connection, write and read restarts the timer, so the time-out measures silence, not
    // the whole transfer.
    touch();
    connectNext();
}

void LoopbackHTTPReply::connectNext() {
    // The previous socket is disconnected and scheduled for deletion first, so its late signals
    // reach nothing; socketFailed calls this again for each refused candidate.
    closeSocket();
    const QHostAddress address = candidates_.front();
    candidates_.erase(candidates_.begin());
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &LoopbackHTTPReply::verifyAndSend);
    connect(socket_, &QTcpSocket::readyRead, this, &LoopbackHTTPReply::receive);
    connect(socket_, &QTcpSocket::errorOccurred, this, &LoopbackHTTPReply::socketFailed);
    connect(socket_, &QTcpSocket::disconnected, this, &LoopbackHTTPReply::socketClosed);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { touch(); });
    socket_->connectToHost(address, static_cast<quint16>(url().port(80)));
}

// Runs on connected; if the peer check fails, the reply ends before the request is written.
void LoopbackHTTPReply::verifyAndSend() {
    touch();
    // The connection is made, not a byte written: whose socket took it?
    if (!vantrel::LoopbackListeners::peerIsOwnAccount(static_cast<int>(socket_->socketDescriptor()))) {
        refuse(SecureEndpoint::foreignListenerSentence(url().port(80)));
        return;
    }
    QByteArray target = url().path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url().hasQuery()) target += '?' + url().query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url().host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    // Port 80, stated or not, is left out of Host.
    if (url().port() != -1 && url().port() != 80) host += ':' + QByteArray::number(url().port());
    QByteArray bytes = verb_ + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& name : request().rawHeaderList())
        if (!isOwnHeader(name)) bytes += name + ": " + request().rawHeader(name) + "\r\n";
    // Content-Length goes out for any body, and as 0 for an empty POST or PUT; a GET without a
    // body sends none.
    if (!outgoing_.isEmpty() || verb_ == "POST" || verb_ == "PUT")
        bytes += "Content-Length: " + QByteArray::number(outgoing_.size()) + "\r\n";
    // Asking the server to close lets socketClosed end a reply that states no length.
    bytes += "Connection: close\r\n\r\n" + outgoing_;
    socket_->write(bytes);
}

void LoopbackHTTPReply::receive() {
    if (over_ || !socket_) return;
    touch();
    incoming_ += socket_->readAll();
    parse();
}

void LoopbackHTTPReply::socketFailed() {
    if (over_ || !socket_) return;
    switch (socket_->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        return; // socketClosed follows
    // With "localhost" and a server listening only on ::1, the IPv4 attempt is refused and the
    // IPv6 address is tried next.
    case QAbstractSocket::ConnectionRefusedError:
        if (!candidates_.empty()) {
            connectNext();
            return;
        }
        fail(ConnectionRefusedError, QStringLiteral("Connection refused"));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(HostNotFoundError, QStringLiteral("Host %1 not found").arg(url().host()));
        return;
    default:
        fail(UnknownNetworkError, socket_->errorString());
        return;
    }
}

// A close completes only a reply read until close; in any other phase, such as a head or chunked
// body not yet ended, it fails as RemoteHostClosedError.
void LoopbackHTTPReply::socketClosed() {
    if (over_ || !socket_) return;
    incoming_ += socket_->readAll();
    if (!parse()) return;
    if (phase_ == Phase::untilClose) {
        responseComplete();
        return;
    }
    fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

// Each case either consumes bytes and moves phase_ on with break, or returns true to wait for more
// bytes, or false once the reply is over, so one call can run from the head through several chunks
// to done.
bool LoopbackHTTPReply::parse() {
    for (;;) {
        if (over_) return false;
        switch (phase_) {
        case Phase::head:
            // parseHead returns false both when waiting and on failure; over_ tells them apart.
            // After an interim 1xx it returns true with phase_ still head, so the next head is
            // read from the same buffer.
            if (!parseHead()) return !over_;
            break;
        case Phase::fixedBody:
        case Phase::chunkData: {
            // Takes only what is buffered: with remaining_ 10 and 4 bytes in incoming_, 4 are
            // taken and 6 are still owed.
            const qint64 count = std::min<qint64>(remaining_, incoming_.size());
            takeBody(count);
            if (over_) return false;
            if (remaining_ > 0) return true;
            if (phase_ == Phase::chunkData) {
                phase_ = Phase::chunkEnd;
                break;
            }
            // HEAD, 204 and 304 arrive here with remaining_ 0 and complete at once.
            responseComplete();
            return false;
        }
        case Phase::chunkEnd:
            // Chunk data is followed by a CRLF, which must be present before the next size line.
            if (incoming_.size() < 2) return true;
            if (!incoming_.startsWith("\r\n")) {
                fail(ProtocolFailure, QStringLiteral("Data corrupted"));
                return false;
            }
            incoming_.remove(0, 2);
            phase_ = Phase::chunkSize;
            break;
        case Phase::chunkSize:
        case Phase::trailer: {
            const qsizetype end = incoming_.indexOf("\r\n");
            if (end < 0) {
                if (incoming_.size() <= kLineLimit) return true;
                fail(ProtocolFailure, QStringLiteral("Data corrupted"));
                return false;
            }
            const QByteArray line = incoming_.left(end);
            incoming_.remove(0, end + 2);
            // Trailer lines are read and ignored until the empty line that ends the reply.
            if (phase_ == Phase::trailer) {
                if (line.isEmpty()) {
                    responseComplete();
                    return false;
                }
                break;
            }
            const qsizetype extension = line.indexOf(';');
            const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
            bool valid = false;
            // At most 15 hex digits keeps the size below 2^60, within qint64; "1a;x=y" gives 26.
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&valid, 16) : -1;
            if (!valid || size < 0) {
                fail(ProtocolFailure, QStringLiteral("Data corrupted"));
                return false;
            }
            remaining_ = size;
            // A zero size is the last chunk; only trailers follow.
            phase_ = size == 0 ? Phase::trailer : Phase::chunkData;
            break;
        }
        case Phase::untilClose:
            takeBody(incoming_.size());
            return !over_;
        case Phase::done:
            return false;
        }
    }
}

bool LoopbackHTTPReply::parseHead() {
    const qsizetype end = incoming_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (incoming_.size() > kHeadLimit) fail(ProtocolFailure, QStringLiteral("Data corrupted"));
        return false;
    }
    // Splitting on LF and trimming drops the CR at each line end.
    const QList<QByteArray> lines = incoming_.left(end).split('\n');
    incoming_.remove(0, end + 4);
    const QByteArray statusLine = lines.value(0).trimmed();
    bool valid = false;
    // "HTTP/1.1 200 OK": the version, a space, three digits.
    const int status = statusLine.size() >= 12 && statusLine.startsWith("HTTP/1.") && statusLine[8] == ' '
                           ? statusLine.mid(9, 3).toInt(&valid)
                           : 0;
    // The check needs "HTTP/1." at the start, a space at index 8 and three digits after it, of at
    // least 100.
    if (!valid || status < 100) {
        fail(ProtocolFailure, QStringLiteral("Data corrupted"));
        return false;
    }
    // An interim answer ("100 Continue") comes before the real one.
    if (status < 200 && status != 101) return true;
    status_ = status;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Lines without a colon, or starting with one, are skipped; repeated names are joined under
    // the first spelling, so "X-A: 1" and "x-a: 2" give "X-A: 1, 2".
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same == headers.end()) headers.append({name, value});
        else same->second += ", " + value;
    }
    for (const auto& [name, value] : headers) setRawHeader(name, value);
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    // Offset 13 skips "HTTP/1.1 200 ", leaving the reason phrase.
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, statusLine.mid(13));
    headComplete();
    return true;
}

void LoopbackHTTPReply::headComplete() {
    expected_ = -1;
    // Framing in order: no body for HEAD, 204 and 304; then chunked, which overrides
    // Content-Length; then Content-Length; otherwise the body runs until the close.
    if (verb_ == "HEAD" || status_ == 204 || status_ == 304) {
        phase_ = Phase::fixedBody;
        remaining_ = 0;
    } else if (rawHeader("Transfer-Encoding").toLower().contains("chunked")) {
        phase_ = Phase::chunkSize;
    } else if (hasRawHeader("Content-Length")) {
        bool valid = false;
        // Two Content-Length headers, joined by parseHead as "5, 5", do not parse and end the
        // reply as corrupted.
        const qint64 length = rawHeader("Content-Length").toLongLong(&valid);
        if (!valid || length < 0) {
            fail(ProtocolFailure, QStringLiteral("Data corrupted"));
            return;
        }
        phase_ = Phase::fixedBody;
        remaining_ = expected_ = length;
    } else {
        phase_ = Phase::untilClose;
    }
    const QByteArray location = rawHeader("Location");
    if (status_ >= 300 && status_ < 400 && !location.isEmpty())
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));
    // Headers, status and redirect target are all set before this signal, and before any body
    // byte.
    emit metaDataChanged();
}

// remaining_ is left alone while reading until the close, where it has no meaning; expected_ stays
// -1 there and for chunked bodies.
void LoopbackHTTPReply::takeBody(qint64 count) {
    if (count <= 0) return;
    content_ += incoming_.left(count);
    incoming_.remove(0, count);
    received_ += count;
    if (phase_ != Phase::untilClose) remaining_ -= count;
    emit readyRead();
    // A readyRead slot may abort the reply, so no progress is reported after that.
    if (over_) return;
    emit downloadProgress(received_, expected_);
}

void LoopbackHTTPReply::responseComplete() {
    phase_ = Phase::done;
    closeSocket();
    // A redirect is followed only within the request's origin, and only
    // where the request allows redirects at all; the next request is checked
    // as the first was. Any other is answered as its status.
    const QVariant target = attribute(QNetworkRequest::RedirectionTargetAttribute);
    const bool follows = target.isValid() && policy_ != QNetworkRequest::ManualRedirectPolicy &&
                         policy_ != QNetworkRequest::UserVerifiedRedirectPolicy;
    const QUrl next = follows ? url().resolved(target.toUrl()) : QUrl();
    // A redirect that is not followed finishes as an ordinary reply, keeping its 3xx status and
    // target attribute.
    if (!follows || !next.isValid() || originOf(next) != originOf(url())) {
        finish();
        return;
    }
    if (redirects_ >= request().maximumRedirectsAllowed()) {
        fail(TooManyRedirectsError, QStringLiteral("Too many redirects"));
        return;
    }
    ++redirects_;
    // As browsers do: 303, and 301 or 302 after a POST, ask for the target with GET.
    if ((status_ == 303 && verb_ != "HEAD") || ((status_ == 301 || status_ == 302) && verb_ == "POST")) {
        verb_ = "GET";
        outgoing_.clear();
    }
    // Per-response state is cleared; redirects_ keeps counting across hops.
    incoming_.clear();
    content_.clear();
    readFrom_ = received_ = 0;
    phase_ = Phase::head;
    status_ = 0;
    // Each header of the previous response is set to an empty value.
    for (const QByteArray& name : rawHeaderList()) setRawHeader(name, QByteArray());
    setAttribute(QNetworkRequest::RedirectionTargetAttribute, QVariant());
    setUrl(next);
    // A slot on redirected may abort the reply, so begin runs only if it is still open.
    emit redirected(next);
    if (over_) return;
    begin();
}

void LoopbackHTTPReply::refuse(const std::string& sentence) {
    // The attribute lets a caller tell a refusal apart from other UnknownNetworkError failures.
    setAttribute(kRefusalAttribute, QString::fromStdString(sentence));
    fail(UnknownNetworkError, QString::fromStdString(sentence));
}

// Only the first failure counts: errorOccurred comes before finished, and later calls return at
// the over_ check.
void LoopbackHTTPReply::fail(NetworkError code, const QString& text) {
    if (over_) return;
    setError(code, text);
    emit errorOccurred(code);
    finish();
}

void LoopbackHTTPReply::finish() {
    if (isFinished()) return;
    over_ = true;
    timer_.stop();
    closeSocket();
    setFinished(true);
    emit readChannelFinished();
    emit finished();
}

void LoopbackHTTPReply::abort() { fail(OperationCanceledError, QStringLiteral("Operation canceled")); }

void LoopbackHTTPReply::touch() {
    if (timer_.interval() > 0 && !over_) timer_.start();
}

// Disconnecting first keeps the socket's own signals from abort out of socketFailed and
// socketClosed; deleteLater because this can run inside one of that socket's signals.
void LoopbackHTTPReply::closeSocket() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

qint64 LoopbackHTTPReply::bytesAvailable() const {
    return content_.size() - readFrom_ + QNetworkReply::bytesAvailable();
}

qint64 LoopbackHTTPReply::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min<qint64>(maxSize, content_.size() - readFrom_);
    // -1 only once the reply is over and content_ is drained; 0 while more may come.
    if (count <= 0) return over_ ? -1 : 0;
    std::memcpy(data, content_.constData() + readFrom_, static_cast<std::size_t>(count));
    readFrom_ += count;
    // Once everything is read, content_ is emptied so the buffer does not keep growing.
    if (readFrom_ == content_.size()) {
        content_.clear();
        readFrom_ = 0;
    }
    return count;
}

} // namespace orra
