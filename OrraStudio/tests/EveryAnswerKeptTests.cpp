// Whatever the researcher answers, and whatever the step after the answer
// then does (done, a panel cancelled, a place refused, a later question
// cancelled, a kill), what is on disk plus what the window marks unsaved is
// what the researcher did: every coding on the answer it was made on, nothing
// the window called saved dropped.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace every_answer_kept_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// A project as the invariant compares it: its rows, and its codings as "code@row:answer".
struct ProjectState {
    std::size_t rows = 0;
    std::set<std::string> codings;
    bool operator==(const ProjectState&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ProjectState& state) {
        out << state.rows << " rows, codings";
        for (const auto& coding : state.codings) out << " " << coding;
        return out;
    }
};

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

class EveryAnswerKeptTest : public StateTest {
protected:
    fs::path package;
    QString ini;

    void SetUp() override {
        StateTest::SetUp();
        package = root / "Survey.vorra";
        OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
        ini = QString::fromStdString((root / "settings.ini").string());
    }

    // A survey whose answers name their row and file, so a coding shows the answer it sits on.
    fs::path survey(int rows) {
        const fs::path csv = root / ("survey-" + std::to_string(rows) + ".csv");
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,comment\n";
        for (int r = 0; r < rows; ++r) out << r << ',' << 20 + r % 40 << ",Answer " << r << " of " << rows << "\n";
        return csv;
    }

    static void code(OrraStudioState& state, const std::string& name, std::int64_t row) {
        const auto& codes = state.qualWorkspaceStorage().codes;
        if (std::ranges::find(codes, name, &OrraQualCode::name) == codes.end()) state.addCode(name, "");
        const auto found = std::ranges::find(state.qualWorkspaceStorage().codes, name, &OrraQualCode::name);
        state.toggleCode(found->id, OrraQualResponseRef{row, "comment"});
    }

    static ProjectState stateOf(const vantrel::ImportedDataset& data, const OrraQualWorkspace& qual) {
        ProjectState found{data.rowCount(), {}};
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

    // The field study in the draft, as its title and media.
    static std::function<void(OrraFieldWorkspace&)> study(const std::string& title,
                                                          std::vector<OrraFieldMediaFile> media) {
        return [title, media](OrraFieldWorkspace& workspace) {
            workspace.study.title = title;
            workspace.mediaFiles = media;
        };
    }
    static std::vector<OrraFieldMediaFile> recordings(int megabytes) {
        return {{"a.m4a", std::string(1 << 20, 'a')}, {"b.m4a", std::string(megabytes << 20, 'b')}};
    }

    // The survey of 12 rows with participant 5's answer coded, on disk, and the
    // draft "Kept" in place: what the window starts from.
    std::unique_ptr<OrraStudioState> surveyOnDisk() {
        auto state = makeStateOn(ini);
        state->openProject(package);
        state->importData(survey(12));
        code(*state, "Old", 5);
        state->updateFieldWorkspace(study("Kept", recordings(0)));
        state->flushAreaWrites();
        return state;
    }
    // A new file replaces the data and two of its answers are coded: its write
    // is under way (held at its first stop check by the caller's holder).
    void newFileCoded(OrraStudioState& state) {
        alerts->answers.push_back(true); // replace the data with its coded answer
        state.importData(survey(40));
        code(state, "New", 5);
        code(state, "New", 30);
    }
    // The draft as the next start finds it.
    std::string nextStartsDraft() { return makeStateOn(ini)->fieldWorkspaceStorage().study.title; }

    ProjectState onDisk() const {
        const auto data = OrraProjectDatasetStore::load(package);
        const auto qual = OrraQualWorkspaceStore::load(package);
        return stateOf(data ? *data : OrraStudioState::emptyDataset(), qual ? *qual : OrraQualWorkspace{});
    }
    static ProjectState inWindow(const OrraStudioState& state) {
        return stateOf(state.dataset(), state.qualWorkspaceStorage());
    }
};

} // namespace

// The issue's own road: a new file's write under way, Import from Narrix,
// Discard, the bundle panel cancelled. The window keeps the new data and its
// codings; what it then holds reaches the disk, and a restart has it.
TEST_F(EveryAnswerKeptTest, ALeaveThatDoesNotHappenAfterDiscardKeepsTheChanges) {
    auto acting = std::make_shared<AlertsThatAct>();
    alerts = acting;
    ProjectState window;
    {
        auto state = makeStateOn(ini);
        state->openProject(package);
        state->importData(survey(12));
        code(*state, "Old", 5);
        state->flushAreaWrites();
        ASSERT_EQ(onDisk().rows, 12u);

        HeldStoppableWork held;
        acting->answers = {true}; // replace the data with its coded answer
        state->importData(survey(40));
        code(*state, "New", 5);
        code(*state, "New", 30);
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        acting->choiceAnswers = {ChoiceAnswer::second}; // Discard
        acting->whenAsked = [&] { held.release(); };
        dialogs->openAnswers = {std::nullopt}; // the bundle panel cancelled
        state->importNarrixHandoff();
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(acting->choiceRequests.size(), 1u);
        EXPECT_EQ(acting->choiceRequests[0].message, "Some changes to Survey are not saved yet.");
        EXPECT_EQ(state->projectURL(), package);
        code(*state, "New", 35);
        window = inWindow(*state);
        EXPECT_EQ(window.rows, 40u);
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
    EXPECT_EQ(onDisk(), window) << "the next open is not what the window held";
}

// A quit with a project write and a field draft write both under way: whatever
// the project's question is answered, the draft's question is asked, and its
// answer holds for the draft.
TEST_F(EveryAnswerKeptTest, TheQuitsProjectAnswerLeavesTheFieldDraftToItsOwnQuestion) {
    const ProjectState before{12, {"Old@5:Answer 5 of 12"}};
    for (const ChoiceAnswer project : {ChoiceAnswer::first, ChoiceAnswer::second})
        for (const ChoiceAnswer draft : {ChoiceAnswer::first, ChoiceAnswer::second}) {
            SCOPED_TRACE("project answered " + std::to_string(static_cast<int>(project)) + ", draft answered " +
                         std::to_string(static_cast<int>(draft)));
            fs::remove_all(package);
            OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
            settings = std::make_shared<InMemorySettingsStore>();
            fs::remove(root / "settings.ini");
            auto acting = std::make_shared<AlertsActingAt>();
            alerts = acting;
            auto state = surveyOnDisk();
            {
                HeldStoppableWork held;
                newFileCoded(*state);
                state->updateFieldWorkspace(study("Grown", recordings(9)));
                ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
                acting->before[0] = [&] { held.release(); };
                acting->choiceAnswers = {project, draft};
                fs::remove_all(root / "Copy.vorra");
                dialogs->saveAnswers = {root / "Copy.vorra"};
                EXPECT_TRUE(state->confirmQuitting());
                EXPECT_EQ(acting->messages(),
                          (std::vector<std::string>{"Some changes to Survey are not saved yet.",
                                                    "Your latest field study edits are not in the local draft yet."}));
                state.reset();
            }
            EXPECT_EQ(onDisk(), before);
            EXPECT_EQ(nextStartsDraft(), draft == ChoiceAnswer::first ? "Grown" : "Kept");
        }
}

// A Save package a quit stopped ("Quit Without It") and then taken back (Cancel
// at the project's question) is written again: the package at its name, and
// the field status says so.
TEST_F(EveryAnswerKeptTest, APackageSaveStoppedByAQuitTakenBackIsWrittenAgain) {
    auto acting = std::make_shared<AlertsActingAt>();
    alerts = acting;
    auto state = surveyOnDisk();
    const fs::path saved = root / "crews.vorrafield";
    {
        HeldStoppableWork held;
        newFileCoded(*state);
        dialogs->saveAnswers = {saved};
        state->saveFieldPackage();
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        // Let go once the package's answer stopped it, so what is asked for again runs.
        acting->before[1] = [&] { held.release(); };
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

} // namespace every_answer_kept_tests
