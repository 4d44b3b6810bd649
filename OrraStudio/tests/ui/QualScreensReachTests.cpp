// Every qualitative screen is reachable by clicks from the Overview in each
// study design: the codebook, themes and trustworthiness from the sidebar, the
// coding screen from its step (convergent) or from the trustworthiness
// screen's "Go to Coding" and the codebook's and themes' "Code the answers"
// (which keep the active step there), and the quote bank from the coding screen.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualQuotesView.hpp"
#include "OrraStudio/app/qual/OrraQualThemesView.hpp"
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QTest>
#include <QApplication>
#include <fstream>

namespace qual_screens_reach_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

class QualScreensReach : public PipelineWindowTest {
protected:
    QualScreensReach() { windowSize = QSize(1366, 768); }

    // The step the sidebar marks.
    QString highlightedStep() {
        QString marked;
        // The rows have no meta-object of their own: tell them by their C++ type.
        for (auto* widget : window.findChildren<QWidget*>()) {
            auto* row = dynamic_cast<OrraPipelineSidebarRow*>(widget);
            if (row && row->isVisibleTo(&window) && row->isActiveStep()) marked = QString::fromStdString(row->step().label);
        }
        return marked;
    }

    // The inspector's second card: its title and its text.
    std::pair<QString, QString> inspectorDescription() {
        OrraPipelineInspector* inspector = nullptr;
        for (auto* widget : window.findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<OrraPipelineInspector*>(widget); found && found->isVisibleTo(&window))
                inspector = found;
        }
        if (!inspector || !inspector->stepCard()) return {};
        QString text;
        for (auto* label : inspector->stepCard()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(inspector) && label->wordWrap()) text += label->text();
        }
        return {inspector->stepCard()->title(), text};
    }

    void openStudy(OrraStudyDesign design) {
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary) << "id,comment\n1,Loved the mentoring\n2,Timing was hard\n";
        state.openProject(makePackage("Study-" + std::string(rawValue(design))));
        state.importData(csv);
        state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
        state.applyStudyDesign(design);
        state.goToPipelineStep(OrraPipelineStepID::overview);
        window.show();
        settle();
    }
};

TEST_F(QualScreensReach, EveryQualitativeScreenFromTheOverviewInEachDesign) {
    for (OrraStudyDesign design :
         {OrraStudyDesign::convergent, OrraStudyDesign::explanatory, OrraStudyDesign::exploratory}) {
        SCOPED_TRACE(std::string(rawValue(design)));
        openStudy(design);
        ASSERT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);

        openStep(QStringLiteral("Codebook & Evidence"));
        EXPECT_NE(screen<OrraQualCodebookView>(), nullptr);
        openStep(QStringLiteral("Qualitative Themes"));
        EXPECT_NE(screen<OrraQualThemesView>(), nullptr);
        openStep(QStringLiteral("Trustworthiness"));
        auto* trust = screen<OrraQualTrustworthinessView>();
        ASSERT_NE(trust, nullptr);

        // Coverage, then "Go to Coding".
        click(trust->sectionPicker()->segment(2), QStringLiteral("Coding coverage"));
        click(QStringLiteral("Go to Coding"));
        ASSERT_NE(screen<OrraQualCodingView>(), nullptr);
        if (design == OrraStudyDesign::convergent) {
            EXPECT_EQ(highlightedStep(), QStringLiteral("Theme by Group"));
            EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::themeByGroup);
        } else {
            EXPECT_EQ(highlightedStep(), QStringLiteral("Trustworthiness"));
            EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::trustworthiness);
        }

        const auto stepBefore = state.activePipelineStepID();
        click(QStringLiteral("Open Quote Bank"));
        ASSERT_NE(screen<OrraQualQuotesView>(), nullptr);
        EXPECT_EQ(state.activePipelineStepID(), stepBefore);
        // The empty bank leads back to coding, the step still kept.
        click(QStringLiteral("Go to Coding"));
        EXPECT_NE(screen<OrraQualCodingView>(), nullptr);
        EXPECT_EQ(state.activePipelineStepID(), stepBefore);
    }
}

// "Code the answers" on the codebook and themes screens leads into coding in
// every design, and the inspector then describes the coding screen, not the
// step it sits under.
TEST_F(QualScreensReach, CodeTheAnswersFromTheCodebookAndThemesInEachDesign) {
    struct Case {
        OrraStudyDesign design;
        QString codingStep; // the step the sidebar marks while coding; empty: the step coding was opened from
    };
    const Case cases[] = {
        {OrraStudyDesign::convergent, QStringLiteral("Theme by Group")},
        {OrraStudyDesign::explanatory, QString()},
        {OrraStudyDesign::exploratory, QString()},
    };
    for (const Case& c : cases) {
        openStudy(c.design);
        for (const QString& from : {QStringLiteral("Codebook & Evidence"), QStringLiteral("Qualitative Themes")}) {
            SCOPED_TRACE(std::string(rawValue(c.design)) + " from " + from.toStdString());
            openStep(from);
            EXPECT_EQ(inspectorDescription().first, from);
            click(QStringLiteral("Code the answers"));
            auto* coding = screen<OrraQualCodingView>();
            ASSERT_NE(coding, nullptr);
            ASSERT_TRUE(coding->selectedResponse());
            EXPECT_EQ(coding->selectedResponse()->variableName, "comment");
            EXPECT_EQ(highlightedStep(), c.codingStep.isEmpty() ? from : c.codingStep);
            const auto [title, text] = inspectorDescription();
            EXPECT_EQ(title, QStringLiteral("Coding"));
            EXPECT_TRUE(text.contains(QStringLiteral("codebook"))) << text.toStdString();
            // Back on the step's own screen the card describes the step again.
            openStep(from);
            EXPECT_EQ(inspectorDescription().first, from);
            if (c.design == OrraStudyDesign::exploratory && from == QStringLiteral("Qualitative Themes"))
                uitest::grabAndSave(window, QStringLiteral("qual-code-the-answers-themes"));
        }
    }
    click(QStringLiteral("Code the answers"));
    const QImage shot = uitest::grabAndSave(window, QStringLiteral("qual-code-the-answers-coding"));
    EXPECT_EQ(shot.size(), QSize(1366, 768));
}

// Opened by its own step, the convergent design's coding screen is described
// as coding: the step's lede speaks of themes across groups.
// Return on "Code the answers" opens coding with the keyboard in the coding
// screen, not back at the window's first control.
TEST_F(QualScreensReach, CodeTheAnswersByKeyboardLeavesTheKeyboardInCoding) {
    openStudy(OrraStudyDesign::exploratory);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
    for (OrraStudioScreen from : {OrraStudioScreen::qualCodebook, OrraStudioScreen::qualThemes}) {
        SCOPED_TRACE(rawValue(from).data());
        state.setSelection(from);
        settle();
        QAbstractButton* code = button(QStringLiteral("Code the answers"));
        ASSERT_NE(code, nullptr);
        code->setFocus(Qt::TabFocusReason);
        QTest::keyClick(code, Qt::Key_Return);
        settle();
        ASSERT_EQ(state.selection(), OrraStudioScreen::qualCoding);
        auto* coding = window.findChild<OrraQualCodingView*>();
        ASSERT_NE(coding, nullptr);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && coding->isAncestorOf(focused))
            << "focus on " << (focused ? focused->metaObject()->className() : "nothing");
    }
}

TEST_F(QualScreensReach, TheInspectorDescribesCodingUnderThemeByGroup) {
    openStudy(OrraStudyDesign::convergent);
    openStep(QStringLiteral("Theme by Group"));
    ASSERT_NE(screen<OrraQualCodingView>(), nullptr);
    const auto [title, text] = inspectorDescription();
    EXPECT_EQ(title, QStringLiteral("Coding"));
    EXPECT_FALSE(text.contains(QStringLiteral("distributes across the groups"))) << text.toStdString();
    // The quote bank, opened from coding, is described as the quote bank.
    click(QStringLiteral("Open Quote Bank"));
    ASSERT_NE(screen<OrraQualQuotesView>(), nullptr);
    EXPECT_EQ(inspectorDescription().first, QStringLiteral("Quote bank"));
}

// Without answers to code there is no way into coding to show; assigning the
// text role brings it.
TEST_F(QualScreensReach, CodeTheAnswersWaitsForAnswers) {
    openStudy(OrraStudyDesign::explanatory);
    const vantrel::UUID comment = variableID(state, "comment");
    state.setStrand(OrraVariableStrand::exclude, comment);
    for (const QString& step : {QStringLiteral("Codebook & Evidence"), QStringLiteral("Qualitative Themes")}) {
        SCOPED_TRACE(step.toStdString());
        openStep(step);
        EXPECT_EQ(button(QStringLiteral("Code the answers")), nullptr);
        state.setStrand(OrraVariableStrand::qualText, comment);
        settle();
        EXPECT_NE(button(QStringLiteral("Code the answers")), nullptr);
        state.setStrand(OrraVariableStrand::exclude, comment);
    }
}

} // namespace
} // namespace qual_screens_reach_tests
