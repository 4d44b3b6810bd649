#pragma once

// The fixed vocabulary of the study pipeline: strands, the 24 steps with their
// texts, and the numbered step list of each study design. Holds no state.

#include "project-model/package/OrraStudyDesign.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

// The strand a step belongs to; `neutral` carries the setup chip.
enum class OrraPipelineStrand {
    setup,
    quan,
    qual,
    mixed,
    neutral,
};

std::string_view rawValue(OrraPipelineStrand strand);
// Upper-case chip text: "SETUP", "QUAN", "QUAL", "MIXED", and "SETUP" for neutral.
std::string_view tag(OrraPipelineStrand strand);

// Every step any design can show. The raw value (also the step's id) is the case name.
enum class OrraPipelineStepID {
    start,
    overview,
    dataMap,
    dataQuality,
    quantDescriptives,
    quantInferential,
    identifyResultsToExplain,
    qualSampling,
    qualThemes,
    codebookEvidence,
    themeByGroup,
    trustworthiness,
    quantToQualMap,
    qualToQuant,
    buildMeasures,
    mergeCompare,
    jointDisplays,
    contextualLens,
    convergence,
    metaInferences,
    integratedInterpretation,
    evidenceStrength,
    rigorDashboard,
    report,
};

std::string_view rawValue(OrraPipelineStepID step);
std::string_view label(OrraPipelineStepID step);
std::string_view lede(OrraPipelineStepID step);
OrraPipelineStrand strand(OrraPipelineStepID step);
bool isPivot(OrraPipelineStepID step);

// One step of a design's list.
struct OrraPipelineStep {
    OrraPipelineStepID id;
    int number;
    std::string label;
    OrraPipelineStrand strand;
    std::string lede;
    bool isPivot;

    // Fills label, strand, lede and isPivot from the identifier.
    OrraPipelineStep(OrraPipelineStepID id, int number);

    bool operator==(const OrraPipelineStep&) const = default;
};

namespace OrraPipelineBuilder {

// The design's steps in order, numbered from 1: the four setup steps, the
// design's own middle steps, then interpretation, evidence, rigor and report.
std::vector<OrraPipelineStep> steps(OrraStudyDesign design);
// 19 for convergent and explanatory, 18 for exploratory.
int stepCount(OrraStudyDesign design);

} // namespace OrraPipelineBuilder
} // namespace orra

template <> std::optional<orra::OrraPipelineStrand> vantrel::fromRawValue<orra::OrraPipelineStrand>(std::string_view text);
template <> std::optional<orra::OrraPipelineStepID> vantrel::fromRawValue<orra::OrraPipelineStepID>(std::string_view text);

template <> constexpr auto vantrel::allCases<orra::OrraPipelineStrand>() {
    using enum orra::OrraPipelineStrand;
    return std::array{setup, quan, qual, mixed, neutral};
}

template <> constexpr auto vantrel::allCases<orra::OrraPipelineStepID>() {
    using enum orra::OrraPipelineStepID;
    return std::array{start,
                      overview,
                      dataMap,
                      dataQuality,
                      quantDescriptives,
                      quantInferential,
                      identifyResultsToExplain,
                      qualSampling,
                      qualThemes,
                      codebookEvidence,
                      themeByGroup,
                      trustworthiness,
                      quantToQualMap,
                      qualToQuant,
                      buildMeasures,
                      mergeCompare,
                      jointDisplays,
                      contextualLens,
                      convergence,
                      metaInferences,
                      integratedInterpretation,
                      evidenceStrength,
                      rigorDashboard,
                      report};
}
