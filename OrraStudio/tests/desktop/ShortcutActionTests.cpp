// The five shortcut actions: from GLib's gapplication and from a second
// orra-studio they raise the window and reach the browser-hosted workspace;
// malformed calls post nothing; the native workspace acts as its menu items; the
// notifications they post are checked before they are forwarded.

#include "DesktopTestSupport.hpp"

#include "OrraStudio/app/desktop/OrraNotificationCenter.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"

#include <QThread>

#include <atomic>
#include <thread>

namespace shortcut_action_tests {

using namespace orra;
using namespace orra::desktoptest;
using nlohmann::json;

// Which program delivers an action: GLib's gapplication, calling the running instance over D-Bus
// with `action <id> <name>`, or a second orra-studio started with `--action <name>`. send builds
// the argument list from it.
enum class Client { gapplication, secondProcess };

// One row of the first test's tables: who sends, the action name, and for a stage action the step
// text the page must then show. Command rows carry null because they are checked through the
// menu-command events instead.
struct ActionCase {
    Client client;
    const char* action;
    const char* stage; // the page loaded, or null for a command
};

class ShortcutActions : public DesktopTest {
protected:
    // Returns the finished run of the chosen client, so each case can check its exit code and
    // stderr. The application must already own the bus name (through serve or launchServedWeb) for
    // either client to reach it.
    Ran send(Client client, const QString& action) {
        return client == Client::gapplication
                   ? gapplication({QStringLiteral("action"), applicationID(), action})
                   : studio({QStringLiteral("--action"), action});
    }
};

// Stage actions run before listen, so only the three command actions land in window.__events. The
// last stage loaded, joint, must still show after the commands, which shows that commands do not
// navigate.
TEST_F(ShortcutActions, RaiseTheWindowAndLoadTheStageOrSendTheCommand) {
    auto app = launchServedWeb();
    for (const ActionCase& step : {ActionCase{Client::gapplication, "open-report-builder", "report"},
                                   ActionCase{Client::secondProcess, "open-overview", "overview"},
                                   ActionCase{Client::secondProcess, "open-joint-displays", "joint"}}) {
        SCOPED_TRACE(step.action);
        // The window is minimised behind another one before each send, so raised() can only pass
        // if the action itself brought it back.
        pushBack(*app);
        const Ran ran = send(step.client, QString::fromUtf8(step.action));
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        // A second process that hands its action to the running instance must not open a window of
        // its own.
        EXPECT_FALSE(showedAWindow(ran));
        EXPECT_TRUE(raised(*app));
        EXPECT_TRUE(showsStep(*app, QString::fromUtf8(step.stage)));
    }
    // From here on the page records only the payloads of the command rows below.
    listen(*app, "orra-menu-command");
    for (const ActionCase& step : {ActionCase{Client::gapplication, "new-project", nullptr},
                                   ActionCase{Client::gapplication, "import-data", nullptr},
                                   ActionCase{Client::secondProcess, "new-project", nullptr}}) {
        SCOPED_TRACE(step.action);
        pushBack(*app);
        const Ran ran = send(step.client, QString::fromUtf8(step.action));
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        EXPECT_TRUE(raised(*app));
    }
    // The page receives menu command ids: new-project maps to file-new-project and import-data to
    // file-import-data-csv. The list keeps send order and includes the repeated new-project, so a
    // dropped or merged duplicate fails the comparison.
    const json actions = json::array({"file-new-project", "file-import-data-csv", "file-new-project"});
    EXPECT_EQ(events(*app, actions), actions);
    EXPECT_TRUE(showsStep(*app, QStringLiteral("joint")));
}

TEST_F(ShortcutActions, UnknownNamesAndParametersAreRefusedAndPostNothing) {
    auto app = launchServedWeb();
    listen(*app, "orra-menu-command");
    // Counts every orra.navigate or orra.action notification posted while the refused calls run.
    // The observers are tied to context and removed by token at the end, so they do not outlive
    // this test.
    std::atomic<int> posts = 0;
    QObject context;
    std::vector<OrraNotificationCenter::Token> tokens;
    for (const char* name : {"orra.navigate", "orra.action"})
        tokens.push_back(OrraNotificationCenter::defaultCenter().addObserver(
            QString::fromUtf8(name), &context, [&posts](const OrraNotification&) { ++posts; }));

    // Three calls the service must reject with InvalidArgs: an unknown name, a string parameter
    // given to new-project, and an integer parameter given to open-report-builder.
    for (const QStringList& call : {QStringList{"action", applicationID(), "bogus"},
                                    QStringList{"action", applicationID(), "new-project", "'file-save'"},
                                    QStringList{"action", applicationID(), "open-report-builder", "42"}}) {
        const Ran ran = gapplication(call);
        EXPECT_NE(ran.exitCode, 0) << call.join(' ').toStdString();
        EXPECT_TRUE(ran.err.contains(QStringLiteral("InvalidArgs"))) << ran.err.toStdString();
    }
    // A second process refuses a name it does not know before anything else.
    for (const QStringList& arguments : {QStringList{"--action", "bogus"}, QStringList{"--action"}}) {
        // Exit code 2 with the five known names in stderr, both for an unknown name and for
        // --action given no name at all.
        const Ran ran = studio(arguments);
        EXPECT_EQ(ran.exitCode, 2);
        EXPECT_TRUE(ran.err.contains(QString::fromUtf8("open-joint-displays, open-report-builder, open-overview, "
                                                       "new-project, import-data")))
            << ran.err.toStdString();
        EXPECT_FALSE(showedAWindow(ran));
    }
    // With an empty expectation, events() returns after its short pause, so an event that arrived
    // late would still show up here.
    EXPECT_EQ(events(*app, json::array()), json::array());
    EXPECT_EQ(posts, 0);
    // No stage action got through, so the page is still on its start step.
    EXPECT_TRUE(showsStep(*app, QStringLiteral("start")));
    for (auto token : tokens) OrraNotificationCenter::defaultCenter().removeObserver(token);
}

// In the native workspace `make run` opens, each action raises the window
// and acts as its File or Workflow item does: the three stages show their
// step of the open project, New Project and Import Data open their panels.
TEST_F(ShortcutActions, InTheNativeWorkspaceEachActsAsItsMenuItem) {
    // launchAccepted gives the native shell instead of the web page. workspaceReady stays false
    // there, and the loop checks this after every action.
    auto app = launchAccepted();
    serve(app.get());
    app->window().show();
    OrraStudioShellView* shell = app->window().shellView();
    ASSERT_NE(shell, nullptr);
    OrraStudioState& state = app->legacyState();
    // An open project with a convergent design gives every stage action a step to show.
    state.openProject(makePackage("Study"));
    state.applyStudyDesign(OrraStudyDesign::convergent);
    struct Expected {
        const char* action;
        std::optional<OrraPipelineStepID> step; // a stage's step; none for a command
        const char* panel;                      // a command's panel title
    };
    for (const Expected& expected : {Expected{"open-joint-displays", OrraPipelineStepID::jointDisplays, nullptr},
                                     Expected{"open-report-builder", OrraPipelineStepID::report, nullptr},
                                     Expected{"open-overview", OrraPipelineStepID::overview, nullptr},
                                     Expected{"new-project", std::nullopt, "New Orra Studio Project"},
                                     Expected{"import-data", std::nullopt, "Import Data"}}) {
        SCOPED_TRACE(expected.action);
        pushBack(*app);
        // A panel shown takes its scripted answer (a cancel).
        dialogs->saveAnswers = {std::nullopt};
        // Each queue holds one cancel, and the panel that shows consumes its own queue. Which
        // queue empties tells which panel the action opened, and the other queue staying full
        // shows that only one panel opened.
        dialogs->openAnswers = {std::nullopt};
        const Ran ran = gapplication({QStringLiteral("action"), applicationID(), QString::fromUtf8(expected.action)});
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        EXPECT_TRUE(raised(*app));
        // The same shell pointer shows the action worked in the existing view rather than building
        // a new one.
        EXPECT_EQ(app->window().shellView(), shell);
        EXPECT_FALSE(app->workspaceReady());
        if (expected.step) {
            EXPECT_TRUE(waitUntil([&] { return state.activePipelineStepID() == *expected.step; }));
        } else if (expected.panel == std::string("Import Data")) {
            EXPECT_TRUE(waitUntil([&] { return dialogs->openAnswers.empty(); })) << "the import panel showed";
            EXPECT_FALSE(dialogs->saveAnswers.empty());
        } else {
            EXPECT_TRUE(waitUntil([&] { return dialogs->saveAnswers.empty(); })) << "the new-project panel showed";
            EXPECT_FALSE(dialogs->openAnswers.empty());
        }
    }
    // After five actions, two of which opened panels that were cancelled, the open project's
    // location is unchanged.
    EXPECT_EQ(state.projectURL(), root() / "Study.vorra") << "the cancelled panels changed nothing";
}

// No serve here: these tests post to the notification center directly, without D-Bus.
class ShortcutNotifications : public DesktopTest {};

TEST_F(ShortcutNotifications, DroppedUntilReadyIgnoredWhenMalformedAndHandledOnTheMainThread) {
    auto app = launchWeb();
    // Before the workspace runs: lost, not kept for later.
    OrraNotificationCenter::defaultCenter().post(QStringLiteral("orra.navigate"), {{"stage", "report"}});
    QApplication::processEvents();
    app->window().show();
    ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
    EXPECT_TRUE(showsStep(*app, QStringLiteral("start")));

    listen(*app, "orra-menu-command");
    struct Bad {
        const char* name;
        QVariantMap userInfo;
    };
    // Six posts that must not reach the page: orra.action with no command, with a non-string
    // command, or with only a stage; orra.navigate with a non-string stage or only a command; and
    // an unrelated name.
    for (const Bad& bad : {Bad{"orra.action", {}}, Bad{"orra.action", {{"command", 5}}},
                           Bad{"orra.action", {{"stage", "file-save"}}}, Bad{"orra.navigate", {{"stage", 5}}},
                           Bad{"orra.navigate", {{"command", "report"}}}, Bad{"orra.other", {{"command", "x"}}}})
        OrraNotificationCenter::defaultCenter().post(QString::fromUtf8(bad.name), bad.userInfo);
    EXPECT_EQ(events(*app, json::array()), json::array());

    // Posted from a worker thread, handled on the main one.
    QThread* handledOn = nullptr;
    QObject context;
    // The observer records the thread it ran on. The worker posts and is joined first, so delivery
    // happens later on the main thread, while events() waits.
    const auto token = OrraNotificationCenter::defaultCenter().addObserver(
        QStringLiteral("orra.action"), &context, [&](const OrraNotification&) { handledOn = QThread::currentThread(); });
    std::thread worker([] {
        OrraNotificationCenter::defaultCenter().post(QStringLiteral("orra.action"), {{"command", "file-save"}});
    });
    worker.join();
    EXPECT_EQ(events(*app, json::array({"file-save"})), json({"file-save"}));
    EXPECT_EQ(handledOn, QThread::currentThread());
    OrraNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(showsStep(*app, QStringLiteral("start")));
}

} // namespace shortcut_action_tests
