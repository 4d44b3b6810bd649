// The pipeline workspace's step bar, sidebar, footer and inspector: which
// steps they list, which one they mark, and where their buttons lead.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QTest>

#include <fstream>

namespace orra::apptest {
namespace pipeline_shell_navigation_tests {

namespace {

// These tests build the pipeline widgets (stepper bar, sidebar, footer and inspector) straight on
// an OrraStudioState, with no window, then change the design or step through the state or by
// clicking, and check what the widgets list, mark, label and enable. The fixture builds the state
// from the test's settings, dialogs and fixed clock and opens a package named Study in SetUp. Its
// helpers assert that each design or step change took hold before the test goes on. Widgets built
// before a change are expected to follow it, so the state is the one source both the widgets and
// the assertions read.
class PipelineNavigationTest : public AppTest {
protected:
    // The member is built before SetUp runs, so SetUp can open the package straight into it.
    OrraStudioState state{OrraStudioState::Services{settings(), dialogs, fixedNow}};
    void SetUp() override { state.openProject(makePackage("Study")); }
    void design(OrraStudyDesign d) {
        // The helper goes through applyStudyDesign; tests that need a design change without it
        // call setStudyDesign directly.
        state.applyStudyDesign(d);
        ASSERT_EQ(state.selectedStudyDesign(), d);
    }
    void go(OrraPipelineStepID step) {
        state.goToPipelineStep(step);
        ASSERT_EQ(state.activePipelineStepID(), step);
    }
};

TEST_F(PipelineNavigationTest, BarAndSidebarListTheDesignsSteps) {
    struct Case {
        OrraStudyDesign design;
        std::size_t chips;
    };
    OrraPipelineStepperBar bar(state);
    OrraPipelineSidebar sidebar(state);
    // Convergent and explanatory list 19 steps each and exploratory 18, so the loop covers both
    // lengths.
    for (const Case& c : {Case{OrraStudyDesign::convergent, 19}, Case{OrraStudyDesign::explanatory, 19},
                          Case{OrraStudyDesign::exploratory, 18}}) {
        SCOPED_TRACE(std::string(rawValue(c.design)));
        design(c.design);
        const auto steps = OrraPipelineBuilder::steps(c.design);
        ASSERT_EQ(bar.chips().size(), c.chips);
        // The sidebar has one row fewer than the bar because Start has no row.
        ASSERT_EQ(sidebar.rows().size(), c.chips - 1);
        EXPECT_EQ(bar.chips().front()->step().id, OrraPipelineStepID::start);
        // The bar lists the builder's steps in the same order, Start included.
        for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(bar.chips()[i]->step(), steps[i]);
        // The sidebar: every step but Start, numbers from 2, in list order.
        for (std::size_t i = 0; i < sidebar.rows().size(); ++i) EXPECT_EQ(sidebar.rows()[i]->step(), steps[i + 1]);
        EXPECT_EQ(sidebar.descriptionLabel()->text(), QString::fromUtf8(startDescription(c.design).data()));
        // Exactly one segment, the one for the chosen design, is marked selected.
        for (auto* segment : sidebar.segments()) EXPECT_EQ(segment->isSelectedDesign(), segment->design() == c.design);
    }
}

TEST_F(PipelineNavigationTest, StepsBeforeTheActiveOneAreDoneAndTheActiveOneIsMarked) {
    design(OrraStudyDesign::explanatory);
    go(OrraPipelineStepID::dataQuality);
    OrraPipelineStepperBar bar(state);
    OrraPipelineSidebar sidebar(state);
    for (auto* chip : bar.chips()) {
        SCOPED_TRACE(chip->text().toStdString());
        const int n = chip->step().number;
        // In explanatory, Data Quality is step 4, so chips numbered 1 to 3 are done and only chip
        // 4 is active.
        EXPECT_EQ(chip->isDone(), n < 4);
        EXPECT_EQ(chip->isActiveStep(), n == 4);
    }
    // Chips are numbered from 1 and indexed from 0, so index 3 is step 4.
    EXPECT_EQ(bar.chips()[3]->text(), QStringLiteral("Data Quality"));
    // Only the active chip names its step, so it is the widest.
    EXPECT_GT(bar.chips()[3]->sizeHint().width(), bar.chips()[4]->sizeHint().width() + 40);
    for (auto* row : sidebar.rows()) EXPECT_EQ(row->isActiveStep(), row->step().id == OrraPipelineStepID::dataQuality);

    // A step the design does not list: nothing active, nothing done.
    design(OrraStudyDesign::convergent);
    go(OrraPipelineStepID::mergeCompare);
    // mergeCompare is listed only in convergent, so after this switch the active step is not in
    // the list and activePipelineStep is empty.
    state.setStudyDesign(OrraStudyDesign::explanatory);
    ASSERT_FALSE(state.activePipelineStep());
    for (auto* chip : bar.chips()) EXPECT_FALSE(chip->isActiveStep() || chip->isDone()) << chip->text().toStdString();
    for (auto* row : sidebar.rows()) EXPECT_FALSE(row->isActiveStep());
}

TEST_F(PipelineNavigationTest, StrandTagsAndTheirColours) {
    design(OrraStudyDesign::convergent);
    OrraPipelineSidebar sidebar(state);
    // Expected colours are resolved against the sidebar's own palette, so they compare with what
    // the rows resolve.
    const QPalette& palette = sidebar.palette();
    auto row = [&](OrraPipelineStepID id) -> OrraPipelineSidebarRow* {
        for (auto* r : sidebar.rows()) {
            // The lookup returns nullptr for a step the design does not list, which the ASSERT
            // below reports with the step's raw value.
            if (r->step().id == id) return r;
        }
        return nullptr;
    };
    struct Case {
        OrraPipelineStepID step;
        const char* tag;
        QColor colour;
    };
    const Case cases[] = {
        {OrraPipelineStepID::overview, "SETUP", foreground(TextStyle::secondary, palette)},
        {OrraPipelineStepID::dataMap, "SETUP", foreground(TextStyle::secondary, palette)},
        {OrraPipelineStepID::jointDisplays, "MIXED", SystemColor::green().resolved(palette)},
        {OrraPipelineStepID::quantDescriptives, "QUAN", SystemColor::blue().resolved(palette)},
        {OrraPipelineStepID::qualThemes, "QUAL", SystemColor::purple().resolved(palette)},
        // Neutral steps after the setup join both strands.
        {OrraPipelineStepID::integratedInterpretation, "MIXED", SystemColor::green().resolved(palette)},
        {OrraPipelineStepID::report, "MIXED", SystemColor::green().resolved(palette)},
    };
    for (const Case& c : cases) {
        auto* r = row(c.step);
        ASSERT_NE(r, nullptr) << rawValue(c.step);
        EXPECT_EQ(r->tagText(), QString::fromLatin1(c.tag)) << rawValue(c.step);
        EXPECT_EQ(r->tagColour(), c.colour) << rawValue(c.step);
    }
}

TEST_F(PipelineNavigationTest, ChipsRowsAndSegmentsActThroughTheState) {
    design(OrraStudyDesign::convergent);
    go(OrraPipelineStepID::dataQuality);
    OrraPipelineStepperBar bar(state);
    OrraPipelineSidebar sidebar(state);

    // The sidebar has no Start row, so row 0 is Overview; on the bar Start is chip 0, which makes
    // chip 2 Data Map.
    QTest::mouseClick(sidebar.rows()[0], Qt::LeftButton); // Overview
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    QTest::mouseClick(bar.chips()[2], Qt::LeftButton); // Data Map
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataMap);
    // Choosing Data Map through the bar also moves the selection to its screen, variableRoles.
    EXPECT_EQ(state.selection(), OrraStudioScreen::variableRoles);

    // Another design: the description, the bar and the list follow, the step stays.
    OrraDesignSegment* exploratory = sidebar.segments()[2];
    // This guards the index: segment 2 must be exploratory for the click to test the design
    // switch.
    ASSERT_EQ(exploratory->design(), OrraStudyDesign::exploratory);
    QTest::mouseClick(exploratory, Qt::LeftButton);
    EXPECT_EQ(state.selectedStudyDesign(), OrraStudyDesign::exploratory);
    // The click changes the project's manifest too, not only the selection in the state.
    EXPECT_EQ(state.manifest()->design, OrraStudyDesign::exploratory);
    EXPECT_EQ(bar.chips().size(), 18u);
    EXPECT_EQ(sidebar.rows().size(), 17u);
    EXPECT_TRUE(exploratory->isSelectedDesign());
    EXPECT_EQ(sidebar.descriptionLabel()->text(), QString::fromUtf8(startDescription(OrraStudyDesign::exploratory).data()));
    // Data Map is still active after the switch, at row 1 and chip 2 in the exploratory lists.
    EXPECT_TRUE(sidebar.rows()[1]->isActiveStep());
    EXPECT_TRUE(bar.chips()[2]->isActiveStep());

    // The Start chip leads back to Start.
    QTest::mouseClick(bar.chips()[0], Qt::LeftButton);
    // Chip 0 is Start, so Start can be reached from the bar although the sidebar has no row for
    // it.
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::start);
}

TEST_F(PipelineNavigationTest, FooterAndInspectorMoveOneStepAndStopAtTheEnds) {
    design(OrraStudyDesign::explanatory);
    OrraPipelineFooter footer(state);
    OrraPipelineInspector inspector(state);
    struct Case {
        OrraPipelineStepID step;
        const char* back;
        bool backEnabled;
        const char* next;
        bool nextEnabled;
    };
    // Each button carries the name of the neighbouring step. At an end there is no neighbour, so
    // it shows the plain Back or Next and is disabled; the inspector's buttons follow the footer's
    // enabled states.
    const Case cases[] = {
        {OrraPipelineStepID::start, "Back", false, "Overview", true},
        {OrraPipelineStepID::overview, "Start", true, "Data Map", true},
        {OrraPipelineStepID::dataQuality, "Data Map", true, "Quantitative Descriptives", true},
        {OrraPipelineStepID::report, "Rigor Dashboard", true, "Next", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.step)));
        go(c.step);
        EXPECT_EQ(footer.backButton()->text(), QString::fromUtf8(c.back));
        EXPECT_EQ(footer.backButton()->isEnabled(), c.backEnabled);
        EXPECT_EQ(footer.nextButton()->text(), QString::fromUtf8(c.next));
        EXPECT_EQ(footer.nextButton()->isEnabled(), c.nextEnabled);
        ASSERT_NE(inspector.previousButton(), nullptr);
        EXPECT_EQ(inspector.previousButton()->isEnabled(), c.backEnabled);
        EXPECT_EQ(inspector.nextButton()->isEnabled(), c.nextEnabled);
    }

    // The buttons move one step along the list.
    go(OrraPipelineStepID::dataQuality);
    // The footer and the inspector both move the same state, so they are interleaved here to show
    // each steps by one either way.
    QTest::mouseClick(footer.nextButton(), Qt::LeftButton);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::quantDescriptives);
    QTest::mouseClick(inspector.previousButton(), Qt::LeftButton);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataQuality);
    QTest::mouseClick(inspector.nextButton(), Qt::LeftButton);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::quantDescriptives);
    QTest::mouseClick(footer.backButton(), Qt::LeftButton);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataQuality);
    go(OrraPipelineStepID::overview);
    // Back from Overview reaches Start, the first step, even though the sidebar does not list it.
    QTest::mouseClick(footer.backButton(), Qt::LeftButton);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::start);
}

TEST_F(PipelineNavigationTest, AStepOutsideTheDesignLeavesOnlyTheWayToTheSecondStep) {
    design(OrraStudyDesign::convergent);
    go(OrraPipelineStepID::mergeCompare);
    state.setStudyDesign(OrraStudyDesign::explanatory);
    ASSERT_FALSE(state.activePipelineStep());
    OrraPipelineFooter footer(state);
    OrraPipelineInspector inspector(state);
    // With no listed step active there is nothing to go back to, and Next leads to Overview, the
    // second step.
    EXPECT_FALSE(footer.backButton()->isEnabled());
    EXPECT_EQ(footer.nextButton()->text(), QStringLiteral("Overview"));
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Overview"));
    // The active and step cards are absent and the snapshot hidden until a listed step is active
    // again.
    EXPECT_EQ(inspector.activeCard(), nullptr);
    EXPECT_EQ(inspector.stepCard(), nullptr);
    EXPECT_TRUE(inspector.snapshotCard()->isHidden());
    QTest::mouseClick(footer.nextButton(), Qt::LeftButton);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    // Back on a listed step the cards return.
    ASSERT_NE(inspector.activeCard(), nullptr);
    EXPECT_FALSE(inspector.snapshotCard()->isHidden());
}

TEST_F(PipelineNavigationTest, InspectorDescribesTheActiveStep) {
    OrraPipelineInspector inspector(state);
    struct Case {
        OrraStudyDesign design;
        OrraPipelineStepID step;
        const char* stepText;
        const char* stepRow;
        const char* strand;
        const char* mode;
    };
    const Case cases[] = {
        {OrraStudyDesign::explanatory, OrraPipelineStepID::dataQuality, "Step 4 of 19", "4 — Data Quality", "SETUP", "Work"},
        {OrraStudyDesign::exploratory, OrraPipelineStepID::dataQuality, "Step 4 of 18", "4 — Data Quality", "SETUP", "Work"},
        {OrraStudyDesign::convergent, OrraPipelineStepID::overview, "Step 2 of 19", "2 — Overview", "SETUP", "Work"},
        {OrraStudyDesign::explanatory, OrraPipelineStepID::integratedInterpretation, "Step 16 of 19",
         "16 — Integrated Interpretation", "MIXED", "Work"},
        {OrraStudyDesign::exploratory, OrraPipelineStepID::report, "Step 18 of 18", "18 — Report Builder", "MIXED", "Work"},
        {OrraStudyDesign::convergent, OrraPipelineStepID::mergeCompare, nullptr, nullptr, nullptr, "Pivot"},
        {OrraStudyDesign::explanatory, OrraPipelineStepID::identifyResultsToExplain, nullptr, nullptr, nullptr, "Pivot"},
        {OrraStudyDesign::exploratory, OrraPipelineStepID::qualToQuant, nullptr, nullptr, nullptr, "Pivot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.design)) + " " + std::string(rawValue(c.step)));
        design(c.design);
        go(c.step);
        // Dereferencing is sound only because each case's step is listed in its design, which go()
        // has just confirmed.
        const auto step = *state.activePipelineStep();
        EXPECT_EQ(inspector.titleLabel()->text(), QString::fromStdString(step.label));
        ASSERT_NE(inspector.activeCard(), nullptr);
        EXPECT_EQ(inspector.activeCard()->title(), QStringLiteral("Active analysis"));
        EXPECT_EQ(inspector.stepCard()->title(), QString::fromStdString(step.label));
        // Both cards carry the same tag, so a mismatch between them fails even for pivot cases.
        EXPECT_EQ(inspector.activeCard()->tag(), inspector.stepCard()->tag());
        if (c.stepText) {
            EXPECT_EQ(inspector.activeCard()->tag(), QString::fromUtf8(c.stepText));
            EXPECT_EQ(inspector.rowValue(QStringLiteral("Step")), QString::fromUtf8(c.stepRow));
            EXPECT_EQ(inspector.rowValue(QStringLiteral("Strand")), QString::fromUtf8(c.strand));
        }
        EXPECT_EQ(inspector.rowValue(QStringLiteral("Mode")), QString::fromUtf8(c.mode));
    }

    // Another design of the same length lists the step at another position.
    design(OrraStudyDesign::convergent);
    go(OrraPipelineStepID::trustworthiness);
    // Trustworthiness sits at different positions in convergent and explanatory, though both list
    // 19 steps, so the number must change while the total stays.
    const int before = state.activePipelineStep()->number;
    design(OrraStudyDesign::explanatory);
    const auto moved = *state.activePipelineStep();
    ASSERT_NE(moved.number, before);
    const QString stepText = QStringLiteral("Step %1 of 19").arg(moved.number);
    EXPECT_EQ(inspector.activeCard()->tag(), stepText);
    EXPECT_EQ(inspector.stepCard()->tag(), stepText);
    // The Step row starts with the new number followed by an em dash, matching the tag's number.
    EXPECT_TRUE(inspector.rowValue(QStringLiteral("Step")).startsWith(QStringLiteral("%1 — ").arg(moved.number)));
}

TEST_F(PipelineNavigationTest, ProjectSnapshotCountsTheDataset) {
    go(OrraPipelineStepID::overview);
    OrraPipelineInspector inspector(state);
    EXPECT_EQ(inspector.snapshotCard()->title(), QStringLiteral("Project snapshot"));
    EXPECT_EQ(inspector.snapshotCard()->tag(), QStringLiteral("Live"));
    // Before any import the dataset row shows an em dash and the theme count is 0.
    EXPECT_EQ(inspector.rowValue(QStringLiteral("Dataset")), QStringLiteral("—"));
    EXPECT_EQ(inspector.rowValue(QStringLiteral("Themes")), QStringLiteral("0"));

    // 1,200 rows and 14 columns, two of them open text: the counts have no grouping.
    const auto csv = root() / "survey.csv";
    {
        std::ofstream out(csv);
        // The header gives 14 columns: id, age, ten scale items s1 to s10, and the two text
        // columns why and how.
        out << "id,age,s1,s2,s3,s4,s5,s6,s7,s8,s9,s10,why,how\n";
        for (int r = 0; r < 1200; ++r) {
            out << r << ',' << 20 + r % 40;
            // Each scale answer is (r + c) % 5 + 1, so it runs from 1 to 5; row 0 gives 1, 2, 3,
            // 4, 5, 1 and so on.
            for (int c = 0; c < 10; ++c) out << ',' << (r + c) % 5 + 1;
            out << ",Because the answer " << r << " is long enough to read as text,I would say " << r % 7
                << " things\n";
        }
    }
    state.importData(csv);
    // importData reports failure through importError, whose text is printed if the import failed.
    ASSERT_FALSE(state.importError()) << *state.importError();
    // 1200 is shown with no thousands separator, and the two counts are joined by a multiplication
    // sign.
    EXPECT_EQ(inspector.rowValue(QStringLiteral("Dataset")), QStringLiteral("1200 × 14"));
    EXPECT_EQ(inspector.rowValue(QStringLiteral("Open-ended")),
              QString::fromStdString(std::to_string(state.qualVariableCount())));

    auto workspace = state.qualWorkspaceStorage();
    workspace.themes.resize(3);
    // The themes are changed on a copy and written back; the inspector picks up the new count of 3
    // with no rebuild.
    state.setQualWorkspaceStorage(workspace);
    EXPECT_EQ(inspector.rowValue(QStringLiteral("Themes")), QStringLiteral("3"));
}

} // namespace
}  // namespace pipeline_shell_navigation_tests
} // namespace orra::apptest
