// Whatever the researcher answers, and whatever the step after the answer
// then does (done, a panel cancelled, a place refused, a path that names no
// project, a bad bundle, a later question cancelled, a kill), what is on disk
// plus what the window marks unsaved is what the researcher did: every coding
// on the answer it was made on, nothing the window called saved dropped.
//
// The table runs every road that asks the window's questions, with a dataset
// write, a copy, a field draft and a package save under way, every answer to
// each question it asks and every way the step after it ends; then reopens
// and compares with what was done. It covers every question the state lists
// (kWindowQuestions) with each of its answers, so a question added there
// fails it until it has its rows.

#include "AnotherAccount.hpp"
#include "HeldRename.hpp"
#include "HeldStoppableWork.hpp"
#include "RowsAndCodings.hpp"
#include "StateTestSupport.hpp"

#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/StoppedChild.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QScopeGuard>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace every_answer_kept_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// Questions answered in order as scripted; before the answer to the question
// at a given place (0 the first) the action given for it runs.
class AlertsActingAt : public ScriptedAlerts {
public:
    std::map<std::size_t, std::function<void()>> before;
    ChoiceAnswer choose(const ChoiceRequest& request) override {
        if (const auto found = before.find(choiceRequests.size()); found != before.end()) found->second();
        return ScriptedAlerts::choose(request);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> asked;
        for (const auto& request : choiceRequests) asked.push_back(request.message);
        return asked;
    }
};

// Each question answered by its name (none scripted: Cancel); the first time
// a question comes, the action given for it runs before its answer. Every
// question asked is kept with its answer.
class AnswersByQuestion : public Alerts {
public:
    std::map<WindowQuestion, ChoiceAnswer> choices;
    std::map<WindowQuestion, bool> confirms;
    std::map<WindowQuestion, std::function<void()>> before;
    std::vector<std::pair<WindowQuestion, int>> asked; // the question and its answer (a confirmation: 0 yes, 2 no)
    std::map<WindowQuestion, std::string> said;        // the latest message of each question

    ChoiceAnswer choose(const ChoiceRequest& request) override {
        runBefore(request.question);
        const auto found = choices.find(request.question);
        const ChoiceAnswer answer = found == choices.end() ? ChoiceAnswer::cancel : found->second;
        asked.emplace_back(request.question, static_cast<int>(answer));
        said[request.question] = request.message;
        return answer;
    }
    bool confirm(const ConfirmationRequest& request) override {
        runBefore(request.question);
        const auto found = confirms.find(request.question);
        const bool answer = found != confirms.end() && found->second;
        asked.emplace_back(request.question, answer ? 0 : 2);
        return answer;
    }
    bool wasAsked(WindowQuestion question) const {
        return std::ranges::any_of(asked, [&](const auto& entry) { return entry.first == question; });
    }

private:
    void runBefore(WindowQuestion question) {
        if (const auto found = before.find(question); found != before.end()) std::exchange(found->second, {})();
    }
};

std::string nameOf(WindowQuestion question) {
    switch (question) {
    case WindowQuestion::replaceData: return "replace the data";
    case WindowQuestion::fieldStudyInProgress: return "the field study in progress";
    case WindowQuestion::heldElsewhere: return "open in another window";
    case WindowQuestion::leaveProject: return "leave the project";
    case WindowQuestion::copyUnderWay: return "a copy under way";
    case WindowQuestion::packageUnderWay: return "a package under way";
    case WindowQuestion::draftBehind: return "the draft behind";
    case WindowQuestion::changesLostAfterClosing: return "changes lost after closing";
    case WindowQuestion::heldDraftsNotKept: return "held drafts not kept";
    }
    return "?";
}

// The answers each question offers: a confirmation yes or no, a choice its three.
std::vector<int> answersOf(WindowQuestion question) {
    return question == WindowQuestion::replaceData || question == WindowQuestion::changesLostAfterClosing
               ? std::vector<int>{0, 2}
               : std::vector<int>{0, 1, 2};
}

class EveryAnswerKeptTest : public SurveyPlaceTest {
public: // the table's steps reach them through the fixture
    using StateTest::dialogs;
    std::shared_ptr<AnswersByQuestion> answers;
    // Every question asked in the test, with each answer given to it.
    std::map<WindowQuestion, std::set<int>> answered;

    void SetUp() override {
        StateTest::SetUp();
        fresh("first");
    }

    // A row's own folder, and its own questions and panels.
    void fresh(const std::string& name) {
        freshPlace(name);
        answers = std::make_shared<AnswersByQuestion>();
        dialogs = std::make_shared<ScriptedFileDialogs>();
    }
    // A window on the row's settings, asking through `answers`.
    std::unique_ptr<OrraStudioState> window() {
        return std::make_unique<OrraStudioState>(
            OrraStudioState::Services{.settings = std::make_shared<QSettingsStore>(ini),
                                      .dialogs = dialogs,
                                      .now = fixedNow,
                                      .alerts = answers});
    }
    void keepWhatWasAsked() {
        for (const auto& [question, answer] : answers->asked) answered[question].insert(answer);
    }

    // A survey whose answers name their row and file, so a coding shows the answer it sits on.
    fs::path survey(int rows) {
        const fs::path csv = root / ("survey-" + std::to_string(rows) + ".csv");
        if (fs::exists(csv)) return csv;
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,comment\n";
        for (int r = 0; r < rows; ++r) out << r << ',' << 20 + r % 40 << ",Answer " << r << " of " << rows << "\n";
        return csv;
    }

    // A project as the invariant compares it: its rows, and its codings as "code@row:answer".
    static RowsAndCodings stateOf(const vantrel::ImportedDataset& data, const OrraQualWorkspace& qual) {
        RowsAndCodings found{data.rowCount(), {}};
        const auto column = data.columnIndex("comment");
        for (const auto& application : qual.applications) {
            const auto named = std::ranges::find(qual.codes, application.codeID, &OrraQualCode::id);
            const auto row = static_cast<std::size_t>(application.response.rowIndex);
            const std::string answer =
                column && row < data.rowCount() ? std::string(data.rows[row][*column]) : std::string("no answer");
            found.codings.insert((named != qual.codes.end() ? named->name : std::string("?")) + "@" +
                                 std::to_string(row) + ":" + answer);
        }
        return found;
    }

    static RowsAndCodings onDisk(const fs::path& project) {
        const auto data = OrraProjectDatasetStore::load(project);
        const auto qual = OrraQualWorkspaceStore::load(project);
        return stateOf(data ? *data : OrraStudioState::emptyDataset(), qual ? *qual : OrraQualWorkspace{});
    }
    RowsAndCodings onDisk() const { return onDisk(package); }
    static RowsAndCodings inWindow(const OrraStudioState& state) {
        return stateOf(state.dataset(), state.qualWorkspaceStorage());
    }

    // The field study in the draft, as its title and media.
    static std::function<void(OrraFieldWorkspace&)> study(const std::string& title,
                                                          std::vector<OrraFieldMediaFile> media) {
        return [title, media](OrraFieldWorkspace& workspace) {
            workspace.study.title = title;
            workspace.mediaFiles = media;
        };
    }
    // Recordings of the given sizes in KiB: new media make the draft's write a long one.
    static std::vector<OrraFieldMediaFile> recordings(std::size_t kibibytes) {
        return {{"a.m4a", std::string(64 << 10, 'a')}, {"b.m4a", std::string(kibibytes << 10, 'b')}};
    }

    // The survey of 12 rows with participant 5's answer coded, on disk, and the
    // draft "Kept" in place: what the window starts from.
    std::unique_ptr<OrraStudioState> surveyOnDisk(std::function<std::unique_ptr<OrraStudioState>()> make = {}) {
        auto state = make ? make() : window();
        state->openProject(package);
        state->importData(survey(12));
        codeAnswer(*state, "Old", 5);
        state->updateFieldWorkspace(study("Kept", recordings(0)));
        state->flushAreaWrites();
        return state;
    }
    // The draft as the next start finds it.
    std::string nextStartsDraft() { return window()->fieldWorkspaceStorage().study.title; }

    const RowsAndCodings before{12, {"Old@5:Answer 5 of 12"}};
    const RowsAndCodings changed{
        40, {"New@30:Answer 30 of 40", "New@5:Answer 5 of 40", "Old@5:Answer 5 of 40"}};
    // A change that failed to reach the disk: the coding of row 30.
    const RowsAndCodings changedBut30{40, {"New@5:Answer 5 of 40", "Old@5:Answer 5 of 40"}};
};

// What is not on disk when the project is asked to go: a long write of it
// stopped (its dataset's, with the codings made on the new rows), or a write
// that failed.
enum class Unsaved { stopped, failed };

// Holds every long write at its first stop check until released, as
// HeldStoppableWork does. In a child to be killed, every write seam and stop
// check after the release is a point: at the chosen one the child tells
// `ready` and waits to be killed there.
class HeldWork {
public:
    explicit HeldWork(int killAt = -1, int ready = -1) : killAt_(killAt), ready_(ready) {
        vantrel::Cancellation::setCheckpointProbeForTesting([this](std::string_view) { check(); });
        if (killAt_ >= 0)
            vantrel::Files::setWriteFailureInjectionForTesting([this](std::string_view) {
                point();
                return false;
            });
    }
    ~HeldWork() {
        released_ = true;
        vantrel::Cancellation::setCheckpointProbeForTesting({});
        if (killAt_ >= 0) vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;
    bool entered() const { return entered_; }
    void release() { released_ = true; }

private:
    void check() {
        if (released_) {
            point();
            return;
        }
        if (!vantrel::Cancellation::current().stop_possible()) return;
        entered_ = true;
        while (!released_ && !vantrel::Cancellation::requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void point() {
        if (killAt_ < 0 || !released_ || points_++ != killAt_) return;
        (void)::write(ready_, "k", 1);
        waitToBeKilled();
    }
    const int killAt_;
    const int ready_;
    std::atomic<int> points_{0};
    std::atomic<bool> entered_{false};
    std::atomic<bool> released_{false};
};

// The work under way as the question comes, and how it started.
struct UnderWay {
    std::optional<HeldWork> held; // the long writes held at their first check until released
    bool package = false;         // a Save package under way
};

// ---- leaving the project ----

// The step after the leave's answer, and how it ends.
struct LeaveEnding {
    const char* name;
    // Runs the road whose question is the leave's (the panels answered as the ending says).
    std::function<void(EveryAnswerKeptTest&, OrraStudioState&)> go;
    bool leaves;           // the open project is replaced
    bool packageFits = true; // a package save may be under way (the Narrix import needs the worker it runs on)
};

// How the researcher answers the leave question, with the copy's own panel.
struct LeaveAnswer {
    const char* name;
    ChoiceAnswer answer;
    std::optional<fs::path> copyAt(const fs::path& place) const {
        if (std::string_view(name) == "Save a copy") return place / "Left copy.vorra";
        if (std::string_view(name) == "Save a copy, refused") return place / "Other.vorra"; // already there
        return std::nullopt;                                                                // cancelled
    }
    bool agrees() const {
        return std::string_view(name) == "Save a copy" || std::string_view(name) == "Discard";
    }
};

} // namespace

// The issue's own road: a new file's write under way, Import from Narrix,
// Discard, the bundle panel cancelled. The window keeps the new data and its
// codings; what it then holds reaches the disk, and a restart has it.
TEST_F(EveryAnswerKeptTest, ALeaveThatDoesNotHappenAfterDiscardKeepsTheChanges) {
    auto acting = std::make_shared<AlertsActingAt>();
    alerts = acting;
    RowsAndCodings held;
    {
        auto state = surveyOnDisk([&] { return makeStateOn(ini); });
        ASSERT_EQ(onDisk(), before);
        HeldStoppableWork holding;
        acting->answers = {true}; // replace the data with its coded answer
        state->importData(survey(40));
        codeAnswer(*state, "New", 5);
        codeAnswer(*state, "New", 30);
        ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
        acting->choiceAnswers = {ChoiceAnswer::second}; // Discard
        acting->before[0] = [&] { holding.release(); };
        dialogs->openAnswers = {std::nullopt}; // the bundle panel cancelled
        state->importNarrixHandoff();
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(acting->choiceRequests.size(), 1u);
        EXPECT_EQ(acting->choiceRequests[0].message, "Some changes to Survey are not saved yet.");
        EXPECT_EQ(state->projectURL(), package);
        codeAnswer(*state, "New", 35);
        held = inWindow(*state);
        EXPECT_EQ(held.rows, 40u);
        state->flushAreaWrites();
        acting->choiceRequests.clear();
        acting->choiceAnswers = {ChoiceAnswer::cancel};
        // Everything is on disk by now, or the quit asks.
        if (!state->confirmQuitting()) {
            ADD_FAILURE() << "the quit asked: " << acting->choiceRequests.front().message;
            acting->choiceAnswers = {ChoiceAnswer::second};
            EXPECT_TRUE(state->confirmQuitting());
        }
    }
    EXPECT_EQ(onDisk(), held) << "the next open is not what the window held";
}

// A quit with a project write and a field draft write both under way: whatever
// the project's question is answered, the draft's question is asked, and its
// answer holds for the draft.
TEST_F(EveryAnswerKeptTest, TheQuitsProjectAnswerLeavesTheFieldDraftToItsOwnQuestion) {
    for (const ChoiceAnswer project : {ChoiceAnswer::first, ChoiceAnswer::second})
        for (const ChoiceAnswer draft : {ChoiceAnswer::first, ChoiceAnswer::second}) {
            SCOPED_TRACE("project answered " + std::to_string(static_cast<int>(project)) + ", draft answered " +
                         std::to_string(static_cast<int>(draft)));
            fresh("project " + std::to_string(static_cast<int>(project)) + " draft " +
                  std::to_string(static_cast<int>(draft)));
            auto acting = std::make_shared<AlertsActingAt>();
            alerts = acting;
            auto state = surveyOnDisk([&] { return makeStateOn(ini); });
            {
                HeldStoppableWork holding;
                acting->answers = {true};
                state->importData(survey(40));
                codeAnswer(*state, "New", 5);
                codeAnswer(*state, "New", 30);
                state->updateFieldWorkspace(study("Grown", recordings(512)));
                ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
                acting->before[0] = [&] { holding.release(); };
                acting->choiceAnswers = {project, draft};
                dialogs->saveAnswers = {place / "Copy.vorra"};
                EXPECT_TRUE(state->confirmQuitting());
                EXPECT_EQ(acting->messages(),
                          (std::vector<std::string>{"Some changes to Survey are not saved yet.",
                                                    "Your latest field study edits are not in the local draft yet."}));
                state.reset();
            }
            EXPECT_EQ(onDisk(), before);
            if (project == ChoiceAnswer::first) EXPECT_EQ(onDisk(place / "Copy.vorra"), changed);
            EXPECT_EQ(nextStartsDraft(), draft == ChoiceAnswer::first ? "Grown" : "Kept");
        }
}

// A Save package a quit stopped ("Quit Without It") and then taken back (Cancel
// at the project's question) is written again: the package at its name, and
// the field status says so.
TEST_F(EveryAnswerKeptTest, APackageSaveStoppedByAQuitTakenBackIsWrittenAgain) {
    auto acting = std::make_shared<AlertsActingAt>();
    alerts = acting;
    auto state = surveyOnDisk([&] { return makeStateOn(ini); });
    const fs::path saved = place / "crews.vorrafield";
    {
        HeldStoppableWork holding;
        acting->answers = {true};
        state->importData(survey(40));
        codeAnswer(*state, "New", 5);
        dialogs->saveAnswers = {saved};
        state->saveFieldPackage();
        ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
        // Let go once the package's answer stopped it, so what is asked for again runs.
        acting->before[1] = [&] { holding.release(); };
        acting->choiceAnswers = {ChoiceAnswer::second, ChoiceAnswer::cancel}; // Quit Without It, then Cancel
        EXPECT_FALSE(state->confirmQuitting());
        ASSERT_EQ(acting->messages(),
                  (std::vector<std::string>{"The field study package is still being saved as crews.vorrafield.",
                                            "Some changes to Survey are not saved yet."}));
    }
    ASSERT_TRUE(waitForImport(*state));
    state->flushAreaWrites();
    EXPECT_EQ(state->fieldStatusMessage(), "Saved package: crews.vorrafield");
    ASSERT_TRUE(fs::exists(saved)) << "the package asked for is gone without a word";
    EXPECT_EQ(VorraFieldArchive::readPackage(saved).study.title, "Kept");
    EXPECT_EQ(onDisk(), inWindow(*state)) << "the project's stopped writes were not asked for again";
}

// A copy a quit stopped ("Quit Without It") and then taken back (Cancel at
// the project's question) is written again as it was at its click, whatever
// the window holds by then: another file imported over it and coded.
TEST_F(EveryAnswerKeptTest, ACopyStoppedByAQuitTakenBackIsWrittenAsItWasAtItsClick) {
    auto acting = std::make_shared<AlertsActingAt>();
    alerts = acting;
    auto state = surveyOnDisk([&] { return makeStateOn(ini); });
    const fs::path backup = place / "Backup.vorra";
    RowsAndCodings atTheClick;
    {
        HeldStoppableWork holding;
        dialogs->saveAnswers = {backup};
        ASSERT_TRUE(state->saveProjectCopy());
        atTheClick = inWindow(*state);
        ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
        acting->answers = {true}; // the new file replaces the coded data
        state->importData(survey(40));
        ASSERT_TRUE(waitForImport(*state));
        codeAnswer(*state, "New", 5);
        // Let go once the copy's answer stopped it, so what is asked for again runs.
        acting->before[1] = [&] { holding.release(); };
        acting->choiceAnswers = {ChoiceAnswer::second, ChoiceAnswer::cancel}; // Quit Without It, then Cancel
        EXPECT_FALSE(state->confirmQuitting());
        ASSERT_EQ(acting->messages(), (std::vector<std::string>{"A copy is still being saved as Backup.vorra.",
                                                                "Some changes to Survey are not saved yet."}));
    }
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved a copy as Backup.vorra.");
    ASSERT_TRUE(fs::exists(backup)) << "the copy asked for is gone without a word";
    EXPECT_EQ(onDisk(backup), atTheClick) << "the copy is not the project as it was at its click";
    EXPECT_EQ(onDisk(), inWindow(*state)) << "the project's stopped writes were not asked for again";
}

TEST_F(EveryAnswerKeptTest, EveryQuestionEveryAnswerEveryEndingKeepsWhatWasDone) {
    // ---- the work under way as a question comes ----

    // The window's change not on disk (the new file coded), then a copy, a
    // draft edit with a recording and a package save, each under way.
    const auto startChanges = [&](OrraStudioState& state, Unsaved unsaved, UnderWay& way, bool withPackage) {
        answers->confirms[WindowQuestion::replaceData] = true; // the new file replaces the coded data
        if (unsaved == Unsaved::stopped && !way.held) way.held.emplace();
        state.importData(survey(40));
        codeAnswer(state, "New", 5);
        if (unsaved == Unsaved::failed) {
            state.flushAreaWrites();
            vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
            codeAnswer(state, "New", 30);
            state.flushAreaWrites();
            vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
            ASSERT_TRUE(state.hasChangesNotOnDisk());
        } else {
            codeAnswer(state, "New", 30);
            ASSERT_TRUE(waitUntil([&] { return way.held->entered(); }));
        }
        dialogs->saveAnswers.push_back(place / "Copy.vorra");
        ASSERT_TRUE(state.saveProjectCopy());
        state.updateFieldWorkspace(study("Grown", recordings(16)));
        if (withPackage) {
            dialogs->saveAnswers.push_back(place / "crews.vorrafield");
            state.saveFieldPackage();
            way.package = true;
        }
        answers->asked.clear(); // the import's question belongs to its own rows
    };
    // What went on beside the question ends as asked: the copy, the draft and the package are whole.
    const auto besideDone = [&](OrraStudioState* state, const UnderWay& way) {
        EXPECT_EQ(onDisk(place / "Copy.vorra"), changed) << "the copy under way";
        if (way.package) {
            ASSERT_TRUE(fs::exists(place / "crews.vorrafield")) << "the package under way";
            EXPECT_EQ(VorraFieldArchive::readPackage(place / "crews.vorrafield").study.title, "Grown");
            if (state) EXPECT_EQ(state->fieldStatusMessage(), "Saved package: crews.vorrafield");
        }
        if (state) state->flushAreaWrites();
        EXPECT_EQ(nextStartsDraft(), "Grown") << "the draft under way";
    };

    // ---- the leave: every road, every answer, every ending ----

    const auto otherProject = [](EveryAnswerKeptTest& test) {
        const fs::path other = test.place / "Other.vorra";
        if (!fs::exists(other)) OrraProjectArchive::createEmpty(other, "Other", fixedNow());
        return other;
    };
    // The project another window holds.
    std::unique_ptr<OrraStudioState> holder;
    const auto heldElsewhere = [&](EveryAnswerKeptTest& test) {
        const fs::path held = test.place / "Held.vorra";
        OrraProjectArchive::createEmpty(held, "Held", fixedNow());
        holder = std::make_unique<OrraStudioState>(OrraStudioState::Services{
            .settings = std::make_shared<InMemorySettingsStore>(), .dialogs = dialogs, .now = fixedNow,
            .alerts = std::make_shared<CancellingAlerts>()});
        holder->openProject(held);
        return held;
    };
    const auto openRoad = [](std::function<fs::path(EveryAnswerKeptTest&)> target) {
        return [target](EveryAnswerKeptTest& test, OrraStudioState& state) {
            state.openProjectReportingFailure(target(test));
            ASSERT_TRUE(waitForImport(state));
        };
    };
    const auto heldRoad = [&](ChoiceAnswer held, std::optional<std::string> copyName) {
        return [&, held, copyName](EveryAnswerKeptTest& test, OrraStudioState& state) {
            const fs::path target = heldElsewhere(test);
            test.answers->choices[WindowQuestion::heldElsewhere] = held;
            if (held == ChoiceAnswer::first)
                test.dialogs->saveAnswers.push_back(copyName ? std::optional(test.place / *copyName) : std::nullopt);
            state.openProjectReportingFailure(target);
            ASSERT_TRUE(waitForImport(state));
        };
    };
    using Destination = std::function<std::optional<fs::path>(EveryAnswerKeptTest&)>;
    const auto narrixRoad = [](std::optional<fs::path> bundle, Destination at) {
        return [bundle, at](EveryAnswerKeptTest& test, OrraStudioState& state) {
            test.dialogs->openAnswers.push_back(bundle);
            if (bundle) test.dialogs->saveAnswers.push_back(at(test));
            state.importNarrixHandoff();
            ASSERT_TRUE(waitForImport(state));
        };
    };
    const fs::path bundle = modelTestData() / "handoff" / "Study.vqual-handoff";
    const std::vector<LeaveEnding> endings = {
        {"open: done", openRoad(otherProject), true},
        {"open: a recent project that was moved",
         openRoad([](auto& test) { return test.place / "Moved.vorra"; }),
         false},
        {"open: a folder that is no project",
         openRoad([](auto& test) {
             fs::create_directories(test.place / "Folder.vorra");
             return test.place / "Folder.vorra";
         }),
         false},
        {"open: held elsewhere, Cancel", heldRoad(ChoiceAnswer::cancel, std::nullopt), false},
        {"open: held elsewhere, Open Read-Only", heldRoad(ChoiceAnswer::second, std::nullopt), true},
        {"open: held elsewhere, Open a Copy", heldRoad(ChoiceAnswer::first, "Held copy.vorra"), true},
        {"open: held elsewhere, Open a Copy, panel cancelled", heldRoad(ChoiceAnswer::first, std::nullopt), false},
        {"open: held elsewhere, Open a Copy, location refused", heldRoad(ChoiceAnswer::first, "Other.vorra"), false},
        {"New Project: done",
         [](EveryAnswerKeptTest& test, OrraStudioState& state) {
             test.dialogs->saveAnswers.push_front(test.place / "New.vorra");
             state.newProject();
             ASSERT_TRUE(waitForImport(state));
         },
         true},
        {"New Project: location refused",
         [](EveryAnswerKeptTest& test, OrraStudioState& state) {
             vantrel::Files::writeAtomically(test.place / "Taken.vorra", "a file");
             test.dialogs->saveAnswers.push_front(test.place / "Taken.vorra");
             state.newProject();
             ASSERT_TRUE(waitForImport(state));
         },
         false},
        {"Narrix: done", narrixRoad(bundle, [](auto& test) { return std::optional(test.place / "Coded.vorra"); }), true,
         false},
        {"Narrix: bundle panel cancelled", narrixRoad(std::nullopt, {}), false, false},
        {"Narrix: project panel cancelled", narrixRoad(bundle, [](auto&) { return std::optional<fs::path>(); }), false,
         false},
        {"Narrix: location refused", narrixRoad(bundle, [](auto& test) { return std::optional(test.package); }), false,
         false},
        {"Narrix: bad bundle",
         narrixRoad(modelTestData() / "handoff" / "errors" / "version-3.vqual-handoff",
                    [](auto& test) { return std::optional(test.place / "Coded.vorra"); }),
         false, false},
    };
    const std::vector<LeaveAnswer> leaveAnswers = {{"Save a copy", ChoiceAnswer::first},
                                                   {"Save a copy, panel cancelled", ChoiceAnswer::first},
                                                   {"Save a copy, refused", ChoiceAnswer::first},
                                                   {"Discard", ChoiceAnswer::second},
                                                   {"Cancel", ChoiceAnswer::cancel}};
    int row = 0;
    for (const Unsaved unsaved : {Unsaved::stopped, Unsaved::failed})
        for (const LeaveAnswer& answer : leaveAnswers)
            for (const LeaveEnding& ending : endings) {
                // An answer that keeps the project ends the road at the question: one ending says it all.
                if (!answer.agrees() && &ending != &endings.front()) continue;
                const std::string name = std::string(unsaved == Unsaved::stopped ? "stopped" : "failed") + " / " +
                                         answer.name + " / " + ending.name;
                SCOPED_TRACE(name);
                fresh("leave " + std::to_string(row++));
                holder.reset();
                auto state = surveyOnDisk();
                otherProject(*this); // where a refused copy would go
                UnderWay way;
                startChanges(*state, unsaved, way, ending.packageFits);
                const RowsAndCodings atQuestion = inWindow(*state);
                answers->choices[WindowQuestion::leaveProject] = answer.answer;
                answers->before[WindowQuestion::leaveProject] = [&] {
                    if (way.held) way.held->release();
                };
                if (answer.answer == ChoiceAnswer::first) dialogs->saveAnswers.push_front(answer.copyAt(place));
                ending.go(*this, *state);
                state->flushAreaWrites();
                keepWhatWasAsked();
                ASSERT_TRUE(answers->wasAsked(WindowQuestion::leaveProject));
                const bool left = answer.agrees() && ending.leaves;
                EXPECT_EQ(state->projectURL() != package, left) << state->statusMessage().value_or("");
                if (answer.copyAt(place) && std::string_view(answer.name) == "Save a copy")
                    EXPECT_EQ(onDisk(place / "Left copy.vorra"), atQuestion) << "the copy the answer made";
                besideDone(state.get(), way);
                if (left) {
                    // The answer holds: the project as last saved whole.
                    EXPECT_EQ(onDisk(), unsaved == Unsaved::stopped ? before : changedBut30);
                    continue;
                }
                // Not left: a Cancel. The changes stay the project's, asked for again or still said unsaved.
                EXPECT_EQ(inWindow(*state), atQuestion);
                EXPECT_TRUE(state->isDirty());
                EXPECT_EQ(state->hasChangesNotOnDisk(), unsaved == Unsaved::failed);
                codeAnswer(*state, "New", 35); // rewrites the codings, a failed write's included
                const RowsAndCodings held = inWindow(*state);
                state->flushAreaWrites();
                EXPECT_FALSE(state->hasChangesNotOnDisk());
                answers->asked.clear();
                EXPECT_TRUE(state->confirmQuitting()) << "the quit asked about what is on disk";
                EXPECT_THAT(answers->asked, ::testing::IsEmpty());
                state.reset();
                EXPECT_EQ(onDisk(), held) << "the next open is not what the window held";
            }
    holder.reset();

    // ---- the quit: every answer to each of its questions, every later question cancelled ----

    // Answers in the order the quit asks: copy, package, project, draft. A
    // Cancel (or a copy the project's answer could not make) ends the questions.
    struct QuitAnswers {
        ChoiceAnswer copy, package;
        LeaveAnswer project;
        ChoiceAnswer draft;
    };
    const auto label = [](ChoiceAnswer answer) {
        return answer == ChoiceAnswer::first ? "finish" : answer == ChoiceAnswer::second ? "without" : "Cancel";
    };
    std::vector<QuitAnswers> quits;
    std::set<std::string> seen;
    for (ChoiceAnswer copy : {ChoiceAnswer::first, ChoiceAnswer::second, ChoiceAnswer::cancel})
        for (ChoiceAnswer pkg : {ChoiceAnswer::first, ChoiceAnswer::second, ChoiceAnswer::cancel})
            for (const LeaveAnswer& project : leaveAnswers)
                for (ChoiceAnswer draft : {ChoiceAnswer::first, ChoiceAnswer::second, ChoiceAnswer::cancel}) {
                    // What comes after an answer that keeps the window is never asked: one row for it.
                    std::string answered = label(copy);
                    if (copy != ChoiceAnswer::cancel) answered += std::string(" ") + label(pkg);
                    if (copy != ChoiceAnswer::cancel && pkg != ChoiceAnswer::cancel) {
                        answered += std::string(" ") + project.name;
                        if (project.agrees()) answered += std::string(" ") + label(draft);
                    }
                    if (seen.insert(answered).second) quits.push_back({copy, pkg, project, draft});
                }
    for (const QuitAnswers& q : quits) {
        const std::string name = std::string("quit: copy ") + label(q.copy) + ", package " + label(q.package) +
                                 ", project " + q.project.name + ", draft " + label(q.draft);
        SCOPED_TRACE(name);
        fresh("quit " + std::to_string(row++));
        auto state = surveyOnDisk();
        otherProject(*this);
        UnderWay way;
        startChanges(*state, Unsaved::stopped, way, true);
        answers->choices = {{WindowQuestion::copyUnderWay, q.copy},
                            {WindowQuestion::packageUnderWay, q.package},
                            {WindowQuestion::leaveProject, q.project.answer},
                            {WindowQuestion::draftBehind, q.draft}};
        // A finish waits for the work it names: it runs on.
        for (const WindowQuestion finishing : {WindowQuestion::copyUnderWay, WindowQuestion::packageUnderWay})
            if (answers->choices[finishing] == ChoiceAnswer::first)
                answers->before[finishing] = [&] { way.held->release(); };
        if (q.project.answer == ChoiceAnswer::first) dialogs->saveAnswers.push_back(q.project.copyAt(place));
        const bool quit = state->confirmQuitting();
        keepWhatWasAsked();
        const auto answerTo = [&](WindowQuestion question) -> std::optional<ChoiceAnswer> {
            if (!answers->wasAsked(question)) return std::nullopt;
            return answers->choices[question];
        };
        const bool copyAsked = answers->wasAsked(WindowQuestion::copyUnderWay);
        EXPECT_TRUE(copyAsked) << "the copy under way was not asked about";
        const auto project = answerTo(WindowQuestion::leaveProject);
        const bool leftCopyMade = project == ChoiceAnswer::first && std::string_view(q.project.name) == "Save a copy";
        if (!quit) {
            // Taken back: everything asked for is done after all, whatever was answered on the way.
            way.held.reset();
            ASSERT_TRUE(waitForImport(*state));
            state->flushAreaWrites();
            besideDone(state.get(), way);
            EXPECT_EQ(onDisk(), inWindow(*state));
            EXPECT_EQ(inWindow(*state), changed);
            EXPECT_FALSE(state->hasChangesNotOnDisk());
            if (leftCopyMade) EXPECT_EQ(onDisk(place / "Left copy.vorra"), changed);
            continue;
        }
        state.reset();
        way.held.reset();
        // Each work under way as its answer said; one not asked about had ended, whole.
        const auto copyAnswer = answerTo(WindowQuestion::copyUnderWay);
        if (copyAnswer == ChoiceAnswer::second) EXPECT_FALSE(fs::exists(place / "Copy.vorra"));
        else EXPECT_EQ(onDisk(place / "Copy.vorra"), changed);
        const auto packageAnswer = answerTo(WindowQuestion::packageUnderWay);
        if (packageAnswer == ChoiceAnswer::second && q.copy != ChoiceAnswer::first) {
            EXPECT_FALSE(fs::exists(place / "crews.vorrafield"));
        } else if (packageAnswer == ChoiceAnswer::second) {
            // The copy's finish let every held write run on, the package's
            // too: it may land before its stop does, and is then whole.
            if (fs::exists(place / "crews.vorrafield"))
                EXPECT_EQ(VorraFieldArchive::readPackage(place / "crews.vorrafield").study.title, "Grown");
        } else {
            ASSERT_TRUE(fs::exists(place / "crews.vorrafield"));
            EXPECT_EQ(VorraFieldArchive::readPackage(place / "crews.vorrafield").study.title, "Grown");
        }
        EXPECT_EQ(onDisk(), project ? before : changed);
        if (leftCopyMade) EXPECT_EQ(onDisk(place / "Left copy.vorra"), changed);
        EXPECT_EQ(nextStartsDraft(), answerTo(WindowQuestion::draftBehind) == ChoiceAnswer::second ? "Kept" : "Grown");
    }

    // ---- replacing the data: the import's question ----

    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace the data" : "keep the data");
        fresh("replace " + std::to_string(row++));
        auto state = surveyOnDisk();
        answers->confirms[WindowQuestion::replaceData] = replace;
        state->importDataInBackground(survey(40));
        ASSERT_TRUE(waitForImport(*state));
        codeAnswer(*state, "New", 5);
        state->flushAreaWrites();
        keepWhatWasAsked();
        EXPECT_TRUE(answers->wasAsked(WindowQuestion::replaceData));
        EXPECT_EQ(inWindow(*state).rows, replace ? 40u : 12u);
        EXPECT_EQ(onDisk(), inWindow(*state));
    }

    // ---- the field study in progress: Start New and Open package ----

    const fs::path otherStudy = root / "other.vorrafield";
    {
        OrraFieldWorkspace other = OrraFieldWorkspace::makeDefault(fixedNow());
        other.study.title = "Opened";
        VorraFieldArchive::writePackage(other, otherStudy);
    }
    for (const bool opens : {false, true})
        for (const ChoiceAnswer answer : {ChoiceAnswer::first, ChoiceAnswer::second, ChoiceAnswer::cancel}) {
            SCOPED_TRACE(std::string(opens ? "open package, " : "start new, ") + label(answer));
            fresh("field " + std::to_string(row++));
            auto state = window();
            state->updateFieldWorkspace(study("In progress", recordings(0)));
            answers->choices[WindowQuestion::fieldStudyInProgress] = answer;
            if (opens) state->openFieldPackage(otherStudy);
            else state->startNewFieldStudy();
            ASSERT_TRUE(waitForImport(*state));
            state->flushAreaWrites();
            keepWhatWasAsked();
            EXPECT_TRUE(answers->wasAsked(WindowQuestion::fieldStudyInProgress));
            const std::string replaced = opens ? "Opened" : "Untitled Mixed Methods Study";
            const std::string held = answer == ChoiceAnswer::second ? replaced : "In progress";
            EXPECT_EQ(state->fieldWorkspaceStorage().study.title, held);
            state.reset();
            EXPECT_EQ(nextStartsDraft(), held);
        }

    // ---- a switch whose read comes after an edit that was never asked about ----
    // A reopen's read waits on the worker for the writes under way; an edit
    // made meanwhile has its write fail with them, so the read is made again.
    // A Narrix import of a project with nothing unsaved asks nothing; an edit
    // made while the bundle is read has its write fail. Either switch asks
    // about the change not on disk, as every switch does, and each answer holds.
    const auto failRenames = [](bool fail) {
        vantrel::Files::setWriteFailureInjectionForTesting(
            fail ? std::function<bool(std::string_view)>([](std::string_view step) { return step == "rename"; })
                 : nullptr);
    };
    for (const bool reopen : {true, false})
        for (const LeaveAnswer& answer : leaveAnswers) {
            SCOPED_TRACE(std::string(reopen ? "a reopen read again after an edit during its read"
                                            : "a Narrix import with an edit while the bundle was read") +
                         ", its write failed / " + answer.name);
            fresh("edited during " + std::to_string(row++));
            auto state = surveyOnDisk();
            otherProject(*this);
            std::optional<HeldWork> held(std::in_place);
            const auto failingNoMore = qScopeGuard([&] { failRenames(false); });
            if (reopen) {
                answers->confirms[WindowQuestion::replaceData] = true;
                state->importData(survey(40));
                codeAnswer(*state, "New", 5);
                codeAnswer(*state, "New", 30);
                ASSERT_TRUE(waitUntil([&] { return held->entered(); }));
                answers->asked.clear();
                ASSERT_TRUE(state->openProjectReportingFailure(package)); // its read waits for the writes
                failRenames(true);
                codeAnswer(*state, "New", 35); // its write fails once the writes it waits behind do
            } else {
                dialogs->openAnswers.push_back(bundle);
                dialogs->saveAnswers.push_back(place / "Coded.vorra");
                state->importNarrixHandoff();
                ASSERT_TRUE(waitUntil([&] { return held->entered(); })); // the bundle is being read
                EXPECT_THAT(answers->asked, ::testing::IsEmpty());
                failRenames(true);
                codeAnswer(*state, "New", 7);
                state->flushAreaWrites();
                failRenames(false);
                ASSERT_TRUE(state->hasChangesNotOnDisk());
            }
            const RowsAndCodings atQuestion = inWindow(*state);
            answers->choices[WindowQuestion::leaveProject] = answer.answer;
            answers->before[WindowQuestion::leaveProject] = [&] { failRenames(false); };
            if (answer.answer == ChoiceAnswer::first) dialogs->saveAnswers.push_back(answer.copyAt(place));
            held->release();
            ASSERT_TRUE(waitForImport(*state));
            failRenames(false);
            state->flushAreaWrites();
            keepWhatWasAsked();
            EXPECT_TRUE(answers->wasAsked(WindowQuestion::leaveProject)) << "the change not on disk was not asked about";
            if (std::string_view(answer.name) == "Save a copy")
                EXPECT_EQ(onDisk(place / "Left copy.vorra"), atQuestion) << "the copy the answer made";
            if (!reopen) EXPECT_TRUE(fs::exists(place / "Coded.vorra")) << "the package made stays";
            const fs::path switchedTo = reopen ? package : place / "Coded.vorra";
            EXPECT_EQ(state->projectURL(), answer.agrees() ? switchedTo : package);
            if (answer.agrees()) {
                // Switched: the project as its files hold it.
                EXPECT_EQ(inWindow(*state), onDisk(switchedTo));
                if (reopen) EXPECT_EQ(onDisk(), before) << "every write of the changes failed";
                EXPECT_FALSE(state->hasChangesNotOnDisk());
                continue;
            }
            // Not switched: the changes stay the window's, said unsaved, until a save of them lands.
            if (!reopen) EXPECT_EQ(state->statusMessage(), "Made Coded.vorra with its data; it was not opened.");
            EXPECT_EQ(inWindow(*state), atQuestion);
            EXPECT_TRUE(state->isDirty());
            EXPECT_TRUE(state->hasChangesNotOnDisk());
            state->saveProject();
            const RowsAndCodings kept = inWindow(*state);
            state->flushAreaWrites();
            EXPECT_FALSE(state->hasChangesNotOnDisk()) << state->statusMessage().value_or("");
            answers->asked.clear();
            EXPECT_TRUE(state->confirmQuitting());
            EXPECT_THAT(answers->asked, ::testing::IsEmpty());
            state.reset();
            EXPECT_EQ(onDisk(), kept) << "the next open is not what the window held";
        }

    // ---- the draft's question at a quit after its write failed ----
    // A draft that could not be stored is tried again by the quit; when the
    // store still refuses it, the quit asks as for a stopped one.
    struct DraftFailure {
        const char* name;
        bool storeTakesItAgain; // the quit's try lands
        ChoiceAnswer answer;
    };
    for (const DraftFailure& f : {DraftFailure{"the store takes it again", true, ChoiceAnswer::cancel},
                                  DraftFailure{"still refused, Finish the Draft", false, ChoiceAnswer::first},
                                  DraftFailure{"still refused, Discard", false, ChoiceAnswer::second},
                                  DraftFailure{"still refused, Cancel", false, ChoiceAnswer::cancel}}) {
        SCOPED_TRACE(std::string("a draft write that failed / ") + f.name);
        fresh("draft failed " + std::to_string(row++));
        auto state = window();
        state->updateFieldWorkspace(study("Kept", recordings(0)));
        state->flushAreaWrites();
        failRenames(true);
        const auto failingNoMore = qScopeGuard([&] { failRenames(false); });
        state->updateFieldWorkspace(study("Grown", recordings(16)));
        state->flushAreaWrites();
        ASSERT_TRUE(state->fieldStatusIsFailure());
        if (f.storeTakesItAgain) failRenames(false);
        answers->choices[WindowQuestion::draftBehind] = f.answer;
        const bool quit = state->confirmQuitting();
        keepWhatWasAsked();
        failRenames(false);
        EXPECT_EQ(answers->wasAsked(WindowQuestion::draftBehind), !f.storeTakesItAgain);
        EXPECT_EQ(quit, f.storeTakesItAgain || f.answer == ChoiceAnswer::second);
        if (!quit) {
            // The window stays, saying the draft is not saved; the next quit's try lands.
            EXPECT_TRUE(state->fieldStatusIsFailure());
            answers->asked.clear();
            EXPECT_TRUE(state->confirmQuitting());
            EXPECT_THAT(answers->asked, ::testing::IsEmpty());
        }
        state.reset();
        EXPECT_EQ(nextStartsDraft(), f.answer == ChoiceAnswer::second ? "Kept" : "Grown");
    }

    // ---- the draft's question at a quit when another window keeps the draft ----
    // The edits made in the second window are in no draft: its quit asks, and
    // only a package keeps them.
    struct HeldDraftAnswer {
        const char* name;
        ChoiceAnswer answer;
        std::optional<fs::path> package; // the package panel's answer
    };
    for (const HeldDraftAnswer& h :
         {HeldDraftAnswer{"Save Package", ChoiceAnswer::first, fs::path("second.vorrafield")},
          HeldDraftAnswer{"Save Package, panel cancelled", ChoiceAnswer::first, std::nullopt},
          HeldDraftAnswer{"Discard", ChoiceAnswer::second, std::nullopt},
          HeldDraftAnswer{"Cancel", ChoiceAnswer::cancel, std::nullopt}}) {
        SCOPED_TRACE(std::string("the draft kept by another window / ") + h.name);
        fresh("draft elsewhere " + std::to_string(row++));
        auto first = window();
        first->updateFieldWorkspace(study("Kept", recordings(0)));
        first->flushAreaWrites();
        auto second = window();
        second->updateFieldWorkspace(study("Edited in the second", recordings(16)));
        second->flushAreaWrites();
        answers->choices[WindowQuestion::draftBehind] = h.answer;
        const fs::path saved = place / "second.vorrafield";
        if (h.answer == ChoiceAnswer::first) dialogs->saveAnswers.push_back(h.package ? place / *h.package : h.package);
        const bool quit = second->confirmQuitting();
        keepWhatWasAsked();
        EXPECT_TRUE(answers->wasAsked(WindowQuestion::draftBehind)) << "the second window's edits were dropped unasked";
        EXPECT_EQ(quit, h.answer == ChoiceAnswer::second || h.package.has_value());
        EXPECT_EQ(fs::exists(saved), h.package.has_value());
        if (h.package) {
            EXPECT_EQ(VorraFieldArchive::readPackage(saved).study.title, "Edited in the second");
            // Saved as a package, the study is asked about no more.
            answers->asked.clear();
            EXPECT_TRUE(second->confirmQuitting());
            EXPECT_THAT(answers->asked, ::testing::IsEmpty());
        }
        second.reset();
        first.reset();
        EXPECT_EQ(nextStartsDraft(), "Kept") << "the first window's draft is the one kept";
    }

    // ---- a kill after each answer of the leave and the quit ----
    // The window is killed as the step after the answer runs (at a write seam
    // or stop check once answered): what is on disk is the project as last
    // saved whole or as the window held it, and a copy is whole or absent.
    if (AnotherAccount::childMayStartThreads()) {
        struct Killed {
            const char* name;
            std::function<void(EveryAnswerKeptTest&, OrraStudioState&)> go;
        };
        const std::vector<Killed> killed = {
            {"leave: Discard, then the Narrix bundle panel cancelled",
             [](EveryAnswerKeptTest& test, OrraStudioState& state) {
                 test.answers->choices[WindowQuestion::leaveProject] = ChoiceAnswer::second;
                 test.dialogs->openAnswers.push_back(std::nullopt);
                 state.importNarrixHandoff();
             }},
            {"leave: Save a copy, then open another",
             [](EveryAnswerKeptTest& test, OrraStudioState& state) {
                 test.answers->choices[WindowQuestion::leaveProject] = ChoiceAnswer::first;
                 test.dialogs->saveAnswers.push_front(test.place / "Left copy.vorra");
                 state.openProjectReportingFailure(test.place / "Other.vorra");
             }},
            {"leave: Cancel", [](EveryAnswerKeptTest& test, OrraStudioState& state) {
                 state.openProjectReportingFailure(test.place / "Other.vorra");
             }},
            {"quit: copy without, project Discard, draft Cancel",
             [](EveryAnswerKeptTest& test, OrraStudioState& state) {
                 test.answers->choices = {{WindowQuestion::copyUnderWay, ChoiceAnswer::second},
                                          {WindowQuestion::leaveProject, ChoiceAnswer::second},
                                          {WindowQuestion::draftBehind, ChoiceAnswer::cancel}};
                 state.confirmQuitting();
             }},
        };
        // The points killed at: the first ones, then ever further apart, to the step's end.
        for (const Killed& k : killed)
            for (int at = 0;; at = at * 2 + 1) {
                SCOPED_TRACE(std::string(k.name) + ", killed at point " + std::to_string(at));
                fresh("kill " + std::to_string(row++));
                otherProject(*this);
                const StoppedChild child = forkStoppedChild([&](int ready) {
                    auto state = surveyOnDisk();
                    UnderWay way;
                    way.held.emplace(at, ready);
                    startChanges(*state, Unsaved::stopped, way, false);
                    for (const WindowQuestion question : kWindowQuestions)
                        answers->before[question] = [&] { way.held->release(); };
                    k.go(*this, *state);
                    (void)waitForImport(*state);
                    state->flushAreaWrites();
                    (void)::write(ready, "d", 1); // the step ended before the point
                    waitToBeKilled();
                });
                ASSERT_GT(child.pid, 0);
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
                // The dataset's write lands before the codings made on its rows: a kill between leaves the new
                // rows with the codings of before; every coding on disk is one the window held on that answer.
                const RowsAndCodings found = onDisk();
                const RowsAndCodings& of = found.rows == before.rows ? before : changed;
                EXPECT_TRUE((found.rows == before.rows || found.rows == changed.rows) &&
                            std::ranges::includes(of.codings, found.codings))
                    << found;
                for (const fs::path& made : {place / "Left copy.vorra", place / "Copy.vorra"})
                    if (fs::exists(made)) EXPECT_EQ(onDisk(made), changed) << made;
                if (child.said == 'd') break;
                ASSERT_LT(at, 4000) << "the step never ends";
            }
    }

    // ---- a quit after a leave whose handed-on write failed ----
    // The coding's write, handed on by the leave, fails once the other
    // project is open. The quit asks; Cancel keeps the window, and Survey's
    // next open says what failed; a second quit asks again.
    for (const bool quitWithout : {true, false}) {
        SCOPED_TRACE(quitWithout ? "a handed-on write failed / Quit Without Them" : "a handed-on write failed / Cancel");
        fresh("failed after leaving " + std::to_string(row++));
        auto state = surveyOnDisk();
        const fs::path other = otherProject(*this);
        state->addCode("New", "");
        state->flushAreaWrites();
        {
            HeldRename held(true, 0); // the coding's rename, failing once let go
            codeAnswer(*state, "New", 7);
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            ASSERT_TRUE(state->openProjectReportingFailure(other));
            ASSERT_EQ(state->projectURL(), other);
            held.release();
            state->flushAreaWrites();
        }
        answers->asked.clear();
        answers->confirms[WindowQuestion::changesLostAfterClosing] = quitWithout;
        EXPECT_EQ(state->confirmQuitting(), quitWithout);
        keepWhatWasAsked();
        ASSERT_TRUE(answers->wasAsked(WindowQuestion::changesLostAfterClosing)) << "the lost coding was not asked about";
        if (!quitWithout) {
            state->openProjectReportingFailure(package);
            ASSERT_TRUE(waitForImport(*state));
            EXPECT_TRUE(state->statusMessage().value_or("").starts_with(
                "Opened Survey. Some changes to Survey could not be saved after it was closed: "))
                << state->statusMessage().value_or("");
            answers->asked.clear();
            EXPECT_TRUE(state->confirmQuitting()) << "said at the open, the failure is asked about no more";
            EXPECT_THAT(answers->asked, ::testing::IsEmpty());
        }
        state.reset();
        EXPECT_EQ(onDisk(), before) << "the coding whose write failed is on disk after all";
        EXPECT_EQ(OrraQualWorkspaceStore::load(package)->codes.size(), 2u) << "the code added before is not";
    }

    // ---- the held drafts' question at a quit after their settings write failed ----
    // What a card holds that no button may store lives in the settings; a
    // write of it that failed is tried again by the quit, and when the
    // settings still refuse it the quit asks, as for the field draft. A card
    // emptied after its text was kept is such a write too: the settings
    // still hold the erased text, which the next start would show again.
    struct HeldFailure {
        const char* name;
        bool emptied;             // the card's text was kept, then erased
        bool settingsTakeItAgain; // the quit's try lands
        ChoiceAnswer answer;
    };
    for (const bool emptied : {false, true})
        for (const HeldFailure& f : {HeldFailure{"the settings take it again", emptied, true, ChoiceAnswer::cancel},
                                     HeldFailure{"still refused, Try Again", emptied, false, ChoiceAnswer::first},
                                     HeldFailure{"still refused, Discard", emptied, false, ChoiceAnswer::second},
                                     HeldFailure{"still refused, Cancel", emptied, false, ChoiceAnswer::cancel}}) {
            SCOPED_TRACE(std::string("held drafts not kept / ") + (f.emptied ? "card emptied / " : "") + f.name);
            fresh("held failed " + std::to_string(row++));
            const auto heldText = [&](OrraStudioState& state) {
                const DraftEditors::Fields* held = state.drafts().heldBy({"Add code", ""});
                return held ? held->at("text") : std::string("(nothing)");
            };
            auto state = window();
            state->openProject(package);
            auto text = std::make_shared<std::string>("Waiting times");
            const auto listed =
                state->drafts().add({.name = "Add code",
                                     .hasDraft = [text] { return !text->empty(); },
                                     .held = [text]() -> std::optional<DraftEditors::Fields> {
                                         if (text->empty()) return std::nullopt;
                                         return DraftEditors::Fields{{"name", ""}, {"text", *text}};
                                     }});
            if (f.emptied) {
                // Kept, then erased from the card while the settings refuse the write.
                state->setSelection(OrraStudioScreen::report);
                state->flushAreaWrites();
                text->clear();
            }
            failRenames(true);
            const auto failingNoMore = qScopeGuard([&] { failRenames(false); });
            state->setSelection(state->selection() == OrraStudioScreen::report ? OrraStudioScreen::overview
                                                                                : OrraStudioScreen::report);
            state->flushAreaWrites();
            ASSERT_EQ(state->statusMessage(), std::string(OrraStudioState::kHeldDraftsNotKept));
            if (f.settingsTakeItAgain) failRenames(false);
            answers->choices[WindowQuestion::heldDraftsNotKept] = f.answer;
            answers->said.clear();
            const bool quit = state->confirmQuitting();
            keepWhatWasAsked();
            if (quit) {
                // The window's close that ends the quit asks nothing more, the settings still refusing.
                const auto asked = std::exchange(answers->asked, {});
                EXPECT_TRUE(state->confirmQuitting());
                EXPECT_THAT(answers->asked, ::testing::IsEmpty()) << "asked again at the window's close";
                answers->asked = asked;
            }
            failRenames(false);
            EXPECT_EQ(answers->wasAsked(WindowQuestion::heldDraftsNotKept), !f.settingsTakeItAgain);
            if (!f.settingsTakeItAgain)
                EXPECT_EQ(answers->said[WindowQuestion::heldDraftsNotKept],
                          f.emptied ? "The unsaved changes erased from the cards are still kept for the next start."
                                    : "The unsaved changes in Add code are not kept for the next start.");
            EXPECT_EQ(quit, f.settingsTakeItAgain || f.answer == ChoiceAnswer::second);
            if (!quit) {
                // The window stays, saying the text is not kept; the next quit's try lands.
                EXPECT_EQ(state->statusMessage(), std::string(OrraStudioState::kHeldDraftsNotKept));
                answers->asked.clear();
                EXPECT_TRUE(state->confirmQuitting());
                EXPECT_THAT(answers->asked, ::testing::IsEmpty());
            }
            state.reset();
            auto next = window();
            next->openProject(package);
            // Quit without the write: the settings hold what they held before (the erased text, or nothing).
            const bool writeDropped = f.answer == ChoiceAnswer::second && !f.settingsTakeItAgain;
            EXPECT_EQ(heldText(*next), writeDropped == f.emptied ? "Waiting times" : "(nothing)");
        }

    // ---- every question the window asks, with each of its answers ----
    for (const WindowQuestion question : kWindowQuestions) {
        std::vector<int> given(answered[question].begin(), answered[question].end());
        EXPECT_EQ(given, answersOf(question)) << nameOf(question) << ": not every answer has its rows";
    }
}

} // namespace every_answer_kept_tests
