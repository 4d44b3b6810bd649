#include "project-model/pipeline/OrraPipeline.hpp"

#include <span>

namespace orra {
namespace {

struct StrandInfo {
    OrraPipelineStrand strand;
    std::string_view raw;
    std::string_view tag;
};

constexpr StrandInfo kStrands[] = {
    {OrraPipelineStrand::setup, "setup", "SETUP"},
    {OrraPipelineStrand::quan, "quan", "QUAN"},
    {OrraPipelineStrand::qual, "qual", "QUAL"},
    {OrraPipelineStrand::mixed, "mixed", "MIXED"},
    {OrraPipelineStrand::neutral, "neutral", "SETUP"},
};

struct StepInfo {
    OrraPipelineStepID id;
    std::string_view raw;
    std::string_view label;
    OrraPipelineStrand strand;
    bool isPivot;
    std::string_view lede;
};

using enum OrraPipelineStepID;
constexpr auto kNeutral = OrraPipelineStrand::neutral;
constexpr auto kQuan = OrraPipelineStrand::quan;
constexpr auto kQual = OrraPipelineStrand::qual;
constexpr auto kMixed = OrraPipelineStrand::mixed;

// In declaration order; info() indexes by the case's value.
constexpr StepInfo kSteps[] = {
    {start, "start", "Start", kNeutral, false, "Connect numbers, narratives, and meaning."},
    {overview, "overview", "Overview", kNeutral, false,
     "Everything from your setup in one place \u2014 the data you brought in and the questions you answered."},
    {dataMap, "dataMap", "Data Map", kNeutral, false,
     "Organize your dataset into qualitative, quantitative, demographic, and integration roles."},
    {dataQuality, "dataQuality", "Data Quality", kNeutral, false,
     "Check the conditions that can distort or weaken your analysis before you run it."},
    {quantDescriptives, "quantDescriptives", "Quantitative Descriptives", kQuan, false,
     "Describe what the numbers show before testing anything."},
    {quantInferential, "quantInferential", "Quantitative Inferential", kQuan, false,
     "Test the patterns your other strand will need to interpret."},
    {identifyResultsToExplain, "identifyResultsToExplain", "Identify Results to Explain", kMixed, true,
     "Pick the quantitative findings that most need a human explanation."},
    {qualSampling, "qualSampling", "Qualitative Sampling Plan", kQual, false,
     "Decide who to follow up with qualitatively to explain the results you selected."},
    {qualThemes, "qualThemes", "Qualitative Themes", kQual, false,
     "Build and review the themes that carry the meaning behind the responses."},
    {codebookEvidence, "codebookEvidence", "Codebook & Evidence", kQual, false,
     "Define the codes and the evidence behind each theme."},
    {themeByGroup, "themeByGroup", "Theme by Group", kQual, false,
     "See how each theme distributes across the groups the quantitative side compared."},
    {trustworthiness, "trustworthiness", "Trustworthiness", kQual, false,
     "Document the credibility of the qualitative work."},
    {quantToQualMap, "quantToQualMap", "Quant \u2192 Qual Explanation Map", kMixed, false,
     "Map each quantitative result to the qualitative theme that explains it."},
    {qualToQuant, "qualToQuant", "Qual \u2192 Quant", kMixed, true,
     "Turn the themes you built into measurable variables for the quantitative phase."},
    {buildMeasures, "buildMeasures", "Build & Test Measures", kQuan, false,
     "Run the measures you derived from the themes and test them on the sample."},
    {mergeCompare, "mergeCompare", "Merge & Compare", kMixed, true,
     "The two strands meet here as equals. Bring them together to compare."},
    {jointDisplays, "jointDisplays", "Joint Displays", kMixed, false,
     "Lay each theme's two strands side by side in one display."},
    {contextualLens, "contextualLens", "Contextual Lens", kMixed, false,
     "Review each theme through context, voice, and consequences before final interpretation."},
    {convergence, "convergence", "Convergence & Divergence", kMixed, false,
     "Name where the strands agree, expand on each other, or contradict."},
    {metaInferences, "metaInferences", "Meta-inferences", kMixed, false,
     "Draw the higher-order inferences only the combined evidence supports."},
    {integratedInterpretation, "integratedInterpretation", "Integrated Interpretation", kNeutral, false,
     "Interpret what the combined evidence means for the decision."},
    {evidenceStrength, "evidenceStrength", "Evidence Strength", kMixed, false,
     "Gauge how strong the integrated evidence is before you report it."},
    {rigorDashboard, "rigorDashboard", "Rigor Dashboard", kMixed, false,
     "See what is strong, what needs review, and what is still missing before the final report."},
    {report, "report", "Report Builder", kNeutral, false, "Assemble findings, limitations, and quotes into the report."},
};

const StepInfo& info(OrraPipelineStepID step) { return kSteps[static_cast<int>(step)]; }
const StrandInfo& info(OrraPipelineStrand strand) { return kStrands[static_cast<int>(strand)]; }

constexpr OrraPipelineStepID kPrefix[] = {start, overview, dataMap, dataQuality};
constexpr OrraPipelineStepID kSuffix[] = {integratedInterpretation, evidenceStrength, rigorDashboard, report};

// The steps between prefix and suffix, per design (constant data: built at
// compile time, read from any thread).
constexpr OrraPipelineStepID kConvergentMiddle[] = {
    quantDescriptives, quantInferential, qualThemes,     codebookEvidence, themeByGroup,  trustworthiness,
    mergeCompare,      jointDisplays,    contextualLens, convergence,      metaInferences};
constexpr OrraPipelineStepID kExplanatoryMiddle[] = {
    quantDescriptives, quantInferential, identifyResultsToExplain, qualSampling, qualThemes, codebookEvidence,
    trustworthiness,   quantToQualMap,   jointDisplays,            contextualLens, convergence};
constexpr OrraPipelineStepID kExploratoryMiddle[] = {qualThemes,        codebookEvidence, trustworthiness, qualToQuant,
                                                     buildMeasures,     quantDescriptives, jointDisplays,  contextualLens,
                                                     convergence,       metaInferences};

std::span<const OrraPipelineStepID> middle(OrraStudyDesign design) {
    switch (design) {
    case OrraStudyDesign::convergent: return kConvergentMiddle;
    case OrraStudyDesign::explanatory: return kExplanatoryMiddle;
    case OrraStudyDesign::exploratory: return kExploratoryMiddle;
    }
    return {};
}

} // namespace

std::string_view rawValue(OrraPipelineStrand strand) { return info(strand).raw; }
std::string_view tag(OrraPipelineStrand strand) { return info(strand).tag; }

std::string_view rawValue(OrraPipelineStepID step) { return info(step).raw; }
std::string_view label(OrraPipelineStepID step) { return info(step).label; }
std::string_view lede(OrraPipelineStepID step) { return info(step).lede; }
OrraPipelineStrand strand(OrraPipelineStepID step) { return info(step).strand; }
bool isPivot(OrraPipelineStepID step) { return info(step).isPivot; }

OrraPipelineStep::OrraPipelineStep(OrraPipelineStepID id, int number)
    : id(id), number(number), label(orra::label(id)), strand(orra::strand(id)), lede(orra::lede(id)),
      isPivot(orra::isPivot(id)) {}

namespace OrraPipelineBuilder {

std::vector<OrraPipelineStep> steps(OrraStudyDesign design) {
    std::vector<OrraPipelineStep> list;
    list.reserve(std::size(kPrefix) + middle(design).size() + std::size(kSuffix));
    auto append = [&list](std::span<const OrraPipelineStepID> ids) {
        for (OrraPipelineStepID id : ids) list.emplace_back(id, static_cast<int>(list.size()) + 1);
    };
    append(kPrefix);
    append(middle(design));
    append(kSuffix);
    return list;
}

int stepCount(OrraStudyDesign design) { return static_cast<int>(steps(design).size()); }

} // namespace OrraPipelineBuilder
} // namespace orra

template <> std::optional<orra::OrraPipelineStrand> vantrel::fromRawValue<orra::OrraPipelineStrand>(std::string_view text) {
    for (const auto& s : orra::kStrands)
        if (s.raw == text) return s.strand;
    return std::nullopt;
}

template <> std::optional<orra::OrraPipelineStepID> vantrel::fromRawValue<orra::OrraPipelineStepID>(std::string_view text) {
    for (const auto& s : orra::kSteps)
        if (s.raw == text) return s.id;
    return std::nullopt;
}
