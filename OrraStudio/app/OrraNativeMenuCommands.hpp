#pragma once

// What the File and Workflow items do in the native workspace: each command
// identifier names the state operation the start page and the shell use, each
// stage the pipeline step of that name, and an item is enabled exactly while
// its operation can run.

#include "project-model/pipeline/OrraPipeline.hpp"

#include <optional>
#include <string_view>

namespace orra {

class OrraStudioState;

namespace OrraNativeMenuCommands {

// The pipeline step a Workflow stage ("data_map") names; none for any other text.
std::optional<OrraPipelineStepID> step(std::string_view stage);

// Commands: New Project and Open Project always; Open Field Study Package
// always; the imports while no import runs; Save and Save a Copy with a
// project open. Stages: Start always, the others with a project open whose
// design lists the step.
bool canRun(const OrraStudioState& state, std::string_view identifier);

// Runs the command or goes to the stage (leaving the field studio); an
// identifier that cannot run now does nothing.
void run(OrraStudioState& state, std::string_view identifier);

} // namespace OrraNativeMenuCommands

} // namespace orra
