// The screen of every pipeline step, moving between steps of the current
// design, and changing the design while keeping the researcher's place.

#include "StateTestSupport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>
#include <vector>

namespace pipeline_navigation_tests {
using namespace orra;
using namespace orra::testing;
using Step = OrraPipelineStepID;
using Screen = OrraStudioScreen;

namespace {

TEST(OrraStudioScreen, EveryStepHasItsScreen) {
    const std::vector<std::pair<Step, Screen>> table = {
        {Step::start, Screen::start},
        {Step::overview, Screen::overview},
        {Step::dataMap, Screen::variableRoles},
        {Step::dataQuality, Screen::dataQuality},
        {Step::quantDescriptives, Screen::quantDescriptives},
        {Step::quantInferential, Screen::quantGroups},
        {Step::identifyResultsToExplain, Screen::identifyResults},
        {Step::qualSampling, Screen::qualSampling},
        {Step::qualThemes, Screen::qualThemes},
        {Step::codebookEvidence, Screen::qualCodebook},
        {Step::themeByGroup, Screen::qualCoding},
        {Step::trustworthiness, Screen::qualTrustworthiness},
        {Step::quantToQualMap, Screen::quantToQualMap},
        {Step::qualToQuant, Screen::qualToQuant},
        {Step::buildMeasures, Screen::quantReliability},
        {Step::mergeCompare, Screen::mergeCompare},
        {Step::jointDisplays, Screen::integrationJoint},
        {Step::contextualLens, Screen::contextualLens},
        {Step::convergence, Screen::integrationConvergence},
        {Step::metaInferences, Screen::metaInferences},
        {Step::integratedInterpretation, Screen::integration},
        {Step::evidenceStrength, Screen::evidenceStrength},
        {Step::rigorDashboard, Screen::integrationRigor},
        {Step::report, Screen::report},
    };
    ASSERT_EQ(table.size(), vantrel::allCases<Step>().size());
    for (const auto& [step, screen] : table) {
        EXPECT_EQ(OrraStudioState::screen(step), screen) << rawValue(step);
    }
}

TEST(OrraStudioScreen, RawValuesAreTheCaseNamesExactly) {
    const auto all = vantrel::allCases<Screen>();
    ASSERT_EQ(all.size(), 29u);
    EXPECT_EQ(all.front(), Screen::start);
    EXPECT_EQ(all.back(), Screen::pipelinePlaceholder);
    for (auto screen : all) EXPECT_EQ(vantrel::fromRawValue<Screen>(rawValue(screen)), screen);
    EXPECT_EQ(vantrel::fromRawValue<Screen>("qualCodebook"), Screen::qualCodebook);
    EXPECT_EQ(vantrel::fromRawValue<Screen>("integrationJoint"), Screen::integrationJoint);
    for (const char* text : {"QualCodebook", "qualCode", "qualcodebook", "", "qualCodebook "}) {
        EXPECT_EQ(vantrel::fromRawValue<Screen>(text), std::nullopt) << text;
    }
}

class PipelineNavigationTest : public StateTest {
protected:
    // A state with an open project under the given design (none: no design chosen).
    std::unique_ptr<OrraStudioState> stateWithDesign(std::optional<OrraStudyDesign> design) {
        auto state = makeState();
        state->openProject(makePackage("Nav" + vantrel::numtext::integer(++packages_), "Nav"));
        if (design) state->setStudyDesign(*design);
        return state;
    }

private:
    int packages_ = 0;
};

TEST_F(PipelineNavigationTest, GoingToAStepOutsideTheDesignChangesNothing) {
    auto state = stateWithDesign(OrraStudyDesign::explanatory);
    state->goToPipelineStep(Step::overview);
    state->goToPipelineStep(Step::themeByGroup);
    EXPECT_EQ(state->activePipelineStepID(), Step::overview);
    EXPECT_EQ(state->selection(), Screen::overview);

    auto convergent = stateWithDesign(OrraStudyDesign::convergent);
    convergent->goToPipelineStep(Step::themeByGroup);
    EXPECT_EQ(convergent->activePipelineStepID(), Step::themeByGroup);
    EXPECT_EQ(convergent->selection(), Screen::qualCoding);
}

TEST_F(PipelineNavigationTest, GoingToAStepSelectsItsScreenAndTouchesNoFile) {
    auto state = stateWithDesign(OrraStudyDesign::exploratory);
    state->setDirty(false);
    state->goToPipelineStep(Step::buildMeasures);
    EXPECT_EQ(state->selection(), Screen::quantReliability);
    EXPECT_FALSE(state->isDirty());
    for (auto design : vantrel::allCases<OrraStudyDesign>()) {
        auto other = stateWithDesign(design);
        other->goToPipelineStep(Step::dataMap);
        EXPECT_EQ(other->selection(), Screen::variableRoles);
    }
}

// The step a project is left at is stored off the calling thread: the
// settings file is synced to disk, which behind a large write of the project
// takes long, and a step's screen waits for none of it. The steps of two
// projects left one after the other both land.
TEST_F(PipelineNavigationTest, TheStepLeftAtIsStoredOffTheCallingThread) {
    // Notes the thread of every write of the steps.
    class WatchedSettings : public InMemorySettingsStore {
    public:
        std::mutex mutex;
        std::vector<std::thread::id> writers;
        bool writeText(std::string_view key, std::string_view text) override {
            if (key == OrraStudioState::kProjectStepsKey) {
                const std::lock_guard lock(mutex);
                writers.push_back(std::this_thread::get_id());
            }
            return InMemorySettingsStore::writeText(key, text);
        }
    };
    const auto watched = std::make_shared<WatchedSettings>();
    settings = watched;
    const auto first = makePackage("First", "First");
    const auto second = makePackage("Second", "Second");
    auto state = makeState();
    ASSERT_TRUE(state->openProjectReportingFailure(first));
    state->goToPipelineStep(Step::dataQuality);
    ASSERT_TRUE(state->openProjectReportingFailure(second));
    state->goToPipelineStep(Step::qualSampling);
    state->flushAreaWrites();

    {
        const std::lock_guard lock(watched->mutex);
        ASSERT_FALSE(watched->writers.empty());
        for (const auto& writer : watched->writers) EXPECT_NE(writer, std::this_thread::get_id());
    }
    const auto stored = nlohmann::json::parse(*watched->readText(OrraStudioState::kProjectStepsKey));
    EXPECT_EQ(stored.value(first.string(), ""), "dataQuality");
    EXPECT_EQ(stored.value(second.string(), ""), "qualSampling");
}

TEST_F(PipelineNavigationTest, ChangingTheDesignKeepsTheStepOrFallsBackToOverview) {
    struct Case {
        const char* name;
        OrraStudyDesign from;
        Step at;
        OrraStudyDesign to;
        Step expected;
    };
    const std::vector<Case> cases = {
        {"sampling is not convergent", OrraStudyDesign::explanatory, Step::qualSampling, OrraStudyDesign::convergent,
         Step::overview},
        {"joint displays everywhere", OrraStudyDesign::convergent, Step::jointDisplays, OrraStudyDesign::exploratory,
         Step::jointDisplays},
        {"joint displays to explanatory", OrraStudyDesign::exploratory, Step::jointDisplays,
         OrraStudyDesign::explanatory, Step::jointDisplays},
        {"start stays", OrraStudyDesign::explanatory, Step::start, OrraStudyDesign::exploratory, Step::start},
        {"inferential is not exploratory", OrraStudyDesign::convergent, Step::quantInferential,
         OrraStudyDesign::exploratory, Step::overview},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = stateWithDesign(c.from);
        state->goToPipelineStep(c.at);
        ASSERT_EQ(state->activePipelineStepID(), c.at);
        state->setSelection(Screen::dataPreview); // a screen chosen directly is replaced

        state->applyStudyDesign(c.to);

        EXPECT_EQ(state->selectedStudyDesign(), c.to);
        EXPECT_EQ(state->activePipelineStepID(), c.expected);
        EXPECT_EQ(state->selection(), OrraStudioState::screen(c.expected));
        EXPECT_TRUE(state->isDirty());
    }
}

TEST_F(PipelineNavigationTest, ApplyingADesignWithoutAProjectStaysExplanatoryAndClean) {
    auto state = makeState();
    state->goToPipelineStep(Step::qualSampling); // explanatory lists it
    state->applyStudyDesign(OrraStudyDesign::convergent);
    EXPECT_EQ(state->selectedStudyDesign(), OrraStudyDesign::explanatory);
    EXPECT_FALSE(state->isDirty());
    EXPECT_EQ(state->activePipelineStepID(), Step::qualSampling);
    EXPECT_EQ(state->selection(), Screen::qualSampling);
}

TEST_F(PipelineNavigationTest, TheActiveIndexFollowsTheDesignsList) {
    const std::vector<std::pair<OrraStudyDesign, int>> lastIndex = {
        {OrraStudyDesign::convergent, 18}, {OrraStudyDesign::explanatory, 18}, {OrraStudyDesign::exploratory, 17}};
    for (const auto& [design, last] : lastIndex) {
        auto state = stateWithDesign(design);
        EXPECT_EQ(state->activePipelineIndex(), 0);
        state->goToPipelineStep(Step::overview);
        EXPECT_EQ(state->activePipelineIndex(), 1);
        state->goToPipelineStep(Step::report);
        EXPECT_EQ(state->activePipelineIndex(), last);
        ASSERT_TRUE(state->activePipelineStep());
        EXPECT_EQ(state->activePipelineStep()->id, Step::report);
    }
}

TEST_F(PipelineNavigationTest, AStepMissingFromTheDesignHasNoActiveStepAndIndexZero) {
    // A design changed without applyStudyDesign can leave the step behind.
    auto state = stateWithDesign(OrraStudyDesign::convergent);
    state->goToPipelineStep(Step::themeByGroup);
    state->goToPipelineStep(Step::report);
    state->goToPipelineStep(Step::themeByGroup);
    state->setStudyDesign(OrraStudyDesign::explanatory);
    EXPECT_EQ(state->activePipelineStepID(), Step::themeByGroup);
    EXPECT_FALSE(state->activePipelineStep());
    EXPECT_EQ(state->activePipelineIndex(), 0);
}

} // namespace
}  // namespace pipeline_navigation_tests
