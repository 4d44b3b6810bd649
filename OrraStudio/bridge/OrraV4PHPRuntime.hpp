#pragma once

// One PHP built-in web server serving the web application on a free loopback
// port. Only requests carrying this run's credential header are served (a
// small router script refuses others with 403), so another local account
// cannot use the server; the web view adds the header to its own documents'
// requests for the server's origin and to no other (a cookie would also go
// to every other port of 127.0.0.1). The browser keeps that header on a
// redirect, so the router answers no redirect that leaves the server's
// origin (403 in its place). The server runs four worker processes,
// so that a slow page request holds up no answer; they end with it however
// it ends (see ServerTerminal). The start takes the port only once the socket
// listening on it is the server's own and its router answers a secret of this
// run: another process that took the port first is never sent the
// credential. The server's last 4,096 bytes of error output are kept, and an
// exit nobody asked for is reported once, with its status or signal and the
// last error line.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QProcess;

namespace orra {

class OrraV4PHPRuntime : public QObject {
    Q_OBJECT
public:
    // A running server that already answers as this run's; throws the lookup
    // errors, phpRuntimeFailed, or the launch error.
    static std::unique_ptr<OrraV4PHPRuntime> start();
    // The same on the given port rather than a reserved one.
    static std::unique_ptr<OrraV4PHPRuntime> start(std::uint16_t port);
    ~OrraV4PHPRuntime() override;

    // Ends the server: asks it to terminate, waits a bounded time, then
    // kills it. Safe to call repeatedly; a stop is never reported as an exit.
    void stop();

    // "http://127.0.0.1:<port>/orrastudioV4.php?step=…[&project_id=…]#step=…".
    QUrl pageURL(const QString& step, const std::optional<QString>& projectID = std::nullopt) const;
    const QUrl& baseURL() const { return baseURL_; }
    // The server process's id while it runs, else 0.
    qint64 processId() const;

    // A path of the page's origin ("/__orra_desktop_answer/<32 hex digits>")
    // at which any run's server sends these bytes once, to the web view's
    // own page only (the run's credential on a request of the server's origin),
    // removing them as the sending starts: for answers too large for the web
    // channel. Kept in the run's private folder until then. Throws
    // FileWriteError, leaving no file behind.
    static std::string offerOnce(std::string_view bytes);

    // The text of a request the page left with its server (a POST of the
    // run's page to "/__orra_desktop_request/<name>", <name> 32 hex digits of
    // the page's choosing: for requests too large for the web channel),
    // removed as it is taken; none when there is none or it cannot be read.
    // Any thread; throws vantrel::OperationCancelled when stopped.
    static std::optional<std::string> takeRequest(std::string_view name);
    // Whether the server holds the whole text of a request under the name
    // (it names a text only once all of it has arrived).
    static bool hasRequest(std::string_view name);
    // Removes what the server holds under the name, if anything: a text
    // the channel carried after all. Any thread.
    static void forgetRequest(std::string_view name);

    // The header every request must carry, with sessionToken() as its value.
    static QByteArray sessionHeaderName();
    const QByteArray& sessionToken() const { return sessionToken_; }

    // Told once, on this object's thread, after a successful start, how the
    // server ended (the text of endedText).
    std::function<void(const std::string&)> onUnexpectedExit;

    // Keeps the last 4,096 bytes; empty data changes nothing.
    void appendStderr(const QByteArray& data);

    // A free loopback port, not held; throws phpRuntimeFailed.
    static std::uint16_t reservePort();

private:
    OrraV4PHPRuntime(QUrl baseURL, QByteArray sessionToken);
    // Polls every 50 ms, at most 5 seconds, until the socket listening on
    // 127.0.0.1:port belongs to the server and its router answers the probe
    // secret. Throws phpRuntimeFailed at once when the server has ended (with
    // endedText) or another process listens on the port (saying so).
    void waitForServer(std::uint16_t port, const QByteArray& probeSecret);
    // Why the server ended: "PHP exited with status N" (or "PHP was ended by
    // signal N") and ": " with its last error line, else ".".
    std::string endedText();
    // The kept error output from its first whole line on, trimmed; empty
    // when there is none or it is not UTF-8.
    std::string errorOutput() const;
    // Its last line that is not the server's log of a request or its start
    // line, cut to 300 characters ("…" after a cut); empty when there is none.
    std::string lastErrorLine() const;
    void handleFinished();
    class ServerTerminal;
    // The signal to the server and its workers.
    void signalServer(int signal);

    QUrl baseURL_;
    QByteArray sessionToken_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<ServerTerminal> terminal_;
    bool stopping_ = false;
    QByteArray stderrTail_;
    bool tailStartsLine_ = true; // the byte before the kept tail, if any, ended a line
};

} // namespace orra
