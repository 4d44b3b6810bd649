#include "VantrelCore/stats/GroupComparisonEngine.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonOmnibus.hpp"
#include "VantrelCore/stats/GroupComparisonReadiness.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/stats/HomogeneityTests.hpp"
#include "VantrelCore/stats/PostHocComparisons.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace vantrel::GroupComparisonEngine {

namespace {

constexpr double kAlpha = 0.05;
constexpr double kConfidenceLevel = 0.95;

std::string pairwiseLimitSentence(std::size_t groupCount) {
    const auto k = static_cast<std::int64_t>(groupCount);
    return "Post-hoc comparisons were not computed: " + numtext::integer(k) + " groups would need " +
           numtext::integer(k * (k - 1) / 2) + " pairwise comparisons, and the limit is " +
           numtext::integer(static_cast<std::int64_t>(kMaximumPairwiseGroups)) + " groups.";
}

// The test the driver reports as primary and the post-hoc procedure that goes
// with it, by the first row of the selection rule that applies.
struct Selection {
    ANOVAVariant variant = ANOVAVariant::classicOneWay;
    ANOVAResult result;
    PostHocMethod recommended = PostHocMethod::tukeyHSD;
    // Which list the recommended procedure produces.
    enum class FirstList { gamesHowell, tukey, none, dunn } firstList = FirstList::none;
};

std::optional<Selection> selectTest(const std::optional<ANOVAResult>& classic, const std::optional<ANOVAResult>& welch,
                                    const std::optional<ANOVAResult>& kruskal, bool variancesUnequal) {
    using FL = Selection::FirstList;
    if (variancesUnequal && welch)
        return Selection{ANOVAVariant::welch, *welch, PostHocMethod::gamesHowell, FL::gamesHowell};
    if (classic && !variancesUnequal)
        return Selection{ANOVAVariant::classicOneWay, *classic, PostHocMethod::tukeyHSD, FL::tukey};
    if (classic)
        return Selection{ANOVAVariant::classicOneWay, *classic, PostHocMethod::gamesHowell, FL::gamesHowell};
    if (welch && variancesUnequal)
        return Selection{ANOVAVariant::welch, *welch, PostHocMethod::gamesHowell, FL::gamesHowell};
    if (welch)
        return Selection{ANOVAVariant::welch, *welch, PostHocMethod::tukeyHSD, FL::none};
    if (kruskal)
        return Selection{ANOVAVariant::kruskalWallis, *kruskal, PostHocMethod::dunn, FL::dunn};
    return std::nullopt;
}

// One true sentence per selection row: why this omnibus test is the primary one.
std::string testChoiceReason(const Selection& selection, bool variancesUnequal, bool unevenGroups,
                             bool homogeneityTestAvailable) {
    switch (selection.variant) {
    case ANOVAVariant::welch:
        if (variancesUnequal) {
            std::string reason = "Vantrel used Welch ANOVA because group variances were flagged as unequal";
            if (unevenGroups) reason += " and group sizes were uneven";
            reason += ".";
            return reason;
        }
        return "Vantrel used Welch ANOVA because classic one-way ANOVA could not be computed for these groups.";
    case ANOVAVariant::classicOneWay:
        if (variancesUnequal)
            return "Vantrel used classic one-way ANOVA although group variances were flagged as unequal, because "
                   "Welch ANOVA could not be computed for these groups; Games-Howell comparisons allow for the "
                   "unequal variances.";
        if (!homogeneityTestAvailable)
            return "Vantrel used classic one-way ANOVA because no homogeneity check could be computed for these "
                   "groups, so unequal variances were not flagged.";
        return "Vantrel used classic one-way ANOVA because the default homogeneity check did not flag unequal "
               "variances.";
    case ANOVAVariant::kruskalWallis:
        return "Vantrel used Kruskal-Wallis because neither classic one-way ANOVA nor Welch ANOVA could be computed "
               "for these groups.";
    case ANOVAVariant::brownForsythe:
        break; // never selected
    }
    return {};
}

std::string postHocSummary(const std::vector<PairwiseComparisonResult>& comparisons, PostHocMethod recommended) {
    const PostHocMethod method = comparisons.empty() ? recommended : comparisons.front().method;
    const std::string methodName(displayName(method));
    std::string pairs;
    int named = 0;
    for (const auto& row : comparisons) {
        if (!(row.adjustedPValue < kAlpha)) continue;
        if (named == 4) break;
        if (named > 0) pairs += "; ";
        pairs += text::isolated(row.groupA) + " vs " + text::isolated(row.groupB);
        ++named;
    }
    if (named == 0) return "No " + methodName + " comparison is below p = .05.";
    return pairs + " differ after " + methodName + " adjustment.";
}

// `comparedBy` names the selected test when the classic sums of squares are
// those of the groups it compared rather than of all groups.
std::vector<std::string> effectSizeMethods(bool hasClassic, bool hasKruskal, std::optional<ANOVAVariant> comparedBy) {
    std::vector<std::string> lines;
    if (hasClassic) {
        const std::string over =
            comparedBy ? " of the groups " + std::string(displayName(*comparedBy)) + " compared" : std::string();
        lines.emplace_back("eta squared from classic one-way ANOVA sums of squares" + over);
        lines.emplace_back("omega squared from classic one-way ANOVA mean square error" + over);
    }
    if (hasKruskal) lines.emplace_back("epsilon squared from Kruskal-Wallis H");
    lines.emplace_back("pairwise Cohen's d and Hedges g for two-group contrasts");
    return lines;
}

// "unit groups"; a grouping variable called "group" reads "groups".
std::string groupsOf(std::string_view groupName) {
    const std::string folded = text::foldedKey(groupName);
    if (folded == "group" || folded == "groups") return "groups";
    return text::isolated(groupName) + " groups";
}

// The driver's own caution leads the list; the closing note that warnings go
// with the p value then follows it too.
void leadWithCaution(std::vector<AssumptionWarning>& warnings, std::string message) {
    if (warnings.empty()) warnings.push_back({WarningLevel::info, std::string(kWarningsGoWithTheResult)});
    warnings.insert(warnings.begin(), {WarningLevel::caution, std::move(message)});
}

} // namespace

std::vector<const GroupSummary*> comparedGroups(const ANOVAResult& test, std::span<const GroupSummary> groups) {
    std::vector<const GroupSummary*> compared;
    for (const GroupSummary& group : groups)
        if (std::none_of(test.groupsLeftOut.begin(), test.groupsLeftOut.end(),
                         [&](const LeftOutGroup& out) { return out.name == group.groupLabel; }))
            compared.push_back(&group);
    return compared;
}

ShownEffectSize shownEffectSize(const GroupComparisonAnalysisResult& result) {
    // Kruskal-Wallis carries its own epsilon squared, over every group it ranked.
    if (result.selectedVariant == ANOVAVariant::kruskalWallis) return {"\u03B5\u00B2", result.selectedANOVA.etaSquared};
    return {"\u03B7\u00B2", result.effectSizes.etaSquared};
}

std::optional<std::string> leftOutGroupsWarning(const ANOVAResult& test, std::span<const GroupSummary> groups) {
    std::vector<std::string_view> flat, overflowing;
    for (const LeftOutGroup& group : test.groupsLeftOut) {
        if (group.reason == LeftOutReason::noVariation) flat.push_back(group.name);
        if (group.reason == LeftOutReason::varianceOverflow) overflowing.push_back(group.name);
    }
    if (flat.empty() && overflowing.empty()) return std::nullopt;
    std::vector<std::string_view> compared;
    for (const GroupSummary* group : comparedGroups(test, groups)) compared.push_back(group->groupLabel);
    std::string what;
    if (!flat.empty()) what = text::joinedList(flat) + (flat.size() == 1 ? " has no variation" : " have no variation");
    if (!overflowing.empty())
        what += (what.empty() ? "" : " and ") + text::joinedList(overflowing) +
                (overflowing.size() == 1 ? " has a variance too large to hold" : " have variances too large to hold");
    const bool one = flat.size() + overflowing.size() == 1;
    const std::string_view testName =
        test.variant == ANOVAVariant::brownForsythe ? "the Brown-Forsythe test" : "Welch's test";
    return what + ", so " + std::string(testName) + " cannot weigh " + (one ? "it" : "them") + "; it compares " +
           text::joinedList(compared) + " only.";
}

std::vector<std::string> leftOutWarnings(const GroupComparisonAnalysisResult& result) {
    const std::optional<std::string> untested = leftOutGroupsWarning(result.selectedANOVA, result.groupSummaries);
    std::vector<std::string> sentences;
    for (const AssumptionWarning& warning : result.warnings)
        if (isExclusionWarning(warning.message) || warning.message == untested ||
            NotNumbers::isSentence(warning.message))
            sentences.push_back(warning.message);
    return sentences;
}

namespace {

void nameNotNumbers(GroupComparisonAnalysisResult& result, const NotNumbers& notNumbers) {
    if (notNumbers.count <= 0) return;
    const std::string sentence = notNumbers.sentence();
    if (result.warnings.empty()) result.warnings.push_back({WarningLevel::info, std::string(kWarningsGoWithTheResult)});
    // Beside the other rows left out, ahead of the closing note.
    result.warnings.insert(result.warnings.end() - 1, {WarningLevel::caution, sentence});
    result.interpretation.limitations.push_back(sentence);
}

} // namespace

std::optional<GroupComparisonAnalysisResult> analyze(std::string_view outcomeName, std::string_view groupName,
                                                     std::span<const std::string> groupValues,
                                                     std::span<const std::optional<double>> outcomeValues,
                                                     std::string_view missingDataRule,
                                                     const NotNumbers& outcomeNotNumbers) {
    const std::size_t rows = std::min(groupValues.size(), outcomeValues.size());
    if (rows == 0) return std::nullopt;

    // One grouping serves the readiness gate and the tests, so both see the
    // same groups in the same order.
    const OutcomeGrouping grouping = groupOutcomes(groupValues, outcomeValues, outcomeNotNumbers.rows);
    AnalysisReadiness gate = readiness(grouping);
    if (gate.status == AnalysisReadinessStatus::blocked) return std::nullopt;

    const std::vector<GroupSummary>& summaries = grouping.summaries;
    std::vector<GroupSummary> valid = grouping.validSummaries();
    if (valid.size() < 2) return std::nullopt;

    std::vector<NamedNumericGroup> groups(valid.size());
    std::vector<std::vector<double>> valueLists(valid.size());
    ThreadPool::parallelFor(valid.size(), [&](std::size_t g) {
        groups[g] = valid[g].namedGroup();
        valueLists[g] = valid[g].validValues;
    });

    const std::optional<ANOVAResult> classic = GroupComparisonTests::oneWayANOVA(valueLists);
    valueLists.clear();
    valueLists.shrink_to_fit();
    const std::optional<ANOVAResult> welch = welchANOVA(groups);
    const std::optional<ANOVAResult> brownForsythe = brownForsytheANOVA(groups);
    const std::optional<ANOVAResult> kruskal = kruskalWallis(groups);
    std::vector<HomogeneityTestResult> homogeneity = homogeneityTests(groups);

    // The median-centred test decides; the first test stands in when it is missing.
    std::optional<HomogeneityTestResult> defaultTest;
    for (const auto& test : homogeneity)
        if (test.testName == "Brown-Forsythe") {
            defaultTest = test;
            break;
        }
    if (!defaultTest && !homogeneity.empty()) defaultTest = homogeneity.front();
    const bool variancesUnequal = defaultTest && defaultTest->pValue < kAlpha;

    const bool unevenGroups = unevenGroupSizes(valid);
    const bool ordinalOrSkew = ordinalOrSkewFlag(valid);

    const std::optional<Selection> selection = selectTest(classic, welch, kruskal, variancesUnequal);
    if (!selection) return std::nullopt;

    // Pairwise lists grow with the square of the group count: a column with
    // thousands of distinct labels must not ask for millions of comparisons.
    const bool pairwiseAllowed = groups.size() <= kMaximumPairwiseGroups;
    std::vector<PairwiseComparisonResult> comparisons;
    std::vector<PairwiseComparisonResult> bonferroni;
    PostHocMethod postHocMethod = selection->recommended;
    if (pairwiseAllowed) {
        switch (selection->firstList) {
        case Selection::FirstList::gamesHowell: comparisons = gamesHowell(groups); break;
        case Selection::FirstList::tukey:
            comparisons = tukeyHSD(groups, classic->ssWithin / static_cast<double>(classic->dfWithin),
                                   static_cast<double>(classic->dfWithin));
            break;
        case Selection::FirstList::dunn: comparisons = dunnTest(groups); break;
        case Selection::FirstList::none: break;
        }
        // A list in which no pair could be tested hands over to the t-tests,
        // which take fewer degrees of freedom.
        if (std::none_of(comparisons.begin(), comparisons.end(),
                         [](const PairwiseComparisonResult& row) { return !row.untestedReason; })) {
            postHocMethod = PostHocMethod::holmPairwiseT;
            comparisons = pairwiseTTests(groups, PostHocMethod::holmPairwiseT, !variancesUnequal);
        }
        bonferroni = pairwiseTTests(groups, PostHocMethod::bonferroniPairwiseT, !variancesUnequal);
    }

    // The effect sizes describe the groups the selected test compared: when it
    // left groups without variation out, eta and omega squared come from the
    // classic sums of squares of the others, not of all groups.
    const bool leftGroupsOut = !selection->result.groupsLeftOut.empty();
    std::optional<ANOVAResult> comparedClassic = classic;
    if (leftGroupsOut) {
        std::vector<std::vector<double>> compared;
        for (const GroupSummary* group : comparedGroups(selection->result, valid)) compared.push_back(group->validValues);
        comparedClassic = GroupComparisonTests::oneWayANOVA(compared);
    }
    EffectSizeResult effects = effectSizes(comparedClassic, kruskal, selection->result);
    std::vector<AssumptionWarning> warnings = assumptionWarnings(summaries, valid, grouping.missingGroupRows,
                                                                 grouping.infiniteOutcomeRows, defaultTest, variancesUnequal, unevenGroups,
                                                                 ordinalOrSkew);
    // A figure of fewer groups than the screen lists says which it covers.
    if (auto leftOut = leftOutGroupsWarning(selection->result, valid)) leadWithCaution(warnings, std::move(*leftOut));

    GroupComparisonInterpretation interpretation;
    interpretation.summary = std::string(selection->result.pValue < kAlpha ? "Vantrel found evidence that average "
                                                                           : "Vantrel did not find evidence that average ");
    interpretation.summary.append(text::isolated(outcomeName));
    interpretation.summary += " differs across " + groupsOf(groupName) + " using ";
    interpretation.summary.append(displayName(selection->variant));
    interpretation.summary += ".";
    interpretation.testChoiceReason =
        testChoiceReason(*selection, variancesUnequal, unevenGroups, defaultTest.has_value());
    interpretation.postHocSummary = pairwiseAllowed ? postHocSummary(comparisons, selection->recommended)
                                                    : pairwiseLimitSentence(groups.size());
    for (const auto& warning : warnings) interpretation.limitations.push_back(warning.message);
    if (ordinalOrSkew)
        interpretation.limitations.emplace_back(
            "Kruskal-Wallis should be treated as a sensitivity check when assumptions are weak.");
    interpretation.whatNotToClaim = {
        "Do not claim causation from this group comparison alone.",
        "Do not claim which groups differ from the omnibus test without post-hoc evidence.",
        "Do not ignore assumption warnings when reporting statistical significance.",
    };

    GroupComparisonMethodFile method;
    method.analysisType = "one-way group comparison";
    method.outcomeVariable = std::string(outcomeName);
    method.groupingVariable = std::string(groupName);
    for (const auto& summary : valid) method.groupsIncluded.push_back(summary.groupLabel);
    method.missingDataRule = std::string(missingDataRule);
    method.alphaLevel = kAlpha;
    method.confidenceLevel = kConfidenceLevel;
    method.varianceTestUsed = defaultTest ? defaultTest->testName : std::string("not available");
    method.assumptionDecisionRule = "Brown-Forsythe p < .05 selects Welch ANOVA as the primary omnibus test; "
                                    "otherwise classic one-way ANOVA is selected when available.";
    method.anovaVariantUsed = selection->variant;
    if (classic) method.omnibusTestsComputed.push_back(ANOVAVariant::classicOneWay);
    if (welch) method.omnibusTestsComputed.push_back(ANOVAVariant::welch);
    if (brownForsythe) method.omnibusTestsComputed.push_back(ANOVAVariant::brownForsythe);
    if (kruskal) method.omnibusTestsComputed.push_back(ANOVAVariant::kruskalWallis);
    method.postHocMethodUsed = postHocMethod;
    method.recommendedPostHocMethod = selection->recommended;
    method.postHocImplementationNote =
        "Tukey HSD (Tukey-Kramer for unequal n) is used when variances are equal, Games-Howell when they are not, "
        "and Dunn's test (Holm-adjusted) for the rank-based Kruskal-Wallis path. Tukey and Games-Howell use the "
        "studentized range distribution; all three are validated against R. Holm and Bonferroni pairwise t-tests "
        "remain available.";
    method.effectSizeMethod = "eta squared; omega squared; Kruskal-Wallis epsilon squared; pairwise Cohen's d/Hedges g";
    method.effectSizeMethods = effectSizeMethods(comparedClassic.has_value(), kruskal.has_value(),
                                                 leftGroupsOut ? std::optional(selection->variant) : std::nullopt);
    method.readinessSummary = std::string(displayName(gate.status));
    method.timestamp = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    method.engineVersion = std::string(kEngineVersion);
    method.warnings = warnings;

    GroupComparisonAnalysisResult result;
    result.outcomeName = std::string(outcomeName);
    result.groupName = std::string(groupName);
    result.readiness = std::move(gate);
    result.groupSummaries = std::move(valid);
    result.missingGroupRows = grouping.missingGroupRows;
    result.homogeneityTests = std::move(homogeneity);
    result.selectedVariant = selection->variant;
    result.selectedANOVA = selection->result;
    result.classicANOVA = classic;
    result.welchANOVA = welch;
    result.brownForsytheANOVA = brownForsythe;
    result.kruskalWallis = kruskal;
    result.postHocMethod = postHocMethod;
    result.recommendedPostHocMethod = selection->recommended;
    result.pairwiseComparisons = std::move(comparisons);
    result.bonferroniComparisons = std::move(bonferroni);
    result.effectSizes = std::move(effects);
    result.warnings = std::move(warnings);
    result.interpretation = std::move(interpretation);
    result.methodFile = std::move(method);
    // The rows without a group are named apart, as left out for want of one.
    nameNotNumbers(result, outcomeNotNumbers.where([&](std::size_t row) {
        return row < rows && !MissingValue::isMissing(groupValues[row]);
    }));
    return result;
}

} // namespace vantrel::GroupComparisonEngine
