// Classic t-tests, one-way ANOVA and Šidák pairs. Reference values come from
// R 4.2 (t.test, summary(aov()), pairwise.t.test): see
// data/stats/ttest_anova_reference.R and its .out, on the datasets of
// data/stats/group_datasets.R.

#include "VantrelCore/stats/GroupComparisonTests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace group_comparison_tests_tests {
namespace {

using namespace vantrel;
using Values = std::vector<double>;

// NaN and infinity constants, used to feed non-finite entries to the engine.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Relative closeness with an absolute floor for values near zero.
::testing::AssertionResult near(double actual, double expected, double relative = 1e-9, double absolute = 1e-12) {
    // The tolerance is the larger of the absolute floor and relative·|expected|. For expected 0.5
    // with the defaults that is 5e-10. For expected 0 only the 1e-12 floor applies.
    if (std::abs(actual - expected) <= std::max(absolute, relative * std::abs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected;
}

// The datasets of group_datasets.R.
const std::map<std::string, std::vector<NamedNumericGroup>>& datasets() {
    // A function-local static, built on the first call and returned by reference. References into
    // it stay valid for the whole run. Groups are listed in dataset order, which the engine's pair
    // order follows.
    static const std::map<std::string, std::vector<NamedNumericGroup>> sets = {
        {"balanced",
         {{"A", {4.1, 5.3, 6.2, 5.8, 4.9}}, {"B", {6.8, 7.4, 5.9, 8.1, 7.0}}, {"C", {5.2, 4.4, 6.0, 5.5, 4.7}}}},
        {"unbalanced",
         {{"North", {12.5, 14.1, 13.3}},
          {"South", {15.2, 16.8, 14.9, 17.5, 16.1, 15.7}},
          {"East", {11.9, 13.6, 12.2, 14.4}},
          {"West", {13.8, 15.1, 12.7, 14.6, 16.3, 13.2, 15.9, 14.0}}}},
        {"unequal_variances",
         {{"Tight", {10.1, 10.3, 9.9, 10.0, 10.2, 10.1, 9.8, 10.4}},
          {"Medium", {11.5, 9.2, 12.8, 10.4, 13.1, 8.9}},
          {"Wide", {4.0, 19.5, 8.2, 25.1, 12.7, 1.3, 16.8, 22.4, 6.6, 14.9}}}},
        {"ties",
         {{"Low", {1, 2, 2, 3, 3, 3, 2, 1, 4, 2}}, {"Mid", {3, 3, 4, 2, 3, 4, 5, 3}}, {"High", {4, 5, 5, 4, 3, 5, 4, 5, 5}}}},
        {"eight_groups",
         {{"G1", {20.1, 22.4, 19.8, 21.5}},
          {"G2", {23.2, 24.8, 22.1, 25.0, 23.9}},
          {"G3", {18.7, 19.9, 17.6}},
          {"G4", {21.0, 22.2, 20.4, 23.1, 21.8, 22.6}},
          {"G5", {26.3, 24.9, 27.4, 25.8}},
          {"G6", {19.5, 20.8, 18.9, 21.7, 20.2, 19.1, 22.0}},
          {"G7", {24.0, 22.7, 23.5}},
          {"G8", {21.9, 20.6, 22.8, 23.4, 21.2}}}},
        // R is run without the one-value group "Solo"; the engine must drop it.
        {"single_value_group",
         {{"A", {3.2, 4.5, 3.9, 5.1, 4.4}},
          {"B", {6.1, 5.4, 6.8, 5.9}},
          {"Solo", {9.0}},
          {"C", {4.8, 5.6, 5.0, 6.3, 5.2, 4.9}}}},
        {"constant_group", {{"A", {2.5, 3.1, 2.8, 3.6}}, {"Flat", {4, 4, 4, 4, 4}}, {"B", {3.9, 4.6, 5.2, 4.1, 4.8}}}},
    };
    return sets;
}

// A linear search by name that throws logic_error for an unknown group. An unknown dataset already
// throws std::out_of_range from at().
const NamedNumericGroup& group(const std::string& dataset, const std::string& name) {
    for (const NamedNumericGroup& g : datasets().at(dataset))
        if (g.name == name) return g;
    throw std::logic_error("no such group");
}

// Drops the names and keeps the group order, for engine calls that take bare value lists.
std::vector<Values> valueLists(const std::vector<NamedNumericGroup>& groups) {
    std::vector<Values> lists;
    for (const NamedNumericGroup& g : groups) lists.push_back(g.values);
    return lists;
}

// The assertion ends only this helper, not the calling test, when the result is absent; it
// prevents the dereferences below. The p value is compared at a relative 1e-7, and the other
// figures at the default 1e-9.
void expectTTest(const std::optional<TTestResult>& result, double t, double df, double p, double d, double difference) {
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(near(result->t, t));
    EXPECT_TRUE(near(result->degreesOfFreedom, df));
    EXPECT_TRUE(near(result->pValue, p, 1e-7));
    EXPECT_TRUE(near(result->effectSizeD, d));
    EXPECT_TRUE(near(result->meanDifference, difference));
}

// ---------------------------------------------------------------- records

TEST(GroupComparisonTestsRecords, VariantTextsRoundTripAndRejectOthers) {
    struct Row {
        ANOVAVariant variant;
        const char* raw;
        const char* display;
    };
    const Row rows[] = {
        {ANOVAVariant::classicOneWay, "classic_one_way_anova", "Classic one-way ANOVA"},
        {ANOVAVariant::welch, "welch_anova", "Welch ANOVA"},
        {ANOVAVariant::brownForsythe, "brown_forsythe_anova", "Brown-Forsythe ANOVA"},
        {ANOVAVariant::kruskalWallis, "kruskal_wallis", "Kruskal-Wallis"},
    };
    // The enumeration must have exactly four cases, in the order of the table, since they are
    // checked by index.
    ASSERT_EQ(allCases<ANOVAVariant>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allCases<ANOVAVariant>()[i], rows[i].variant);
        EXPECT_EQ(rawValue(rows[i].variant), rows[i].raw);
        // A variant's id is its raw text.
        EXPECT_EQ(id(rows[i].variant), rows[i].raw);
        EXPECT_EQ(displayName(rows[i].variant), rows[i].display);
        EXPECT_EQ(fromRawValue<ANOVAVariant>(rows[i].raw), rows[i].variant);
    }
    // Rejects empty text, a changed case, a trailing space, the display name and a bare prefix.
    for (const char* text : {"", "Welch_anova", "welch_anova ", "Welch ANOVA", "classic"})
        EXPECT_FALSE(fromRawValue<ANOVAVariant>(text).has_value()) << text;
}

TEST(GroupComparisonTestsRecords, ResultFillsRealDegreesOfFreedomAndDerivedValues) {
    // Going by the assertions, the arguments after the variant are F, the between and within
    // degrees of freedom, two optional real degrees of freedom, p, eta squared, and the between
    // and within sums of squares. Leaving the real degrees of freedom empty makes them the integer
    // ones, 1 and 6. The mean squares are 12.5/1 and 25/6, and the totals are 1+6 and 12.5+25.
    const ANOVAResult defaulted =
        ANOVAResult::make(ANOVAVariant::classicOneWay, 3, 1, 6, std::nullopt, std::nullopt, 0.134, 1.0 / 3, 12.5, 25);
    EXPECT_EQ(defaulted.dfNumerator, 1.0);
    EXPECT_EQ(defaulted.dfDenominator, 6.0);
    EXPECT_EQ(defaulted.dfTotal(), 7);
    EXPECT_DOUBLE_EQ(defaulted.msBetween(), 12.5);
    EXPECT_DOUBLE_EQ(defaulted.msWithin(), 25.0 / 6);
    EXPECT_DOUBLE_EQ(defaulted.ssTotal(), 37.5);

    // Welch gets an explicit fractional denominator of 9.37. Zero sums of squares give zero mean
    // squares and a zero total.
    const ANOVAResult welch = ANOVAResult::make(ANOVAVariant::welch, 4.2, 2, 9, 2.0, 9.37, 0.05, 0, 0, 0);
    EXPECT_EQ(welch.dfDenominator, 9.37);
    EXPECT_EQ(welch.msBetween(), 0.0);
    EXPECT_EQ(welch.msWithin(), 0.0);
    EXPECT_EQ(welch.ssTotal(), 0.0);
    // Equality covers the real degrees of freedom, so 9.37 against 9.36 is enough to differ.
    EXPECT_NE(welch, ANOVAResult::make(ANOVAVariant::welch, 4.2, 2, 9, 2.0, 9.36, 0.05, 0, 0, 0));

    // A hand-built result with zero degrees of freedom: mean squares 0, not inf/NaN.
    const ANOVAResult degenerate = ANOVAResult::make(ANOVAVariant::classicOneWay, 0, 0, 0, {}, {}, 1, 0, 2, 3);
    // The mean squares of zero degrees of freedom must come back as 0 instead of a division by
    // zero.
    EXPECT_EQ(degenerate.msBetween(), 0.0);
    EXPECT_EQ(degenerate.msWithin(), 0.0);
}

// ---------------------------------------------------------------- ANOVA

TEST(GroupComparisonTestsANOVA, SmallExample) {
    // Worked example: the means are 2.5 and 5 and the grand mean is 3.75. ssBetween is 4·1.25²·2 =
    // 12.5 and ssWithin is 5 + 20 = 25. F is (12.5/1)/(25/6) = 3, and eta² is 12.5/37.5.
    const auto result = GroupComparisonTests::oneWayANOVA({{1, 2, 3, 4}, {2, 4, 6, 8}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->variant, ANOVAVariant::classicOneWay);
    EXPECT_DOUBLE_EQ(result->ssBetween, 12.5);
    EXPECT_DOUBLE_EQ(result->ssWithin, 25);
    EXPECT_EQ(result->dfBetween, 1);
    EXPECT_EQ(result->dfWithin, 6);
    EXPECT_EQ(result->dfNumerator, 1.0);
    EXPECT_EQ(result->dfDenominator, 6.0);
    EXPECT_DOUBLE_EQ(result->f, 3);
    EXPECT_NEAR(result->pValue, 0.13397459621556126, 1e-9); // pf(3, 1, 6, lower.tail = FALSE)
    EXPECT_DOUBLE_EQ(result->etaSquared, 1.0 / 3);
    EXPECT_DOUBLE_EQ(result->msWithin(), 25.0 / 6);
    EXPECT_DOUBLE_EQ(result->ssTotal(), 37.5);
    EXPECT_EQ(result->dfTotal(), 7);
}

TEST(GroupComparisonTestsANOVA, EqualsRSummaryAov) {
    struct Row {
        const char* dataset;
        double f;
        std::int64_t dfBetween, dfWithin;
        double p, ssBetween, ssWithin, etaSquared;
    };
    // ttest_anova_reference.out, section "ANOVA".
    const Row rows[] = {
        {"balanced", 9.762652705061079, 2, 12, 0.0030418070393593045, 11.188000000000011, 6.8760000000000092, 0.61935341009743128},
        {"unbalanced", 7.1491673449349502, 3, 17, 0.0025908849195980816, 27.125833333333333, 21.500833333333336, 0.55783863449410476},
        {"unequal_variances", 0.7844722434571455, 2, 21, 0.46928263862798997, 44.305, 593.01333333333332, 0.069517849530977463},
        {"ties", 14.377652266829482, 2, 24, 7.8585295043959757e-05, 21.80277777777777, 18.197222222222226, 0.54506944444444427},
        {"eight_groups", 16.590453314852095, 7, 29, 1.378217315977007e-08, 145.55987001286999, 36.348238095238074, 0.80018351862778814},
        {"single_value_group", 9.9586028460543332, 2, 12, 0.0028244786843504583, 7.6979999999999915, 4.6379999999999955, 0.6240272373540855},
        {"constant_group", 16.213800904977379, 2, 11, 0.00052474415441724543, 5.2120000000000006, 1.768, 0.74670487106017192},
    };
    // SCOPED_TRACE tags every failure in this pass with the dataset name.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dataset);
        // Whole datasets go in. For single_value_group, R's figures exclude Solo, so the engine
        // must drop the one-value list: 15 values in 3 groups give 12 within degrees of freedom.
        // For constant_group, Flat is kept: 14 values in 3 groups give 11, and Flat adds nothing
        // to ssWithin.
        const auto result = GroupComparisonTests::oneWayANOVA(valueLists(datasets().at(row.dataset)));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(near(result->f, row.f));
        EXPECT_EQ(result->dfBetween, row.dfBetween);
        EXPECT_EQ(result->dfWithin, row.dfWithin);
        // For the classic variant, the real degrees of freedom must equal the integer ones
        // exactly.
        EXPECT_EQ(result->dfNumerator, static_cast<double>(row.dfBetween));
        EXPECT_EQ(result->dfDenominator, static_cast<double>(row.dfWithin));
        // The p value gets the looser relative tolerance of 1e-7.
        EXPECT_TRUE(near(result->pValue, row.p, 1e-7));
        EXPECT_TRUE(near(result->ssBetween, row.ssBetween));
        EXPECT_TRUE(near(result->ssWithin, row.ssWithin));
        EXPECT_TRUE(near(result->etaSquared, row.etaSquared));
    }
}

TEST(GroupComparisonTestsANOVA, AbsentWhenNothingToCompare) {
    // Each case must give no result. When every list is constant, ssWithin is 0. In the last case,
    // the first list keeps only 1, so only one usable list remains.
    const struct {
        const char* label;
        std::vector<Values> groups;
    } cases[] = {
        {"no lists", {}},
        {"one list", {{1, 2, 3}}},
        {"every list constant", {{1, 1}, {2, 2}}},
        {"only one list with two values", {{5}, {1, 2, 3}}},
        {"short lists only", {{1}, {2}, {}, {3}}},
        {"a NaN and an infinity leave one list of two", {{1, kNaN, kInf}, {3, 4, 5}}},
    };
    // The label is streamed into the failure message.
    for (const auto& c : cases) EXPECT_FALSE(GroupComparisonTests::oneWayANOVA(c.groups).has_value()) << c.label;
}

// A NaN is left out as missing; a ±∞ has no deviation from a mean, so it is
// left out and counted, and the test is that of the other values.
TEST(GroupComparisonTestsANOVA, NonFiniteValuesAreLeftOutAndInfiniteOnesCounted) {
    // A baseline run with finite values only, which counts no infinities.
    const auto finite = GroupComparisonTests::oneWayANOVA({{1, 2}, {3, 4, 5}});
    ASSERT_TRUE(finite);
    EXPECT_EQ(finite->infiniteLeftOut, 0);
    // Trace: the first list keeps 1 and 2, with NaN treated as missing and +inf counted. The
    // second keeps 3, 4 and 5, with -inf counted. That gives 2 infinities, and the NaN is not
    // among them.
    const auto result = GroupComparisonTests::oneWayANOVA({{1, 2, kNaN, kInf}, {3, -kInf, 4, 5}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->infiniteLeftOut, 2);
    // Clearing the count on a copy makes it equal to the finite run, so every other field must
    // match exactly, not just nearly.
    ANOVAResult same = *result;
    same.infiniteLeftOut = 0;
    EXPECT_EQ(same, *finite);
}

TEST(GroupComparisonTestsANOVA, ShortListsAreLeftOutWhereverTheyStand) {
    // A one-value or empty list anywhere changes nothing.
    const auto plain = GroupComparisonTests::oneWayANOVA({{1, 2, 3, 4}, {2, 4, 6, 8}});
    // Empty and one-value lists are dropped wherever they stand. The two results compare equal, so
    // the dropped lists change no compared field.
    const auto padded = GroupComparisonTests::oneWayANOVA({{}, {100}, {1, 2, 3, 4}, {-50}, {2, 4, 6, 8}});
    ASSERT_TRUE(plain && padded);
    EXPECT_EQ(*plain, *padded);
}

// ---------------------------------------------------------------- t-tests

TEST(GroupComparisonTestsTTest, SmallExamples) {
    // Worked example for the pooled test: the variances are 5/3 and 20/3, pooled to 25/6. The SE
    // is sqrt(25/6·(1/4+1/4)) = 1.4434, so t = -2.5/1.4434 = -1.732 and d = -2.5/sqrt(25/6) =
    // -1.2247. The one-sample t is 0.5/0.6455 = 0.7746. In the paired test, b − a = 1, 2, 3, 4,
    // which gives a mean of 2.5 and t = 2.5/0.6455 = 3.873. So the paired difference is second
    // minus first.
    const Values a{1, 2, 3, 4}, b{2, 4, 6, 8};
    // R: t.test(a, b, var.equal = TRUE / FALSE); t.test(a, mu = 2); t.test(b, a, paired = TRUE)
    expectTTest(GroupComparisonTests::independentSamplesTTest(a, b, true), -1.7320508075688772, 6, 0.13397459621556126,
                -1.2247448713915889, -2.5);
    // Welch keeps the pooled test's d and mean difference; only t's rounding, the degrees of
    // freedom and p change.
    expectTTest(GroupComparisonTests::independentSamplesTTest(a, b, false), -1.7320508075688774, 4.4117647058823524,
                0.15158050484530375, -1.2247448713915889, -2.5);
    expectTTest(GroupComparisonTests::oneSampleTTest(a, 2), 0.7745966692414834, 3, 0.49502534605971099,
                0.3872983346207417, 0.5);
    expectTTest(GroupComparisonTests::pairedSamplesTTest(a, b), 3.872983346207417, 3, 0.030466291662170977,
                1.9364916731037085, 2.5);
}

// One row of R's figures: t, degrees of freedom, p, Cohen's d and the mean difference.
struct TTestRow {
    const char* label;
    double t, df, p, d, difference;
};

TEST(GroupComparisonTestsTTest, IndependentEqualsRTTest) {
    // Each case pairs two groups of one dataset with R's pooled and Welch rows.
    struct Case {
        const char* dataset;
        const char* first;
        const char* second;
        TTestRow pooled, welch;
    };
    // ttest_anova_reference.out, section "independent t-tests".
    const Case cases[] = {
        {"balanced", "A", "B",
         {"pooled", -3.4695812313552552, 8, 0.0084479399123364319, -2.1943558436108441, -1.7800000000000002},
         {"welch", -3.4695812313552552, 7.9995380945012453, 0.0084486954290600054, -2.1943558436108441, -1.7800000000000002}},
        {"unequal_variances", "Tight", "Wide",
         {"pooled", -1.0706343007602763, 16, 0.30021931702194293, -0.50784643972563226, -3.0500000000000007},
         {"welch", -1.2042862258444242, 9.0140408112297745, 0.25914700541017549, -0.50784643972563226, -3.0500000000000007}},
        {"unbalanced", "North", "West",
         {"pooled", -1.441362991313176, 9, 0.18335570080630337, -0.97580735803743412, -1.1499999999999986},
         {"welch", -1.7879693879857375, 6.0069569077068685, 0.12394385797606856, -0.97580735803743412, -1.1499999999999986}},
        {"ties", "Low", "High",
         {"pooled", -5.4820020820310811, 17, 4.0494272687032198e-05, -2.5188061319258837, -2.1444444444444448},
         {"welch", -5.5621675308458682, 16.61410538711808, 3.7406797346269435e-05, -2.5188061319258837, -2.1444444444444448}},
    };
    for (const Case& c : cases) {
        const Values& x = group(c.dataset, c.first).values;
        const Values& y = group(c.dataset, c.second).values;
        // Runs both rows, passing true for the pooled test and false for Welch.
        for (const auto& [row, equal] : {std::pair{c.pooled, true}, std::pair{c.welch, false}}) {
            SCOPED_TRACE(std::string(c.dataset) + " " + row.label);
            expectTTest(GroupComparisonTests::independentSamplesTTest(x, y, equal), row.t, row.df, row.p, row.d,
                        row.difference);
        }
    }
}

TEST(GroupComparisonTestsTTest, OneSampleAndPairedEqualRTTest) {
    // ttest_anova_reference.out, sections "one-sample" and "paired" (after - before).
    const struct {
        // Holds a reference into the static dataset map, which lives for the whole run.
        const NamedNumericGroup& sample;
        double mu;
        TTestRow row;
    } oneSample[] = {
        {group("ties", "Low"), 2, {"ties Low", 0.99999999999999944, 9, 0.34343639613791388, 0.31622776601683777, 0.29999999999999982}},
        {group("unbalanced", "South"), 15, {"South", 2.5744098754659426, 5, 0.049768321138044413, 1.0509984306122575, 1.033333333333335}},
        {group("eight_groups", "G6"), 21, {"G6", -1.4692347815182543, 6, 0.19215898170289739, -0.55531854992337415, -0.68571428571428683}},
    };
    for (const auto& c : oneSample) {
        SCOPED_TRACE(c.row.label);
        expectTTest(GroupComparisonTests::oneSampleTTest(c.sample.values, c.mu), c.row.t, c.row.df, c.row.p, c.row.d,
                    c.row.difference);
    }

    // The paired test needs equal lengths, so only the first six of West's eight values are paired
    // with South's six.
    const Values westFirstSix(group("unbalanced", "West").values.begin(), group("unbalanced", "West").values.begin() + 6);
    const struct {
        // These references are bound to the static data or to westFirstSix, and both outlive the
        // loop.
        const Values& before;
        const Values& after;
        TTestRow row;
    } paired[] = {
        {group("balanced", "A").values, group("balanced", "B").values,
         {"A to B", 3.3495591862526677, 4, 0.028580552626489165, 1.4979684070239687, 1.78}},
        {group("balanced", "C").values, group("balanced", "A").values,
         {"C to A", 0.30570892025787094, 4, 0.77507567285359302, 0.13671718540493238, 0.099999999999999825}},
        {group("unbalanced", "South").values, westFirstSix,
         {"South to West", -3.9082367142310921, 5, 0.011315047095369998, -1.5955309573129486, -1.7500000000000002}},
    };
    for (const auto& c : paired) {
        SCOPED_TRACE(c.row.label);
        // The difference is after minus before. For A to B, 1.78 = 7.04 − 5.26, the means of B and
        // A.
        expectTTest(GroupComparisonTests::pairedSamplesTTest(c.before, c.after), c.row.t, c.row.df, c.row.p, c.row.d,
                    c.row.difference);
    }
}

TEST(GroupComparisonTestsTTest, AbsentWhenUndefined) {
    // withInf holds only one finite value, so it cannot give a variance.
    const Values one{3}, empty{}, constant{5, 5, 5}, other{1, 2, 3}, withInf{1, kInf};
    for (bool equal : {true, false}) {
        SCOPED_TRACE(equal ? "pooled" : "welch");
        EXPECT_FALSE(GroupComparisonTests::independentSamplesTTest(one, other, equal));
        EXPECT_FALSE(GroupComparisonTests::independentSamplesTTest(other, empty, equal));
        // Both samples are constant, so the standard error is 0 and no test is defined.
        EXPECT_FALSE(GroupComparisonTests::independentSamplesTTest(constant, Values{7, 7}, equal)); // SE 0
        EXPECT_FALSE(GroupComparisonTests::independentSamplesTTest(withInf, other, equal)); // one finite value
    }
    // One constant sample still has a positive standard error.
    EXPECT_TRUE(GroupComparisonTests::independentSamplesTTest(constant, other, false));

    // A one-sample test needs at least two finite values and a nonzero standard deviation.
    EXPECT_FALSE(GroupComparisonTests::oneSampleTTest(one, 0));
    EXPECT_FALSE(GroupComparisonTests::oneSampleTTest(empty, 0));
    EXPECT_FALSE(GroupComparisonTests::oneSampleTTest(constant, 0));
    EXPECT_FALSE(GroupComparisonTests::oneSampleTTest(withInf, 0));

    // Lengths must match before any pairing; the extra values are not ignored.
    EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(Values{1, 2, 3}, Values{2, 4}));      // lengths differ
    EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(Values{1, 2}, Values{2, 4, 6}));      // lengths differ
    EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(one, Values{4}));                     // one pair
    // Every difference is 3, so their standard deviation is 0.
    EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(Values{1, 2, 3}, Values{4, 5, 6}));   // constant difference
    // The pairs are (1,4), (NaN,5) and (inf,7), which leaves only one finite pair.
    EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(Values{1, kNaN, kInf}, Values{4, 5, 7})); // one finite pair
}

// A NaN is left out as missing, as R's t.test leaves out NA; a ±∞ has no
// deviation from a mean, so it is left out and counted (a pair holding one,
// in the paired test), and the test is that of the other values.
TEST(GroupComparisonTestsTTest, NonFiniteValuesAreLeftOutAndInfiniteOnesCounted) {
    const Values a{1, 2, 3, 5}, b{2, 4, 7, 7};
    const Values aWith{1, kInf, 2, kNaN, 3, 5}, bWith{2, 4, -kInf, 7, 7};
    for (bool equal : {true, false}) {
        const auto finite = GroupComparisonTests::independentSamplesTTest(a, b, equal);
        // aWith holds one inf and one NaN, and bWith one -inf. The count is 2 across both samples,
        // with the NaN uncounted. t and p must equal the finite run exactly.
        const auto result = GroupComparisonTests::independentSamplesTTest(aWith, bWith, equal);
        ASSERT_TRUE(finite && result);
        EXPECT_EQ(result->infiniteLeftOut, 2);
        EXPECT_EQ(result->t, finite->t);
        EXPECT_EQ(result->pValue, finite->pValue);
    }
    // The one-sample test counts only aWith's single inf.
    const auto oneSample = GroupComparisonTests::oneSampleTTest(aWith, 2);
    ASSERT_TRUE(oneSample);
    EXPECT_EQ(oneSample->infiniteLeftOut, 1);
    EXPECT_EQ(oneSample->t, GroupComparisonTests::oneSampleTTest(a, 2)->t);
    // Pairs: (1, 2) (inf, 4) (2, 7) (NaN, 7) (3, 1) (5, 9): two finite pairs
    // left out, one of them for ±∞.
    const auto paired = GroupComparisonTests::pairedSamplesTTest(Values{1, kInf, 2, kNaN, 3, 5}, Values{2, 4, 7, 7, 1, 9});
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->infiniteLeftOut, 1);
    // The reference run uses the four remaining pairs (1,2), (2,7), (3,1) and (5,9), so t must
    // match exactly.
    EXPECT_EQ(paired->t, GroupComparisonTests::pairedSamplesTTest(Values{1, 2, 3, 5}, Values{2, 7, 1, 9})->t);
}

// ---------------------------------------------------------------- Šidák pairs

TEST(GroupComparisonTestsPairwise, SmallExample) {
    // Worked example: the means are 2.5, 5 and 6, ssWithin is 5+20+20 = 45 on 9 degrees of
    // freedom, and MSW is 5. Each pair's SE is sqrt(5·(1/4+1/4)) = 1.5811, since every n is 4.
    const std::vector<NamedNumericGroup> groups{{"A", {1, 2, 3, 4}}, {"B", {2, 4, 6, 8}}, {"C", {3, 5, 7, 9}}};
    const auto anova = GroupComparisonTests::oneWayANOVA(valueLists(groups));
    ASSERT_TRUE(anova.has_value());
    EXPECT_DOUBLE_EQ(anova->ssWithin, 45);
    EXPECT_EQ(anova->dfWithin, 9);
    // The last argument is the family confidence level. Pairs come out in group order with i
    // before j. The half-width 4.6215 is about 2.923·1.5811. For A–B, the raw two-sided p of about
    // 0.148 for t = 1.5811 becomes 1 − (1 − 0.148)^3 ≈ 0.382 over the three pairs.
    const auto pairs = GroupComparisonTests::pairwiseComparisons(groups, *anova, 0.95);
    ASSERT_EQ(pairs.size(), 3u);
    const struct {
        const char *i, *j;
        double difference, p, lower, upper;
    } expected[] = {
        {"A", "B", -2.5, 0.3822, -7.1215, 2.1215},
        {"A", "C", -3.5, 0.1538, -8.1215, 1.1215},
        {"B", "C", -1.0, 0.9044, -5.6215, 3.6215},
    };
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(pairs[k].groupI, expected[k].i);
        EXPECT_EQ(pairs[k].groupJ, expected[k].j);
        EXPECT_DOUBLE_EQ(pairs[k].meanDifference, expected[k].difference);
        EXPECT_NEAR(pairs[k].standardError, 1.5811, 5e-5);
        EXPECT_NEAR(pairs[k].pValue, expected[k].p, 5e-5);
        EXPECT_NEAR(pairs[k].lowerBound, expected[k].lower, 5e-5);
        EXPECT_NEAR(pairs[k].upperBound, expected[k].upper, 5e-5);
    }
}

TEST(GroupComparisonTestsPairwise, EqualsRHandComputation) {
    struct Row {
        const char *dataset, *i, *j;
        double difference, se, p, lower, upper;
    };
    // ttest_anova_reference.out, section "Sidak pairs".
    const Row rows[] = {
        {"balanced", "A", "B", -1.7800000000000002, 0.47874836814343324, 0.0087864116622238253, -3.1062772993370666, -0.45372270066293385},
        {"balanced", "A", "C", 0.099999999999999645, 0.47874836814343324, 0.99575218359588014, -1.2262772993370668, 1.426277299337066},
        {"balanced", "B", "C", 1.8799999999999999, 0.47874836814343324, 0.0060175222121019445, 0.5537227006629335, 3.2062772993370663},
        {"unbalanced", "North", "South", -2.7333333333333343, 0.79522163638849275, 0.018716940475290933, -5.0983665733249168, -0.36830009334175218},
        {"unbalanced", "North", "East", 0.27500000000000036, 0.858937537199567, 0.99977151569228284, -2.279527861916808, 2.8295278619168087},
        {"unbalanced", "North", "West", -1.1499999999999986, 0.76136675135269705, 0.62096825534552913, -3.4143469347127406, 1.1143469347127435},
        {"unbalanced", "South", "East", 3.0083333333333346, 0.72593471411024746, 0.0040661379390598551, 0.8493632420118038, 5.1673034246548655},
        {"unbalanced", "South", "West", 1.5833333333333357, 0.60736055716948623, 0.10552629727904717, -0.22299064055801177, 3.3896573072246832},
        {"unbalanced", "East", "West", -1.4249999999999989, 0.68868213875146655, 0.28367066946815467, -3.473178866627328, 0.62317886662733013},
        {"eight_groups", "G1", "G2", -2.8500000000000014, 0.7510155685712866, 0.019311899336263538, -5.4261663090813581, -0.27383369091864518},
        {"eight_groups", "G1", "G3", 2.216666666666665, 0.85506883951323642, 0.34086863993804128, -0.71642770378672571, 5.1497610371200562},
        {"eight_groups", "G1", "G4", -0.90000000000000213, 0.72266506780038697, 0.99914403847691935, -3.3789171867089451, 1.5789171867089409},
        {"eight_groups", "G1", "G5", -5.1500000000000021, 0.79163991831054437, 1.1257068254333369e-05, -7.8655177226954693, -2.4344822773045349},
        {"eight_groups", "G1", "G6", 0.63571428571428612, 0.70171378795519412, 0.99999783963942757, -1.7713349084682175, 3.0427634798967897},
        {"eight_groups", "G1", "G7", -2.4499999999999993, 0.85506883951323642, 0.19402350261684775, -5.3830943704533905, 0.48309437045339143},
        {"eight_groups", "G1", "G8", -1.0300000000000011, 0.7510155685712866, 0.99623536044805339, -3.6061663090813574, 1.5461663090813551},
        {"eight_groups", "G2", "G3", 5.0666666666666664, 0.81760219194926353, 2.6015461733974732e-05, 2.2620920223118306, 7.8712413110215023},
        {"eight_groups", "G2", "G4", 1.9499999999999993, 0.67791992461696049, 0.18928989789005923, -0.37543044796735803, 4.2754304479673566},
        {"eight_groups", "G2", "G5", -2.3000000000000007, 0.7510155685712866, 0.12362973853705406, -4.8761663090813574, 0.27616630908135553},
        {"eight_groups", "G2", "G6", 3.4857142857142875, 0.65554013163204172, 0.00029402465804229116, 1.2370519782551792, 5.7343765931733959},
        {"eight_groups", "G2", "G7", 0.40000000000000213, 0.81760219194926353, 0.9999999999990804, -2.4045746443548337, 3.204574644354838},
        {"eight_groups", "G2", "G8", 1.8200000000000003, 0.70806426841790304, 0.35536041925481177, -0.60883288882099462, 4.2488328888209956},
        {"eight_groups", "G3", "G4", -3.1166666666666671, 0.79163991831054437, 0.01320434948816418, -5.8321843893621343, -0.40114894397119993},
        {"eight_groups", "G3", "G5", -7.3666666666666671, 0.85506883951323642, 4.8467495572523944e-08, -10.299761037120058, -4.433572296213276},
        {"eight_groups", "G3", "G6", -1.5809523809523789, 0.77256145402823106, 0.7613291861399325, -4.2310263246239197, 1.0691215627191619},
        {"eight_groups", "G3", "G7", -4.6666666666666643, 0.91410703987569231, 0.00053008171109980573, -7.802276443041519, -1.5310568902918091},
        {"eight_groups", "G3", "G8", -3.2466666666666661, 0.81760219194926353, 0.012049616546030539, -6.051241311021502, -0.44209202231183031},
        {"eight_groups", "G4", "G5", -4.25, 0.72266506780038697, 6.1843005441652998e-05, -6.7289171867089426, -1.771082813291057},
        {"eight_groups", "G4", "G6", 1.5357142857142883, 0.62285895687758996, 0.42937101392355492, -0.60084363287870923, 3.6722722043072857},
        {"eight_groups", "G4", "G7", -1.5499999999999972, 0.79163991831054437, 0.82272700737766946, -4.2655177226954644, 1.16551772269547},
        {"eight_groups", "G4", "G8", -0.12999999999999901, 0.67791992461696049, 1, -2.4554304479673563, 2.1954304479673583},
        {"eight_groups", "G5", "G6", 5.7857142857142883, 0.70171378795519412, 1.211317077753904e-07, 3.3786650915317846, 8.1927634798967919},
        {"eight_groups", "G5", "G7", 2.7000000000000028, 0.85506883951323642, 0.098504710144580621, -0.23309437045338788, 5.633094370453394},
        {"eight_groups", "G5", "G8", 4.120000000000001, 0.7510155685712866, 0.00018419439248662517, 1.5438336909186448, 6.6961663090813577},
        {"eight_groups", "G6", "G7", -3.0857142857142854, 0.77256145402823106, 0.011319377371144523, -5.7357882293858262, -0.4356403420427446},
        {"eight_groups", "G6", "G8", -1.6657142857142873, 0.65554013163204172, 0.37532269728794565, -3.9143765931733956, 0.58294802174482108},
        {"eight_groups", "G7", "G8", 1.4199999999999982, 0.81760219194926353, 0.93506250031435179, -1.3845746443548377, 4.224574644354834},
    };
    // The engine output for each dataset, which the R rows below are matched against in order.
    std::map<std::string, std::vector<ANOVAPairwiseComparison>> computed;
    for (const char* name : {"balanced", "unbalanced", "eight_groups"}) {
        const auto& groups = datasets().at(name);
        const auto anova = GroupComparisonTests::oneWayANOVA(valueLists(groups));
        ASSERT_TRUE(anova.has_value());
        computed[name] = GroupComparisonTests::pairwiseComparisons(groups, *anova, 0.95);
    }
    EXPECT_EQ(computed["balanced"].size(), 3u);
    EXPECT_EQ(computed["unbalanced"].size(), 6u);
    // k groups give k(k−1)/2 pairs: 3, 6 and 28.
    EXPECT_EQ(computed["eight_groups"].size(), 28u);
    std::map<std::string, std::size_t> next;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.dataset) + " " + row.i + "-" + row.j);
        // The per-dataset counter starts at 0. Each dataset's rows must therefore be listed in the
        // engine's order: G1–G2, G1–G3 and so on.
        const std::size_t index = next[row.dataset]++;
        ASSERT_LT(index, computed[row.dataset].size());
        const ANOVAPairwiseComparison& pair = computed[row.dataset][index];
        EXPECT_EQ(pair.groupI, row.i);
        EXPECT_EQ(pair.groupJ, row.j);
        EXPECT_TRUE(near(pair.meanDifference, row.difference, 1e-9, 1e-12));
        EXPECT_TRUE(near(pair.standardError, row.se));
        // p values as small as 1e-8 occur here, so p is compared at a relative 1e-6 with an
        // absolute floor.
        EXPECT_TRUE(near(pair.pValue, row.p, 1e-6, 1e-12));
        EXPECT_TRUE(near(pair.lowerBound, row.lower, 1e-8));
        EXPECT_TRUE(near(pair.upperBound, row.upper, 1e-8));
    }
}

TEST(GroupComparisonTestsPairwise, ShortGroupsAreSkippedAndPairsNeedAnUsableANOVA) {
    // Solo is dropped, so the pairs come from the three usable groups A, B and C, and no pair
    // names Solo.
    const auto& groups = datasets().at("single_value_group");
    const auto anova = GroupComparisonTests::oneWayANOVA(valueLists(groups));
    ASSERT_TRUE(anova.has_value());
    const auto pairs = GroupComparisonTests::pairwiseComparisons(groups, *anova, 0.95);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].groupI + pairs[0].groupJ, "AB");
    EXPECT_EQ(pairs[1].groupI + pairs[1].groupJ, "AC");
    EXPECT_EQ(pairs[2].groupI + pairs[2].groupJ, "BC");

    // Fewer than two usable groups.
    EXPECT_TRUE(GroupComparisonTests::pairwiseComparisons(std::vector<NamedNumericGroup>{{"A", {1, 2}}, {"B", {3}}},
                                                          *anova, 0.95)
                    .empty());
    // An empty group list also gives no pairs, even with a usable ANOVA.
    EXPECT_TRUE(GroupComparisonTests::pairwiseComparisons({}, *anova, 0.95).empty());

    // A result without sums of squares (Welch) leaves every pair out, and so
    // does one without within-group degrees of freedom.
    const ANOVAResult welch = ANOVAResult::make(ANOVAVariant::welch, 5, 2, 8, 2.0, 8.4, 0.03, 0, 0, 0);
    // This result has zero sums of squares, so no pair can get a standard error.
    EXPECT_TRUE(GroupComparisonTests::pairwiseComparisons(groups, welch, 0.95).empty());
    const ANOVAResult noDf = ANOVAResult::make(ANOVAVariant::classicOneWay, 5, 2, 0, {}, {}, 0.03, 0.5, 4, 4);
    // ssWithin is 4 here, but the within degrees of freedom are 0, so no pairs are formed.
    EXPECT_TRUE(GroupComparisonTests::pairwiseComparisons(groups, noDf, 0.95).empty());
}

TEST(GroupComparisonTestsPairwise, IntervalWidensWithTheFamilyLevel) {
    const auto& groups = datasets().at("balanced");
    const auto anova = GroupComparisonTests::oneWayANOVA(valueLists(groups));
    ASSERT_TRUE(anova.has_value());
    const auto at90 = GroupComparisonTests::pairwiseComparisons(groups, *anova, 0.90);
    const auto at99 = GroupComparisonTests::pairwiseComparisons(groups, *anova, 0.99);
    ASSERT_EQ(at90.size(), 3u);
    ASSERT_EQ(at99.size(), 3u);
    // qt(1 - (1 - 0.99^(1/3)) / 2, 12) = 3.6471 vs qt(1 - (1 - 0.9^(1/3)) / 2, 12) = 2.3840 (R)
    EXPECT_NEAR((at99[0].upperBound - at99[0].meanDifference) / at99[0].standardError, 3.647062253276161, 1e-8);
    EXPECT_NEAR((at90[0].upperBound - at90[0].meanDifference) / at90[0].standardError, 2.3839977500805136, 1e-8);
    // The p values do not depend on the level.
    EXPECT_EQ(at90[0].pValue, at99[0].pValue);
}

} // namespace
}  // namespace group_comparison_tests_tests
