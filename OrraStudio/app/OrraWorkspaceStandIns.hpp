#pragma once

// The views the root router places in its four positions: the start page,
// the pipeline workspace, and a stand-in for the field studio (a roadmap note
// with a way back) until its screens exist.

#include <QWidget>

namespace orra {

class OrraStudioState;

QWidget* makeStartPage(OrraStudioState& state);
QWidget* makePipelineShell(OrraStudioState& state);
QWidget* makeFieldStudioShell(OrraStudioState& state);

} // namespace orra
