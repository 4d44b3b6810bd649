#include "project-model/pipeline/OrraPipeline.hpp"

#include <span>

namespace orra {
namespace {

struct StepInfo {
    OrraPipelineStepID value;
    OrraPipelineStrand strand;
    bool isPivot;
    std::string_view lede;
};

using enum OrraPipelineStepID;
constexpr auto kNeutral = OrraPipelineStrand::neutral;
constexpr auto kQuan = OrraPipelineStrand::quan;
constexpr auto kQual = OrraPipelineStrand::qual;
constexpr auto kMixed = OrraPipelineStrand::mixed;

constexpr StepInfo kSteps[] = {
    {start, kNeutral, false, "Connect numbers, narratives, and meaning."},
    {overview, kNeutral, false,
     "Everything from your setup in one place \u2014 the data you brought in and the questions you answered."},
    {dataMap, kNeutral, false,
     "Organize your dataset into qualitative, quantitative, demographic, and integration roles."},
    {dataQuality, kNeutral, false, "Check the conditions that can distort or weaken your analysis before you run it."},
    {quantDescriptives, kQuan, false, "Describe what the numbers show before testing anything."},
    {quantInferential, kQuan, false, "Test the patterns your other strand will need to interpret."},
    {identifyResultsToExplain, kMixed, true, "Pick the quantitative findings that most need a human explanation."},
    {qualSampling, kQual, false, "Decide who to follow up with qualitatively to explain the results you selected."},
    {qualThemes, kQual, false, "Build and review the themes that carry the meaning behind the responses."},
    {codebookEvidence, kQual, false, "Define the codes and the evidence behind each theme."},
    {themeByGroup, kQual, false, "See how each theme distributes across the groups the quantitative side compared."},
    {trustworthiness, kQual, false, "Document the credibility of the qualitative work."},
    {quantToQualMap, kMixed, false, "Map each quantitative result to the qualitative theme that explains it."},
    {qualToQuant, kMixed, true, "Turn the themes you built into measurable variables for the quantitative phase."},
    {buildMeasures, kQuan, false, "Run the measures you derived from the themes and test them on the sample."},
    {mergeCompare, kMixed, true, "The two strands meet here as equals. Bring them together to compare."},
    {jointDisplays, kMixed, false, "Lay each theme's two strands side by side in one display."},
    {contextualLens, kMixed, false,
     "Review each theme through context, voice, and consequences before final interpretation."},
    {convergence, kMixed, false, "Name where the strands agree, expand on each other, or contradict."},
    {metaInferences, kMixed, false, "Draw the higher-order inferences only the combined evidence supports."},
    {integratedInterpretation, kNeutral, false, "Interpret what the combined evidence means for the decision."},
    {evidenceStrength, kMixed, false, "Gauge how strong the integrated evidence is before you report it."},
    {rigorDashboard, kMixed, false,
     "See what is strong, what needs review, and what is still missing before the final report."},
    {report, kNeutral, false, "Assemble findings, limitations, and quotes into the report."},
};

static_assert(vantrel::listsEveryCaseInOrder(kSteps));

const StepInfo& info(OrraPipelineStepID step) { return kSteps[static_cast<std::size_t>(step)]; }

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

std::string_view tag(OrraPipelineStrand strand) {
    switch (strand) {
    case OrraPipelineStrand::setup: return "SETUP";
    case OrraPipelineStrand::quan: return "QUAN";
    case OrraPipelineStrand::qual: return "QUAL";
    case OrraPipelineStrand::mixed: return "MIXED";
    case OrraPipelineStrand::neutral: return "SETUP";
    }
    return "SETUP";
}

std::string_view lede(OrraPipelineStepID step) { return info(step).lede; }
OrraPipelineStrand strand(OrraPipelineStepID step) { return info(step).strand; }
OrraPipelineStrand chipStrand(OrraPipelineStepID step) {
    if (step == integratedInterpretation || step == report) return kMixed;
    return strand(step);
}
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
