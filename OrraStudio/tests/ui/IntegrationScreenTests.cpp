// The integration overview (readiness tiles, the workflow buttons that change
// the screen but not the step, the design card), the convergence screen's add
// and empty cards, and the rigor screen's checklist tag and narrative.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/integration/OrraIntegrationConvergenceView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationOverviewView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationRigorView.hpp"
#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"

#include <QLineEdit>
#include <QTest>

namespace integration_screen_tests {

using namespace orra;
using namespace orra::apptest;
using vantrel::UUID;

class IntegrationScreenTest : public SetupScreenTest {
protected:
    void edit(const std::function<void(OrraIntegrationWorkspace&)>& change) {
        OrraIntegrationWorkspace workspace = state.integrationWorkspaceStorage();
        change(workspace);
        state.setIntegrationWorkspaceStorage(workspace);
    }
    // Pixels of the tile's grab within a few steps of the colour.
    static int pixelsNear(QWidget& tile, const QColor& colour) {
        const QImage image = tile.grab().toImage();
        int found = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (uitest::near(image.pixelColor(x, y), colour, 6)) ++found;
        return found;
    }
};

TEST_F(IntegrationScreenTest, TilesReportEachStrandsReadiness) {
    struct Case {
        const char* name;
        const char* csv; // nullptr: no dataset
        int themes;
        bool coded;
        int rigorDone;
        std::optional<std::size_t> rigorItems; // absent: the six defaults
        const char* quant;
        const char* quantDetail;
        const char* qual;
        const char* qualDetail;
        const char* rigor;
    };
    const Case cases[] = {
        {"no dataset", nullptr, 4, false, 2, std::nullopt, "Setup", "0 quant fields", "Setup", "4 themes \u00b7 0 coded", "2/6"},
        {"one numeric, coded", "id,score,comment\n1,4,Good\n2,5,Fine\n", 1, true, 0, 0, "Ready", "1 quant field", "Ready",
         "1 theme \u00b7 1 coded", "0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.csv) {
            openWithCSV(c.csv);
            state.setStrand(OrraVariableStrand::qualText, variable("comment")->id);
        } else {
            state.openProject(makePackage(std::string("Bare") + c.name[0]));
        }
        OrraQualWorkspace qual = state.qualWorkspaceStorage();
        const UUID code = UUID::random();
        qual.codes = {OrraQualCode{code, "Code", "", {}}};
        for (int i = 0; i < c.themes; ++i) qual.themes.push_back(OrraQualTheme{UUID::random(), "T", "", {code}, {}});
        if (c.coded) {
            qual.selectedVariableName = "comment";
            qual.applications = {OrraQualCodeApplication{UUID::random(), OrraQualResponseRef{0, "comment"}, code,
                                                         std::nullopt, "", {}}};
        }
        state.setQualWorkspaceStorage(qual);
        edit([&](OrraIntegrationWorkspace& w) {
            if (c.rigorItems) w.rigorItems.resize(*c.rigorItems);
            for (int i = 0; i < c.rigorDone; ++i) w.rigorItems[static_cast<std::size_t>(i)].isComplete = true;
        });

        OrraIntegrationOverviewView view(state);
        uitest::settle(view, {1100, 800});
        ASSERT_EQ(view.tiles().size(), 3u);
        MetricTile* quant = view.tiles()[0];
        MetricTile* qualTile = view.tiles()[1];
        MetricTile* rigor = view.tiles()[2];
        EXPECT_EQ(quant->valueLabel()->text(), QString::fromUtf8(c.quant));
        EXPECT_EQ(quant->detailLabel()->text(), QString::fromUtf8(c.quantDetail));
        EXPECT_EQ(qualTile->valueLabel()->text(), QString::fromUtf8(c.qual));
        EXPECT_EQ(qualTile->detailLabel()->text(), QString::fromUtf8(c.qualDetail));
        EXPECT_EQ(rigor->valueLabel()->text(), QString::fromUtf8(c.rigor));
        EXPECT_EQ(rigor->detailLabel()->text(), QStringLiteral("Checklist complete"));

        // "Setup" is drawn in orange, "Ready" and the rigor tile in indigo.
        const QColor orange = SystemColor::orange().resolved(false);
        const QColor indigo = Color::orraStudioIndigo().resolved(false);
        const bool ready = std::string(c.quant) == "Ready";
        EXPECT_EQ(pixelsNear(*quant, orange) > 20, !ready);
        EXPECT_EQ(pixelsNear(*quant, indigo) > 20, ready);
        EXPECT_GT(pixelsNear(*rigor, indigo), 20);
        EXPECT_EQ(pixelsNear(*rigor, orange), 0);
    }
}

TEST_F(IntegrationScreenTest, WorkflowButtonsChangeTheScreenNotTheStepAndTheDesignCardNeedsADesign) {
    state.openProject(makePackage("Study"));
    {
        OrraIntegrationOverviewView view(state);
        EXPECT_FALSE(view.designCard()->isVisibleTo(&view)) << "a manifest without a design";
        ASSERT_FALSE(state.manifest()->design);
    }
    state.applyStudyDesign(OrraStudyDesign::exploratory);
    state.goToPipelineStep(OrraPipelineStepID::integratedInterpretation);
    ASSERT_EQ(state.selection(), OrraStudioScreen::integration);
    OrraIntegrationOverviewView view(state);
    uitest::settle(view, {1100, 800});
    ASSERT_TRUE(view.designCard()->isVisibleTo(&view));
    EXPECT_EQ(view.designCard()->tagChip()->text(), QStringLiteral("Exploratory Sequential"));
    EXPECT_EQ(view.designText()->text(),
              QStringLiteral("Exploratory sequential: use quant to inform qual sampling or focus."));

    const std::pair<const char*, OrraStudioScreen> targets[] = {
        {"Joint Displays", OrraStudioScreen::integrationJoint},
        {"Convergence", OrraStudioScreen::integrationConvergence},
        {"Rigor", OrraStudioScreen::integrationRigor},
    };
    ASSERT_EQ(view.workflowButtons().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(targets[i].first);
        EXPECT_EQ(view.workflowButtons()[i]->text(), QString::fromUtf8(targets[i].first));
        QTest::mouseClick(view.workflowButtons()[i], Qt::LeftButton);
        EXPECT_EQ(state.selection(), targets[i].second);
        EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::integratedInterpretation);
    }
}

TEST_F(IntegrationScreenTest, ConvergenceAddsATrimmedPartialNoteAndItsEmptyCardSaysStart) {
    state.openProject(makePackage("Study"));
    OrraIntegrationConvergenceView view(state);
    uitest::settle(view, {1100, 800});
    EXPECT_EQ(view.emptyStateCard()->titleLabel()->text(), QStringLiteral("No notes yet"));
    EXPECT_EQ(view.emptyStateCard()->tagChip()->text(), QStringLiteral("Start"));
    EXPECT_TRUE(showsLabel(&view, QStringLiteral("Link a theme to quant evidence (e.g. group comparison) and qual "
                                                 "evidence (quotes, coding).")));
    view.addField()->setText(QStringLiteral("  Peers matter \n"));
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    ASSERT_EQ(state.integrationWorkspaceStorage().convergenceNotes.size(), 1u);
    EXPECT_EQ(state.integrationWorkspaceStorage().convergenceNotes[0].title, "Peers matter");
    ASSERT_EQ(view.rows().size(), 1u);
    EXPECT_EQ(view.rows()[0]->titleLabel()->text(), QStringLiteral("Peers matter"));
    EXPECT_EQ(view.rows()[0]->tagChip()->text(), QStringLiteral("Partial convergence"));
    EXPECT_FALSE(view.emptyStateCard()->isVisibleTo(&view));
}

TEST_F(IntegrationScreenTest, AChecklistNoteLongerThanALineEditsDefaultIsSavedWhole) {
    state.openProject(makePackage("Study"));
    const std::string longNote(40'000, 'n');
    edit([&](OrraIntegrationWorkspace& w) { w.rigorItems.at(2).notes = longNote; });
    state.saveProject();
    state.flushAreaWrites();
    std::unique_ptr<QWidget> made(makePipelineScreen(OrraStudioScreen::integrationRigor, state));
    auto& view = dynamic_cast<OrraIntegrationRigorView&>(*made);
    uitest::settle(view, {1100, 900});
    QTest::mouseClick(view.rows().at(2)->saveButton(), Qt::LeftButton);
    EXPECT_EQ(state.integrationWorkspaceStorage().rigorItems.at(2).notes.size(), longNote.size());
}

TEST_F(IntegrationScreenTest, TheChecklistTagCountsStoredCompletionsAndTheNarrativeIsStoredAsTyped) {
    state.openProject(makePackage("Study"));
    edit([](OrraIntegrationWorkspace& w) { w.integrationNarrative = "Stored story"; });
    state.saveProject();
    state.flushAreaWrites();
    std::unique_ptr<QWidget> made(makePipelineScreen(OrraStudioScreen::integrationRigor, state));
    auto& view = dynamic_cast<OrraIntegrationRigorView&>(*made);
    uitest::settle(view, {1100, 900});
    EXPECT_EQ(view.narrativeField()->toPlainText(), QStringLiteral("Stored story"));
    EXPECT_EQ(view.checklistCard()->tagChip()->text(), QStringLiteral("0/6"));
    ASSERT_EQ(view.rows().size(), 6u);

    RigorRow* second = view.rows()[1];
    QTest::mouseClick(second->completeToggle(), Qt::LeftButton);
    second->notesField()->setText(QStringLiteral(" checked "));
    QTest::keyClick(second->notesField(), Qt::Key_Return);
    EXPECT_EQ(view.checklistCard()->tagChip()->text(), QStringLiteral("0/6")) << "only stored completions count";
    EXPECT_FALSE(state.isDirty());
    // Another row's save leaves this row's unsaved toggle and notes.
    QTest::mouseClick(view.rows()[0]->saveButton(), Qt::LeftButton);
    EXPECT_EQ(view.rows()[1], second);
    EXPECT_TRUE(second->completeToggle()->isChecked());
    QTest::mouseClick(second->saveButton(), Qt::LeftButton);
    EXPECT_EQ(view.checklistCard()->tagChip()->text(), QStringLiteral("1/6"));
    EXPECT_EQ(state.integrationWorkspaceStorage().rigorItems[1].notes, " checked ");

    // The narrative: untrimmed, empty allowed, reloaded on every show.
    view.narrativeField()->setPlainText(QStringLiteral("  Both strands agree.\n"));
    QTest::mouseClick(view.saveNarrativeButton(), Qt::LeftButton);
    EXPECT_EQ(state.integrationWorkspaceStorage().integrationNarrative, "  Both strands agree.\n");
    view.narrativeField()->setPlainText(QString());
    QTest::mouseClick(view.saveNarrativeButton(), Qt::LeftButton);
    EXPECT_EQ(state.integrationWorkspaceStorage().integrationNarrative, "");
    view.narrativeField()->setPlainText(QStringLiteral("unsaved"));
    view.appear();
    EXPECT_EQ(view.narrativeField()->toPlainText(), QString());
    state.flushAreaWrites();
    const auto loaded = OrraIntegrationWorkspaceStore::load(*state.projectURL());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->integrationNarrative, "");
    EXPECT_TRUE(loaded->rigorItems[1].isComplete);
}

} // namespace integration_screen_tests
