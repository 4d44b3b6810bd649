// The one-way group comparison driver: which omnibus test and post-hoc list
// it picks for each situation, how it groups and orders rows, and the texts
// and method record it assembles.
//
// Reference figures: data/stats/group_comparison_driver_reference.R (R 4.2),
// output frozen in group_comparison_driver_reference.out.
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/GroupComparisonOmnibus.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace group_comparison_engine_tests {

namespace {

using GroupComparisonEngine::analyze;

// One labelled group of values as a test writes it; columnsOf turns a list of these into the
// row-by-row columns that analyze takes.
struct Group {
    std::string label;
    std::vector<double> values;
};

// Rows group after group, in the order given.
struct Columns {
    // One group label per row, in the same order as outcomes, so index i of both columns describes
    // the same row.
    std::vector<std::string> groups;
    // Outcome per row; columnsOf never leaves one empty, so missing outcomes only reach the engine
    // from tests that build their columns another way.
    std::vector<std::optional<double>> outcomes;
};

// Flattens the groups into two parallel columns, one row per value, with each group's values kept
// in their given order. For example, kEqualSpreads gives 15 rows labelled A,A,A,A,A,B,…,C. Group
// order is kept as given, so tests can check whether the engine reorders labels.
Columns columnsOf(const std::vector<Group>& groups) {
    Columns columns;
    for (const auto& group : groups)
        for (double v : group.values) {
            columns.groups.push_back(group.label);
            columns.outcomes.emplace_back(v);
        }
    return columns;
}

// Fixes the outcome name "score", the grouping name "site" and the missing-data rule text, which
// is why the expected summaries below read "average score differs across site groups". The method
// record is expected to carry the rule text back unchanged.
std::optional<GroupComparisonAnalysisResult> run(const Columns& columns) {
    return analyze("score", "site", columns.groups, columns.outcomes, "analysis-by-analysis deletion");
}

// Lists the summaries' labels in result order, so a test can check grouping, exclusion and
// ordering in one comparison.
std::vector<std::string> labelsOf(const std::vector<GroupSummary>& summaries) {
    std::vector<std::string> labels;
    for (const auto& s : summaries) labels.push_back(s.groupLabel);
    return labels;
}

// Matches level and full message exactly; neither a substring nor a different level counts.
// Position in the list does not matter.
bool hasWarning(const GroupComparisonAnalysisResult& r, WarningLevel level, const std::string& message) {
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const AssumptionWarning& w) { return w.level == level && w.message == message; });
}

// Same exact-match rule as hasWarning, applied to the readiness issues.
bool hasIssue(const AnalysisReadiness& readiness, AnalysisReadinessStatus status, const std::string& message) {
    return std::any_of(readiness.issues.begin(), readiness.issues.end(), [&](const AnalysisReadinessIssue& i) {
        return i.status == status && i.message == message;
    });
}

// Takes the list by value, so the literal is copied, and adds a constant to every value. This
// moves the mean and keeps the spread, e.g. shifted(3, {0, 10}) gives {3, 13}.
std::vector<double> shifted(double by, std::vector<double> values) {
    for (double& v : values) v += by;
    return values;
}

// ---- the datasets of the reference script ----

const std::vector<Group> kEqualSpreads = {
    {"A", {4.1, 5.3, 6.2, 5.8, 4.9}},
    {"B", {6.8, 7.4, 5.9, 8.1, 7.0}},
    {"C", {5.2, 4.4, 6.0, 5.5, 4.7}},
};
// Given out of label order: the driver lists Medium, Tight, Wide.
const std::vector<Group> kUnequalSpreads = {
    {"Tight", {10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4}},
    {"Medium", {11.5, 9.2, 12.8, 10.4, 13.1, 8.9}},
    {"Wide", {4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4, 6.6, 14.9}},
};
// Flat has zero variance beside a group spread from 3 to 13. In the selection table this makes
// Welch's test unavailable even though the variances are flagged as unequal.
const std::vector<Group> kConstantBesideSpread = {
    {"Flat", {5, 5, 5, 5, 5, 5, 5, 5}},
    {"Spread", shifted(3, {0, 10, 1, 9, 2, 8, 3, 7, 4, 6, 0.5, 9.5})},
};
// Pair holds only 10 and 110, a huge variance on two values, while Tight holds 30 values within
// 0.75 of 50. Pair's term dominates the Welch–Satterthwaite degrees of freedom, which come out
// just above 1.
const std::vector<Group> kFarPair = {
    {"Pair", {10, 110}},
    {"Tight", shifted(50, {-0.6, -0.5, -0.4, -0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, -0.55, -0.45,
                           -0.35, -0.25, -0.15, -0.05, 0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, -0.65, 0.7, -0.7,
                           0.75})},
};
// Every group has zero variance, so no F-based test has an error term. Only the rank test remains:
// 9 tied-within-group values in 3 groups give H = 8, and epsilon squared = (8 - 3 + 1) / (9 - 3) =
// 1.
const std::vector<Group> kConstantGroups = {{"A", {1, 1, 1}}, {"B", {2, 2, 2}}, {"C", {3, 3, 3}}};

// Used in firstBonferroniP as a marker for "no t-test pair can be computed", and checked with
// isnan because NaN never compares equal.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared by the equal_spreads row and the rating-scale test, both of which keep the classic test
// because the homogeneity check is not significant.
const std::string kClassicReason =
    "Vantrel used classic one-way ANOVA because the default homogeneity check did not flag unequal variances.";

// Every row of the selection rule that finite data can reach, and the
// fall-back to Holm pairwise t-tests when the chosen procedure gives no pair.
struct SelectionCase {
    // Becomes the suffix of the generated test name, so it must stay a valid identifier (letters,
    // digits, underscores).
    const char* name;
    std::vector<Group> groups;
    ANOVAVariant selected;
    // What the rule asks for; this can differ from used, as in far_pair, where Games-Howell is
    // recommended and Holm t-tests run.
    PostHocMethod recommended;
    // The method every pairwise row must carry and the method the result reports as used.
    PostHocMethod used;
    double statistic;         // R: aov / oneway.test / kruskal.test
    double pValue;
    double firstPairAdjustedP; // R: TukeyHSD, ptukey by hand, t.test, Dunn by hand
    double firstBonferroniP;   // R: p.adjust(t.test p values, "bonferroni"); NaN: no pair
    double pTolerance;         // studentized-range p values are accurate to about 1e-7
    std::string reason;
};

// Carries no state; every row of the table runs the single parameterised test below.
class GroupComparisonEngineSelection : public ::testing::TestWithParam<SelectionCase> {};

// Checks that the choice is recorded the same way in three places: the result fields, the selected
// omnibus result and the method record. It then checks the statistic, the p value, the first pair
// under the method used, and the first Bonferroni pair or its untested form.
TEST_P(GroupComparisonEngineSelection, PicksTestPostHocAndReason) {
    const SelectionCase& c = GetParam();
    const auto result = run(columnsOf(c.groups));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->selectedVariant, c.selected);
    EXPECT_EQ(result->selectedANOVA.variant, c.selected);
    EXPECT_EQ(result->recommendedPostHocMethod, c.recommended);
    EXPECT_EQ(result->postHocMethod, c.used);
    EXPECT_EQ(result->methodFile.anovaVariantUsed, c.selected);
    EXPECT_EQ(result->methodFile.recommendedPostHocMethod, c.recommended);
    EXPECT_EQ(result->methodFile.postHocMethodUsed, c.used);
    // The tolerance scales with the size of the statistic. For example, F = 9.76 allows about
    // 9.8e-9, while statistics below 1 get a flat 1e-9.
    EXPECT_NEAR(result->selectedANOVA.f, c.statistic, 1e-9 * std::max(1.0, std::abs(c.statistic)));
    EXPECT_NEAR(result->selectedANOVA.pValue, c.pValue, 1e-9);
    // Asserted rather than expected, so that front() below is never read from an empty list.
    ASSERT_FALSE(result->pairwiseComparisons.empty());
    // Rows are labelled with the method actually used, not the recommended one. In far_pair this
    // means holmPairwiseT on every row.
    for (const auto& row : result->pairwiseComparisons) EXPECT_EQ(row.method, c.used);
    EXPECT_NEAR(result->pairwiseComparisons.front().adjustedPValue, c.firstPairAdjustedP, c.pTolerance);
    // The NaN branch covers constant groups. No pair has a standard error, yet every pair still
    // appears, with a reason and a NaN adjusted p.
    if (std::isnan(c.firstBonferroniP)) {
        // No t-test pair can be tested: each is listed, with why.
        EXPECT_FALSE(result->bonferroniComparisons.empty());
        for (const auto& row : result->bonferroniComparisons) {
            EXPECT_TRUE(row.untestedReason);
            EXPECT_TRUE(std::isnan(row.adjustedPValue));
        }
    } else {
        // Asserted so that front() cannot run on an empty list.
        ASSERT_FALSE(result->bonferroniComparisons.empty());
        EXPECT_EQ(result->bonferroniComparisons.front().method, PostHocMethod::bonferroniPairwiseT);
        EXPECT_NEAR(result->bonferroniComparisons.front().adjustedPValue, c.firstBonferroniP, 1e-9);
    }
    // Compared as a whole sentence, so a change to any clause (uneven sizes, Welch unavailable, no
    // homogeneity test) fails exactly one row.
    EXPECT_EQ(result->interpretation.testChoiceReason, c.reason);
}

// The name generator turns each row's name field into its test name, e.g.
// Rows/GroupComparisonEngineSelection.far_pair/…; duplicate names would clash.
INSTANTIATE_TEST_SUITE_P(
    Rows, GroupComparisonEngineSelection,
    ::testing::Values(
        // Brown-Forsythe p 0.911: classic ANOVA with Tukey HSD, pooled pairwise t.
        SelectionCase{"equal_spreads", kEqualSpreads, ANOVAVariant::classicOneWay, PostHocMethod::tukeyHSD,
                      PostHocMethod::tukeyHSD, 9.762652705061079, 0.0030418070393593045, 0.0076463662308912106,
                      0.025343819737009297, 1e-6, kClassicReason},
        // Brown-Forsythe p 0.000109, sizes 6 to 10: Welch with Games-Howell, Welch pairwise t.
        SelectionCase{"unequal_spreads", kUnequalSpreads, ANOVAVariant::welch, PostHocMethod::gamesHowell,
                      PostHocMethod::gamesHowell, 1.3466567795656226, 0.30947797907912622, 0.49829388425302357,
                      0.84103499743177956, 1e-6,
                      "Vantrel used Welch ANOVA because group variances were flagged as unequal and group sizes "
                      "were uneven."},
        // Flagged (p 7.5e-6) but Welch needs two varying groups: classic with Games-Howell.
        SelectionCase{"constant_beside_spread", kConstantBesideSpread, ANOVAVariant::classicOneWay,
                      PostHocMethod::gamesHowell, PostHocMethod::gamesHowell, 5.1667774086378735,
                      0.035509085738776439, 0.01698154657369999, 0.016981546573641811, 1e-6,
                      "Vantrel used classic one-way ANOVA although group variances were flagged as unequal, "
                      "because Welch ANOVA could not be computed for these groups; Games-Howell comparisons allow "
                      "for the unequal variances."},
        // The only Games-Howell pair has Welch df 1.000005 (< 2): Holm pairwise Welch t-tests instead.
        SelectionCase{"far_pair", kFarPair, ANOVAVariant::welch, PostHocMethod::gamesHowell,
                      PostHocMethod::holmPairwiseT, 0.039800147182953119, 0.87464020879423932,
                      0.87464020879423932, 0.87464020879423932, 1e-9,
                      "Vantrel used Welch ANOVA because group variances were flagged as unequal and group sizes "
                      "were uneven."},
        // Flagged (p 0.00029) with equal sizes: the reason has no uneven clause.
        SelectionCase{"equal_sizes_unequal_spreads",
                      {{"Tight", {10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4}},
                       {"Wide", {4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4}}},
                      ANOVAVariant::welch, PostHocMethod::gamesHowell, PostHocMethod::gamesHowell,
                      1.4122969749744445, 0.2733864343979161, 0.27338643441299515, 0.27338643439791604, 1e-6,
                      "Vantrel used Welch ANOVA because group variances were flagged as unequal."},
        // Deviations constant within each group: neither homogeneity test exists.
        SelectionCase{"no_homogeneity_test", {{"A", {1, 3}}, {"B", {2, 4}}, {"C", {7, 9}}},
                      ANOVAVariant::classicOneWay, PostHocMethod::tukeyHSD, PostHocMethod::tukeyHSD,
                      10.333333333333337, 0.045131133480611312, 0.77668379634695905, 1.0, 1e-6,
                      "Vantrel used classic one-way ANOVA because no homogeneity check could be computed for these "
                      "groups, so unequal variances were not flagged."},
        // Every group constant: only Kruskal-Wallis, with Dunn; no t-test pair has a standard error.
        SelectionCase{"constant_groups", kConstantGroups, ANOVAVariant::kruskalWallis, PostHocMethod::dunn,
                      PostHocMethod::dunn, 8.0000000000000036, 0.018315638888734147, 0.31459841410057027, kNaN,
                      1e-9,
                      "Vantrel used Kruskal-Wallis because neither classic one-way ANOVA nor Welch ANOVA could be "
                      "computed for these groups."}),
    [](const auto& info) { return std::string(info.param.name); });

// Two groups give exactly one pair. Here the fallback t-test must use Welch's unpooled degrees of
// freedom (about 1.000005) and not a pooled 30.
TEST(GroupComparisonEngine, FarPairFallBackUsesWelchDegreesOfFreedom) {
    const auto result = run(columnsOf(kFarPair));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->pairwiseComparisons.size(), 1u);
    const auto& row = result->pairwiseComparisons.front();
    // R: t.test(Pair, Tight, var.equal = FALSE)
    EXPECT_NEAR(row.testStatistic, 0.1994997423129993, 1e-9);
    ASSERT_TRUE(row.degreesOfFreedom.has_value());
    EXPECT_NEAR(*row.degreesOfFreedom, 1.0000051666731102, 1e-9);
    // The variance flag that drove the Welch choice shows up as a serious warning with this exact
    // text.
    EXPECT_TRUE(hasWarning(*result, WarningLevel::serious, "Brown-Forsythe test flags unequal variances."));
    // Nothing is significant, so the summary names the method actually used, Holm pairwise
    // t-tests, not Games-Howell.
    EXPECT_EQ(result->interpretation.postHocSummary, "No Holm pairwise t-tests comparison is below p = .05.");
}

// Four equal values in two groups leave every procedure without a usable variance. Even so, a
// result is expected, with its single pair listed untested.
TEST(GroupComparisonEngine, NoTestablePairFallsBackToHolmAndListsThePairUntested) {
    // All values equal: Kruskal-Wallis H is 0, Dunn's variance factor is 0 and
    // no t-test pair has a standard error; the pair is still listed, with why.
    const auto result = run(columnsOf({{"A", {3, 3}}, {"B", {3, 3}}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->selectedVariant, ANOVAVariant::kruskalWallis);
    EXPECT_EQ(result->postHocMethod, PostHocMethod::holmPairwiseT);
    EXPECT_EQ(result->recommendedPostHocMethod, PostHocMethod::dunn);
    // Runs the same checks over both lists through pointers, so the pair and its reason must
    // appear in the main list and in the Bonferroni list alike.
    for (const auto* list : {&result->pairwiseComparisons, &result->bonferroniComparisons}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->front().untestedReason, "no variation within A and B for this test");
        EXPECT_TRUE(std::isnan(list->front().adjustedPValue));
    }
    // With no spread there is no homogeneity test, and the method record says "not available"
    // instead of leaving the field empty.
    EXPECT_TRUE(result->homogeneityTests.empty());
    EXPECT_EQ(result->methodFile.varianceTestUsed, "not available");
    EXPECT_EQ(result->interpretation.postHocSummary, "No Holm pairwise t-tests comparison is below p = .05.");
}

TEST(GroupComparisonEngine, MainPathFillsEffectSizesTextsAndMethodRecord) {
    // Both bounds are floored to whole seconds. The recorded timestamp must fall between them,
    // which holds as long as it is stored at second precision or finer and taken during the call.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto result = run(columnsOf(kEqualSpreads));
    const auto after = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcomeName, "score");
    EXPECT_EQ(result->groupName, "site");
    EXPECT_EQ(labelsOf(result->groupSummaries), (std::vector<std::string>{"A", "B", "C"}));
    // 3 groups of 5 values give 15 valid rows.
    EXPECT_EQ(result->validN(), 15);
    ASSERT_TRUE(result->classicANOVA && result->welchANOVA && result->brownForsytheANOVA && result->kruskalWallis);
    // R: oneway.test(var.equal = FALSE), kruskal.test
    EXPECT_NEAR(result->welchANOVA->f, 8.6781580577124142, 1e-9);
    // The Kruskal-Wallis H is stored in the same f field as the F statistics.
    EXPECT_NEAR(result->kruskalWallis->f, 7.98, 1e-9);
    // Two homogeneity results are expected; index 1 is Brown-Forsythe, and its p of 0.91 is what
    // keeps the classic test.
    ASSERT_EQ(result->homogeneityTests.size(), 2u);
    EXPECT_EQ(result->homogeneityTests[1].testName, "Brown-Forsythe");
    EXPECT_NEAR(result->homogeneityTests[1].pValue, 0.91084084623906902, 1e-9);

    // R: SS ratio and (SSb - dfb MSw) / (SSt + MSw); epsilon = (H - k + 1) / (N - k).
    ASSERT_TRUE(result->effectSizes.etaSquared && result->effectSizes.omegaSquared &&
                result->effectSizes.epsilonSquared);
    // Expected values come from the R script; the tolerance 1e-12 is tighter than for the test
    // statistics because these are plain ratios of sums of squares.
    EXPECT_NEAR(*result->effectSizes.etaSquared, 0.61935341009743128, 1e-12);
    EXPECT_NEAR(*result->effectSizes.omegaSquared, 0.53882062563717326, 1e-12);
    // With H = 7.98, k = 3 and N = 15: (7.98 - 3 + 1) / (15 - 3) = 5.98 / 12 ≈ 0.498.
    EXPECT_NEAR(*result->effectSizes.epsilonSquared, (7.98 - 2) / 12, 1e-12);
    EXPECT_EQ(result->effectSizes.interpretation,
              "The estimated effect appears large by conventional rules of thumb; context still matters.");

    // Only A vs B and B vs C differ (Tukey p 0.0076 and 0.0050; A vs C 0.85).
    const auto& text = result->interpretation;
    // The variant name appears in title case inside the sentence ("Classic one-way ANOVA").
    EXPECT_EQ(text.summary,
              "Vantrel found evidence that average score differs across site groups using Classic one-way ANOVA.");
    // Significant pairs are joined by "; " in list order; A vs C (p 0.85) is left out.
    EXPECT_EQ(text.postHocSummary, "A vs B; B vs C differ after Tukey HSD adjustment.");
    // Fifteen values, five distinct per group: small-N and skew cautions,
    // the reporting reminder, then the Kruskal-Wallis limitation.
    const std::vector<AssumptionWarning> expectedWarnings = {
        {WarningLevel::caution, "Total valid N is below 30; treat results as exploratory."},
        {WarningLevel::caution, "Skew or outlier patterns suggest reviewing Kruskal-Wallis as a sensitivity analysis."},
        {WarningLevel::info, "A p-value is available, but assumption warnings should be reported with the result."},
    };
    // Compares the whole list, so extra warnings or a different order both fail the test.
    EXPECT_EQ(result->warnings, expectedWarnings);
    // Limitations repeat every warning message in order, then add the Kruskal-Wallis sentence
    // last.
    EXPECT_EQ(text.limitations,
              (std::vector<std::string>{expectedWarnings[0].message, expectedWarnings[1].message,
                                        expectedWarnings[2].message,
                                        "Kruskal-Wallis should be treated as a sensitivity check when assumptions "
                                        "are weak."}));
    // These three sentences are expected verbatim, in this order.
    EXPECT_EQ(text.whatNotToClaim,
              (std::vector<std::string>{"Do not claim causation from this group comparison alone.",
                                        "Do not claim which groups differ from the omnibus test without post-hoc "
                                        "evidence.",
                                        "Do not ignore assumption warnings when reporting statistical significance."}));

    const auto& m = result->methodFile;
    EXPECT_EQ(m.analysisType, "one-way group comparison");
    EXPECT_EQ(m.outcomeVariable, "score");
    EXPECT_EQ(m.groupingVariable, "site");
    EXPECT_EQ(m.groupsIncluded, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(m.missingDataRule, "analysis-by-analysis deletion");
    // An exact comparison of doubles; this holds only if the record stores these constants
    // unchanged.
    EXPECT_EQ(m.alphaLevel, 0.05);
    EXPECT_EQ(m.confidenceLevel, 0.95);
    EXPECT_EQ(m.varianceTestUsed, "Brown-Forsythe");
    EXPECT_EQ(m.assumptionDecisionRule, "Brown-Forsythe p < .05 selects Welch ANOVA as the primary omnibus test; "
                                        "otherwise classic one-way ANOVA is selected when available.");
    // Lists the computed omnibus tests in a fixed order. The Kruskal path below checks that tests
    // which failed are left out of this list.
    EXPECT_EQ(m.omnibusTestsComputed,
              (std::vector<ANOVAVariant>{ANOVAVariant::classicOneWay, ANOVAVariant::welch,
                                         ANOVAVariant::brownForsythe, ANOVAVariant::kruskalWallis}));
    EXPECT_EQ(m.postHocImplementationNote,
              "Tukey HSD (Tukey-Kramer for unequal n) is used when variances are equal, Games-Howell when they are "
              "not, and Dunn's test (Holm-adjusted) for the rank-based Kruskal-Wallis path. Tukey and Games-Howell "
              "use the studentized range distribution; all three are validated against R. Holm and Bonferroni "
              "pairwise t-tests remain available.");
    EXPECT_EQ(m.effectSizeMethod, "eta squared; omega squared; Kruskal-Wallis epsilon squared; pairwise Cohen's "
                                  "d/Hedges g");
    EXPECT_EQ(m.effectSizeMethods,
              (std::vector<std::string>{"eta squared from classic one-way ANOVA sums of squares",
                                        "omega squared from classic one-way ANOVA mean square error",
                                        "epsilon squared from Kruskal-Wallis H",
                                        "pairwise Cohen's d and Hedges g for two-group contrasts"}));
    // Matches the cautions in the warnings: cautions with no serious issue read as "Ready with
    // cautions".
    EXPECT_EQ(m.readinessSummary, "Ready with cautions");
    EXPECT_GE(m.timestamp, before);
    EXPECT_LE(m.timestamp, after);
    EXPECT_EQ(m.engineVersion, "Vantrel native 0.1.0");
    // The method record must carry the same warnings as the result, in the same order.
    EXPECT_EQ(m.warnings, result->warnings);
}

// With every group constant, only rank-based figures may appear in the record; no parametric test
// or effect size is listed as if computed.
TEST(GroupComparisonEngine, KruskalPathRecordsOnlyWhatExists) {
    const auto result = run(columnsOf(kConstantGroups));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->classicANOVA || result->welchANOVA || result->brownForsytheANOVA);
    EXPECT_EQ(result->methodFile.omnibusTestsComputed, (std::vector<ANOVAVariant>{ANOVAVariant::kruskalWallis}));
    EXPECT_EQ(result->methodFile.effectSizeMethods,
              (std::vector<std::string>{"epsilon squared from Kruskal-Wallis H",
                                        "pairwise Cohen's d and Hedges g for two-group contrasts"}));
    EXPECT_FALSE(result->effectSizes.etaSquared || result->effectSizes.omegaSquared);
    ASSERT_TRUE(result->effectSizes.epsilonSquared.has_value());
    // (8 - 3 + 1) / (9 - 3) = 1
    EXPECT_NEAR(*result->effectSizes.epsilonSquared, 1.0, 1e-12);
    // R: Dunn by hand, z for A vs B
    EXPECT_NEAR(result->pairwiseComparisons.front().testStatistic, -1.4142135623730951, 1e-12);
    EXPECT_EQ(result->interpretation.summary,
              "Vantrel found evidence that average score differs across site groups using Kruskal-Wallis.");
}

// Four well-separated groups give 6 significant pairs. Only the first four in list order are
// named, so G2 vs G4 and G3 vs G4 are left out of the sentence.
TEST(GroupComparisonEngine, PostHocSummaryNamesAtMostFourPairsInListOrder) {
    const auto result = run(columnsOf({{"G1", {1, 2, 3}}, {"G2", {11, 12, 13}}, {"G3", {21, 22, 23}},
                                       {"G4", {31, 32, 33}}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->postHocMethod, PostHocMethod::tukeyHSD);
    ASSERT_EQ(result->pairwiseComparisons.size(), 6u);
    for (const auto& row : result->pairwiseComparisons) EXPECT_LT(row.adjustedPValue, 0.05);
    EXPECT_EQ(result->interpretation.postHocSummary,
              "G1 vs G2; G1 vs G3; G1 vs G4; G2 vs G3 differ after Tukey HSD adjustment.");
}

// With two groups the single Tukey pair and the omnibus test agree (p 0.134). Both texts then take
// their negative form.
TEST(GroupComparisonEngine, NothingSignificantReadsAsNoComparison) {
    // Tukey p 0.134 for the single pair, omnibus p 0.134.
    const auto result = run(columnsOf({{"A", {1, 2, 3, 4}}, {"B", {2, 4, 6, 8}}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->postHocMethod, PostHocMethod::tukeyHSD);
    EXPECT_EQ(result->interpretation.postHocSummary, "No Tukey HSD comparison is below p = .05.");
    EXPECT_EQ(result->interpretation.summary,
              "Vantrel did not find evidence that average score differs across site groups using Classic one-way "
              "ANOVA.");
}

// Skewed integer ratings trigger a skew caution. The choice of test is still made by the variance
// rule alone.
TEST(GroupComparisonEngine, RatingScaleAddsSkewCautionWithoutChangingTheTest) {
    const auto result = run(columnsOf({{"Low", {1, 2, 2, 3, 3, 3, 2, 1, 4, 2}},
                                       {"Mid", {3, 3, 4, 2, 3, 4, 5, 3}},
                                       {"High", {4, 5, 5, 4, 3, 5, 4, 5, 5}}}));
    ASSERT_TRUE(result.has_value());
    // Brown-Forsythe p 0.91 (R): the variance rule keeps the classic test.
    EXPECT_EQ(result->selectedVariant, ANOVAVariant::classicOneWay);
    EXPECT_EQ(result->interpretation.testChoiceReason, kClassicReason);
    EXPECT_TRUE(hasWarning(*result, WarningLevel::caution,
                           "Skew or outlier patterns suggest reviewing Kruskal-Wallis as a sensitivity analysis."));
    ASSERT_FALSE(result->interpretation.limitations.empty());
    EXPECT_EQ(result->interpretation.limitations.back(),
              "Kruskal-Wallis should be treated as a sensitivity check when assumptions are weak.");
    // Exactly one limitation beyond the warnings: the Kruskal-Wallis sentence appended last.
    EXPECT_EQ(result->interpretation.limitations.size(), result->warnings.size() + 1);
}

// A group with one value cannot be used. It is expected to be missing from every list, every count
// and every test, yet named in both a readiness issue and a serious warning.
TEST(GroupComparisonEngine, SingleValueGroupIsLeftOutEverywhere) {
    const auto result = run(columnsOf({{"A", {3.2, 4.5, 3.9, 5.1, 4.4}},
                                       {"B", {6.1, 5.4, 6.8, 5.9}},
                                       {"Solo", {9.0}},
                                       {"C", {4.8, 5.6, 5.0, 6.3, 5.2, 4.9}}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(labelsOf(result->groupSummaries), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(result->methodFile.groupsIncluded, (std::vector<std::string>{"A", "B", "C"}));
    // 5 + 4 + 6 = 15; Solo's single value is not counted.
    EXPECT_EQ(result->validN(), 15);
    EXPECT_EQ(result->readiness.validCases, 15);
    EXPECT_TRUE(hasIssue(result->readiness, AnalysisReadinessStatus::caution,
                         "Solo has fewer than two valid outcome values and will be excluded."));
    EXPECT_TRUE(hasWarning(*result, WarningLevel::serious, "Solo has fewer than two valid outcome values."));
    // Solo must not appear on either side of any Bonferroni pair.
    for (const auto& row : result->bonferroniComparisons) {
        EXPECT_NE(row.groupA, "Solo");
        EXPECT_NE(row.groupB, "Solo");
    }
    // R on A, B, C only: summary(aov())
    ASSERT_TRUE(result->classicANOVA.has_value());
    // 15 values in 3 groups give 15 - 3 = 12 within-group degrees of freedom, matching aov on A, B
    // and C alone.
    EXPECT_EQ(result->classicANOVA->dfWithin, 12);
}

TEST(GroupComparisonEngine, GroupsWelchCannotWeighAreNamedInTheLeadingCaution) {
    // data/stats/welch_left_out_reference.R: East and West gave one answer
    // each; R's oneway.test is NaN on all four sites and F(1, 12.6) = 6.2222,
    // p = 0.02737 on North and South. The median-centred Levene test
    // (p 0.026) selects Welch's test.
    const auto result = run(columnsOf({{"North", {2, 4, 3, 5, 1, 4, 3, 2}},
                                       {"South", {4, 6, 3, 7, 5, 2, 6, 7}},
                                       {"East", {7, 7, 7}},
                                       {"West", {1, 1, 1}}}));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->selectedVariant, ANOVAVariant::welch);
    EXPECT_NEAR(result->selectedANOVA.f, 6.22222222222222, 1e-12);
    EXPECT_NEAR(result->selectedANOVA.dfDenominator, 12.6, 1e-12);
    EXPECT_NEAR(result->selectedANOVA.pValue, 0.0273745526320803, 1e-9);
    // Only North and South are weighed, so the between-groups degrees of freedom are 2 - 1 = 1,
    // not 3.
    EXPECT_EQ(result->selectedANOVA.dfBetween, 1);
    const std::vector<LeftOutGroup> flat = {{"East", LeftOutReason::noVariation}, {"West", LeftOutReason::noVariation}};
    EXPECT_EQ(result->selectedANOVA.groupsLeftOut, flat);
    ASSERT_TRUE(result->brownForsytheANOVA);
    EXPECT_EQ(result->brownForsytheANOVA->groupsLeftOut, flat);
    // Summaries are listed alphabetically, not in input order (North, South, East, West).
    EXPECT_EQ(labelsOf(result->groupSummaries), (std::vector<std::string>{"East", "North", "South", "West"}));

    const std::string caution =
        "East and West have no variation, so Welch's test cannot weigh them; it compares North and South only.";
    ASSERT_FALSE(result->warnings.empty());
    // The left-out caution leads the warnings list, and the closing reporting reminder (info
    // level) comes last.
    EXPECT_EQ(result->warnings.front(), (AssumptionWarning{WarningLevel::caution, caution}));
    EXPECT_EQ(result->warnings.back().level, WarningLevel::info);
    EXPECT_EQ(result->interpretation.limitations.front(), caution);
    EXPECT_EQ(result->methodFile.warnings, result->warnings);

    // Games-Howell leaves no group out: a pair with one flat group is tested
    // on the other's spread, the flat pair is listed untested with why.
    ASSERT_EQ(result->postHocMethod, PostHocMethod::gamesHowell);
    // 4 groups give 6 pairs. Only East vs West, where both groups are flat, is untested. This
    // relies on East being listed first, so that pair has groupA "East".
    ASSERT_EQ(result->pairwiseComparisons.size(), 6u);
    for (const auto& row : result->pairwiseComparisons)
        EXPECT_EQ(row.untestedReason.has_value(), row.groupA == "East" && row.groupB == "West") << row.id();
}

TEST(GroupComparisonEngine, LeftOutCautionNamesTheTestAndWhatItCompares) {
    // Builds GroupSummary values directly from labels and values, so leftOutGroupsWarning can be
    // tested without a full analysis.
    const auto summaries = [](std::vector<Group> groups) {
        std::vector<GroupSummary> list;
        for (const auto& g : groups) {
            std::vector<std::optional<double>> values(g.values.begin(), g.values.end());
            list.emplace_back(g.label, values);
        }
        return list;
    };
    const auto abc = summaries({{"A", {1, 2, 3, 4, 5}}, {"B", {3, 4, 5, 6, 8}}, {"C", {7, 7, 7}}});
    const auto abcd = summaries({{"A", {1, 2, 3, 4, 5}}, {"B", {3, 4, 5, 6, 8}}, {"C", {7, 7, 7}}, {"D", {1, 4}}});
    std::vector<NamedNumericGroup> groups;
    // Groups follow abcd's order, so first(3) is A, B, C and first(2) is A, B, which has no flat
    // group.
    for (const auto& s : abcd) groups.push_back(s.namedGroup());
    // Each case pairs an omnibus result with the summaries it names groups from, and the caution
    // expected back, or nullopt for none.
    const struct {
        std::optional<ANOVAResult> test;
        std::vector<GroupSummary> groups;
        std::optional<std::string> caution;
    } cases[] = {
        {GroupComparisonEngine::welchANOVA(std::span(groups).first(3)), abc,
         "C has no variation, so Welch's test cannot weigh it; it compares A and B only."},
        {GroupComparisonEngine::brownForsytheANOVA(std::span(groups).first(3)), abc,
         "C has no variation, so the Brown-Forsythe test cannot weigh it; it compares A and B only."},
        {GroupComparisonEngine::welchANOVA(groups), abcd,
         "C has no variation, so Welch's test cannot weigh it; it compares A, B and D only."},
        // Nothing left out, or only for a value that is not finite: no caution.
        {GroupComparisonEngine::welchANOVA(std::span(groups).first(2)), abc, std::nullopt},
        {ANOVAResult{.variant = ANOVAVariant::welch, .groupsLeftOut = {{"C", LeftOutReason::notFinite}}}, abc,
         std::nullopt},
    };
    // ASSERT_TRUE guards the dereference: each constructed test must have produced a result.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.test);
        // The sentence names the test, says "it" for one group, and lists the compared groups as
        // "A, B and D".
        EXPECT_EQ(GroupComparisonEngine::leftOutGroupsWarning(*c.test, c.groups), c.caution);
    }
}

// The grouping name is not doubled: "group" and "Group" both read "groups", while any other name
// gets " groups" appended.
TEST(GroupComparisonEngine, SummaryNamesTheGroupingVariableOnce) {
    const auto columns = columnsOf(kEqualSpreads);
    for (const auto& [name, across] : std::vector<std::pair<std::string, std::string>>{
             {"unit", "unit groups"}, {"group", "groups"}, {"Group", "groups"}}) {
        // Calls analyze directly so the grouping name can vary; the missing-data text "r" does not
        // affect the summary.
        const auto result = analyze("score", name, columns.groups, columns.outcomes, "r");
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->interpretation.summary, "Vantrel found evidence that average score differs across " +
                                                      across + " using Classic one-way ANOVA.");
    }
}

// Expects no result for empty columns, for labels with no outcomes, when one group is left with a
// single value, and for a single group. Each case leaves fewer than two groups with two or more
// values.
TEST(GroupComparisonEngine, NoResultWithoutTwoUsableGroups) {
    EXPECT_FALSE(analyze("y", "g", {}, {}, "r").has_value());
    const std::vector<std::string> groups = {"A", "A", "B"};
    EXPECT_FALSE(analyze("y", "g", groups, {}, "r").has_value());
    EXPECT_FALSE(run(columnsOf({{"A", {1, 2, 3}}, {"B", {4}}})).has_value());
    EXPECT_FALSE(run(columnsOf({{"A", {1, 2, 3}}})).has_value());
}

// A column with very many labels must not ask for a quadratic number of pairs:
// at the limit the lists are computed, one group more leaves them empty and says why.
TEST(GroupComparisonEngine, PairwiseListsStopAtTheGroupLimit) {
    // Runs once at the limit and once one group past it. The expected message shows a limit of
    // 100: 100 groups give 4950 pairs and 101 give 5050.
    for (std::size_t groupCount : {GroupComparisonEngine::kMaximumPairwiseGroups, GroupComparisonEngine::kMaximumPairwiseGroups + 1}) {
        std::vector<Group> groups;
        for (std::size_t g = 0; g < groupCount; ++g)
            // Constant groups take the rank-based path, whose pairs are cheap to test.
            groups.push_back({"G" + std::to_string(1000 + g), {double(g), double(g), double(g)}});
        const auto result = run(columnsOf(groups));
        ASSERT_TRUE(result.has_value());
        // Number of unordered pairs, k(k - 1) / 2; for example, 100 groups give 4950.
        const std::size_t pairs = groupCount * (groupCount - 1) / 2;
        if (groupCount <= GroupComparisonEngine::kMaximumPairwiseGroups) {
            EXPECT_EQ(result->pairwiseComparisons.size(), pairs); // Dunn; constant groups have no t-tests
        } else {
            EXPECT_TRUE(result->pairwiseComparisons.empty());
            EXPECT_TRUE(result->bonferroniComparisons.empty());
            EXPECT_EQ(result->interpretation.postHocSummary,
                      "Post-hoc comparisons were not computed: 101 groups would need 5050 pairwise comparisons, "
                      "and the limit is 100 groups.");
        }
    }
}

// Three extra labels have no outcome. Rows are counted from the outcome column, so D never forms a
// group.
TEST(GroupComparisonEngine, LongerGroupColumnIsCutToTheOutcomeColumn) {
    Columns columns = columnsOf(kEqualSpreads);
    columns.groups.insert(columns.groups.end(), {"D", "D", "D"});
    const auto result = run(columns);
    ASSERT_TRUE(result.has_value());
    // 15 is the outcome column's length, not the 18 group labels.
    EXPECT_EQ(result->readiness.totalRows, 15);
    EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::caution);
    EXPECT_TRUE(hasIssue(result->readiness, AnalysisReadinessStatus::caution,
                         "Outcome and group columns have different row counts; extra rows were ignored."));
    EXPECT_EQ(labelsOf(result->groupSummaries), (std::vector<std::string>{"A", "B", "C"}));
}

// An imported file: padded group texts, a case variant, a missing-group
// marker, a text that is no number and an infinite outcome.
TEST(GroupComparisonEngine, AnalyzesAnImportedDatasetsColumns) {
    // Rows: three padded or plain "A" rows plus one with inf, two "a" rows, three "b" rows plus
    // "twelve", and " na ", which the expected counts treat as a missing group.
    const ImportedDataset dataset = CSVImporter::importCSV("visits.csv",
                                              "group,score\n"
                                              "\" A\",1\n"
                                              "b,10\n"
                                              "\"A \",2\n"
                                              "a,5\n"
                                              "A,3\n"
                                              "b,11\n"
                                              "\" na \",99\n"
                                              "a,6\n"
                                              "A,inf\n"
                                              "b,twelve\n"
                                              "b,12\n");
    // Parsed numbers come with the texts that failed to parse, which analyze uses for its "not a
    // number" warning.
    const NumberColumn score = dataset.numberColumn("score");
    const auto result = analyze("score", "group", dataset.values("group"), score.values,
                                "analysis-by-analysis deletion", score.notNumbers);
    ASSERT_TRUE(result.has_value());
    // "A" and "a" compare equal case-insensitively: first appearance decides.
    EXPECT_EQ(labelsOf(result->groupSummaries), (std::vector<std::string>{"A", "a", "b"}));
    const GroupSummary& a = result->groupSummaries[0];
    // Padding is gone: the rows " A",1, "A ",2 and A,3 all land here, while A,inf does not.
    EXPECT_EQ(a.validValues, (std::vector<double>{1, 2, 3}));
    // Neither the infinite value nor "twelve" is missing: each is left out and counted apart.
    EXPECT_EQ(a.missingN, 0);
    EXPECT_EQ(a.infiniteN, 1);
    EXPECT_EQ(result->groupSummaries[2].missingN, 0);
    EXPECT_EQ(result->groupSummaries[2].notNumberN, 1);
    EXPECT_TRUE(hasWarning(*result, WarningLevel::caution,
                           "1 value is not a number (\"twelve\") and was left out."));
    EXPECT_EQ(result->missingGroupRows, 1);
    // 11 data rows, the header excluded.
    EXPECT_EQ(result->readiness.totalRows, 11);
    // 3 values in A, 2 in a and 3 in b make 8; the missing-group row, the infinite row and
    // "twelve" are not counted.
    EXPECT_EQ(result->readiness.validCases, 8);
    EXPECT_TRUE(hasIssue(result->readiness, AnalysisReadinessStatus::caution,
                         "1 rows have missing group values and will be excluded."));
    EXPECT_TRUE(hasIssue(result->readiness, AnalysisReadinessStatus::caution,
                         "1 row has an infinite outcome value and was left out."));
    EXPECT_TRUE(hasWarning(*result, WarningLevel::caution,
                           "1 rows were excluded because the group value was missing."));
    // The infinite value is left out with a sentence the screen and the report carry.
    EXPECT_TRUE(hasWarning(*result, WarningLevel::caution,
                           "1 row has an infinite outcome value and was left out."));
    // Left-out sentences come in a fixed order: missing groups, then infinite values, then
    // non-numbers.
    EXPECT_EQ(GroupComparisonEngine::leftOutWarnings(*result),
              (std::vector<std::string>{"1 rows were excluded because the group value was missing.",
                                        "1 row has an infinite outcome value and was left out.",
                                        "1 value is not a number (\"twelve\") and was left out."}));
    for (const auto& s : result->groupSummaries) {
        ASSERT_TRUE(s.mean.has_value());
        EXPECT_TRUE(std::isfinite(*s.mean));
    }
    EXPECT_TRUE(std::isfinite(result->selectedANOVA.f));
    EXPECT_TRUE(std::isfinite(result->selectedANOVA.pValue));
}

// Case variants keep first-appearance order. Different words sort case-insensitively, so "Banana"
// falls between "apple" and "cherry".
TEST(GroupComparisonEngine, CaseVariantsFollowFirstAppearanceAndLocalizedOrder) {
    struct Case {
        std::vector<Group> groups;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{{"a", {1, 2}}, {"A", {3, 4}}}, {"a", "A"}},
        {{{"A", {3, 4}}, {"a", {1, 2}}}, {"A", "a"}},
        {{{"cherry", {1, 2}}, {"Banana", {3, 4}}, {"apple", {5, 6}}}, {"apple", "Banana", "cherry"}},
    };
    for (const auto& c : cases) {
        const auto result = run(columnsOf(c.groups));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(labelsOf(result->groupSummaries), c.expected);
        EXPECT_EQ(result->methodFile.groupsIncluded, c.expected);
        // Pairs follow the same order.
        EXPECT_EQ(result->bonferroniComparisons.front().groupA, c.expected[0]);
    }
}

// Labels typed once composed and once decomposed (e + U+0301) are one group,
// named as first met. Reference: data/stats/canonical_groups_reference.R, R's
// aov on the same values with every label composed.
TEST(GroupComparisonEngine, CanonicallyEqualLabelsAreOneGroup) {
    // Each pair spells the same word two ways: the composed form with U+00E9 and the decomposed
    // form with e followed by U+0301.
    const std::string montrealComposed = "Montr\u00E9al", montrealDecomposed = "Montre\u0301al";
    const std::string quebecComposed = "Qu\u00E9bec", quebecDecomposed = "Que\u0301bec";
    Columns columns = columnsOf({{"Gatineau", {41.5, 44.0, 39.8, 46.2, 43.1, 40.7, 45.5, 42.9, 44.8}},
                                 {"Laval", {47.2, 49.9, 45.1, 50.4, 48.8, 46.3, 51.0, 47.7, 49.1, 48.0}},
                                 {"M", {52.3, 55.1, 50.8, 53.9, 56.4, 51.7, 54.2, 52.9, 55.8, 53.0, 50.2, 54.7}},
                                 {"Q", {44.9, 47.3, 43.2, 46.8, 45.5, 48.1, 44.0, 46.1}}});
    // seen counts only M and Q rows. M rows use seen 0–11, and 1, 4, 7 and 10 take the decomposed
    // form, so the first M row is composed. Q rows use 12–19, and even numbers take the decomposed
    // form, so the first Q row is decomposed. This explains the two expected spellings.
    int seen = 0;
    for (std::string& label : columns.groups) {
        if (label == "M") label = seen++ % 3 == 1 ? montrealDecomposed : montrealComposed;
        else if (label == "Q") label = seen++ % 2 == 0 ? quebecDecomposed : quebecComposed;
    }
    const auto result = run(columns);
    ASSERT_TRUE(result && result->classicANOVA);
    EXPECT_EQ(labelsOf(result->groupSummaries),
              (std::vector<std::string>{"Gatineau", "Laval", montrealComposed, quebecDecomposed}));
    // 4 groups give 3; 9 + 10 + 12 + 8 = 39 values give 39 - 4 = 35.
    EXPECT_EQ(result->classicANOVA->dfBetween, 3);
    EXPECT_EQ(result->classicANOVA->dfWithin, 35);
    EXPECT_NEAR(result->classicANOVA->f, 53.917167399853213, 1e-9);
    EXPECT_NEAR(result->classicANOVA->pValue, 3.3167703082059689e-13, 1e-20);
}

} // namespace
}  // namespace group_comparison_engine_tests
} // namespace vantrel

namespace vantrel {
namespace group_comparison_engine_tests {

namespace {

// Finite values whose squares overflow: the classic ANOVA and both
// homogeneity tests give no result; Welch's test leaves the group whose
// variance overflows out (its weight would be 0), names it, and compares the
// others. That reaches the row "Welch without classic, variances not
// flagged": Tukey HSD is recommended but cannot run, so the pairs are Holm
// pairwise t-tests.
TEST(GroupComparisonEngine, OverflowingValuesReachWelchWithoutClassic) {
    // 1e308 is finite, but its square overflows a double, so no sum of squares exists for A, while
    // B and C stay ordinary.
    const auto result = run(columnsOf({{"A", {1e308, -1e308, 1e308}}, {"B", {4, 6, 9}}, {"C", {1, 2, 3}}}));
    ASSERT_TRUE(result.has_value());
    const std::string named = "A has a variance too large to hold, so Welch's test cannot weigh it; it compares B and "
                              "C only.";
    ASSERT_FALSE(result->warnings.empty());
    EXPECT_EQ(result->warnings.front().message, named);
    EXPECT_EQ(GroupComparisonEngine::leftOutWarnings(*result), std::vector<std::string>{named});
    EXPECT_FALSE(result->classicANOVA.has_value());
    EXPECT_TRUE(result->homogeneityTests.empty());
    EXPECT_EQ(result->selectedVariant, ANOVAVariant::welch);
    // The rule recommends Tukey HSD because the variances were never flagged. Tukey needs the
    // classic ANOVA's error term, which is absent, so the pairs fall back to Holm t-tests on all 3
    // pairs.
    EXPECT_EQ(result->recommendedPostHocMethod, PostHocMethod::tukeyHSD);
    EXPECT_EQ(result->postHocMethod, PostHocMethod::holmPairwiseT);
    EXPECT_EQ(result->pairwiseComparisons.size(), 3u);
    EXPECT_EQ(result->interpretation.testChoiceReason,
              "Vantrel used Welch ANOVA because classic one-way ANOVA could not be computed for these groups.");
    EXPECT_EQ(result->methodFile.varianceTestUsed, "not available");
}

} // namespace

// Rows past several blocks of work, tied rating values, missing groups and
// outcomes: every figure is the same on one thread and on many.
TEST(GroupComparisonEngine, ManyRowsGiveTheSameFiguresOnAnyNumberOfThreads) {
    // The fixed seed makes the same 150,000 rows every run, so a difference between runs points to
    // the thread count.
    std::mt19937_64 engine(11);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<std::string> groups;
    std::vector<std::optional<double>> outcomes;
    for (int row = 0; row < 150'000; ++row) {
        const int g = pick(engine);
        // One draw in ten gives the missing marker "NA"; the rest map 0–8 onto g0–g3 by g % 4.
        groups.push_back(g == 9 ? std::string("NA") : "g" + std::to_string(g % 4));
        // The first draw makes about one outcome in ten missing. Otherwise the value is a draw % 5
        // plus g % 4, an integer from 0 to 7, so ties are heavy for the rank test.
        outcomes.push_back(pick(engine) == 0 ? std::nullopt : std::optional<double>(pick(engine) % 5 + g % 4));
    }
    const auto parallel = GroupComparisonEngine::analyze("y", "g", groups, outcomes, "rule");
    std::optional<GroupComparisonAnalysisResult> sequential;
    {
        // Single-threaded only within this block, so the first call above ran with the pool's
        // usual threads.
        ThreadPool::ScopedSequential oneThread;
        sequential = GroupComparisonEngine::analyze("y", "g", groups, outcomes, "rule");
    }
    ASSERT_TRUE(parallel && sequential);
    EXPECT_EQ(parallel->missingGroupRows, sequential->missingGroupRows);
    // Checks that missing-group rows were really produced, so that path is compared and not just
    // equal at zero.
    EXPECT_GT(parallel->missingGroupRows, 0);
    EXPECT_EQ(parallel->groupSummaries, sequential->groupSummaries);
    EXPECT_EQ(parallel->classicANOVA, sequential->classicANOVA);
    EXPECT_EQ(parallel->welchANOVA, sequential->welchANOVA);
    EXPECT_EQ(parallel->brownForsytheANOVA, sequential->brownForsytheANOVA);
    EXPECT_EQ(parallel->kruskalWallis, sequential->kruskalWallis);
    EXPECT_EQ(parallel->homogeneityTests, sequential->homogeneityTests);
    EXPECT_EQ(parallel->pairwiseComparisons, sequential->pairwiseComparisons);
    EXPECT_EQ(parallel->readiness, sequential->readiness);
}

}  // namespace group_comparison_engine_tests
} // namespace vantrel
