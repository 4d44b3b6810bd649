/*
 * Tests the group-comparison engine's post-hoc procedures: Tukey HSD, Games-Howell, Dunn, and Holm
 * or Bonferroni pairwise t-tests. The reference test groups the frozen rows by dataset and method
 * and sends each method string through run. It then compares the result rows by position, with
 * looser tolerances for the two studentized-range procedures. Other tests cover a worked two-group
 * example, the p-value adjustment, degenerate input, pair order with its sentences, a Welch df
 * edge case and parallel against sequential runs. Tukey alone needs msWithin and dfWithin from the
 * caller; the other procedures take only the groups.
 */
#include "VantrelCore/stats/PostHocComparisons.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace post_hoc_comparisons_tests {
using namespace vantrel;
namespace GCE = vantrel::GroupComparisonEngine;

namespace {

// Marks a figure that is not checked. expectNear skips a NaN expected value, and in the two-group
// cases a NaN p is skipped while a NaN df means df, effect sizes and interval must all be absent.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The name is matched against ReferenceRow::dataset to find the groups for each block of reference
// rows.
struct Dataset {
    const char* name;
    std::vector<NamedNumericGroup> groups;
};

// The shared datasets of group_datasets.R (groups with at least two values).
const std::vector<Dataset>& datasets() {
    // A function-local static, so it is built once on first use; the included file supplies one
    // brace initializer per Dataset.
    static const std::vector<Dataset> sets = {
#include "data/stats/post_hoc_datasets.inc"
    };
    return sets;
}

// One expected pairwise row. A NaN df marks a procedure with no df, and the reference test then
// requires df and both interval bounds to be absent.
struct ReferenceRow {
    const char* dataset;
    const char* method; // raw value, with "/pooled" or "/welch" for the t-tests
    const char* groupA;
    const char* groupB;
    double meanDifference, standardError, statistic, df, rawP, adjustedP, lower, upper;
};

// Frozen from R 4.2 by data/stats/post_hoc_reference.R: TukeyHSD, Games-Howell
// by hand with ptukey/qtukey, t.test with both variance settings plus
// p.adjust (holm, bonferroni), Dunn by rank() with the tie correction.
const ReferenceRow kReference[] = {
#include "data/stats/post_hoc_reference.inc"
};

// Maps a reference method string to the engine call. For Tukey it derives the within-group sum of
// squares. For example, A = [1,2,3,4] and B = [2,4,6,8] have means 2.5 and 5, so ss = 5 + 20 = 25,
// n = 8, df = 6 and msWithin = 25/6. These are the arguments the two-group test passes.
std::vector<PairwiseComparisonResult> run(const std::string& method, const std::vector<NamedNumericGroup>& groups) {
    if (method == "tukey_hsd") {
        // msWithin and dfWithin of the classic one-way ANOVA.
        double ss = 0, n = 0;
        for (const auto& g : groups) {
            double mean = 0;
            for (double v : g.values) mean += v;
            // An empty group would divide by zero here; the shared datasets only hold groups with
            // at least two values.
            mean /= static_cast<double>(g.values.size());
            for (double v : g.values) ss += (v - mean) * (v - mean);
            n += static_cast<double>(g.values.size());
        }
        // dfWithin is the total case count minus the number of groups.
        const double df = n - static_cast<double>(groups.size());
        return GCE::tukeyHSD(groups, ss / df, df);
    }
    if (method == "games_howell") return GCE::gamesHowell(groups);
    if (method == "dunn") return GCE::dunnTest(groups);
    // The remaining methods are t-test names such as "holm_pairwise_t/pooled". The part before the
    // slash picks the adjustment, and only a suffix of exactly "pooled" selects the pooled
    // variance. Without a slash, npos + 1 wraps to 0, so the suffix is the whole name and Welch is
    // used.
    const auto slash = method.find('/');
    // Any prefix other than holm_pairwise_t falls to Bonferroni. The optional is dereferenced
    // unchecked, so both literals must be valid raw values.
    const auto adjustment = *fromRawValue<PostHocMethod>(method.substr(0, slash) == "holm_pairwise_t"
                                                             ? "holm_pairwise_t"
                                                             : "bonferroni_pairwise_t");
    return GCE::pairwiseTTests(groups, adjustment, method.substr(slash + 1) == "pooled");
}

// The tolerance is absolute for |expected| up to 1 and relative above it. For expected 250 and
// tolerance 1e-9, the allowed gap is 2.5e-7.
void expectNear(double actual, double expected, double tolerance, const std::string& what) {
    if (std::isnan(expected)) return;
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::abs(expected))) << what;
}

} // namespace

TEST(PostHocComparisons, MatchesRReferenceOnSharedDatasets) {
    // Rows of each (dataset, method) in the reference's order.
    std::map<std::pair<std::string, std::string>, std::vector<const ReferenceRow*>> expected;
    // Rows keep the array's order within each key because kReference is walked in order. The keys
    // themselves are visited in map order.
    for (const auto& row : kReference) expected[{row.dataset, row.method}].push_back(&row);
    // Seven method strings per dataset: tukey_hsd, games_howell, dunn, and the two adjustments
    // each with /pooled and /welch.
    ASSERT_EQ(expected.size(), datasets().size() * 7);

    for (const auto& [key, rows] : expected) {
        const auto& [datasetName, method] = key;
        const auto dataset = std::ranges::find_if(datasets(), [&](const Dataset& d) { return d.name == datasetName; });
        ASSERT_NE(dataset, datasets().end());
        const auto actual = run(method, dataset->groups);
        // Rows are compared by index, so the engine must list the same pairs in the reference's
        // order.
        ASSERT_EQ(actual.size(), rows.size()) << datasetName << " " << method;

        // The studentized range functions carry about 1e-7 accuracy; R's
        // TukeyHSD p values are checked to 1e-6, intervals to 1e-4.
        const bool range = method == "tukey_hsd" || method == "games_howell";
        // P values lie in [0, 1], so they are compared with an absolute tolerance rather than
        // through expectNear.
        const double pTol = range ? 1e-6 : 1e-9;
        const double intervalTol = range ? 1e-4 : 1e-9;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& e = *rows[r];
            const auto& a = actual[r];
            const std::string what = datasetName + " " + method + " " + e.groupA + "-" + e.groupB;
            EXPECT_EQ(a.groupA, e.groupA) << what;
            EXPECT_EQ(a.groupB, e.groupB) << what;
            expectNear(a.meanDifference, e.meanDifference, 1e-10, what + " difference");
            expectNear(a.standardError, e.standardError, 1e-10, what + " SE");
            expectNear(a.testStatistic, e.statistic, 1e-9, what + " statistic");
            EXPECT_NEAR(a.rawPValue, e.rawP, pTol) << what;
            EXPECT_NEAR(a.adjustedPValue, e.adjustedP, pTol) << what;
            if (std::isnan(e.df)) {
                EXPECT_FALSE(a.degreesOfFreedom) << what;
                EXPECT_FALSE(a.confidenceIntervalLower) << what;
                EXPECT_FALSE(a.confidenceIntervalUpper) << what;
            } else {
                // ASSERT ends this test on failure, which guards the dereferences below.
                ASSERT_TRUE(a.degreesOfFreedom && a.confidenceIntervalLower && a.confidenceIntervalUpper) << what;
                expectNear(*a.degreesOfFreedom, e.df, 1e-10, what + " df");
                expectNear(*a.confidenceIntervalLower, e.lower, intervalTol, what + " lower");
                expectNear(*a.confidenceIntervalUpper, e.upper, intervalTol, what + " upper");
            }
        }
    }
}

// Groups A = [1, 2, 3, 4] and B = [2, 4, 6, 8]: the values every procedure must give.
TEST(PostHocComparisons, TwoGroupExampleAcrossProcedures) {
    const std::vector<NamedNumericGroup> groups = {{"A", {1, 2, 3, 4}}, {"B", {2, 4, 6, 8}}};
    struct Case {
        const char* label;
        std::vector<PairwiseComparisonResult> rows;
        double se, statistic, df, p, effect, hedges;
        const char* sentence;
    };
    // Worked figures, all using msWithin 25/6. Pooled SE = sqrt(25/6 · (1/4 + 1/4)) = 1.4434 and t
    // = −2.5/1.4434 = −1.7321. Tukey's SE is that over sqrt(2), 1.0206, giving q = 2.4495. Welch
    // df = (0.4167 + 1.6667)² / ((0.4167² + 1.6667²)/3) = 4.4118. The effect −1.2247 is
    // −2.5/sqrt(25/6). Hedges multiplies it by 1 − 3/(4·df − 1): 0.8696 at df 6 and 0.8198 at df
    // 4.4118. Dunn's SE is sqrt((6 − 12/84) · 0.5) = 1.7113.
    const Case cases[] = {
        {"pooled Holm", GCE::pairwiseTTests(groups, PostHocMethod::holmPairwiseT, true), 1.4434, -1.7321, 6, 0.1340,
         -1.2247, -1.0650, "A and B do not differ after Holm pairwise t-tests adjustment."},
        {"Welch Holm", GCE::pairwiseTTests(groups, PostHocMethod::holmPairwiseT, false), 1.4434, -1.7321, 4.4118,
         0.1516, -1.2247, -1.0040, "A and B do not differ after Holm pairwise t-tests adjustment."},
        {"Tukey", GCE::tukeyHSD(groups, 25.0 / 6.0, 6), 1.0206, 2.4495, 6, 0.1340, -1.2247, -1.0650,
         "A and B do not differ after Tukey HSD adjustment."},
        {"Games-Howell", GCE::gamesHowell(groups), 1.0206, 2.4495, 4.4118, kNaN, -1.2247, -1.0040,
         "A and B do not differ after Games-Howell adjustment."},
        {"Dunn", GCE::dunnTest(groups), 1.7113, -1.4609, kNaN, 0.1441, kNaN, kNaN,
         "A and B do not differ after Dunn's test (Holm-adjusted)."},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.rows.size(), 1u) << c.label;
        const auto& row = c.rows[0];
        // Exact comparison. Dunn reports mean ranks: pooled ranks give A 1, 2.5, 4, 5.5 (mean
        // 3.25) and B 2.5, 5.5, 7, 8 (mean 5.75).
        EXPECT_EQ(row.meanDifference, std::string(c.label) == "Dunn" ? 3.25 - 5.75 : -2.5) << c.label;
        EXPECT_NEAR(row.standardError, c.se, 5e-5) << c.label;
        EXPECT_NEAR(row.testStatistic, c.statistic, 5e-5) << c.label;
        if (!std::isnan(c.p)) {
            EXPECT_NEAR(row.rawPValue, c.p, 5e-5) << c.label;
        }
        // With a single comparison, every adjustment leaves p unchanged, so exact equality is
        // required.
        EXPECT_EQ(row.adjustedPValue, row.rawPValue) << c.label; // one comparison
        if (std::isnan(c.df)) {
            EXPECT_FALSE(row.degreesOfFreedom || row.effectSize || row.hedgesG || row.confidenceIntervalLower) << c.label;
        } else {
            EXPECT_NEAR(*row.degreesOfFreedom, c.df, 5e-5) << c.label;
            EXPECT_NEAR(*row.effectSize, c.effect, 5e-5) << c.label;
            EXPECT_NEAR(*row.hedgesG, c.hedges, 5e-5) << c.label;
        }
        EXPECT_EQ(row.interpretation, c.sentence) << c.label;
    }
    // Pooled interval [-6.0318, 1.0318]; with two groups Tukey agrees with the pooled t-test.
    const auto& pooled = cases[0].rows[0];
    // −2.5 ± t(0.975, 6) · 1.4434 = −2.5 ± 3.5318.
    EXPECT_NEAR(*pooled.confidenceIntervalLower, -6.0318, 5e-5);
    EXPECT_NEAR(*pooled.confidenceIntervalUpper, 1.0318, 5e-5);
    const auto& tukey = cases[2].rows[0];
    // With two groups q = sqrt(2)·|t|, so Tukey's p and interval match the pooled t-test up to the
    // range functions' accuracy.
    EXPECT_NEAR(tukey.rawPValue, pooled.rawPValue, 1e-6);
    EXPECT_NEAR(*tukey.confidenceIntervalLower, *pooled.confidenceIntervalLower, 1e-4);
    EXPECT_NEAR(*tukey.confidenceIntervalUpper, *pooled.confidenceIntervalUpper, 1e-4);
    // The id joins both group names and the method's raw value with hyphens.
    EXPECT_EQ(cases[4].rows[0].id(), "A-B-dunn");
}

TEST(PostHocComparisons, AdjustHolmAndBonferroni) {
    struct Case {
        std::vector<double> p;
        PostHocMethod method;
        std::vector<double> expected;
    };
    // Holm sorts ascending and multiplies by 3, 2, 1, then takes a running maximum. For 0.01,
    // 0.03, 0.04 that gives 0.03, 0.06, 0.04, then 0.03, 0.06, 0.06, mapped back to input order.
    // In the NaN cases the count still includes the NaN: 0.001·3 and 0.2·2 under Holm, 0.2·3 under
    // Bonferroni. The tukeyHSD and dunn methods return the input unchanged.
    const Case cases[] = {
        {{0.01, 0.04, 0.03}, PostHocMethod::holmPairwiseT, {0.03, 0.06, 0.06}},
        {{0.01, 0.04, 0.03}, PostHocMethod::bonferroniPairwiseT, {0.03, 0.12, 0.09}},
        {{0.01, 0.04, 0.03}, PostHocMethod::tukeyHSD, {0.01, 0.04, 0.03}},
        {{0.01, 0.04, 0.03}, PostHocMethod::dunn, {0.01, 0.04, 0.03}},
        // Never above 1; a NaN adjusts to 1 and sorts last, so it does not lift the others.
        {{0.6, 0.5, kNaN}, PostHocMethod::holmPairwiseT, {1.0, 1.0, 1.0}},
        {{0.001, kNaN, 0.2}, PostHocMethod::holmPairwiseT, {0.003, 1.0, 0.4}},
        {{0.001, kNaN, 0.2}, PostHocMethod::bonferroniPairwiseT, {0.003, 1.0, 0.6}},
        // Equal p values keep their order: both get the value of the first step.
        {{0.02, 0.02, 0.5}, PostHocMethod::holmPairwiseT, {0.06, 0.06, 0.5}},
        {{}, PostHocMethod::holmPairwiseT, {}},
    };
    for (const auto& c : cases) {
        const auto adjusted = GCE::adjust(c.p, c.method);
        ASSERT_EQ(adjusted.size(), c.expected.size());
        for (std::size_t i = 0; i < adjusted.size(); ++i)
            EXPECT_NEAR(adjusted[i], c.expected[i], 1e-15) << rawValue(c.method) << " #" << i;
    }
}

// A pair its procedure cannot test, listed with NaN figures and its reason.
void expectUntested(const PairwiseComparisonResult& row, const std::string& reason) {
    // The row's id is attached to every failure reported inside this helper.
    SCOPED_TRACE(row.id());
    // On failure the ASSERT returns from this helper only, and the calling test continues.
    ASSERT_TRUE(row.untestedReason);
    EXPECT_EQ(*row.untestedReason, reason);
    EXPECT_TRUE(std::isnan(row.testStatistic));
    EXPECT_TRUE(std::isnan(row.rawPValue));
    EXPECT_TRUE(std::isnan(row.adjustedPValue));
    EXPECT_FALSE(row.degreesOfFreedom);
    EXPECT_FALSE(row.confidenceIntervalLower);
    EXPECT_EQ(row.interpretation, row.groupA + " and " + row.groupB + " were not compared: " + reason + ".");
}

TEST(PostHocComparisons, DegenerateInputGivesEmptyListsOrListsUntestedPairs) {
    using Groups = std::vector<NamedNumericGroup>;
    // Only A holds more than one value, so each procedure returns an empty list rather than
    // untested rows.
    const Groups oneKept = {{"A", {1, 2, 3}}, {"B", {5}}, {"C", {}}};
    EXPECT_TRUE(GCE::tukeyHSD(oneKept, 1, 10).empty());
    EXPECT_TRUE(GCE::gamesHowell(oneKept).empty());
    EXPECT_TRUE(GCE::dunnTest(oneKept).empty());
    EXPECT_TRUE(GCE::pairwiseTTests(oneKept, PostHocMethod::holmPairwiseT, true).empty());

    const Groups normal = {{"A", {1, 2, 3, 4}}, {"B", {2, 4, 6, 8}}};
    // Tukey also returns nothing when dfWithin is below 2 or msWithin is zero or NaN.
    EXPECT_TRUE(GCE::tukeyHSD(normal, 25.0 / 6.0, 1.5).empty());
    EXPECT_TRUE(GCE::tukeyHSD(normal, 0, 6).empty());
    EXPECT_TRUE(GCE::tukeyHSD(normal, kNaN, 6).empty());

    // One and the same constant: no pair can be tested, but each is listed.
    const Groups sameConstant = {{"A", {3, 3, 3}}, {"B", {3, 3}}};
    const std::string noVariation = "no variation within A and B for this test";
    for (const bool pooled : {true, false}) {
        const auto t = GCE::pairwiseTTests(sameConstant, PostHocMethod::bonferroniPairwiseT, pooled);
        ASSERT_EQ(t.size(), 1u);
        expectUntested(t[0], noVariation);
    }
    const auto sameDunn = GCE::dunnTest(sameConstant);
    ASSERT_EQ(sameDunn.size(), 1u);
    expectUntested(sameDunn[0], noVariation);
    // Five tied values all take rank 3, so both mean ranks are 3.
    EXPECT_EQ(sameDunn[0].meanDifference, 0.0); // mean ranks 3 and 3

    // Two different constants: the t-tests and Games-Howell cannot test the
    // pair; Dunn and Tukey (with a positive msWithin) can.
    const Groups twoConstants = {{"A", {1, 1, 1}}, {"B", {2, 2, 2}}};
    // Both group variances are zero, so the Welch standard error is zero.
    const auto welch = GCE::pairwiseTTests(twoConstants, PostHocMethod::holmPairwiseT, false);
    ASSERT_EQ(welch.size(), 1u);
    expectUntested(welch[0], noVariation);
    EXPECT_EQ(welch[0].meanDifference, -1.0);
    const auto gamesHowell = GCE::gamesHowell(twoConstants);
    ASSERT_EQ(gamesHowell.size(), 1u);
    expectUntested(gamesHowell[0], noVariation);
    const auto dunn = GCE::dunnTest(twoConstants);
    ASSERT_EQ(dunn.size(), 1u);
    // Pooled ranks are 2 for the three ones and 5 for the three twos, giving 2 − 5 = −3.
    EXPECT_EQ(dunn[0].meanDifference, -3.0);
    EXPECT_FALSE(dunn[0].untestedReason);
    // Tukey's SE comes from the caller's msWithin of 0.5, not from the constant groups.
    ASSERT_EQ(GCE::tukeyHSD(twoConstants, 0.5, 4).size(), 1u);

    // An untested pair keeps its place, and the Holm adjustment counts the
    // tested pairs only (R's p.adjust leaves NA out): A-C fails (both constant).
    const Groups withUntested = {{"A", {1, 1}}, {"B", {2, 5, 9}}, {"C", {4, 4}}};
    // A-C has zero variance in both groups. The pooled test can still use B's spread for the other
    // pairs.
    const auto t = GCE::pairwiseTTests(withUntested, PostHocMethod::holmPairwiseT, true);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].id(), "A-B-holm_pairwise_t");
    EXPECT_EQ(t[1].id(), "A-C-holm_pairwise_t");
    EXPECT_EQ(t[2].id(), "B-C-holm_pairwise_t");
    expectUntested(t[1], "no variation within A and C for this test");
    const double tested[] = {t[0].rawPValue, t[2].rawPValue};
    // Holm over only the two tested p values, with m = 2.
    const auto holm = GCE::adjust(tested, PostHocMethod::holmPairwiseT);
    EXPECT_EQ(t[0].adjustedPValue, holm[0]);
    EXPECT_EQ(t[2].adjustedPValue, holm[1]);
}

TEST(PostHocComparisons, PairOrderAndAdjustedSentences) {
    const std::vector<NamedNumericGroup> groups = {
        {"G1", {1, 2, 3}}, {"G2", {2, 3, 4}}, {"G3", {3, 4, 5, 6}}, {"G4", {9}}, {"G5", {10, 11, 12}}};
    // G4 holds a single value, so it appears in no pair, and four groups give six pairs.
    const auto rows = GCE::pairwiseTTests(groups, PostHocMethod::bonferroniPairwiseT, true);
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.groupA + "/" + row.groupB);
    EXPECT_EQ(ids, (std::vector<std::string>{"G1/G2", "G1/G3", "G1/G5", "G2/G3", "G2/G5", "G3/G5"}));
    for (const auto& row : rows) {
        // The Bonferroni factor is the six listed pairs, capped at 1.
        EXPECT_NEAR(row.adjustedPValue, std::min(1.0, row.rawPValue * 6), 1e-15);
        // The sentence says "differ" only when adjusted p is below 0.05.
        const bool differ = row.adjustedPValue < 0.05;
        EXPECT_EQ(row.interpretation, row.groupA + " and " + row.groupB + (differ ? " differ" : " do not differ") +
                                          " after Bonferroni pairwise t-tests adjustment.");
    }
    // G1 vs G2 (raw p 0.2879) no longer differs after adjustment; G1 vs G5 still does.
    EXPECT_FALSE(rows[0].adjustedPValue < 0.05);
    EXPECT_TRUE(rows[2].adjustedPValue < 0.05);
}

TEST(PostHocComparisons, WelchDegreesOfFreedomAtMostOneDropsHedgesG) {
    // Two values each, one group constant: Welch df = (a + b)^2 / (a^2 + b^2) = 1 exactly.
    const std::vector<NamedNumericGroup> groups = {{"Wide", {0, 100}}, {"Tight", {60, 60}}};
    const auto welch = GCE::pairwiseTTests(groups, PostHocMethod::holmPairwiseT, false);
    ASSERT_EQ(welch.size(), 1u);
    ASSERT_TRUE(welch[0].degreesOfFreedom);
    EXPECT_EQ(*welch[0].degreesOfFreedom, 1.0);
    EXPECT_FALSE(welch[0].hedgesG);
    ASSERT_TRUE(welch[0].effectSize);
    // Still the pooled standard deviation: sqrt((5000 + 0) / 2) = 50.
    EXPECT_DOUBLE_EQ(*welch[0].effectSize, -10.0 / 50.0);
    // Games-Howell cannot test such a pair (df below 2): both groups hold two values.
    const auto gamesHowell = GCE::gamesHowell(groups);
    ASSERT_EQ(gamesHowell.size(), 1u);
    // Groups of two give Games-Howell too few cases, and the pair is listed untested with the mean
    // difference 50 − 60.
    expectUntested(gamesHowell[0], "too few cases in Wide and Tight for this test");
    EXPECT_EQ(gamesHowell[0].meanDifference, -10.0);
    const auto pooled = GCE::pairwiseTTests(groups, PostHocMethod::holmPairwiseT, true);
    ASSERT_EQ(pooled.size(), 1u);
    // Pooled df is 4 − 2 = 2, where the Hedges factor 1 − 3/7 is defined.
    EXPECT_EQ(*pooled[0].degreesOfFreedom, 2.0);
    EXPECT_TRUE(pooled[0].hedgesG);
}

TEST(PostHocComparisons, ParallelPairsEqualSequential) {
    // 12 groups (66 pairs) of unequal sizes and spreads, fixed seed.
    std::mt19937_64 engine(20261212);
    std::normal_distribution<double> noise(0, 1);
    std::vector<NamedNumericGroup> groups;
    for (int g = 0; g < 12; ++g) {
        NamedNumericGroup group{"G" + std::to_string(g), {}};
        // Group sizes cycle from 5 to 11, means rise by 0.3 per group and spreads cycle from 1 to
        // 4. The fixed seed makes the data the same on every run.
        const int n = 5 + g % 7;
        for (int i = 0; i < n; ++i) group.values.push_back(10 + 0.3 * g + (1 + g % 4) * noise(engine));
        groups.push_back(std::move(group));
    }
    std::vector<PairwiseComparisonResult> gamesHowell, tukey;
    {
        // The reference results are computed inside a ThreadPool::ScopedSequential block.
        ThreadPool::ScopedSequential scope;
        gamesHowell = GCE::gamesHowell(groups);
        tukey = GCE::tukeyHSD(groups, 2.5, 90);
    }
    // 12 groups give 12·11/2 = 66 pairs.
    ASSERT_EQ(gamesHowell.size(), 66u);
    // Exact operator== comparison, so the default-mode run must give identical values in the same
    // pair order.
    EXPECT_EQ(GCE::gamesHowell(groups), gamesHowell);
    EXPECT_EQ(GCE::tukeyHSD(groups, 2.5, 90), tukey);
}
}  // namespace post_hoc_comparisons_tests
