// The native workspace's root: which view fills the window for the state, that
// a view lives exactly as long as its position, the step placeholder shown in
// the pipeline position, and the window styling.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/OrraWindowConfigurator.hpp"
#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/app/start/OrraStartPage.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace orra::apptest {
namespace root_router_tests {

namespace {

using Position = OrraStudioShellView::Position;
using uitest::findByText;

struct RouteCase {
    bool fieldStudioActive;
    OrraPipelineStepID step;
    bool hasOpenProject;
    Position expected;
};

TEST(RootRouterRule, FirstRuleThatHoldsWins) {
    const RouteCase cases[] = {
        {true, OrraPipelineStepID::start, true, Position::fieldStudio},
        {true, OrraPipelineStepID::report, true, Position::fieldStudio},
        {true, OrraPipelineStepID::start, false, Position::fieldStudio},
        {true, OrraPipelineStepID::dataMap, false, Position::fieldStudio},
        {false, OrraPipelineStepID::start, true, Position::startPageAtStart},
        {false, OrraPipelineStepID::start, false, Position::startPageAtStart},
        {false, OrraPipelineStepID::overview, true, Position::pipelineShell},
        {false, OrraPipelineStepID::mergeCompare, true, Position::pipelineShell},
        {false, OrraPipelineStepID::overview, false, Position::startPageWithoutProject},
        {false, OrraPipelineStepID::report, false, Position::startPageWithoutProject},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(OrraStudioShellView::route(row.fieldStudioActive, row.step, row.hasOpenProject), row.expected)
            << "field " << row.fieldStudioActive << " step " << rawValue(row.step) << " open " << row.hasOpenProject;
    }
}

class RootRouterTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app = launchAccepted();
    OrraStudioState& state = app->legacyState();

    // A router whose views are plain widgets named after their position, and
    // a count of the views made.
    int made = 0;
    OrraStudioShellView router{state, [this](Position position, OrraStudioState&) {
                                   ++made;
                                   auto* view = new QWidget;
                                   view->setObjectName(QString::number(static_cast<int>(position)));
                                   return view;
                               }};

    static void dropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(RootRouterTest, FollowsTheStateAndKeepsAViewOnlyWhileItsPositionHolds) {
    EXPECT_EQ(router.position(), Position::startPageAtStart);
    QPointer<QWidget> startView = router.currentView();

    // Opening a project lands on Start: same position, same view.
    state.openProject(makePackage("Wellbeing"));
    EXPECT_EQ(router.position(), Position::startPageAtStart);
    EXPECT_EQ(router.currentView(), startView.data());
    EXPECT_EQ(made, 1);

    // Another step of the design: the pipeline shell replaces the start page at once.
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    EXPECT_EQ(router.position(), Position::pipelineShell);
    QPointer<QWidget> shellView = router.currentView();
    dropDeleted();
    EXPECT_TRUE(startView.isNull());

    // Moving within the shell keeps it; the field studio wins over it.
    state.goToPipelineStep(OrraPipelineStepID::overview);
    EXPECT_EQ(router.currentView(), shellView.data());
    state.setFieldStudioActive(true);
    EXPECT_EQ(router.position(), Position::fieldStudio);
    state.goToPipelineStep(OrraPipelineStepID::start);
    EXPECT_EQ(router.position(), Position::fieldStudio);

    // Back to the shell position: a new view, the old one is gone.
    state.goToPipelineStep(OrraPipelineStepID::overview);
    state.setFieldStudioActive(false);
    EXPECT_EQ(router.position(), Position::pipelineShell);
    dropDeleted();
    EXPECT_TRUE(shellView.isNull());
    EXPECT_EQ(made, 4);
    EXPECT_EQ(router.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(RootRouterTest, StartPageWithoutProjectIsASeparatePositionFromTheStartStep) {
    ASSERT_FALSE(state.hasOpenProject());
    QPointer<QWidget> atStart = router.currentView();
    state.goToPipelineStep(OrraPipelineStepID::overview);
    ASSERT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_EQ(router.position(), Position::startPageWithoutProject);
    dropDeleted();
    EXPECT_TRUE(atStart.isNull());
    EXPECT_EQ(made, 2);
}

TEST_F(RootRouterTest, ApplicationScreensFillTheFourPositions) {
    OrraStudioShellView real(state);
    EXPECT_NE(real.currentView(), nullptr);
    state.openProject(makePackage("Study"));
    state.goToPipelineStep(OrraPipelineStepID::overview);
    auto* shell = dynamic_cast<OrraStudioPipelineShellView*>(real.currentView());
    ASSERT_NE(shell, nullptr);
    EXPECT_NE(dynamic_cast<OrraOverviewScreen*>(shell->contentView()), nullptr);

    // The footer's back button on Overview leads to the start page.
    QPushButton* back = findByText<QPushButton>(real.currentView(), QStringLiteral("Start"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(real.position(), Position::startPageAtStart);
    // A fresh start page, told it appeared: it selects the newest recent project.
    auto* page = dynamic_cast<OrraStartPage*>(real.currentView());
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(state.recentProjects().empty());
    EXPECT_EQ(page->selectedRecent(), state.recentProjects().front());

    state.setFieldStudioActive(true);
    QPushButton* leave = findByText<QPushButton>(real.currentView(), QStringLiteral("Back to studies"));
    ASSERT_NE(leave, nullptr);
    state.setFieldScreen(OrraFieldScreen::cases); // the hero band shows the way back
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_FALSE(state.isFieldStudioActive());
    EXPECT_EQ(state.selection(), OrraStudioScreen::start);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::start);
    dropDeleted();
}

TEST_F(RootRouterTest, PlaceholderDescribesTheActiveStepInItsDesign) {
    state.openProject(makePackage("Study"));
    state.applyStudyDesign(OrraStudyDesign::convergent);
    OrraPipelinePlaceholderView view(state);

    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    EXPECT_EQ(view.tagLabel()->text(), QStringLiteral("SETUP"));
    EXPECT_EQ(view.titleLabel()->text(), QString::fromUtf8(label(OrraPipelineStepID::dataMap).data()));
    EXPECT_TRUE(view.pivotPill()->isHidden());
    EXPECT_EQ(view.roadmapLabel()->text(),
              QStringLiteral("This workstation is on the v6 roadmap. The step is in the correct place for your "
                             "Convergent design."));

    // A pivot step shows the pill.
    state.goToPipelineStep(OrraPipelineStepID::mergeCompare);
    ASSERT_EQ(state.activePipelineStepID(), OrraPipelineStepID::mergeCompare);
    EXPECT_FALSE(view.pivotPill()->isHidden());
    EXPECT_EQ(view.pivotPill()->text(), QStringLiteral("Design pivot — handoff between strands"));

    // A design that does not list the step: nothing at all.
    state.setStudyDesign(OrraStudyDesign::exploratory);
    ASSERT_FALSE(state.activePipelineStep());
    EXPECT_TRUE(view.titleLabel()->isHidden());
    EXPECT_TRUE(view.roadmapLabel()->isHidden());
    EXPECT_TRUE(view.pivotPill()->isHidden());

    // Back on a listed step, the new design's name shows.
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    EXPECT_FALSE(view.titleLabel()->isHidden());
    EXPECT_TRUE(view.roadmapLabel()->text().endsWith(QStringLiteral("your Exploratory design.")));
}

TEST(WindowStyling, PutsTheWindowIntoItsFixedStyleOnTheNextTurn) {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Untitled"));
    window.addToolBar(QStringLiteral("Tools"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* configurator = new OrraWindowConfigurator(&window);
    // Deferred: nothing has changed yet.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Untitled"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orra Studio"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<QToolBar*>().isEmpty());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Every later styling sets the same values again.
    window.setWindowTitle(QStringLiteral("Changed"));
    configurator->schedule();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orra Studio"));
}

TEST(WindowStyling, OutsideAWindowChangesNothing) {
    QWidget holder;
    holder.setWindowTitle(QStringLiteral("Holder"));
    auto* configurator = new OrraWindowConfigurator;
    QCoreApplication::processEvents();
    EXPECT_TRUE(configurator->windowTitle().isEmpty());
    // Placed later, the next scheduled styling reaches the window.
    configurator->setParent(&holder);
    configurator->schedule();
    QCoreApplication::processEvents();
    EXPECT_EQ(holder.windowTitle(), QStringLiteral("Orra Studio"));
}

} // namespace
}  // namespace root_router_tests
} // namespace orra::apptest
