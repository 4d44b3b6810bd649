// The pipeline workspace around the step screens: header and actions, the
// content switch, the resizable columns and the inspector toggle, saving
// with Ctrl+S, and how it looks in both appearances.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationOverviewView.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/quant/OrraQuantDescriptivesScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantGroupCompareScreen.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualQuotesView.hpp"
#include "OrraStudio/app/qual/OrraQualThemesView.hpp"
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"
#include "OrraStudio/app/report/OrraReportView.hpp"
#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraDataPreviewScreen.hpp"
#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"
#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"
#include "OrraStudio/app/shell/OrraPipelineResizeHandle.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <fstream>

namespace orra::apptest {
namespace pipeline_shell_tests {

namespace {

using Shell = OrraStudioPipelineShellView;

// Which screen the router built.
std::string screenType(QWidget* screen) {
    // Every cast in this table runs before the loop, and the first entry whose cast succeeds gives
    // the name. A screen that matches more than one type therefore gets the name listed earliest.
    const std::pair<bool, const char*> kinds[] = {
        {dynamic_cast<OrraOverviewScreen*>(screen) != nullptr, "overview"},
        {dynamic_cast<OrraDataMapScreen*>(screen) != nullptr, "dataMap"},
        {dynamic_cast<OrraDataQualityScreen*>(screen) != nullptr, "dataQuality"},
        {dynamic_cast<OrraDataPreviewScreen*>(screen) != nullptr, "dataPreview"},
        {dynamic_cast<OrraPipelinePlaceholderView*>(screen) != nullptr, "placeholder"},
        {dynamic_cast<OrraReportView*>(screen) != nullptr, "report"},
        {dynamic_cast<OrraQualCodebookView*>(screen) != nullptr, "codebook"},
        {dynamic_cast<OrraQualCodingView*>(screen) != nullptr, "coding"},
        {dynamic_cast<OrraQualThemesView*>(screen) != nullptr, "themes"},
        {dynamic_cast<OrraQualQuotesView*>(screen) != nullptr, "quotes"},
        {dynamic_cast<OrraQualTrustworthinessView*>(screen) != nullptr, "trustworthiness"},
        {dynamic_cast<OrraQuantDescriptivesScreen*>(screen) != nullptr, "descriptives"},
        {dynamic_cast<OrraQuantGroupCompareScreen*>(screen) != nullptr, "groups"},
        {dynamic_cast<OrraQuantReliabilityScreen*>(screen) != nullptr, "reliability"},
        {dynamic_cast<OrraIntegrationJointView*>(screen) != nullptr, "joint"},
        {dynamic_cast<OrraMergeCompareView*>(screen) != nullptr, "mergeCompare"},
        {dynamic_cast<OrraIntegrationOverviewView*>(screen) != nullptr, "integration"},
    };
    // Returns at the first match in table order, so the order of the entries decides which name
    // wins.
    for (const auto& [matches, name] : kinds)
        if (matches) return name;
    // Reached when no cast succeeds. A null screen also lands here, because dynamic_cast of a null
    // pointer yields null.
    return "other";
}

// Presses on the handle, moves by (dx, dy) in one step, and releases; the
// width is read before the release so that a drag in progress can be checked.
struct DragResult {
    // The width the caller's reader reports after the last move and before the release, so it
    // shows the width while the drag is still live.
    int widthDuring;
    // The handle's recorded starting width while the drag is live. The tests expect it to be empty
    // when the pointer never travelled far enough to start a drag.
    std::optional<int> startDuring;
};
// Sends a press, four moves and a release straight to the handle. The width reader is passed in so
// the same helper serves both the sidebar handle and the inspector handle.
DragResult drag(OrraPipelineResizeHandle* handle, int dx, int dy, const std::function<int()>& width) {
    // The press lands in the horizontal middle of the strip, so it falls inside the handle's own
    // area.
    const QPoint local(OrraPipelineResizeHandle::kStripWidth / 2, 100);
    // The global position is taken once at the press. Each later event adds the same offset to
    // both the local and the global point, so every position is measured from the press, wherever
    // the handle has moved since.
    const QPointF global = handle->mapToGlobal(QPointF(local));
    // Builds one synthetic mouse event and delivers it synchronously with sendEvent, so the handle
    // has reacted before the next line runs.
    auto send = [&](QEvent::Type type, QPointF offset, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local) + offset, global + offset, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    // The press both triggers the left button and holds it, which is what lets the following moves
    // count as a drag.
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    // A movement in small steps, as a pointer sends it.
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        // The offsets grow cumulatively rather than step by step. For dx = 200 the moves land at
        // 50, 100, 150 and 200, each with the left button still held.
        send(QEvent::MouseMove, QPointF(dx * i / double(steps), dy * i / double(steps)), Qt::NoButton, Qt::LeftButton);
    }
    // Both values are read before the release is sent, so they capture the state in the middle of
    // the drag.
    DragResult result{width(), handle->dragStart()};
    // The release comes at the final offset with no buttons held, which ends the drag. After this,
    // dragStart() is expected to be empty again.
    send(QEvent::MouseButtonRelease, QPointF(dx, dy), Qt::LeftButton, Qt::NoButton);
    return result;
}

// Each test in this fixture shares these static shell settings. The constructor and destructor set
// and restore them, so one test cannot leak its settings into the next.
class PipelineShellTest : public AppTest {
protected:
    // With a zero duration, hiding and showing the inspector take effect at once, so a single
    // settle is enough to see the result.
    PipelineShellTest() { Shell::setAnimationDuration(0); }
    // Puts the animation back to 180 ms and clears any injected write failure. A test that fails
    // part way through therefore still leaves the shared statics as it found them.
    ~PipelineShellTest() override {
        Shell::setAnimationDuration(180);
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }
    // The state is built from the fixture's settings, its dialogs and a fixed clock, so timestamps
    // do not vary between runs.
    OrraStudioState state{OrraStudioState::Services{settings(), dialogs, fixedNow}};

    // Writes a four-column CSV with one header line and the given number of rows. The path is
    // returned for importData.
    std::filesystem::path writeSurvey(int rows) {
        const auto csv = root() / "survey.csv";
        std::ofstream out(csv);
        out << "id,age,score,comment\n";
        for (int r = 0; r < rows; ++r) {
            // The age cycles through 20 to 59. The score is "NA" on every fifth row and r % 7
            // otherwise. For example, r = 5 gives age 25 and score NA, and r = 6 gives age 26 and
            // score 6.
            out << r << ',' << 20 + r % 40 << ',' << (r % 5 == 0 ? std::string("NA") : std::to_string(r % 7))
                << ",Answer number " << r << " in words\n";
        }
        return csv;
    }
};

// Each case checks the same drag on a fresh shell: the width during the drag, the recorded start,
// the cleared start after release, and the widget's laid-out width.
TEST_F(PipelineShellTest, ResizeHandlesFollowThePointerWithinTheirLimits) {
    state.openProject(makePackage("Study"));
    state.goToPipelineStep(OrraPipelineStepID::dataQuality);
    struct Case {
        bool inspector;
        int dx;
        int expected;
    };
    // The sidebar starts at 220 and is held between 180 and 300: +200 is clamped to 300, −100 is
    // clamped to 180, and +81 would give 301 and is clamped to 300. The inspector starts at 260,
    // grows when dragged left, and is held between 240 and 300: −30 gives 290, while +30 would
    // give 230 and is clamped to 240.
    const Case cases[] = {
        {false, 200, 300}, {false, -100, 180}, {false, 30, 250}, {false, 81, 300},
        {true, -30, 290},  {true, 30, 240},    {true, 120, 240}, {true, -200, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inspector ? "inspector " : "sidebar ") + std::to_string(c.dx));
        // A new shell per case, so every drag starts from the default widths instead of the
        // previous case's result.
        Shell shell(state); // fresh widths: 220 and 260
        uitest::settle(shell, {1200, 800});
        auto* handle = c.inspector ? shell.inspectorHandle() : shell.sidebarHandle();
        auto width = [&] { return c.inspector ? shell.inspectorWidth() : shell.sidebarWidth(); };
        const DragResult during = drag(handle, c.dx, 0, width);
        EXPECT_EQ(during.widthDuring, c.expected);
        // The recorded start is the width at the press, not the width during the drag.
        EXPECT_EQ(during.startDuring, c.inspector ? 260 : 220);
        EXPECT_EQ(width(), c.expected);
        EXPECT_FALSE(handle->dragStart());
        // Lets the layout apply the new width before the widget's own width is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ((c.inspector ? static_cast<QWidget*>(shell.inspector()) : shell.sidebar())->width(), c.expected);
    }
}

// Movements shorter than 10 points leave the width alone. Once a drag starts, only the horizontal
// part counts, and each new drag measures from the width the previous one left.
TEST_F(PipelineShellTest, ShortMovementsDoNotDragAndANewDragStartsWhereTheLastEnded) {
    state.openProject(makePackage("Study"));
    state.goToPipelineStep(OrraPipelineStepID::overview);
    Shell shell(state);
    uitest::settle(shell, {1200, 800});
    auto sidebar = [&] { return shell.sidebarWidth(); };

    // 9 points right and 4 down: under 10 points from the press.
    const DragResult small = drag(shell.sidebarHandle(), 9, 4, sidebar);
    // A move of (9, 4) is about 9.85 points from the press, under the threshold, so no drag starts
    // and the width stays at the default 220.
    EXPECT_EQ(small.widthDuring, 220);
    EXPECT_FALSE(small.startDuring);

    // Diagonal: 10 points away starts the drag, and only the horizontal part counts.
    EXPECT_EQ(drag(shell.sidebarHandle(), 6, 8, sidebar).widthDuring, 226);
    // This drag starts from the 226 left by the diagonal drag (6 of its 10 points were
    // horizontal), so adding 30 gives 256.
    EXPECT_EQ(drag(shell.sidebarHandle(), 30, 0, sidebar).widthDuring, 256);
    const DragResult third = drag(shell.sidebarHandle(), -50, 0, sidebar);
    // The third drag records 256, the width the second drag ended at, as its start.
    EXPECT_EQ(third.startDuring, 256);
    // 256 − 50 = 206, which stays above the 180 floor, so no clamping applies.
    EXPECT_EQ(shell.sidebarWidth(), 206);
}

// Hiding the inspector gives its width plus one divider to the content column. Showing it again
// restores the width it had before.
TEST_F(PipelineShellTest, HidingTheInspectorGivesItsSpaceToTheContent) {
    state.openProject(makePackage("Study"));
    state.goToPipelineStep(OrraPipelineStepID::dataQuality);
    Shell shell(state);
    uitest::settle(shell, {1200, 800});
    // Dragging left by 20 widens the inspector from 260 to 280.
    drag(shell.inspectorHandle(), -20, 0, [&] { return shell.inspectorWidth(); });
    ASSERT_EQ(shell.inspectorWidth(), 280);
    // A second settle lays the shell out at the new inspector width before the content width is
    // measured.
    uitest::settle(shell, {1200, 800});
    const int contentWidth = shell.contentColumn()->width();
    EXPECT_EQ(shell.inspectorToggle()->text(), QStringLiteral("Hide Inspector"));

    QTest::mouseClick(shell.inspectorToggle(), Qt::LeftButton);
    uitest::settle(shell, {1200, 800});
    EXPECT_FALSE(shell.isInspectorVisible());
    EXPECT_TRUE(shell.inspector()->isHidden());
    EXPECT_TRUE(shell.inspectorHandle()->isHidden());
    EXPECT_EQ(shell.inspectorToggle()->text(), QStringLiteral("Show Inspector"));
    // The content column gains the inspector's 280 plus the divider width, because the handle is
    // hidden along with the inspector.
    EXPECT_EQ(shell.contentColumn()->width(), contentWidth + 280 + Shell::kDividerWidth);

    QTest::mouseClick(shell.inspectorToggle(), Qt::LeftButton);
    uitest::settle(shell, {1200, 800});
    EXPECT_FALSE(shell.inspector()->isHidden());
    EXPECT_FALSE(shell.inspectorHandle()->isHidden());
    // The inspector comes back at 280, not at the 260 default.
    EXPECT_EQ(shell.inspector()->width(), 280);
    EXPECT_EQ(shell.contentColumn()->width(), contentWidth);
}

// This test runs with the real 180 ms slide, so it has to wait for the hide and the show to
// finish.
TEST_F(PipelineShellTest, TheInspectorSlidesOutAndBackToItsLastWidth) {
    // Overrides the zero duration set by the fixture. The destructor restores 180 either way.
    Shell::setAnimationDuration(180);
    state.openProject(makePackage("Study"));
    state.goToPipelineStep(OrraPipelineStepID::overview);
    Shell shell(state);
    uitest::settle(shell, {1200, 800});
    // A drag of −30 widens the inspector to 290, which is the width the slide must come back to.
    drag(shell.inspectorHandle(), -30, 0, [&] { return shell.inspectorWidth(); });
    QTest::mouseClick(shell.inspectorToggle(), Qt::LeftButton);
    // The visibility flag turns off at the click, even though the widget is still on screen while
    // it slides.
    EXPECT_FALSE(shell.isInspectorVisible());
    EXPECT_FALSE(shell.inspector()->isHidden()) << "hidden before sliding out";
    // The slide takes 180 ms; a loaded machine may need longer to show it.
    EXPECT_TRUE(orra::testing::waitUntil([&] { return shell.inspector()->isHidden(); }));
    QTest::mouseClick(shell.inspectorToggle(), Qt::LeftButton);
    // Waits for the slide back to reach the remembered 290, rather than assuming it finishes
    // within 180 ms.
    EXPECT_TRUE(orra::testing::waitUntil([&] { return shell.inspector()->width() == 290; }));
    EXPECT_FALSE(shell.inspector()->isHidden());
    EXPECT_EQ(shell.inspector()->width(), 290);
    EXPECT_EQ(shell.inspectorWidth(), 290);
}

// Going through the router shows that leaving the pipeline shell and entering it again resets the
// widths and the inspector. Moving between pipeline steps keeps the same shell.
TEST_F(PipelineShellTest, WidthsStartOverWhenTheShellIsEnteredAgain) {
    state.openProject(makePackage("Study"));
    state.goToPipelineStep(OrraPipelineStepID::overview);
    OrraStudioShellView router(state);
    // The shell is looked up through the router on every call, because the router may have
    // replaced its view since the last call.
    auto shell = [&] { return dynamic_cast<Shell*>(router.currentView()); };
    ASSERT_NE(shell(), nullptr);
    uitest::settle(router, {1200, 800});
    // Dragging the sidebar by +50 takes it from 220 to 270.
    drag(shell()->sidebarHandle(), 50, 0, [&] { return shell()->sidebarWidth(); });
    QTest::mouseClick(shell()->inspectorToggle(), Qt::LeftButton);
    ASSERT_EQ(shell()->sidebarWidth(), 270);

    // The start step and then a pipeline step make the router show the shell again. The test
    // expects it with default widths and the inspector visible.
    state.goToPipelineStep(OrraPipelineStepID::start);
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    ASSERT_NE(shell(), nullptr);
    EXPECT_EQ(shell()->sidebarWidth(), 220);
    EXPECT_EQ(shell()->inspectorWidth(), 260);
    EXPECT_TRUE(shell()->isInspectorVisible());
    // Moving between steps keeps the shell and its widths.
    drag(shell()->sidebarHandle(), 20, 0, [&] { return shell()->sidebarWidth(); });
    // Stepping from dataMap to dataQuality keeps the widened sidebar at 220 + 20 = 240.
    state.goToPipelineStep(OrraPipelineStepID::dataQuality);
    EXPECT_EQ(shell()->sidebarWidth(), 240);
}

// With no project open, the header falls back to "Untitled Study". The title is shown as plain
// text, and the responses count appears only once data has been imported.
TEST_F(PipelineShellTest, HeaderShowsTitleAndResponses) {
    {
        // No project: no manifest, the empty dataset.
        Shell shell(state);
        EXPECT_EQ(shell.titleLabel()->text(), QStringLiteral("Untitled Study"));
        EXPECT_TRUE(shell.responsesLabel()->isHidden());
    }
    // The markup in the project name is there to show that it is displayed literally, not rendered
    // as rich text.
    state.openProject(makePackage("Wellbeing <b>2026</b>"));
    state.goToPipelineStep(OrraPipelineStepID::overview);
    Shell shell(state);
    EXPECT_EQ(shell.titleLabel()->text(), QStringLiteral("Wellbeing <b>2026</b>"));
    EXPECT_EQ(shell.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shell.responsesLabel()->isHidden());
    // Imports 1200 rows into the open project. The existing shell updates its header without being
    // rebuilt.
    state.importData(writeSurvey(1200));
    ASSERT_FALSE(state.importError());
    EXPECT_FALSE(shell.responsesLabel()->isHidden());
    EXPECT_EQ(shell.responsesLabel()->text(), QStringLiteral("1200 responses"));
}

// Each change of selection makes the shell destroy its previous screen and build a new one.
TEST_F(PipelineShellTest, ContentFollowsTheSelectionWithANewScreenEachTime) {
    state.openProject(makePackage("Study"));
    state.applyStudyDesign(OrraStudyDesign::convergent);
    state.goToPipelineStep(OrraPipelineStepID::overview);
    Shell shell(state);
    struct Case {
        std::optional<OrraStudioScreen> selection;
        const char* type;
    };
    // The overview step starts on the overview screen before any selection change.
    ASSERT_NE(dynamic_cast<OrraOverviewScreen*>(shell.contentView()), nullptr);
    // Each is a change of the selection, so each brings a new screen.
    const Case cases[] = {
        {OrraStudioScreen::dataPreview, "dataPreview"},
        {OrraStudioScreen::qualAIAssist, "overview"},
        {OrraStudioScreen::fieldBuilder, "overview"},
        {std::nullopt, "overview"},
        {OrraStudioScreen::variableRoles, "dataMap"},
        {OrraStudioScreen::dataQuality, "dataQuality"},
        {OrraStudioScreen::pipelinePlaceholder, "placeholder"},
        {OrraStudioScreen::mergeCompare, "mergeCompare"},
        {OrraStudioScreen::integration, "integration"},
        {OrraStudioScreen::qualThemes, "themes"},
        {OrraStudioScreen::qualQuotes, "quotes"},
        {OrraStudioScreen::qualTrustworthiness, "trustworthiness"},
        {OrraStudioScreen::report, "report"},
        {OrraStudioScreen::qualCodebook, "codebook"},
        {OrraStudioScreen::qualCoding, "coding"},
        {OrraStudioScreen::quantDescriptives, "descriptives"},
        {OrraStudioScreen::quantGroups, "groups"},
        {OrraStudioScreen::quantReliability, "reliability"},
        {OrraStudioScreen::integrationJoint, "joint"},
        {OrraStudioScreen::overview, "overview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection ? std::string(rawValue(*c.selection)) : std::string("none"));
        // The QPointer becomes null once the old screen is destroyed, which is how the test tells
        // that the screen was replaced rather than reused.
        QPointer<QWidget> before = shell.contentView();
        state.setSelection(c.selection);
        // Runs the pending deleteLater calls now, so the old screen has actually gone before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* now = shell.contentView();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(before.isNull()) << "the screen before was kept";
        EXPECT_EQ(screenType(now), c.type);
    }
}

// Clicking the report button from dataMap moves the state to the report step and the report
// screen, whichever study design is applied.
TEST_F(PipelineShellTest, ReportLeadsToTheReportStepFromAnyDesign) {
    state.openProject(makePackage("Study"));
    // Runs the same check for each study design in the enumeration.
    for (OrraStudyDesign design : vantrel::allCases<OrraStudyDesign>()) {
        SCOPED_TRACE(std::string(rawValue(design)));
        state.applyStudyDesign(design);
        state.goToPipelineStep(OrraPipelineStepID::dataMap);
        Shell shell(state);
        QTest::mouseClick(shell.reportButton(), Qt::LeftButton);
        EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::report);
        EXPECT_EQ(state.selection(), OrraStudioScreen::report);
        // On the report step, the footer's Next button is expected to be disabled.
        EXPECT_FALSE(shell.footer()->nextButton()->isEnabled());
    }
}

// Saving runs on a background writer and reports back through the window's event loop. Both the
// shortcut and the save button reach it, and the status line shows whether the save succeeded or
// failed.
TEST_F(PipelineShellTest, CtrlSSavesFromTheWindowAndTheStatusLineSaysHowItWent) {
    auto app = launchAccepted();
    // The application's own state is used here, not the fixture's state, because the shortcut is
    // handled by the application's window.
    OrraStudioState& appState = app->legacyState();
    appState.openProject(makePackage("Wellbeing"));
    appState.goToPipelineStep(OrraPipelineStepID::dataMap);
    auto& window = app->window();
    window.show();
    // Waits until the window is actually on screen before sending keys to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, orra::testing::kWaitLimitMilliseconds));
    auto* shell = window.findChild<Shell*>();
    ASSERT_NE(shell, nullptr);
    // Whatever has the focus (here: nothing).
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    QCoreApplication::processEvents();

    // The files are written on the background writer; the window hears how
    // it went through its event loop.
    auto message = [&] { return window.statusLine()->messageLabel()->text(); };
    // Marks the project as changed before each save, so the test can see whether a save clears the
    // mark or leaves it.
    appState.setDirty(true);
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+S")));
    // Polls until the background save reports back. On timeout, the stream shows the message the
    // status line was actually showing.
    EXPECT_TRUE(orra::testing::waitUntil([&] { return message() == QStringLiteral("Saved."); }))
        << message().toStdString();
    EXPECT_FALSE(appState.isDirty());

    appState.setDirty(true);
    // This hook reports a failure for every path, so every file write in this save fails.
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });
    QTest::mouseClick(shell->saveButton(), Qt::LeftButton);
    const QString failed = QStringLiteral("Could not save project: ");
    EXPECT_TRUE(orra::testing::waitUntil([&] { return message().startsWith(failed); })) << message().toStdString();
    // Cleared as soon as the failure has been observed, so any later writes in this test succeed.
    // The destructor clears it as well.
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    // A failed save leaves the project marked as changed.
    EXPECT_TRUE(appState.isDirty());
}

// Grabs and saves images in light and dark appearance. It also samples single pixels to check the
// colour of the step bar, the sidebar and the inspector.
TEST_F(PipelineShellTest, LooksFinishedInBothAppearances) {
    state.openProject(makePackage("Wellbeing Survey"));
    state.importData(writeSurvey(120));
    ASSERT_FALSE(state.importError());
    struct Case {
        OrraStudyDesign design;
        OrraPipelineStepID step;
        const char* name;
    };
    const Case cases[] = {
        {OrraStudyDesign::explanatory, OrraPipelineStepID::dataQuality, "explanatory-data-quality"},
        {OrraStudyDesign::convergent, OrraPipelineStepID::mergeCompare, "convergent-merge-compare"},
        {OrraStudyDesign::exploratory, OrraPipelineStepID::overview, "exploratory-overview"},
    };
    // Each pass sets its appearance through the guard, which restores the previous appearance when
    // the guard goes out of scope.
    for (const bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            state.applyStudyDesign(c.design);
            state.goToPipelineStep(c.step);
            Shell shell(state);
            uitest::settle(shell, {1280, 820});
            // Saves the rendered shell under a name built from the case and the appearance. The
            // same image is then sampled for colours.
            const QImage image =
                uitest::grabAndSave(shell, QStringLiteral("pipeline-shell-%1-%2").arg(c.name, dark ? "dark" : "light"));
            // The step bar is white, the sidebar and inspector columns in the sidebar colour.
            const QPoint inBar = shell.stepperBar()->mapTo(&shell, QPoint(shell.stepperBar()->width() - 4, 4));
            EXPECT_TRUE(uitest::near(uitest::pixel(image, inBar), Color::surface().resolved(dark)));
            // Samples 4 points in from the sidebar's bottom-left corner, away from the step list
            // at the top.
            const QPoint inSidebar = shell.sidebar()->mapTo(&shell, QPoint(4, shell.sidebar()->height() - 4));
            EXPECT_TRUE(uitest::near(uitest::pixel(image, inSidebar), Color::studioSidebar().resolved(dark)));
            // Samples 4 points in from the inspector's bottom-right corner.
            const QPoint inInspector = shell.inspector()->mapTo(&shell, QPoint(shell.inspector()->width() - 4,
                                                                                 shell.inspector()->height() - 4));
            EXPECT_TRUE(uitest::near(uitest::pixel(image, inInspector), Color::studioSidebar().resolved(dark)));
        }
        // The narrowest sidebar and no inspector.
        state.applyStudyDesign(OrraStudyDesign::convergent);
        state.goToPipelineStep(OrraPipelineStepID::jointDisplays);
        Shell shell(state);
        uitest::settle(shell, {1100, 760});
        // A drag of −60 would give 160. It is clamped to the 180 minimum, which the assertion
        // below checks.
        drag(shell.sidebarHandle(), -60, 0, [&] { return shell.sidebarWidth(); });
        QTest::mouseClick(shell.inspectorToggle(), Qt::LeftButton);
        uitest::settle(shell, {1100, 760});
        ASSERT_EQ(shell.sidebar()->width(), 180);
        uitest::grabAndSave(shell, QStringLiteral("pipeline-shell-narrow-sidebar-%1").arg(dark ? "dark" : "light"));
    }
}

} // namespace
}  // namespace pipeline_shell_tests
} // namespace orra::apptest
