// Moving through the steps of the current study design.

#include "OrraStudio/state/OrraStudioState.hpp"

#include <algorithm>

namespace orra {

namespace {

bool lists(const std::vector<OrraPipelineStep>& steps, OrraPipelineStepID id) {
    return std::ranges::any_of(steps, [id](const OrraPipelineStep& step) { return step.id == id; });
}

} // namespace

std::optional<OrraPipelineStep> OrraStudioState::activePipelineStep() const {
    for (const auto& step : OrraPipelineBuilder::steps(selectedStudyDesign())) {
        if (step.id == activePipelineStepID_) return step;
    }
    return std::nullopt;
}

int OrraStudioState::activePipelineIndex() const {
    const auto steps = OrraPipelineBuilder::steps(selectedStudyDesign());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].id == activePipelineStepID_) return static_cast<int>(i);
    }
    return 0;
}

bool OrraStudioState::designLists(OrraPipelineStepID step) const {
    return lists(OrraPipelineBuilder::steps(selectedStudyDesign()), step);
}

void OrraStudioState::goToPipelineStep(OrraPipelineStepID step) {
    if (!designLists(step)) return;
    setActivePipelineStepID(step);
    setSelection(screen(step));
}

void OrraStudioState::applyStudyDesign(OrraStudyDesign design) {
    const OrraPipelineStepID remembered = activePipelineStepID_;
    setStudyDesign(design);
    const auto steps = OrraPipelineBuilder::steps(selectedStudyDesign());
    if (lists(steps, remembered)) {
        goToPipelineStep(remembered);
    } else if (lists(steps, OrraPipelineStepID::overview)) {
        goToPipelineStep(OrraPipelineStepID::overview);
    } else if (!steps.empty()) {
        goToPipelineStep(steps.front().id);
    }
}

} // namespace orra
