/*
 * Factories for the root views, each built on the shared state; only the start page is told to
 * appear before it is handed over.
 */
#include "OrraStudio/app/OrraRootViews.hpp"

#include "OrraStudio/app/field/OrraFieldStudioShellView.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/app/start/OrraStartPage.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QVBoxLayout>

namespace orra {

// The widget is returned without a parent; the caller takes ownership.
QWidget* makeStartPage(OrraStudioState& state) {
    auto* page = new OrraStartPage(state);
    page->appear();
    return page;
}

QWidget* makePipelineShell(OrraStudioState& state) { return new OrraStudioPipelineShellView(state); }

QWidget* makeFieldStudioShell(OrraStudioState& state) { return new OrraFieldStudioShellView(state); }

} // namespace orra
