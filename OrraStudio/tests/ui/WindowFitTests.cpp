// The window on a 1366 × 768 laptop: it starts no larger than the screen; at
// its minimum of 1180 × 760 (menu bar and status line inside it) every step of
// every design keeps the footer's
// Back and Next in view above the status line; at the default 1320 × 860 with
// the inspector open the Data Map needs no sideways scrolling, its table
// showing every column. Screenshots of both beside the binary.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"

#include "VantrelUI/kit/StudioButtons.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/TestData.hpp"

#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

namespace orra::apptest {
namespace window_fit_tests {

namespace {

class WindowFitTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app = launchAccepted();
    OrraStudioWindow& window = app->window();
    OrraStudioState& state = app->legacyState();

    // The example survey in a new project, the status line saying so.
    void SetUp() override {
        state.openProject(makePackage("Wellbeing Study"));
        state.importData(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
        ASSERT_EQ(state.dataset().columnCount(), 13u);
        window.show();
    }

    // Lays the window out at the size until nested layouts have caught up.
    void settleAt(QSize size) {
        for (int round = 0; round < 3; ++round) {
            uitest::settle(window, size);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        QCoreApplication::processEvents();
    }
    OrraStudioPipelineShellView* pipeline() const {
        return window.shellView()->findChild<OrraStudioPipelineShellView*>();
    }
    // The widget's rectangle in the window's coordinates.
    QRect inWindow(const QWidget* widget) const { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); }
};

TEST_F(WindowFitTest, OnASmallScreenTheWindowStartsAsLargeAsTheScreenAllows) {
    struct Case {
        QSize available;
        QSize window;
    };
    const Case cases[] = {
        {QSize(1920, 1080), QSize(1320, 860)}, // the default where it fits
        {QSize(1366, 768), QSize(1320, 768)},  // a laptop's whole screen
        {QSize(1366, 736), QSize(1320, 760)},  // below a panel: never under the minimum
        {QSize(1024, 600), QSize(1180, 760)},
    };
    for (const Case& c : cases) {
        window.resize(OrraStudioApp::defaultWindowSize);
        window.fitInto(c.available);
        EXPECT_EQ(window.size(), c.window) << c.available.width() << "x" << c.available.height();
    }
}

TEST_F(WindowFitTest, AtItsMinimumEveryStepKeepsBackAndNextAboveTheStatusLine) {
    settleAt(QSize(900, 600));
    ASSERT_EQ(window.size(), QSize(1180, 760));
    OrraStatusLine* status = window.statusLine();
    ASSERT_FALSE(status->isHidden());
    for (OrraStudyDesign design : {OrraStudyDesign::explanatory, OrraStudyDesign::exploratory, OrraStudyDesign::convergent}) {
        state.applyStudyDesign(design);
        for (const OrraPipelineStep& step : OrraPipelineBuilder::steps(design)) {
            if (step.id == OrraPipelineStepID::start) continue;
            state.goToPipelineStep(step.id);
            // Moving on took the last sentence away: one said on this step shows the line again.
            state.openHandedFile(root() / "absent.csv");
            settleAt(QSize(1180, 760));
            SCOPED_TRACE(std::string(rawValue(design)) + " / " + std::string(rawValue(step.id)));
            ASSERT_NE(pipeline(), nullptr);
            ASSERT_FALSE(status->isHidden());
            EXPECT_EQ(window.size(), QSize(1180, 760)) << "nothing inside asks for more";
            for (QWidget* button : {static_cast<QWidget*>(pipeline()->footer()->backButton()),
                                    static_cast<QWidget*>(pipeline()->footer()->nextButton())}) {
                if (button->isHidden()) continue;
                const QRect at = inWindow(button);
                EXPECT_TRUE(window.rect().contains(at)) << button->objectName().toStdString();
                EXPECT_LE(at.bottom(), inWindow(status).top());
            }
        }
    }
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    settleAt(QSize(1180, 760));
    uitest::grabAndSave(window, QStringLiteral("window-fit-data-map-1180x760"));
}

TEST_F(WindowFitTest, AtTheDefaultSizeTheDataMapNeedsNoSidewaysScrolling) {
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    settleAt(QSize(1320, 860));
    ASSERT_NE(pipeline(), nullptr);
    ASSERT_TRUE(pipeline()->isInspectorVisible());
    auto* map = qobject_cast<OrraDataMapScreen*>(pipeline()->contentView());
    ASSERT_NE(map, nullptr);
    auto* scroll = map->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the page does not scroll sideways";
    QTableView* table = map->table();
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "the table shows every column";

    // The last tile, the Missing column and the way on lie inside the visible page.
    const QRect visible(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size());
    auto insideSideways = [&](const QWidget* widget, const QRect& local) {
        const QRect at(widget->mapTo(&window, local.topLeft()), local.size());
        return at.left() >= visible.left() && at.right() <= visible.right();
    };
    QWidget* excluded = map->findChild<QWidget*>(QStringLiteral("roleTileExcluded"));
    ASSERT_NE(excluded, nullptr);
    EXPECT_TRUE(insideSideways(excluded, excluded->rect()));
    const int missing = OrraVariableRolesModel::missingColumn;
    QHeaderView* head = table->horizontalHeader();
    EXPECT_TRUE(insideSideways(head, QRect(head->sectionViewportPosition(missing), 0, head->sectionSize(missing), 1)));
    QAbstractButton* next = nullptr;
    for (auto* button : map->findChildren<StudioButton*>())
        if (button->text() == QStringLiteral("Continue to Data Quality \u2192")) next = button;
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(insideSideways(next, next->rect()));
    uitest::grabAndSave(window, QStringLiteral("window-fit-data-map-1320x860"));
}

// The Inferred column holds every role's badge whole ("Demographic / grouping"
// was cut to "Demographic / groupi…"), at the smallest and the default size.
TEST_F(WindowFitTest, InferredRoleBadgesAreNeverCut) {
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    for (const QSize size : {QSize(1180, 760), QSize(1320, 860)}) {
        settleAt(size);
        auto* map = qobject_cast<OrraDataMapScreen*>(pipeline()->contentView());
        ASSERT_NE(map, nullptr);
        const int cell = map->table()->columnWidth(OrraVariableRolesModel::inferredColumn) - 10; // the gap to Sample
        for (OrraVariableStrand role : vantrel::allCases<OrraVariableStrand>()) {
            const QString text = qs(label(role));
            EXPECT_EQ(OrraVariableRolesDelegate::badgeText(text, std::min(cell, OrraVariableRolesDelegate::badgeWidth(text))),
                      text)
                << " at " << size.width();
        }
        auto* scroll = map->findChild<QScrollArea*>();
        scroll->ensureWidgetVisible(map->table(), 0, 0);
        QCoreApplication::processEvents();
        uitest::grabAndSave(window, QStringLiteral("window-fit-data-map-badges-%1").arg(size.width()));
    }
}

// Every step's name shows whole in the inspector at its default width, in its
// header and on its step card: a long single word ("Trustworthiness") is never
// cut at the column's edge.
TEST_F(WindowFitTest, TheInspectorNeverCutsAStepName) {
    settleAt(QSize(1180, 760));
    for (OrraStudyDesign design : vantrel::allCases<OrraStudyDesign>()) {
        state.applyStudyDesign(design);
        for (const OrraPipelineStep& step : OrraPipelineBuilder::steps(design)) {
            if (step.id == OrraPipelineStepID::start) continue;
            state.goToPipelineStep(step.id);
            settleAt(QSize(1180, 760));
            ASSERT_NE(pipeline(), nullptr);
            OrraPipelineInspector* inspector = pipeline()->inspector();
            ASSERT_NE(inspector->stepCard(), nullptr) << step.label;
            // The step card names the screen in view: "Theme by Group" shows coding.
            ASSERT_EQ(inspector->titleLabel()->text(), QString::fromStdString(step.label));
            ASSERT_EQ(inspector->stepCard()->titleLabel()->text(), step.id == OrraPipelineStepID::themeByGroup
                                                                       ? QStringLiteral("Coding")
                                                                       : QString::fromStdString(step.label));
            for (KitLabel* title : {inspector->titleLabel(), inspector->stepCard()->titleLabel()}) {
                const QFontMetrics metrics(title->font());
                for (const QString& word : title->text().split(QLatin1Char(' ')))
                    EXPECT_LE(metrics.horizontalAdvance(word), title->contentsRect().width())
                        << step.label << ": " << word.toStdString();
                const QRect inInspector(title->mapTo(inspector, QPoint(0, 0)), title->size());
                EXPECT_LE(inInspector.right(), inspector->width() - 16) << step.label;
            }
        }
    }
    state.goToPipelineStep(OrraPipelineStepID::trustworthiness);
    settleAt(QSize(1180, 760));
    uitest::grabAndSave(window, QStringLiteral("window-fit-inspector-trustworthiness"));
}

} // namespace
}  // namespace window_fit_tests
} // namespace orra::apptest
