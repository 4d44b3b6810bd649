// Row aggregates, pair combinations, recodes and reverse coding.

#include "VantrelCore/prepare/DataTransforms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace data_transforms_tests {

namespace {

constexpr std::nullopt_t N = std::nullopt;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal entry by entry, a NaN equal to a NaN.
void expectColumn(const NumericColumn& actual, const NumericColumn& expected) {
    // An ASSERT failure returns only from this helper, so a size mismatch skips the per-entry loop
    // while the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        ASSERT_EQ(actual[i].has_value(), expected[i].has_value());
        if (!actual[i]) continue;
        if (std::isnan(*expected[i]))
            EXPECT_TRUE(std::isnan(*actual[i]));
        else
            EXPECT_EQ(*actual[i], *expected[i]);
    }
}

TEST(TransformRecords, EnumerationTables) {
    EXPECT_EQ(allCases<AggregateOp>(), (std::array{AggregateOp::sum, AggregateOp::mean, AggregateOp::count,
                                                   AggregateOp::minimum, AggregateOp::maximum}));
    EXPECT_EQ(displayName(AggregateOp::count), "Count (non-missing)");
    EXPECT_EQ(rawValue(AggregateOp::minimum), "minimum");
    EXPECT_EQ(displayName(PairOp::difference), "Difference (A - B)");
    EXPECT_EQ(displayName(PairOp::ratio), "Ratio (A / B)");
    EXPECT_EQ(fromRawValue<PairOp>("ratio"), PairOp::ratio);
    // Raw text must match exactly, so "Sum" and "quotient" are rejected.
    EXPECT_FALSE(fromRawValue<AggregateOp>("Sum"));
    EXPECT_FALSE(fromRawValue<PairOp>("quotient"));
}

TEST(TransformRecords, RulesGetFreshIdentifiersUnlessGiven) {
    // Rules built without an id each receive a new one, so a and b differ even though their
    // sources and output are equal.
    const ValueRecodeRule a{.sources = {1}, .output = 2};
    const ValueRecodeRule b{.sources = {1}, .output = 2};
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b); // equal only when every field is
    const ValueRecodeRule c{a.id, {1}, 2};
    EXPECT_EQ(a, c);
    // The positional order is id, lower, upper, lowerInclusive, upperInclusive, output, the same
    // order as the designated initializers below.
    const RangeRecodeRule r{a.id, 1, 3, true, false, std::nullopt};
    EXPECT_EQ(r.id, a.id);
}

TEST(TransformRowAggregate, CompletionRuleUnclamped) {
    // The second column is shorter, so rows 1 and 2 have one value of two (a present fraction of
    // 0.5), while row 0 has both values.
    const std::vector<NumericColumn> columns{{1, 2, 3}, {4, N}};
    struct Case {
        AggregateOp op;
        double completion;
        NumericColumn expected;
    };
    // A row is kept when its present fraction is at least the completion. So 0.5 keeps every row,
    // 0.6 and 1.0 keep only row 0, and 1.01 keeps none. Zero, negative and NaN completions keep
    // all rows, and count ignores completion entirely.
    for (const Case& c : {Case{AggregateOp::mean, 0.5, {2.5, 2, 3}}, Case{AggregateOp::mean, 0.6, {2.5, N, N}},
                          Case{AggregateOp::sum, 0.5, {5, 2, 3}}, Case{AggregateOp::minimum, 0, {1, 2, 3}},
                          Case{AggregateOp::maximum, -3, {4, 2, 3}}, Case{AggregateOp::sum, 1.0, {5, N, N}},
                          Case{AggregateOp::sum, 1.01, {N, N, N}}, Case{AggregateOp::count, 0.5, {2, 1, 1}},
                          Case{AggregateOp::count, 7, {2, 1, 1}}, Case{AggregateOp::mean, kNaN, {2.5, 2, 3}}}) {
        SCOPED_TRACE(std::string(rawValue(c.op)) + " at " + std::to_string(c.completion));
        expectColumn(DataTransforms::rowAggregate(columns, c.op, c.completion), c.expected);
    }
}

TEST(TransformRowAggregate, RowsWithoutValuesAndNaN) {
    const std::vector<NumericColumn> columns{{N, 1, kNaN}, {N, N, 5}};
    // A row with no present value gives missing rather than 0, except under count. NaN counts as a
    // present value and propagates through sum, minimum and maximum.
    expectColumn(DataTransforms::rowAggregate(columns, AggregateOp::sum, 0), {N, 1, kNaN});
    expectColumn(DataTransforms::rowAggregate(columns, AggregateOp::count, 0), {0, 1, 2});
    expectColumn(DataTransforms::rowAggregate(columns, AggregateOp::minimum, 0), {N, 1, kNaN});
    expectColumn(DataTransforms::rowAggregate({{5}, {kNaN}}, AggregateOp::maximum, 0), {kNaN});
    // No columns, and columns with no entries, both give no rows.
    EXPECT_TRUE(DataTransforms::rowAggregate({}, AggregateOp::count, 0).empty());
    expectColumn(DataTransforms::rowAggregate({{}, {}}, AggregateOp::count, 0), {});
}

TEST(TransformPairCombine, DifferenceAndRatio) {
    // The output length follows the longer column. A missing side, including positions past the
    // end of the shorter column, gives missing, and so does a zero divisor: 6 / 2 = 3, while 6 / 0
    // and 1 over nothing are missing.
    expectColumn(DataTransforms::pairCombine({6, 6, N, 1}, {2, 0, 1}, PairOp::ratio), {3, N, N, N});
    expectColumn(DataTransforms::pairCombine({5}, {2}, PairOp::difference), {3});
    // Divisors of -0.0 and 0.0 both count as zero, which covers 0 / 0 as well.
    expectColumn(DataTransforms::pairCombine({1, -1, 0}, {-0.0, 0.0, 0.0}, PairOp::ratio), {N, N, N});
    // 1 / inf = 0 is kept, and inf / inf stays NaN rather than becoming missing.
    expectColumn(DataTransforms::pairCombine({1, kInf}, {kInf, kInf}, PairOp::ratio), {0, kNaN});
    expectColumn(DataTransforms::pairCombine({}, {1, 2}, PairOp::difference), {N, N});
}

TEST(TransformRecode, ValueRulesFirstMatchWins) {
    const std::vector<ValueRecodeRule> rules{{.sources = {1, 2}, .output = 10}, {.sources = {2}, .output = 20}};
    // 2 matches both rules but takes the first output, 10. The unmatched 3 is blanked unless
    // copying is on.
    expectColumn(DataTransforms::recodeValues({1, 2, 3, N}, rules, false), {10, 10, N, N});
    expectColumn(DataTransforms::recodeValues({1, 2, 3, N}, rules, true), {10, 10, 3, N});
    // An absent output makes its sources missing even when copying.
    const std::vector<ValueRecodeRule> drop{{.sources = {9}, .output = N}, {.sources = {9}, .output = 1}};
    expectColumn(DataTransforms::recodeValues({9, 8}, drop, true), {N, 8});
    expectColumn(DataTransforms::recodeValues({1, 2}, {}, true), {1, 2});
    expectColumn(DataTransforms::recodeValues({1, 2}, {}, false), {N, N});
    // Exact equality: -0 equals 0, NaN equals nothing.
    const std::vector<ValueRecodeRule> zero{{.sources = {0, kNaN}, .output = 7}};
    expectColumn(DataTransforms::recodeValues({-0.0, kNaN, 0.1 + 0.2}, zero, false), {7, N, N});
}

TEST(TransformRecode, RangeRulesEndsAndPriority) {
    const std::vector<RangeRecodeRule> rules{{.lower = 1, .upper = 3, .lowerInclusive = true, .upperInclusive = false,
                                              .output = 1}};
    // The range [1, 3) includes 1 and 2.9 but excludes 3.
    expectColumn(DataTransforms::recodeRanges({1, 2.9, 3, N}, rules, false), {1, 1, N, N});
    expectColumn(DataTransforms::recodeRanges({1, 2.9, 3, N}, rules, true), {1, 1, 3, N});
    const std::vector<RangeRecodeRule> overlapping{
        {.lower = 0, .upper = 10, .lowerInclusive = false, .upperInclusive = true, .output = N},
        {.lower = 0, .upper = 100, .lowerInclusive = true, .upperInclusive = true, .output = 2},
        {.lower = 200, .upper = 100, .lowerInclusive = true, .upperInclusive = true, .output = 3}};
    // 0 misses the first rule's open lower end and falls through to the second rule, giving 2. 10
    // hits the first rule and is blanked. 150 matches no rule, because the third rule's lower end
    // exceeds its upper end. NaN and infinity match nothing and are copied unchanged.
    expectColumn(DataTransforms::recodeRanges({0, 10, 50, 150, kNaN, kInf}, overlapping, true),
                 {2, N, 2, 150, kNaN, kInf});
}

TEST(TransformReverseCode, InsideAndOutsideTheScale) {
    // Inside [1, 5] a value maps to 1 + 5 - v, so 2.5 becomes 3.5. Values outside the scale, and
    // NaN, become missing.
    expectColumn(DataTransforms::reverseCode({1, 2, 5, 6, 0, 2.5, N}, 1, 5), {5, 4, 1, N, N, 3.5, N});
    expectColumn(DataTransforms::reverseCode({kNaN, 3}, 1, 5), {N, 3});
    expectColumn(DataTransforms::reverseCode({3}, 5, 1), {N}); // an empty scale holds nothing
}

} // namespace
}  // namespace data_transforms_tests
} // namespace vantrel
