// The project overview: setup rows with and without a manifest, the dataset
// rows and readiness with and without data, the buttons and where they lead,
// the design menu, and the import failure card.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"

#include <QMenu>
#include <QToolButton>

namespace orra::apptest {
namespace setup_screen_overview_tests {

namespace {

// Fixture for the overview screen tests: it adds a label-text probe and one shared survey CSV to
// the setup screen fixture.
class OverviewScreenTest : public SetupScreenTest {
protected:
    // Looks up a QLabel by object name. A missing label is recorded as a non-fatal failure tagged
    // with the name, and an empty string comes back, so the test keeps running and reports every
    // missing label instead of stopping at the first.
    QString text(OrraOverviewScreen& screen, const char* name) {
        auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }
    // Six data rows under a five-name header, which the dataset test expects to read as "6 rows ·
    // 5 columns". The tests expect exactly one open-ended variable to be inferred from it.
    static constexpr const char* kSurvey = "id,age,score,team,comment\n"
                                           "1,34,3,red,Liked the pace\n"
                                           "2,41,4,blue,Too long for me\n"
                                           "3,29,5,red,Clear and kind\n"
                                           "4,52,2,blue,Would come back\n"
                                           "5,38,4,red,Nothing to add here\n"
                                           "6,45,3,blue,Friendly staff overall\n";
};

// The state has no open project here, so every label shows its default.
TEST_F(OverviewScreenTest, WithoutManifestOrDatasetShowsDefaultsAndTheImportBlock) {
    OrraOverviewScreen screen(state);
    EXPECT_EQ(text(screen, "overviewTitle"), QStringLiteral("Untitled Study"));
    EXPECT_EQ(text(screen, "overviewDescription"), QStringLiteral("No description yet."));
    EXPECT_EQ(text(screen, "overviewDesign"), QStringLiteral("Explanatory"));
    // The default Explanatory design shows the SEQUENTIAL chip; the design menu test pairs each
    // design with its chip.
    EXPECT_EQ(named<setup::Capsule>(&screen, QStringLiteral("overviewDesignChip"))->text(), QStringLiteral("SEQUENTIAL"));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("No dataset linked to this project \u2014 import data from Start or File.")));
    EXPECT_NE(visibleButton(&screen, QStringLiteral("Import data\u2026")), nullptr);
    // QString::fromUtf8 decodes the ellipsis and arrow escapes in these narrow literals. None of
    // the dataset-only buttons may be visible while no dataset is linked.
    for (const char* absent : {"Replace data\u2026", "Preview data", "Run descriptives", "Open data quality \u2192"}) {
        EXPECT_EQ(visibleButton(&screen, QString::fromUtf8(absent)), nullptr) << absent;
    }
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("Import issue")));

    // Without a manifest the design menu changes nothing.
    auto* menu = screen.findChild<QToolButton*>(QStringLiteral("overviewDesignMenu"))->menu();
    // This assertion is fatal, so the indexing below never runs on a shorter action list.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Convergent Parallel"));
    // Triggering a design with no project open must leave the shown design at its default.
    menu->actions()[0]->trigger();
    EXPECT_EQ(text(screen, "overviewDesign"), QStringLiteral("Explanatory"));

    // A failed import puts the error card last, with the error text.
    state.importData(root() / "absent.csv");
    // This assertion is fatal, so the dereference of importError() two lines down only runs when
    // an error is present.
    ASSERT_TRUE(state.importError().has_value());
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Import issue")));
    EXPECT_EQ(text(screen, "overviewImportIssue"), QString::fromStdString(*state.importError()));
    // The shot is taken with the import issue card showing.
    screenshots(screen, screen.page(), QStringLiteral("overview-no-dataset"));
}

TEST_F(OverviewScreenTest, DatasetRowsReadinessAndNextStep) {
    openWithCSV(kSurvey);
    // The lede and the next-step button depend on the active step, so the test pins it to the
    // overview before building the screen.
    state.goToPipelineStep(OrraPipelineStepID::overview);
    OrraOverviewScreen screen(state);

    // The title comes from the package name "Study" used by openWithCSV.
    EXPECT_EQ(text(screen, "overviewTitle"), QStringLiteral("Study"));
    EXPECT_EQ(text(screen, "overviewDataset"), QStringLiteral("6 rows \u00B7 5 columns"));
    ASSERT_EQ(state.qualVariableCount(), 1);
    EXPECT_EQ(text(screen, "overviewTextResponses"), QStringLiteral("1 open-ended variable"));
    EXPECT_EQ(text(screen, "overviewLede"), QString::fromStdString(std::string(lede(OrraPipelineStepID::overview))));
    // Each count label is paired with the size of the matching state list. The test then follows
    // whatever roles import inferred rather than hard-coding them.
    const std::pair<const char*, std::size_t> counts[] = {
        {"overviewCountDescriptives", state.descriptiveNumericVariables().size()},
        {"overviewCountOutcomes", state.outcomeVariables().size()},
        {"overviewCountGroups", state.groupingVariables().size()},
        {"overviewCountReliability", state.reliabilityCandidates().size()},
    };
    for (const auto& [name, count] : counts) EXPECT_EQ(text(screen, name), QString::number(count)) << name;
    // A non-empty descriptive list selects the "roles were inferred" readiness text rather than
    // the "no quant variables" one.
    ASSERT_FALSE(state.descriptiveNumericVariables().empty());
    EXPECT_EQ(text(screen, "overviewReadiness"),
              QStringLiteral("Quant roles were inferred on import. Continue through Data Map, then run descriptives and "
                             "inferential steps."));
    EXPECT_TRUE(visibleButton(&screen, QStringLiteral("Run descriptives"))->isEnabled());
    // Group comparison is enabled only when both outcome and grouping variables exist.
    EXPECT_EQ(visibleButton(&screen, QStringLiteral("Group comparison"))->isEnabled(),
              !state.outcomeVariables().empty() && !state.groupingVariables().empty());
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("No dataset linked to this project \u2014 import data from Start or File.")));
    screenshots(screen, screen.page(), QStringLiteral("overview-dataset"));

    // "Preview data" selects the preview and keeps the step.
    visibleButton(&screen, QStringLiteral("Preview data"))->click();
    // Preview data changes the selected screen while leaving the active step untouched.
    EXPECT_EQ(state.selection(), OrraStudioScreen::dataPreview);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);

    // From the overview step, the next step is Data Map.
    auto* next = visibleButton(&screen, QStringLiteral("Continue to Data Map \u2192"));
    ASSERT_NE(next, nullptr);
    next->click();
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataMap);
    // From the next step the button names the step after it.
    const auto steps = OrraPipelineBuilder::steps(state.selectedStudyDesign());
    EXPECT_NE(visibleButton(&screen, QStringLiteral("Continue to ") + QString::fromStdString(steps[3].label) +
                                         QStringLiteral(" \u2192")),
              nullptr);

    // On the last step there is no next-step button.
    state.goToPipelineStep(steps.back().id);
    // The button is looked up by object name, because on the last step it has no visible text
    // match to find it by.
    EXPECT_FALSE(named<StudioButton>(&screen, QStringLiteral("overviewNextStep"))->isVisibleTo(&screen));

    // Open data quality jumps straight to its step, even from the last step.
    visibleButton(&screen, QStringLiteral("Open data quality \u2192"))->click();
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataQuality);
    visibleButton(&screen, QStringLiteral("Run descriptives"))->click();
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::quantDescriptives);
}

// Covers the singular and plural forms of the dataset line and of the status message.
TEST_F(OverviewScreenTest, CountsOfOneReadSingular) {
    // The project is opened once; each case then overwrites one.csv and imports it again into the
    // same project.
    state.openProject(makePackage("Study"));
    struct Case {
        const char* csv;
        QString dataset;
        std::string status;
    };
    // The first case has one row and one column, so it needs the singular forms; the second case
    // checks the plurals.
    const Case cases[] = {
        {"x\n1\n", QStringLiteral("1 row \u00B7 1 column"), "Imported one.csv: 1 row, 1 variable."},
        {"x,y\n1,2\n3,4\n", QStringLiteral("2 rows \u00B7 2 columns"), "Imported one.csv: 2 rows, 2 variables."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        // The temporary stream is flushed and closed at the end of this statement, before
        // importData reads the file.
        std::ofstream(root() / "one.csv", std::ios::binary) << c.csv;
        state.importData(root() / "one.csv");
        // Google Test evaluates the streamed message only when the assertion fails, so the
        // dereference runs only when an error exists.
        ASSERT_FALSE(state.importError()) << *state.importError();
        EXPECT_EQ(state.statusMessage(), c.status);
        // The screen is built fresh after each import, so it reads that case's dataset.
        OrraOverviewScreen screen(state);
        EXPECT_EQ(text(screen, "overviewDataset"), c.dataset);
    }
    // A file with an id column and one sentence column should again give exactly one open-ended
    // variable.
    std::ofstream(root() / "one.csv", std::ios::binary) << "id,comment\n1,It rained all week and the group still met\n";
    state.importData(root() / "one.csv");
    ASSERT_EQ(state.qualVariableCount(), 1);
    OrraOverviewScreen screen(state);
    EXPECT_EQ(text(screen, "overviewTextResponses"), QStringLiteral("1 open-ended variable"));
}

// The screen is built before the roles change, so this checks that readiness and buttons update
// live.
TEST_F(OverviewScreenTest, NoQuantVariablesDisablesBothAnalysisButtons) {
    openWithCSV(kSurvey);
    OrraOverviewScreen screen(state);
    // Excluding every numeric variable empties the descriptive list, which the next assertion
    // confirms.
    state.applyStrandToNumericVariables(OrraVariableStrand::exclude);
    ASSERT_TRUE(state.descriptiveNumericVariables().empty());
    EXPECT_EQ(text(screen, "overviewReadiness"),
              QStringLiteral("No quant variables are ready yet. Open Variable Roles and apply inferred roles, or "
                             "re-import your data."));
    EXPECT_EQ(text(screen, "overviewCountDescriptives"), QStringLiteral("0"));
    EXPECT_FALSE(visibleButton(&screen, QStringLiteral("Run descriptives"))->isEnabled());
    EXPECT_FALSE(visibleButton(&screen, QStringLiteral("Group comparison"))->isEnabled());
}

// Menu items 0, 1 and 2 map to Convergent, Explanatory and Exploratory.
TEST_F(OverviewScreenTest, DesignMenuAppliesTheDesignAndKeepsTheOverviewStep) {
    openWithCSV(kSurvey);
    state.goToPipelineStep(OrraPipelineStepID::overview);
    OrraOverviewScreen screen(state);
    auto* menu = screen.findChild<QToolButton*>(QStringLiteral("overviewDesignMenu"))->menu();
    struct Case {
        int item;
        OrraStudyDesign design;
        const char* shortLabel;
        const char* chip;
    };
    // The order 0, 2, 1 starts away from the default Explanatory design and returns to it from
    // Exploratory. That way each trigger is a real change of design.
    const Case cases[] = {{0, OrraStudyDesign::convergent, "Convergent", "PARALLEL"},
                          {2, OrraStudyDesign::exploratory, "Exploratory", "SEQUENTIAL"},
                          {1, OrraStudyDesign::explanatory, "Explanatory", "SEQUENTIAL"}};
    for (const auto& c : cases) {
        menu->actions()[c.item]->trigger();
        EXPECT_EQ(state.selectedStudyDesign(), c.design);
        EXPECT_EQ(text(screen, "overviewDesign"), QString::fromLatin1(c.shortLabel));
        EXPECT_EQ(named<setup::Capsule>(&screen, QStringLiteral("overviewDesignChip"))->text(), QString::fromLatin1(c.chip));
        EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
        // After a design change, the overview still offers Data Map as its next step.
        EXPECT_NE(visibleButton(&screen, QStringLiteral("Continue to Data Map \u2192")), nullptr);
    }
}

// "Group comparison" goes to the design's inferential step; the exploratory
// design has none, so the card offers no button there and says why instead of
// pointing at inferential steps.
TEST_F(OverviewScreenTest, GroupComparisonActsOrSaysWhyInEveryDesign) {
    // The strands are set explicitly so both lists are non-empty whatever import inferred. This
    // makes the comparison button's enabled state depend only on the design.
    openWithCSV(kSurvey);
    state.setStrand(OrraVariableStrand::quantOutcome, variableID(state, "score"));
    state.setStrand(OrraVariableStrand::demographic, variableID(state, "team"));
    ASSERT_FALSE(state.outcomeVariables().empty());
    ASSERT_FALSE(state.groupingVariables().empty());
    OrraOverviewScreen screen(state);
    auto* menu = screen.findChild<QToolButton*>(QStringLiteral("overviewDesignMenu"))->menu();
    struct Case {
        int item;
        OrraStudyDesign design;
        QString readiness; // absent button: the readiness says why
        bool offersComparison;
    };
    const QString inferential = QStringLiteral(
        "Quant roles were inferred on import. Continue through Data Map, then run descriptives and inferential steps.");
    const Case cases[] = {
        {0, OrraStudyDesign::convergent, inferential, true},
        {1, OrraStudyDesign::explanatory, inferential, true},
        {2, OrraStudyDesign::exploratory,
         QStringLiteral("Quant roles were inferred on import. Continue through Data Map, then run descriptives. Group "
                        "comparison is not a step of the Exploratory design."),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clicking the comparison in the previous case moved the step to quantInferential, so each
        // case starts again from the overview.
        state.goToPipelineStep(OrraPipelineStepID::overview);
        menu->actions()[c.item]->trigger();
        ASSERT_EQ(state.selectedStudyDesign(), c.design);
        EXPECT_EQ(text(screen, "overviewReadiness"), c.readiness);
        QAbstractButton* comparison = visibleButton(&screen, QStringLiteral("Group comparison"));
        // For Exploratory the button must be absent, not just disabled, and its readiness text
        // carries the reason instead.
        if (!c.offersComparison) {
            EXPECT_EQ(comparison, nullptr);
            continue;
        }
        ASSERT_NE(comparison, nullptr);
        ASSERT_TRUE(comparison->isEnabled());
        comparison->click();
        // The click both moves to the design's inferential step and selects the group comparison
        // screen.
        EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::quantInferential);
        EXPECT_EQ(state.selection(), OrraStudioScreen::quantGroups);
    }

    // Without quant variables the exploratory card still says why.
    state.applyStrandToNumericVariables(OrraVariableStrand::exclude);
    EXPECT_EQ(text(screen, "overviewReadiness"),
              QStringLiteral("No quant variables are ready yet. Open Variable Roles and apply inferred roles, or "
                             "re-import your data. Group comparison is not a step of the Exploratory design."));
}

} // namespace
}  // namespace setup_screen_overview_tests
} // namespace orra::apptest
