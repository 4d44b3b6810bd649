#pragma once

// The fixed vocabulary of the study pipeline: strands, the 24 steps with their
// texts, and the numbered step list of each study design. Holds no state.

#include "project-model/package/OrraStudyDesign.hpp"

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

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraPipelineStrand> {
    static constexpr EnumCase<orra::OrraPipelineStrand> cases[] = {
        {orra::OrraPipelineStrand::setup, "setup"}, {orra::OrraPipelineStrand::quan, "quan"},
        {orra::OrraPipelineStrand::qual, "qual"},   {orra::OrraPipelineStrand::mixed, "mixed"},
        {orra::OrraPipelineStrand::neutral, "neutral"},
    };
};

namespace orra {

// Upper-case chip text: "SETUP", "QUAN", "QUAL", "MIXED", and "SETUP" for neutral.
std::string_view tag(OrraPipelineStrand strand);

// Every step any design can show. The raw value (also the step's id) is the
// case name; the display name is the step's label.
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

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraPipelineStepID> {
    using S = orra::OrraPipelineStepID;
    static constexpr EnumCase<S> cases[] = {
        {S::start, "start", "Start"},
        {S::overview, "overview", "Overview"},
        {S::dataMap, "dataMap", "Data Map"},
        {S::dataQuality, "dataQuality", "Data Quality"},
        {S::quantDescriptives, "quantDescriptives", "Quantitative Descriptives"},
        {S::quantInferential, "quantInferential", "Quantitative Inferential"},
        {S::identifyResultsToExplain, "identifyResultsToExplain", "Identify Results to Explain"},
        {S::qualSampling, "qualSampling", "Qualitative Sampling Plan"},
        {S::qualThemes, "qualThemes", "Qualitative Themes"},
        {S::codebookEvidence, "codebookEvidence", "Codebook & Evidence"},
        {S::themeByGroup, "themeByGroup", "Theme by Group"},
        {S::trustworthiness, "trustworthiness", "Trustworthiness"},
        {S::quantToQualMap, "quantToQualMap", "Quant \u2192 Qual Explanation Map"},
        {S::qualToQuant, "qualToQuant", "Qual \u2192 Quant"},
        {S::buildMeasures, "buildMeasures", "Build & Test Measures"},
        {S::mergeCompare, "mergeCompare", "Merge & Compare"},
        {S::jointDisplays, "jointDisplays", "Joint Displays"},
        {S::contextualLens, "contextualLens", "Contextual Lens"},
        {S::convergence, "convergence", "Convergence & Divergence"},
        {S::metaInferences, "metaInferences", "Meta-inferences"},
        {S::integratedInterpretation, "integratedInterpretation", "Integrated Interpretation"},
        {S::evidenceStrength, "evidenceStrength", "Evidence Strength"},
        {S::rigorDashboard, "rigorDashboard", "Rigor Dashboard"},
        {S::report, "report", "Report Builder"},
    };
};

namespace orra {

inline std::string_view label(OrraPipelineStepID step) { return displayName(step); }
std::string_view lede(OrraPipelineStepID step);
OrraPipelineStrand strand(OrraPipelineStepID step);
// The strand a step's chip names on screen. The neutral steps after the setup
// (Integrated Interpretation, Report Builder) join both strands: mixed, not
// the setup chip; every other step shows its own strand.
OrraPipelineStrand chipStrand(OrraPipelineStepID step);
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
