/*
 * Checks McNemarTests::test on paired binary counts a, b, c, d, where b and c are the discordant
 * cells, and on paired bool and text columns that are tallied into the same table. The count form
 * returns an optional result. It holds the continuity-corrected chi-square statistic and its
 * p-value, an exact two-sided binomial p-value on b and c, the 2x2 table and readiness. The column
 * forms must equal the count form on the tallied cells. No discordant pair, negative counts, sums
 * beyond 64 bits or more than kMaximumDiscordantPairs discordant pairs give no result.
 */
#include "VantrelCore/stats/McNemarTests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Reference numbers: R 4.2, script tests/data/stats/mcnemar_reference.R
// (mcnemar.test(matrix(c(a, c, b, d), 2)) and binom.test(min(b, c), b + c)).

namespace vantrel {
namespace mc_nemar_tests_tests {

namespace {

// One reference row: the four cells, then the chi-square statistic, its p-value and the exact
// binomial p-value.
struct McNemarReference {
    std::int64_t a, b, c, d;
    double statistic, pValue, exactPValue;
};

#include "data/stats/mcnemar_reference.inc"

// Shared end of the caution sentence; the test prefixes it with "There are only " and the count b
// + c.
const std::string kFewPairsTail =
    " discordant pairs. Use the exact binomial p-value; the chi-square approximation is unreliable when "
    "discordant pairs are few.";

TEST(McNemarTests, MatchesR) {
    for (const McNemarReference& r : kMcNemarReference) {
        // Prints the cells as a/b/c/d, so a failing row can be identified.
        const std::string label = std::to_string(r.a) + "/" + std::to_string(r.b) + "/" + std::to_string(r.c) +
                                  "/" + std::to_string(r.d);
        const auto result = McNemarTests::test(r.a, r.b, r.c, r.d);
        ASSERT_TRUE(result.has_value()) << label;
        EXPECT_NEAR(result->statistic, r.statistic, 1e-12 * r.statistic) << label;
        EXPECT_NEAR(result->pValue, r.pValue, 1e-12 * r.pValue) << label;
        // Each term carries the rounding of its ln n!: 1e-12 relative up to
        // 1,000 discordant pairs, 2e-9 at 1,000,000.
        const double tolerance = r.b + r.c <= 1000 ? 1e-12 : 2e-9;
        EXPECT_NEAR(result->exactPValue, r.exactPValue, tolerance * r.exactPValue) << label;
        EXPECT_EQ(result->degreesOfFreedom, 1);
        // The table is stored by rows as {{a, b}, {c, d}}.
        EXPECT_EQ(result->observed, (std::array<std::array<std::int64_t, 2>, 2>{{{r.a, r.b}, {r.c, r.d}}})) << label;
        EXPECT_EQ(result->b, r.b);
        EXPECT_EQ(result->c, r.c);
        // The exact p-value is recommended below 25 discordant pairs, which is also the condition
        // for the caution issue.
        EXPECT_EQ(result->usesExactRecommended, r.b + r.c < 25) << label;
        EXPECT_EQ(result->readiness.totalRows, r.a + r.b + r.c + r.d);
        EXPECT_EQ(result->readiness.validCases, r.a + r.b + r.c + r.d);
    }
}

TEST(McNemarTests, CasesOfTheMethod) {
    // With b = 5 and c = 1 the statistic is (|5 - 1| - 1)^2 / 6 = 1.5. The exact value is 2 * P(X
    // <= 1) for Binomial(6, 1/2) = 2 * 7/64 = 14/64.
    const auto few = McNemarTests::test(10, 5, 1, 10);
    ASSERT_TRUE(few.has_value());
    EXPECT_EQ(few->statistic, 1.5);
    EXPECT_NEAR(few->exactPValue, 14.0 / 64, 1e-15);
    EXPECT_TRUE(few->usesExactRecommended);
    EXPECT_EQ(few->readiness.status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(few->readiness.minimumRequired, "at least one discordant pair (b + c > 0)");
    EXPECT_FALSE(few->readiness.usableGroups.has_value());
    ASSERT_EQ(few->readiness.issues.size(), 1u);
    EXPECT_EQ(few->readiness.issues[0],
              (AnalysisReadinessIssue{AnalysisReadinessStatus::caution, "There are only 6" + kFewPairsTail}));

    // (|20 - 5| - 1)^2 / 25 = 196/25 = 7.84; with 25 discordant pairs there is no caution and the
    // status is ready.
    const auto enough = McNemarTests::test(0, 20, 5, 0);
    ASSERT_TRUE(enough.has_value());
    EXPECT_DOUBLE_EQ(enough->statistic, 7.84);
    EXPECT_FALSE(enough->usesExactRecommended);
    EXPECT_EQ(enough->readiness.status, AnalysisReadinessStatus::ready);
    EXPECT_TRUE(enough->readiness.issues.empty());

    // 24 discordant pairs still get the caution.
    const auto almost = McNemarTests::test(3, 20, 4, 3);
    ASSERT_TRUE(almost.has_value());
    EXPECT_EQ(almost->readiness.issues.at(0).message, "There are only 24" + kFewPairsTail);

    // b = c: |b - c| - 1 is held at 0.
    const auto balanced = McNemarTests::test(4, 7, 7, 2);
    ASSERT_TRUE(balanced.has_value());
    // With b = c = 7 the doubled tail 2 * P(X <= 7) exceeds 1, and the exact p-value is reported
    // as exactly 1.
    EXPECT_EQ(balanced->statistic, 0);
    EXPECT_EQ(balanced->pValue, 1);
    EXPECT_EQ(balanced->exactPValue, 1);
}

TEST(McNemarTests, NoResultForUnusableCounts) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::string name;
        std::int64_t a, b, c, d;
    };
    const std::vector<Case> cases = {
        {"no discordant pair", 5, 0, 0, 5},
        {"negative a", -1, 3, 4, 0},
        {"negative c", 1, 3, -4, 0},
        {"total beyond 64 bits", kMax, 1, 1, 0},
        {"discordant pairs beyond 64 bits", 0, kMax, kMax, 0},
        {"more discordant pairs than the exact sum takes", 0, McNemarTests::kMaximumDiscordantPairs, 1, 0},
    };
    // Each case must give an empty optional, never a result with a blocked status.
    for (const Case& c : cases) EXPECT_FALSE(McNemarTests::test(c.a, c.b, c.c, c.d).has_value()) << c.name;
}

TEST(McNemarTests, LargestCountsFinishWithAnExactValue) {
    // 1,000,000,000 discordant pairs: the terms that matter lie within a few
    // hundred thousand of b, where the normal approximation is excellent.
    const auto result = McNemarTests::test(7, 499'990'000, 500'010'000, 3);
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->exactPValue, result->pValue, 1e-4);
    const auto even = McNemarTests::test(0, 500'000'000, 500'000'000, 0);
    ASSERT_TRUE(even.has_value());
    // A perfectly balanced split gives a doubled tail above 1, reported as exactly 1.
    EXPECT_EQ(even->exactPValue, 1);
    // Far from balance every term vanishes.
    const auto lopsided = McNemarTests::test(0, 1'000, 999'000'000, 0);
    ASSERT_TRUE(lopsided.has_value());
    EXPECT_EQ(lopsided->exactPValue, 0);
}

// The pairs tally as true/true 2, true/false 2, false/true 1, false/false 2. So a counts
// true-true, b true-false, c false-true and d false-false.
TEST(McNemarTests, FlagColumns) {
    const std::vector<bool> before = {true, true, false, false, true, false, true};
    const std::vector<bool> after = {true, false, true, false, false, false, true};
    const auto result = McNemarTests::test(before, after);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->observed, (std::array<std::array<std::int64_t, 2>, 2>{{{2, 2}, {1, 2}}}));
    EXPECT_EQ(*result, *McNemarTests::test(2, 2, 1, 2));

    // Empty columns, unequal lengths, and columns with no discordant pair give no result.
    EXPECT_FALSE(McNemarTests::test(std::vector<bool>{}, std::vector<bool>{}).has_value());
    EXPECT_FALSE(McNemarTests::test(std::vector<bool>{true, false}, std::vector<bool>{false}).has_value());
    EXPECT_FALSE(McNemarTests::test(std::vector<bool>{true, false}, std::vector<bool>{true, false}).has_value());
}

TEST(McNemarTests, TextColumns) {
    using Texts = std::vector<std::string>;
    // The pair holding "NA" is dropped. "yes" is the first kept before text, so it is category 0.
    // The remaining pairs give yes/no 1, no/no 1 and yes/yes 1.
    const auto result = McNemarTests::test(Texts{"yes", "no", "NA", "yes"}, Texts{"no", "no", "yes", "yes"});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->observed, (std::array<std::array<std::int64_t, 2>, 2>{{{1, 1}, {0, 1}}}));

    // The first category is the first kept before text; markers are matched
    // trimmed and lower-cased, categories exactly as stored.
    const auto second = McNemarTests::test(Texts{" N/a ", "after", "before", "before", ""},
                                           Texts{"before", "before", "after", "before", "after"});
    ASSERT_TRUE(second.has_value());
    // The " N/a " pair and the empty-text pair are dropped as markers. "after" is category 0,
    // which leaves after/before 1, before/after 1 and before/before 1.
    EXPECT_EQ(second->observed, (std::array<std::array<std::int64_t, 2>, 2>{{{0, 1}, {1, 1}}}));

    struct Case {
        std::string name;
        Texts before, after;
    };
    // Any marker on either side drops that pair. Texts differing only in case or trailing spaces
    // count as extra categories, and a third category means no result.
    const std::vector<Case> absent = {
        {"different lengths", {"yes", "no"}, {"yes"}},
        {"empty", {}, {}},
        {"every pair has a marker", {"yes", "missing"}, {"NULL", "no"}},
        {"a third category", {"yes", "no", "maybe"}, {"no", "yes", "no"}},
        {"Yes beside yes", {"yes", "no", "Yes"}, {"no", "yes", "no"}},
        {"untrimmed text is another category", {"yes", "no", "yes "}, {"no", "yes", "no"}},
        {"one category", {"yes", "yes"}, {"yes", "yes"}},
        {"two categories but no discordant pair", {"yes", "no"}, {"yes", "no"}},
    };
    for (const Case& c : absent) EXPECT_FALSE(McNemarTests::test(c.before, c.after).has_value()) << c.name;
}

} // namespace
}  // namespace mc_nemar_tests_tests
} // namespace vantrel
