#pragma once

// The views the root router places in its four positions: the start page,
// and stand-ins for the pipeline shell (the step placeholder over a bar with
// a way back to Start) and the field studio (a roadmap note with a way back)
// until their screens exist.

#include <QWidget>

namespace orra {

class OrraStudioState;

QWidget* makeStartPage(OrraStudioState& state);
QWidget* makePipelineShell(OrraStudioState& state);
QWidget* makeFieldStudioShell(OrraStudioState& state);

} // namespace orra
