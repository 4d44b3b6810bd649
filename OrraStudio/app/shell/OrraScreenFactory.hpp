#pragma once

// The screen the pipeline workspace shows for a selection: the three setup
// screens, the overview for a selection that has no screen in the workspace
// (Start, the data preview, the assistant, the field builder, none), and the
// step placeholder for every screen not built yet. A new widget each time;
// the screens with a single draft load it as they are made.

#include "OrraStudio/state/OrraStudioScreen.hpp"

#include <optional>

class QWidget;

namespace orra {

class OrraStudioState;

QWidget* makePipelineScreen(const std::optional<OrraStudioScreen>& selection, OrraStudioState& state);

} // namespace orra
