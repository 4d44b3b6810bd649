#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"

#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/InterpreterEnvironment.hpp"
#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "OrraStudio/network/ServiceText.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/ChildLaunch.hpp"
#include "VantrelCore/support/Descriptor.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/LoopbackListeners.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <netinet/in.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orra {
namespace {

constexpr qsizetype kTailLimit = 4096;
// Characters of the server's last error line that a report quotes.
constexpr std::size_t kReportedLineCharacters = 300;
constexpr int kStopWaitMilliseconds = 3000;
// Processes serving requests side by side, so that an answer the page fetches
// never waits behind the page's own slow requests.
constexpr const char* kServerWorkers = "4";

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QByteArray randomToken() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

constexpr std::string_view kAnswerPath = "/__orra_desktop_answer/";
constexpr std::string_view kRequestPath = "/__orra_desktop_request/";

// A PHP single-quoted string literal of the text.
std::string phpString(std::string_view text) {
    std::string literal = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') literal += '\\';
        literal += c;
    }
    return literal + "'";
}

// An answer's file in the run's private folder: this, its name, ".txt".
constexpr std::string_view kAnswerFilePrefix = "answer-";
// A request's text the page left: this, its name, ".txt" (".part" while it
// is written).
constexpr std::string_view kRequestFilePrefix = "request-";

// The path at which the router proves to the runtime that it is this run's.
constexpr std::string_view kReadyPath = "/__orra_desktop_ready";

// The name under which php gives a request header to the script.
std::string phpServerKey(const QByteArray& header) {
    std::string key = "HTTP_";
    for (char c : header.toUpper().toStdString()) key += c == '-' ? '_' : c;
    return key;
}

// Passes a request on (returning false serves it as without a router) only
// when it carries the run's credential header; answers the readiness probe
// with the run's probe secret; sends an answer the bridge left in the run's
// private folder once, to the server's own origin only, then removes it.
std::string routerScript(const QByteArray& token, const QByteArray& probeSecret, std::uint16_t port) {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    return "<?php\n"
           "// Only the desktop application's own web view sends this header, and\n"
           "// only with requests of its own documents for this server.\n"
           "if (!hash_equals('" + token.toStdString() + "', (string)($_SERVER['" +
           phpServerKey(OrraV4PHPRuntime::sessionHeaderName()) +
           "'] ?? ''))) {\n"
           "    http_response_code(403);\n"
           "    header('Content-Type: text/plain');\n"
           "    echo \"Forbidden\\n\";\n"
           "    return true;\n"
           "}\n"
           "$path = (string)parse_url((string)($_SERVER['REQUEST_URI'] ?? ''), PHP_URL_PATH);\n"
           "if ($path === '" + std::string(kReadyPath) + "') {\n"
           "    header('Content-Type: text/plain');\n"
           "    header('Cache-Control: no-store');\n"
           "    echo 'ready:" + probeSecret.toStdString() + "';\n"
           "    return true;\n"
           "}\n"
           "if (preg_match('#^" + std::string(kAnswerPath) + "([0-9a-f]{32})$#', $path, $name)) {\n"
           "    // Answers are for requests of the server's own origin only, which\n"
           "    // the browser itself states.\n"
           "    $origin = '" + origin + "';\n"
           "    $site = (string)($_SERVER['HTTP_SEC_FETCH_SITE'] ?? '');\n"
           "    $from = (string)($_SERVER['HTTP_ORIGIN'] ?? $origin);\n"
           "    $referrer = (string)($_SERVER['HTTP_REFERER'] ?? $origin . '/');\n"
           "    if ($site !== 'same-origin' || $from !== $origin || strpos($referrer, $origin . '/') !== 0) {\n"
           "        http_response_code(403);\n"
           "        return true;\n"
           "    }\n"
           "    // Removed before the first byte goes out, so a broken transfer\n"
           "    // leaves nothing behind; of two requests for one answer, only the\n"
           "    // one whose removal succeeded sends it.\n"
           "    $file = " + phpString((BridgeTempFolder::path() / kAnswerFilePrefix).string()) +
           " . $name[1] . '.txt';\n"
           "    $handle = @fopen($file, 'rb');\n"
           "    if ($handle === false || !@unlink($file)) {\n"
           "        if ($handle !== false) fclose($handle);\n"
           "        http_response_code(404);\n"
           "        return true;\n"
           "    }\n"
           "    header('Content-Type: text/plain; charset=utf-8');\n"
           "    header('Cache-Control: no-store');\n"
           "    header('Content-Length: ' . fstat($handle)['size']);\n"
           "    fpassthru($handle);\n"
           "    fclose($handle);\n"
           "    return true;\n"
           "}\n"
           "if (preg_match('#^" + std::string(kRequestPath) + "([0-9a-f]{32})$#', $path, $name)) {\n"
           "    // A request's text, from the server's own origin only, kept for\n"
           "    // the bridge once: written aside, then named, never over another.\n"
           "    $origin = '" + origin + "';\n"
           "    $site = (string)($_SERVER['HTTP_SEC_FETCH_SITE'] ?? '');\n"
           "    $from = (string)($_SERVER['HTTP_ORIGIN'] ?? '');\n"
           "    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST' || $site !== 'same-origin' || $from !== $origin) {\n"
           "        http_response_code(403);\n"
           "        return true;\n"
           "    }\n"
           "    if ((int)($_SERVER['CONTENT_LENGTH'] ?? 0) > " + std::to_string(BridgeProtocol::maximumRequestBytes) + ") {\n"
           "        http_response_code(413);\n"
           "        return true;\n"
           "    }\n"
           "    $base = " + phpString((BridgeTempFolder::path() / kRequestFilePrefix).string()) + " . $name[1];\n"
           "    $in = @fopen('php://input', 'rb');\n"
           "    $out = @fopen($base . '.part', 'xb');\n"
           "    $copied = $in !== false && $out !== false ? @stream_copy_to_stream($in, $out) : false;\n"
           "    $closed = $out !== false && @fclose($out);\n"
           "    if ($in !== false) fclose($in);\n"
           "    if ($copied === false || !$closed || $copied !== (int)($_SERVER['CONTENT_LENGTH'] ?? -1) ||\n"
           "        file_exists($base . '.txt') || !@rename($base . '.part', $base . '.txt')) {\n"
           "        if ($out !== false) @unlink($base . '.part');\n"
           "        http_response_code(500);\n"
           "        return true;\n"
           "    }\n"
           "    header('Cache-Control: no-store');\n"
           "    http_response_code(204);\n"
           "    return true;\n"
           "}\n"
           "// The browser sends the run's credential along wherever a redirect\n"
           "// points, so a redirect that would leave this server's origin is\n"
           "// refused: only this origin, a path on it, or a relative reference\n"
           "// without a scheme, spaces, controls or backslashes may follow.\n"
           "header_register_callback(function () {\n"
           "    $origin = '" + origin + "';\n"
           "    foreach (headers_list() as $line) {\n"
           "        if (strncasecmp($line, 'Location:', 9) !== 0) continue;\n"
           "        $target = ltrim(substr($line, 9), ' ');\n"
           "        $stays = !preg_match('#[\\x00-\\x20\\x7f\\\\\\\\]#', $target) && (\n"
           "            $target === $origin || strpos($target, $origin . '/') === 0 ||\n"
           "            strpos($target, $origin . '?') === 0 || strpos($target, $origin . '#') === 0 ||\n"
           "            (strncmp($target, '//', 2) !== 0 && !preg_match('#^[A-Za-z][A-Za-z0-9+.-]*:#', $target)));\n"
           "        if (!$stays) {\n"
           "            header_remove('Location');\n"
           "            http_response_code(403);\n"
           "        }\n"
           "    }\n"
           "});\n"
           "return false;\n";
}

} // namespace

// The server forks its workers itself, and php's server neither ends them when
// it is killed (with the application) nor passes a stop on to them. So the
// server leads a session of its own whose controlling terminal is this
// pseudo-terminal: when the server ends, however it ends, the kernel hangs up
// its job, and with it every worker. Without a pseudo-terminal the server
// runs alone.
class OrraV4PHPRuntime::ServerTerminal {
public:
    ServerTerminal() : fd_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_.get() < 0 || ::grantpt(fd_.get()) != 0 || ::unlockpt(fd_.get()) != 0 ||
            ::ptsname_r(fd_.get(), name_.data(), name_.size()) != 0) {
            fd_.close();
            name_.fill('\0');
        }
    }
    bool available() const { return fd_.get() >= 0; }
    // The terminal's path, empty when there is none.
    const std::array<char, 64>& name() const { return name_; }

    // In the server, between fork and exec (async-signal-safe calls only): a
    // session of its own with the terminal as its controlling one. A server
    // that cannot have it does not start, rather than leave workers behind.
    static void lead(const char* name) {
        if (::setsid() < 0) ::_exit(127);
        const int terminal = ::open(name, O_RDWR | O_CLOEXEC);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(127);
        ::close(terminal);
    }

private:
    vantrel::Descriptor fd_;
    std::array<char, 64> name_{};
};

namespace {

vantrel::Descriptor loopbackSocket() { return vantrel::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The inodes of the sockets listening on the port that a connection to
// 127.0.0.1 could reach.
std::set<std::string> loopbackListeners(std::uint16_t port) {
    std::set<std::string> inodes;
    for (const vantrel::LoopbackListeners::Listener& listener :
         vantrel::LoopbackListeners::reaching(vantrel::LoopbackListeners::ipv4Loopback(), port))
        inodes.insert(listener.inode);
    return inodes;
}

// The inodes of the sockets among the process's open descriptors.
std::set<std::string> socketsOf(qint64 pid) {
    std::set<std::string> inodes;
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string target = std::filesystem::read_symlink(entry->path(), error).string();
        if (!error && target.starts_with("socket:[") && target.ends_with("]"))
            inodes.insert(target.substr(8, target.size() - 9));
        error.clear();
    }
    return inodes;
}

// What a GET of the path with the credential header answers: the whole
// reply, status line and headers included; empty when the server does not
// answer in time.
std::string askLoopback(std::uint16_t port, std::string_view path, const std::string& credential,
                        std::chrono::milliseconds limit) {
    vantrel::Descriptor socket = loopbackSocket();
    if (socket.get() < 0) return {};
    const timeval wait{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in address = loopback(port);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    const std::string request = "GET " + std::string(path) + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\n" + credential + "\r\n\r\n";
    if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return {};
    std::string reply;
    char buffer[1024];
    ssize_t n;
    while (reply.size() < 16384 && (n = ::recv(socket.get(), buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
    return reply;
}

} // namespace

OrraV4PHPRuntime::OrraV4PHPRuntime(QUrl baseURL, QByteArray sessionToken)
    : baseURL_(std::move(baseURL)), sessionToken_(std::move(sessionToken)) {}

OrraV4PHPRuntime::~OrraV4PHPRuntime() { stop(); }

QByteArray OrraV4PHPRuntime::sessionHeaderName() { return QByteArrayLiteral("X-Orra-Desktop-Session"); }

std::uint16_t OrraV4PHPRuntime::reservePort() {
    vantrel::Descriptor socket = loopbackSocket();
    if (socket.get() < 0) throw OrraV6ShellError::phpRuntimeFailed("Could not create socket");
    sockaddr_in address = loopback(0);
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw OrraV6ShellError::phpRuntimeFailed("Could not bind localhost port");
    socklen_t length = sizeof address;
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw OrraV6ShellError::phpRuntimeFailed("Could not read bound port");
    return ntohs(address.sin_port);
}

void OrraV4PHPRuntime::waitForServer(std::uint16_t port, const QByteArray& probeSecret) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const std::string failure = "Server did not open on 127.0.0.1:" + std::to_string(port);
    const std::string credential = sessionHeaderName().toStdString() + ": " + sessionToken_.toStdString();
    const std::string ready = "\r\n\r\nready:" + probeSecret.toStdString();
    for (;;) {
        const std::set<std::string> listeners = loopbackListeners(port);
        if (!listeners.empty()) {
            // Another process holding the port would be handed the credential
            // and would serve the page that holds the bridge: refused. The
            // server's own socket is still checked to be its router's.
            const std::set<std::string> own = socketsOf(process_->processId());
            if (!std::includes(own.begin(), own.end(), listeners.begin(), listeners.end()))
                throw OrraV6ShellError::phpRuntimeFailed(failure + ": another program is listening on port " +
                                                         std::to_string(port) + ".");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const std::string reply = askLoopback(port, kReadyPath, credential, std::max(left, std::chrono::milliseconds(1)));
            if (reply.size() > 12 && reply.starts_with("HTTP/1.") && reply.compare(9, 3, "200") == 0 && reply.ends_with(ready))
                return;
        }
        if (std::chrono::steady_clock::now() >= deadline) throw OrraV6ShellError::phpRuntimeFailed(failure);
        // Waits 50 ms, or less when the server ends: then it never will open.
        if (process_->waitForFinished(50) || process_->state() == QProcess::NotRunning)
            throw OrraV6ShellError::phpRuntimeFailed(failure + ": " + endedText());
    }
}

std::unique_ptr<OrraV4PHPRuntime> OrraV4PHPRuntime::start() { return start(reservePort()); }

std::unique_ptr<OrraV4PHPRuntime> OrraV4PHPRuntime::start(std::uint16_t port) {
    const std::filesystem::path root = OrraV4ResourcePaths::vantrelV4Root();
    const std::filesystem::path php = OrraV4ResourcePaths::phpExecutable();
    const QString hostAndPort = QStringLiteral("127.0.0.1:") + QString::number(port);
    const std::filesystem::path dataFolder = OrraV4ResourcePaths::desktopDataDirectory();

    const QByteArray token = randomToken();
    const QByteArray probeSecret = randomToken();
    const std::filesystem::path router = BridgeTempFolder::path() / ("php-router-" + std::to_string(port) + ".php");
    vantrel::Files::writeAtomically(router, routerScript(token, probeSecret, port));

    std::unique_ptr<OrraV4PHPRuntime> runtime(
        new OrraV4PHPRuntime(QUrl(QStringLiteral("http://") + hostAndPort), token));
    auto process = std::make_unique<QProcess>();
    process->setProgram(qpath(php));
    // A request's text the page leaves for the bridge may be as large as the
    // bridge takes (the limit's bytes, as "64M" states them).
    process->setArguments({QStringLiteral("-d"), QStringLiteral("pcre.jit=0"), QStringLiteral("-d"),
                           QStringLiteral("post_max_size=") +
                               QString::number(BridgeProtocol::maximumRequestBytes / (1024 * 1024)) + QStringLiteral("M"),
                           QStringLiteral("-S"), hostAndPort,
                           QStringLiteral("-t"), qpath(root), qpath(router)});
    process->setWorkingDirectory(qpath(root));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PHP takes its settings from its own places only: a php.ini or scan
    // folder named by the environment could prepend any script to every page;
    // nor does its OpenSSL take code from a file the environment names.
    environment.remove(QStringLiteral("PHPRC"));
    environment.remove(QStringLiteral("PHP_INI_SCAN_DIR"));
    for (const std::string_view name : InterpreterEnvironment::kWithheld)
        environment.remove(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    environment.insert(QStringLiteral("VANTREL_DESKTOP"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VANTREL_DESKTOP_DATA_DIR"), qpath(dataFolder));
    auto terminal = std::make_unique<ServerTerminal>();
    if (terminal->available())
        environment.insert(QStringLiteral("PHP_CLI_SERVER_WORKERS"), QString::fromLatin1(kServerWorkers));
    else
        environment.remove(QStringLiteral("PHP_CLI_SERVER_WORKERS"));
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The server ends with the application, however the application ends,
    // and its workers with it.
    process->setChildProcessModifier([parent = ::getpid(), name = terminal->name()] {
        vantrel::ChildLaunch::endWithParent(parent);
        if (name[0] != '\0') ServerTerminal::lead(name.data());
    });

    QProcess* raw = process.get();
    OrraV4PHPRuntime* self = runtime.get();
    QObject::connect(raw, &QProcess::readyReadStandardError, self,
                     [self, raw] { self->appendStderr(raw->readAllStandardError()); });
    runtime->process_ = std::move(process);
    runtime->terminal_ = std::move(terminal);

    raw->start();
    if (!raw->waitForStarted()) throw vantrel::UserFacingError(raw->errorString().toStdString());
    runtime->waitForServer(port, probeSecret); // a failure releases the runtime, which stops the process
    // Installed only now: an exit during the wait is not reported.
    QObject::connect(raw, &QProcess::finished, self, [self] { self->handleFinished(); });
    return runtime;
}

void OrraV4PHPRuntime::appendStderr(const QByteArray& data) {
    if (data.isEmpty()) return;
    stderrTail_.append(data);
    if (stderrTail_.size() > kTailLimit) {
        const qsizetype cut = stderrTail_.size() - kTailLimit;
        tailStartsLine_ = stderrTail_[cut - 1] == '\n';
        stderrTail_.remove(0, cut);
    }
}

std::string OrraV4PHPRuntime::errorOutput() const {
    std::string_view tail(stderrTail_.constData(), static_cast<std::size_t>(stderrTail_.size()));
    // A line the cut went through is no line of the output.
    if (!tailStartsLine_) tail.remove_prefix(std::min(tail.size(), tail.find('\n')));
    return vantrel::text::isValidUTF8(tail) ? vantrel::text::trimmed(tail) : std::string();
}

std::string OrraV4PHPRuntime::lastErrorLine() const {
    // The server's start line and its log of each request ("<address>:<port>
    // Accepted", "… [200]: GET <path>", "… Closing"), after its time stamp and,
    // with workers, the worker's process id: no error, and a request's path is
    // no part of a report.
    static const std::regex serverLog(
        R"(^(\[[^\]]*\] ){1,2}(\S+:[0-9]+ (Accepted|Closing|\[[0-9]{3}\]: .*)|PHP \S+ Development Server \(.*\) started)$)");
    const std::string output = errorOutput();
    std::string_view rest(output);
    while (!rest.empty()) {
        const std::size_t lineStart = rest.find_last_of("\r\n");
        const std::string_view line = lineStart == std::string_view::npos ? rest : rest.substr(lineStart + 1);
        rest = rest.substr(0, lineStart == std::string_view::npos ? 0 : lineStart);
        // A colour code or another control of the runtime's output never reaches the sentence.
        const std::string text = vantrel::text::trimmed(ServiceText::line(line));
        if (text.empty() || std::regex_match(text, serverLog)) continue;
        const std::string_view shown = vantrel::text::firstCodePoints(text, kReportedLineCharacters);
        return shown.size() < text.size() ? std::string(shown) + "\u2026" : text;
    }
    return {};
}

std::string OrraV4PHPRuntime::endedText() {
    appendStderr(process_->readAllStandardError());
    const int code = process_->exitCode();
    std::string text = process_->exitStatus() == QProcess::CrashExit ? "PHP was ended by signal " + std::to_string(code)
                                                                     : "PHP exited with status " + std::to_string(code);
    const std::string line = lastErrorLine();
    return line.empty() ? text + "." : text + ": " + line;
}

void OrraV4PHPRuntime::handleFinished() {
    if (stopping_) return;
    const std::string text = endedText();
    if (onUnexpectedExit) onUnexpectedExit(text);
}

void OrraV4PHPRuntime::stop() {
    stopping_ = true;
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        QObject::disconnect(process_.get(), &QProcess::finished, this, nullptr);
        signalServer(SIGTERM);
        if (!process_->waitForFinished(kStopWaitMilliseconds)) {
            signalServer(SIGKILL);
            process_->waitForFinished(kStopWaitMilliseconds);
        }
    }
    process_.reset();
    terminal_.reset();
}

void OrraV4PHPRuntime::signalServer(int signal) {
    // A server with a terminal leads its own process group: its workers.
    const pid_t pid = static_cast<pid_t>(process_->processId());
    if (terminal_ && terminal_->available() && pid > 0 && ::kill(-pid, signal) == 0) return;
    if (signal == SIGKILL) process_->kill();
    else process_->terminate();
}

std::string OrraV4PHPRuntime::offerOnce(std::string_view bytes) {
    const QByteArray name = randomToken().left(32);
    const std::filesystem::path file =
        BridgeTempFolder::path() / (std::string(kAnswerFilePrefix) + name.toStdString() + ".txt");
    BridgeTempFolder::writeFile(file, bytes);
    return std::string(kAnswerPath) + name.toStdString();
}

namespace {

// The file of a request's text the page left under the name; none for a name
// that is not 32 hex digits.
std::optional<std::filesystem::path> requestFile(std::string_view name) {
    if (name.size() != 32 || name.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    return BridgeTempFolder::path() / (std::string(kRequestFilePrefix) + std::string(name) + ".txt");
}

} // namespace

bool OrraV4PHPRuntime::hasRequest(std::string_view name) {
    const std::optional<std::filesystem::path> file = requestFile(name);
    std::error_code error;
    return file && std::filesystem::is_regular_file(*file, error);
}

void OrraV4PHPRuntime::forgetRequest(std::string_view name) {
    if (const std::optional<std::filesystem::path> file = requestFile(name)) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

std::optional<std::string> OrraV4PHPRuntime::takeRequest(std::string_view name) {
    const std::optional<std::filesystem::path> found = requestFile(name);
    if (!found) return std::nullopt;
    const std::filesystem::path& file = *found;
    std::optional<std::string> bytes;
    try {
        bytes = vantrel::Files::readRegularFile(file, BridgeProtocol::maximumRequestBytes, [] {
            throw std::length_error("request too large");
        });
    } catch (const vantrel::OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        bytes.reset();
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return bytes;
}

qint64 OrraV4PHPRuntime::processId() const { return process_ ? process_->processId() : 0; }

QUrl OrraV4PHPRuntime::pageURL(const QString& step, const std::optional<QString>& projectID) const {
    const QString value = step == QStringLiteral("interpret") ? QStringLiteral("interp") : step;
    QUrl url = baseURL_;
    url.setPath(QStringLiteral("/orrastudioV4.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("step"), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    if (projectID && !projectID->trimmed().isEmpty())
        query.addQueryItem(QStringLiteral("project_id"), QString::fromLatin1(QUrl::toPercentEncoding(*projectID)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    url.setFragment(QStringLiteral("step=") + value);
    return url;
}

} // namespace orra
