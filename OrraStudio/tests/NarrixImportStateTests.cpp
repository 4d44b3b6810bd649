// Importing a Narrix hand-off bundle through the workspace state: the two
// panels and the name they propose, the destination's extension, the project
// opened on the codebook step, failures that keep the open project, a project
// opened while the bundle is read, and cancelling either panel.

#include "HeldStoppableWork.hpp"
#include "StateTestSupport.hpp"

#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace narrix_import_state_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;

namespace {

fs::path bundle(const std::string& name) { return orra::testing::modelTestData() / "handoff" / name; }

// The bundle's theme and quote each name a code it does not hold (make_bundles.py).
const std::string kStudyStatus = "Imported from Narrix: 12 cases, 5 codes. 1 link from a theme to a code the bundle "
                                 "does not contain was not imported. 1 link from a quote to a code the bundle does "
                                 "not contain was not imported.";

class NarrixImportStateTest : public StateTest {
protected:
    // Runs the import with the scripted answers to both panels and waits for it.
    void importWith(OrraStudioState& state, std::optional<fs::path> chosenBundle, std::optional<fs::path> destination) {
        dialogs->openAnswers.push_back(std::move(chosenBundle));
        dialogs->saveAnswers.push_back(std::move(destination));
        state.importNarrixHandoff();
        ASSERT_TRUE(waitForImport(state));
    }
};

} // namespace

TEST_F(NarrixImportStateTest, PanelsProposeTheBundlesNameAsAProject) {
    struct Case {
        std::string bundleName;
        std::string proposed;
    };
    const std::vector<Case> cases = {
        {"Study.vqual-handoff", "Study.vorra"},
        {".vqual-handoff", "Narrix Import.vorra"},
        {"Wave.vqual-handoff.vqual-handoff", "Wave.vorra"},
        {"Interviews 2025", "Interviews 2025.vorra"},
    };
    auto state = makeState();
    for (const Case& c : cases) {
        importWith(*state, root / c.bundleName, std::nullopt);
        ASSERT_FALSE(dialogs->saveRequests.empty());
        EXPECT_EQ(dialogs->saveRequests.back().proposedName, c.proposed) << c.bundleName;
    }
    const OpenPanelRequest& open = dialogs->openRequests.front();
    EXPECT_EQ(open.title, "Import from Narrix");
    EXPECT_EQ(open.message, "Choose a Narrix handoff bundle (.vqual-handoff folder).");
    EXPECT_TRUE(open.canChooseDirectories);
    const SavePanelRequest& save = dialogs->saveRequests.front();
    EXPECT_EQ(save.title, "Save Orra Studio Project");
    EXPECT_EQ(save.message, "Narrix coding and transcripts will be imported into this mixed-methods project.");
    EXPECT_EQ(save.allowedExtensions, std::vector<std::string>{"vorra"});
    EXPECT_TRUE(save.canCreateDirectories);
}

TEST_F(NarrixImportStateTest, ASuccessfulImportOpensTheProjectOnTheCodebookStep) {
    struct Case {
        std::string typed;
        std::string package;
    };
    for (const Case& c : std::vector<Case>{{"Results", "Results.vorra"}, {"Results.VORRA", "Results.VORRA"}}) {
        auto state = makeState();
        state->openProject(makePackage("Open " + c.typed, "Open"));
        state->setDirty(true); // replaced all the same

        dialogs->openAnswers.push_back(bundle("Study.vqual-handoff"));
        dialogs->saveAnswers.push_back(root / c.typed);
        state->importNarrixHandoff();
        EXPECT_TRUE(state->isImporting());
        ASSERT_TRUE(waitForImport(*state));

        EXPECT_EQ(state->importError(), std::nullopt);
        EXPECT_EQ(state->projectURL(), root / c.package);
        EXPECT_EQ(state->statusMessage(), kStudyStatus);
        EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::codebookEvidence);
        EXPECT_EQ(state->selection(), OrraStudioScreen::qualCodebook);
        ASSERT_TRUE(state->manifest());
        EXPECT_EQ(state->manifest()->title, "Teacher Wellbeing Interviews");
        EXPECT_EQ(state->manifest()->design, OrraStudyDesign::explanatory);
        EXPECT_EQ(state->dataset().rowCount(), 12u);
        EXPECT_EQ(state->qualWorkspaceStorage().codes.size(), 5u);
        EXPECT_EQ(state->qualWorkspaceStorage().applications.size(), 7u);
        EXPECT_FALSE(state->isDirty());
    }
}

// Gaps holds codes with blank names, two coded passages of codes it lacks, a
// theme linked to three codes of which it lacks one, and a quote linked to a
// code and a theme it lacks (make_bundles.py). What the codebook shows is what
// the status line counts, and an edit and a save keep it all: nothing more is
// dropped on the way.
TEST_F(NarrixImportStateTest, BlankNamedCodesSurviveTheRoadAndEverythingLeftOutIsNamed) {
    auto state = makeState();
    importWith(*state, bundle("Gaps.vqual-handoff"), root / "Gaps");
    ASSERT_EQ(state->importError(), std::nullopt);
    EXPECT_EQ(state->statusMessage(),
              "Imported from Narrix: 4 cases, 4 codes. 2 coded segments refer to codes the bundle does not contain "
              "and were not imported. 1 link from a theme to a code the bundle does not contain was not imported. 1 "
              "link from a quote to a code the bundle does not contain was not imported. 1 link from a quote to a "
              "theme the bundle does not contain was not imported.");
    // What the package holds after the import is what the project shows.
    const std::optional<OrraQualWorkspace> written = OrraQualWorkspaceStore::load(root / "Gaps.vorra");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->themes, state->qualWorkspaceStorage().themes);
    EXPECT_EQ(written->quotes, state->qualWorkspaceStorage().quotes);

    auto names = [](const OrraQualWorkspace& workspace) {
        std::vector<std::string> result;
        for (const auto& code : workspace.codes) result.push_back(code.name);
        return result;
    };
    const std::vector<std::string> imported = {"Rest", "Untitled code 1", "Untitled code 2", "Untitled code 3"};
    EXPECT_EQ(names(state->qualWorkspaceStorage()), imported);
    EXPECT_EQ(state->qualWorkspaceStorage().applications.size(), 3u);
    const vantrel::UUID untitled = state->qualWorkspaceStorage().codes[1].id;
    EXPECT_EQ(state->qualWorkspaceStorage().themes.front().codeIDs.front(), untitled);

    // The researcher names the placeholder code, saves, and opens the project again.
    state->updateCode(untitled, "Pacing", "named in Narrix later");
    state->saveProject();
    state->flushAreaWrites();
    ASSERT_EQ(state->statusMessage(), "Saved.");
    state.reset(); // its window closed
    auto reopened = makeState();
    reopened->openProject(root / "Gaps.vorra");
    const OrraQualWorkspace& workspace = reopened->qualWorkspaceStorage();
    EXPECT_EQ(names(workspace),
              (std::vector<std::string>{"Rest", "Pacing", "Untitled code 2", "Untitled code 3"}));
    EXPECT_EQ(workspace.applications.size(), 3u);
    EXPECT_EQ(reopened->qualCodingProgress(), (OrraStudioState::QualCodingProgress{3, 4}));
    ASSERT_EQ(workspace.themes.size(), 1u);
    EXPECT_EQ(workspace.themes.front().codeIDs.size(), 2u);
    ASSERT_EQ(workspace.quotes.size(), 1u);
    EXPECT_EQ(workspace.quotes.front().codeIDs, std::vector<vantrel::UUID>{untitled});
}

TEST_F(NarrixImportStateTest, AFailureIsReportedAndKeepsTheOpenProject) {
    const fs::path taken = makePackage("Taken", "Taken");
    struct Case {
        fs::path bundle;
        fs::path destination;
        std::string error;
    };
    const std::vector<Case> cases = {
        {bundle("Study.vqual-handoff"), taken, "Could not save project: A file already exists at this location."},
        {bundle("errors/version-3.vqual-handoff"), root / "New",
         "Narrix handoff version 3 is not supported by this Orra Studio build."},
        {root / "absent.vqual-handoff", root / "New", "This folder is not a valid Narrix handoff bundle."},
    };
    auto state = makeState();
    const fs::path open = makePackage("Current", "Current");
    state->openProject(open);
    ASSERT_TRUE(state->statusMessage());
    const OrraPipelineStepID step = state->activePipelineStepID();
    for (const Case& c : cases) {
        importWith(*state, c.bundle, c.destination);
        EXPECT_EQ(state->importError(), c.error);
        EXPECT_EQ(state->statusMessage(), std::nullopt);
        EXPECT_EQ(state->projectURL(), open);
        EXPECT_EQ(state->activePipelineStepID(), step);
        EXPECT_FALSE(fs::exists(root / "New.vorra"));
    }
}

// Another project opened while the bundle is read stays open: the project made
// is where it was asked for, and the window says it was not opened.
TEST_F(NarrixImportStateTest, AProjectOpenedWhileTheBundleIsReadStays) {
    auto state = makeState();
    state->openProject(makePackage("First", "First"));
    const fs::path second = makePackage("Second", "Second");
    const fs::path made = root / "Coded.vorra";
    {
        HeldStoppableWork holding; // the bundle's read, at its first stop check
        dialogs->openAnswers.push_back(bundle("Study.vqual-handoff"));
        dialogs->saveAnswers.push_back(made);
        state->importNarrixHandoff();
        ASSERT_TRUE(waitUntil([&] { return holding.entered(); }));
        ASSERT_TRUE(state->openProjectReportingFailure(second));
        ASSERT_EQ(state->projectURL(), second);
        holding.release();
        ASSERT_TRUE(waitForImport(*state));
    }
    EXPECT_EQ(state->projectURL(), second);
    EXPECT_EQ(state->statusMessage(),
              "Made Coded.vorra with its data; it was not opened, as another project was opened meanwhile.");
    EXPECT_TRUE(fs::exists(made / "manifest.json"));
    EXPECT_FALSE(state->importError());
}

TEST_F(NarrixImportStateTest, CancellingEitherPanelOnlyClearsTheImportError) {
    auto state = makeState();
    const fs::path open = makePackage("Current", "Current");
    state->openProject(open);
    state->goToPipelineStep(OrraPipelineStepID::overview);
    for (const bool atSavePanel : {false, true}) {
        importWith(*state, root / "absent.vqual-handoff", root / "New");
        ASSERT_TRUE(state->importError());
        state->saveProject();
        state->flushAreaWrites();
        ASSERT_EQ(state->statusMessage(), "Saved.");
        ASSERT_TRUE(state->importError());

        dialogs->openAnswers.push_back(atSavePanel ? std::optional<fs::path>(bundle("Study.vqual-handoff"))
                                                   : std::nullopt);
        dialogs->saveAnswers.push_back(std::nullopt);
        state->importNarrixHandoff();
        EXPECT_FALSE(state->isImporting());
        EXPECT_EQ(state->importError(), std::nullopt);
        EXPECT_EQ(state->statusMessage(), "Saved.");
        EXPECT_EQ(state->projectURL(), open);
        EXPECT_EQ(state->activePipelineStepID(), OrraPipelineStepID::overview);
        dialogs->saveAnswers.clear();
    }
    EXPECT_FALSE(fs::exists(root / "New.vorra"));
}
}  // namespace narrix_import_state_tests
