#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
#include "OrraStudio/app/integration/OrraEvidenceStrengthView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationConvergenceView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationOverviewView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationRigorView.hpp"
#include "OrraStudio/app/integration/OrraPipelineStepScreens.hpp"
#include "OrraStudio/app/integration/OrraQualSamplingView.hpp"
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
#include "OrraStudio/app/setup/OrraDataPreviewScreen.hpp"
#include "OrraStudio/app/setup/OrraOverviewScreen.hpp"

namespace orra {

namespace {

// The screens that load their drafts from the state each time they are shown.
template <typename Screen>
QWidget* appeared(OrraStudioState& state) {
    auto* screen = new Screen(state);
    screen->appear();
    return screen;
}

} // namespace

QWidget* makePipelineScreen(const std::optional<OrraStudioScreen>& selection, OrraStudioState& state) {
    if (!selection) return new OrraOverviewScreen(state);
    switch (*selection) {
    case OrraStudioScreen::overview:
    case OrraStudioScreen::start:
    case OrraStudioScreen::qualAIAssist:
    case OrraStudioScreen::fieldBuilder: return new OrraOverviewScreen(state);
    case OrraStudioScreen::dataPreview: return new OrraDataPreviewScreen(state);
    case OrraStudioScreen::variableRoles: return new OrraDataMapScreen(state);
    case OrraStudioScreen::dataQuality: return new OrraDataQualityScreen(state);
    case OrraStudioScreen::qualCodebook: return new OrraQualCodebookView(state);
    case OrraStudioScreen::qualCoding: return appeared<OrraQualCodingView>(state);
    case OrraStudioScreen::qualQuotes: return new OrraQualQuotesView(state);
    case OrraStudioScreen::qualThemes: return new OrraQualThemesView(state);
    case OrraStudioScreen::qualTrustworthiness: return appeared<OrraQualTrustworthinessView>(state);
    case OrraStudioScreen::report: return new OrraReportView(state);
    case OrraStudioScreen::quantDescriptives: return new OrraQuantDescriptivesScreen(state);
    case OrraStudioScreen::quantGroups: return new OrraQuantGroupCompareScreen(state);
    case OrraStudioScreen::quantReliability: return new OrraQuantReliabilityScreen(state);
    case OrraStudioScreen::integrationJoint: return new OrraIntegrationJointView(state);
    case OrraStudioScreen::integration: return new OrraIntegrationOverviewView(state);
    case OrraStudioScreen::integrationConvergence: return new OrraIntegrationConvergenceView(state);
    case OrraStudioScreen::integrationRigor: return appeared<OrraIntegrationRigorView>(state);
    case OrraStudioScreen::identifyResults: return new OrraIdentifyResultsView(state);
    case OrraStudioScreen::qualSampling: return appeared<OrraQualSamplingView>(state);
    case OrraStudioScreen::quantToQualMap: return new OrraQuantToQualMapView(state);
    case OrraStudioScreen::qualToQuant: return new OrraQualToQuantView(state);
    case OrraStudioScreen::mergeCompare: return new OrraMergeCompareView(state);
    case OrraStudioScreen::contextualLens: return new OrraContextualLensView(state);
    case OrraStudioScreen::metaInferences: return new OrraMetaInferencesView(state);
    case OrraStudioScreen::evidenceStrength: return appeared<OrraEvidenceStrengthView>(state);
    default: return new OrraPipelinePlaceholderView(state);
    }
}

} // namespace orra
