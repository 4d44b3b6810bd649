/*
 * Maps menu identifiers to state operations: canRun decides enablement from a fixed set of
 * file-command names or, for anything else, from the pipeline step that step finds, and run checks
 * canRun before dispatching, so an item that cannot run does nothing even when invoked.
 */
#include "OrraStudio/app/OrraNativeMenuCommands.hpp"

#include "OrraStudio/app/OrraStudioMenus.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include <utility>

namespace orra::OrraNativeMenuCommands {

// Linear search over the menu's stage list; the first entry with a matching identifier gives the
// step.
std::optional<OrraPipelineStepID> step(std::string_view stage) {
    for (const auto& entry : OrraStudioMenus::stages()) {
        if (entry.identifier == stage) return entry.step;
    }
    return std::nullopt;
}

bool canRun(const OrraStudioState& state, std::string_view identifier) {
    if (identifier == "file-new-project" || identifier == "file-open-project" || identifier == "file-open-field-package")
        return true;
    if (identifier == "file-import-data-csv" || identifier == "file-import-vantrel") return !state.isImporting();
    if (identifier == "file-save" || identifier == "file-save-as") return state.hasOpenProject();
    const auto target = step(identifier);
    // An identifier that is neither a known command nor a stage never runs.
    if (!target) return false;
    if (*target == OrraPipelineStepID::start) return true;
    // Stages other than start need an open project whose design lists the step.
    return state.hasOpenProject() && state.designLists(*target);
}

void run(OrraStudioState& state, std::string_view identifier) {
    if (!canRun(state, identifier)) return;
    if (identifier == "file-new-project") {
        state.newProject();
    } else if (identifier == "file-open-project") {
        state.openProject();
    } else if (identifier == "file-open-field-package") {
        state.openFieldPackage();
    } else if (identifier == "file-import-data-csv" || identifier == "file-import-vantrel") {
        // The start page's import paths: a file from Vantrel is chosen the same way.
        state.importData();
    } else if (identifier == "file-save") {
        state.saveProject();
    } else if (identifier == "file-save-as") {
        state.saveProjectCopy();
    } else if (const auto target = step(identifier)) {
        // The field studio is switched off before the step is set.
        state.setFieldStudioActive(false);
        state.goToPipelineStep(*target);
    }
}

} // namespace orra::OrraNativeMenuCommands
