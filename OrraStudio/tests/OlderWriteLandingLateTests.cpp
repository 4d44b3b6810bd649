// An older write that lands after a newer write of its file was stopped (or
// after a newer edit's write failed) never ends the record of the newer one:
// the window still knows the newer edit is not on disk, asks about it, and
// writes it again when the leave is taken back.
//
// The table runs every file a project's writes go to (the state's own list)
// × the older write (one of the same file, or a Save begun before the edit)
// × every order in which the older write and the newer one's stop can come:
// the older lands on disk before the stop, lands after the stop was said, or
// fails after it. The older write is held (at its rename, past its last stop
// check, or just after it, in place) while the newer one is queued behind it;
// the newer one is stopped by leaving the project, which is then taken back,
// and the older one is let go at that stop and its reply taken in after it,
// before the leave asks. A fresh window then opens the project, and what it
// finds is what the first window held. Each landing row fails if a landing
// ends the records of its file (or a Save those of the project) whatever
// their versions.
//
// A project left for another hands its writes still under way on: the leave
// waits for none of them, they land later in the left project's folder, and
// one that fails then is said.

#include "HeldRename.hpp"
#include "HeldStoppableWork.hpp"
#include "ProjectFileEdits.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "StateTestSupport.hpp"

#include "OrraStudio/state/OrraAreaWriter.hpp"

#include "project-model/package/OrraProjectArchive.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace older_write_landing_late_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

// Lets the held write go once a leave has said its project's queued long
// writes stopped, and waits there until it has ended: its reply comes after
// those stops, and before the leave takes them in to ask.
class ReleasedAtTheGroupStop {
public:
    explicit ReleasedAtTheGroupStop(HeldRename& held) {
        OrraAreaWriter::setGroupStopProbeForTesting([&held](OrraAreaWriter& writer, const std::string& group) {
            held.release();
            writer.waitUntilDone(group);
        });
    }
    ~ReleasedAtTheGroupStop() { OrraAreaWriter::setGroupStopProbeForTesting(nullptr); }
    ReleasedAtTheGroupStop(const ReleasedAtTheGroupStop&) = delete;
    ReleasedAtTheGroupStop& operator=(const ReleasedAtTheGroupStop&) = delete;
};

// How the older write replies, against the newer write's stop.
enum class Order { landsBeforeTheStop, landsAfterTheStop, failsAfterTheStop };

class OlderWriteLandingLateTest : public SurveyPlaceTest {
protected:
    void SetUp() override { StateTest::SetUp(); }

    fs::path survey(int rows = 12) {
        const fs::path csv = root / ("survey-" + std::to_string(rows) + ".csv");
        if (fs::exists(csv)) return csv;
        std::ofstream out(csv, std::ios::binary);
        out << "id,age,comment\n";
        for (int r = 0; r < rows; ++r) out << r << ',' << 20 + r * 3 << ",Answer " << r << "\n";
        return csv;
    }

    // A window on the package of a fresh place, the 12-row survey imported and
    // one answer coded, all of it on disk; "Other.vorra" beside it to leave for.
    // Null when it could not be made so.
    std::unique_ptr<OrraStudioState> surveyCodedOnDisk(const std::string& placeName, const std::string& code,
                                                       std::int64_t row) {
        freshPlace(placeName);
        other = place / "Other.vorra";
        OrraProjectArchive::createEmpty(other, "Other", fixedNow());
        alerts = std::make_shared<ScriptedAlerts>();
        auto state = makeState();
        state->openProject(package);
        state->importData(survey());
        if (!waitForImport(*state)) return nullptr;
        codeAnswer(*state, code, row);
        state->flushAreaWrites();
        if (state->hasChangesNotOnDisk()) return nullptr;
        return state;
    }
    fs::path other;

};

} // namespace

TEST_F(OlderWriteLandingLateTest, ANewerEditStoppedOrFailedStaysKnownWhateverOrderTheOlderWriteReplies) {
    const std::map<std::string, FileEdit> edits = editsByFile();
    const FileEdit& datasetEdit = edits.at("data/dataset.json");
    int row = 0;
    for (const auto& [file, growsWithData, saveStep] : OrraStudioState::projectWriteFiles()) {
        const auto found = edits.find(file.generic_string());
        ASSERT_NE(found, edits.end()) << file << ": a file the project writes has no edit in this table";
        const FileEdit& fileEdit = found->second;
        for (const bool olderIsSave : {false, true})
            for (const Order order : {Order::landsBeforeTheStop, Order::landsAfterTheStop, Order::failsAfterTheStop}) {
                if (!olderIsSave && !fileEdit.queued) continue;
                const bool fails = order == Order::failsAfterTheStop;
                SCOPED_TRACE(file.generic_string() + (olderIsSave ? ", a Save begun before the edit" : ", its older write") +
                             (order == Order::landsBeforeTheStop  ? ", landing before the stop"
                              : order == Order::landsAfterTheStop ? ", landing after the stop"
                                                                  : ", failing after the stop"));
                auto state = surveyCodedOnDisk("row " + std::to_string(row++), "Edit", 0);
                ASSERT_TRUE(state);

                int n = 0;
                {
                    // The older write, held at its rename, or just after it (every file of a
                    // Save in place: the dataset on disk, it writes all the others): let go
                    // once the leave has said the newer write stopped, and ended before the
                    // leave takes its replies in.
                    const bool inPlace = order == Order::landsBeforeTheStop;
                    const int saveRenames = static_cast<int>(OrraStudioState::projectWriteFiles().size()) - 1;
                    HeldRename held(fails,
                                    !olderIsSave ? fileEdit.writesBefore
                                    : inPlace    ? saveRenames - 1
                                                 : 0,
                                    inPlace ? HeldRename::Where::afterTheRename : HeldRename::Where::atTheRename);
                    ReleasedAtTheGroupStop atTheStop(held);
                    if (olderIsSave) state->saveProject();
                    else fileEdit.edit(*state, ++n);
                    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
                    // The newer edit, its write queued behind the held one and stopped by the
                    // leave: a long one itself, or queued behind a dataset write that stops
                    // and takes it along.
                    if (!growsWithData) datasetEdit.edit(*state, ++n);
                    fileEdit.edit(*state, ++n);
                    const auto heldAtTheLeave = heldByFile(*state, edits);
                    // Leaving, taken back at its question.
                    alerts->choiceAnswers = {ChoiceAnswer::cancel};
                    EXPECT_FALSE(state->openProjectReportingFailure(other));
                    ASSERT_EQ(state->projectURL(), package) << "the project was left without a word";
                    ASSERT_EQ(alerts->choiceRequests.size(), 1u) << "the stopped edit was not asked about";
                    EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Survey are not saved yet.");
                    EXPECT_NE(alerts->choiceRequests[0].detail.find(fileEdit.named), std::string::npos)
                        << alerts->choiceRequests[0].detail;
                    EXPECT_EQ(heldByFile(*state, edits), heldAtTheLeave);
                }
                state->flushAreaWrites();
                // A Save that failed is said; everything else reached the disk again.
                EXPECT_EQ(state->hasChangesNotOnDisk(), olderIsSave && fails) << state->statusMessage().value_or("");
                const auto held = heldByFile(*state, edits);
                if (!(olderIsSave && fails)) {
                    alerts->choiceRequests.clear();
                    EXPECT_TRUE(state->confirmQuitting());
                    EXPECT_TRUE(alerts->choiceRequests.empty()) << "the quit asked about what is on disk";
                }
                state.reset();
                auto fresh = makeState();
                fresh->openProject(package);
                EXPECT_EQ(heldByFile(*fresh, edits), held) << "the next open is not what the window held";
            }
    }
}

// Every road that leaves a project while its coding's write is held at its
// rename (past every stop check: it can only land or fail), the held write
// landing or failing once released. The leave returns, and the project it
// opens is in place, before the write is let go; the write then lands in the
// left project's folder, or its failure is said. A reopen of the left
// project, by itself or from the project opened meanwhile, waits for the
// write on the worker and then reads what it left. A fresh window then opens
// each project: the left one holds what the first window did, less only the
// write said to have failed, and the one opened holds nothing of it.
TEST_F(OlderWriteLandingLateTest, ALeaveHandsTheLeftProjectsWritesOnAndWaitsForNoneOfThem) {
    enum class Road { openAnother, newProject, backToTheLeftOne, reopen };
    struct Case {
        const char* name;
        Road road;
    };
    const Case roads[] = {
        {"open another project", Road::openAnother},
        {"New Project", Road::newProject},
        {"open another, then back to the left one while its write is held", Road::backToTheLeftOne},
        {"reopen of the project while its write is held", Road::reopen},
    };
    const auto codedRows = [](const OrraQualWorkspace& workspace) {
        std::set<std::int64_t> rows;
        for (const auto& application : workspace.applications) rows.insert(application.response.rowIndex);
        return rows;
    };
    int row = 0;
    for (const Case& c : roads)
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fails ? ", the held write failing" : ", the held write landing"));
            auto state = surveyCodedOnDisk("leave " + std::to_string(row++), "Edit", 0);
            ASSERT_TRUE(state);
            const fs::path fresh = place / "Fresh.vorra";
            fs::path opened = c.road == Road::newProject ? fresh : other;
            {
                HeldRename held(fails, 0);
                codeAnswer(*state, "Edit", 3);
                ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
                // Only so that a leave that waits ends at all: the verdict is whether it waited.
                ReleasedIfStillHeld watchdog([&held] { held.release(); });
                switch (c.road) {
                case Road::openAnother: EXPECT_TRUE(state->openProjectReportingFailure(other)); break;
                case Road::newProject:
                    dialogs->saveAnswers.push_back(fresh);
                    state->newProject();
                    break;
                case Road::backToTheLeftOne:
                    EXPECT_TRUE(state->openProjectReportingFailure(other));
                    EXPECT_EQ(state->projectURL(), other);
                    EXPECT_TRUE(state->openProjectReportingFailure(package));
                    opened = package;
                    break;
                case Road::reopen:
                    // The failure comes before the switch: it is asked about, and Discard lets it go.
                    if (fails) alerts->choiceAnswers = {ChoiceAnswer::second};
                    EXPECT_TRUE(state->openProjectReportingFailure(package));
                    opened = package;
                    break;
                }
                EXPECT_FALSE(watchdog.released()) << "the leave waited for the left project's write";
                if (c.road == Road::openAnother || c.road == Road::newProject)
                    EXPECT_EQ(state->projectURL(), opened) << state->statusMessage().value_or("");
                watchdog.stop();
                held.release();
                ASSERT_TRUE(waitUntil([&] { return !state->isImporting(); }));
                state->flushAreaWrites();
                ASSERT_EQ(state->projectURL(), opened) << state->statusMessage().value_or("");
            }
            const std::set<std::int64_t> done = fails ? std::set<std::int64_t>{0} : std::set<std::int64_t>{0, 3};
            if (c.road == Road::backToTheLeftOne || c.road == Road::reopen) {
                // What the window took in is what the left project's folder holds.
                EXPECT_EQ(codedRows(state->qualWorkspaceStorage()), done);
                EXPECT_FALSE(state->hasChangesNotOnDisk());
            }
            if (fails && c.road == Road::reopen) {
                ASSERT_EQ(alerts->choiceRequests.size(), 1u) << "the failed write was not asked about";
                EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Survey could not be saved.");
            } else {
                EXPECT_TRUE(alerts->choiceRequests.empty()) << alerts->choiceRequests.front().message;
            }
            if (fails && c.road != Road::reopen) {
                // Said when it came, and again by the open of the left project that waited for it.
                const std::string said = state->statusMessage().value_or("");
                EXPECT_TRUE(said.starts_with(c.road == Road::backToTheLeftOne ? "Opened Survey. Some changes to Survey"
                                                                             : "Some changes to Survey") &&
                            said.find(" could not be saved after it was closed: ") != std::string::npos)
                    << said;
            }
            if (c.road == Road::openAnother || c.road == Road::newProject)
                EXPECT_FALSE(state->hasChangesNotOnDisk()) << "the left project's write was taken for this one's";
            state.reset();

            // A fresh window: the left project as the first window left it, its lock let go.
            auto reopened = makeState();
            reopened->openProject(package);
            EXPECT_FALSE(reopened->isReadOnly()) << "the left project's lock was kept";
            EXPECT_EQ(codedRows(reopened->qualWorkspaceStorage()), done);
            if (opened != package) {
                reopened->openProject(opened);
                EXPECT_EQ(reopened->projectURL(), opened);
                EXPECT_TRUE(reopened->qualWorkspaceStorage().applications.empty())
                    << "the left project's coding landed in the one opened";
            }
        }
}

// A Save asked for again while the one before it still waits replaces it,
// but never moves behind the edits made since: those were queued against
// what the first one writes. Here the first Save writes a 40-row file's
// dataset, a coding of its row 30 is queued behind it, and a second Save
// follows; the writer waits behind a copy being saved meanwhile. The quit
// stops every long write: the Save that stops takes the coding along, so
// the project keeps its last whole state (the 12-row file, its coding of row
// 1), never a coding of row 30 beside the 12 rows.
TEST_F(OlderWriteLandingLateTest, ASaveAskedForAgainNeverMovesBehindTheEditsQueuedAfterTheOneItReplaces) {
    auto state = surveyCodedOnDisk("save asked again", "Kept", 1);
    ASSERT_TRUE(state);
    {
        // The writer held in a copy's first stop check: what follows waits behind it.
        HeldStoppableWork holding;
        dialogs->saveAnswers = {place / "Backup.vorra"};
        ASSERT_TRUE(state->saveProjectCopy());
        ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
        alerts->answers = {true}; // Replace the coded data
        state->importData(survey(40));
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(state->dataset().rowCount(), 40u);
        state->saveProject();
        // A leave taken back: the dataset's write stopped, and the save it took
        // along asked for again, alone ahead of what follows.
        alerts->choiceAnswers = {ChoiceAnswer::cancel};
        EXPECT_FALSE(state->openProjectReportingFailure(other));
        ASSERT_EQ(state->projectURL(), package);
        codeAnswer(*state, "Late", 30);
        state->saveProject();
        // The quit: the copy let go, then every long write stops; the changes not saved are discarded.
        alerts->choiceAnswers = {ChoiceAnswer::second, ChoiceAnswer::second};
        EXPECT_TRUE(state->confirmQuitting());
    }
    state.reset();

    const auto dataset = OrraProjectDatasetStore::load(package);
    const auto qual = OrraQualWorkspaceStore::load(package);
    ASSERT_TRUE(dataset && qual);
    EXPECT_EQ(dataset->rowCount(), 12u);
    std::set<std::int64_t> codedRows;
    for (const auto& application : qual->applications) codedRows.insert(application.response.rowIndex);
    EXPECT_EQ(codedRows, std::set<std::int64_t>{1}) << "the files on disk are no state the window held";
}

} // namespace older_write_landing_late_tests
