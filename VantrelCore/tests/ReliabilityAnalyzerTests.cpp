/*
 * Exercises the reliability analyzer through gtest cases. Each test builds an item matrix of
 * optional doubles, runs analyze under one missing-data rule and scale-score method, and checks
 * the alpha, item statistics, readiness, warning texts and metadata it returns. The public helpers
 * (cronbachAlpha, correctedItemTotalCorrelations, alphaIfDeleted, readiness, itemWarnings,
 * negativeItemTotalWarning and ScaleScoreBuilder) are compared with analyze's own figures, so both
 * paths must keep agreeing. Helpers in the anonymous namespace widen plain rows, number item names
 * and flatten readiness messages. Fixed reference tables hold psych::alpha figures.
 */
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace reliability_analyzer_tests {
using namespace vantrel;

namespace {

// Shorthand for a missing answer inside brace-initialised rows and columns, so {1, 2, N, 3, 4}
// reads as a gap in the third item.
constexpr std::nullopt_t N = std::nullopt;
using enum ReliabilityMissingDataRule;

// Widens each plain row into an ItemRow of engaged optionals. Row lengths are kept as given, so
// ragged input stays ragged.
ItemMatrix toMatrix(const std::vector<std::vector<double>>& rows) {
    ItemMatrix matrix;
    for (const auto& row : rows) matrix.emplace_back(row.begin(), row.end());
    return matrix;
}

// Produces "item1" to "itemk". The ragged test relies on names beyond a row's end being read as
// missing entries, so this count, not the row width, sets the item list.
std::vector<std::string> names(std::size_t k) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < k; ++i) result.push_back("item" + std::to_string(i + 1));
    return result;
}

// Fixes the label "Scale", listwise deletion, mean scoring and a completion threshold of 0, so
// tests only vary the matrix and the name count.
ReliabilityResult analyzeListwise(const ItemMatrix& matrix, std::size_t k) {
    return ReliabilityAnalyzer::analyze("Scale", names(k), matrix, listwiseDeletion, ScaleScoreMethod::mean, 0);
}

// Keeps the issues' order, so one EXPECT_EQ checks both which issues were raised and their
// sequence.
std::vector<std::string> issueMessages(const AnalysisReadiness& readiness) {
    std::vector<std::string> messages;
    for (const auto& issue : readiness.issues) messages.push_back(issue.message);
    return messages;
}

// Reference figures from tests/data/stats/reliability-reference.R
// (psych::alpha(as.data.frame(m), check.keys = FALSE), R 4.2).
struct PsychReference {
    const char* name;
    std::vector<std::vector<double>> rows;
    // Scale-level figures: raw alpha, average inter-item correlation, and the mean and standard
    // deviation of the mean scale score, matching analyzeListwise's scoring method.
    double rawAlpha, averageR, scoreMean, scoreSD;
    // One entry per item column. The test takes k from itemMean's length. rDrop is compared with
    // the corrected item-total correlation and alphaDrop with alpha if deleted.
    std::vector<double> itemMean, itemSD, rDrop, alphaDrop;
};

// Built once on first call and shared by every later call. It covers one high-alpha scale (about
// 0.80) and one low-alpha scale (about 0.34), whose last item has a negative rDrop.
const std::vector<PsychReference>& psychReferences() {
    static const std::vector<PsychReference> references{
        {"strong five items",
         {{1, 2, 4, 2, 3}, {3, 3, 3, 3, 4}, {2, 1, 2, 2, 1}, {1, 1, 2, 2, 2}, {5, 5, 4, 3, 5}, {2, 2, 3, 2, 2},
          {3, 3, 5, 3, 4}, {4, 4, 4, 3, 3}, {4, 2, 4, 3, 2}, {2, 1, 1, 2, 1}, {3, 3, 2, 3, 3}, {2, 2, 2, 3, 3},
          {1, 2, 2, 2, 1}, {3, 2, 2, 3, 2}, {2, 2, 1, 1, 3}, {3, 3, 3, 4, 3}, {3, 4, 2, 2, 2}, {4, 3, 2, 5, 5},
          {4, 4, 2, 3, 2}, {2, 2, 3, 3, 2}, {2, 2, 1, 2, 2}, {5, 3, 3, 3, 3}, {2, 3, 1, 3, 3}, {2, 3, 3, 3, 3},
          {4, 1, 3, 5, 2}, {4, 3, 3, 3, 3}, {2, 3, 3, 3, 3}, {1, 1, 4, 2, 3}, {2, 4, 3, 2, 1}, {3, 3, 2, 2, 2},
          {2, 3, 1, 2, 3}, {2, 3, 3, 2, 2}, {3, 4, 4, 4, 2}, {2, 1, 2, 1, 2}, {3, 2, 1, 2, 1}, {4, 3, 4, 5, 3},
          {2, 2, 4, 4, 3}, {5, 5, 5, 4, 5}, {2, 2, 2, 3, 2}, {3, 3, 2, 3, 3}},
         0.79841414434184921, 0.44399658336937975, 2.6850000000000001, 0.78692846578098208,
         {2.7250000000000001, 2.625, 2.6749999999999998, 2.7999999999999998, 2.6000000000000001},
         {1.1091114484704434, 1.0545992068930676, 1.1183206273877924, 0.96609178307929588, 1.0327955589886444},
         {0.64919003903553896, 0.57101955556239858, 0.49818431302050364, 0.57998825602799786, 0.6110951027899566},
         {0.73694356817385209, 0.76281423441070839, 0.78726320032245067, 0.76102745792736926, 0.7504179307782799}},
        {"weak four items",
         {{1, 1, 3, 4}, {5, 5, 4, 3}, {1, 1, 3, 5}, {4, 2, 1, 5}, {1, 1, 5, 1}, {3, 1, 3, 1}, {1, 1, 1, 1},
          {4, 1, 1, 2}, {1, 4, 5, 1}, {3, 3, 1, 1}, {3, 2, 1, 3}, {1, 1, 1, 3}, {3, 2, 2, 1}, {5, 5, 4, 2},
          {2, 3, 5, 4}, {2, 5, 2, 5}, {4, 4, 5, 5}, {4, 5, 4, 1}, {5, 2, 1, 4}, {1, 1, 1, 4}, {5, 4, 5, 1},
          {5, 3, 4, 5}, {1, 5, 5, 1}, {2, 3, 1, 3}, {3, 5, 2, 1}, {4, 2, 5, 1}, {5, 4, 4, 1}, {5, 1, 1, 5},
          {4, 3, 5, 2}, {5, 1, 3, 5}, {5, 5, 5, 2}, {5, 5, 5, 4}, {1, 5, 5, 1}, {4, 1, 1, 1}, {5, 3, 4, 4}},
         0.33920050066494556, 0.11353585498527592, 2.9571428571428573, 0.94613321854107357,
         {3.2285714285714286, 2.8571428571428572, 3.0857142857142859, 2.657142857142857},
         {1.610365583004173, 1.6114089038671051, 1.6868248727299773, 1.6259451033142529},
         {0.27410522328570308, 0.33602602885720767, 0.26250350095430586, -0.10062723061880358},
         {0.16286826014452482, 0.083366064414768237, 0.1713226909920183, 0.56218124754805809}},
    };
    return references;
}

} // namespace

TEST(ReliabilityAnalyzerTests, MatchesPsychAlphaOnCompleteData) {
    // An absolute tolerance this tight fails on any change of formula. For example, population
    // instead of sample variances would scale the 40-row SDs by sqrt(39/40), far beyond 1e-12.
    constexpr double tol = 1e-12;
    for (const auto& ref : psychReferences()) {
        SCOPED_TRACE(ref.name);
        const ItemMatrix matrix = toMatrix(ref.rows);
        // Every reference row has the same width as the per-item vectors.
        const std::size_t k = ref.itemMean.size();
        const ReliabilityResult result = analyzeListwise(matrix, k);
        ASSERT_TRUE(result.alpha);
        EXPECT_NEAR(*result.alpha, ref.rawAlpha, tol);
        ASSERT_TRUE(result.averageInterItemCorrelation);
        EXPECT_NEAR(*result.averageInterItemCorrelation, ref.averageR, tol);
        EXPECT_NEAR(*result.scaleScoreMean, ref.scoreMean, tol);
        EXPECT_NEAR(*result.scaleScoreStandardDeviation, ref.scoreSD, tol);
        // Complete data under listwise deletion drops no row, so every reference row is used.
        EXPECT_EQ(result.casesUsed, static_cast<std::int64_t>(ref.rows.size()));
        ASSERT_EQ(result.itemStatistics.size(), k);
        for (std::size_t i = 0; i < k; ++i) {
            const auto& item = result.itemStatistics[i];
            EXPECT_NEAR(*item.mean, ref.itemMean[i], tol);
            EXPECT_NEAR(*item.standardDeviation, ref.itemSD[i], tol);
            EXPECT_NEAR(*item.correctedItemTotalCorrelation, ref.rDrop[i], tol);
            EXPECT_NEAR(*item.alphaIfDeleted, ref.alphaDrop[i], tol);
            // No reference row has a gap, so every item's missing count must be zero.
            EXPECT_EQ(item.missingCount, 0);
        }
        // The public functions agree exactly with analyze on the same rows.
        EXPECT_EQ(ReliabilityAnalyzer::cronbachAlpha(matrix), result.alpha);
        const auto citc = ReliabilityAnalyzer::correctedItemTotalCorrelations(matrix);
        const auto aid = ReliabilityAnalyzer::alphaIfDeleted(matrix);
        // Each element is an optional, so presence and value must both match analyze's per-item
        // entries.
        for (std::size_t i = 0; i < k; ++i) {
            EXPECT_EQ(citc[i], result.itemStatistics[i].correctedItemTotalCorrelation);
            EXPECT_EQ(aid[i], result.itemStatistics[i].alphaIfDeleted);
        }
        // Both reference sets have at least 30 cases and no gaps, so no caution issue is raised.
        EXPECT_EQ(result.readiness->status, AnalysisReadinessStatus::ready);
        EXPECT_EQ(result.readiness->validCases, static_cast<std::int64_t>(ref.rows.size()));
    }
}

TEST(ReliabilityAnalyzerTests, TwoItemExampleTextsAndReadiness) {
    // Two items over three cases is the smallest input that still yields an alpha.
    const ReliabilityResult result = analyzeListwise(toMatrix({{1, 2}, {2, 3}, {3, 5}}), 2);
    ASSERT_TRUE(result.alpha);
    // Item variances are 1 and 7/3 and the total-score variance is 19/3, so alpha = 2 * (1 -
    // (10/3)/(19/3)) = 18/19, which prints as 0.947.
    EXPECT_NEAR(*result.alpha, 18.0 / 19.0, 1e-15);
    EXPECT_EQ(result.interpretation,
              "Cronbach's alpha is 0.947, which is very high internal consistency evidence for these 2 items. "
              "Because the sample is small, this should be reported as unstable descriptive evidence. "
              "This does not establish that the construct is valid.");
    // Order checked here: validity sentence, small sample, item count, then redundancy, which
    // applies because 0.947 is at least 0.9.
    EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                   "Reliability evidence does not prove validity.",
                                   "Sample size is below 30; treat reliability as unstable and descriptive.",
                                   "Fewer than 3 items gives limited reliability evidence.",
                                   "Very high alpha can indicate item redundancy; inspect item content."}));
    EXPECT_EQ(result.recommendedAction, "Add or review items before treating this as a stable scale.");
    // With two items, deleting either one leaves a single item, for which alpha cannot be
    // computed.
    EXPECT_FALSE(result.itemStatistics[0].alphaIfDeleted);
    EXPECT_FALSE(result.itemStatistics[1].alphaIfDeleted);
    // Three cases are below the 30-case line, so readiness drops from ready to caution while still
    // allowing the estimate.
    EXPECT_EQ(result.readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(issueMessages(*result.readiness),
              std::vector<std::string>{"Cases used is below 30; treat alpha as unstable descriptive evidence."});
    EXPECT_EQ(result.readiness->minimumRequired, "at least two items and at least two usable cases");
    // Reliability has no grouping variable, so the readiness carries no group figure.
    EXPECT_FALSE(result.readiness->usableGroups);
    const auto& meta = *result.methodMetadata;
    EXPECT_EQ(meta.analysisType, "Cronbach alpha");
    EXPECT_EQ(meta.formula, "raw-score alpha from sample item variances and sample total-score variance");
    EXPECT_EQ(meta.engineVersion, "Vantrel native 0.1.0");
    EXPECT_EQ(meta.reportingNotes.size(), 2u);
    // Metadata counts input rows and items as given, independent of which cases the rule later
    // drops.
    EXPECT_EQ(meta.inputRows, 3);
    EXPECT_EQ(meta.itemCount, 2);
}

TEST(ReliabilityAnalyzerTests, BandsActionsAndWarningsAtBoundaries) {
    using ReliabilityAnalyzer::detail::interpretation;
    using ReliabilityAnalyzer::detail::recommendedAction;
    using ReliabilityAnalyzer::detail::warnings;
    struct Case {
        double alpha;
        const char* printed;
        const char* band;
        const char* action;
    };
    // Each band's lower bound is inclusive. 0.5999999999999999 and 0.8999999999999999 print as
    // 0.600 and 0.900 yet stay in the lower band, so the band is chosen from the raw value, not
    // the rounded text. -0.25 shows a negative alpha still maps to weak.
    const std::vector<Case> cases{
        {-0.25, "-0.250", "weak", "Do not use this as a scale score without revision."},
        {0.5999999999999999, "0.600", "weak", "Do not use this as a scale score without revision."},
        {0.6, "0.600", "cautionary", "Use only for descriptive or exploratory work and document the limitation."},
        {0.7, "0.700", "adequate for early or group-level research use",
         "Report with item-total diagnostics and validity limitations."},
        {0.8, "0.800", "strong", "Report with item-total diagnostics and validity limitations."},
        {0.8999999999999999, "0.900", "strong", "Report with item-total diagnostics and validity limitations."},
        {0.9, "0.900", "very high", "Inspect item redundancy and consider whether items are too similar."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        // With 30 cases and 4 items, neither the small-sample sentence nor the few-items sentence
        // appears, which isolates the band text.
        EXPECT_EQ(interpretation(c.alpha, 30, 4), std::string("Cronbach's alpha is ") + c.printed + ", which is " +
                                                      c.band + " internal consistency evidence for these 4 items." +
                                                      " This does not establish that the construct is valid.");
        EXPECT_EQ(recommendedAction(c.alpha, 4), c.action);
        // At 30 cases, 4 items and listwise deletion, only the validity sentence is left, plus the
        // redundancy line from 0.9 upward.
        const auto w = warnings(c.alpha, 4, 30, listwiseDeletion);
        const bool redundancy = c.alpha >= 0.9;
        EXPECT_EQ(w.size(), redundancy ? 2u : 1u);
        if (redundancy) {
            EXPECT_EQ(w.back(), "Very high alpha can indicate item redundancy; inspect item content.");
        }
    }
    // Warnings in order when everything applies but the alpha-based ones.
    EXPECT_EQ(warnings(std::nullopt, 2, 29, excludeIfMissingMoreThanThreshold),
              (std::vector<std::string>{
                  "Reliability evidence does not prove validity.",
                  "Cronbach alpha could not be estimated with the prepared item matrix.",
                  "Missing item responses were handled with exclude case if missing more than threshold; report "
                  "this rule with the scale score.",
                  "Sample size is below 30; treat reliability as unstable and descriptive.",
                  "Fewer than 3 items gives limited reliability evidence."}));
    // Without an alpha, the sentence ignores the case and item counts entirely.
    EXPECT_EQ(interpretation(std::nullopt, 100, 5), "Reliability could not be estimated with the available data.");
    // Without an alpha, the action is the same regardless of the item count.
    EXPECT_EQ(recommendedAction(std::nullopt, 1),
              "Check missing data, item coding, and item eligibility before reporting reliability.");
}

TEST(ReliabilityAnalyzerTests, ItemsThatCorrelateNegativelyWithTheRestAreNamed) {
    // Eight items of one factor; the reversed ones (negated) work against the
    // rest of the scale. The warning follows the validity sentence.
    const std::vector<std::string> items = {"Q1", "Q2", "Q3r", "Q4", "Q5", "Q6r", "Q7", "Q8"};
    // reversed holds column indices to negate; warning is the expected sentence, or null when
    // nothing should be named.
    const struct {
        std::vector<std::size_t> reversed;
        const char* warning;
    } cases[] = {
        {{}, nullptr},
        {{2}, "Q3r correlates negatively with the rest of the scale; it may be reverse-worded."},
        {{2, 5}, "Q3r and Q6r correlate negatively with the rest of the scale; they may be reverse-worded."},
        {{0, 2, 5}, "Q1, Q3r and Q6r correlate negatively with the rest of the scale; they may be reverse-worded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reversed.size());
        ItemMatrix matrix;
        for (int i = 0; i < 40; ++i) {
            // (i * 37) % 11 walks through 0 to 10, so each row gets a shared factor between -5 and
            // 5. Example: i = 1 gives 37 % 11 - 5 = -1.
            const double factor = (i * 37) % 11 - 5;
            ItemRow row;
            for (std::size_t j = 0; j < items.size(); ++j) {
                // Per-item noise of 0.5 * ((i * (j + 3)) % 5 - 2) lies in [-1, 1]. Because the
                // multiplier depends on j, each column departs differently from the factor.
                // Example: i = 1, j = 0 adds 0.5 * (3 - 2) = 0.5.
                const double value = factor + 0.5 * static_cast<double>((i * static_cast<int>(j + 3)) % 5 - 2);
                const bool reversed = std::find(c.reversed.begin(), c.reversed.end(), j) != c.reversed.end();
                // Negating a column flips the sign of its correlation with the rest of the scale,
                // which is the condition the warning detects.
                row.push_back(reversed ? -value : value);
            }
            matrix.push_back(std::move(row));
        }
        const ReliabilityResult result =
            ReliabilityAnalyzer::analyze("Scale", items, matrix, listwiseDeletion, ScaleScoreMethod::mean, 0);
        ASSERT_GE(result.warnings.size(), 1u);
        EXPECT_EQ(result.warnings[0], "Reliability evidence does not prove validity.");
        // Names appear in column order, joined by commas with "and" before the last. The verb and
        // pronoun switch between singular and plural.
        const auto named = ReliabilityAnalyzer::negativeItemTotalWarning(result.itemStatistics);
        if (!c.warning) {
            EXPECT_FALSE(named);
            for (const std::string& warning : result.warnings)
                EXPECT_EQ(warning.find("reverse-worded"), std::string::npos) << warning;
            continue;
        }
        ASSERT_TRUE(named);
        EXPECT_EQ(*named, c.warning);
        ASSERT_GE(result.warnings.size(), 2u);
        EXPECT_EQ(result.warnings[1], c.warning);
    }
    // An item without a correlation (a constant one) is not named.
    ReliabilityItemStatistic constant{"Q9", 3.0, 0.0, 0, std::nullopt, std::nullopt};
    EXPECT_FALSE(ReliabilityAnalyzer::negativeItemTotalWarning({constant}));
}

TEST(ReliabilityAnalyzerTests, ItemsWithoutVariationOrMissingInMostRowsAreNamed) {
    // data/stats/reliability-items-that-carry-nothing.R: twelve cases of Q1-Q4
    // and Qc, which every case answered with 3.
    using Column = std::vector<std::optional<double>>;
    const Column q1 = {1, 2, 3, 4, 5, 2, 3, 4, 5, 1, 3, 4}, q2 = {2, 2, 3, 5, 4, 1, 3, 5, 5, 2, 2, 4},
                 q3 = {1, 3, 2, 4, 5, 2, 4, 4, 4, 1, 3, 3}, q4 = {2, 1, 3, 3, 5, 3, 3, 5, 4, 2, 4, 5};
    // Twelve copies of 0.1 form a second constant column, used to check zero variation despite
    // inexact decimals.
    const Column qc(12, 3.0), tenth(12, 0.1);
    const Column reversed = {5, 5, 4, 2, 3, 6, 4, 2, 2, 5, 5, 3}; // 7 - q2
    // Qfew is answered in 5 of 12 rows, so it alone removes 7 rows. Qhalf is answered in 6,
    // exactly half, which is not flagged: the rule needs more than half.
    const Column qfew = {2, N, N, 4, N, N, 3, N, 5, N, N, 4}, qhalf = {2, N, N, 4, N, N, 3, N, 5, N, 2, 4};
    // Each missing in fewer than half the rows, in different rows.
    const Column qh1 = {N, N, 3, N, N, 2, 4, 5, N, 1, 3, 4}, qh2 = {2, 3, N, 4, 5, N, N, N, 4, 2, N, 3},
                 qh3 = {2, 3, 4, 4, 5, N, 3, 4, 4, N, 3, N}, qh4 = {N, N, N, 4, 5, 2, 3, 4, 4, 2, 3, 3};
    // Missing together in the first eight rows.
    const Column qt1 = {N, N, N, N, N, N, N, N, 4, 1, 3, 3}, qt2 = {N, N, N, N, N, N, N, N, 4, 2, 4, 5},
                 qt3 = {N, N, N, N, N, N, N, N, 5, 2, 2, 4};
    // Assembles a 12-row matrix column by column, in the given item order, with a completion
    // threshold of 0.5 for the filling rules. Every column must have exactly 12 entries.
    const auto analyze = [](std::vector<std::pair<std::string, Column>> columns, ReliabilityMissingDataRule rule) {
        std::vector<std::string> items;
        ItemMatrix matrix(12);
        for (const auto& [name, column] : columns) {
            items.push_back(name);
            for (std::size_t r = 0; r < 12; ++r) matrix[r].push_back(column[r]);
        }
        return ReliabilityAnalyzer::analyze("Scale", items, matrix, rule, ScaleScoreMethod::mean, 0.5);
    };

    // psych::alpha deletes Qc ("Item = Qc had no variance and was deleted"):
    // its alpha is the engine's alpha if Qc is deleted, while alpha keeps
    // the formula on all five items, which Qc lowers.
    const ReliabilityResult flat = analyze({{"Q1", q1}, {"Q2", q2}, {"Q3", q3}, {"Q4", q4}, {"Qc", qc}}, listwiseDeletion);
    // Both values must exist before being dereferenced below.
    ASSERT_TRUE(flat.alpha && flat.itemStatistics[4].alphaIfDeleted);
    EXPECT_NEAR(*flat.alpha, 0.861392611964694, 1e-12);
    EXPECT_NEAR(*flat.itemStatistics[4].alphaIfDeleted, 0.918818786095674, 1e-12);
    // Compared exactly: the constant column's standard deviation is zero, not a rounding residue.
    EXPECT_EQ(flat.itemStatistics[4].standardDeviation, 0.0);
    // A zero-variance column has no correlation with the remaining total.
    EXPECT_FALSE(flat.itemStatistics[4].correctedItemTotalCorrelation);
    // Under listwise deletion only the five cases that answered Qfew remain.
    const ReliabilityResult sparse =
        analyze({{"Q1", q1}, {"Q2", q2}, {"Q3", q3}, {"Q4", q4}, {"Qfew", qfew}}, listwiseDeletion);
    ASSERT_TRUE(sparse.alpha);
    EXPECT_NEAR(*sparse.alpha, 0.943047337278107, 1e-12);
    // Q1 to Q4 are complete, so the rows kept are exactly those where Qfew was answered.
    EXPECT_EQ(sparse.casesUsed, 5);

    // Each case pairs a result with the item sentences expected right after the validity line. In
    // the "together" cases, Qh1 and Qh2 are each missing in 5 rows that do not overlap, together
    // 10 of 12. Qh1 (5 rows) plus Qh3 (3 rows) leave out 8, and Qh1 alone costs the most. Qh3 and
    // Qh4 leave out 6, exactly half, so nothing is named. The Qt items leave only 2 of 5 answers
    // in rows 1 to 8, below the 0.5 threshold.
    const struct {
        const char* name;
        ReliabilityResult result;
        std::vector<std::string> named;
    } cases[] = {
        {"one flat item", flat, {"Qc has no variation; it adds nothing to the scale and lowers \u03B1."}},
        // 0.1 has no exact double: the item still has no variation at all.
        {"two flat items",
         analyze({{"Q1", q1}, {"Q2", q2}, {"Q3", q3}, {"Qc", qc}, {"Qd", tenth}}, listwiseDeletion),
         {"Qc and Qd have no variation; they add nothing to the scale and lower \u03B1."}},
        // With alpha at or below 0 another item of no variation raises it.
        {"alpha not positive", analyze({{"Q1", q1}, {"Q2r", reversed}, {"Qc", qc}}, listwiseDeletion),
         {"Q1 and Q2r correlate negatively with the rest of the scale; they may be reverse-worded.",
          "Qc has no variation; it adds nothing to the scale."}},
        // Constant columns alone keep today's sentences: no alpha, nothing named.
        {"every item flat", analyze({{"Qc", qc}, {"Qe", Column(12, 5.0)}}, listwiseDeletion), {}},
        {"most rows missing", sparse, {"Qfew alone leaves out 7 of 12 cases."}},
        {"half the rows missing",
         analyze({{"Q1", q1}, {"Q2", q2}, {"Q3", q3}, {"Qhalf", qhalf}}, listwiseDeletion), {}},
        {"filled, not deleted", analyze({{"Q1", q1}, {"Q2", q2}, {"Q3", q3}, {"Qfew", qfew}}, availableItemMean), {}},
        {"both", analyze({{"Q1", q1}, {"Q2", q2}, {"Qc", qc}, {"Qfew", qfew}}, listwiseDeletion),
         {"Qc has no variation; it adds nothing to the scale and lowers \u03B1.",
          "Qfew alone leaves out 7 of 12 cases."}},
        // No item alone, but together most cases: the items missing in the most rows.
        {"together most rows missing",
         analyze({{"Q1", q1}, {"Q2", q2}, {"Qh1", qh1}, {"Qh2", qh2}}, listwiseDeletion),
         {"Listwise deletion leaves out 10 of 12 cases; Qh1 and Qh2 cost the most."}},
        {"one costs the most", analyze({{"Q1", q1}, {"Q2", q2}, {"Qh1", qh1}, {"Qh3", qh3}}, listwiseDeletion),
         {"Listwise deletion leaves out 8 of 12 cases; Qh1 costs the most."}},
        {"together half the rows", analyze({{"Q1", q1}, {"Q2", q2}, {"Qh3", qh3}, {"Qh4", qh4}}, listwiseDeletion), {}},
        {"together, filled", analyze({{"Q1", q1}, {"Q2", q2}, {"Qh1", qh1}, {"Qh2", qh2}}, availableItemMean), {}},
        // Three items missing together in 8 rows: under either other rule those
        // cases answered too few items, and the rule that drops them is named.
        {"together, threshold",
         analyze({{"Q1", q1}, {"Q2", q2}, {"Qt1", qt1}, {"Qt2", qt2}, {"Qt3", qt3}},
                 ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold),
         {"The missing threshold rule leaves out 8 of 12 cases; Qt1, Qt2 and Qt3 cost the most."}},
        {"together, available-item mean",
         analyze({{"Q1", q1}, {"Q2", q2}, {"Qt1", qt1}, {"Qt2", qt2}, {"Qt3", qt3}}, availableItemMean),
         {"The available-item mean rule leaves out 8 of 12 cases; Qt1, Qt2 and Qt3 cost the most."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // itemWarnings rebuilds the named sentences from the result alone, so it must agree with
        // what analyze placed in warnings.
        EXPECT_EQ(ReliabilityAnalyzer::itemWarnings(c.result), c.named);
        // Right after the validity sentence.
        ASSERT_GE(c.result.warnings.size(), c.named.size() + 1);
        EXPECT_EQ(c.result.warnings[0], "Reliability evidence does not prove validity.");
        // The named sentences must sit directly after the validity sentence, in this exact order.
        EXPECT_EQ(std::vector<std::string>(c.result.warnings.begin() + 1,
                                           c.result.warnings.begin() + 1 + static_cast<std::ptrdiff_t>(c.named.size())),
                  c.named);
    }
    // Alpha is k/(k-1) * (1 - sum of item variances / total variance). A constant item raises k
    // without changing any variance, so it pulls a positive alpha down but moves a non-positive
    // one toward zero. That is why the "lowers α" clause is dropped here.
    EXPECT_LE(*cases[2].result.alpha, 0.0);
    // With every column constant, the total variance is zero and no alpha exists.
    EXPECT_FALSE(cases[3].result.alpha);
    // Index 4 is Qd, the 0.1 column: its standard deviation must also be exactly zero.
    EXPECT_EQ(cases[1].result.itemStatistics[4].standardDeviation, 0.0);
}

TEST(ReliabilityAnalyzerTests, MissingDataRulesAtTheCompletionBoundary) {
    // Five items, m = 0.8, one case with four answers (mean of its answers 2.5).
    ItemMatrix matrix = toMatrix({{1, 2, 3, 4, 5}, {2, 2, 3, 4, 4}, {3, 3, 4, 5, 5}});
    // This row answers 4 of 5 items, a proportion of 0.8, exactly at the threshold.
    matrix.push_back({1, 2, N, 3, 4});
    const auto withRule = [&](ReliabilityMissingDataRule rule) {
        return ReliabilityAnalyzer::analyze("S", names(5), matrix, rule, ScaleScoreMethod::sum, 0.8);
    };
    const auto available = withRule(availableItemMean);
    const auto threshold = withRule(excludeIfMissingMoreThanThreshold);
    const auto listwise = withRule(listwiseDeletion);
    // Available-item mean keeps the boundary row, while the threshold rule and listwise deletion
    // use only the three complete rows.
    EXPECT_EQ(available.casesUsed, 4);
    EXPECT_EQ(threshold.casesUsed, 3);
    EXPECT_EQ(listwise.casesUsed, 3);
    // The complete rows sum to 15, 15 and 20. The partial row's answers sum to 10, with mean 2.5,
    // prorated to 2.5 * 5 = 12.5. The mean is 62.5 / 4 = 15.625.
    EXPECT_EQ(available.scaleScoreMean, (15 + 15 + 20 + 12.5) / 4); // prorated sums
    // The standalone readiness must equal the one embedded in analyze for every rule, with the
    // same threshold.
    for (auto rule : allCases<ReliabilityMissingDataRule>())
        EXPECT_EQ(ReliabilityAnalyzer::readiness(names(5), matrix, rule, 0.8), *withRule(rule).readiness);
    // The filled entry is the row's own mean: item 3 mean (3 + 3 + 4 + 2.5) / 4.
    EXPECT_DOUBLE_EQ(*available.itemStatistics[2].mean, 12.5 / 4);
    // The filled entry does not hide the gap: the missing count still records it.
    EXPECT_EQ(available.itemStatistics[2].missingCount, 1);
    EXPECT_EQ(threshold.itemStatistics[2].missingCount, 1); // counted also where the row was dropped
    for (auto rule : {availableItemMean, excludeIfMissingMoreThanThreshold}) {
        // Both filling rules score the boundary row the same way: the mean of its answers, or that
        // mean times the item count for a sum.
        EXPECT_EQ(ScaleScoreBuilder::score(matrix[3], rule, ScaleScoreMethod::sum, 0.8), 12.5);
        EXPECT_EQ(ScaleScoreBuilder::score(matrix[3], rule, ScaleScoreMethod::mean, 0.8), 2.5);
    }
    // Listwise deletion gives no score to any row with a gap.
    EXPECT_FALSE(ScaleScoreBuilder::score(matrix[3], listwiseDeletion, ScaleScoreMethod::sum, 0.8));

    // Three of four answered at m = 0.75: both filling rules keep the case.
    const ItemMatrix four{{1, 2, 3, 4}, {2, 3, 3, 5}, {1, N, 2, 3}};
    // The third row answers 3 of 4, a proportion of 0.75, which equals the threshold and is kept,
    // so all three rows are valid.
    for (auto rule : {availableItemMean, excludeIfMissingMoreThanThreshold})
        EXPECT_EQ(ReliabilityAnalyzer::readiness(names(4), four, rule, 0.75).validCases, 3);

    // No answered item: dropped by every rule, no score; an empty row is complete
    // for listwise preparation but gets no score.
    const ItemRow none{N, N, N};
    for (auto rule : allCases<ReliabilityMissingDataRule>()) {
        EXPECT_EQ(ReliabilityAnalyzer::readiness(names(3), {none}, rule, 0).validCases, 0);
        EXPECT_FALSE(ScaleScoreBuilder::score(none, rule, ScaleScoreMethod::mean, 0));
        // A zero-length row gets no score under any rule, even though listwise preparation treats
        // it as complete.
        EXPECT_FALSE(ScaleScoreBuilder::score({}, rule, ScaleScoreMethod::mean, 0));
    }
    // With nothing missing, the empty row counts as a valid case for listwise preparation.
    EXPECT_EQ(ReliabilityAnalyzer::readiness(names(3), {ItemRow{}}, listwiseDeletion, 0).validCases, 1);

    // Row 1 sums to 6. Row 2 answers 2 of 3 (at least 0.5), so 2 + 4 = 6 is prorated by 3/2 to 9.
    // Row 3 answers 1 of 3, below 0.5, so it has no score.
    EXPECT_EQ(ScaleScoreBuilder::scores({{1, 2, 3}, {N, 2, 4}, {N, N, 6}}, availableItemMean, ScaleScoreMethod::sum,
                                        0.5),
              (std::vector<std::optional<double>>{6.0, 9.0, N}));
}

TEST(ReliabilityAnalyzerTests, FillingRuleAlwaysAddsItsCautionAndWarning) {
    // Complete data: the filling rule never fills anything, yet its notices still appear.
    const ItemMatrix complete = toMatrix({{1, 2, 2}, {2, 3, 3}, {3, 5, 4}, {4, 4, 6}});
    const auto result =
        ReliabilityAnalyzer::analyze("S", names(3), complete, availableItemMean, ScaleScoreMethod::mean, 0.5);
    EXPECT_EQ(issueMessages(*result.readiness),
              (std::vector<std::string>{"Cases used is below 30; treat alpha as unstable descriptive evidence.",
                                        "Missing item responses are imputed from available item means; report "
                                        "this rule."}));
    // The rule sentence sits at index 1 because no item sentence precedes it for this data.
    EXPECT_EQ(result.warnings[1],
              "Missing item responses were handled with available-item mean; report this rule with the scale score.");
}

TEST(ReliabilityAnalyzerTests, UnusableInputBlocksWithAbsentFigures) {
    // One item name.
    const auto one = analyzeListwise(toMatrix({{1}, {2}, {3}}), 1);
    EXPECT_EQ(one.readiness->status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(one.readiness->issues.front().message, "Cronbach alpha needs at least two item columns.");
    EXPECT_FALSE(one.alpha);
    EXPECT_EQ(one.interpretation, "Reliability could not be estimated with the available data.");
    EXPECT_EQ(one.recommendedAction,
              "Check missing data, item coding, and item eligibility before reporting reliability.");

    // Empty matrix under a filling rule.
    const auto empty =
        ReliabilityAnalyzer::analyze("", names(3), {}, availableItemMean, ScaleScoreMethod::mean, 0.5);
    // Three issues in order: no rows, too few cases, then the filling-rule notice, which is added
    // even when blocked.
    EXPECT_EQ(issueMessages(*empty.readiness),
              (std::vector<std::string>{
                  "No rows are available for reliability analysis.",
                  "Fewer than two complete or prepared cases are available.",
                  "Missing item responses are imputed from available item means; report this rule."}));
    EXPECT_EQ(empty.casesUsed, 0);
    // With no usable cases, the correlation matrix is left empty rather than filled with absent
    // entries.
    EXPECT_TRUE(empty.interItemCorrelationMatrix.empty());
    EXPECT_FALSE(empty.scaleScoreMean);
    EXPECT_FALSE(empty.scaleScoreStandardDeviation);
    for (const auto& item : empty.itemStatistics) {
        // Each item keeps its name, with every figure absent and a missing count of 0.
        EXPECT_EQ(item, (ReliabilityItemStatistic{item.itemName, N, N, 0, N, N}));
    }

    // Constant items: total variance 0.
    const auto constant = analyzeListwise(toMatrix({{2, 3, 1}, {2, 3, 1}, {2, 3, 1}, {2, 3, 1}}), 3);
    EXPECT_FALSE(constant.alpha);
    // Index 1 follows the validity sentence; this is the no-estimate line.
    EXPECT_EQ(constant.warnings[1], "Cronbach alpha could not be estimated with the prepared item matrix.");
    // Off-diagonal correlations of constant columns are absent, but the diagonal stays 1.0 even
    // for a constant item.
    EXPECT_FALSE(constant.interItemCorrelationMatrix[0][1]);
    EXPECT_FALSE(constant.interItemCorrelationMatrix[2][0]);
    EXPECT_EQ(constant.interItemCorrelationMatrix[1][1], 1.0);
    // Every pairwise correlation is absent, so there is nothing to average.
    EXPECT_FALSE(constant.averageInterItemCorrelation);
}

TEST(ReliabilityAnalyzerTests, SmallSampleTextsSwitchOffAtThirtyCases) {
    // 29 falls on one side of the 30-case line and 30 on the other.
    for (std::size_t rows : {29u, 30u}) {
        SCOPED_TRACE(rows);
        std::vector<std::vector<double>> data;
        for (std::size_t r = 0; r < rows; ++r) {
            const double x = static_cast<double>(r % 5);
            // Columns from r % 5, r % 3 and r % 2 share x, so they vary and correlate without
            // being identical.
            data.push_back({x, x + static_cast<double>(r % 3), x + static_cast<double>(r % 2)});
        }
        const auto result = analyzeListwise(toMatrix(data), 3);
        // The caution applies strictly below 30; exactly 30 cases counts as ready.
        const bool small = rows < 30;
        EXPECT_EQ(result.readiness->status, small ? AnalysisReadinessStatus::caution : AnalysisReadinessStatus::ready);
        const std::string sizeWarning = "Sample size is below 30; treat reliability as unstable and descriptive.";
        EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(), sizeWarning), small ? 1 : 0);
        EXPECT_EQ(result.interpretation.find("Because the sample is small") != std::string::npos, small);
    }
}

TEST(ReliabilityAnalyzerTests, RaggedRowsAreReadSafely) {
    // A complete row shorter than the first complete row does not take part.
    const ItemMatrix ragged{{1, 2, 3}, {2, 3, 5}, {3}, {4, 4, 6}, {5, 7, 7}};
    const ItemMatrix rectangular{{1, 2, 3}, {2, 3, 5}, {4, 4, 6}, {5, 7, 7}};
    // Alpha on the ragged matrix must equal alpha with that short row removed.
    EXPECT_EQ(ReliabilityAnalyzer::cronbachAlpha(ragged), ReliabilityAnalyzer::cronbachAlpha(rectangular));
    ASSERT_TRUE(ReliabilityAnalyzer::cronbachAlpha(rectangular));

    // Deleting a column keeps the other entries in their columns: a missing
    // entry stays missing, so the row drops out of that reduced matrix, and the
    // later entries do not shift left.
    const ItemMatrix withMissing{{1, 2, 3}, {2, N, 5}, {3, 3, 4}, {4, 4, 6}, {5, 7, 7}};
    // One alpha per column, each computed on the matrix without that column.
    const auto aid = ReliabilityAnalyzer::alphaIfDeleted(withMissing);
    ASSERT_EQ(aid.size(), 3u);
    // Deleting item 2 removes the only gap: all five rows of items 1 and 3.
    EXPECT_EQ(aid[1], ReliabilityAnalyzer::cronbachAlpha({{1, 3}, {2, 5}, {3, 4}, {4, 6}, {5, 7}}));
    // Deleting item 1: the second row keeps its gap in item 2 and drops out.
    EXPECT_EQ(aid[0], ReliabilityAnalyzer::cronbachAlpha({{2, 3}, {3, 4}, {4, 6}, {7, 7}}));
    // Deleting item 3: the second row still lacks item 2 and drops out, leaving four rows of items
    // 1 and 2.
    EXPECT_EQ(aid[2], ReliabilityAnalyzer::cronbachAlpha({{1, 2}, {3, 3}, {4, 4}, {5, 7}}));

    // analyze on ragged input: item names beyond a row's end see missing entries.
    const auto result = ReliabilityAnalyzer::analyze("S", names(3), {{1, 2, 3}, {2, 3}, {3, 5, 4}, {4, 4, 6}},
                                                     availableItemMean, ScaleScoreMethod::mean, 0);
    EXPECT_EQ(result.itemStatistics[2].missingCount, 1);
    // At threshold 0 the filling rule keeps the partial row, so all four rows count.
    EXPECT_EQ(result.casesUsed, 4);
    // The matrix is sized by the three names, not by the shortest row.
    EXPECT_EQ(result.interItemCorrelationMatrix.size(), 3u);
}

TEST(ReliabilityAnalyzerTests, EnumerationsAndJSONRoundTrip) {
    // Every rule's raw string must decode back to the same rule.
    for (auto rule : allCases<ReliabilityMissingDataRule>())
        EXPECT_EQ(fromRawValue<ReliabilityMissingDataRule>(rawValue(rule)), rule);
    EXPECT_EQ(rawValue(excludeIfMissingMoreThanThreshold), "exclude case if missing more than threshold");
    EXPECT_EQ(displayName(excludeIfMissingMoreThanThreshold), "Missing threshold");
    EXPECT_EQ(displayName(ScaleScoreMethod::sum), "Sum score");
    // Decoding accepts only raw values; display-like text yields an empty optional rather than a
    // guess.
    EXPECT_FALSE(fromRawValue<ReliabilityMissingDataRule>("Listwise deletion"));
    EXPECT_FALSE(fromRawValue<ScaleScoreMethod>("Mean"));

    // One result with every figure present, one with absent figures (constant
    // items: null entries in the correlation matrix, no "alpha" key).
    const auto present = analyzeListwise(toMatrix({{2, 2, 1}, {2, 3, 2}, {1, 3, 3}, {4, 2, 4}}), 3);
    const auto absent = analyzeListwise(toMatrix({{2, 3, 1}, {2, 3, 1}, {2, 3, 1}}), 3);
    ASSERT_TRUE(present.alpha);
    // Serialise, parse and decode must reproduce an equal result, absent optionals included.
    for (const auto& result : {present, absent}) {
        const std::string text = toJSON(result).dump();
        const nlohmann::json parsed = json::parse(text, "reliability result");
        EXPECT_EQ(readReliabilityResult(json::Value(parsed, "reliability result")), result);
    }
    const auto absentJSON = toJSON(absent);
    // An absent scalar is omitted as a key, while matrix entries are written as null so that
    // positions in the grid are kept.
    EXPECT_FALSE(absentJSON.contains("alpha"));
    EXPECT_TRUE(absentJSON["interItemCorrelationMatrix"][0][1].is_null());
    const nlohmann::json parsed = json::parse(toJSON(present).dump(), "reliability result");
    nlohmann::json broken = parsed;
    broken["missingDataRule"] = "Listwise deletion";
    // An unknown raw value for the rule makes decoding throw instead of defaulting.
    EXPECT_THROW(readReliabilityResult(json::Value(broken, "reliability result")), json::JSONDecodingError);
    broken = parsed;
    broken.erase("warnings");
    // A missing required key also throws.
    EXPECT_THROW(readReliabilityResult(json::Value(broken, "reliability result")), json::JSONDecodingError);
}

// Many cases spread over several blocks of work, far from zero (so the
// products must be centred to keep their digits): the figures match the
// case-by-case public functions run on the same cases, and do not depend on
// the number of threads.
TEST(ReliabilityAnalyzerTests, ManyCasesFarFromZeroMatchTheCaseByCasePath) {
    // A fixed seed makes the 10,001 rows identical on every run.
    std::mt19937_64 engine(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    ItemMatrix matrix;
    for (int r = 0; r < 10'001; ++r) {
        const double trait = normal(engine);
        ItemRow row;
        // Each item is the shared trait plus its own noise, rounded, then shifted by 1e6, so raw
        // products of values would lose digits.
        for (int i = 0; i < 4; ++i) row.push_back(1e6 + std::round(3 + trait + normal(engine)));
        matrix.push_back(std::move(row));
    }
    const ReliabilityResult result = analyzeListwise(matrix, 4);
    ReliabilityResult sequential;
    {
        // Forces single-threaded work for this scope only; the guard's destructor restores the
        // previous setting.
        ThreadPool::ScopedSequential oneThread;
        sequential = analyzeListwise(matrix, 4);
    }
    // Exact equality: the thread count must not change any figure.
    EXPECT_EQ(sequential, result);

    // An incomplete row sends the public functions down the case-by-case
    // path; the listwise cases are the same.
    ItemMatrix withGap = matrix;
    // One row with a gap in item 2. Listwise deletion removes it, leaving the same complete cases
    // as before.
    withGap.push_back({1.0, N, 2.0, 3.0});
    ASSERT_TRUE(result.alpha);
    // Compared with a tolerance, not equality, because the case-by-case path sums in a different
    // way.
    EXPECT_NEAR(*ReliabilityAnalyzer::cronbachAlpha(withGap), *result.alpha, 1e-9);
    const auto citc = ReliabilityAnalyzer::correctedItemTotalCorrelations(withGap);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(citc[i] && result.itemStatistics[i].correctedItemTotalCorrelation);
        EXPECT_NEAR(*citc[i], *result.itemStatistics[i].correctedItemTotalCorrelation, 1e-9);
    }
    // The gap row is dropped from the figures, but its gap is still counted for item 2.
    EXPECT_EQ(result.itemStatistics[1].missingCount, 0);
    EXPECT_EQ(analyzeListwise(withGap, 4).itemStatistics[1].missingCount, 1);
}

// Items 2 and 3 always add up to 6, so what is left beside item 1 does not
// vary: its item-total correlation and alpha without it are absent, not
// figures made of rounding noise.
TEST(ReliabilityAnalyzerTests, ConstantRestOfScaleGivesNoItemTotalFigures) {
    // Items 2 and 3 sum to 6 in all seven rows.
    const ReliabilityResult result =
        analyzeListwise(toMatrix({{1, 1, 5}, {2, 2, 4}, {4, 3, 3}, {5, 5, 1}, {3, 4, 2}, {2, 4, 2}, {2, 1, 5}}), 3);
    EXPECT_EQ(result.itemStatistics[0].correctedItemTotalCorrelation, std::nullopt);
    EXPECT_EQ(result.itemStatistics[0].alphaIfDeleted, std::nullopt);
    // For item 2, the rest of the scale (items 1 and 3) still varies, so its figures exist.
    EXPECT_TRUE(result.itemStatistics[1].correctedItemTotalCorrelation);
    // The first five rows plus {1, 1, 0}, whose items 2 and 3 sum to 1.
    const auto citc = ReliabilityAnalyzer::correctedItemTotalCorrelations(
        toMatrix({{1, 1, 5}, {2, 2, 4}, {4, 3, 3}, {5, 5, 1}, {3, 4, 2}, {1, 1, 0}}));
    EXPECT_TRUE(citc[0]); // one more case breaks the pattern
}

// An infinite answer (1e400 as typed) is missing under every rule, counted
// in its item's missing count and named; the figures are those with that
// answer left blank, where alpha used to be "could not be estimated".
TEST(ReliabilityAnalyzerTests, InfiniteAnswersCountAsMissingAndAreNamed) {
    ItemMatrix matrix = toMatrix({{1, 2, 2}, {2, 2, 3}, {4, 3, 3}, {5, 4, 5}, {3, 3, 2}, {2, 1, 2}, {4, 5, 4}});
    // The copy is taken before the infinity is placed, so the two matrices differ only in that one
    // cell.
    ItemMatrix blank = matrix;
    // An infinite answer for item 2 in the third row.
    matrix[2][1] = std::numeric_limits<double>::infinity();
    // The same cell is left empty in the comparison matrix.
    blank[2][1].reset();
    for (const auto rule : {ReliabilityMissingDataRule::listwiseDeletion, ReliabilityMissingDataRule::availableItemMean,
                            ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold}) {
        // The rule is cast to int so the trace can print it.
        SCOPED_TRACE(static_cast<int>(rule));
        const std::vector<std::string> names = {"i1", "i2", "i3"};
        const ReliabilityResult result =
            ReliabilityAnalyzer::analyze("Scale", names, matrix, rule, ScaleScoreMethod::mean, 0.5);
        const ReliabilityResult expected =
            ReliabilityAnalyzer::analyze("Scale", names, blank, rule, ScaleScoreMethod::mean, 0.5);
        ASSERT_TRUE(result.alpha);
        // Exact equality: the infinite cell must leave the figures exactly as a blank would.
        EXPECT_EQ(result.alpha, expected.alpha);
        EXPECT_EQ(result.casesUsed, expected.casesUsed);
        // The infinite cell is the only gap in item 2.
        EXPECT_EQ(result.itemStatistics[1].missingCount, 1);
        // One infinite answer gives the singular sentence, found anywhere in the warnings.
        EXPECT_NE(std::find(result.warnings.begin(), result.warnings.end(),
                            "1 answer is infinite and was left out."),
                  result.warnings.end());
    }
}

}  // namespace reliability_analyzer_tests
