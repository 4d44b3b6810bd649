// The real program's end: its page server and pellix end with it however it
// ends, SIGTERM is a normal quit that removes the run's private folder, and
// the folder a killed run left is removed when the next run starts.

#include "DesktopTestSupport.hpp"

#include "OrraStudio/state/QSettingsStore.hpp"
#include "testing/ProcessState.hpp"
#include "testing/Waiting.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

namespace application_end_tests {

using namespace orra;
using namespace orra::desktoptest;

// The children of a process, by command name.
std::map<std::string, pid_t> childrenOf(pid_t parent) {
    std::map<std::string, pid_t> children;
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
            children[line.substr(open + 1, close - open - 1)] = std::stoi(entry.path().filename().string());
    }
    return children;
}

using orra::testing::processEnded;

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

    // The real program on the browser-hosted workspace, without a session
    // bus (so it runs alone), its page asking pellix for a "ping"; returns
    // once its page server and pellix run, with their ids.
    struct Run {
        std::unique_ptr<QProcess> process;
        pid_t pid = 0, server = 0, pellix = 0;
    };
    Run start(const QString& name) {
        Run run;
        run.process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
        const QString log = folder.filePath(name + QStringLiteral(".log"));
        environment.insert(QStringLiteral("ORRA_TEST_PAGE_LOG"), log);
        environment.insert(QStringLiteral("ORRA_TEST_PAGE_PINGS_PELLIX"), QStringLiteral("1"));
        run.process->setProcessEnvironment(environment);
        run.process->start(applicationProgram(), {});
        EXPECT_TRUE(run.process->waitForStarted(orra::testing::kWaitLimitMilliseconds));
        run.pid = static_cast<pid_t>(run.process->processId());
        EXPECT_TRUE(waitUntil([&] {
            const auto children = childrenOf(run.pid);
            const auto server = children.find("php"), pellix = children.find("pellix");
            if (server == children.end() || pellix == children.end()) return false;
            run.server = server->second;
            run.pellix = pellix->second;
            return true;
        })) << QString::fromUtf8(run.process->readAllStandardError()).toStdString();
        return run;
    }
    static bool allEnded(const Run& run) {
        return waitUntil([&] { return processEnded(run.server) && processEnded(run.pellix); });
    }
};

TEST_F(ApplicationEnd, ChildrenEndWithAKilledProgramAndItsFolderGoesAtTheNextStart) {
    Run killed = start(QStringLiteral("killed"));
    ASSERT_GT(killed.server, 0);
    ASSERT_EQ(privateFolders().size(), 1);
    const QString left = privateFolders().front();

    ::kill(killed.pid, SIGKILL);
    ASSERT_TRUE(killed.process->waitForFinished(orra::testing::kWaitLimitMilliseconds));
    EXPECT_TRUE(allEnded(killed));
    EXPECT_EQ(privateFolders(), QStringList{left}); // nothing could remove it

    Run next = start(QStringLiteral("next"));
    const QStringList now = privateFolders();
    EXPECT_EQ(now.size(), 1);
    EXPECT_FALSE(now.contains(left));

    // SIGTERM is a normal quit: the server and pellix are stopped and the
    // folder with the session token is removed.
    ::kill(next.pid, SIGTERM);
    ASSERT_TRUE(next.process->waitForFinished(orra::testing::kWaitLimitMilliseconds));
    EXPECT_EQ(next.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.process->exitCode(), 0);
    EXPECT_TRUE(allEnded(next));
    EXPECT_TRUE(privateFolders().isEmpty()) << privateFolders().join(' ').toStdString();
}

} // namespace application_end_tests
