/*
 * Tests the rank helpers and three rank tests against hand-worked figures and reference values.
 * averageRanks gives tied values their mean position and puts each NaN last, untied. tieTerm and
 * tieGroupSizes summarise the tie groups. Mann-Whitney U, the Wilcoxon signed-rank test and
 * Friedman are checked against reference numbers to 1e-12 and against normal-approximation
 * examples traced by hand. An empty optional is expected for empty, constant, mismatched or ragged
 * input.
 */
#include "VantrelCore/stats/RankStatistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2, script tests/data/stats/rank_and_correlation_reference.R
// (wilcox.test(exact = FALSE, correct = FALSE), friedman.test).

namespace vantrel {
namespace rank_statistics_tests {

namespace {

// A quiet NaN, used to check that NaNs never tie and that no test crashes or leaves p out of
// range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const std::vector<double> sampleA = {4.49, 6.02, 4.55, 4.37, 3.14, 4.57, 7.22, 5.85, 7.07};
const std::vector<double> sampleB = {6.5, 6.79, 6.37, 2.67, 7.71, 7.01, 7.0, 2.62, 2.51, 4.22, 5.06, 6.61};
const std::vector<double> sampleC = {-0.046, 0.521, -0.642, 0.309, 0.394, -0.661, 1.718, 0.557,
                                     1.197,  -0.62, -0.74,  -0.344, -0.106, 0.632, 0.248};
const std::vector<double> sampleD = {-0.097, -1.729, 0.541, 2.156, 0.349, 1.797, 1.117, -0.995,
                                     -0.591, 2.198,  -2.103, -0.284, -0.718, -1.191, 0.472};

TEST(RankStatisticsRanks, AverageRanksShareTiedPositions) {
    struct Case {
        std::string name;
        std::vector<double> values;
        std::vector<double> ranks;
    };
    // Ties share the mean of the positions they cover. For 10, 20, 20, 30 the two 20s take
    // positions 2 and 3 and both rank 2.5. Signed zeros compare equal, so 0 and −0 share 2.5
    // behind −1.
    const std::vector<Case> cases = {
        {"tie in the middle", {10, 20, 20, 30}, {1, 2.5, 2.5, 4}},
        {"unsorted", {3, 1, 2}, {3, 1, 2}},
        {"empty", {}, {}},
        {"all equal", {7, 7, 7}, {2, 2, 2}},
        {"two tie groups", {2, 1, 2, 1, 3}, {3.5, 1.5, 3.5, 1.5, 5}},
        {"signed zeros are equal", {0.0, -0.0, -1}, {2.5, 2.5, 1}},
        // A NaN equals nothing: it ranks after every number, each NaN on its own, in input order.
        {"NaN ranks last, untied", {2, nan, 1, nan, 2}, {2.5, 4, 1, 5, 2.5}},
        {"infinities", {std::numeric_limits<double>::infinity(), 0, -std::numeric_limits<double>::infinity()},
         {3, 2, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RankStatistics::averageRanks(c.values), c.ranks) << c.name;
    }
}

TEST(RankStatisticsRanks, TieTermAndGroupSizes) {
    const std::vector<double> values = {1, 1, 1, 2, 2};
    // Tie groups of 3 and 2 give 4, which matches the sum of t(t − 1)/2: 3 + 1.
    EXPECT_EQ(RankStatistics::tieTerm(values), 4.0);
    std::vector<double> sizes = RankStatistics::tieGroupSizes(values);
    // Sorted first, because only the multiset of sizes is checked, not their order.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<double>{2, 3}));

    // Singletons count as groups of one and add nothing to the tie term; NaNs never tie.
    const std::vector<double> mixed = {5, nan, 5, nan, 9};
    // Only the pair of 5s ties, giving 1. The two NaNs and the 9 are groups of one each.
    EXPECT_EQ(RankStatistics::tieTerm(mixed), 1.0);
    sizes = RankStatistics::tieGroupSizes(mixed);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<double>{1, 1, 1, 2}));
    EXPECT_EQ(RankStatistics::tieTerm(std::vector<double>{}), 0.0);
    EXPECT_TRUE(RankStatistics::tieGroupSizes(std::vector<double>{}).empty());
}

TEST(NonparametricTestsMannWhitney, MatchesR) {
    struct Case {
        std::string name;
        std::vector<double> x, y;
        double u1, z, p;  // U1 is R's W statistic
    };
    const std::vector<Case> cases = {
        {"a, b", sampleA, sampleB, 51, -0.21320071635561044, 0.83117040954176236},
        {"b, a (first sample ranks higher)", sampleB, sampleA, 57, 0.21320071635561044, 0.83117040954176236},
        // wilcox.test corrects the variance for ties exactly as the test does.
        {"ties", {1, 2, 2, 3, 5}, {2, 3, 4, 4, 6, 7}, 6.5, -1.5734855251381612, 0.11560643738731954},
    };
    for (const Case& c : cases) {
        const auto result = NonparametricTests::mannWhitneyU(c.x, c.y);
        ASSERT_TRUE(result.has_value()) << c.name;
        const double n1 = static_cast<double>(c.x.size()), n2 = static_cast<double>(c.y.size());
        // U is the smaller of U1 and n1·n2 − U1. For a, b that is min(51, 108 − 51) = 51, the same
        // whichever sample comes first.
        EXPECT_EQ(result->u, std::min(c.u1, n1 * n2 - c.u1)) << c.name;
        EXPECT_NEAR(result->z, c.z, 1e-12) << c.name;
        EXPECT_NEAR(result->pValue, c.p, 1e-12) << c.name;
        // r = |z| / sqrt(n1 + n2).
        EXPECT_NEAR(result->effectSizeR, std::abs(c.z) / std::sqrt(n1 + n2), 1e-12) << c.name;
        EXPECT_EQ(result->n1, static_cast<std::int64_t>(c.x.size())) << c.name;
        EXPECT_EQ(result->n2, static_cast<std::int64_t>(c.y.size())) << c.name;
    }
}

TEST(NonparametricTestsMannWhitney, CompleteSeparationAndAbsentCases) {
    const auto result = NonparametricTests::mannWhitneyU(std::vector<double>{1, 2, 3}, std::vector<double>{4, 5, 6});
    ASSERT_TRUE(result.has_value());
    // Complete separation gives U = 0 against a mean of 4.5 and a variance of 9·7/12. r =
    // 1.964/sqrt(6) = 0.802.
    EXPECT_EQ(result->u, 0.0);
    // V = 9/12 * 7 = 5.25, z = -4.5 / sqrt(5.25)
    EXPECT_NEAR(result->z, -4.5 / std::sqrt(5.25), 1e-14);
    EXPECT_NEAR(result->z, -1.964, 5e-4);
    EXPECT_NEAR(result->pValue, 0.0495, 5e-5);
    EXPECT_NEAR(result->effectSizeR, 0.802, 5e-4);

    // Identical constant samples leave no variance after the tie correction, and an empty sample
    // gives no test; both return an empty optional.
    EXPECT_FALSE(NonparametricTests::mannWhitneyU(std::vector<double>(3, 4.0), std::vector<double>(3, 4.0)));
    EXPECT_FALSE(NonparametricTests::mannWhitneyU(std::vector<double>{1, 2}, std::vector<double>{}));
    EXPECT_FALSE(NonparametricTests::mannWhitneyU(std::vector<double>{}, std::vector<double>{1, 2}));
}

TEST(NonparametricTestsMannWhitney, NaNGivesNoCrashAndPInRange) {
    // NaNs still give a finite z and a p inside [0, 1].
    const auto result =
        NonparametricTests::mannWhitneyU(std::vector<double>{1, nan, 3}, std::vector<double>{nan, 5, 2});
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(std::isfinite(result->z));
    EXPECT_GE(result->pValue, 0.0);
    EXPECT_LE(result->pValue, 1.0);
}

TEST(NonparametricTestsSignedRank, MatchesR) {
    // wilcox.test(after, before, paired = TRUE, exact = FALSE, correct = FALSE): V is W+.
    const auto result = NonparametricTests::wilcoxonSignedRank(sampleC, sampleD);
    ASSERT_TRUE(result.has_value());
    // The first argument is "before" and the second "after". wPlus equals R's V, and n counts the
    // 15 nonzero differences.
    EXPECT_EQ(result->wPlus, 55.0);
    EXPECT_EQ(result->n, 15);
    EXPECT_NEAR(result->z, -0.28398091712353241, 1e-12);
    EXPECT_NEAR(result->pValue, 0.77642500479994792, 1e-12);
    EXPECT_NEAR(result->effectSizeR, 0.28398091712353241 / std::sqrt(15.0), 1e-12);

    // A zero difference is dropped before ranking, as in R, and so is the
    // pair of one infinity twice (no difference) and a pair holding NaN.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> before = sampleC, after = sampleD;
    // Adds an equal pair, two infinite pairs and a NaN pair. All four are dropped, so the whole
    // result must equal the original.
    for (const auto& [b, a] : {std::pair{1.0, 1.0}, {inf, inf}, {-inf, -inf}, {std::nan(""), 2.0}}) {
        before.push_back(b);
        after.push_back(a);
    }
    const auto withZero = NonparametricTests::wilcoxonSignedRank(before, after);
    ASSERT_TRUE(withZero.has_value());
    EXPECT_EQ(*withZero, *result);
}

TEST(NonparametricTestsSignedRank, HandExampleAndAbsentCases) {
    const auto result =
        NonparametricTests::wilcoxonSignedRank(std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->n, 3);
    // The differences 1, 2, 3 are all positive, so wPlus = 1 + 2 + 3. The mean is 3·4/4 = 3 and
    // the variance 3·4·7/24 = 3.5.
    EXPECT_EQ(result->wPlus, 6.0);
    EXPECT_NEAR(result->z, 3.0 / std::sqrt(3.5), 1e-14);
    EXPECT_NEAR(result->z, 1.604, 5e-4);

    // Tied magnitudes share ranks; the variance has no tie correction.
    const auto tied =
        NonparametricTests::wilcoxonSignedRank(std::vector<double>{0, 0, 0, 0}, std::vector<double>{1, -1, 2, 3});
    ASSERT_TRUE(tied.has_value());
    // Magnitudes 1, 1, 2, 3 rank 1.5, 1.5, 3, 4, and the positive differences sum to 8.5. The mean
    // is 4·5/4 = 5.
    EXPECT_EQ(tied->wPlus, 1.5 + 3 + 4);
    EXPECT_NEAR(tied->z, (8.5 - 5.0) / std::sqrt(4.0 * 5 * 9 / 24), 1e-14);

    const std::vector<double> same = {1, 2, 3};
    // Identical samples leave no nonzero difference. Unequal lengths and empty input also give no
    // result.
    EXPECT_FALSE(NonparametricTests::wilcoxonSignedRank(same, same));
    EXPECT_FALSE(NonparametricTests::wilcoxonSignedRank(same, std::vector<double>{1, 2}));
    EXPECT_FALSE(NonparametricTests::wilcoxonSignedRank(std::vector<double>{}, std::vector<double>{}));
}

TEST(NonparametricTestsFriedman, MatchesR) {
    const std::vector<std::vector<double>> rows = {
        {13.9, 3.9, 5.6, 10.7},  {14.3, 11.7, 4.3, 2.4}, {11.1, 7.8, 6.6, 12.9}, {13.3, 10.5, 10.7, 11.3},
        {5.3, 13.8, 12.9, 11.6}, {4.1, 8.1, 12.5, 4.6},  {9.4, 13.1, 6.1, 14.8}, {11.7, 9.5, 11.0, 11.9}};
    const auto result = NonparametricTests::friedman(rows);
    ASSERT_TRUE(result.has_value());
    // df is conditions − 1, and Kendall's W = chi² / (subjects · df) = 1.95/24.
    EXPECT_NEAR(result->chiSquare, 1.95, 1e-12);
    EXPECT_EQ(result->degreesOfFreedom, 3);
    EXPECT_NEAR(result->pValue, 0.58284897105255062, 1e-10);
    EXPECT_NEAR(result->kendallsW, 1.95 / (8 * 3), 1e-12);
    EXPECT_EQ(result->subjects, 8);
    EXPECT_EQ(result->conditions, 4);
}

TEST(NonparametricTestsFriedman, PerfectAgreementTiesAndAbsentCases) {
    const std::vector<std::vector<double>> ordered(4, std::vector<double>{1, 2, 3});
    const auto result = NonparametricTests::friedman(ordered);
    ASSERT_TRUE(result.has_value());
    // Rank sums 4, 8, 12 give 12/(4·3·4) · 224 − 3·4·4 = 56 − 48 = 8, and W = 8/(4·2) = 1.
    EXPECT_EQ(result->chiSquare, 8.0);
    EXPECT_EQ(result->degreesOfFreedom, 2);
    EXPECT_EQ(result->kendallsW, 1.0);
    EXPECT_NEAR(result->pValue, std::exp(-4.0), 1e-12);  // chi-square on 2 df: exp(-x/2)

    // Every subject ties all conditions: the statistic is exactly 0 and p is 1, not NaN.
    const auto allTied = NonparametricTests::friedman(std::vector<std::vector<double>>(3, {5, 5, 5}));
    ASSERT_TRUE(allTied.has_value());
    EXPECT_EQ(allTied->chiSquare, 0.0);
    EXPECT_EQ(allTied->pValue, 1.0);

    std::vector<std::vector<double>> ragged = ordered;
    ragged[2].push_back(4);
    // Rows of unequal length, no rows, and a single condition per subject all give an empty
    // optional.
    EXPECT_FALSE(NonparametricTests::friedman(ragged));
    ragged = ordered;
    ragged[3].pop_back();
    EXPECT_FALSE(NonparametricTests::friedman(ragged));
    EXPECT_FALSE(NonparametricTests::friedman({}));
    EXPECT_FALSE(NonparametricTests::friedman(std::vector<std::vector<double>>(5, {1.0})));
}

} // namespace
}  // namespace rank_statistics_tests
} // namespace vantrel
