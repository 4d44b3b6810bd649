// Walking each study design with the inspector's "Next" from Overview to
// Report Builder: every step shows its own screen, the pivot notice shows on
// Merge & Compare, and each step and integration screen is photographed in
// both appearances with records, long texts and markup in them.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/integration/OrraEvidenceStrengthView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationConvergenceView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationOverviewView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationRigorView.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/integration/OrraQualSamplingView.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "OrraStudio/app/shell/OrraScreenFactory.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"

#include "VantrelCore/support/Files.hpp"

#include <QElapsedTimer>
#include <QTest>

#include <map>

namespace design_walk_tests {

using namespace orra;
using namespace orra::apptest;
using vantrel::UUID;
using pipeline::StepRowCard;

// The class each step screen of this area is built as.
bool isScreenOf(OrraStudioScreen screen, QWidget* view) {
    switch (screen) {
    case OrraStudioScreen::integration: return dynamic_cast<OrraIntegrationOverviewView*>(view);
    case OrraStudioScreen::integrationJoint: return dynamic_cast<OrraIntegrationJointView*>(view);
    case OrraStudioScreen::integrationConvergence: return dynamic_cast<OrraIntegrationConvergenceView*>(view);
    case OrraStudioScreen::integrationRigor: return dynamic_cast<OrraIntegrationRigorView*>(view);
    case OrraStudioScreen::identifyResults: return dynamic_cast<OrraIdentifyResultsView*>(view);
    case OrraStudioScreen::qualSampling: return dynamic_cast<OrraQualSamplingView*>(view);
    case OrraStudioScreen::quantToQualMap: return dynamic_cast<OrraQuantToQualMapView*>(view);
    case OrraStudioScreen::qualToQuant: return dynamic_cast<OrraQualToQuantView*>(view);
    case OrraStudioScreen::mergeCompare: return dynamic_cast<OrraMergeCompareView*>(view);
    case OrraStudioScreen::contextualLens: return dynamic_cast<OrraContextualLensView*>(view);
    case OrraStudioScreen::metaInferences: return dynamic_cast<OrraMetaInferencesView*>(view);
    case OrraStudioScreen::evidenceStrength: return dynamic_cast<OrraEvidenceStrengthView*>(view);
    default: return true; // screens of the other areas, checked by their own tests
    }
}

class DesignWalkTest : public SetupScreenTest {};

TEST_F(DesignWalkTest, NextFromOverviewToReportShowsEveryStepsOwnScreen) {
    openWithCSV("id,score,comment\n1,4,Good\n2,5,Fine\n");
    for (OrraStudyDesign design : vantrel::allCases<OrraStudyDesign>()) {
        SCOPED_TRACE(std::string(rawValue(design)));
        state.applyStudyDesign(design);
        state.goToPipelineStep(OrraPipelineStepID::overview);
        OrraStudioPipelineShellView shell(state);
        uitest::settle(shell, {1320, 860});
        std::vector<OrraPipelineStepID> walked;
        while (true) {
            const OrraPipelineStepID step = state.activePipelineStepID();
            walked.push_back(step);
            SCOPED_TRACE(std::string(rawValue(step)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget* view = shell.contentView();
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(state.selection());
            EXPECT_TRUE(isScreenOf(*state.selection(), view));
            EXPECT_EQ(dynamic_cast<OrraPipelinePlaceholderView*>(view), nullptr) << "the placeholder is shown";
            if (auto* merge = dynamic_cast<OrraMergeCompareView*>(view)) {
                EXPECT_TRUE(merge->pivotNotice()->isVisibleTo(merge));
                EXPECT_EQ(merge->pivotNotice()->text(), QStringLiteral("Design pivot \u2014 strands meet as equals"));
            }
            if (step == OrraPipelineStepID::report) break;
            ASSERT_TRUE(shell.inspector()->nextButton()->isEnabled());
            QTest::mouseClick(shell.inspector()->nextButton(), Qt::LeftButton);
            ASSERT_NE(state.activePipelineStepID(), step);
        }
        std::vector<OrraPipelineStepID> listed;
        for (const auto& step : OrraPipelineBuilder::steps(design))
            if (step.id != OrraPipelineStepID::start) listed.push_back(step.id);
        EXPECT_EQ(walked, listed) << "every step from Overview on, in the design's order";
    }
}

TEST_F(DesignWalkTest, WithoutAnActiveStepMergeAndCompareShowsNoPivotNotice) {
    state.openProject(makePackage("Study"));
    state.applyStudyDesign(OrraStudyDesign::convergent);
    state.goToPipelineStep(OrraPipelineStepID::mergeCompare);
    OrraMergeCompareView view(state);
    EXPECT_TRUE(view.pivotNotice()->isVisibleTo(&view));
    state.setStudyDesign(OrraStudyDesign::explanatory);
    EXPECT_FALSE(view.pivotNotice()->isVisibleTo(&view));
}

// Every screen of this area with records in it, light and dark; the long and
// marked-up texts must wrap and draw literally.
TEST_F(DesignWalkTest, ScreensLookFinishedInBothAppearances) {
    openWithCSV("id,score,comment\n1,4,Good\n2,5,Fine\n");
    state.applyStudyDesign(OrraStudyDesign::convergent);
    const UUID theme = UUID::random();
    OrraQualWorkspace qual = state.qualWorkspaceStorage();
    qual.themes = {OrraQualTheme{theme, "Workplace support", "", {}, {}}};
    state.setQualWorkspaceStorage(qual);
    const std::string longText(600, 'x');
    OrraIntegrationWorkspace w = state.integrationWorkspaceStorage();
    const UUID finding = UUID::random();
    w.quantResultsToExplain = {{finding, "Group gap on <b>engagement</b>", "score", "Means differ by 0.8 points.", "high", true},
                               {UUID::random(), "Older finding", "", "", "low", false}};
    w.qualSamplingPlan = {"Critical case", "Teachers at the two extremes.", "Interview six teachers.", {finding}};
    w.quantToQualLinks = {{UUID::random(), "r = .41 between hours and stress", theme, "Workload explains it."}};
    w.qualToQuantMeasures = {{UUID::random(), theme, "peer_support", "How often peers help.", "Item 1\nItem 2"}};
    w.mergeCompareRows = {{UUID::random(), theme, "M = 4.2", "Most praise peers.", "align"}};
    w.contextualLensReviews = {{UUID::random(), theme, "Rural schools", "Teachers", longText}};
    w.metaInferences = {{UUID::random(), "Support buffers workload", "Both strands agree.", "F(2, 9) = 4.1; 7 of 9."}};
    w.convergenceNotes = {OrraConvergenceNote{UUID::random(), "Peers matter", theme, {}, OrraConvergenceType::expansion,
                                              "F(2, 9) = 4.1", "Seven of nine", "Support matters."}};
    w.rigorItems[0].isComplete = true;
    w.integrationNarrative = "Quant and qual agree on support.";
    w.evidenceStrength = {4, "Adequate sample.", "Rich interviews.", "Joint display built.", "One site only."};
    state.setIntegrationWorkspaceStorage(w);

    for (OrraStudioScreen screen :
         {OrraStudioScreen::integration, OrraStudioScreen::integrationConvergence, OrraStudioScreen::integrationRigor,
          OrraStudioScreen::identifyResults, OrraStudioScreen::qualSampling, OrraStudioScreen::quantToQualMap,
          OrraStudioScreen::qualToQuant, OrraStudioScreen::mergeCompare, OrraStudioScreen::contextualLens,
          OrraStudioScreen::metaInferences, OrraStudioScreen::evidenceStrength}) {
        SCOPED_TRACE(std::string(rawValue(screen)));
        state.goToPipelineStep(OrraPipelineStepID::mergeCompare);
        std::unique_ptr<QWidget> view(makePipelineScreen(screen, state));
        auto* scroll = view->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        screenshots(*view, scroll->widget(), QStringLiteral("step-") + QString::fromUtf8(rawValue(screen).data()));
        // Nothing runs off the page's right edge at the window's content width.
        uitest::settle(*view, {900, 800});
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    }
}

// An integration file edited by hand: values no picker offers, ids that name
// nothing, ratings far outside the scale, 100,000-character texts and 300
// records in one list. Every screen shows it, and "Save" on a row or a single
// record writes every value back as it was.
class HostileIntegrationFileTest : public SetupScreenTest {
protected:
    std::string huge = std::string(100'000, 'w');
    UUID stale = UUID::random();

    void SetUp() override {
        state.openProject(makePackage("Hostile"));
        nlohmann::json file = toJSON(OrraIntegrationWorkspace::makeDefault());
        auto id = [] { return UUID::random().text(); };
        file["quantResultsToExplain"] = nlohmann::json::array();
        for (int i = 0; i < 300; ++i)
            file["quantResultsToExplain"].push_back({{"id", id()}, {"title", i == 0 ? huge : "<b>r</b>"}, {"variableName", "gone"},
                                                     {"findingSummary", i == 1 ? huge : ""}, {"priority", "CRITICAL"},
                                                     {"selectedForFollowUp", true}});
        file["quantToQualLinks"] = {{{"id", id()}, {"quantLabel", huge}, {"qualThemeID", stale.text()}, {"explanation", ""}}};
        file["qualToQuantMeasures"] = {{{"id", id()}, {"themeID", stale.text()}, {"proposedVariable", ""},
                                        {"operationalDefinition", huge}, {"items", ""}}};
        file["mergeCompareRows"] = {{{"id", id()}, {"themeID", stale.text()}, {"quantSummary", ""}, {"qualSummary", ""},
                                     {"comparison", "\u00fcber TENSION"}}};
        file["contextualLensReviews"] = {{{"id", id()}, {"context", huge}, {"voice", ""}, {"consequences", ""}}};
        file["metaInferences"] = {{{"id", id()}, {"title", huge}, {"inference", ""}, {"supportingEvidence", ""}}};
        file["qualSamplingPlan"] = {{"strategy", "Snowball"}, {"rationale", huge}, {"targetCases", ""},
                                    {"linkedResultIDs", {stale.text(), stale.text()}}};
        file["evidenceStrength"] = {{"overallRating", std::int64_t{1} << 40}, {"quantStrength", huge}, {"qualStrength", ""},
                                    {"integrationStrength", ""}, {"limitations", ""}};
        file["convergenceNotes"] = {{{"id", id()}, {"title", huge}, {"themeID", stale.text()}, {"codeIDs", nlohmann::json::array()},
                                     {"convergenceType", "expansion"}, {"quantEvidence", ""}, {"qualEvidence", ""},
                                     {"metaInference", ""}, {"createdAt", "2026-01-01T00:00:00Z"}}};
        file["integrationNarrative"] = huge;
        std::filesystem::create_directories(*state.projectURL() / "integration");
        vantrel::Files::writeAtomically(*state.projectURL() / "integration" / "workspace.json", file.dump(2));
        state.openProject(*state.projectURL());
        ASSERT_EQ(state.integrationWorkspaceStorage().quantResultsToExplain.size(), 300u) << state.statusMessage().value_or("");
    }
};

TEST_F(HostileIntegrationFileTest, EveryScreenShowsItAndSaveWritesItBackUnchanged) {
    state.applyStudyDesign(OrraStudyDesign::explanatory);
    const OrraIntegrationWorkspace stored = state.integrationWorkspaceStorage();
    for (OrraStudioScreen screen :
         {OrraStudioScreen::integration, OrraStudioScreen::integrationConvergence, OrraStudioScreen::integrationRigor,
          OrraStudioScreen::identifyResults, OrraStudioScreen::qualSampling, OrraStudioScreen::quantToQualMap,
          OrraStudioScreen::qualToQuant, OrraStudioScreen::mergeCompare, OrraStudioScreen::contextualLens,
          OrraStudioScreen::metaInferences, OrraStudioScreen::evidenceStrength}) {
        SCOPED_TRACE(std::string(rawValue(screen)));
        std::unique_ptr<QWidget> view(makePipelineScreen(screen, state));
        uitest::settle(*view, {1100, 800});
        if (auto* list = dynamic_cast<pipeline::StepListScreen*>(view.get())) {
            ASSERT_FALSE(list->rows().empty());
            QTest::mouseClick(list->rows().front()->saveButton(), Qt::LeftButton);
        } else if (auto* plan = dynamic_cast<OrraQualSamplingView*>(view.get())) {
            EXPECT_TRUE(plan->findingToggles().size() == 300u);
            QTest::mouseClick(plan->saveButton(), Qt::LeftButton);
        } else if (auto* strength = dynamic_cast<OrraEvidenceStrengthView*>(view.get())) {
            EXPECT_EQ(strength->ratingLabel()->text(), QStringLiteral("Overall strength: 1099511627776/5"));
            QTest::mouseClick(strength->saveButton(), Qt::LeftButton);
        } else if (auto* rigor = dynamic_cast<OrraIntegrationRigorView*>(view.get())) {
            QTest::mouseClick(rigor->saveNarrativeButton(), Qt::LeftButton);
        }
        EXPECT_EQ(state.integrationWorkspaceStorage(), stored);
    }
    state.flushAreaWrites();
    auto reread = OrraIntegrationWorkspaceStore::load(*state.projectURL());
    ASSERT_TRUE(reread);
    reread->updatedAt = stored.updatedAt;
    EXPECT_EQ(*reread, stored);
}

// Run by hand (--gtest_also_run_disabled_tests), offscreen, each time until
// the window is repainted: a step screen of 100 records of three multi-line
// fields appears, "Save" on one row, "Next" through each design, and the
// screens over the hand-edited file above.
double elapsedMs(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

TEST_F(DesignWalkTest, DISABLED_MeasureStepScreens) {
    state.openProject(makePackage("Measured"));
    OrraIntegrationWorkspace w = state.integrationWorkspaceStorage();
    for (int i = 0; i < 100; ++i)
        w.contextualLensReviews.push_back({UUID::random(), std::nullopt, "Rural schools, two sites", "Teachers", "Workload"});
    state.setIntegrationWorkspaceStorage(w);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    uitest::settle(window, {1100, 860});
    double appear = 0, save = 0;
    const int runs = 5;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QWidget* view = makePipelineScreen(OrraStudioScreen::contextualLens, state);
        const double made = elapsedMs(timer);
        column->addWidget(view);
        QCoreApplication::processEvents();
        const double laid = elapsedMs(timer);
        window.repaint();
        appear += elapsedMs(timer);
        const double painted = elapsedMs(timer);
        // The rows out of sight follow while the event loop is idle.
        auto* list = dynamic_cast<pipeline::StepListScreen*>(view);
        while (!list->allRowsBuilt()) QCoreApplication::processEvents();
        std::printf("[ measure  ] made %.1f ms, laid out %.1f ms, painted %.1f ms, every row built %.1f ms\n", made, laid,
                    painted, elapsedMs(timer));
        StepRowCard* middle = list->rowAt(50);
        timer.restart();
        QTest::mouseClick(middle->saveButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        window.repaint();
        save += elapsedMs(timer);
        delete view;
    }
    std::printf("[ measure  ] step screen with 100 reviews appears: mean %.1f ms; Save on one row: mean %.1f ms\n",
                appear / runs, save / runs);

    for (OrraStudyDesign design : vantrel::allCases<OrraStudyDesign>()) {
        state.applyStudyDesign(design);
        state.goToPipelineStep(OrraPipelineStepID::overview);
        OrraStudioPipelineShellView shell(state);
        uitest::settle(shell, {1320, 860});
        double worst = 0, total = 0;
        int steps = 0;
        while (state.activePipelineStepID() != OrraPipelineStepID::report) {
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(shell.inspector()->nextButton(), Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            shell.repaint();
            const double ms = elapsedMs(timer);
            worst = std::max(worst, ms);
            total += ms;
            ++steps;
        }
        std::printf("[ measure  ] Next through %s: mean %.1f ms, worst %.1f ms over %d steps\n",
                    std::string(rawValue(design)).c_str(), total / steps, worst, steps);
    }
}

TEST_F(HostileIntegrationFileTest, DISABLED_MeasureScreens) {
    for (OrraStudioScreen screen :
         {OrraStudioScreen::integrationConvergence, OrraStudioScreen::integrationRigor, OrraStudioScreen::identifyResults,
          OrraStudioScreen::qualSampling, OrraStudioScreen::quantToQualMap, OrraStudioScreen::metaInferences,
          OrraStudioScreen::evidenceStrength}) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> view(makePipelineScreen(screen, state));
        uitest::settle(*view, {1100, 800});
        view->repaint();
        std::printf("[ measure  ] hand-edited file, %s appears: %.1f ms\n", std::string(rawValue(screen)).c_str(),
                    elapsedMs(timer));
        if (auto* list = dynamic_cast<pipeline::StepListScreen*>(view.get())) {
            while (!list->allRowsBuilt()) QCoreApplication::processEvents();
            std::printf("[ measure  ]   every row built: %.1f ms\n", elapsedMs(timer));
        }
    }
}

} // namespace design_walk_tests
