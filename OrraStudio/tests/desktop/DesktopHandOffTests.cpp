// One running instance: files from the desktop and a second orra-studio
// become the pending path (and reach a running page once) or open in the
// native workspace by their type, the launcher
// hands over without loading the application and starts it when no instance
// runs, a call queued by D-Bus activation starts the program, an owner that
// never answers is given up, and without a session bus the program runs alone.

#include "DesktopTestSupport.hpp"

#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"
#include "OrraStudio/tests/ForeignFileNames.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace desktop_hand_off_tests {

using namespace orra;
using namespace orra::desktoptest;
using nlohmann::json;

class DesktopHandOff : public DesktopTest {
protected:
    QString cwd() {
        const QString path = folder.filePath(QStringLiteral("here"));
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(DesktopHandOff, FilesFromTheDesktopAndASecondProcessBecomeThePendingPathAndReachThePage) {
    auto app = launchServedWeb();
    listen(*app, "orra-open-project-path");
    json expected = json::array();
    const auto expectOpened = [&](const QString& absolute) {
        EXPECT_EQ(app->pendingOpenPath(), std::filesystem::path(absolute.toStdString()));
        expected.push_back(absolute.toStdString());
        EXPECT_EQ(events(*app, expected), expected);
    };

    Ran ran = gapplication({QStringLiteral("launch"), applicationID(), QString::fromUtf8("a b é.vorrafield"),
                            QStringLiteral("x.vorra")},
                           cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    expectOpened(cwd() + QString::fromUtf8("/a b é.vorrafield"));

    // Relative to the second process's directory; line feed and quotes kept;
    // what looks like the toolkit's own options after it is more files. The launcher
    // hands over; so does the application itself when it finds the name
    // taken after all (two launchers at once).
    for (const auto& [program, relative] :
         {std::pair{studioProgram(), QStringLiteral("sub/it's \"quoted\"\nsecond line.vorra")},
          std::pair{applicationProgram(), QStringLiteral("lost race.vorra")}}) {
        SCOPED_TRACE(program.toStdString());
        ran = runProgram(program,
                         {relative, QStringLiteral("-qwindowtitle"), QStringLiteral("Study"), QStringLiteral("--style"),
                          QStringLiteral("Fusion"), QStringLiteral("-style=Fusion"), QStringLiteral("other.vorra")},
                         cwd());
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        EXPECT_FALSE(showedAWindow(ran));
        expectOpened(cwd() + QStringLiteral("/") + relative);
    }

    // Addresses that are not files are passed over; of 10,000 files the first counts.
    QStringList many{QStringLiteral("launch"), applicationID(), QStringLiteral("https://example.org/remote.vorra")};
    for (int index = 0; index < 10000; ++index) many << QStringLiteral("f%1.vorra").arg(index);
    ran = gapplication(many, cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    expectOpened(cwd() + QStringLiteral("/f0.vorra"));

    // Nothing to open: nothing changes.
    for (const char* uris : {"@as []", "['https://example.org/a.vorra', 'mailto:someone@example.org']"}) {
        ran = runProgram(QStringLiteral("gdbus"),
                         {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), applicationID(),
                          QStringLiteral("--object-path"), QString::fromUtf8(OrraDesktopService::objectPath),
                          QStringLiteral("--method"), QStringLiteral("org.freedesktop.Application.Open"),
                          QString::fromUtf8(uris), QStringLiteral("{}")});
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    }
    EXPECT_EQ(app->pendingOpenPath(), std::filesystem::path((cwd() + QStringLiteral("/f0.vorra")).toStdString()));
    EXPECT_EQ(events(*app, expected), expected);
}

// The native workspace opens what a second start or the desktop hands over,
// by its type; it used to keep the path for a page that never runs.
TEST_F(DesktopHandOff, TheNativeWorkspaceOpensWhatIsHandedOverByItsType) {
    const auto package = makePackage("Harbour");
    OrraFieldWorkspace field = OrraFieldWorkspace::makeDefault(apptest::fixedNow());
    field.study.title = "Harbour Crews";
    VorraFieldArchive::writePackage(field, std::filesystem::path(cwd().toStdString()) / "crews.vorrafield");
    auto app = launchAccepted();
    serve(app.get());
    app->window().show();
    OrraStudioState& state = app->legacyState();

    // A second orra-studio with a project: it opens on its work.
    Ran ran = studio({QString::fromStdString(package.string())}, cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_FALSE(showedAWindow(ran));
    ASSERT_TRUE(waitUntil([&] { return state.projectURL() == package; }));
    EXPECT_TRUE(waitUntil([&] { return app->window().shellView()->position() == OrraStudioShellView::Position::pipelineShell; }));
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);

    // The desktop opens a field package (a relative path, as a file manager's launch gives it).
    ran = gapplication({QStringLiteral("launch"), applicationID(), QStringLiteral("crews.vorrafield")}, cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return state.isFieldStudioActive(); }));
    EXPECT_EQ(state.fieldWorkspaceStorage().study.title, "Harbour Crews");

    // What is not there is said, not passed over.
    ran = studio({QStringLiteral("missing.vorra")}, cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    const std::string expected = "Could not open the project: " + cwd().toStdString() +
                                 "/missing.vorra could not be found. It may have been moved or deleted.";
    EXPECT_TRUE(waitUntil([&] { return state.statusMessage() == expected; })) << state.statusMessage().value_or("");
    EXPECT_FALSE(app->pendingOpenPath());
}

// A data file handed to the running window (a second orra-studio, the
// desktop's Open With) never replaces the open project's dataset unasked:
// "Replace the data of <title>?" comes first, and Cancel keeps the project
// and its file as they were.
TEST_F(DesktopHandOff, AHandedDataFileAsksBeforeItReplacesTheOpenProjectsData) {
    const auto package = makePackage("Wellbeing Study");
    std::string table = "id,wellbeing\n";
    for (int row = 1; row <= 40; ++row) table += std::to_string(row) + "," + std::to_string(row % 5 + 1) + "\n";
    const std::filesystem::path tableFile = root() / "wellbeing.csv";
    vantrel::Files::writeAtomically(tableFile, table);
    OrraProjectDatasetStore::save(vantrel::SpreadsheetImporter::importData(tableFile), package);
    vantrel::Files::writeAtomically(std::filesystem::path(cwd().toStdString()) / "other.csv",
                                    "id,comment\n1,Calm\n2,Busy week\n3,Slept well\n");
    const std::string stored = vantrel::Files::readAll(package / "data" / "dataset.json");

    auto app = launchAccepted();
    serve(app.get());
    app->window().show();
    OrraStudioState& state = app->legacyState();
    ASSERT_TRUE(state.openProjectReportingFailure(package));
    ASSERT_EQ(state.dataset().rowCount(), 40u);

    struct Road {
        const char* name;
        std::function<Ran()> hand;
    };
    const Road roads[] = {
        {"orra-studio other.csv", [&] { return studio({QStringLiteral("other.csv")}, cwd()); }},
        {"Open With", [&] { return gapplication({QStringLiteral("launch"), applicationID(), QStringLiteral("other.csv")}, cwd()); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        alerts->requests.clear();
        alerts->answers = {false};
        const Ran ran = road.hand();
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        ASSERT_TRUE(waitUntil([&] { return alerts->requests.size() == 1; }));
        EXPECT_EQ(alerts->requests.front().message, "Replace the data of Wellbeing Study?");
        EXPECT_EQ(alerts->requests.front().confirmTitle, "Replace");
        EXPECT_FALSE(state.isImporting());
        EXPECT_EQ(state.dataset().rowCount(), 40u);
        state.flushAreaWrites();
        EXPECT_EQ(vantrel::Files::readAll(package / "data" / "dataset.json"), stored);
    }

    alerts->answers = {true};
    const Ran ran = studio({QStringLiteral("other.csv")}, cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return state.dataset().rowCount() == 3; }));
    EXPECT_EQ(state.statusMessage(), "Imported other.csv: 3 rows, 2 variables.");
}

// A name the system gives as bytes that are not UTF-8 text reaches the
// running window whole on every road: a second orra-studio (which hands it
// over on the bus), the desktop's launch (GIO makes the address from the
// bytes) and Open with the address a file manager passes. The file of those
// bytes imports; none is said to be missing.
TEST_F(DesktopHandOff, NamesInOtherEncodingsReachTheRunningWindowWhole) {
    const auto package = makePackage("Harbour");
    auto app = launchAccepted();
    serve(app.get());
    app->window().show();
    OrraStudioState& state = app->legacyState();
    ASSERT_TRUE(state.openProjectReportingFailure(package));
    const std::filesystem::path here(cwd().toStdString());

    // The name as bytes on the command line: a shell's printf makes them.
    const auto withName = [&](const std::string& name, QStringList command) {
        QString octal;
        for (const char byte : name) octal += QStringLiteral("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QLatin1Char('0'));
        return runProgram(QStringLiteral("sh"),
                          QStringList{QStringLiteral("-c"), QStringLiteral("name=$(printf \"$1\"); shift; exec \"$@\" \"$name\""),
                                      QStringLiteral("sh"), octal} + command,
                          cwd());
    };
    struct Road {
        const char* name;
        std::function<Ran(const orra::testing::ForeignFileName&)> hand;
    };
    const Road roads[] = {
        {"orra-studio NAME",
         [&](const auto& name) { return withName(name.stem + ".csv", {studioProgram()}); }},
        {"gapplication launch NAME",
         [&](const auto& name) {
             return withName(name.stem + ".csv", {QStringLiteral("gapplication"), QStringLiteral("launch"), applicationID()});
         }},
        {"Open with the address",
         [&](const auto& name) {
             return runProgram(QStringLiteral("gdbus"),
                               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), applicationID(),
                                QStringLiteral("--object-path"), QString::fromUtf8(OrraDesktopService::objectPath),
                                QStringLiteral("--method"), QStringLiteral("org.freedesktop.Application.Open"),
                                QStringLiteral("['") + orra::testing::fileAddress(here, name, ".csv") + QStringLiteral("']"),
                                QStringLiteral("{}")});
         }},
    };
    const auto& names = orra::testing::foreignFileNames();
    orra::testing::RemovedAtEnd made;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const auto& name = names[index];
        const std::size_t rows = index + 2;
        made.add(here / (name.stem + ".csv"));
        vantrel::Files::writeAtomically(here / (name.stem + ".csv"), orra::testing::csvOfRows(rows));
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(name.encoding) + ", " + road.name);
            state.clearStatusMessage();
            alerts->answers = {true}; // replaces the data read before
            const Ran ran = road.hand(name);
            EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
            ASSERT_TRUE(waitUntil([&] { return state.statusMessage() && !state.isImporting(); }));
            EXPECT_TRUE(state.statusMessage()->starts_with("Imported ")) << *state.statusMessage();
            EXPECT_EQ(state.statusMessage()->find("could not be found"), std::string::npos);
            EXPECT_EQ(state.dataset().rowCount(), rows);
        }
    }
}

TEST_F(DesktopHandOff, FilesHandedOverBeforeThePageRunsWaitForIt) {
    auto app = launchWeb();
    serve(app.get());
    const Ran ran = studio({QStringLiteral("early.vorra")}, cwd());
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    const std::string path = (cwd() + QStringLiteral("/early.vorra")).toStdString();
    // Open brings the window forward, so the page may already have started
    // and taken the path; until it does, the path waits.
    const auto pending = app->pendingOpenPath();
    EXPECT_TRUE(!pending || *pending == std::filesystem::path(path));
    app->window().show();
    ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
    EXPECT_EQ(waitForValue(page(*app), QStringLiteral("window.headAnswer")), (json{{"ok", true}, {"value", path}}));
}

TEST_F(DesktopHandOff, AnOwnerThatNeverAnswersIsGivenUpWithoutAWindow) {
    // The name is held, but this process serves no events while it waits.
    serve(nullptr);
    QProcess second;
    second.setWorkingDirectory(cwd());
    second.start(studioProgram(), {QStringLiteral("waiting.vorra")});
    ASSERT_TRUE(second.waitForFinished(-1));
    const QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("did not take over"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("window on screen")));
}

TEST_F(DesktopHandOff, WithNoInstanceTheLauncherBecomesTheApplication) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_FALSE(bus->isServiceRegistered(applicationID()).value());
    for (const bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "free name" : "no session bus");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!withBus)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
        QProcess started;
        started.setProcessEnvironment(environment);
        started.start(studioProgram(), {QStringLiteral("-OrraStudioLegacyNative")});
        QString err;
        EXPECT_TRUE(waitUntil([&] {
            err += QString::fromUtf8(started.readAllStandardError());
            return err.contains(QStringLiteral("window on screen")) || started.state() == QProcess::NotRunning;
        }));
        EXPECT_TRUE(err.contains(QStringLiteral("window on screen"))) << err.toStdString();
        EXPECT_EQ(err.contains(QStringLiteral("no D-Bus session bus: running alone")), !withBus) << err.toStdString();
        // The application took the launcher's place: same process, and it owns the name.
        if (withBus) {
            EXPECT_TRUE(waitUntil([&] {
                return bus->servicePid(applicationID()).value() == static_cast<uint>(started.processId());
            }));
        }
        started.kill();
        started.waitForFinished(-1);
        EXPECT_TRUE(waitUntil([&] { return !bus->isServiceRegistered(applicationID()).value(); }));
    }
}

// Stands in for a running instance: answers every call on the application's
// object and notes, while the caller waits for the answer, what the caller
// has mapped into its memory.
class CallerRecordingOwner : public QDBusVirtualObject {
public:
    struct Call {
        QString method;
        QString callerMaps;
    };
    std::vector<Call> calls;

    CallerRecordingOwner() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        registered_ = bus.registerVirtualObject(QString::fromUtf8(OrraDesktopService::objectPath), this) &&
                      bus.registerService(applicationID());
    }
    ~CallerRecordingOwner() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(applicationID());
        bus.unregisterObject(QString::fromUtf8(OrraDesktopService::objectPath));
    }
    bool registered() const { return registered_; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const uint pid = connection.interface()->servicePid(message.service()).value();
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        calls.push_back({message.member(), maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString()});
        connection.send(message.createReply());
        return true;
    }

private:
    bool registered_ = false;
};

// An owner whose window has closed answers that its object is gone, then
// lets the name go: a start meanwhile takes its place and shows its window,
// rather than hand its command line to a program that is ending.
class EndingOwner : public CallerRecordingOwner {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        calls.push_back({message.member(), {}});
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                                 QStringLiteral("No such object path '/com/vantrel/OrraStudio'")));
        return true;
    }
};

TEST_F(DesktopHandOff, AStartWhileTheOwnerEndsTakesItsPlace) {
    EndingOwner owner;
    ASSERT_TRUE(owner.registered());
    QProcess second;
    second.start(studioProgram(), {QStringLiteral("-OrraStudioLegacyNative")});
    ASSERT_TRUE(waitUntil([&] { return !owner.calls.empty() || second.state() == QProcess::NotRunning; }));
    QDBusConnection::sessionBus().unregisterService(applicationID());
    QString err;
    EXPECT_TRUE(waitUntil([&] {
        err += QString::fromUtf8(second.readAllStandardError());
        return err.contains(QStringLiteral("window on screen")) || second.state() == QProcess::NotRunning;
    }));
    EXPECT_TRUE(err.contains(QStringLiteral("window on screen"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("did not take over"))) << err.toStdString();
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    EXPECT_TRUE(waitUntil([&] { return bus->servicePid(applicationID()).value() == static_cast<uint>(second.processId()); }));
    second.kill();
    second.waitForFinished(-1);
}

TEST_F(DesktopHandOff, TheLauncherHandsOverWithoutLoadingTheApplication) {
    CallerRecordingOwner owner;
    ASSERT_TRUE(owner.registered());
    struct Case {
        QStringList arguments;
        const char* method;
    };
    for (const Case& step : {Case{{QStringLiteral("study.vorra")}, "Open"},
                             Case{{QStringLiteral("--action"), QStringLiteral("new-project")}, "ActivateAction"},
                             Case{{}, "Activate"}}) {
        SCOPED_TRACE(step.method);
        owner.calls.clear();
        const Ran ran = studio(step.arguments, cwd());
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        ASSERT_EQ(owner.calls.size(), 1u);
        EXPECT_EQ(owner.calls[0].method, QString::fromUtf8(step.method));
        const QString& maps = owner.calls[0].callerMaps;
        EXPECT_TRUE(maps.contains(QStringLiteral("libQt6DBus"))) << maps.toStdString();
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6WebEngineCore", "libQt6Pdf", "libopenblas"})
            EXPECT_FALSE(maps.contains(QString::fromUtf8(library))) << library;
    }
}

// The program the session's bus starts is followed through the test page's
// log of served pages: "<step> <server pid>" per line.
class DesktopColdStart : public DesktopTest {
protected:
    static QStringList pagesServed() {
        QFile log(qEnvironmentVariable("ORRA_TEST_PAGE_LOG"));
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static bool served(const QString& step) {
        return pagesServed().indexOf(QRegularExpression(QStringLiteral("^") + step + QStringLiteral(" \\d+$"))) >= 0;
    }
};

TEST_F(DesktopColdStart, AnActionStartsTheProgramAndOnlyALaterOneLoadsTheStage) {
    ASSERT_FALSE(qEnvironmentVariable("ORRA_TEST_PAGE_LOG").isEmpty());
    QFile::remove(qEnvironmentVariable("ORRA_TEST_PAGE_LOG"));
    // The started program reads the user's own settings: the agreement is accepted.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Vantrel/Orra Studio.conf");
    ASSERT_TRUE(QSettingsStore(config).writeText(OrraEULAAcceptanceView::acceptedKey, "true"));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_FALSE(bus->isServiceRegistered(applicationID()).value());

    Ran ran = gapplication({QStringLiteral("action"), applicationID(), QStringLiteral("open-joint-displays")});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    ASSERT_TRUE(bus->isServiceRegistered(applicationID()).value());
    const uint pid = bus->servicePid(applicationID()).value();
    // The window shows the workspace; the action came before it ran.
    EXPECT_TRUE(waitUntil([] { return served(QStringLiteral("start")); })) << pagesServed().join(' ').toStdString();
    waitUntil([] { return false; }, 500);
    EXPECT_FALSE(served(QStringLiteral("joint")));

    ran = gapplication({QStringLiteral("action"), applicationID(), QStringLiteral("open-joint-displays")});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return served(QStringLiteral("joint")); }));

    // Ends the program and its page server.
    ASSERT_GT(pid, 0u);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    for (const QString& line : pagesServed())
        if (const int server = line.section(' ', 1).toInt(); server > 0) ::kill(static_cast<pid_t>(server), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !bus->isServiceRegistered(applicationID()).value(); }));
}

} // namespace desktop_hand_off_tests
