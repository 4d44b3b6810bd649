#pragma once

// The screens of the native workspace's pipeline shell, and the fixed screen
// of every pipeline step. The raw value (also the identity) is the case name.

#include "project-model/pipeline/OrraPipeline.hpp"

#include "VantrelCore/dataset/VariableKind.hpp"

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

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraStudioScreen> {
    using S = orra::OrraStudioScreen;
    static constexpr EnumCase<S> cases[] = {
        {S::start, "start"},
        {S::overview, "overview"},
        {S::dataPreview, "dataPreview"},
        {S::variableRoles, "variableRoles"},
        {S::dataQuality, "dataQuality"},
        {S::quantDescriptives, "quantDescriptives"},
        {S::quantReliability, "quantReliability"},
        {S::quantGroups, "quantGroups"},
        {S::qualCodebook, "qualCodebook"},
        {S::qualCoding, "qualCoding"},
        {S::qualThemes, "qualThemes"},
        {S::qualQuotes, "qualQuotes"},
        {S::qualTrustworthiness, "qualTrustworthiness"},
        {S::qualAIAssist, "qualAIAssist"},
        {S::integration, "integration"},
        {S::integrationJoint, "integrationJoint"},
        {S::integrationConvergence, "integrationConvergence"},
        {S::integrationRigor, "integrationRigor"},
        {S::report, "report"},
        {S::identifyResults, "identifyResults"},
        {S::qualSampling, "qualSampling"},
        {S::quantToQualMap, "quantToQualMap"},
        {S::qualToQuant, "qualToQuant"},
        {S::mergeCompare, "mergeCompare"},
        {S::contextualLens, "contextualLens"},
        {S::metaInferences, "metaInferences"},
        {S::evidenceStrength, "evidenceStrength"},
        {S::fieldBuilder, "fieldBuilder"},
        {S::pipelinePlaceholder, "pipelinePlaceholder"},
    };
};

namespace orra {

// The screen that shows a step; total over the 24 steps.
OrraStudioScreen screenForStep(OrraPipelineStepID step);

} // namespace orra
