#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/ChildLaunch.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orra {
namespace {

constexpr qsizetype kTailLimit = 4096;
constexpr int kStopWaitMilliseconds = 3000;

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QByteArray randomToken() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

constexpr std::string_view kAnswerPath = "/__orra_desktop_answer/";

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

// Passes a request on (returning false serves it as without a router) only
// when it carries the run's cookie; sends an answer the bridge left in the
// run's private folder once, then removes it.
std::string routerScript(const QByteArray& token) {
    return "<?php\n"
           "// Only the desktop application's own web view holds this cookie.\n"
           "if (!hash_equals('" + token.toStdString() + "', (string)($_COOKIE['" +
           OrraV4PHPRuntime::sessionCookieName().toStdString() +
           "'] ?? ''))) {\n"
           "    http_response_code(403);\n"
           "    header('Content-Type: text/plain');\n"
           "    echo \"Forbidden\\n\";\n"
           "    return true;\n"
           "}\n"
           "$path = (string)parse_url((string)($_SERVER['REQUEST_URI'] ?? ''), PHP_URL_PATH);\n"
           "if (preg_match('#^" + std::string(kAnswerPath) + "([0-9a-f]{32})$#', $path, $name)) {\n"
           "    $file = " + phpString((BridgeTempFolder::path() / kAnswerFilePrefix).string()) +
           " . $name[1] . '.txt';\n"
           "    if (!is_file($file)) {\n"
           "        http_response_code(404);\n"
           "        return true;\n"
           "    }\n"
           "    header('Content-Type: text/plain; charset=utf-8');\n"
           "    header('Cache-Control: no-store');\n"
           "    header('Content-Length: ' . filesize($file));\n"
           "    readfile($file);\n"
           "    unlink($file);\n"
           "    return true;\n"
           "}\n"
           "return false;\n";
}

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

OrraV4PHPRuntime::OrraV4PHPRuntime(QUrl baseURL, QByteArray sessionToken)
    : baseURL_(std::move(baseURL)), sessionToken_(std::move(sessionToken)) {}

OrraV4PHPRuntime::~OrraV4PHPRuntime() { stop(); }

QByteArray OrraV4PHPRuntime::sessionCookieName() { return QByteArrayLiteral("orra_desktop_session"); }

std::uint16_t OrraV4PHPRuntime::reservePort() {
    Socket socket;
    if (socket.get() < 0) throw OrraV6ShellError::phpRuntimeFailed("Could not create socket");
    sockaddr_in address = loopback(0);
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw OrraV6ShellError::phpRuntimeFailed("Could not bind localhost port");
    socklen_t length = sizeof address;
    if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw OrraV6ShellError::phpRuntimeFailed("Could not read bound port");
    return ntohs(address.sin_port);
}

void OrraV4PHPRuntime::waitForServer(const std::string& host, std::uint16_t port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    sockaddr_in address = loopback(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    while (std::chrono::steady_clock::now() < deadline) {
        Socket socket;
        if (socket.get() >= 0 && ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return;
        QThread::msleep(50);
    }
    throw OrraV6ShellError::phpRuntimeFailed("Server did not open on " + host + ":" + std::to_string(port));
}

std::unique_ptr<OrraV4PHPRuntime> OrraV4PHPRuntime::start() {
    const std::filesystem::path root = OrraV4ResourcePaths::vantrelV4Root();
    const std::filesystem::path php = OrraV4ResourcePaths::phpExecutable();
    const std::uint16_t port = reservePort();
    const QString hostAndPort = QStringLiteral("127.0.0.1:") + QString::number(port);
    const std::filesystem::path dataFolder = OrraV4ResourcePaths::desktopDataDirectory();

    const QByteArray token = randomToken();
    const std::filesystem::path router = BridgeTempFolder::path() / ("php-router-" + std::to_string(port) + ".php");
    vantrel::Files::writeAtomically(router, routerScript(token));

    std::unique_ptr<OrraV4PHPRuntime> runtime(
        new OrraV4PHPRuntime(QUrl(QStringLiteral("http://") + hostAndPort), token));
    auto process = std::make_unique<QProcess>();
    process->setProgram(qpath(php));
    process->setArguments({QStringLiteral("-d"), QStringLiteral("pcre.jit=0"), QStringLiteral("-S"), hostAndPort,
                           QStringLiteral("-t"), qpath(root), qpath(router)});
    process->setWorkingDirectory(qpath(root));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_DESKTOP"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VANTREL_DESKTOP_DATA_DIR"), qpath(dataFolder));
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The server ends with the application, however the application ends.
    process->setChildProcessModifier([parent = ::getpid()] { vantrel::ChildLaunch::endWithParent(parent); });

    QProcess* raw = process.get();
    OrraV4PHPRuntime* self = runtime.get();
    QObject::connect(raw, &QProcess::readyReadStandardError, self,
                     [self, raw] { self->appendStderr(raw->readAllStandardError()); });
    runtime->process_ = std::move(process);

    raw->start();
    if (!raw->waitForStarted()) throw vantrel::UserFacingError(raw->errorString().toStdString());
    waitForServer("127.0.0.1", port); // a failure releases the runtime, which stops the process
    // Installed only now: an exit during the wait is not reported.
    QObject::connect(raw, &QProcess::finished, self, [self](int exitCode, QProcess::ExitStatus) {
        self->handleFinished(exitCode);
    });
    return runtime;
}

void OrraV4PHPRuntime::appendStderr(const QByteArray& data) {
    if (data.isEmpty()) return;
    stderrTail_.append(data);
    if (stderrTail_.size() > kTailLimit) stderrTail_.remove(0, stderrTail_.size() - kTailLimit);
}

std::string OrraV4PHPRuntime::exitText(int status) const {
    const std::string_view tail(stderrTail_.constData(), static_cast<std::size_t>(stderrTail_.size()));
    std::string text = vantrel::text::isValidUTF8(tail) ? vantrel::text::trimmed(tail) : std::string();
    if (text.empty()) text = "PHP exited with status " + std::to_string(status) + ".";
    return text;
}

void OrraV4PHPRuntime::handleFinished(int exitCode) {
    if (stopping_) return;
    appendStderr(process_->readAllStandardError());
    const std::string text = exitText(exitCode);
    if (onUnexpectedExit) onUnexpectedExit(text);
}

void OrraV4PHPRuntime::stop() {
    stopping_ = true;
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        QObject::disconnect(process_.get(), &QProcess::finished, this, nullptr);
        process_->terminate();
        if (!process_->waitForFinished(kStopWaitMilliseconds)) {
            process_->kill();
            process_->waitForFinished(kStopWaitMilliseconds);
        }
    }
    process_.reset();
}

std::string OrraV4PHPRuntime::offerOnce(std::string_view bytes) {
    const QByteArray name = randomToken().left(32);
    const std::filesystem::path file =
        BridgeTempFolder::path() / (std::string(kAnswerFilePrefix) + name.toStdString() + ".txt");
    BridgeTempFolder::writeFile(file, bytes);
    return std::string(kAnswerPath) + name.toStdString();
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
