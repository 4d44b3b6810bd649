// Moving through the steps of the current study design.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json.hpp>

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
    rememberProjectStep(step);
}

namespace {

nlohmann::json storedProjectSteps(const SettingsStore& settings) {
    const auto stored = settings.readText(OrraStudioState::kProjectStepsKey);
    if (!stored) return nlohmann::json::object();
    try {
        nlohmann::json steps = vantrel::json::parse(*stored, "project steps", 4);
        if (steps.is_object()) return steps;
    } catch (const std::exception&) {
        // a damaged list remembers nothing
    }
    return nlohmann::json::object();
}

} // namespace

void OrraStudioState::rememberProjectStep(OrraPipelineStepID step) {
    if (!projectURL_ || step == OrraPipelineStepID::start) return;
    std::vector<std::string> recents;
    for (const auto& recent : recentProjects_) recents.push_back(recent.string());
    // Stored on the background writer: the settings file is synced to disk,
    // which behind a large write takes long, and a step's screen waits for
    // none of it. Each store reads the list as it is then (a project's latest
    // step replaces one still queued), so the steps of every project land.
    areaWriter_->enqueue(
        std::string(kProjectStepWriteKeyPrefix) + projectURL_->string(),
        [settings = services_.settings, project = projectURL_->string(), recents = std::move(recents),
         step = std::string(rawValue(step))] {
            const nlohmann::json stored = storedProjectSteps(*settings);
            // The recent projects' entries only, so the list stays as short as theirs.
            nlohmann::json steps = nlohmann::json::object();
            for (const auto& recent : recents) {
                const auto entry = stored.find(recent);
                if (entry != stored.end()) steps[recent] = *entry;
            }
            steps[project] = step;
            if (steps == stored) return;
            // A preference that cannot be stored costs only where the next open lands.
            (void)settings->writeText(kProjectStepsKey, steps.dump());
        });
}

std::optional<OrraPipelineStepID> OrraStudioState::rememberedProjectStep(const std::filesystem::path& url) const {
    const nlohmann::json steps = storedProjectSteps(settings());
    const auto entry = steps.find(url.string());
    if (entry == steps.end() || !entry->is_string()) return std::nullopt;
    return vantrel::fromRawValue<OrraPipelineStepID>(entry->get<std::string>());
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
