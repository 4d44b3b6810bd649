#pragma once

// The views the root router places in its four positions: the start page
// (at the start step, and with no project open), the pipeline shell and the
// field studio.

#include <QWidget>

namespace orra {

class OrraStudioState;

QWidget* makeStartPage(OrraStudioState& state);
QWidget* makePipelineShell(OrraStudioState& state);
QWidget* makeFieldStudioShell(OrraStudioState& state);

} // namespace orra
