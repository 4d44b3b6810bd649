/*
 * Pins down the pipeline vocabulary: each step identifier's raw value, label, strand, pivot flag
 * and lede; the strands and their chip tags; exact-match parsing of raw values; and the numbered
 * step list the builder returns for each study design. kExpectedSteps and the strand pairs are
 * indexed in parallel with vantrel::allCases, and kExpectedDesigns with the builder's output, so
 * row order is itself under test. Adding a step or strand, or reordering the declarations, means
 * editing these tables in the same order.
 */
#include "project-model/pipeline/OrraPipeline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pipeline_vocabulary_tests {
using namespace orra;

namespace {

// One row of the step table; strand holds the strand's raw value, compared through
// rawValue(strand(step)).
struct ExpectedStep {
    const char* id;
    const char* label;
    const char* strand;
    bool isPivot;
    const char* lede;
};

// Every step in its declared order, texts as the product shows them (literal
// UTF-8 here; the dash is U+2014, the arrows U+2192, the apostrophe ASCII).
const ExpectedStep kExpectedSteps[] = {
    {"start", "Start", "neutral", false, "Connect numbers, narratives, and meaning."},
    {"overview", "Overview", "neutral", false, "Everything from your setup in one place — the data you brought in and the questions you answered."},
    {"dataMap", "Data Map", "neutral", false, "Organize your dataset into qualitative, quantitative, demographic, and integration roles."},
    {"dataQuality", "Data Quality", "neutral", false, "Check the conditions that can distort or weaken your analysis before you run it."},
    {"quantDescriptives", "Quantitative Descriptives", "quan", false, "Describe what the numbers show before testing anything."},
    {"quantInferential", "Quantitative Inferential", "quan", false, "Test the patterns your other strand will need to interpret."},
    {"identifyResultsToExplain", "Identify Results to Explain", "mixed", true, "Pick the quantitative findings that most need a human explanation."},
    {"qualSampling", "Qualitative Sampling Plan", "qual", false, "Decide who to follow up with qualitatively to explain the results you selected."},
    {"qualThemes", "Qualitative Themes", "qual", false, "Build and review the themes that carry the meaning behind the responses."},
    {"codebookEvidence", "Codebook & Evidence", "qual", false, "Define the codes and the evidence behind each theme."},
    {"themeByGroup", "Theme by Group", "qual", false, "See how each theme distributes across the groups the quantitative side compared."},
    {"trustworthiness", "Trustworthiness", "qual", false, "Document the credibility of the qualitative work."},
    {"quantToQualMap", "Quant → Qual Explanation Map", "mixed", false, "Map each quantitative result to the qualitative theme that explains it."},
    {"qualToQuant", "Qual → Quant", "mixed", true, "Turn the themes you built into measurable variables for the quantitative phase."},
    {"buildMeasures", "Build & Test Measures", "quan", false, "Run the measures you derived from the themes and test them on the sample."},
    {"mergeCompare", "Merge & Compare", "mixed", true, "The two strands meet here as equals. Bring them together to compare."},
    {"jointDisplays", "Joint Displays", "mixed", false, "Lay each theme's two strands side by side in one display."},
    {"contextualLens", "Contextual Lens", "mixed", false, "Review each theme through context, voice, and consequences before final interpretation."},
    {"convergence", "Convergence & Divergence", "mixed", false, "Name where the strands agree, expand on each other, or contradict."},
    {"metaInferences", "Meta-inferences", "mixed", false, "Draw the higher-order inferences only the combined evidence supports."},
    {"integratedInterpretation", "Integrated Interpretation", "neutral", false, "Interpret what the combined evidence means for the decision."},
    {"evidenceStrength", "Evidence Strength", "mixed", false, "Gauge how strong the integrated evidence is before you report it."},
    {"rigorDashboard", "Rigor Dashboard", "mixed", false, "See what is strong, what needs review, and what is still missing before the final report."},
    {"report", "Report Builder", "neutral", false, "Assemble findings, limitations, and quotes into the report."},
};

// A design and the raw values of its steps; the builder must emit exactly these, numbered from 1,
// and declared steps missing from the list do not belong to that design.
struct ExpectedDesign {
    OrraStudyDesign design;
    std::vector<std::string> ids; // in step-number order, 1 first
};

// Each design starts with the same four setup steps and ends with the same four reporting steps.
// In between, order follows the design and not the declaration: exploratory runs the qualitative
// steps first and reaches quantDescriptives only after buildMeasures. Each list holds exactly one
// step flagged as a pivot in kExpectedSteps (mergeCompare, identifyResultsToExplain or
// qualToQuant).
const ExpectedDesign kExpectedDesigns[] = {
    {OrraStudyDesign::convergent,
     {"start", "overview", "dataMap", "dataQuality", "quantDescriptives", "quantInferential", "qualThemes",
      "codebookEvidence", "themeByGroup", "trustworthiness", "mergeCompare", "jointDisplays", "contextualLens",
      "convergence", "metaInferences", "integratedInterpretation", "evidenceStrength", "rigorDashboard", "report"}},
    {OrraStudyDesign::explanatory,
     {"start", "overview", "dataMap", "dataQuality", "quantDescriptives", "quantInferential",
      "identifyResultsToExplain", "qualSampling", "qualThemes", "codebookEvidence", "trustworthiness",
      "quantToQualMap", "jointDisplays", "contextualLens", "convergence", "integratedInterpretation",
      "evidenceStrength", "rigorDashboard", "report"}},
    {OrraStudyDesign::exploratory,
     {"start", "overview", "dataMap", "dataQuality", "qualThemes", "codebookEvidence", "trustworthiness",
      "qualToQuant", "buildMeasures", "quantDescriptives", "jointDisplays", "contextualLens", "convergence",
      "metaInferences", "integratedInterpretation", "evidenceStrength", "rigorDashboard", "report"}},
};

TEST(PipelineVocabulary, EveryStepCarriesItsExactTexts) {
    // allCases yields the declaration order, which must match the table row for row.
    const auto cases = vantrel::allCases<OrraPipelineStepID>();
    // ASSERT rather than EXPECT, because with a count mismatch the loop would index past the end
    // of one of the two sequences.
    ASSERT_EQ(cases.size(), std::size(kExpectedSteps));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ExpectedStep& expected = kExpectedSteps[i];
        SCOPED_TRACE(expected.id);
        const OrraPipelineStepID step = cases[i];
        EXPECT_EQ(rawValue(step), expected.id);
        // Each raw value must parse back to its own step, so no two steps share a raw value.
        EXPECT_EQ(vantrel::fromRawValue<OrraPipelineStepID>(expected.id), step);
        EXPECT_EQ(label(step), expected.label);
        // The strand is compared through its raw value so the table can stay plain text.
        EXPECT_EQ(rawValue(strand(step)), expected.strand);
        EXPECT_EQ(isPivot(step), expected.isPivot);
        EXPECT_EQ(lede(step), expected.lede);
    }
}

TEST(PipelineVocabulary, StrandsAndTheirChipTags) {
    // neutral shares the SETUP tag with setup; no step in the step table uses setup itself.
    const std::pair<const char*, const char*> expected[] = {
        {"setup", "SETUP"}, {"quan", "QUAN"}, {"qual", "QUAL"}, {"mixed", "MIXED"}, {"neutral", "SETUP"}};
    const auto cases = vantrel::allCases<OrraPipelineStrand>();
    ASSERT_EQ(cases.size(), std::size(expected));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), expected[i].first);
        EXPECT_EQ(tag(cases[i]), expected[i].second) << expected[i].first;
        EXPECT_EQ(vantrel::fromRawValue<OrraPipelineStrand>(expected[i].first), cases[i]);
    }
}

TEST(PipelineVocabulary, RawValuesAreReadExactly) {
    // Parsing is exact: no case folding, no trimming and no alternative spellings, and a strand's
    // raw value such as setup is not a step.
    for (const char* text : {"Start", "START", " start", "start ", "", "data_map", "dataquality", "setup"})
        EXPECT_FALSE(vantrel::fromRawValue<OrraPipelineStepID>(text)) << '"' << text << '"';
    // The same exactness holds for strands: a chip tag such as QUAN is not a raw value.
    for (const char* text : {"Neutral", "QUAN", "", "quant"})
        EXPECT_FALSE(vantrel::fromRawValue<OrraPipelineStrand>(text)) << '"' << text << '"';
}

TEST(PipelineBuilder, EachDesignYieldsItsNumberedSteps) {
    for (const ExpectedDesign& expected : kExpectedDesigns) {
        SCOPED_TRACE(std::string(rawValue(expected.design)));
        // steps() returns full records, and stepCount must agree with their number.
        const std::vector<OrraPipelineStep> steps = OrraPipelineBuilder::steps(expected.design);
        ASSERT_EQ(steps.size(), expected.ids.size());
        EXPECT_EQ(OrraPipelineBuilder::stepCount(expected.design), static_cast<int>(expected.ids.size()));
        int pivots = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const OrraPipelineStep& step = steps[i];
            EXPECT_EQ(rawValue(step.id), expected.ids[i]);
            // Numbers follow position in the design's list, so they are assigned per design and
            // differ from the declaration index.
            EXPECT_EQ(step.number, static_cast<int>(i) + 1);
            // The record's own copies of the texts are those of its identifier.
            EXPECT_EQ(step.label, label(step.id));
            EXPECT_EQ(step.lede, lede(step.id));
            EXPECT_EQ(step.strand, strand(step.id));
            EXPECT_EQ(step.isPivot, isPivot(step.id));
            // setup is a strand that no built step carries; setup-like steps use neutral instead.
            EXPECT_NE(step.strand, OrraPipelineStrand::setup);
            pivots += step.isPivot;
        }
        // Exactly one pivot per design; the bool flag adds as 0 or 1 into pivots.
        EXPECT_EQ(pivots, 1);
    }
    // Literal counts independent of the tables, so an edit made to both a table and the builder in
    // step still fails here.
    EXPECT_EQ(OrraPipelineBuilder::stepCount(OrraStudyDesign::convergent), 19);
    EXPECT_EQ(OrraPipelineBuilder::stepCount(OrraStudyDesign::explanatory), 19);
    EXPECT_EQ(OrraPipelineBuilder::stepCount(OrraStudyDesign::exploratory), 18);
}

} // namespace
}  // namespace pipeline_vocabulary_tests
