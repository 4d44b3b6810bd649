// The user's open of a large package reads its files on a worker: the open
// returns at once with the busy state on, the window's thread reads nothing,
// and the project is taken in once read; a state that goes meanwhile stops
// the read and lets the package's lock go.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectLock.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <thread>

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

} // namespace open_in_background_tests
