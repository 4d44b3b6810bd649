// The quit of the browser-hosted workspace keeps the page's work: it asks
// when the page has said it has unsaved work (Save being the page's own
// save) and about a save the page asked for that is still under way, from
// the page's first message of it (its text on its way to the page's server,
// being read, waiting for its turn, being written); then it closes the page
// as a browser closes a tab, and what the page saves as it goes lands before
// the end. A page whose renderer ends is said in the window, loaded again,
// and offers no Save at the quit. Judged by the quit, the page's answers and
// the file on disk.

#include "WebShellTestSupport.hpp"

#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <deque>

#include <atomic>
#include <csignal>
#include <thread>

namespace web_quit_tests {

using namespace orra;
using namespace orra::webtest;
using nlohmann::json;

// Where the page's save is at the quit.
enum class Step {
    none,
    uploading, // its text on its way to the page's server (held)
    reading,   // its text being read (the request reader held)
    queued,    // read, waiting behind a request whose text is on its way
    writing,   // being written (the file worker held)
};

struct Row {
    const char* name;
    bool dirty;                        // the page said it has unsaved work
    Step step;                         // its save { work: "under way" } at the quit
    const char* autosave;              // the event at which the page saves { work: "new" } as it goes
    bool largeAutosave;                // that save's request too large for the channel but as the page goes
    std::vector<ChoiceAnswer> answers; // to the questions, in order
    std::vector<WindowQuestion> asked; // the questions asked
    bool quits;
    const char* onDisk; // the saved file's "work" afterwards
};

class WebQuit : public WebAppTest {
protected:
    void TearDown() override {
        ::unsetenv("ORRA_TEST_PAGE_AUTOSAVE");
        WebAppTest::TearDown();
    }

    void runRow(const Row& row) {
        SCOPED_TRACE(row.name);
        quits = 0;
        alerts->choiceAnswers.assign(row.answers.begin(), row.answers.end());
        alerts->choiceRequests.clear();
        if (*row.autosave)
            ::setenv("ORRA_TEST_PAGE_AUTOSAVE", row.autosave, 1);
        else
            ::unsetenv("ORRA_TEST_PAGE_AUTOSAVE");
        const std::filesystem::path saved = root() / (std::string(row.name) + ".json");
        vantrel::Files::writeAtomically(saved, json{{"work", "old"}}.dump());

        auto app = launchWeb();
        OrraV4WebHostView& page = shownPage(*app);
        OrraV6ShellCoordinator& shell = *app->shellCoordinator();
        OrraDesktopBridgeRouter& bridge = shell.bridge();
        run(page, QStringLiteral("window.work = 'new'; window.savePath = %1; window.pad = %2;")
                      .arg(QString::fromStdString(json(saved.string()).dump()),
                           row.largeAutosave ? QStringLiteral("'x'.repeat(100000)") : QStringLiteral("''")));
        if (row.dirty) {
            EXPECT_TRUE(invoke(page, "set_dirty", {{"dirty", true}})["ok"]);
            ASSERT_TRUE(bridge.isDirty);
        }

        std::optional<HeldServer> server;
        std::optional<HeldWorker> worker;
        const QString heldSave = QStringLiteral(
            "window.__TAURI__.core.invoke('project_save', { path: window.savePath, project: { work: 'under way', pad: %1 } })"
            ".then(function () { window.heldSaved = true; });");
        switch (row.step) {
        case Step::none: break;
        case Step::uploading:
            server.emplace(*shell.phpRuntime());
            run(page, heldSave.arg(QStringLiteral("'x'.repeat(100000)")));
            break;
        case Step::reading:
            worker.emplace(&BridgeFileWork::queueRead);
            run(page, heldSave.arg(QStringLiteral("''")));
            break;
        case Step::queued:
            server.emplace(*shell.phpRuntime());
            run(page, QStringLiteral("window.__TAURI__.core.invoke('set_dirty', { dirty: %1, pad: 'x'.repeat(100000) });")
                          .arg(row.dirty ? QStringLiteral("true") : QStringLiteral("false")));
            run(page, heldSave.arg(QStringLiteral("''")));
            break;
        case Step::writing:
            worker.emplace(&BridgeFileWork::queue);
            run(page, heldSave.arg(QStringLiteral("''")));
            break;
        }
        const auto release = [&] {
            if (server) server->release();
            if (worker) worker->release();
        };
        if (row.step != Step::none) ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 1; }));

        const bool quitAtOnce = app->requestQuit();
        const bool letGo = row.step != Step::none && row.answers.front() == ChoiceAnswer::second;
        if (row.step != Step::none && !letGo) {
            EXPECT_EQ(quits, 0);
            release();
            ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 0; }));
            EXPECT_EQ(waitForValue(page, QStringLiteral("window.heldSaved")), true);
        }
        ASSERT_TRUE(waitUntil([&] { return alerts->choiceRequests.size() == row.asked.size(); }));
        if (row.quits) {
            ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
        } else {
            // Whatever the page and the bridge still had to do has been done.
            EXPECT_TRUE(bridgeWorkDone());
            EXPECT_EQ(waitForValue(page, QStringLiteral("window.work")), "new");
            EXPECT_FALSE(quitAtOnce);
            EXPECT_EQ(quits, 0);
        }
        if (letGo) {
            // The program's end: the window goes with what it had not run,
            // the held server with it, and the bridge's jobs are stopped.
            if (server) server->end();
            app.reset();
            BridgeFileWork::stopAll();
            release();
        }
        EXPECT_TRUE(bridgeWorkDone());
        std::vector<WindowQuestion> asked;
        for (const ChoiceRequest& request : alerts->choiceRequests) asked.push_back(request.question);
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(json::parse(vantrel::Files::readAll(saved)).value("work", ""), row.onDisk);
        if (!alerts->choiceRequests.empty()) EXPECT_FALSE(alerts->choiceRequests.front().message.empty());
        EXPECT_TRUE(alerts->choiceAnswers.empty());
    }
};

using Q = WindowQuestion;
using A = ChoiceAnswer;

TEST_F(WebQuit, TheQuitAsksAboutThePagesWorkAndKeepsWhatTheAnswerKeeps) {
    const std::vector<Row> rows{
        {"clean, nothing under way", false, Step::none, "", false, {}, {}, true, "old"},
        {"unsaved, Save", true, Step::none, "", false, {A::first}, {Q::leaveProject}, true, "new"},
        {"unsaved, Discard", true, Step::none, "", false, {A::second}, {Q::leaveProject}, true, "old"},
        {"unsaved, Cancel", true, Step::none, "", false, {A::cancel}, {Q::leaveProject}, false, "old"},
        {"save writing, Finish the Save", false, Step::writing, "", false, {A::first}, {Q::copyUnderWay}, true, "under way"},
        {"save writing, Quit Without It", false, Step::writing, "", false, {A::second}, {Q::copyUnderWay}, true, "old"},
        {"save writing, Cancel", false, Step::writing, "", false, {A::cancel}, {Q::copyUnderWay}, false, "under way"},
        {"both, Finish then Save", true, Step::writing, "", false, {A::first, A::first}, {Q::copyUnderWay, Q::leaveProject},
         true, "new"},
        {"both, Finish then Cancel", true, Step::writing, "", false, {A::first, A::cancel},
         {Q::copyUnderWay, Q::leaveProject}, false, "under way"},
    };
    for (const Row& row : rows) runRow(row);
}

// A save counts from the page's first message of it: its text still on its
// way to the page's server, being read, or read and waiting behind an
// earlier request whose text is on its way.
TEST_F(WebQuit, ASaveIsCountedFromItsFirstMessage) {
    const std::vector<Row> rows{
        {"save uploading, Finish the Save", false, Step::uploading, "", false, {A::first}, {Q::copyUnderWay}, true,
         "under way"},
        {"save uploading, Quit Without It", false, Step::uploading, "", false, {A::second}, {Q::copyUnderWay}, true,
         "old"},
        {"save being read, Finish the Save", false, Step::reading, "", false, {A::first}, {Q::copyUnderWay}, true,
         "under way"},
        {"save being read, Quit Without It", false, Step::reading, "", false, {A::second}, {Q::copyUnderWay}, true,
         "old"},
        {"save waiting its turn, Finish then Save", true, Step::queued, "", false, {A::first, A::first},
         {Q::copyUnderWay, Q::leaveProject}, true, "new"},
        {"save waiting its turn, Quit Without It", false, Step::queued, "", false, {A::second}, {Q::copyUnderWay}, true,
         "old"},
    };
    for (const Row& row : rows) runRow(row);
}

// What the page saves as it is closed (at pagehide, or as it turns hidden)
// lands before the end, after any save the quit waited for; a Discard
// closes nothing and saves nothing more.
TEST_F(WebQuit, WhatThePageSavesAsItGoesLandsBeforeTheEnd) {
    const std::vector<Row> rows{
        {"clean, saves at pagehide", false, Step::none, "pagehide", false, {}, {}, true, "new"},
        {"clean, saves a large project at pagehide", false, Step::none, "pagehide", true, {}, {}, true, "new"},
        {"clean, saves as it turns hidden", false, Step::none, "visibilitychange", false, {}, {}, true, "new"},
        {"save writing, Finish, then saves at pagehide", false, Step::writing, "pagehide", false, {A::first},
         {Q::copyUnderWay}, true, "new"},
        {"unsaved, Save, then saves a large project at pagehide", true, Step::none, "pagehide", true, {A::first},
         {Q::leaveProject}, true, "new"},
        {"unsaved, Discard, would save at pagehide", true, Step::none, "pagehide", false, {A::second},
         {Q::leaveProject}, true, "old"},
    };
    for (const Row& row : rows) runRow(row);
}

// Every command that saves a user's file, taken from the router's own table,
// is asked about while its request's text is still on its way; a command
// that saves nothing is not.
TEST_F(WebQuit, EverySavingCommandIsCountedWhileItsTextIsOnItsWay) {
    auto app = launchWeb();
    OrraV4WebHostView& page = shownPage(*app);
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    std::vector<std::string_view> commands;
    for (const std::string_view command : OrraDesktopBridgeRouter::commandNames())
        if (OrraDesktopBridgeRouter::writesUserFile(command)) commands.push_back(command);
    ASSERT_GE(commands.size(), 3u);
    commands.push_back("read_text_file");
    for (const std::string_view command : commands) {
        SCOPED_TRACE(std::string(command));
        const bool saves = OrraDesktopBridgeRouter::writesUserFile(command);
        alerts->choiceRequests.clear();
        const std::filesystem::path target = root() / (std::string(command) + ".out");
        std::optional<HeldServer> server(std::in_place, *shell.phpRuntime());
        // Each with a path and a text far larger than the channel carries.
        const json args{{"path", target.string()}, {"contents", std::string(100'000, 'x')},
                        {"project", {{"pad", std::string(100'000, 'x')}}}, {"data", std::string(100'000, 'A')}};
        run(page, QStringLiteral("window.__held = null; window.__TAURI__.core.invoke(%1, %2).then("
                                 "function () { window.__held = 'answered'; }, function (e) { window.__held = e.message; });")
                      .arg(QString::fromStdString(json(std::string(command)).dump()), QString::fromStdString(args.dump())));
        ASSERT_TRUE(waitUntil([&] { return page.pendingRequests().total == 1; }));
        EXPECT_EQ(shell.savesUnderWay(), saves ? 1 : 0);
        if (saves) { // asked, and Cancel keeps the window
            EXPECT_FALSE(shell.mayQuit(*alerts, [] {}));
            ASSERT_EQ(alerts->choiceRequests.size(), 1u);
            EXPECT_EQ(alerts->choiceRequests[0].question, WindowQuestion::copyUnderWay);
        }
        server->release();
        EXPECT_FALSE(waitForValue(page, QStringLiteral("window.__held")).is_discarded());
        ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 0 && page.pendingRequests().total == 0; }));
    }
}


// What writes no file the user chose is no save: every other command of the
// router's table (an extraction of a field package's artifacts into the
// program's own folder among them, running or with its text on its way)
// adds nothing to the count, and a quit with all of them under way asks
// nothing: a session's end is not held by a question about them.
TEST_F(WebQuit, TheQuitAsksOnlyAboutCommandsThatWriteAFileTheUserChose) {
    auto app = launchWeb();
    OrraV4WebHostView& page = shownPage(*app);
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    HeldWorker files(&BridgeFileWork::queue);
    // An extraction under way on the file worker.
    const std::filesystem::path package = root() / "study.vorrafield";
    vantrel::Files::writeAtomically(package, "not read yet");
    run(page, QStringLiteral("window.__TAURI__.core.invoke('extract_field_artifacts', { path: %1 });")
                  .arg(QString::fromStdString(json(package.string()).dump())));
    ASSERT_TRUE(waitUntil([&] { return page.pendingRequests().total == 0; }));
    EXPECT_EQ(shell.savesUnderWay(), 0);
    // Every other command with its text on its way.
    HeldServer server(*shell.phpRuntime());
    int posted = 0;
    for (const std::string_view command : OrraDesktopBridgeRouter::commandNames()) {
        if (OrraDesktopBridgeRouter::writesUserFile(command)) continue;
        SCOPED_TRACE(std::string(command));
        const json args{{"path", (root() / (std::string(command) + ".out")).string()}, {"pad", std::string(100'000, 'x')}};
        run(page, QStringLiteral("window.__TAURI__.core.invoke(%1, %2);")
                      .arg(QString::fromStdString(json(std::string(command)).dump()), QString::fromStdString(args.dump())));
        ++posted;
        ASSERT_TRUE(waitUntil([&] { return page.pendingRequests().total == posted; }));
        EXPECT_EQ(shell.savesUnderWay(), 0);
    }
    ASSERT_GE(posted, 30);
    // The quit goes straight to closing the page.
    EXPECT_FALSE(shell.mayQuit(*alerts, [] {}));
    EXPECT_TRUE(alerts->choiceRequests.empty());
    EXPECT_TRUE(alerts->requests.empty());
    EXPECT_TRUE(page.pageClosing());
    // The program's end: nothing of it runs.
    server.end();
    app.reset();
    BridgeFileWork::stopAll();
}

// A save the quit waited for that fails keeps the window, as the page's own
// save does: the page says why, and nothing is closed away unasked.
TEST_F(WebQuit, ASaveTheQuitFinishesThatFailsKeepsTheWindow) {
    auto app = launchWeb();
    OrraV4WebHostView& page = shownPage(*app);
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    const std::filesystem::path nowhere = root() / "no such folder" / "project.json";
    std::optional<HeldWorker> worker(std::in_place, &BridgeFileWork::queue);
    run(page, QStringLiteral("window.__saved = null; window.__TAURI__.core.invoke('project_save', { path: %1, project: { work: 'x' } })"
                             ".then(function () { window.__saved = 'saved'; }, function (e) { window.__saved = e.message; });")
                  .arg(QString::fromStdString(json(nowhere.string()).dump())));
    ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 1; }));
    alerts->choiceAnswers = {ChoiceAnswer::first};
    EXPECT_FALSE(app->requestQuit());
    worker->release();
    EXPECT_FALSE(waitForValue(page, QStringLiteral("window.__saved")).is_discarded());
    EXPECT_NE(waitForValue(page, QStringLiteral("window.__saved")), "saved");
    ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 0; }));
    EXPECT_TRUE(bridgeWorkDone());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(page.pageClosing());
    ASSERT_EQ(alerts->choiceRequests.size(), 1u);
    EXPECT_EQ(alerts->choiceRequests[0].question, WindowQuestion::copyUnderWay);
}

// A page whose close takes longer than the quit's limit (an autosave it
// builds for seconds) is asked about, in words that say what Quit Now drops:
// Wait lets the save land, Quit Now ends without it.
TEST_F(WebQuit, AClosePastItsLimitIsAskedAbout) {
    struct Answer {
        const char* name;
        std::deque<bool> answers; // to "not finished closing"
        const char* onDisk;
    };
    const Answer answers[] = {{"Wait", {false}, "new"}, {"Quit Now", {true}, "old"}};
    ::setenv("ORRA_TEST_PAGE_AUTOSAVE", "pagehide", 1);
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        quits = 0;
        alerts->requests.clear();
        alerts->answers = answer.answers;
        const std::filesystem::path saved = root() / (std::string(answer.name) + ".json");
        vantrel::Files::writeAtomically(saved, json{{"work", "old"}}.dump());
        auto app = launchWeb();
        OrraV4WebHostView& page = shownPage(*app);
        OrraV6ShellCoordinator& shell = *app->shellCoordinator();
        shell.closeLimitMilliseconds = 1000;
        run(page, QStringLiteral("window.work = 'new'; window.savePath = %1; window.buildMs = 4000;")
                      .arg(QString::fromStdString(json(saved.string()).dump())));
        EXPECT_FALSE(app->requestQuit());
        ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
        ASSERT_GE(alerts->requests.size(), 1u);
        EXPECT_EQ(alerts->requests[0].question, WindowQuestion::copyUnderWay);
        EXPECT_EQ(alerts->requests[0].message, "The page has not finished closing: it may still be sending a save.");
        EXPECT_EQ(alerts->requests[0].confirmTitle, "Quit Now");
        // The program's end.
        app.reset();
        BridgeFileWork::stopAll();
        EXPECT_TRUE(bridgeWorkDone());
        EXPECT_EQ(json::parse(vantrel::Files::readAll(saved)).value("work", ""), answer.onDisk);
    }
    ::unsetenv("ORRA_TEST_PAGE_AUTOSAVE");
}

// What the close could not take in is said before the end, whatever took it:
// the page's renderer ending as it builds its autosave, or the autosave's
// write failing. Quit ends; Cancel keeps the window and loads the page again.
TEST_F(WebQuit, WhatTheCloseCouldNotTakeInIsSaidBeforeTheEnd) {
    struct Row {
        const char* name;
        bool killRenderer;  // else the write fails (its folder is gone)
        bool quit;          // the answer
        const char* said;
    };
    const Row rows[] = {
        {"renderer ends, Quit", true, true, "A save the page asked for as it closed did not reach Orra Studio."},
        {"renderer ends, Cancel", true, false, "A save the page asked for as it closed did not reach Orra Studio."},
        {"write fails, Quit", false, true, "A save the page asked for as it closed could not be written."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        quits = 0;
        alerts->requests.clear();
        alerts->answers = {row.quit};
        const std::filesystem::path saved =
            row.killRenderer ? root() / "kept.json" : root() / "no such folder" / "kept.json";
        auto app = launchWeb();
        OrraV4WebHostView& page = shownPage(*app);
        OrraV6ShellCoordinator& shell = *app->shellCoordinator();
        // The page's autosave, announced as it is called, then built for seconds.
        run(page, QStringLiteral("window.addEventListener('pagehide', function () {"
                                 "  var args = { path: %1, project: { work: 'new' } };"
                                 "  window.__TAURI__.core.invoke('project_save', { toJSON: function () {"
                                 "    for (var until = Date.now() + %2; Date.now() < until;) {} return args; } });"
                                 "});")
                      .arg(QString::fromStdString(json(saved.string()).dump()))
                      .arg(row.killRenderer ? 3000 : 0));
        const auto renderer = static_cast<pid_t>(page.page()->renderProcessPid());
        EXPECT_FALSE(app->requestQuit());
        if (row.killRenderer) {
            ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 1; }));
            ::kill(renderer, SIGKILL);
        }
        ASSERT_TRUE(waitUntil([&] { return !alerts->requests.empty(); }));
        ASSERT_EQ(alerts->requests.size(), 1u);
        EXPECT_EQ(alerts->requests[0].question, WindowQuestion::changesLostAfterClosing);
        EXPECT_EQ(alerts->requests[0].message, row.said);
        EXPECT_EQ(alerts->requests[0].detail, "Its file stays as it was last saved.");
        if (row.quit) {
            EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
        } else {
            // Kept: the page comes back, its bridge with it, and a second quit ends.
            EXPECT_EQ(quits, 0);
            EXPECT_FALSE(page.pageClosing());
            EXPECT_TRUE(waitForValue(page, QStringLiteral("window.headAnswer")).is_object());
            run(page, QStringLiteral("window.__TAURI__.event.listen('x', function () {});"));
            EXPECT_TRUE(app->requestQuit() || waitUntil([&] { return quits == 1; }));
            EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
            EXPECT_EQ(alerts->requests.size(), 1u);
        }
        app.reset();
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
}

// The page's server ends while a save is on its way: the saves whose text
// still comes (the page, hidden, sends it over the channel) land, and the
// screen, which says the workspace stopped, names those that cannot (the
// page held, so its text never comes).
TEST_F(WebQuit, AServersEndLetsTheSavesOnTheirWayLandAndNamesTheRest) {
    struct Row {
        const char* name;
        bool holdPage;
        const char* onDisk;
    };
    const Row rows[] = {{"the page sends its text", false, "new"}, {"the page is held", true, "old"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path saved = root() / (std::string(row.name) + ".json");
        vantrel::Files::writeAtomically(saved, json{{"work", "old"}}.dump());
        auto app = launchWeb();
        OrraV4WebHostView& page = shownPage(*app);
        OrraV6ShellCoordinator& shell = *app->shellCoordinator();
        shell.closeLimitMilliseconds = 2000;
        const auto renderer = static_cast<pid_t>(page.page()->renderProcessPid());
        HeldServer server(*shell.phpRuntime());
        run(page, QStringLiteral("window.__TAURI__.core.invoke('project_save', { path: %1, project: { work: 'new', pad: 'x'.repeat(100000) } });")
                  .arg(QString::fromStdString(json(saved.string()).dump())));
        ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 1; }));
        if (row.holdPage) ::kill(renderer, SIGSTOP);
        server.end();
        ASSERT_TRUE(waitUntil([&] { return shell.startupError().has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 0; }));
        EXPECT_TRUE(bridgeWorkDone());
        if (row.holdPage) {
            EXPECT_TRUE(waitUntil([&] { return shell.startupError()->contains(OrraV6ShellCoordinator::droppedSavesSentence(1)); }));
            ::kill(renderer, SIGCONT);
        } else {
            EXPECT_FALSE(shell.startupError()->contains(QStringLiteral("did not reach")));
        }
        EXPECT_TRUE(shell.startupError()->startsWith(QStringLiteral("The local workspace server stopped unexpectedly. ")));
        QWidget* view = app->window().webShellView();
        EXPECT_NE(uitest::findByText<QLabel>(view, QStringLiteral("Orra Studio stopped")), nullptr);
        EXPECT_EQ(uitest::findByText<QLabel>(view, QStringLiteral("Orra Studio could not start")), nullptr);
        EXPECT_NE(uitest::findByText<QLabel>(view, *shell.startupError()), nullptr);
        if (row.holdPage) uitest::grabAndSave(app->window(), QStringLiteral("web-shell-server-died-with-a-save"));
        app.reset();
        EXPECT_EQ(json::parse(vantrel::Files::readAll(saved)).value("work", ""), row.onDisk);
    }
}


// The page's renderer killed (as when memory runs short): the window says so
// over the page, which is loaded again at the step it showed; the unsaved
// work and the save still on its way that went with it are named, and the
// quit then offers no Save that cannot happen and keeps the file as it was.
TEST_F(WebQuit, ARendererKilledIsSaidAndThePageLoadedAgain) {
    const std::filesystem::path saved = root() / "project.json";
    vantrel::Files::writeAtomically(saved, json{{"work", "old"}}.dump());
    auto app = launchWeb();
    OrraV4WebHostView& page = shownPage(*app);
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    shell.navigateToStage(QStringLiteral("l_book"));
    ASSERT_EQ(waitForValue(page, QStringLiteral("window.headAnswer && document.getElementById('step').textContent === 'l_book' ? 'l_book' : null")),
              "l_book");
    run(page, QStringLiteral("window.work = 'new'; window.savePath = %1;")
                  .arg(QString::fromStdString(json(saved.string()).dump())));
    EXPECT_TRUE(invoke(page, "set_dirty", {{"dirty", true}})["ok"]);
    {
        HeldServer server(*shell.phpRuntime());
        run(page, QStringLiteral("window.__TAURI__.core.invoke('project_save', { path: window.savePath, project: "
                                 "{ work: 'on its way', pad: 'x'.repeat(100000) } });"));
        ASSERT_TRUE(waitUntil([&] { return shell.savesUnderWay() == 1; }));
        ASSERT_GT(page.page()->renderProcessPid(), 0);
        ::kill(static_cast<pid_t>(page.page()->renderProcessPid()), SIGKILL);
        // The save that went with it is named once what the page sent has been read.
        ASSERT_TRUE(waitUntil([&] { return shell.pageNotice().has_value() && shell.pageNotice()->contains(QStringLiteral("did not reach")); }));
    }
    const QString said = OrraV6ShellCoordinator::pageEndedSentence(OrraV6ShellCoordinator::PageEnd::killed, 0, true, 1, true);
    EXPECT_EQ(*shell.pageNotice(), said);
    EXPECT_TRUE(said.contains(QStringLiteral("without the changes it had not saved")));
    EXPECT_TRUE(said.contains(QStringLiteral("did not reach Orra Studio")));
    QWidget* notice = app->window().webShellView()->pageNotice();
    EXPECT_TRUE(notice->isVisible());
    ASSERT_NE(notice->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(notice->findChild<QLabel*>()->text(), said);
    EXPECT_FALSE(shell.bridge().isDirty);
    EXPECT_EQ(shell.savesUnderWay(), 0);

    // Back at the step it showed, a page of its own again.
    EXPECT_EQ(app->window().webShellView()->webHostView(), &page);
    EXPECT_EQ(waitForValue(page, QStringLiteral("window.headAnswer && document.getElementById('step').textContent === 'l_book' ? 'l_book' : null")),
              "l_book");
    EXPECT_EQ(invoke(page, "set_dirty", {{"dirty", false}})["ok"], true);
    uitest::grabAndSave(app->window(), QStringLiteral("web-shell-page-killed"));

    EXPECT_TRUE(app->requestQuit() || waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(alerts->choiceRequests.empty());
    EXPECT_TRUE(bridgeWorkDone());
    EXPECT_EQ(json::parse(vantrel::Files::readAll(saved)).value("work", ""), "old");

    QTest::mouseClick(uitest::findByText<QPushButton>(notice, QStringLiteral("Dismiss")), Qt::LeftButton);
    EXPECT_FALSE(shell.pageNotice().has_value());
    EXPECT_FALSE(notice->isVisible());
}

// A page that ends again before its new load has finished is not loaded a
// third time: the failure screen says why, and Try Again brings it back.
TEST_F(WebQuit, ARendererThatEndsAgainBeforeItLoadsGivesTheFailureScreen) {
    auto app = launchWeb();
    OrraV4WebHostView& page = shownPage(*app);
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    EXPECT_TRUE(invoke(page, "set_dirty", {{"dirty", true}})["ok"]);
    {
        HeldServer server(*shell.phpRuntime()); // the new load cannot finish
        const qint64 first = page.page()->renderProcessPid();
        ::kill(static_cast<pid_t>(first), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return shell.pageNotice().has_value(); }));
        ASSERT_TRUE(waitUntil([&] {
            const qint64 next = page.page()->renderProcessPid();
            return next > 0 && next != first;
        }));
        ::kill(static_cast<pid_t>(page.page()->renderProcessPid()), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return shell.startupError().has_value(); }));
    }
    EXPECT_EQ(*shell.startupError(),
              OrraV6ShellCoordinator::pageEndedSentence(OrraV6ShellCoordinator::PageEnd::killed, 0, false, 0, false));
    EXPECT_TRUE(waitUntil([&] { return app->window().webShellView()->webHostView() == nullptr; }));
    QPushButton* retry = uitest::findByText<QPushButton>(app->window().webShellView(), QStringLiteral("Try Again"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
    EXPECT_TRUE(waitForValue(*app->window().webShellView()->webHostView(), QStringLiteral("window.headAnswer")).is_object());
    EXPECT_FALSE(shell.bridge().isDirty);
}


// The page with unsaved work goes with the failure screen (its server died):
// the screen says the work is lost, and the quit offers no Save that could
// not happen.
TEST_F(WebQuit, AfterTheServerDiesTheQuitOffersNoSaveThatCannotHappen) {
    auto app = launchWeb();
    OrraV4WebHostView& page = shownPage(*app);
    OrraV6ShellCoordinator& shell = *app->shellCoordinator();
    EXPECT_TRUE(invoke(page, "set_dirty", {{"dirty", true}})["ok"]);
    ::kill(static_cast<pid_t>(shell.phpRuntime()->processId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return shell.startupError().has_value(); }));
    EXPECT_EQ(shell.startupError()->toStdString(), "The local workspace server stopped unexpectedly. PHP was ended by "
                                                   "signal 9. The page's changes that were not saved are lost.");
    EXPECT_TRUE(app->requestQuit() || waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(alerts->choiceRequests.empty());
}

// What ends the page while the quit waits for its close ends the wait: the
// quit goes on, asking nothing. The renderer is held, so the close is still
// waiting for it when the end comes (as at a session's end, where every
// process is told to end at once).
TEST_F(WebQuit, AnEndOfThePageDuringItsCloseLetsTheQuitGoOn) {
    struct End {
        const char* name;
        std::function<void(OrraV6ShellCoordinator&, pid_t renderer)> happen;
    };
    const End ends[] = {
        {"its server ends",
         [](OrraV6ShellCoordinator& shell, pid_t) {
             ::kill(static_cast<pid_t>(shell.phpRuntime()->processId()), SIGKILL);
         }},
        {"its renderer ends", [](OrraV6ShellCoordinator&, pid_t renderer) { ::kill(renderer, SIGKILL); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        quits = 0;
        alerts->choiceRequests.clear();
        auto app = launchWeb();
        OrraV4WebHostView& page = shownPage(*app);
        OrraV6ShellCoordinator& shell = *app->shellCoordinator();
        const auto renderer = static_cast<pid_t>(page.page()->renderProcessPid());
        ASSERT_GT(renderer, 0);
        ::kill(renderer, SIGSTOP);
        EXPECT_FALSE(app->requestQuit());
        ASSERT_TRUE(page.pageClosing());
        end.happen(shell, renderer);
        EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
        ::kill(renderer, SIGCONT);
        EXPECT_TRUE(alerts->choiceRequests.empty());
    }
}

} // namespace web_quit_tests
