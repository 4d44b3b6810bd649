// The real program's end: its page server, the server's workers and pellix
// end with it however it ends, SIGTERM is a normal quit that removes the run's
// private folder (also while a keyring prompt is open), and the folder a killed
// run left is removed when the next run starts.

#include "DesktopTestSupport.hpp"

#include "OrraStudio/state/QSettingsStore.hpp"
#include "OrraStudio/tests/AnotherAccount.hpp"
#include "testing/ProcessState.hpp"
#include "testing/Waiting.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sstream>

namespace application_end_tests {

using namespace orra;
using namespace orra::desktoptest;

// The children of a process, by command name.
std::multimap<std::string, pid_t> childrenOf(pid_t parent) {
    std::multimap<std::string, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parentOfEntry = 0;
        rest >> state >> parentOfEntry;
        if (parentOfEntry == parent && state != 'Z')
            children.emplace(line.substr(open + 1, close - open - 1), std::stoi(entry.path().filename().string()));
    }
    return children;
}

using orra::testing::processEnded;

// A Secret Service on the session bus that answers what a store needs up to
// the prompt, then keeps the prompt open for good: as the keyring does while
// it asks for the password of a first keyring and nobody answers.
class PromptingKeyring : public QDBusVirtualObject {
public:
    static constexpr const char* kRoot = "/org/freedesktop/secrets";

    PromptingKeyring() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        registered_ = bus.registerVirtualObject(QString::fromLatin1(kRoot), this, QDBusConnection::SubPath) &&
                      bus.registerService(QStringLiteral("org.freedesktop.secrets"));
    }
    ~PromptingKeyring() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        bus.unregisterObject(QString::fromLatin1(kRoot), QDBusConnection::UnregisterTree);
    }
    bool registered() const { return registered_; }
    // A prompt was shown and is waiting for the user.
    bool prompting() const { return prompting_; }
    const QStringList& calls() const { return calls_; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        calls_.append(member);
        auto answer = [&](const QVariantList& values) { connection.send(message.createReply(values)); };
        auto path = [](const char* text) { return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(text))); };
        if (member == QLatin1String("GetAll")) {
            answer({QVariantMap{}});
        } else if (member == QLatin1String("OpenSession")) {
            if (message.arguments().value(0).toString() != QLatin1String("plain")) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                         QStringLiteral("plain only")));
            } else {
                answer({QVariant::fromValue(QDBusVariant(QString())), path("/org/freedesktop/secrets/session/1")});
            }
        } else if (member == QLatin1String("SearchItems")) {
            answer({QVariant::fromValue(QList<QDBusObjectPath>{}), QVariant::fromValue(QList<QDBusObjectPath>{})});
        } else if (member == QLatin1String("ReadAlias")) {
            answer({path("/org/freedesktop/secrets/collection/login")});
        } else if (member == QLatin1String("CreateItem")) {
            answer({path("/"), path("/org/freedesktop/secrets/prompt/1")});
        } else if (member == QLatin1String("Prompt")) {
            prompting_ = true;
            answer({}); // and never a "Completed"
        } else if (member == QLatin1String("Dismiss")) {
            answer({});
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        }
        return true;
    }

private:
    bool registered_ = false;
    bool prompting_ = false;
    QStringList calls_;
};

class ApplicationEnd : public ::testing::Test {
protected:
    QTemporaryDir folder;

    void SetUp() override {
        // The program reads the user's own settings: the agreement is accepted.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Vantrel/Orra Studio.conf");
        ASSERT_TRUE(QSettingsStore(config).writeText(OrraEULAAcceptanceView::acceptedKey, "true"));
        QDir().mkpath(temporary());
    }

    // The system temporary folder of the runs started here.
    QString temporary() const { return folder.filePath(QStringLiteral("tmp")); }
    QStringList privateFolders() const {
        return QDir(temporary()).entryList({QStringLiteral("orra-studio-*")}, QDir::Dirs | QDir::Hidden);
    }

    // The real program on the browser-hosted workspace, by default without a
    // session bus (so it runs alone), its page asking pellix for a "ping";
    // returns once its page server (with its workers) and pellix run, with
    // their ids.
    struct Run {
        std::unique_ptr<QProcess> process;
        pid_t pid = 0, server = 0, pellix = 0;
        std::vector<pid_t> workers;
    };
    Run start(const QString& name) { return start(name, noBus()); }
    Run start(const QString& name, QProcessEnvironment environment) {
        Run run;
        run.process = std::make_unique<QProcess>();
        environment.insert(QStringLiteral("TMPDIR"), temporary());
        const QString log = folder.filePath(name + QStringLiteral(".log"));
        environment.insert(QStringLiteral("ORRA_TEST_PAGE_LOG"), log);
        environment.insert(QStringLiteral("ORRA_TEST_PAGE_PINGS_PELLIX"), QStringLiteral("1"));
        run.process->setProcessEnvironment(environment);
        run.process->start(applicationProgram(), {});
        EXPECT_TRUE(run.process->waitForStarted(-1));
        run.pid = static_cast<pid_t>(run.process->processId());
        // A program that ends before its children run ends the wait: its last words say why.
        waitUntil([&] {
            const auto children = childrenOf(run.pid);
            const auto server = children.find("php"), pellix = children.find("pellix");
            if (server == children.end() || pellix == children.end())
                return run.process->state() == QProcess::NotRunning;
            run.server = server->second;
            run.pellix = pellix->second;
            return true;
        });
        EXPECT_GT(run.pellix, 0) << "the program ended before its page server and pellix ran: "
                                 << QString::fromUtf8(run.process->readAllStandardError()).toStdString();
        const auto serverChildren = childrenOf(run.server);
        const auto workers = serverChildren.equal_range("php");
        for (auto worker = workers.first; worker != workers.second; ++worker) run.workers.push_back(worker->second);
        EXPECT_FALSE(run.workers.empty());
        return run;
    }
    QProcessEnvironment noBus() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
        return environment;
    }
    static bool allEnded(const Run& run) {
        return waitUntil([&] {
            return processEnded(run.server) && processEnded(run.pellix) &&
                   std::all_of(run.workers.begin(), run.workers.end(), processEnded);
        });
    }

    // Every start under each limit on the threads, on one platform.
    void everyStartUnderEachThreadLimit(const QString& platform, const QString& display) {
        constexpr int kWatchdogMilliseconds = 300'000;
        const std::string noThread = "orra-studio: cannot start: a thread it needs could not start, for want of memory, of "
                                     "address space (ulimit -v) or of threads (ulimit -u). Start Orra Studio without "
                                     "those limits, or with larger ones.";
        // A file the other account can read: a small dataset to import.
        QTemporaryDir shared;
        ASSERT_TRUE(shared.isValid());
        const QString data = shared.filePath(QStringLiteral("scores.csv"));
        {
            QFile file(data);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray rows = "id,group,score\n";
            for (int row = 1; row <= 400; ++row)
                rows += QByteArray::number(row) + (row % 2 ? ",a," : ",b,") + QByteArray::number(row % 37) + "\n";
            file.write(rows);
        }
        ASSERT_TRUE(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
        ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

        const QStringList native{QStringLiteral("-OrraStudioLegacyNative")};
        const std::pair<QString, QStringList> starts[] = {
            {applicationProgram(), native},
            {applicationProgram(), native + QStringList{data}},
            {studioProgram(), {}},
            {studioProgram(), {data}},
        };
        for (const rlim_t threads : {8, 16, 20, 22, 24, 26, 28, 30, 32, 40}) {
            for (const auto& [program, arguments] : starts) {
                SCOPED_TRACE(platform.toStdString() + ": " + QFileInfo(program).fileName().toStdString() + " " +
                             arguments.join(' ').toStdString() + " ulimit -u " + std::to_string(threads));
                QProcess process;
                QProcessEnvironment environment = noBus();
                environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
                if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
                process.setProcessEnvironment(environment);
                process.setChildProcessModifier([threads] {
                    const rlimit limit{threads, threads};
                    if (!orra::testing::AnotherAccount::become() || ::setrlimit(RLIMIT_NPROC, &limit) != 0)
                        ::_exit(126);
                });
                process.start(program, arguments);
                QByteArray said;
                const auto lastLine = [&] {
                    said += process.readAllStandardError();
                    const QList<QByteArray> lines = said.trimmed().split('\n');
                    return lines.back().toStdString();
                };
                const auto ended = [&] { return process.state() == QProcess::NotRunning; };
                const bool settled = waitUntil(
                    [&] { return ended() || lastLine().starts_with("orra-studio: window on screen"); },
                    kWatchdogMilliseconds);
                bool quit = false;
                if (settled && !ended()) {
                    // It runs: a while on screen (painting, the file's import), then a quit.
                    waitUntil(ended, 3'000);
                    if (!ended()) {
                        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
                        quit = true;
                    }
                }
                const bool over = settled && waitUntil(ended, kWatchdogMilliseconds);
                if (!over) {
                    process.kill();
                    process.waitForFinished(-1);
                }
                ASSERT_TRUE(over) << "the program hung: " << said.toStdString();
                lastLine();
                EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << said.toStdString();
                if (quit)
                    EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
                else
                    EXPECT_TRUE(process.exitCode() == 1 && lastLine() == noThread)
                        << "exit " << process.exitCode() << ": " << said.toStdString();
            }
        }
    }
};

TEST_F(ApplicationEnd, ChildrenEndWithAKilledProgramAndItsFolderGoesAtTheNextStart) {
    Run killed = start(QStringLiteral("killed"));
    ASSERT_GT(killed.server, 0);
    ASSERT_EQ(privateFolders().size(), 1);
    const QString left = privateFolders().front();

    ::kill(killed.pid, SIGKILL);
    ASSERT_TRUE(killed.process->waitForFinished(-1));
    EXPECT_TRUE(allEnded(killed));
    EXPECT_EQ(privateFolders(), QStringList{left}); // nothing could remove it

    Run next = start(QStringLiteral("next"));
    const QStringList now = privateFolders();
    EXPECT_EQ(now.size(), 1);
    EXPECT_FALSE(now.contains(left));

    // SIGTERM is a normal quit: the server and pellix are stopped and the
    // folder with the session token is removed.
    ::kill(next.pid, SIGTERM);
    ASSERT_TRUE(next.process->waitForFinished(-1));
    EXPECT_EQ(next.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.process->exitCode(), 0);
    EXPECT_TRUE(allEnded(next));
    EXPECT_TRUE(privateFolders().isEmpty()) << privateFolders().join(' ').toStdString();
}

// The keyring's prompt for a first keyring's password may stay open as long
// as the user leaves it: SIGTERM ends the program all the same, as a normal
// quit, while the prompt still waits.
TEST_F(ApplicationEnd, SIGTERMQuitsWhileAKeyringPromptIsOpen) {
    PromptingKeyring keyring;
    ASSERT_TRUE(keyring.registered());
    // On this session's bus, whose keyring is the stand-in; the page stores an AI key.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORRA_TEST_PAGE_SAVES_AI_KEY"), QStringLiteral("1"));
    Run run = start(QStringLiteral("prompted"), environment);
    waitUntil([&] { return keyring.prompting() || run.process->state() == QProcess::NotRunning; });
    ASSERT_TRUE(keyring.prompting()) << keyring.calls().join(' ').toStdString() << "; the program: "
                                     << QString::fromUtf8(run.process->readAllStandardError()).toStdString();

    ::kill(run.pid, SIGTERM);
    const bool ended = waitUntil([&] { return run.process->state() == QProcess::NotRunning; });
    if (!ended) {
        run.process->kill();
        run.process->waitForFinished(-1);
    }
    ASSERT_TRUE(ended) << "the program did not end while the prompt was open";
    EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process->exitCode(), 0);
    EXPECT_TRUE(allEnded(run));
    EXPECT_TRUE(privateFolders().isEmpty()) << privateFolders().join(' ').toStdString();
}

// Under a limit too small to run, the program says so on standard error and
// ends with status 1; under one where it can run, it runs and a quit ends it.
// The web view, whose renderers reserve tens of gigabytes, is refused under any
// limit on the address space (ulimit -v) below that, before a thread starts.
// The native window is refused when the room it needs beyond what the program
// has mapped cannot be had, and when a thread cannot start: the toolkit's own
// (the session bus's, the first one the start makes), which left a window that
// never ended, or one of its own (the project writer's, the second), which
// aborted the program. A limit on the threads (ulimit -u, which binds the
// other account, not root) makes the first or the second fail every time.
// The launcher users run meets the thread limit first (its question to the
// session bus starts the bus's thread), and says so the same way. Each start
// is made three times, as those failures came by chance under a limit on the
// address space. The wait only keeps a hung program from holding up the run,
// and fails the test.
TEST_F(ApplicationEnd, UnderAnAddressSpaceLimitTooSmallToRunTheProgramSaysSoAndEnds) {
    const auto webRefusal = [](rlim_t megabytes) {
        return "orra-studio: cannot start: this process may use " + std::to_string(megabytes) +
               " MB of address space (ulimit -v), and the workspace's web view needs 49152 MB. Start Orra Studio "
               "without that limit, or with -OrraStudioLegacyNative for the native window.";
    };
    const std::string noRoom = "orra-studio: cannot start: this process may use 600 MB of address space (ulimit -v), "
                               "and the window needs 512 MB more than the program has mapped at its start. Start Orra "
                               "Studio without that limit, or with a larger one.";
    const std::string noThread = "orra-studio: cannot start: a thread it needs could not start, for want of memory, of "
                                 "address space (ulimit -v) or of threads (ulimit -u). Start Orra Studio without "
                                 "those limits, or with larger ones.";
    const QStringList native{QStringLiteral("-OrraStudioLegacyNative")};
    struct Start {
        QString program;
        QStringList arguments;
        rlim_t addressMegabytes = 0; // none when 0
        rlim_t threads = 0;          // none when 0; else run as the other account, its one process
        std::optional<std::string> said; // the last line on standard error; none: the window runs
    };
    const QString application = applicationProgram(), launcher = studioProgram();
    const Start starts[] = {
        {application, {}, 600, 0, webRefusal(600)},
        {application, {}, 1300, 0, webRefusal(1300)},
        {application, {}, 2048, 0, webRefusal(2048)},
        {application, native, 600, 0, noRoom},
        {application, native, 0, 1, noThread},
        {application, native, 0, 2, noThread},
        {launcher, native, 0, 1, noThread},
        {launcher, native, 0, 2, noThread},
        {launcher, {}, 0, 1, noThread},
        {application, native, 1300, 0, std::nullopt},
        {application, native, 2048, 0, std::nullopt},
    };
    for (const Start& start : starts) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(QFileInfo(start.program).fileName().toStdString() + " " +
                         start.arguments.join(' ').toStdString() + " ulimit -v " +
                         std::to_string(start.addressMegabytes << 10) + " -u " + std::to_string(start.threads) +
                         ", attempt " + std::to_string(attempt + 1));
            if (start.threads != 0 && !orra::testing::AnotherAccount::switches()) GTEST_SKIP() << "needs root";
            QProcess process;
            QProcessEnvironment environment = noBus();
            // OpenBLAS is left to start as it would: under the thread limit the program starts it
            // without threads of its own, so the program's sentence, not the library's, ends the start.
            process.setProcessEnvironment(environment);
            process.setChildProcessModifier([start] {
                if (start.addressMegabytes != 0) {
                    const rlimit limit{start.addressMegabytes << 20, start.addressMegabytes << 20};
                    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
                }
                if (start.threads != 0) {
                    const rlimit limit{start.threads, start.threads};
                    if (!orra::testing::AnotherAccount::become() || ::setrlimit(RLIMIT_NPROC, &limit) != 0)
                        ::_exit(126);
                }
            });
            process.start(start.program, start.arguments);
            QByteArray said;
            const auto lastLine = [&] {
                said += process.readAllStandardError();
                const QList<QByteArray> lines = said.trimmed().split('\n');
                return lines.back().toStdString();
            };
            if (!start.said) {
                // It runs: its window is on screen, and a quit ends it.
                const auto onScreen = [&] { return lastLine().starts_with("orra-studio: window on screen"); };
                waitUntil([&] { return onScreen() || process.state() == QProcess::NotRunning; });
                ASSERT_TRUE(onScreen()) << "the program ended before its window was on screen: "
                                        << said.toStdString();
                ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            }
            const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; });
            if (!ended) {
                process.kill();
                process.waitForFinished(-1);
            }
            ASSERT_TRUE(ended) << "the program had not ended: " << said.toStdString();
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), start.said ? 1 : 0) << said.toStdString();
            if (start.said) EXPECT_EQ(lastLine(), *start.said) << said.toStdString();
            // Refused before the toolkit starts: nothing else is said.
            if (start.said && start.threads == 0) EXPECT_EQ(said.toStdString(), *start.said + "\n");
        }
    }
}

// Under a limit on the threads from tight to roomy (ulimit -u 8 to 40, which
// binds the other account), a start never hangs, with or without a file to
// open, in the native window and in the browser-hosted workspace: the program
// says why on standard error and ends with status 1, or it runs, and a quit
// (SIGTERM, which only a running event loop serves) ends it with status 0.
// Each start is made on the offscreen platform and, where Xvfb is installed,
// on an X server of the test's own (two cases, which run side by side): there the toolkit converts the window's
// image for the server in pieces on its shared thread pool and waits for
// them, and a pool thread that could not start once the window ran left a
// window that never painted again (24, and 28 with a file). The watchdog is
// generous: it only keeps a hung program from holding up the run, and fails
// the test.
TEST_F(ApplicationEnd, UnderAnyLimitOnTheThreadsTheProgramRunsOrSaysWhyAndEndsOffscreen) {
    if (!orra::testing::AnotherAccount::switches()) GTEST_SKIP() << "needs root";
    everyStartUnderEachThreadLimit(QStringLiteral("offscreen"), QString());
}

TEST_F(ApplicationEnd, UnderAnyLimitOnTheThreadsTheProgramRunsOrSaysWhyAndEndsOnAnXServer) {
    if (!orra::testing::AnotherAccount::switches()) GTEST_SKIP() << "needs root";
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "needs Xvfb";
    // An X server that picks a free display itself.
    QProcess xserver;
    xserver.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1600x1000x24")});
    QByteArray display;
    ASSERT_TRUE(waitUntil([&] {
        display += xserver.readAllStandardOutput();
        return display.contains('\n') || xserver.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(display.contains('\n')) << "Xvfb did not start: " << xserver.readAllStandardError().toStdString();
    everyStartUnderEachThreadLimit(QStringLiteral("xcb"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    xserver.terminate();
    xserver.waitForFinished(-1);
}

} // namespace application_end_tests
