// The quit of the browser-hosted workspace keeps the page's work: it asks
// when the page has said it has unsaved work (Save being the page's own
// save) and about a save the page asked for that is still being written,
// and does what the answer says; judged by the quit and the file on disk.

#include "WebShellTestSupport.hpp"

#include "OrraStudio/bridge/BridgeFileWork.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include "VantrelCore/support/Cancellation.hpp"

#include <atomic>
#include <thread>

namespace web_quit_tests {

using namespace orra;
using namespace orra::webtest;
using nlohmann::json;

struct Row {
    const char* name;
    bool dirty;                              // the page said it has unsaved work
    bool saveUnderWay;                       // a project_save is being written at the quit
    std::vector<ChoiceAnswer> answers;       // to the questions, in order
    std::vector<WindowQuestion> asked;       // the questions asked
    bool quits;
    const char* onDisk;                      // the saved file's "work" afterwards
};

class WebQuit : public WebAppTest {};

TEST_F(WebQuit, TheQuitAsksAboutThePagesWorkAndKeepsWhatTheAnswerKeeps) {
    using Q = WindowQuestion;
    using A = ChoiceAnswer;
    const std::vector<Row> rows{
        {"clean, nothing under way", false, false, {}, {}, true, "old"},
        {"unsaved, Save", true, false, {A::first}, {Q::leaveProject}, true, "new"},
        {"unsaved, Discard", true, false, {A::second}, {Q::leaveProject}, true, "old"},
        {"unsaved, Cancel", true, false, {A::cancel}, {Q::leaveProject}, false, "old"},
        {"save under way, Finish the Save", false, true, {A::first}, {Q::copyUnderWay}, true, "under way"},
        {"save under way, Quit Without It", false, true, {A::second}, {Q::copyUnderWay}, true, "old"},
        {"save under way, Cancel", false, true, {A::cancel}, {Q::copyUnderWay}, false, "under way"},
        {"both, Finish then Save", true, true, {A::first, A::first}, {Q::copyUnderWay, Q::leaveProject}, true, "new"},
        {"both, Finish then Cancel", true, true, {A::first, A::cancel}, {Q::copyUnderWay, Q::leaveProject}, false,
         "under way"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        quits = 0;
        alerts->choiceAnswers.assign(row.answers.begin(), row.answers.end());
        alerts->choiceRequests.clear();
        const std::filesystem::path saved = root() / (std::string(row.name) + ".json");
        vantrel::Files::writeAtomically(saved, json{{"work", "old"}}.dump());

        auto app = launchWeb();
        app->window().show();
        ASSERT_TRUE(waitUntil([&] { return pageShows(*app); }));
        OrraV4WebHostView& page = *app->window().webShellView()->webHostView();
        ASSERT_TRUE(waitForValue(page, QStringLiteral("window.headAnswer")).is_object());
        OrraDesktopBridgeRouter& bridge = app->shellCoordinator()->bridge();
        run(page, QStringLiteral("window.work = 'new'; window.savePath = %1")
                      .arg(QString::fromStdString(json(saved.string()).dump())));
        if (row.dirty) {
            EXPECT_TRUE(invoke(page, "set_dirty", {{"dirty", true}})["ok"]);
            ASSERT_TRUE(bridge.isDirty);
        }

        // A save held behind a job of the bridge's worker until released, or
        // stopped as the program's end stops it.
        std::atomic<bool> release{false};
        if (row.saveUnderWay) {
            BridgeFileWork::queue([&release]() -> std::function<void()> {
                while (!release) {
                    vantrel::Cancellation::checkpoint();
                    std::this_thread::yield();
                }
                return {};
            });
            run(page, QStringLiteral("window.__TAURI__.core.invoke('project_save', { path: window.savePath, project: "
                                     "{ work: 'under way' } }).then(function () { window.heldSaved = true; })"));
            ASSERT_TRUE(waitUntil([&] { return bridge.savesUnderWay() == 1; }));
        }

        const bool quitAtOnce = app->requestQuit();
        if (row.saveUnderWay && row.answers.front() != A::second) {
            EXPECT_EQ(quits, 0);
            release = true;
            ASSERT_TRUE(waitUntil([&] { return bridge.savesUnderWay() == 0; }));
            EXPECT_EQ(waitForValue(page, QStringLiteral("window.heldSaved")), true);
        }
        ASSERT_TRUE(waitUntil([&] { return alerts->choiceRequests.size() == row.asked.size(); }));
        if (row.quits) {
            ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
        } else {
            // Whatever the page and the bridge still had to do has been done.
            BridgeFileWork::waitForAll();
            EXPECT_EQ(waitForValue(page, QStringLiteral("window.work")), "new");
            EXPECT_FALSE(quitAtOnce);
            EXPECT_EQ(quits, 0);
        }
        if (row.saveUnderWay && row.answers.front() == A::second) {
            // The program's end: the save it was told to let go is stopped.
            BridgeFileWork::stopAll();
            release = true;
        }
        BridgeFileWork::waitForAll();
        std::vector<WindowQuestion> asked;
        for (const ChoiceRequest& request : alerts->choiceRequests) asked.push_back(request.question);
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(json::parse(vantrel::Files::readAll(saved)), json({{"work", row.onDisk}}));
        if (!alerts->choiceRequests.empty()) EXPECT_FALSE(alerts->choiceRequests.front().message.empty());
        EXPECT_TRUE(alerts->choiceAnswers.empty());
    }
}

} // namespace web_quit_tests
