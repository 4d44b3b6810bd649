#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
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
#include "OrraStudio/app/setup/OrraDataQualityScreen.hpp"
#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"

namespace orra {

QWidget* makePipelineScreen(const std::optional<OrraStudioScreen>& selection, OrraStudioState& state) {
    if (!selection) return new OrraOverviewScreen(state);
    switch (*selection) {
    case OrraStudioScreen::overview:
    case OrraStudioScreen::start:
    case OrraStudioScreen::dataPreview:
    case OrraStudioScreen::qualAIAssist:
    case OrraStudioScreen::fieldBuilder: return new OrraOverviewScreen(state);
    case OrraStudioScreen::variableRoles: return new OrraDataMapScreen(state);
    case OrraStudioScreen::dataQuality: return new OrraDataQualityScreen(state);
    case OrraStudioScreen::qualCodebook: return new OrraQualCodebookView(state);
    case OrraStudioScreen::qualCoding: {
        auto* coding = new OrraQualCodingView(state);
        coding->appear();
        return coding;
    }
    case OrraStudioScreen::qualQuotes: return new OrraQualQuotesView(state);
    case OrraStudioScreen::qualThemes: return new OrraQualThemesView(state);
    case OrraStudioScreen::qualTrustworthiness: {
        auto* trust = new OrraQualTrustworthinessView(state);
        trust->appear();
        return trust;
    }
    case OrraStudioScreen::report: return new OrraReportView(state);
    case OrraStudioScreen::quantDescriptives: return new OrraQuantDescriptivesScreen(state);
    case OrraStudioScreen::quantGroups: return new OrraQuantGroupCompareScreen(state);
    case OrraStudioScreen::quantReliability: return new OrraQuantReliabilityScreen(state);
    case OrraStudioScreen::integrationJoint: return new OrraIntegrationJointView(state);
    default: return new OrraPipelinePlaceholderView(state);
    }
}

} // namespace orra
