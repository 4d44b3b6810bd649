// The user's open of a large package reads its files on a worker: the open
// returns at once with the busy state on, the window's thread reads nothing,
// and the project is taken in once read; a state that goes meanwhile stops
// the read and lets the package's lock go. A reopen of the open project and
// Open a Copy (the copy made on the worker too) go the same way; what a
// reopen takes in is never older than the state it replaces.

#include "HeldStoppableWork.hpp"
#include "HeldThreads.hpp"
#include "ReaderGate.hpp"
#include "ScaleReadThreads.hpp"
#include "StateTestSupport.hpp"

#include "OrraStudio/state/QuantVariables.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/package/OrraProjectLock.hpp"
#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace open_in_background_tests {
using namespace orra;
using namespace orra::testing;

class OpenInBackgroundTest : public StateTest {
protected:
    static constexpr std::size_t kRows = 40'000;
    std::filesystem::path package;

    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Large", "Large");
        std::vector<std::vector<std::string>> rows;
        rows.reserve(kRows);
        for (std::size_t r = 0; r < kRows; ++r)
            rows.push_back({std::to_string(r), std::to_string(r % 7), "An answer long enough to fill the file " +
                                                                         std::to_string(r)});
        OrraProjectDatasetStore::save(makeDataset("Large", {{"id", vantrel::VariableKind::administrative},
                                                            {"score", vantrel::VariableKind::outcome},
                                                            {"comment", vantrel::VariableKind::textResponse}},
                                                  rows),
                                      package);
        ASSERT_GE(std::filesystem::file_size(package / "data" / "dataset.json"), OrraStudioState::kBackgroundOpenBytes);
    }
};

TEST_F(OpenInBackgroundTest, ALargePackageIsReadOnAWorkerAndTakenInOnceRead) {
    auto state = makeState();
    HeldStoppableWork held;
    EXPECT_TRUE(state->openProjectReportingFailure(package));
    EXPECT_TRUE(state->isImporting());
    EXPECT_FALSE(state->hasOpenProject()) << "opened on the window's thread";
    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
    EXPECT_NE(held.heldOn(), std::this_thread::get_id());
    EXPECT_FALSE(state->hasOpenProject());

    held.release();
    ASSERT_TRUE(waitForImport(*state));
    EXPECT_EQ(state->projectURL(), package);
    EXPECT_EQ(state->dataset().rowCount(), kRows);
    EXPECT_EQ(state->statusMessage(), "Opened Large.");
    EXPECT_EQ(state->selection(), OrraStudioScreen::overview);
    EXPECT_FALSE(state->isReadOnly());
}

// A quit while the files are read: the read stops, the state goes at once,
// and the lock taken for the open goes with it.
TEST_F(OpenInBackgroundTest, AStateThatGoesWhileTheFilesAreReadStopsTheReadAndLetsTheLockGo) {
    auto state = makeState();
    {
        HeldStoppableWork held;
        ASSERT_TRUE(state->openProjectReportingFailure(package));
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        EXPECT_TRUE(state->confirmQuitting());
        state.reset();
    }
    auto attempt = OrraProjectLock::acquire(package, std::chrono::sys_seconds{});
    EXPECT_EQ(attempt.outcome, OrraProjectLock::Outcome::held);
}

// Reads the open project again, the worker held at its first stop check
// while `meanwhile` runs on the window's thread.
void reopenHeld(OrraStudioState& state, const std::filesystem::path& package, const std::function<void()>& meanwhile) {
    HeldStoppableWork held;
    EXPECT_TRUE(state.openProjectReportingFailure(package));
    ASSERT_TRUE(state.isImporting()) << "read on the window's thread";
    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
    EXPECT_NE(held.heldOn(), std::this_thread::get_id());
    meanwhile();
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !state.isImporting(); }));
}

TEST_F(OpenInBackgroundTest, AReopenReadsOnAWorkerAndKeepsEveryEditMadeWhileItReads) {
    auto state = makeState();
    state->openProject(package);
    reopenHeld(*state, package, [] {});
    EXPECT_EQ(state->projectURL(), package);
    EXPECT_EQ(state->dataset().rowCount(), kRows);
    EXPECT_EQ(state->statusMessage(), "Opened Large.");
    EXPECT_FALSE(state->isReadOnly());

    // Edits while the files are read (the dataset's roles, whose file is read
    // first, and codes): the files are read again once the edits are on
    // disk, so neither the state nor the files lose one.
    const auto scoreRole = [](const vantrel::ImportedDataset& dataset) {
        for (const auto& variable : dataset.variables)
            if (variable.name == "score") return variable.assignedType;
        return vantrel::VariableKind::status;
    };
    std::vector<std::string> added;
    for (int round = 0; round < 2; ++round) {
        const bool excluded = round % 2 == 0;
        reopenHeld(*state, package, [&] {
            // The id is taken first: a role change replaces the dataset the
            // loop would still be walking.
            std::optional<vantrel::UUID> score;
            for (const auto& variable : state->dataset().variables)
                if (variable.name == "score") score = variable.id;
            ASSERT_TRUE(score);
            state->setStrand(excluded ? OrraVariableStrand::exclude : OrraVariableStrand::quantOutcome, *score);
            for (int code = 0; code < round; ++code) {
                added.push_back("Added while reading " + std::to_string(round) + "." + std::to_string(code));
                state->addCode(added.back(), "");
            }
        });
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> names;
        for (const auto& code : state->qualWorkspaceStorage().codes) names.push_back(code.name);
        EXPECT_EQ(names, added);
        EXPECT_EQ(state->dataset().rowCount(), kRows);
        EXPECT_EQ(scoreRole(state->dataset()),
                  excluded ? vantrel::VariableKind::exclude : vantrel::VariableKind::outcome);
        state->flushAreaWrites();
        std::vector<std::string> written;
        if (const auto onDisk = OrraQualWorkspaceStore::load(package))
            for (const auto& code : onDisk->codes) written.push_back(code.name);
        EXPECT_EQ(written, added);
        EXPECT_EQ(scoreRole(OrraProjectDatasetStore::load(package).value()), scoreRole(state->dataset()));
    }
}

// Another window holds the package: the second state's user chooses Open a
// Copy, to be placed at `copy`.
class OpenACopyTest : public OpenInBackgroundTest {
protected:
    std::unique_ptr<OrraStudioState> first, second;
    std::filesystem::path copy;
    void SetUp() override {
        OpenInBackgroundTest::SetUp();
        first = makeState();
        first->openProject(package);
        second = makeState();
        alerts->choiceAnswers = {ChoiceAnswer::first};
        copy = root / "Large copy.vorra";
        dialogs->saveAnswers.push_back(copy);
    }
};

// Copied, then read, each on a worker; the copy opens writable under its own name.
TEST_F(OpenACopyTest, ALargePackageIsCopiedAndReadOnAWorker) {
    {
        HeldStoppableWork held;
        EXPECT_TRUE(second->openProjectReportingFailure(package));
        ASSERT_TRUE(second->isImporting()) << "copied on the window's thread";
        EXPECT_FALSE(second->hasOpenProject());
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        EXPECT_NE(held.heldOn(), std::this_thread::get_id());
        held.release();
        ASSERT_TRUE(waitUntil([&] { return second->hasOpenProject() && !second->isImporting(); }));
    }
    EXPECT_EQ(second->projectURL(), copy);
    EXPECT_EQ(second->dataset().rowCount(), kRows);
    ASSERT_TRUE(second->manifest());
    EXPECT_EQ(second->manifest()->title, "Large copy");
    EXPECT_FALSE(second->isReadOnly());
    EXPECT_EQ(first->projectURL(), package);
}

// A state that goes while the copy is made: the copy stops and nothing of it stays.
TEST_F(OpenACopyTest, AStateThatGoesWhileTheCopyIsMadeLeavesNoCopy) {
    {
        HeldStoppableWork held;
        EXPECT_TRUE(second->openProjectReportingFailure(package));
        ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
        EXPECT_TRUE(second->confirmQuitting());
        second.reset();
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// A large open keeps every rule of an open: a change of the open project
// that is not on disk is asked about before the read starts, and again at
// the switch when one was made while the files were read; the same package
// asked for again meanwhile is that same open, never "open in another window".
TEST_F(OpenInBackgroundTest, ALargeOpenKeepsEveryRuleOfAnOpen) {
    const auto small = makePackage("Small", "Small");
    auto state = makeState();
    state->openProject(small);
    const auto changeNotOnDisk = [&](OrraStudyDesign design) {
        vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view step) { return step == "write"; });
        state->setStudyDesign(design);
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
        ASSERT_TRUE(state->hasChangesNotOnDisk());
    };
    changeNotOnDisk(OrraStudyDesign::convergent);

    alerts->choiceAnswers = {ChoiceAnswer::cancel};
    EXPECT_FALSE(state->openProjectReportingFailure(package));
    ASSERT_EQ(alerts->choiceRequests.size(), 1u);
    EXPECT_EQ(alerts->choiceRequests[0].message, "Some changes to Small could not be saved.");
    EXPECT_FALSE(state->isImporting());
    EXPECT_EQ(state->projectURL(), small);

    HeldStoppableWork held;
    alerts->choiceAnswers = {ChoiceAnswer::second};
    ASSERT_TRUE(state->openProjectReportingFailure(package));
    ASSERT_TRUE(state->isImporting());
    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
    EXPECT_EQ(alerts->choiceRequests.size(), 2u);

    // Meanwhile: a change of the open project fails to reach its file, and the package is asked for again.
    changeNotOnDisk(OrraStudyDesign::exploratory);
    EXPECT_TRUE(state->openProjectReportingFailure(package.string() + "/"));
    EXPECT_EQ(alerts->choiceRequests.size(), 2u) << alerts->choiceRequests.back().message;

    alerts->choiceAnswers = {ChoiceAnswer::second};
    held.release();
    ASSERT_TRUE(waitForImport(*state));
    ASSERT_EQ(alerts->choiceRequests.size(), 3u) << "the change made while the files were read was dropped unasked";
    EXPECT_EQ(alerts->choiceRequests[2].message, "Some changes to Small could not be saved.");
    EXPECT_EQ(state->projectURL(), package);
    EXPECT_FALSE(state->isReadOnly());
    EXPECT_EQ(state->statusMessage(), "Opened Large.");
}

std::optional<vantrel::UUID> scoreID(const OrraStudioState& state) {
    for (const auto& variable : state.dataset().variables)
        if (variable.name == "score") return variable.id;
    return std::nullopt;
}

vantrel::VariableKind scoreRole(const vantrel::ImportedDataset& dataset) {
    for (const auto& variable : dataset.variables)
        if (variable.name == "score") return variable.assignedType;
    return vantrel::VariableKind::status;
}

// A reopen never waits on the window's thread for a write of the project:
// neither for one under way when it is asked for, nor, when an edit came
// while the files were read, for that edit's write before the files are read
// again. The writer is held at its first step in the dataset's write of a role
// change; what the reopen takes in holds the change, as the file does.
TEST_F(OpenInBackgroundTest, AReopenLeavesTheWaitForTheProjectsWritesToItsWorker) {
    struct Case {
        const char* name;
        bool editWhileReading;
    };
    for (const Case& c : {Case{"a write under way", false}, Case{"an edit made while the files are read", true}}) {
        SCOPED_TRACE(c.name);
        auto state = makeState();
        state->openProject(package);
        const auto score = scoreID(*state);
        ASSERT_TRUE(score);
        {
            HeldThreads threads;
            int busyChanges = 0;
            QObject::connect(state.get(), &OrraStudioState::isImportingChanged, [&] { ++busyChanges; });
            std::thread::id writer;
            if (!c.editWhileReading) {
                state->setStrand(OrraVariableStrand::exclude, *score);
                ASSERT_TRUE(waitUntil([&] { return threads.held().size() == 1; }));
                writer = threads.held().front();
                EXPECT_TRUE(state->openProjectReportingFailure(package));
                EXPECT_TRUE(threads.holds(writer)) << "the reopen waited for the write on the window's thread";
                EXPECT_TRUE(state->isImporting());
            } else {
                EXPECT_TRUE(state->openProjectReportingFailure(package));
                ASSERT_TRUE(waitUntil([&] { return threads.held().size() == 1; }));
                const auto reader = threads.held().front();
                state->setStrand(OrraVariableStrand::exclude, *score);
                ASSERT_TRUE(waitUntil([&] { return threads.held().size() == 2; }));
                writer = threads.held().back();
                // The read ends, is taken in here, finds the edit, and is asked for again.
                threads.release(reader);
                ASSERT_TRUE(waitUntil([&] { return busyChanges >= 3; }));
                EXPECT_TRUE(threads.holds(writer)) << "the read again waited for the write on the window's thread";
                EXPECT_TRUE(state->isImporting());
            }
            threads.releaseAll();
            ASSERT_TRUE(waitForImport(*state));
        }
        EXPECT_EQ(state->statusMessage(), "Opened Large.");
        EXPECT_EQ(state->dataset().rowCount(), kRows);
        EXPECT_EQ(scoreRole(state->dataset()), vantrel::VariableKind::exclude);
        state->flushAreaWrites();
        EXPECT_EQ(scoreRole(OrraProjectDatasetStore::load(package).value()), vantrel::VariableKind::exclude);
        EXPECT_FALSE(state->hasChangesNotOnDisk());
        // The next case starts from the file as the fixture wrote it.
        state->setStrand(OrraVariableStrand::quantOutcome, *score);
        state->flushAreaWrites();
    }
}

// A reopen takes in an unchanged table without reading a column on the
// window's thread: the worker compared it with the one in hand, and the
// default scale worked out for those cells still holds.
TEST_F(OpenInBackgroundTest, AReopenOfAnUnchangedTableReadsNoColumnOnTheWindowsThread) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < kRows; ++r) {
        const std::string level = std::to_string(1 + r % 5);
        rows.push_back({level, level, std::to_string(1 + (r + 1) % 5), "An answer long enough to fill the file"});
    }
    vantrel::ImportedDataset scale = makeDataset("Scale", {{"q1", vantrel::VariableKind::psychometricItem},
                                                           {"q2", vantrel::VariableKind::psychometricItem},
                                                           {"q3", vantrel::VariableKind::psychometricItem},
                                                           {"comment", vantrel::VariableKind::textResponse}},
                                                 rows);
    for (auto& variable : scale.variables)
        variable.includeInReliability = variable.assignedType == vantrel::VariableKind::psychometricItem;
    OrraProjectDatasetStore::save(scale, package);
    auto state = makeState();
    state->openProject(package);
    const auto cells = state->datasetCellsVersion();
    const auto settings = state->quantSettingsStorage();
    ASSERT_FALSE(settings.selectedReliabilityItemNames.empty());

    ScaleReadThreads reads;
    ASSERT_TRUE(state->openProjectReportingFailure(package));
    ASSERT_TRUE(state->isImporting());
    ASSERT_TRUE(waitForImport(*state));
    state->refreshQuantDefaults(); // as a quantitative screen does when it appears

    EXPECT_EQ(state->statusMessage(), "Opened Large.");
    EXPECT_EQ(state->datasetCellsVersion(), cells);
    EXPECT_EQ(state->quantSettingsStorage(), settings);
    for (const std::thread::id thread : reads.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

// The open of a large package whose default scale is not chosen (no
// quantitative settings; continuous items the classifier does not pick)
// works the scale out on the worker that read it, every column read there:
// the take-in, a screen's refresh and the first role change after it read
// no column on the window's thread, at twice the rows as at the rows.
TEST_F(OpenInBackgroundTest, AnOpenWithoutAChosenScaleReadsNoColumnOnTheWindowsThread) {
    std::vector<std::uint64_t> readsHere;
    for (const std::size_t rows : {kRows, 2 * kRows}) {
        SCOPED_TRACE(rows);
        std::vector<std::vector<std::string>> cells;
        cells.reserve(rows);
        for (std::size_t r = 0; r < rows; ++r)
            cells.push_back({std::to_string(r % 90) + "." + std::to_string(r % 7), std::to_string(r % 97) + ".25",
                             std::to_string(r % 89) + ".5", std::to_string(r % 83) + ".75",
                             "An answer long enough to fill the file " + std::to_string(r)});
        vantrel::ImportedDataset measures = makeDataset("Measures", {{"score", vantrel::VariableKind::outcome},
                                                                     {"m1", vantrel::VariableKind::psychometricItem},
                                                                     {"m2", vantrel::VariableKind::psychometricItem},
                                                                     {"m3", vantrel::VariableKind::psychometricItem},
                                                                     {"comment", vantrel::VariableKind::textResponse}},
                                                        cells);
        for (auto& variable : measures.variables)
            variable.includeInReliability = variable.assignedType == vantrel::VariableKind::psychometricItem;
        OrraProjectDatasetStore::save(measures, package);
        // The scale chosen on the state's own thread, from a dataset in memory.
        const auto expected = QuantVariables::refreshedSettings(measures, {}).selectedReliabilityItemNames;

        ScaleReadThreads scaleReads;
        auto state = makeState();
        {
            const vantrel::TableReads reads;
            ASSERT_TRUE(state->openProjectReportingFailure(package));
            ASSERT_TRUE(state->isImporting());
            ASSERT_TRUE(waitForImport(*state));
            state->refreshQuantDefaults(); // as a quantitative screen does when it appears
            const auto score = state->dataset().variables.front().id;
            state->setStrand(OrraVariableStrand::quantItem, score);
            state->setStrand(OrraVariableStrand::quantOutcome, score);
            readsHere.push_back(reads.rows());
        }

        EXPECT_EQ(state->statusMessage(), "Opened Large.");
        EXPECT_EQ(state->quantSettingsStorage().selectedReliabilityItemNames, expected);
        EXPECT_FALSE(state->quantSettingsStorage().reliabilityItemsChosen);
        const auto readOn = scaleReads.threads();
        ASSERT_FALSE(readOn.empty());
        for (const std::thread::id thread : readOn) EXPECT_NE(thread, std::this_thread::get_id());
        state->flushAreaWrites();
    }
    EXPECT_EQ(readsHere.at(1), readsHere.at(0)) << "the window's thread read more rows at twice the rows";
}

// A large package given to the window while an import reads its file is
// read (or, for a package another window holds, copied and read) on a worker
// as any large open; the import's dataset, which began without this project,
// is dropped.
TEST_F(OpenInBackgroundTest, ALargeOpenWhileAnImportReadsItsFileIsReadOnAWorker) {
    const auto csv = root / "survey.csv";
    vantrel::Files::writeAtomically(csv, "id,score\n1,2\n");
    for (const bool aCopy : {false, true}) {
        SCOPED_TRACE(aCopy ? "Open a Copy" : "open");
        std::unique_ptr<OrraStudioState> holder;
        const auto copy = root / "Large copy.vorra";
        if (aCopy) {
            holder = makeState();
            holder->openProject(package);
            alerts->choiceAnswers = {ChoiceAnswer::first};
            dialogs->saveAnswers.push_back(copy);
        }
        const auto opened = aCopy ? copy : package;
        ReaderGate gate;
        gate.close();
        auto state = makeState(gate.reader());
        state->importDataInBackground(csv);
        ASSERT_TRUE(waitUntil([&] { return gate.hasWaiter(); }));

        EXPECT_TRUE(state->openProjectReportingFailure(package));
        EXPECT_FALSE(state->hasOpenProject()) << "read on the window's thread";
        EXPECT_TRUE(state->isImporting());
        ASSERT_TRUE(waitUntil([&] { return state->projectURL() == opened; }));
        gate.open();
        ASSERT_TRUE(waitForImport(*state));
        EXPECT_EQ(state->projectURL(), opened);
        EXPECT_EQ(state->dataset().rowCount(), kRows);
        EXPECT_FALSE(state->isReadOnly());
        EXPECT_TRUE(dialogs->saveRequests.size() == (aCopy ? 1u : 0u)) << "the import asked for a project";
        state.reset();
        holder.reset();
        dialogs->saveRequests.clear();
    }
}

// An open asked for while another open's read (or copy) is under way on the
// worker never reads on the window's thread, whatever its size: it takes the
// worker over, the earlier stops, and only the later is taken in (the
// earlier's package is never shown, and its lock goes).
TEST_F(OpenInBackgroundTest, AnOpenWhileAnotherReadsIsReadOnTheWorkerAndTheLaterWins) {
    const auto small = makePackage("Small", "Small");
    auto larger = makePackage("Larger", "Larger");
    std::filesystem::create_directories(larger / "data");
    std::filesystem::copy_file(package / "data" / "dataset.json", larger / "data" / "dataset.json",
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* name;
        std::filesystem::path asked;
        bool aCopy; // another window holds it: Open a Copy
    };
    for (const Case& c : {Case{"a small package", small, false}, Case{"a large package", larger, false},
                          Case{"a copy of a small package", small, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OrraStudioState> holder;
        const auto copy = root / "Small copy.vorra";
        std::filesystem::remove_all(copy);
        if (c.aCopy) {
            holder = makeState();
            holder->openProject(small);
            alerts->choiceAnswers = {ChoiceAnswer::first};
            dialogs->saveAnswers.push_back(copy);
        }
        const auto opened = c.aCopy ? copy : c.asked;
        auto state = makeState();
        std::vector<std::optional<std::filesystem::path>> shown;
        QObject::connect(state.get(), &OrraStudioState::projectURLChanged,
                         [&] { shown.push_back(state->projectURL()); });
        {
            HeldThreads threads;
            ASSERT_TRUE(state->openProjectReportingFailure(package));
            ASSERT_TRUE(waitUntil([&] { return threads.held().size() == 1; }));
            const auto earlier = threads.held().front();
            EXPECT_TRUE(state->openProjectReportingFailure(c.asked));
            EXPECT_FALSE(state->hasOpenProject()) << "read on the window's thread";
            EXPECT_TRUE(state->isImporting());
            // The earlier read stops at its check; the later is read on a worker of its own.
            EXPECT_TRUE(waitUntil([&] { return !threads.holds(earlier); })) << "the earlier read goes on";
            threads.releaseAll();
            ASSERT_TRUE(waitForImport(*state));
        }
        EXPECT_EQ(state->projectURL(), opened);
        EXPECT_EQ(shown, (std::vector<std::optional<std::filesystem::path>>{opened}))
            << "the earlier open was taken in";
        EXPECT_FALSE(state->isReadOnly());
        EXPECT_EQ(state->statusMessage(), "Opened " + opened.stem().string() + ".");
        EXPECT_EQ(OrraProjectLock::acquire(package, std::chrono::sys_seconds{}).outcome,
                  OrraProjectLock::Outcome::held)
            << "the earlier open kept its lock";
        state.reset();
        holder.reset();
    }
}

// Going back to a project left with an edit queued behind its own copy (Save
// a Copy still writing): the window's thread waits for neither, the open
// shows as busy, and once the writer is through the project opens with the
// edit, as its file holds it. The writer is held at the copy's first stop check.
TEST_F(OpenInBackgroundTest, GoingBackToAProjectWhoseEditWaitsBehindItsCopyWaitsOnTheWorker) {
    const auto other = makePackage("Other", "Other");
    const auto smallProject = makePackage("Left", "Left");
    for (const auto& left : {package, smallProject}) {
        SCOPED_TRACE(left.filename().string());
        auto state = makeState();
        state->openProject(left);
        const auto copy = root / (left.stem().string() + " copy.vorra");
        {
            HeldThreads threads;
            dialogs->saveAnswers.push_back(copy);
            ASSERT_TRUE(state->saveProjectCopy());
            ASSERT_TRUE(waitUntil([&] { return threads.held().size() == 1; }));
            const auto writer = threads.held().front();
            state->addCode("Behind the copy", "");
            ASSERT_TRUE(state->openProjectReportingFailure(other));
            ASSERT_EQ(state->projectURL(), other);

            EXPECT_TRUE(state->openProjectReportingFailure(left));
            EXPECT_TRUE(threads.holds(writer)) << "the open waited for the copy on the window's thread";
            EXPECT_EQ(state->projectURL(), other);
            EXPECT_TRUE(state->isImporting()) << "the open does not show as busy";
            threads.releaseAll();
            ASSERT_TRUE(waitUntil([&] { return state->projectURL() == left && !state->isImporting(); }));
        }
        std::vector<std::string> codes;
        for (const auto& code : state->qualWorkspaceStorage().codes) codes.push_back(code.name);
        EXPECT_EQ(codes, std::vector<std::string>{"Behind the copy"});
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(state->statusMessage(), "Opened " + left.stem().string() + ".");
        EXPECT_FALSE(state->isReadOnly());
        state->flushAreaWrites();
        EXPECT_FALSE(state->hasChangesNotOnDisk());
        // The next case starts without the code.
        state.reset();
        std::filesystem::remove_all(left / "qual");
    }
}

} // namespace open_in_background_tests
