// Every end of a project counts every write under way, from the moment it was
// asked for: it lets the write land, waits for it off the window's thread, or
// asks in words that name every file whose change the answer lets go; and
// what it says is what a fresh window then finds on disk.
//
// The table runs every road that ends a project (kProjectEnds, one test each)
// × every write under way the writer is given (generated from the project's
// files, projectWriteFiles): each file's own write held at its rename,
// landing or failing once let go (the dataset's, a long one, held at a stop
// check instead), or failing once the road, its questions asked, looks at
// the project it opens; a Save held at each of its steps' renames, landing or
// failing, and at its dataset step's stop check; and a Save asked for again
// after a leave that did not happen (answered Cancel; Discard and the project
// moved away; Discard and the Narrix panel cancelled). Every question about
// the project is answered so that it lets go what it names (Discard, Quit
// Without Them). The road must not wait for the held write (only a quit waits
// for a write past its last stop check, as its purpose is). Once the writes
// have ended and the window has quit, a fresh window opens the project: the
// files whose state differs from what the window held before the road are
// exactly those the questions named.
//
// The waits an end does make for a write (the quit's, a leave's for its long
// write's next check) keep the window's thread going with its events: the
// write is let go only by a call posted to that thread.

#include "HeldRename.hpp"
#include "HeldStoppableWork.hpp"
#include "ProjectFileEdits.hpp"
#include "StateTestSupport.hpp"

#include "project-model/package/OrraProjectArchive.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace every_end_counts_every_write_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

std::string nameOf(ProjectEnd end) {
    switch (end) {
    case ProjectEnd::openAnother: return "openAnother";
    case ProjectEnd::reopen: return "reopen";
    case ProjectEnd::newProject: return "newProject";
    case ProjectEnd::narrixImport: return "narrixImport";
    case ProjectEnd::quit: return "quit";
    }
    return "?";
}

// Every question answered so that it lets go what it names, each kept with the project it is about.
class LettingGo : public Alerts {
public:
    struct Asked {
        WindowQuestion question;
        std::string message;
        std::string detail;
    };
    std::vector<Asked> asked;
    // The answer to the leave's question, the first time it comes (then Discard).
    std::optional<ChoiceAnswer> firstLeave;

    // Questions about work under way answered so that the quit finishes it.
    std::set<WindowQuestion> finishing;

    ChoiceAnswer choose(const ChoiceRequest& request) override {
        asked.push_back({request.question, request.message, request.detail});
        if (finishing.contains(request.question)) return ChoiceAnswer::first;
        if (request.question != WindowQuestion::leaveProject) return ChoiceAnswer::cancel;
        return firstLeave ? *std::exchange(firstLeave, std::nullopt) : ChoiceAnswer::second;
    }
    bool confirm(const ConfirmationRequest& request) override {
        asked.push_back({request.question, request.message, request.detail});
        return request.question == WindowQuestion::changesLostAfterClosing;
    }
};

// A write held failing at its rename until the road, its questions asked,
// looks on the window's thread at the project it opens: let go there, its
// failure is taken in before the switch, after every question of the road.
class HeldUntilTheSwitch {
public:
    HeldUntilTheSwitch(int writesBefore, const fs::path& opened, OrraStudioState& state) : rename_(true, writesBefore) {
        vantrel::Files::setLookFailureInjectionForTesting(
            [this, opened, &state, window = std::this_thread::get_id()](std::string_view path) {
                if (path != opened.native() || std::this_thread::get_id() != window || std::exchange(taken_, true))
                    return 0;
                rename_.release();
                state.flushAreaWrites();
                return 0;
            });
    }
    ~HeldUntilTheSwitch() { vantrel::Files::setLookFailureInjectionForTesting(nullptr); }
    HeldUntilTheSwitch(const HeldUntilTheSwitch&) = delete;
    HeldUntilTheSwitch& operator=(const HeldUntilTheSwitch&) = delete;
    bool entered() const { return rename_.entered(); }
    void release() { rename_.release(); }

private:
    HeldRename rename_;
    bool taken_ = false; // on the window's thread only
};

// How a write under way is held while the road runs.
using Hold = std::variant<std::monostate, std::unique_ptr<HeldRename>, std::unique_ptr<HeldStoppableWork>,
                          std::unique_ptr<HeldUntilTheSwitch>>;

void release(Hold& hold) {
    if (auto* rename = std::get_if<std::unique_ptr<HeldRename>>(&hold)) (*rename)->release();
    if (auto* check = std::get_if<std::unique_ptr<HeldStoppableWork>>(&hold)) (*check)->release();
    if (auto* switching = std::get_if<std::unique_ptr<HeldUntilTheSwitch>>(&hold)) (*switching)->release();
}
bool atACheck(const Hold& hold) { return std::holds_alternative<std::unique_ptr<HeldStoppableWork>>(hold); }

class EveryEndTest : public SurveyPlaceTest, public ::testing::WithParamInterface<ProjectEnd> {
public: // the rows' steps reach them through the fixture
    using StateTest::dialogs;
    void SetUp() override { StateTest::SetUp(); }

    fs::path survey() {
        const fs::path csv = root / "survey.csv";
        if (fs::exists(csv)) return csv;
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,comment\n";
        for (int r = 0; r < 12; ++r) out << r << ',' << 20 + r * 3 << ",Answer " << r << "\n";
        return csv;
    }

    // A window on the row's Survey: the survey imported, an answer coded and
    // every file edited once, all of it on disk; Other.vorra beside it.
    std::unique_ptr<OrraStudioState> surveyOnDisk(const std::string& row) {
        freshPlace(row);
        OrraProjectArchive::createEmpty(place / "Other.vorra", "Other", fixedNow());
        letting = std::make_shared<LettingGo>();
        dialogs = std::make_shared<ScriptedFileDialogs>();
        auto state = std::make_unique<OrraStudioState>(OrraStudioState::Services{
            .settings = std::make_shared<InMemorySettingsStore>(), .dialogs = dialogs, .now = fixedNow,
            .alerts = letting});
        state->openProject(package);
        state->importData(survey());
        if (!waitForImport(*state)) return nullptr;
        codeAnswer(*state, "Edit", 0);
        for (const auto& [file, edit] : edits) edit.edit(*state, 1);
        state->flushAreaWrites();
        if (state->hasChangesNotOnDisk() || !letting->asked.empty()) return nullptr;
        return state;
    }

    // Every file edited again, each write failing: the changes a Save then carries alone.
    void everyFileEditedWithItsWriteFailing(OrraStudioState& state) {
        vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
        for (const auto& [file, edit] : edits) edit.edit(state, 2);
        state.flushAreaWrites();
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }

    // The project the road opens in the window's place (none for a quit).
    std::optional<fs::path> opens(ProjectEnd end) const {
        switch (end) {
        case ProjectEnd::openAnother: return place / "Other.vorra";
        case ProjectEnd::reopen: return package;
        case ProjectEnd::newProject: return place / "New.vorra";
        case ProjectEnd::narrixImport: return place / "Coded.vorra";
        case ProjectEnd::quit: return std::nullopt;
        }
        return std::nullopt;
    }

    // Takes the road (a quit keeps whether the window may go).
    void take(ProjectEnd end, OrraStudioState& state) {
        switch (end) {
        case ProjectEnd::openAnother: state.openProjectReportingFailure(place / "Other.vorra"); return;
        case ProjectEnd::reopen: state.openProjectReportingFailure(package); return;
        case ProjectEnd::newProject:
            dialogs->saveAnswers.push_back(place / "New.vorra");
            state.newProject();
            return;
        case ProjectEnd::narrixImport:
            dialogs->openAnswers.push_back(modelTestData() / "handoff" / "Study.vqual-handoff");
            dialogs->saveAnswers.push_back(place / "Coded.vorra");
            state.importNarrixHandoff();
            return;
        case ProjectEnd::quit: quit = state.confirmQuitting(); return;
        }
    }

    // The files each question about Survey named as staying as last saved.
    std::set<std::string> namedFiles() const {
        std::set<std::string> named;
        for (const auto& asked : letting->asked) {
            if (asked.question != WindowQuestion::leaveProject &&
                asked.question != WindowQuestion::changesLostAfterClosing)
                continue;
            if (asked.message.find("Survey") == std::string::npos) continue;
            for (const auto& [file, edit] : edits)
                if (asked.detail.find(edit.named) != std::string::npos) named.insert(file);
        }
        return named;
    }

    const std::map<std::string, FileEdit> edits = editsByFile();
    std::shared_ptr<LettingGo> letting;
    std::optional<bool> quit;
};

// A write under way, started on a window whose every change is on disk: its name and how it starts.
struct UnderWay {
    std::string name;
    std::function<Hold(EveryEndTest&, OrraStudioState&)> start;
};

} // namespace

TEST_P(EveryEndTest, NamesEveryFileWhoseChangeItLetsGoAndWaitsForNoWrite) {
    const ProjectEnd end = GetParam();
    const auto& files = OrraStudioState::projectWriteFiles();
    std::vector<UnderWay> underWay;

    // Each file's own write: held at its rename, landing or failing; a long one at a stop check.
    for (const auto& file : files) {
        const std::string name = file.file.generic_string();
        if (file.growsWithData) {
            underWay.push_back({name + "'s write, at a stop check", [name](EveryEndTest& test, OrraStudioState& state) {
                                    Hold hold = std::make_unique<HeldStoppableWork>();
                                    test.edits.at(name).edit(state, 2);
                                    return hold;
                                }});
            continue;
        }
        // A write made at once on the window's thread while nothing waits is no write under way.
        if (!editsByFile().at(name).queued) continue;
        for (const bool fails : {false, true})
            underWay.push_back({name + "'s write, " + (fails ? "failing" : "landing"),
                                [name, fails](EveryEndTest& test, OrraStudioState& state) {
                                    const FileEdit& edit = test.edits.at(name);
                                    Hold hold = std::make_unique<HeldRename>(fails, edit.writesBefore);
                                    edit.edit(state, 2);
                                    return hold;
                                }});
        // Its failure taken in after the road asked, before it opens another project.
        if (end != ProjectEnd::quit)
            underWay.push_back({name + "'s write, failing once the road has asked",
                                [name, end](EveryEndTest& test, OrraStudioState& state) {
                                    const FileEdit& edit = test.edits.at(name);
                                    Hold hold =
                                        std::make_unique<HeldUntilTheSwitch>(edit.writesBefore, *test.opens(end), state);
                                    edit.edit(state, 2);
                                    return hold;
                                }});
    }
    // A Save carrying a change of every file (each own write failed), held at
    // each of its steps' renames, landing or failing, and in its dataset
    // step at a stop check.
    for (const auto& file : files)
        for (const bool fails : {false, true})
            underWay.push_back({"a Save at its " + file.file.generic_string() + " step, " +
                                    (fails ? "failing" : "landing"),
                                [step = file.saveStep, fails](EveryEndTest& test, OrraStudioState& state) {
                                    test.everyFileEditedWithItsWriteFailing(state);
                                    Hold hold = std::make_unique<HeldRename>(fails, step);
                                    state.saveProject();
                                    return hold;
                                }});
    underWay.push_back({"a Save in its dataset step, at a stop check", [](EveryEndTest& test, OrraStudioState& state) {
                            test.everyFileEditedWithItsWriteFailing(state);
                            Hold hold = std::make_unique<HeldStoppableWork>();
                            state.saveProject();
                            return hold;
                        }});
    // A Save asked for again after a leave that did not happen: the dataset's
    // write held at a stop check, a coding and a Save queued behind it, the
    // leave stopping them all, then not leaving. The Save asked for again
    // carries the dataset and the coding; it is held in its dataset step.
    struct NoLeave {
        const char* name;
        ChoiceAnswer answer;
        std::function<void(EveryEndTest&, OrraStudioState&)> road;
    };
    for (const NoLeave& first :
         {NoLeave{"answered Cancel", ChoiceAnswer::cancel,
                  [](EveryEndTest& test, OrraStudioState& state) {
                      state.openProjectReportingFailure(test.place / "Other.vorra");
                  }},
          NoLeave{"Discard, the project moved away", ChoiceAnswer::second,
                  [](EveryEndTest& test, OrraStudioState& state) {
                      state.openProjectReportingFailure(test.place / "Moved.vorra");
                  }},
          NoLeave{"Discard, the Narrix panel cancelled", ChoiceAnswer::second,
                  [](EveryEndTest& test, OrraStudioState& state) {
                      test.dialogs->openAnswers.push_back(std::nullopt);
                      state.importNarrixHandoff();
                  }}})
        underWay.push_back({std::string("a Save asked for again after a leave that did not happen (") + first.name +
                                ")",
                            [first](EveryEndTest& test, OrraStudioState& state) {
                                Hold hold = std::make_unique<HeldStoppableWork>();
                                test.edits.at("data/dataset.json").edit(state, 2);
                                codeAnswer(state, "Edit", 3);
                                state.saveProject();
                                test.letting->firstLeave = first.answer;
                                first.road(test, state);
                                EXPECT_TRUE(waitForImport(state));
                                EXPECT_EQ(state.projectURL(), test.package);
                                const std::set<std::string> named = test.namedFiles();
                                EXPECT_TRUE(named.contains("data/dataset.json") &&
                                            named.contains("qual/workspace.json"))
                                    << "the first leave's question";
                                test.letting->asked.clear();
                                return hold;
                            }});

    int row = 0;
    for (const UnderWay& way : underWay) {
        SCOPED_TRACE(nameOf(end) + " / " + way.name);
        auto state = surveyOnDisk("row " + std::to_string(row++));
        ASSERT_TRUE(state);
        quit.reset();
        Hold hold = way.start(*this, *state);
        if (auto* rename = std::get_if<std::unique_ptr<HeldRename>>(&hold))
            ASSERT_TRUE(waitUntil([&] { return (*rename)->entered(); }));
        if (auto* check = std::get_if<std::unique_ptr<HeldStoppableWork>>(&hold))
            ASSERT_TRUE(waitUntil([&] { return (*check)->entered(); }));
        if (auto* switching = std::get_if<std::unique_ptr<HeldUntilTheSwitch>>(&hold))
            ASSERT_TRUE(waitUntil([&] { return (*switching)->entered(); }, kWaitLimitMilliseconds));
        const auto held = heldByFile(*state, edits);

        // A quit waits for a write past its last stop check, on purpose: it is let go first.
        if (end == ProjectEnd::quit && !atACheck(hold)) release(hold);
        {
            ReleasedIfStillHeld watchdog([&] { release(hold); });
            take(end, *state);
            EXPECT_FALSE(watchdog.released()) << "the road waited for the write under way";
            watchdog.stop();
        }
        // A write held until the switch is let go there, also on a road that ends on its worker.
        if (!std::holds_alternative<std::unique_ptr<HeldUntilTheSwitch>>(hold)) release(hold);
        if (!quit) {
            ASSERT_TRUE(waitForImport(*state));
            release(hold);
            state->flushAreaWrites();
            // What the window still holds goes: the quit asks about what it lets go.
            quit = state->confirmQuitting();
        }
        EXPECT_TRUE(*quit) << "every question was answered letting go";
        state.reset();
        hold = std::monostate{};

        auto fresh = makeState();
        fresh->openProject(package);
        EXPECT_EQ(fresh->projectURL(), package) << fresh->statusMessage().value_or("");
        std::set<std::string> differ;
        for (const auto& [file, found] : heldByFile(*fresh, edits))
            if (found != held.at(file)) differ.insert(file);
        std::string asked;
        for (const auto& question : letting->asked) asked += "\n  " + question.message + " " + question.detail;
        EXPECT_EQ(differ, namedFiles()) << "what the questions named is not what the disk lacks; asked:" << asked;
    }
}

// The leave's question names what stays as last saved in one sentence, its
// verb agreeing with what it names: one file, one named as many, several.
TEST_F(EveryEndTest, TheQuestionSaysWhatStaysAsLastSavedInOneSentence) {
    struct Row {
        std::vector<std::string> failing;
        const char* says;
    };
    int row = 0;
    for (const Row& r : {Row{{"qual/workspace.json"}, "the qualitative workspace stays as last saved."},
                         Row{{"report/workspace.json"}, "the report settings stay as last saved."},
                         Row{{"qual/workspace.json", "report/workspace.json"},
                             "the qualitative workspace and the report settings stay as last saved."}}) {
        SCOPED_TRACE(r.says);
        auto state = surveyOnDisk("sentence " + std::to_string(row++));
        ASSERT_TRUE(state);
        vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "rename"; });
        for (const std::string& file : r.failing) edits.at(file).edit(*state, 2);
        state->flushAreaWrites();
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        letting->firstLeave = ChoiceAnswer::cancel;
        EXPECT_FALSE(state->confirmLeavingProject());
        ASSERT_EQ(letting->asked.size(), 1u);
        EXPECT_EQ(letting->asked[0].message, "Some changes to Survey could not be saved.");
        EXPECT_EQ(letting->asked[0].detail, std::string("They are not in the project's files: ") + r.says +
                                                " Save a copy of the project to keep them, or discard them.");
    }
}

// Every wait an end makes for a write keeps the window's thread going with
// its events: the write it waits for is let go only by a call posted to that
// thread before the road, so a road that held the thread would wait until the
// watchdog let go. Rows: the quit's wait for a Save in its unstoppable steps
// and for a coding's write, a leave's wait for a long write past its last
// stop check, and the quit's waits for a copy and a field package it was
// answered to finish. Each ends as it would have without the wait.
TEST_F(EveryEndTest, EveryWaitForAWriteKeepsTheWindowAnswering) {
    struct Wait {
        const char* name;
        // Starts the write the road waits for, held; its hold.
        std::function<Hold(EveryEndTest&, OrraStudioState&)> start;
        std::function<void(EveryEndTest&, OrraStudioState&)> road;
        std::vector<WindowQuestion> asks; // answered so that the quit finishes the work
    };
    const auto quits = [](EveryEndTest& test, OrraStudioState& state) { test.quit = state.confirmQuitting(); };
    const std::vector<Wait> waits{
        {"the quit, a Save in its qualitative workspace's step",
         [](EveryEndTest&, OrraStudioState& state) {
             codeAnswer(state, "Edit", 3);
             state.flushAreaWrites();
             const auto& files = OrraStudioState::projectWriteFiles();
             const auto qual = std::ranges::find(files, fs::path("qual/workspace.json"),
                                                 &OrraStudioState::ProjectWriteFile::file);
             Hold hold = std::make_unique<HeldRename>(false, qual->saveStep);
             state.saveProject();
             return hold;
         },
         quits, {}},
        {"the quit, a coding's write",
         [](EveryEndTest&, OrraStudioState& state) {
             Hold hold = std::make_unique<HeldRename>(false, 0);
             codeAnswer(state, "Edit", 3);
             return hold;
         },
         quits, {}},
        {"a leave, the dataset's write past its last stop check",
         [](EveryEndTest& test, OrraStudioState& state) {
             Hold hold = std::make_unique<HeldRename>(false, 0);
             test.edits.at("data/dataset.json").edit(state, 2);
             return hold;
         },
         [](EveryEndTest& test, OrraStudioState& state) {
             state.openProjectReportingFailure(test.place / "Other.vorra"); // small: opened at once
             EXPECT_EQ(state.projectURL(), test.place / "Other.vorra");
             test.quit = state.confirmQuitting();
         },
         {}},
        {"the quit's Finish the Copy",
         [](EveryEndTest& test, OrraStudioState& state) {
             Hold hold = std::make_unique<HeldStoppableWork>();
             test.dialogs->saveAnswers.push_back(test.place / "Copy.vorra");
             EXPECT_TRUE(state.saveProjectCopy());
             return hold;
         },
         quits, {WindowQuestion::copyUnderWay}},
        {"the quit's Finish Saving of a field package",
         [](EveryEndTest& test, OrraStudioState& state) {
             Hold hold = std::make_unique<HeldStoppableWork>();
             test.dialogs->saveAnswers.push_back(test.place / "crews.vorrafield");
             state.saveFieldPackage();
             return hold;
         },
         quits, {WindowQuestion::packageUnderWay}},
    };
    int row = 0;
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.name);
        auto state = surveyOnDisk("wait " + std::to_string(row++));
        ASSERT_TRUE(state);
        quit.reset();
        letting->finishing = {wait.asks.begin(), wait.asks.end()};
        Hold hold = wait.start(*this, *state);
        ASSERT_TRUE(waitUntil(
            [&] {
                if (auto* rename = std::get_if<std::unique_ptr<HeldRename>>(&hold)) return (*rename)->entered();
                return std::get<std::unique_ptr<HeldStoppableWork>>(hold)->entered();
            },
            kWaitLimitMilliseconds));
        const auto held = heldByFile(*state, edits);
        bool letGoByTheWindow = false;
        QTimer::singleShot(0, state.get(), [&] {
            letGoByTheWindow = true;
            release(hold);
        });
        {
            ReleasedIfStillHeld watchdog([&] { release(hold); });
            wait.road(*this, *state);
            watchdog.stop();
            if (watchdog.released()) {
                ADD_FAILURE() << "the road held the window's thread while it waited";
            } else {
                EXPECT_TRUE(letGoByTheWindow) << "the road ended without waiting for the write";
            }
        }
        EXPECT_TRUE(quit.value_or(false)) << "the quit did not go on once the write had landed";
        std::vector<WindowQuestion> asked;
        for (const auto& question : letting->asked) asked.push_back(question.question);
        EXPECT_EQ(asked, wait.asks);
        state.reset();
        hold = std::monostate{};

        auto fresh = makeState();
        fresh->openProject(package);
        EXPECT_EQ(heldByFile(*fresh, edits), held) << "what the window held is not on disk";
        if (std::ranges::find(wait.asks, WindowQuestion::copyUnderWay) != wait.asks.end()) {
            EXPECT_TRUE(fs::exists(place / "Copy.vorra" / "manifest.json")) << "the copy finished is not there";
        }
        if (std::ranges::find(wait.asks, WindowQuestion::packageUnderWay) != wait.asks.end()) {
            EXPECT_TRUE(fs::exists(place / "crews.vorrafield")) << "the package finished is not there";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, EveryEndTest, ::testing::ValuesIn(kProjectEnds),
                         [](const ::testing::TestParamInfo<ProjectEnd>& info) { return nameOf(info.param); });

} // namespace every_end_counts_every_write_tests
