// A group whose values are all one number has no variation, whatever the
// number: 3.3, 3.3, 3.3 is as flat as 3, 3, 3. Every test that leaves such a
// group out or divides by its variance (Welch, Brown-Forsythe, the t-tests,
// Games-Howell, Levene's tests, reliability's item check) decides it on the
// values, and the group's mean and variance are exactly its value and 0, as
// R's are. Values 0.1, 2.7, 3.3, 7.5 and 1e-8 (none but 7.5 a double exactly)
// in groups of 2, 3 and 50.
//
// Reference figures: data/stats/equal_decimals_reference.R (R 4.2), frozen in
// equal_decimals_reference.inc.
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/GroupComparisonOmnibus.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/stats/HomogeneityTests.hpp"
#include "VantrelCore/stats/PostHocComparisons.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace equal_values_tests {

namespace {

struct EqualGroupCase {
    double value;
    double size;
    std::vector<double> welchT;       // Welch t-test of U1 against the group: t, df, p
    std::vector<double> gamesHowell;  // pair (U1, group) among U1, U2 and the group: difference, q, df, p
    std::vector<double> levene;       // mean-centred: F, p
    std::vector<double> medianLevene; // median-centred: F, p
};

#include "data/stats/equal_decimals_reference.inc"

const std::vector<double> kU1 = {2.1, 3.4, 2.9, 3.8, 2.5, 3.1};
const std::vector<double> kU2 = {4.2, 1.7, 5.9, 3.3, 2.8, 6.4, 4.9};

void expectRelative(double actual, double expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

const PairwiseComparisonResult* pair(const std::vector<PairwiseComparisonResult>& rows, const std::string& a,
                                     const std::string& b) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
        return row.groupA == a && row.groupB == b;
    });
    return it == rows.end() ? nullptr : &*it;
}

} // namespace

TEST(EqualValues, AGroupOfOneDecimalHasNoVariationInEveryTest) {
    namespace GCE = GroupComparisonEngine;
    for (const EqualGroupCase& c : kEqualGroupCases) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.size);
        const std::vector<double> flat(static_cast<std::size_t>(c.size), c.value);
        // A second flat group of another decimal.
        const std::vector<double> other(static_cast<std::size_t>(c.size), c.value * 3 + 0.7);

        // Mean and variance exactly as R's.
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(flat);
        EXPECT_TRUE(moments.allEqual);
        EXPECT_EQ(moments.mean(), c.value);
        EXPECT_EQ(moments.sumOfSquares, 0.0);
        EXPECT_EQ(DescriptiveStatistics::mean(flat), c.value);
        EXPECT_EQ(DescriptiveStatistics::variance(flat, true), 0.0);
        const std::vector<std::optional<double>> present(flat.begin(), flat.end());
        const GroupSummary summary("Z", present);
        EXPECT_EQ(summary.standardDeviation, 0.0);
        EXPECT_EQ(summary.standardError, 0.0);

        // Welch and Brown-Forsythe leave the group out and test the others.
        const std::vector<NamedNumericGroup> groups = {{"U1", kU1}, {"U2", kU2}, {"Z", flat}};
        const std::vector<LeftOutGroup> leftOut = {{"Z", LeftOutReason::noVariation}};
        const auto welch = GCE::welchANOVA(groups);
        ASSERT_TRUE(welch);
        EXPECT_EQ(welch->groupsLeftOut, leftOut);
        expectRelative(welch->f, kWelchVarying[0], 1e-12, "Welch F");
        expectRelative(welch->dfDenominator, kWelchVarying[1], 1e-12, "Welch df");
        EXPECT_NEAR(welch->pValue, kWelchVarying[2], 1e-12);
        const auto brownForsythe = GCE::brownForsytheANOVA(groups);
        ASSERT_TRUE(brownForsythe);
        EXPECT_EQ(brownForsythe->groupsLeftOut, leftOut);
        expectRelative(brownForsythe->f, kBrownForsytheVarying[0], 1e-12, "Brown-Forsythe F");
        expectRelative(brownForsythe->dfDenominator, kBrownForsytheVarying[1], 1e-12, "Brown-Forsythe df");

        // The t-tests: against a group that varies, its spread alone; two flat
        // groups, or one, have nothing to test.
        const auto t = GroupComparisonTests::independentSamplesTTest(kU1, flat, false);
        ASSERT_TRUE(t);
        expectRelative(t->t, c.welchT[0], 1e-12, "t");
        expectRelative(t->degreesOfFreedom, c.welchT[1], 1e-12, "t df");
        EXPECT_NEAR(t->pValue, c.welchT[2], 1e-12);
        for (const bool equalVariances : {true, false})
            EXPECT_FALSE(GroupComparisonTests::independentSamplesTTest(flat, other, equalVariances));
        EXPECT_FALSE(GroupComparisonTests::oneSampleTTest(flat, 0));
        EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(flat, other));
        const std::vector<NamedNumericGroup> twoFlat = {{"U1", kU1}, {"Z", flat}, {"Y", other}};
        for (const bool equalVariances : {true, false}) {
            const auto rows = GCE::pairwiseTTests(twoFlat, PostHocMethod::holmPairwiseT, equalVariances);
            ASSERT_TRUE(pair(rows, "Z", "Y"));
            EXPECT_TRUE(pair(rows, "Z", "Y")->untestedReason);
        }

        // Games-Howell: a pair with one flat group is tested on the other's
        // spread, a pair of two flat groups is not tested.
        const auto gamesHowell = GCE::gamesHowell(groups);
        const PairwiseComparisonResult* row = pair(gamesHowell, "U1", "Z");
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->untestedReason);
        expectRelative(row->meanDifference, c.gamesHowell[0], 1e-12, "difference");
        expectRelative(row->testStatistic, c.gamesHowell[1], 1e-12, "q");
        expectRelative(*row->degreesOfFreedom, c.gamesHowell[2], 1e-12, "Games-Howell df");
        // R's ptukey is good to about 1e-6 at 5 degrees of freedom.
        EXPECT_NEAR(row->rawPValue, c.gamesHowell[3], 1e-6);
        const auto flatPairs = GCE::gamesHowell(twoFlat);
        const PairwiseComparisonResult* flatPair = pair(flatPairs, "Z", "Y");
        ASSERT_TRUE(flatPair);
        EXPECT_TRUE(flatPair->untestedReason);
        EXPECT_TRUE(std::isnan(flatPair->rawPValue));

        // Levene's tests: the flat group's deviations are all exactly 0.
        const std::vector<HomogeneityTestResult> homogeneity = GCE::homogeneityTests(groups);
        ASSERT_EQ(homogeneity.size(), 2u);
        expectRelative(homogeneity[0].statistic, c.levene[0], 1e-12, "Levene F");
        EXPECT_NEAR(homogeneity[0].pValue, c.levene[1], 1e-12);
        expectRelative(homogeneity[1].statistic, c.medianLevene[0], 1e-12, "Brown-Forsythe F");
        EXPECT_NEAR(homogeneity[1].pValue, c.medianLevene[1], 1e-12);
        // Flat groups alone give no homogeneity test at all.
        EXPECT_TRUE(GCE::homogeneityTests(std::vector<NamedNumericGroup>{{"Z", flat}, {"Y", other}}).empty());

        // The driver leads with the caution naming the group Welch's test left out.
        std::vector<std::string> labels;
        std::vector<std::optional<double>> outcome;
        for (const auto& group : groups)
            for (const double x : group.values) {
                labels.push_back(group.name);
                outcome.push_back(x);
            }
        const auto result = GCE::analyze("score", "unit", labels, outcome, "analysis-by-analysis deletion");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->selectedVariant, ANOVAVariant::welch);
        ASSERT_FALSE(result->warnings.empty());
        EXPECT_EQ(result->warnings.front().message,
                  "Z has no variation, so Welch's test cannot weigh it; it compares U1 and U2 only.");

        // Reliability: an item every case answered with the value.
        ItemMatrix matrix;
        for (std::size_t r = 0; r < flat.size(); ++r)
            matrix.push_back({1.0 + static_cast<double>(r % 5), 2.0 + static_cast<double>((r * 3 + 1) % 4), c.value});
        const ReliabilityResult reliability = ReliabilityAnalyzer::analyze(
            "Scale", {"Q1", "Q2", "Qz"}, matrix, ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 0.5);
        EXPECT_EQ(reliability.itemStatistics[2].mean, c.value);
        EXPECT_EQ(reliability.itemStatistics[2].standardDeviation, 0.0);
        EXPECT_FALSE(reliability.itemStatistics[2].correctedItemTotalCorrelation);
        if (reliability.alpha)
            EXPECT_NE(std::find_if(reliability.warnings.begin(), reliability.warnings.end(),
                                   [](const std::string& w) { return w.starts_with("Qz has no variation"); }),
                      reliability.warnings.end());
    }
}

// Differences equal as typed but not as doubles (each 0.3 a little off) have
// no variation: R refuses them as "essentially constant", and so do the
// t-tests; a difference moved by 1e-7 is tested as R tests it. Reference:
// data/stats/essentially_constant_reference.R (R 4.2).
TEST(EqualValues, TTestsRefuseDataThatAreEssentiallyConstant) {
    const std::vector<double> before = {1.2, 2.2, 3.2, 4.7, 0.9};
    for (const double shift : {0.0, 0.1}) {
        SCOPED_TRACE(shift);
        std::vector<double> after = {1.5, 2.5, 3.5, 5, 1.2};
        for (double& x : after) x += shift;
        EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(before, after));
    }
    const std::vector<double> differences = {1.5 - 1.2, 2.5 - 2.2, 3.5 - 3.2, 5 - 4.7, 1.2 - 0.9};
    EXPECT_FALSE(GroupComparisonTests::oneSampleTTest(differences, 0));
    const std::vector<double> sum = {0.3, 0.3, 0.3}, typed = {0.1 + 0.2, 0.3, 0.3};
    for (const bool equalVariances : {true, false})
        EXPECT_FALSE(GroupComparisonTests::independentSamplesTTest(sum, typed, equalVariances));

    const auto moved = GroupComparisonTests::pairedSamplesTTest(before, std::vector<double>{1.5, 2.5, 3.5, 5, 1.2000001});
    ASSERT_TRUE(moved);
    expectRelative(moved->t, 1.5000000982915314e+07, 1e-6, "t");
    EXPECT_EQ(moved->degreesOfFreedom, 4);
    expectRelative(moved->pValue, 1.1851848745354157e-28, 1e-5, "p");
}

// Values near 1e160 and as far apart have a variance beyond the range of a
// double: Welch's weight n / s² of the group is 0. R gives F = NaN; the test
// leaves the group out and names it, and its figures are R's without it.
// Reference: data/stats/overflowing_variance_reference.R (R 4.2).
TEST(EqualValues, AGroupWhoseVarianceOverflowsIsNamedAndLeftOut) {
    namespace GCE = GroupComparisonEngine;
    std::vector<double> huge = {1, -2, 3, -1, 2};
    for (double& x : huge) x *= 1e160;
    const std::vector<NamedNumericGroup> groups = {{"A", {1, 2, 3, 4, 6}}, {"B", {2, 4, 5, 6, 8}}, {"H", huge}};
    const auto welch = GCE::welchANOVA(groups);
    ASSERT_TRUE(welch);
    EXPECT_EQ(welch->groupsLeftOut, (std::vector<LeftOutGroup>{{"H", LeftOutReason::varianceOverflow}}));
    expectRelative(welch->f, 1.86206896551724110, 1e-12, "Welch F");
    expectRelative(welch->dfDenominator, 7.82527784957353312, 1e-12, "Welch df");
    EXPECT_NEAR(welch->pValue, 0.21033059061068932, 1e-12);

    std::vector<GroupSummary> summaries;
    for (const NamedNumericGroup& group : groups) {
        std::vector<std::optional<double>> values(group.values.begin(), group.values.end());
        summaries.emplace_back(group.name, values);
    }
    EXPECT_EQ(GCE::leftOutGroupsWarning(*welch, summaries),
              "H has a variance too large to hold, so Welch's test cannot weigh it; it compares A and B only.");
    const auto brownForsythe = GCE::brownForsytheANOVA(groups);
    ASSERT_TRUE(brownForsythe);
    EXPECT_EQ(GCE::leftOutGroupsWarning(*brownForsythe, summaries),
              "H has a variance too large to hold, so the Brown-Forsythe test cannot weigh it; it compares A and B "
              "only.");
}

// A variance a double holds is held even when its sum of squares would not
// be: the deviations are scaled by a power of two before they are squared.
// R (overflowing_variance_reference.R): var 9.6e307, Welch F 0.514324,
// df 4.45890, p 0.629526. Welch's figures do not depend on the values' scale
// either: random groups times 2^-480 … 2^508 give the figures of the groups
// as drawn.
TEST(EqualValues, AVarianceAtTheRangesEdgeIsHeld) {
    namespace GCE = GroupComparisonEngine;
    const std::vector<double> edge = {1.2e154, -1.2e154, 0, 0};
    EXPECT_EQ(DescriptiveStatistics::variance(edge, true), 9.6000000000000007e+307);
    const std::vector<NamedNumericGroup> groups = {
        {"a", edge}, {"b", {1e153, 2e153, 4e153}}, {"c", {-1e153, 5e152, 3e153}}};
    const auto welch = GCE::welchANOVA(groups);
    ASSERT_TRUE(welch);
    EXPECT_TRUE(welch->groupsLeftOut.empty());
    expectRelative(welch->f, 0.51432389555405955, 1e-12, "Welch F");
    expectRelative(welch->dfDenominator, 4.45889894151264787, 1e-12, "Welch df");
    EXPECT_NEAR(welch->pValue, 0.62952616773686720, 1e-12);

    std::mt19937_64 random(93);
    std::normal_distribution<double> normal(0, 1);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<NamedNumericGroup> drawn;
        for (const char* name : {"x", "y", "z"}) {
            std::vector<double> values(3 + static_cast<std::size_t>(trial % 4));
            for (double& v : values) v = normal(random) + (name[0] - 'x');
            drawn.push_back({name, values});
        }
        const auto plain = GCE::welchANOVA(drawn);
        ASSERT_TRUE(plain);
        for (const int exponent : {-480, 250, 505, 508}) {
            std::vector<NamedNumericGroup> scaled = drawn;
            for (auto& group : scaled)
                for (double& v : group.values) v = std::ldexp(v, exponent);
            const auto moved = GCE::welchANOVA(scaled);
            ASSERT_TRUE(moved) << exponent;
            EXPECT_TRUE(moved->groupsLeftOut.empty()) << exponent;
            expectRelative(moved->f, plain->f, 1e-13, ("F at 2^" + std::to_string(exponent)).c_str());
            expectRelative(moved->dfDenominator, plain->dfDenominator, 1e-13,
                           ("df at 2^" + std::to_string(exponent)).c_str());
        }
    }
}

} // namespace equal_values_tests
} // namespace vantrel
