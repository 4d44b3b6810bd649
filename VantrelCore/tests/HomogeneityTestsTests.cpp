// Levene's test (mean centre) and its Brown-Forsythe form (median centre).
#include "VantrelCore/stats/HomogeneityTests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace homogeneity_tests_tests {
using namespace vantrel;
using GroupComparisonEngine::homogeneityTests;
using GroupComparisonEngine::leveneTest;

namespace {

// Labels follow position, so the first list becomes G1 and the third G3; values are passed through
// unchanged.
std::vector<NamedNumericGroup> named(const std::vector<std::vector<double>>& lists) {
    std::vector<NamedNumericGroup> groups;
    for (std::size_t i = 0; i < lists.size(); ++i) groups.push_back({"G" + std::to_string(i + 1), lists[i]});
    return groups;
}

// The datasets of tests/data/stats/group_datasets.R (plus two of
// homogeneity_reference.R), groups in the same order.
const std::vector<std::vector<double>> kBalanced = {
    {4.1, 5.3, 6.2, 5.8, 4.9}, {6.8, 7.4, 5.9, 8.1, 7.0}, {5.2, 4.4, 6.0, 5.5, 4.7}};
// Group sizes 3, 6, 4 and 8 give 21 values in 4 groups, which is where df1 = 3 and df2 = 21 - 4 =
// 17 in the reference rows come from.
const std::vector<std::vector<double>> kUnbalanced = {{12.5, 14.1, 13.3},
                                                      {15.2, 16.8, 14.9, 17.5, 16.1, 15.7},
                                                      {11.9, 13.6, 12.2, 14.4},
                                                      {13.8, 15.1, 12.7, 14.6, 16.3, 13.2, 15.9, 14.0}};
// The first group stays within 0.3 of 10 while the last runs from 1.3 to 25.1, so this set is the
// one whose p falls far below .05.
const std::vector<std::vector<double>> kUnequalVariances = {
    {10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4},
    {11.5, 9.2, 12.8, 10.4, 13.1, 8.9},
    {4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4, 6.6, 14.9}};
// Heavy ties make many median-centred deviations exactly zero, which is why the two centres give F
// = 0.248 and 0.097 here.
const std::vector<std::vector<double>> kTies = {
    {1, 2, 2, 3, 3, 3, 2, 1, 4, 2}, {3, 3, 4, 2, 3, 4, 5, 3}, {4, 5, 5, 4, 3, 5, 4, 5, 5}};
// Eight groups holding 37 values in all give df1 = 7 and df2 = 29.
const std::vector<std::vector<double>> kEightGroups = {
    {20.1, 22.4, 19.8, 21.5}, {23.2, 24.8, 22.1, 25.0, 23.9}, {18.7, 19.9, 17.6},
    {21.0, 22.2, 20.4, 23.1, 21.8, 22.6}, {26.3, 24.9, 27.4, 25.8}, {19.5, 20.8, 18.9, 21.7, 20.2, 19.1, 22.0},
    {24.0, 22.7, 23.5}, {21.9, 20.6, 22.8, 23.4, 21.2}};
// The single value (9.0) is left out by the test; R ran on the other three.
const std::vector<std::vector<double>> kSingleValueGroup = {
    {3.2, 4.5, 3.9, 5.1, 4.4}, {6.1, 5.4, 6.8, 5.9}, {9.0}, {4.8, 5.6, 5.0, 6.3, 5.2, 4.9}};
// Medians equal means here (2.5 and 5), so both centres give deviations {1.5, .5, .5, 1.5} and {3,
// 1, 1, 3} with group means 1 and 2; SSB = 4(0.25) + 4(0.25) = 2 over df1 = 1, SSW = 1 + 4 = 5
// over df2 = 6, so F = 2 / (5/6) = 2.4.
const std::vector<std::vector<double>> kSpecExample = {{1, 2, 3, 4}, {2, 4, 6, 8}};
// One group stays within 0.2 of 5 and the other spans 0.4 to 10.1, which pushes p down to about
// 3e-07.
const std::vector<std::vector<double>> kSpread = {{5.0, 5.1, 4.9, 5.2, 4.8, 5.0, 5.1, 4.9},
                                                  {1.0, 9.5, 3.2, 8.8, 0.4, 10.1, 2.6, 7.7}};

// One row of expected output: a label for the trace, a pointer to one of the group lists above,
// the centre, and R's F, both degrees of freedom and p.
struct Reference {
    const char* dataset;
    const std::vector<std::vector<double>>* groups;
    LeveneCenter center;
    double statistic;
    double df1;
    double df2;
    double pValue;
};

// From tests/data/stats/homogeneity_reference.R (R 4.2):
// anova(lm(abs(y - ave(y, g, FUN = mean | median)) ~ g)), which is what
// car::leveneTest(y ~ g, center = mean | median) computes.
const Reference kReferences[] = {
    {"balanced", &kBalanced, LeveneCenter::mean, 0.10072667098352421, 2, 12, 0.90493647828875923},
    {"balanced", &kBalanced, LeveneCenter::median, 0.094117647058823792, 2, 12, 0.91084084623906902},
    {"unbalanced", &kUnbalanced, LeveneCenter::mean, 0.73853944562899698, 3, 17, 0.54349394447921573},
    {"unbalanced", &kUnbalanced, LeveneCenter::median, 0.68953738264902087, 3, 17, 0.57082763733627118},
    {"unequal_variances", &kUnequalVariances, LeveneCenter::mean, 14.953202829020395, 2, 21, 9.1662571817824337e-05},
    {"unequal_variances", &kUnequalVariances, LeveneCenter::median, 14.530178474730755, 2, 21, 0.00010929900390588429},
    {"ties", &kTies, LeveneCenter::mean, 0.24792196472683967, 2, 24, 0.78239492450593906},
    {"ties", &kTies, LeveneCenter::median, 0.09747210202687312, 2, 24, 0.90748488774246328},
    {"eight_groups", &kEightGroups, LeveneCenter::mean, 0.411271689918774, 7, 29, 0.88740442140471509},
    {"eight_groups", &kEightGroups, LeveneCenter::median, 0.37556201117198684, 7, 29, 0.90908068733732317},
    {"single_value_group", &kSingleValueGroup, LeveneCenter::mean, 0.19871020499191633, 2, 12, 0.82243105927091753},
    {"single_value_group", &kSingleValueGroup, LeveneCenter::median, 0.090909090909090884, 2, 12, 0.9137235050432444},
    {"spec_example", &kSpecExample, LeveneCenter::mean, 2.4000000000000012, 1, 6, 0.17230829673039996},
    {"spec_example", &kSpecExample, LeveneCenter::median, 2.4000000000000012, 1, 6, 0.17230829673039996},
    {"spread", &kSpread, LeveneCenter::mean, 81.982646099080455, 1, 14, 3.1504873886176982e-07},
    {"spread", &kSpread, LeveneCenter::median, 81.873352095985808, 1, 14, 3.1759799293738405e-07},
};

} // namespace

TEST(HomogeneityTests, MatchesRLeveneComputation) {
    for (const Reference& ref : kReferences) {
        // The trace names dataset and centre, because a single loop covers all sixteen rows and a
        // failure would otherwise not say which one.
        SCOPED_TRACE(std::string(ref.dataset) + (ref.center == LeveneCenter::mean ? " mean" : " median"));
        const auto result = leveneTest(named(*ref.groups), ref.center);
        ASSERT_TRUE(result.has_value());
        // The name comes from the centre alone: a mean centre reports "Levene" and a median centre
        // "Brown-Forsythe".
        EXPECT_EQ(result->testName, ref.center == LeveneCenter::mean ? "Levene" : "Brown-Forsythe");
        // The tolerance is relative to the expected F; for the spec example's 2.4 it allows about
        // 2.4e-10.
        EXPECT_NEAR(result->statistic, ref.statistic, 1e-10 * ref.statistic);
        EXPECT_EQ(result->df1, ref.df1);
        EXPECT_EQ(result->df2, ref.df2);
        // The tolerance is relative plus an absolute 1e-14; for spread's p of 3.15e-07 that is
        // about 3.2e-16 + 1e-14.
        EXPECT_NEAR(result->pValue, ref.pValue, 1e-9 * ref.pValue + 1e-14);
    }
}

// The spec example (p = .172) should give info and "does not flag"; the unequal-variance set (p
// near 1e-04) should give caution and "suggests", under both centres.
TEST(HomogeneityTests, InterpretationAndLevelFollowTheFivePercentCut) {
    struct Case {
        const std::vector<std::vector<double>>* groups;
        const char* leveneText;
        const char* brownForsytheText;
        WarningLevel level;
    };
    const Case cases[] = {
        {&kSpecExample, "Levene test does not flag unequal variances at p < .05.",
         "Brown-Forsythe test does not flag unequal variances at p < .05.", WarningLevel::info},
        {&kUnequalVariances, "Levene test suggests unequal variances (p < .05).",
         "Brown-Forsythe test suggests unequal variances (p < .05).", WarningLevel::caution},
    };
    for (const Case& c : cases) {
        // Both tests are expected in a fixed order, Levene first and Brown-Forsythe second, so
        // results are checked by index.
        const auto results = homogeneityTests(named(*c.groups));
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].testName, "Levene");
        EXPECT_EQ(results[0].interpretation, c.leveneText);
        EXPECT_EQ(results[0].warningLevel, c.level);
        EXPECT_EQ(results[1].testName, "Brown-Forsythe");
        EXPECT_EQ(results[1].id(), "Brown-Forsythe");
        EXPECT_EQ(results[1].interpretation, c.brownForsytheText);
        EXPECT_EQ(results[1].warningLevel, c.level);
    }
}

TEST(HomogeneityTests, MedianOfAnEvenGroupIsTheMeanOfTheMiddleTwo) {
    // [1, 2, 10, 11] has centre 6 and deviations [5, 4, 4, 5]; [0, 3, 4, 9]
    // has centre 3.5 and deviations [3.5, 0.5, 0.5, 5.5]. A mean centre (6 and
    // 4) would give other deviations and another F.
    const auto result = leveneTest(named({{1, 2, 10, 11}, {0, 3, 4, 9}}), LeveneCenter::median);
    // ANOVA on the hand-computed absolute deviations from the medians gives the expected F and p;
    // the median-centred test must match it.
    const auto expected = GroupComparisonTests::oneWayANOVA({{5, 4, 4, 5}, {3.5, 0.5, 0.5, 5.5}});
    ASSERT_TRUE(result && expected);
    EXPECT_DOUBLE_EQ(result->statistic, expected->f);
    EXPECT_DOUBLE_EQ(result->pValue, expected->pValue);
    const auto meanCentred = leveneTest(named({{1, 2, 10, 11}, {0, 3, 4, 9}}), LeveneCenter::mean);
    ASSERT_TRUE(meanCentred);
    // The two centres must give different statistics here, otherwise the median branch would not
    // be shown to differ from the mean branch.
    EXPECT_NE(meanCentred->statistic, result->statistic);
}

TEST(HomogeneityTests, NoTestWithoutTwoGroupsOrWithoutWithinGroupSpread) {
    // The first two inputs have fewer than two groups; the rest leave no usable spread in the
    // deviations.
    const std::vector<std::vector<std::vector<double>>> inputs = {
        {},
        {{1, 2, 3}},
        {{1, 2, 3}, {7}},        // the single value is ignored, one group remains
        {{1, 1, 1}, {2, 2, 2}},  // every deviation 0
        {{1, 3}, {5, 9}},        // two values: both deviations equal exactly
        // Groups of two whose equal deviations differ in the last bit
        // (0.29999999999999993 vs 0.3, ...). R reports F = 7.66e30 with
        // "ANOVA F-tests on an essentially perfect fit are unreliable";
        // the spread is rounding, not data, so there is no test.
        {{0.1, 0.7}, {0.2, 1.1}, {3.3, 0.9}},
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        // Each input must fail under both centres, and the combined call must return an empty list
        // rather than a partial one.
        EXPECT_FALSE(leveneTest(named(inputs[i]), LeveneCenter::mean).has_value());
        EXPECT_FALSE(leveneTest(named(inputs[i]), LeveneCenter::median).has_value());
        EXPECT_TRUE(homogeneityTests(named(inputs[i])).empty());
    }
}

// A NaN gives no test rather than a NaN statistic; a ±∞ has no deviation
// from a centre, so the test runs on the finite values and names it.
TEST(HomogeneityTests, NonFiniteValuesGiveNoTestOrAreNamed) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (LeveneCenter center : {LeveneCenter::mean, LeveneCenter::median}) {
        // A single NaN in any group gives no result at all.
        EXPECT_FALSE(leveneTest(named({{1, 2, 3, nan}, {2, 4, 6, 8}}), center).has_value());
        // This run on the finite values alone is the baseline that the runs with ±∞ must reproduce
        // exactly.
        const auto finite = leveneTest(named({{1, 2, 3}, {2, 4, 6, 8}}), center);
        ASSERT_TRUE(finite);
        for (double bad : {inf, -inf}) {
            const auto result = leveneTest(named({{1, 2, 3, bad}, {2, 4, 6, 8}}), center);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->statistic, finite->statistic);
            // The note about the dropped value is appended after a space to the text of the
            // finite-only run.
            EXPECT_EQ(result->interpretation, finite->interpretation + " 1 infinite value was left out.");
        }
    }
}
}  // namespace homogeneity_tests_tests
