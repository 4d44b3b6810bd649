// The area files on disk name only variables of the dataset on disk. A
// project holds a scale (items item_e0 … item_e3) and imports a file with
// other columns; the choices the refresh makes then reach the package on
// every road: an ordinary quit that asks nothing, a role change, the field
// study's hand-off, Save, a restart after each, a quit at each stop check of the new dataset's
// write (the project then stays as it was), and a kill before each file the
// import writes lands.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/quant/OrraQuantSettings.hpp"

#include "AnotherAccount.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/StoppedChild.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <limits>
#include <sys/wait.h>

namespace area_files_follow_the_dataset_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

class AreaFilesFollowTheDatasetTest : public StateTest {
protected:
    fs::path package;

    void SetUp() override {
        StateTest::SetUp();
        package = makePackage("Survey", "Survey");
    }

    // 30 answers to a four-item scale, with a team and a comment.
    fs::path scaleFile() {
        const fs::path csv = root / "scale.csv";
        std::ofstream out(csv, std::ios::binary);
        out << "id,item_e0,item_e1,item_e2,item_e3,team,comment\n";
        for (int r = 0; r < 30; ++r)
            out << r << ',' << 1 + r % 5 << ',' << 1 + (r + 1) % 5 << ',' << 1 + (r + 2) % 5 << ',' << 1 + (r * 3) % 5
                << ',' << (r % 2 ? "red" : "blue") << ",Answer " << r << "\n";
        return csv;
    }

    // 40 rows of another study: none of the scale's columns.
    fs::path otherFile() {
        const fs::path csv = root / "other.csv";
        std::ofstream out(csv, std::ios::binary);
        out << "case,wave,hours,income,site,remark\n";
        for (int r = 0; r < 40; ++r)
            out << "C" << r << ',' << 1 + r % 3 << ',' << 2 + r % 9 << ',' << 1000 + 37 * r << ','
                << (r % 3 ? "north" : "south") << ",Remark " << r << "\n";
        return csv;
    }

    // The project with the scale imported and saved: its choices are on disk.
    std::unique_ptr<OrraStudioState> withTheScale() {
        auto state = makeState();
        state->openProject(package);
        state->importData(scaleFile());
        state->saveProject();
        state->flushAreaWrites();
        EXPECT_FALSE(state->importError());
        const auto settings = OrraQuantSettingsStore::load(package);
        EXPECT_TRUE(settings && !settings->selectedReliabilityItemNames.empty() &&
                    settings->selectedReliabilityItemNames.front().starts_with("item_e"))
            << "the scale's items are no choice on disk";
        return state;
    }

    // Every variable the choices on disk name is a column of the dataset on
    // disk; with `selection`, also the qualitative workspace's selected variable.
    void expectChoicesNameOnlyTheDatasetOnDisk(bool selection) const {
        const auto data = OrraProjectDatasetStore::load(package);
        ASSERT_TRUE(data);
        const auto settings = OrraQuantSettingsStore::load(package);
        ASSERT_TRUE(settings);
        std::vector<std::string> named = settings->selectedReliabilityItemNames;
        for (const auto& name : {settings->selectedDescriptiveVariableName, settings->selectedDescriptiveGroupName,
                                 settings->selectedOutcomeVariableName, settings->selectedGroupVariableName})
            if (name) named.push_back(*name);
        for (const auto& name : named)
            EXPECT_TRUE(data->columnIndex(name).has_value()) << name << " is not in the dataset on disk";
        const auto qual = OrraQualWorkspaceStore::load(package);
        if (selection && qual && qual->selectedVariableName) {
            EXPECT_TRUE(data->columnIndex(*qual->selectedVariableName).has_value()) << *qual->selectedVariableName;
        }
    }
};

// After each road the files hold what the window holds, and the quit asks nothing.
TEST_F(AreaFilesFollowTheDatasetTest, EveryRoadAfterAnImportOfOtherColumnsLeavesChoicesAboutTheDatasetOnDisk) {
    struct Road {
        const char* name;
        std::function<void(OrraStudioState&)> after; // after the import of the other file
    };
    const Road roads[] = {
        {"an ordinary quit", [](OrraStudioState&) {}},
        {"a role change",
         [](OrraStudioState& state) {
             // The first descriptive variable leaves the quantitative roles: the choices move on.
             const auto chosen = state.quantSettingsStorage().selectedDescriptiveVariableName;
             ASSERT_TRUE(chosen);
             for (const auto& variable : state.dataset().variables)
                 if (variable.name == *chosen) {
                     const vantrel::UUID id = variable.id;
                     state.setStrand(OrraVariableStrand::exclude, id);
                     break;
                 }
             ASSERT_NE(state.quantSettingsStorage().selectedDescriptiveVariableName, chosen);
         }},
        {"the field study's hand-off",
         [&](OrraStudioState& state) {
             OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
             study.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
             study.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002"),
                            OrraFieldCase::makeDefault("P003")};
             for (std::size_t i = 0; i < study.cases.size(); ++i)
                 study.cases[i].ratings["I1"] = {std::to_string(i + 2), "", "", std::nullopt};
             state.setFieldWorkspaceStorage(study);
             state.setFieldStudioActive(true);
             alerts->answers = {true}; // replace the data
             state.handoffFieldStudyToAnalysis();
             ASSERT_TRUE(waitForImport(state));
             ASSERT_TRUE(state.dataset().columnIndex("Trust").has_value());
         }},
        {"Save", [](OrraStudioState& state) { state.saveProject(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        fs::remove_all(package);
        OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
        OrraQuantSettings held;
        {
            auto state = withTheScale();
            state->importData(otherFile());
            ASSERT_FALSE(state->importError());
            road.after(*state);
            state->flushAreaWrites();
            held = state->quantSettingsStorage();
            alerts->choiceRequests.clear();
            EXPECT_TRUE(state->confirmQuitting());
            EXPECT_TRUE(alerts->choiceRequests.empty()) << alerts->choiceRequests.front().message;
        }
        expectChoicesNameOnlyTheDatasetOnDisk(true);
        EXPECT_EQ(OrraQuantSettingsStore::load(package), held) << "the file is not what the window held";

        // A restart reads the choices it left: nothing is repaired in memory that the disk lacks.
        auto restarted = makeState();
        restarted->openProject(package);
        EXPECT_EQ(restarted->quantSettingsStorage(), held);
        EXPECT_FALSE(restarted->isDirty());
    }
}

// A quit at each stop check of the new dataset's write leaves the project as
// it was (the scale and its choices); a kill before each file the import
// writes lands leaves files whose choices name only the dataset on disk.
TEST_F(AreaFilesFollowTheDatasetTest, AQuitOrAKillAnywhereInTheImportLeavesChoicesAboutTheDatasetOnDisk) {
    OrraQuantSettings scaleChoices;
    std::string scaleData;
    const auto fresh = [&] {
        fs::remove_all(package);
        OrraProjectArchive::createEmpty(package, "Survey", fixedNow());
        auto state = withTheScale();
        scaleChoices = state->quantSettingsStorage();
        scaleData = vantrel::Files::readAll(package / "data" / "dataset.json");
        return state;
    };

    // The quit, at each check the dataset's write passes.
    int checks = 0;
    {
        auto state = fresh();
        HeldStoppableWork counting(std::numeric_limits<int>::max());
        state->importData(otherFile());
        state->flushAreaWrites();
        checks = counting.checks();
    }
    ASSERT_GT(checks, 0);
    for (int stop = 0; stop < checks; ++stop) {
        SCOPED_TRACE("a quit at check " + std::to_string(stop));
        auto state = fresh();
        {
            HeldStoppableWork held(stop);
            state->importData(otherFile());
            ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
            alerts->choiceAnswers = {ChoiceAnswer::second}; // Discard
            EXPECT_TRUE(state->confirmQuitting());
            state.reset();
        }
        EXPECT_EQ(vantrel::Files::readAll(package / "data" / "dataset.json"), scaleData);
        EXPECT_EQ(OrraQuantSettingsStore::load(package), scaleChoices) << "the project is not as it was";
    }

    // The kill, just before each file written lands (its temporary whole, not yet renamed into place).
    if (!AnotherAccount::childMayStartThreads()) return; // the window's writer cannot start in a forked child
    for (int at = 0;; ++at) {
        SCOPED_TRACE("a kill before file " + std::to_string(at) + " lands");
        fresh().reset();
        const StoppedChild window = forkStoppedChild([&](int ready) {
            auto state = makeState();
            state->openProject(package);
            int files = 0;
            vantrel::Files::setWriteFailureInjectionForTesting([&](std::string_view step) {
                if (step == "rename" && files++ == at) {
                    (void)::write(ready, "k", 1);
                    waitToBeKilled();
                }
                return false;
            });
            state->importData(otherFile());
            state->flushAreaWrites();
            (void)::write(ready, "d", 1); // every file written without reaching the step
            waitToBeKilled();
        });
        ASSERT_GT(window.pid, 0);
        ::kill(window.pid, SIGKILL);
        ::waitpid(window.pid, nullptr, 0);
        // The workspace's selection is repaired as the project opens; the choices must hold as they are.
        expectChoicesNameOnlyTheDatasetOnDisk(false);
        if (window.said == 'd') break;
        ASSERT_LT(at, 200) << "the import never ends";
    }
}

} // namespace
} // namespace area_files_follow_the_dataset_tests
