/*
 * Tests the omnibus group comparisons: Welch and Brown-Forsythe ANOVA, Kruskal-Wallis, the pooled
 * mid-ranking and tie correction behind it, and the effect-size summary. Name/value lists become
 * NamedNumericGroup vectors through groupsOf and are passed to the GroupComparisonEngine
 * functions. Each of those returns an optional ANOVAResult, empty when too few usable groups
 * remain. effectSizes then combines a classic result, a Kruskal-Wallis result and a selected
 * result into eta, omega and epsilon squared plus one sentence. Reference tests join each fixed
 * dataset to its expected row by name. Other tests pin down which groups are left out and why,
 * stable tie order, NaN placement, and agreement between the parallel and one-thread runs.
 */
#include "VantrelCore/stats/GroupComparisonOmnibus.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Reference numbers: tests/data/stats/omnibus_reference.R on the datasets of
// tests/data/stats/group_datasets.R (R 4.2 oneway.test(var.equal = FALSE),
// kruskal.test and summary(aov()); Brown-Forsythe F* and its df from statsmodels
// anova_oneway(use_var = "bf") with p = pf(F, k - 1, df2, lower.tail = FALSE);
// eta, omega and epsilon squared by hand in R).

namespace vantrel {
namespace group_comparison_omnibus_tests {

namespace {

namespace GCE = GroupComparisonEngine;

// Used as an input value in the ranking and left-out tests, and as an effect index in the sentence
// cases.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Keeps the order of the list, which the tests rely on: left-out groups are reported in input
// order, and NaN ranks follow group order.
std::vector<NamedNumericGroup> groupsOf(std::vector<std::pair<std::string, std::vector<double>>> list) {
    std::vector<NamedNumericGroup> groups;
    for (auto& [name, values] : list) groups.push_back({name, values});
    return groups;
}

// Agreement to `digits` significant digits (absolute near zero).
void expectNear(double actual, double expected, double relative, const std::string& what) {
    // The tolerance scales with the expected value only above magnitude 1. For expected 27.8 and
    // relative 1e-11, the allowed error is 2.78e-10; for expected 0.0002, the floor of 1 makes it
    // a plain 1e-11.
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::abs(expected))) << what;
}

// name is the key datasetNamed matches against Reference::name, so every reference row needs a
// dataset with the same name.
struct Dataset {
    std::string name;
    std::vector<std::pair<std::string, std::vector<double>>> groups;
};

const std::vector<Dataset>& datasets() {
    // Built once on first use and returned by reference. The datasets come in pairs.
    // single_value_group differs from its _kept twin only by the one-value Solo group, and all
    // their reference figures are identical. constant_group differs from constant_group_varying by
    // Flat: Welch and F* agree between the two, but Kruskal-Wallis and the classic sums differ
    // because Flat stays in those.
    static const std::vector<Dataset> all = {
    {"balanced", {{"A", {4.1, 5.3, 6.2, 5.8, 4.9}}, {"B", {6.8, 7.4, 5.9, 8.1, 7.0}}, {"C", {5.2, 4.4, 6.0, 5.5, 4.7}}}},
    {"unbalanced", {{"North", {12.5, 14.1, 13.3}}, {"South", {15.2, 16.8, 14.9, 17.5, 16.1, 15.7}}, {"East", {11.9, 13.6, 12.2, 14.4}}, {"West", {13.8, 15.1, 12.7, 14.6, 16.3, 13.2, 15.9, 14.0}}}},
    {"unequal_variances", {{"Tight", {10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4}}, {"Medium", {11.5, 9.2, 12.8, 10.4, 13.1, 8.9}}, {"Wide", {4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4, 6.6, 14.9}}}},
    {"ties", {{"Low", {1, 2, 2, 3, 3, 3, 2, 1, 4, 2}}, {"Mid", {3, 3, 4, 2, 3, 4, 5, 3}}, {"High", {4, 5, 5, 4, 3, 5, 4, 5, 5}}}},
    {"eight_groups", {{"G1", {20.1, 22.4, 19.8, 21.5}}, {"G2", {23.2, 24.8, 22.1, 25.0, 23.9}}, {"G3", {18.7, 19.9, 17.6}}, {"G4", {21.0, 22.2, 20.4, 23.1, 21.8, 22.6}}, {"G5", {26.3, 24.9, 27.4, 25.8}}, {"G6", {19.5, 20.8, 18.9, 21.7, 20.2, 19.1, 22.0}}, {"G7", {24.0, 22.7, 23.5}}, {"G8", {21.9, 20.6, 22.8, 23.4, 21.2}}}},
    {"single_value_group", {{"A", {3.2, 4.5, 3.9, 5.1, 4.4}}, {"B", {6.1, 5.4, 6.8, 5.9}}, {"Solo", {9}}, {"C", {4.8, 5.6, 5.0, 6.3, 5.2, 4.9}}}},
    {"single_value_group_kept", {{"A", {3.2, 4.5, 3.9, 5.1, 4.4}}, {"B", {6.1, 5.4, 6.8, 5.9}}, {"C", {4.8, 5.6, 5.0, 6.3, 5.2, 4.9}}}},
    {"constant_group", {{"A", {2.5, 3.1, 2.8, 3.6}}, {"Flat", {4, 4, 4, 4, 4}}, {"B", {3.9, 4.6, 5.2, 4.1, 4.8}}}},
    {"constant_group_varying", {{"A", {2.5, 3.1, 2.8, 3.6}}, {"B", {3.9, 4.6, 5.2, 4.1, 4.8}}}},
    };
    return all;
}

// One row of expected figures per dataset, filled in the brace order of the table. welchDf1 (k -
// 1) also serves as the Brown-Forsythe numerator df, and aovDfWithin (N - k) as the Kruskal-Wallis
// denominator df.
struct Reference {
    std::string name;
    double welchF, welchDf1, welchDf2, welchP;
    double bfF, bfDf2, bfP, bfSsBetween, bfSsWithin;
    double kwH, kwDf, kwP, epsilonSquared;
    double aovSsBetween, aovSsWithin, aovDfBetween, aovDfWithin, etaSquared, omegaSquared;
};

// {name, welchF, welchDf1, welchDf2, welchP, bfF, bfDf2, bfP, bfSsBetween, bfSsWithin,
//  kwH, kwDf, kwP, epsilonSquared, aovSsBetween, aovSsWithin, aovDfBetween, aovDfWithin, etaSquared, omegaSquared}
const std::vector<Reference> references = {
    {"balanced", 8.6781580577124142, 2, 7.8804362569722537, 0.010192621768092953, 9.7626527050610932, 11.493575862005256, 0.0033277593245405078, 11.188000000000001, 1.1459999999999999, 7.9799999999999969, 2, 0.018499714119819273, 0.49833333333333307, 11.188000000000011, 6.8760000000000092, 2, 12, 0.61935341009743128, 0.53882062563717326},
    {"unbalanced", 7.7760148332271752, 3, 7.2798689956893243, 0.01144958984621975, 8.0831338591456046, 13.937584287392987, 0.0023027160721337081, 27.125833333333354, 3.3558560090702958, 11.058441558441558, 3, 0.011414021139884599, 0.47402597402597402, 27.125833333333333, 21.500833333333336, 3, 17, 0.55783863449410476, 0.46764689988553571},
    {"unequal_variances", 1.3466567795656226, 2, 8.6794794352236533, 0.30947797907912622, 1.1131987241675332, 10.124944033393282, 0.36559465149215864, 44.305000000000007, 39.799722222222222, 0.93026726138672333, 2, 0.62805117266811505, 0, 44.305, 593.01333333333332, 2, 21, 0.069517849530977463, 0},
    {"ties", 14.999759352773161, 2, 15.459505127857881, 0.00023943871941867233, 14.447278464370239, 22.55246193702472, 9.1460711240360967e-05, 21.802777777777784, 1.5091269841269841, 14.381899208140728, 2, 0.00075337337428683644, 0.51591246700586368, 21.80277777777777, 18.197222222222226, 2, 24, 0.54506944444444427, 0.49772398772117626},
    {"eight_groups", 12.791472223414116, 7, 10.77122942690406, 0.00019289681972362136, 17.435412905502407, 24.802920912865691, 3.902223641602804e-08, 145.55987001287008, 8.3485186615186553, 27.815687868319429, 7, 0.00023745869231209371, 0.71778234028687682, 145.55987001286999, 36.348238095238074, 7, 29, 0.80018351862778814, 0.74680629189953029},
    {"single_value_group", 8.294375010625469, 2, 7.2633008495025049, 0.013324345525735734, 9.9087528604119015, 10.729539394902586, 0.0036501637002461472, 7.6980000000000004, 0.77688888888888852, 9.0233333333333334, 2, 0.010980144676003402, 0.58527777777777779, 7.6979999999999915, 4.6379999999999955, 2, 12, 0.6240272373540855, 0.54431125957948501},
    {"single_value_group_kept", 8.294375010625469, 2, 7.2633008495025049, 0.013324345525735734, 9.9087528604119015, 10.729539394902586, 0.0036501637002461472, 7.6980000000000004, 0.77688888888888852, 9.0233333333333334, 2, 0.010980144676003402, 0.58527777777777779, 7.6979999999999915, 4.6379999999999955, 2, 12, 0.6240272373540855, 0.54431125957948501},
    {"constant_group", 20.927536231884037, 1, 6.8641585020847122, 0.0026918589513667507, 20.927536231884048, 6.8641585020847131, 0.0026918589513667437, 5.1342222222222187, 0.24533333333333343, 9.7126436781609176, 2, 0.0077790439100666325, 0.70114942528735613, 5.2120000000000006, 1.768, 2, 11, 0.74670487106017192, 0.68488058257371298},
    {"constant_group_varying", 20.927536231884037, 1, 6.8641585020847122, 0.0026918589513667507, 20.927536231884048, 6.8641585020847131, 0.0026918589513667437, 5.1342222222222187, 0.24533333333333343, 6, 1, 0.014305878435429647, 0.7142857142857143, 5.1342222222222249, 1.7680000000000022, 1, 7, 0.74385061171925293, 0.68229092716172068},
};

const Dataset& datasetNamed(const std::string& name) {
    for (const Dataset& d : datasets())
        if (d.name == name) return d;
    // Throwing fails the calling test, so a misspelt reference name cannot pass silently.
    throw std::logic_error("no dataset " + name);
}

// Wraps the engine call so tests can pass a braced list of values.
double tieCorrectionOf(const std::vector<double>& values) { return GCE::tieCorrection(values); }

// The example groups [1, 2, 3, 4] and [2, 4, 6, 8].
const std::vector<NamedNumericGroup> example = groupsOf({{"A", {1, 2, 3, 4}}, {"B", {2, 4, 6, 8}}});

// Classic result of `example`: ssBetween 12.5, ssWithin 25, df 1 and 6.
ANOVAResult exampleClassic() {
    // The arguments are variant, F, dfBetween, dfWithin, optional numerator and denominator df, p,
    // eta squared, ssBetween and ssWithin. The means are 2.5 and 5 with a grand mean of 3.75, so
    // ssBetween = 2 × 4 × 1.25² = 12.5 and ssWithin = 5 + 20 = 25. That gives F = 12.5 / (25 / 6)
    // = 3 and eta = 12.5 / 37.5 = 1/3.
    return ANOVAResult::make(ANOVAVariant::classicOneWay, 3.0, 1, 6, std::nullopt, std::nullopt, 0.1340, 1.0 / 3.0,
                             12.5, 25.0);
}

TEST(GroupComparisonOmnibusExample, WelchAndBrownForsytheOfTwoSmallGroups) {
    const std::optional<ANOVAResult> welch = GCE::welchANOVA(example);
    ASSERT_TRUE(welch);
    EXPECT_EQ(welch->variant, ANOVAVariant::welch);
    EXPECT_NEAR(welch->f, 3.0, 1e-12);
    // Variances are 5/3 and 20/3, so s²/n is 5/12 and 20/12. The Welch df is (25/12)² / ((5/12)² /
    // 3 + (20/12)² / 3) = 625 × 3 / 425 = 4.4118.
    EXPECT_NEAR(welch->dfDenominator, 4.4118, 5e-5);
    // dfWithin is the fractional df2 rounded to an integer (4.4118 to 4), the same llround the
    // reference tests apply.
    EXPECT_EQ(welch->dfWithin, 4);
    EXPECT_EQ(welch->dfBetween, 1);
    EXPECT_EQ(welch->dfNumerator, 1.0);
    // Welch reports no sums of squares and no eta squared; all three fields stay zero.
    EXPECT_EQ(welch->etaSquared, 0.0);
    EXPECT_EQ(welch->ssBetween, 0.0);
    EXPECT_EQ(welch->ssWithin, 0.0);
    // Two groups: Welch's F is the square of the Welch t (p 0.1516).
    EXPECT_NEAR(welch->pValue, 0.1516, 5e-5);

    const std::optional<ANOVAResult> bf = GCE::brownForsytheANOVA(example);
    ASSERT_TRUE(bf);
    EXPECT_EQ(bf->variant, ANOVAVariant::brownForsythe);
    EXPECT_NEAR(bf->f, 3.0, 1e-12);
    EXPECT_NEAR(bf->dfDenominator, 4.4118, 5e-5);
    EXPECT_EQ(bf->dfWithin, 4);
    EXPECT_EQ(bf->dfBetween, 1);
    EXPECT_EQ(bf->dfNumerator, 1.0);
    // F* uses the classic between sum (12.5). Its within sum is Σ(1 - nᵢ/N)sᵢ² = 0.5 × 5/3 + 0.5 ×
    // 20/3 = 25/6 = 4.1667, so F* = 12.5 / (25/6) = 3, matching Welch here.
    EXPECT_NEAR(bf->ssBetween, 12.5, 1e-12);
    EXPECT_NEAR(bf->ssWithin, 4.1667, 5e-5);
    EXPECT_EQ(bf->etaSquared, 0.0);
}

TEST(GroupComparisonOmnibusExample, KruskalWallisRanksAndEffectSizes) {
    std::vector<GroupObservation> pooled;
    // Pools every value with its group name, in group order, which the ranking keeps for equal
    // values.
    for (const NamedNumericGroup& g : example)
        for (double x : g.values) pooled.push_back({g.name, x});
    const std::vector<RankedObservation> ranked = GCE::rankedObservations(pooled);
    const std::vector<RankedObservation> expected = {
        {"A", 1, 1}, {"A", 2, 2.5}, {"B", 2, 2.5}, {"A", 3, 4}, {"A", 4, 5.5}, {"B", 4, 5.5}, {"B", 6, 7}, {"B", 8, 8}};
    EXPECT_EQ(ranked, expected);
    // The two runs of two (the 2s and the 4s) each add 2³ - 2 = 6, and N³ - N = 512 - 8 = 504.
    EXPECT_NEAR(tieCorrectionOf({1, 2, 3, 4, 2, 4, 6, 8}), 1.0 - 12.0 / 504.0, 1e-15);

    const std::optional<ANOVAResult> kw = GCE::kruskalWallis(example);
    ASSERT_TRUE(kw);
    EXPECT_EQ(kw->variant, ANOVAVariant::kruskalWallis);
    // Uncorrected H = 12 / 72 * (13^2 + 23^2) / 4 - 27 = 2.0833.
    EXPECT_NEAR(kw->f, (12.0 / 72.0 * (169.0 + 529.0) / 4.0 - 27.0) / (1.0 - 12.0 / 504.0), 1e-12);
    // Rank sums are 13 and 23. The uncorrected 2.0833 divided by 1 - 12/504 = 0.97619 gives
    // 2.1341.
    EXPECT_NEAR(kw->f, 2.1341, 5e-5);
    EXPECT_NEAR(kw->pValue, 0.144, 5e-4);
    // Epsilon squared is kept in etaSquared and equals (H - k + 1) / (N - k) = (2.1341 - 1) / 6 =
    // 0.1890.
    EXPECT_NEAR(kw->etaSquared, 0.1890, 5e-5);
    EXPECT_EQ(kw->dfBetween, 1);
    // The Kruskal-Wallis result carries the classic within df N - k = 8 - 2 = 6 as both dfWithin
    // and dfDenominator.
    EXPECT_EQ(kw->dfWithin, 6);
    EXPECT_EQ(kw->dfNumerator, 1.0);
    EXPECT_EQ(kw->dfDenominator, 6.0);

    // The classic result is passed both as the classic and as the selected one. Eta comes from it
    // and epsilon from kw.
    const EffectSizeResult effects = GCE::effectSizes(exampleClassic(), kw, exampleClassic());
    EXPECT_NEAR(*effects.etaSquared, 1.0 / 3.0, 1e-15);
    // Omega squared is (SSb - dfb × MSW) / (SST + MSW) = (12.5 - 25/6) / (37.5 + 25/6) = 8.3333 /
    // 41.6667 = 0.2.
    EXPECT_NEAR(*effects.omegaSquared, 0.2, 1e-12);
    EXPECT_NEAR(*effects.epsilonSquared, 0.1890, 5e-5);
    // The sentence follows the classic eta of 1/3, which is at or above 0.14.
    EXPECT_EQ(effects.interpretation,
              "The estimated effect appears large by conventional rules of thumb; context still matters.");
}

TEST(GroupComparisonOmnibusReference, WelchMatchesOnewayTest) {
    for (const Reference& r : references) {
        SCOPED_TRACE(r.name);
        const std::optional<ANOVAResult> welch = GCE::welchANOVA(groupsOf(datasetNamed(r.name).groups));
        ASSERT_TRUE(welch);
        // F and df2 must agree to 1e-11 relative, and p only to 1e-9.
        expectNear(welch->f, r.welchF, 1e-11, "F");
        expectNear(welch->dfDenominator, r.welchDf2, 1e-11, "df2");
        expectNear(welch->pValue, r.welchP, 1e-9, "p");
        EXPECT_EQ(welch->dfNumerator, r.welchDf1);
        // Both numerator df fields hold k - 1 of the groups that enter, not of all groups given.
        EXPECT_EQ(static_cast<double>(welch->dfBetween), r.welchDf1);
        EXPECT_EQ(welch->dfWithin, std::llround(r.welchDf2));
    }
}

TEST(GroupComparisonOmnibusReference, BrownForsytheMatchesStatsmodels) {
    for (const Reference& r : references) {
        SCOPED_TRACE(r.name);
        const std::optional<ANOVAResult> bf = GCE::brownForsytheANOVA(groupsOf(datasetNamed(r.name).groups));
        ASSERT_TRUE(bf);
        // For constant_group, F* and its df equal Welch's, since both leave Flat out and two
        // groups remain.
        expectNear(bf->f, r.bfF, 1e-11, "F*");
        expectNear(bf->dfDenominator, r.bfDf2, 1e-11, "df2");
        expectNear(bf->pValue, r.bfP, 1e-9, "p");
        expectNear(bf->ssBetween, r.bfSsBetween, 1e-11, "ssBetween");
        expectNear(bf->ssWithin, r.bfSsWithin, 1e-11, "ssWithin");
        // k - 1 numerator df (statsmodels reports an adjusted one instead).
        EXPECT_EQ(bf->dfNumerator, r.welchDf1);
        EXPECT_EQ(bf->dfWithin, std::llround(r.bfDf2));
    }
}

TEST(GroupComparisonOmnibusReference, KruskalWallisMatchesKruskalTest) {
    for (const Reference& r : references) {
        SCOPED_TRACE(r.name);
        // For unequal_variances, H = 0.93 gives (0.93 - 2) / 20 < 0, and the expected epsilon
        // squared there is 0, so the value is floored.
        const std::optional<ANOVAResult> kw = GCE::kruskalWallis(groupsOf(datasetNamed(r.name).groups));
        ASSERT_TRUE(kw);
        expectNear(kw->f, r.kwH, 1e-11, "H");
        expectNear(kw->pValue, r.kwP, 1e-9, "p");
        expectNear(kw->etaSquared, r.epsilonSquared, 1e-11, "epsilon squared");
        EXPECT_EQ(static_cast<double>(kw->dfBetween), r.kwDf);
        EXPECT_EQ(kw->dfNumerator, r.kwDf);
        // With Flat kept in constant_group, this is 14 values - 3 groups = 11, the same as the
        // classic within df.
        EXPECT_EQ(static_cast<double>(kw->dfWithin), r.aovDfWithin);
        EXPECT_EQ(kw->dfDenominator, r.aovDfWithin);
    }
}

TEST(GroupComparisonOmnibusReference, EffectSizesMatchHandComputation) {
    for (const Reference& r : references) {
        SCOPED_TRACE(r.name);
        // The classic result is built from the reference sums. Its F and p are zero because
        // effectSizes does not read them here.
        const ANOVAResult classic = ANOVAResult::make(
            ANOVAVariant::classicOneWay, 0, static_cast<std::int64_t>(r.aovDfBetween),
            static_cast<std::int64_t>(r.aovDfWithin), std::nullopt, std::nullopt, 0, r.etaSquared, r.aovSsBetween,
            r.aovSsWithin);
        const std::optional<ANOVAResult> kw = GCE::kruskalWallis(groupsOf(datasetNamed(r.name).groups));
        const EffectSizeResult effects = GCE::effectSizes(classic, kw, classic);
        ASSERT_TRUE(effects.etaSquared && effects.omegaSquared && effects.epsilonSquared);
        // Exact equality: eta squared is passed through from the classic result, not recomputed
        // from the sums.
        EXPECT_EQ(*effects.etaSquared, r.etaSquared);
        expectNear(*effects.omegaSquared, r.omegaSquared, 1e-12, "omega squared");
        expectNear(*effects.epsilonSquared, r.epsilonSquared, 1e-11, "epsilon squared");
        // Only the unequal-variances data has an eta squared below 0.14 (0.0695).
        EXPECT_EQ(effects.interpretation,
                  r.name == "unequal_variances"
                      ? "The estimated effect appears moderate; context matters."
                      : "The estimated effect appears large by conventional rules of thumb; context still matters.");
    }
}

TEST(GroupComparisonOmnibusGroups, GroupsThatCannotEnterAreLeftOut) {
    // A constant group leaves Welch and F* but stays in Kruskal-Wallis; when it
    // leaves a single varying group only Kruskal-Wallis runs.
    const auto flatAndOne = groupsOf({{"A", {1, 2, 3}}, {"Flat", {5, 5, 5}}});
    // Flat leaves Welch and F*, and a single group cannot be compared, so no result is returned.
    EXPECT_FALSE(GCE::welchANOVA(flatAndOne));
    EXPECT_FALSE(GCE::brownForsytheANOVA(flatAndOne));
    const std::optional<ANOVAResult> kw = GCE::kruskalWallis(flatAndOne);
    ASSERT_TRUE(kw);
    EXPECT_EQ(kw->dfBetween, 1);
    // Both groups stay in Kruskal-Wallis: dfBetween is 2 - 1 and dfWithin is 6 - 2.
    EXPECT_EQ(kw->dfWithin, 4);

    // Every group constant, or fewer than two groups with two values.
    for (const auto& groups : {groupsOf({{"A", {1, 1}}, {"B", {2, 2}}}), groupsOf({{"A", {5}}, {"B", {1, 2, 3}}}),
                               groupsOf({{"A", {}}, {"B", {1, 2}}}), groupsOf({})}) {
        EXPECT_FALSE(GCE::welchANOVA(groups));
        EXPECT_FALSE(GCE::brownForsytheANOVA(groups));
    }
    // Two constant groups still rank, (1, 1) against (2, 2), so Kruskal-Wallis gives a result
    // where Welch and F* give none.
    EXPECT_TRUE(GCE::kruskalWallis(groupsOf({{"A", {1, 1}}, {"B", {2, 2}}})));
    // A group of one value plus one other group gives no Kruskal-Wallis result.
    EXPECT_FALSE(GCE::kruskalWallis(groupsOf({{"A", {5}}, {"B", {1, 2, 3}}})));
    EXPECT_FALSE(GCE::kruskalWallis(groupsOf({})));

    // A value that is not finite makes its group's variance NaN: the group is
    // left out rather than turning the statistics into NaN.
    const auto withInfinity = groupsOf({{"A", {1, 2, 3}}, {"B", {2, inf, 4}}, {"C", {4, 6, 7}}});
    const auto withoutB = groupsOf({{"A", {1, 2, 3}}, {"C", {4, 6, 7}}});
    const std::vector<LeftOutGroup> b = {{"B", LeftOutReason::notFinite}};
    // Both functions share one signature, so the same checks run on each through a function
    // pointer.
    for (auto test : {&GCE::welchANOVA, &GCE::brownForsytheANOVA}) {
        std::optional<ANOVAResult> left = test(withInfinity);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->groupsLeftOut, b);
        // With the left-out list cleared, the result must equal the one on A and C alone, so B
        // contributes nothing to any figure.
        left->groupsLeftOut.clear();
        EXPECT_EQ(left, test(withoutB));
    }
    // B's NaN removes it as well, leaving only A, so there is nothing to compare.
    EXPECT_FALSE(GCE::welchANOVA(groupsOf({{"A", {1, 2, 3}}, {"B", {nan, 1, 2}}})));
}

TEST(GroupComparisonOmnibusGroups, GroupsWelchCannotWeighAreNamedWithWhy) {
    // data/stats/welch_left_out_reference.R: with C (no variation, so an
    // infinite weight n / s²) R's oneway.test gives NaN; on A and B alone
    // F(1, 7.7111) = 3.9032, p = 0.0850, which is what Welch's test reports,
    // naming C.
    const auto withFlat = groupsOf({{"A", {1, 2, 3, 4, 5}}, {"B", {3, 4, 5, 6, 8}}, {"C", {7, 7, 7}}});
    const std::optional<ANOVAResult> welch = GCE::welchANOVA(withFlat);
    ASSERT_TRUE(welch);
    expectNear(welch->f, 3.90322580645161, 1e-12, "F");
    expectNear(welch->dfDenominator, 7.7111334002006, 1e-12, "df2");
    expectNear(welch->pValue, 0.0849560662972433, 1e-9, "p");
    EXPECT_EQ(welch->dfBetween, 1);
    // F* leaves out the same group, with the same reason, as Welch.
    const std::vector<LeftOutGroup> flat = {{"C", LeftOutReason::noVariation}};
    EXPECT_EQ(welch->groupsLeftOut, flat);
    const std::optional<ANOVAResult> bf = GCE::brownForsytheANOVA(withFlat);
    ASSERT_TRUE(bf);
    EXPECT_EQ(bf->groupsLeftOut, flat);

    // Every reason, in input order; the figures are those of the groups that enter.
    const auto mixed = groupsOf({{"One", {4}}, {"A", {1, 2, 3, 4, 5}}, {"Inf", {2, inf, 4}},
                                 {"Flat", {3, 3}}, {"B", {3, 4, 5, 6, 8}}});
    // One has a single value, Inf has a non-finite value, and Flat has equal values. The list
    // keeps the order of the input, not the order of the reasons.
    const std::vector<LeftOutGroup> named = {{"One", LeftOutReason::tooFewValues},
                                             {"Inf", LeftOutReason::notFinite},
                                             {"Flat", LeftOutReason::noVariation}};
    for (auto test : {&GCE::welchANOVA, &GCE::brownForsytheANOVA}) {
        std::optional<ANOVAResult> result = test(mixed);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->groupsLeftOut, named);
        result->groupsLeftOut.clear();
        EXPECT_EQ(result, test(groupsOf({{"A", {1, 2, 3, 4, 5}}, {"B", {3, 4, 5, 6, 8}}})));
    }
    // Groups that all vary, and the tests that weigh every group, name none.
    EXPECT_TRUE(GCE::welchANOVA(example)->groupsLeftOut.empty());
    // Flat C stays in Kruskal-Wallis, so nothing is named there.
    EXPECT_TRUE(GCE::kruskalWallis(withFlat)->groupsLeftOut.empty());
}

TEST(GroupComparisonOmnibusGroups, AllValuesEqualGiveUncorrectedZeroH) {
    // A single run of 5 gives 1 - (125 - 5) / (125 - 5) = 0. Dividing by it would turn H into NaN,
    // so H is expected to be the uncorrected 0 instead.
    EXPECT_EQ(tieCorrectionOf({3, 3, 3, 3, 3}), 0.0);
    const std::optional<ANOVAResult> kw = GCE::kruskalWallis(groupsOf({{"A", {3, 3}}, {"B", {3, 3, 3}}}));
    ASSERT_TRUE(kw);
    EXPECT_EQ(kw->f, 0.0);
    // With H = 0, p is exactly 1, and epsilon squared (0 - 1) / 3 is floored to 0.
    EXPECT_EQ(kw->pValue, 1.0);
    EXPECT_EQ(kw->etaSquared, 0.0);
}

TEST(GroupComparisonOmnibusRanks, StableOrderAndMidRanks) {
    struct Case {
        std::string name;
        std::vector<GroupObservation> input;
        std::vector<RankedObservation> expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"equal values keep input order",
         {{"B", 5}, {"A", 5}, {"C", 1}, {"A", 5}},
         {{"C", 1, 1}, {"B", 5, 3}, {"A", 5, 3}, {"A", 5, 3}}},
        {"signed zeros tie", {{"A", 0.0}, {"B", -0.0}, {"C", -1}}, {{"C", -1, 1}, {"A", 0.0, 2.5}, {"B", -0.0, 2.5}}},
        {"runs at both ends",
         {{"A", 9}, {"B", 1}, {"C", 9}, {"D", 1}, {"E", 4}},
         {{"B", 1, 1.5}, {"D", 1, 1.5}, {"E", 4, 3}, {"A", 9, 4.5}, {"C", 9, 4.5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(GCE::rankedObservations(c.input), c.expected) << c.name;

    // Long enough that an unstable sort would reorder ties: 60 observations of
    // the values 2, 1, 0, 2, 1, 0, ... named by position.
    std::vector<GroupObservation> many;
    // Value 2 - i % 3 cycles 2, 1, 0. The 0s sit at positions 2, 5, ..., 59 and take ranks 1 to
    // 20, with mid-rank 10.5; the 1s average 30.5 and the 2s 50.5.
    for (int i = 0; i < 60; ++i) many.push_back({std::to_string(i), static_cast<double>(2 - i % 3)});
    const std::vector<RankedObservation> ranked = GCE::rankedObservations(many);
    ASSERT_EQ(ranked.size(), 60u);
    for (std::size_t p = 0; p < 60; ++p) {
        const std::size_t run = p / 20; // value 0, then 1, then 2
        // For p = 0 (run 0) the expected position is 2; for p = 20 (run 1) it is 1; for p = 41
        // (run 2) it is 0 + 3 = 3. This holds only if equal values keep input order.
        const std::size_t expectedPosition = 2 - run + 3 * (p % 20);
        EXPECT_EQ(ranked[p].group, std::to_string(expectedPosition)) << p;
        EXPECT_EQ(ranked[p].rank, 20.0 * static_cast<double>(run) + 10.5) << p;
    }

    // NaN ranks after every number, each on its own.
    const std::vector<RankedObservation> withNaN =
        GCE::rankedObservations(std::vector<GroupObservation>{{"A", nan}, {"B", 2}, {"C", nan}, {"D", 1}});
    ASSERT_EQ(withNaN.size(), 4u);
    EXPECT_EQ(withNaN[0].group, "D");
    EXPECT_EQ(withNaN[1].group, "B");
    EXPECT_EQ(withNaN[2].group, "A");
    // The two NaNs get distinct ranks 3 and 4 rather than a shared 3.5, and A's comes first
    // because A comes first in the input.
    EXPECT_EQ(withNaN[2].rank, 3.0);
    EXPECT_EQ(withNaN[3].group, "C");
    EXPECT_EQ(withNaN[3].rank, 4.0);
}

// Each group's values are ranked among all groups' values: ties across
// groups share their mid-rank, and NaNs rank after every number, each on its
// own, in group order (A's NaN 5, B's 6): rank sums 8.5 and 12.5, one run of 2.
TEST(GroupComparisonOmnibusRanks, KruskalWallisRanksTiesAndNaNsAcrossGroups) {
    const std::optional<ANOVAResult> kw = GCE::kruskalWallis(groupsOf({{"A", {2, nan, 1}}, {"B", {nan, 3, 2}}}));
    ASSERT_TRUE(kw);
    // N counts the NaNs, giving 6 rather than 4, so 12/42 and 3 × 7 = 21 are used. The correction
    // has only the one run of 2s (6/210), because the two NaNs are not treated as a tie.
    const double h = (12.0 / 42.0 * (8.5 * 8.5 / 3 + 12.5 * 12.5 / 3) - 21.0) / (1.0 - 6.0 / 210.0);
    EXPECT_NEAR(kw->f, h, 1e-13);
}

// Many values in an odd number of groups, long runs of ties across groups,
// NaNs in two groups and one group of distinct values: H agrees with the
// ranks of one stable sort of all values pooled, and with itself on one thread.
TEST(GroupComparisonOmnibusRanks, KruskalWallisOfManyValuesAgreesWithOnePooledSort) {
    // A fixed seed makes the data, and so the expected H, the same on every run.
    std::mt19937_64 engine(5);
    std::uniform_int_distribution<int> level(0, 40);
    std::normal_distribution<double> normal(20, 8);
    std::vector<std::pair<std::string, std::vector<double>>> list;
    for (int g = 0; g < 5; ++g) {
        std::vector<double> values;
        // Group sizes are 20 000 + 9 000g, so 20 000 to 56 000 values and 190 000 in all.
        for (int i = 0; i < 20'000 + 9'000 * g; ++i)
            values.push_back(g == 4 ? normal(engine) : (g % 2 == 1 && i % 997 == 0) ? nan : level(engine) + g % 3);
        list.emplace_back("G" + std::to_string(g), std::move(values));
    }
    const std::vector<NamedNumericGroup> groups = groupsOf(list);

    std::vector<GroupObservation> pooled;
    std::vector<double> all;
    for (const NamedNumericGroup& group : groups)
        for (double x : group.values) {
            pooled.push_back({group.name, x});
            all.push_back(x);
        }
    std::map<std::string, double> rankSums;
    // Rank sums come from one call on all values pooled, the reference against which the engine's
    // own per-group ranking is checked.
    for (const RankedObservation& o : GCE::rankedObservations(pooled)) rankSums[o.group] += o.rank;
    const double n = static_cast<double>(all.size());
    double squares = 0;
    for (const NamedNumericGroup& group : groups)
        squares += rankSums[group.name] * rankSums[group.name] / static_cast<double>(group.values.size());
    // This is the tie-corrected H written out, with n including the NaN values.
    const double h = (12.0 / (n * (n + 1.0)) * squares - 3.0 * (n + 1.0)) / GCE::tieCorrection(all);

    const std::optional<ANOVAResult> kw = GCE::kruskalWallis(groups);
    ASSERT_TRUE(kw);
    // The tolerance is relative to H, since H is large here.
    EXPECT_NEAR(kw->f, h, 1e-9 * h);
    ThreadPool::ScopedSequential oneThread;
    // EXPECT_EQ compares the whole optional result exactly, so the run made while oneThread is in
    // scope must give bit-identical figures.
    EXPECT_EQ(GCE::kruskalWallis(groups), kw);
}

TEST(GroupComparisonOmnibusRanks, TieCorrection) {
    EXPECT_EQ(tieCorrectionOf({}), 1.0);
    // One value, or values that are all distinct, have no run to correct, giving 1; an empty list
    // gives 1 as well.
    EXPECT_EQ(tieCorrectionOf({7}), 1.0);
    EXPECT_EQ(tieCorrectionOf({1, 2, 3}), 1.0);
    // Runs of 3 and 2 among 6: 1 - (24 + 6) / 210.
    EXPECT_NEAR(tieCorrectionOf({2, 5, 2, 5, 2, 9}), 1.0 - 30.0 / 210.0, 1e-15);
}

TEST(GroupComparisonOmnibusEffectSizes, SentenceBoundaries) {
    struct Case {
        double index;
        std::string sentence;
    };
    const std::string verySmall = "The estimated effect appears very small; context matters.";
    const std::string small = "The estimated effect appears small; context matters.";
    const std::string moderate = "The estimated effect appears moderate; context matters.";
    const std::string large = "The estimated effect appears large by conventional rules of thumb; context still matters.";
    // Each boundary belongs to the higher band: 0.01 is small, 0.06 moderate and 0.14 large. The
    // NaN case requires the large sentence.
    const std::vector<Case> cases = {{0, verySmall},      {0.0099, verySmall}, {0.01, small}, {0.0599, small},
                                     {0.06, moderate},   {0.0999, moderate},  {0.1399, moderate},
                                     {0.14, large},      {0.9, large},        {nan, large}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The index comes from the Kruskal-Wallis epsilon squared when there is no classic result...
        const ANOVAResult kw = ANOVAResult::make(ANOVAVariant::kruskalWallis, 1, 1, 6, std::nullopt, std::nullopt,
                                                 0.5, c.index, 0, 0);
        EXPECT_EQ(GCE::effectSizes(std::nullopt, kw, kw).interpretation, c.sentence);
        // ... and from the selected result when neither exists.
        const ANOVAResult selected = ANOVAResult::make(ANOVAVariant::welch, 1, 1, 6, std::nullopt, std::nullopt,
                                                       0.5, c.index, 0, 0);
        EXPECT_EQ(GCE::effectSizes(std::nullopt, std::nullopt, selected).interpretation, c.sentence);
    }
    // A classic result's eta squared takes precedence over epsilon squared.
    const ANOVAResult kwLarge =
        ANOVAResult::make(ANOVAVariant::kruskalWallis, 1, 1, 6, std::nullopt, std::nullopt, 0.5, 0.5, 0, 0);
    const ANOVAResult classicSmall =
        ANOVAResult::make(ANOVAVariant::classicOneWay, 1, 1, 6, std::nullopt, std::nullopt, 0.5, 0.02, 0.2, 9.8);
    // The classic eta of 0.02 gives small, even though the Kruskal-Wallis index of 0.5 alone would
    // give large.
    EXPECT_EQ(GCE::effectSizes(classicSmall, kwLarge, classicSmall).interpretation, small);
}

TEST(GroupComparisonOmnibusEffectSizes, AbsentAndFlooredValues) {
    const ANOVAResult welch =
        ANOVAResult::make(ANOVAVariant::welch, 3, 1, 4, 1.0, 4.4118, 0.15, 0, 0, 0);
    // With only a Welch result, all three effect sizes are absent. The sentence comes from Welch's
    // etaSquared of 0, which is very small.
    const EffectSizeResult none = GCE::effectSizes(std::nullopt, std::nullopt, welch);
    EXPECT_EQ(none, (EffectSizeResult{std::nullopt, std::nullopt, std::nullopt,
                                      "The estimated effect appears very small; context matters."}));

    // No sums of squares: eta squared reported, omega squared absent.
    const ANOVAResult empty =
        ANOVAResult::make(ANOVAVariant::classicOneWay, 0, 1, 6, std::nullopt, std::nullopt, 1, 0, 0, 0);
    const EffectSizeResult noSums = GCE::effectSizes(empty, std::nullopt, empty);
    EXPECT_EQ(noSums.etaSquared, 0.0);
    // With both sums zero, SST + MSW is 0, so omega squared has no denominator and is left absent.
    EXPECT_FALSE(noSums.omegaSquared);

    // SSb below dfb x MSW gives a negative omega squared, reported as 0
    // (R: (1 - 2 * 99/20) / (100 + 99/20) < 0).
    const ANOVAResult weak =
        ANOVAResult::make(ANOVAVariant::classicOneWay, 0, 2, 20, std::nullopt, std::nullopt, 1, 0.01, 1, 99);
    // MSW = 99 / 20 = 4.95, so SSb - dfb × MSW = 1 - 9.9 = -8.9. The negative omega is reported as
    // 0.
    EXPECT_EQ(GCE::effectSizes(weak, std::nullopt, weak).omegaSquared, 0.0);
}

} // namespace
}  // namespace group_comparison_omnibus_tests
} // namespace vantrel
