// Every qualitative screen is reachable by clicks from the Overview in each
// study design: the codebook, themes and trustworthiness from the sidebar, the
// coding screen from its step (convergent) or from the trustworthiness
// screen's "Go to Coding" (which keeps Trustworthiness the active step), and
// the quote bank from the coding screen.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualQuotesView.hpp"
#include "OrraStudio/app/qual/OrraQualThemesView.hpp"
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include <fstream>

namespace qual_screens_reach_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

class QualScreensReach : public PipelineWindowTest {
protected:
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

    void openStudy(OrraStudyDesign design) {
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary) << "id,comment\n1,Loved the mentoring\n2,Timing was hard\n";
        state.openProject(makePackage("Study-" + std::string(rawValue(design))));
        state.importData(csv);
        for (const auto& variable : state.dataset().variables) {
            if (variable.name == "comment") state.setStrand(OrraVariableStrand::qualText, variable.id);
        }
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

} // namespace
} // namespace qual_screens_reach_tests
