#pragma once

// The screens of the native workspace's pipeline shell, and the fixed screen
// of every pipeline step. The raw value (also the identity) is the case name.

#include "project-model/pipeline/OrraPipeline.hpp"

#include "VantrelCore/dataset/VariableKind.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace orra {

enum class OrraStudioScreen {
    start,
    overview,
    dataPreview,
    variableRoles,
    dataQuality,
    quantDescriptives,
    quantReliability,
    quantGroups,
    qualCodebook,
    qualCoding,
    qualThemes,
    qualQuotes,
    qualTrustworthiness,
    qualAIAssist,
    integration,
    integrationJoint,
    integrationConvergence,
    integrationRigor,
    report,
    identifyResults,
    qualSampling,
    quantToQualMap,
    qualToQuant,
    mergeCompare,
    contextualLens,
    metaInferences,
    evidenceStrength,
    fieldBuilder,
    pipelinePlaceholder,
};

std::string_view rawValue(OrraStudioScreen screen);

// The screen that shows a step; total over the 24 steps.
OrraStudioScreen screenForStep(OrraPipelineStepID step);

} // namespace orra

template <> std::optional<orra::OrraStudioScreen> vantrel::fromRawValue<orra::OrraStudioScreen>(std::string_view text);

template <> constexpr auto vantrel::allCases<orra::OrraStudioScreen>() {
    using enum orra::OrraStudioScreen;
    return std::array{start,
                      overview,
                      dataPreview,
                      variableRoles,
                      dataQuality,
                      quantDescriptives,
                      quantReliability,
                      quantGroups,
                      qualCodebook,
                      qualCoding,
                      qualThemes,
                      qualQuotes,
                      qualTrustworthiness,
                      qualAIAssist,
                      integration,
                      integrationJoint,
                      integrationConvergence,
                      integrationRigor,
                      report,
                      identifyResults,
                      qualSampling,
                      quantToQualMap,
                      qualToQuant,
                      mergeCompare,
                      contextualLens,
                      metaInferences,
                      evidenceStrength,
                      fieldBuilder,
                      pipelinePlaceholder};
}
