#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "OrraStudio/app/OrraPipelinePlaceholderView.hpp"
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
    default: return new OrraPipelinePlaceholderView(state);
    }
}

} // namespace orra
