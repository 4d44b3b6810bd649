// The whole road of a study through the workspace state: import a CSV with no
// project open (the project is saved first), set roles one by one and in
// bulk, choose the quantitative selections and report settings, save, and
// reopen in a new launch.

#include "StateTestSupport.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace workspace_road_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;
using vantrel::VariableKind;

namespace {

const fs::path kSurvey = orra::testing::stateTestData() / "import" / "survey.csv";

class WorkspaceRoadTest : public StateTest {
protected:
    // Finds the variable by name through a projection on DataVariable::name, and reports the name
    // as a test failure when no variable has it.
    static const vantrel::DataVariable& variable(const OrraStudioState& state, const std::string& name) {
        const auto& variables = state.dataset().variables;
        const auto found = std::ranges::find(variables, name, &vantrel::DataVariable::name);
        EXPECT_NE(found, variables.end()) << name;
        return *found;
    }
};

TEST_F(WorkspaceRoadTest, ImportRolesSelectionsSaveAndReopen) {
    auto state = makeState();
    // The dialogs answer in queue order: the open panel gets the CSV, and the save panel, shown
    // because no project is open, gets the project location.
    dialogs->openAnswers.push_back(kSurvey);
    dialogs->saveAnswers.push_back(root / "Wave 1");

    state->importData();
    ASSERT_TRUE(waitForImport(*state));

    // The project was created first, then the dataset adopted into it.
    const fs::path package = root / "Wave 1.vorra";
    // The package is the save answer with ".vorra" added; if it differs, the import error is
    // printed to show why.
    ASSERT_EQ(state->projectURL(), package) << state->importError().value_or("");
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].title, "Save New Orra Studio Project");
    // Seven variables here matches the seven names checked after the reopen.
    EXPECT_EQ(state->statusMessage(), "Imported survey.csv: 8 rows, 7 variables.");
    EXPECT_FALSE(state->importError());
    EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_EQ(state->selection(), OrraStudioScreen::overview);
    EXPECT_EQ(state->selectedStudyDesign(), OrraStudyDesign::explanatory);
    EXPECT_TRUE(state->isDirty());
    // The dataset file is checked only after this flush, so it is read from disk.
    state->flushAreaWrites();
    EXPECT_TRUE(fs::is_regular_file(package / "data" / "dataset.json"));

    // Roles: in bulk, then one by one.
    state->applyStrandToNumericVariables(OrraVariableStrand::quantItem);
    state->setStrand(OrraVariableStrand::identifier, variable(*state, "respondent_id").id);
    state->setStrand(OrraVariableStrand::demographic, variable(*state, "age").id);
    state->setStrand(OrraVariableStrand::quantOutcome, variable(*state, "q3").id);
    state->setStrand(OrraVariableStrand::demographic, variable(*state, "team").id);
    state->setStrand(OrraVariableStrand::qualText, variable(*state, "comment").id);

    // Selections, as the screens make them.
    auto quant = state->quantSettingsStorage();
    quant.selectedDescriptiveVariableName = "q2";
    quant.selectedDescriptiveGroupName = "team";
    quant.selectedGroupVariableName = "team";
    quant.selectedOutcomeVariableName = "q3";
    quant.selectedReliabilityItemNames = {"q1", "q2"};
    quant.constructName = "Engagement";
    state->setQuantSettingsStorage(quant);
    state->setDirty(true);
    state->persistQuantSettingsIfNeeded();

    auto report = state->reportWorkspaceStorage();
    report.authorLine = "The study team";
    report.maxQuotes = 3;
    state->setReportWorkspaceStorage(report);
    state->setDirty(true);
    state->persistReportWorkspaceIfNeeded();

    state->saveProject();
    state->flushAreaWrites();
    ASSERT_EQ(state->statusMessage(), "Saved.");
    EXPECT_FALSE(state->isDirty());
    // Snapshots are taken before the state is destroyed, so the reopened project can be compared
    // with them field by field.
    const vantrel::ImportedDataset savedDataset = state->dataset();
    const OrraQuantSettings savedQuant = state->quantSettingsStorage();

    // Another project in between, to see the recent list order.
    const auto other = makePackage("Other", "Other");

    // Destroying the state plays the window closing; the next makeState plays a new launch that
    // shares the same root and recent list.
    state.reset(); // the window closed
    auto relaunched = makeState();
    // Other is opened first and the package second, so the package should head the recent list.
    relaunched->openProject(other);
    relaunched->openProject(package);

    EXPECT_EQ(relaunched->statusMessage(), "Opened Wave 1.");
    EXPECT_EQ(relaunched->dataset(), savedDataset);
    EXPECT_EQ(relaunched->quantSettingsStorage(), savedQuant);
    EXPECT_EQ(relaunched->quantSettingsStorage().selectedReliabilityItemNames, (std::vector<std::string>{"q1", "q2"}));
    EXPECT_EQ(relaunched->quantSettingsStorage().selectedDescriptiveGroupName, "team");
    EXPECT_EQ(relaunched->reportWorkspaceStorage().authorLine, "The study team");
    EXPECT_EQ(relaunched->reportWorkspaceStorage().maxQuotes, 3);
    // This selection was never set directly; it is expected to follow from the comment column
    // getting the qualText role.
    EXPECT_EQ(relaunched->qualWorkspaceStorage().selectedVariableName, "comment");

    const std::vector<std::pair<std::string, VariableKind>> roles = {
        {"respondent_id", VariableKind::administrative}, {"age", VariableKind::demographicBackground},
        {"q1", VariableKind::psychometricItem},          {"q2", VariableKind::psychometricItem},
        {"q3", VariableKind::outcome},                   {"team", VariableKind::demographicBackground},
        {"comment", VariableKind::textResponse},
    };
    for (const auto& [name, kind] : roles) EXPECT_EQ(variable(*relaunched, name).assignedType, kind) << name;

    // A reopened project starts on the start step, unlike a fresh import, which lands on the
    // overview.
    EXPECT_EQ(relaunched->activePipelineStepID(), OrraPipelineStepID::start);
    EXPECT_EQ(relaunched->selection(), OrraStudioScreen::start);
    EXPECT_FALSE(relaunched->isDirty());
    // The most recent project comes first.
    EXPECT_EQ(relaunched->recentProjects(), (std::vector<fs::path>{package, other}));
}

TEST_F(WorkspaceRoadTest, CancellingTheProjectPanelDropsTheImport) {
    auto state = makeState();
    // Only an open answer is queued, so the project save panel that follows gets no answer and
    // counts as a cancel.
    dialogs->openAnswers.push_back(kSurvey);
    state->importData();
    ASSERT_TRUE(waitForImport(*state));
    // The user's own cancel is no import issue.
    EXPECT_EQ(state->importError(), std::nullopt);
    EXPECT_EQ(state->statusMessage(), "Import cancelled. Save a project first, then import your data.");
    EXPECT_FALSE(state->hasOpenProject());
    EXPECT_EQ(state->dataset().name, "No dataset");
    // An empty root shows that the cancelled import left no package or dataset behind.
    EXPECT_TRUE(fs::is_empty(root));
}

} // namespace
}  // namespace workspace_road_tests
