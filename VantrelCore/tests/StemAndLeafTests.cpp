/*
 * Tests StemAndLeaf::plot, which turns doubles or optional doubles into an optional plot. The plot
 * holds a stem unit, a leaf unit one tenth of it, one row per stem from lowest to highest with
 * empty stems included, the count n of values plotted and a count of infinite values left out.
 * Hand-worked cases and a generated reference table pin the digits. Further tests cover binary
 * rounding, refusal when fewer than two distinct finite values remain, missing entries, magnitudes
 * at both ends of the double range, and a million values.
 */
#include "VantrelCore/stats/StemAndLeaf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace stem_and_leaf_tests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Rows = std::vector<StemAndLeafRow>;

// One generated case: the test expects a stem unit of 10 raised to stemUnitExponent and a leaf
// unit of 10 raised to one less.
struct StemAndLeafReference {
    std::string name;
    std::vector<double> values;
    int stemUnitExponent;
    Rows rows;
};

// Rows split from decimal.Decimal(repr(x)) by Python; script
// tests/data/stats/stem_and_leaf_reference.py.
#include "data/stats/stem_and_leaf_reference.inc"

TEST(StemAndLeaf, CasesOfTheMethod) {
    struct Case {
        std::string name;
        std::vector<double> values;
        double stemUnit, leafUnit;
        Rows rows;
    };
    // Every case fits a stem unit that is the smallest power of ten over which the range spans at
    // most 16 units. For "tens" the range 28 is 28 units of 1 but 2.8 units of 10. For "range
    // above 16 units" the range 19.8 exceeds 16 units of 1, so the unit becomes 10. Negative
    // values keep their leaves in ascending digit order, and -5 and 5 both land on stem 0 with
    // leaf 5.
    const std::vector<Case> cases = {
        {"tens", {12, 15, 21, 38, 40}, 10, 1, {{1, {2, 5}}, {2, {1}}, {3, {8}}, {4, {0}}}},
        {"empty stems kept", {12, 45}, 10, 1, {{1, {2}}, {2, {}}, {3, {}}, {4, {5}}}},
        {"halves", {0.5, 1.5, 2.5}, 1, 0.1, {{0, {5}}, {1, {5}}, {2, {5}}}},
        {"negative stem", {-15, -12}, 10, 1, {{-1, {2, 5}}}},
        {"both signs share stem 0", {-5, 5, 15}, 10, 1, {{0, {5, 5}}, {1, {5}}}},
        {"range above 16 units", {-9.9, 9.9}, 10, 1, {{0, {9, 9}}}},
    };
    for (const Case& c : cases) {
        const auto plot = StemAndLeaf::plot(c.values);
        ASSERT_TRUE(plot.has_value()) << c.name;
        EXPECT_EQ(plot->stemUnit, c.stemUnit) << c.name;
        EXPECT_EQ(plot->leafUnit, c.leafUnit) << c.name;
        EXPECT_EQ(plot->rows, c.rows) << c.name;
        EXPECT_EQ(plot->n, static_cast<std::int64_t>(c.values.size())) << c.name;
    }
}

TEST(StemAndLeaf, DecimalDataMatchExactDecimalSplit) {
    for (const StemAndLeafReference& r : kStemAndLeafReference) {
        const auto plot = StemAndLeaf::plot(r.values);
        ASSERT_TRUE(plot.has_value()) << r.name;
        EXPECT_EQ(plot->rows, r.rows) << r.name;
        EXPECT_EQ(plot->stemUnit, std::pow(10.0, r.stemUnitExponent)) << r.name;
        EXPECT_EQ(plot->leafUnit, std::pow(10.0, r.stemUnitExponent - 1)) << r.name;
        EXPECT_EQ(plot->n, static_cast<std::int64_t>(r.values.size())) << r.name;
    }
}

TEST(StemAndLeaf, BinaryQuotientsDoNotMoveDigits) {
    // 2.3 / 0.1 = 22.999999999999996 and 1.9 / 0.1 = 18.999999999999996.
    const auto tenths = StemAndLeaf::plot(std::vector<double>{2.3, 1.9});
    ASSERT_TRUE(tenths.has_value());
    // Digits come from each value's decimal form, so 2.3 gives stem 2 and leaf 3 even though 2.3 /
    // 0.1 falls just below 23.
    EXPECT_EQ(tenths->rows, (Rows{{1, {9}}, {2, {3}}}));
    // 0.3 / 0.1 = 2.9999999999999996 and 0.7 / 0.1 = 6.999999999999999.
    const auto hundredths = StemAndLeaf::plot(std::vector<double>{0.3, 0.7});
    ASSERT_TRUE(hundredths.has_value());
    EXPECT_EQ(hundredths->stemUnit, 0.1);
    // The range 0.4 is 40 units of 0.01 but 4 units of 0.1, so the stems run from 3 to 7, with a
    // zero leaf at each end and empty rows between.
    EXPECT_EQ(hundredths->rows, (Rows{{3, {0}}, {4, {}}, {5, {}}, {6, {}}, {7, {0}}}));
}

TEST(StemAndLeaf, NoResultWithoutTwoDistinctFiniteValues) {
    struct Case {
        std::string name;
        std::vector<double> values;
    };
    // 0.0 and -0.0 compare equal and count as one distinct value; in the mixed case only 4 is
    // finite.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one value", {3.5}},
        {"equal values", {2, 2, 2}},
        {"signed zeros", {0.0, -0.0}},
        {"one finite among non-finite", {kNaN, 4, kInf, -kInf}},
        // The leaf unit 1e-324 is no longer a positive double.
        {"smallest subnormals", {5e-324, 1e-323}},
    };
    for (const Case& c : cases) EXPECT_FALSE(StemAndLeaf::plot(c.values).has_value()) << c.name;

    const std::vector<std::optional<double>> oneLeft = {std::nullopt, 7.0, std::nullopt};
    // The optional overload skips the nullopt entries, which leaves the single value 7.
    EXPECT_FALSE(StemAndLeaf::plot(oneLeft).has_value());
}

TEST(StemAndLeaf, MissingAndNonFiniteEntriesAreNotCounted) {
    const std::vector<std::optional<double>> values = {12.0, std::nullopt, kNaN, 15.0, kInf, 21.0, std::nullopt};
    const auto plot = StemAndLeaf::plot(values);
    ASSERT_TRUE(plot.has_value());
    EXPECT_EQ(plot->n, 3);
    // The infinite value has no stem and is counted apart; NaN is missing.
    EXPECT_EQ(plot->infiniteLeftOut, 1);
    StemAndLeafPlot named = *StemAndLeaf::plot(std::vector<double>{12, 15, 21});
    named.infiniteLeftOut = 1;
    // Whole plots are compared, so apart from infiniteLeftOut the result must equal the plot of
    // the three finite values alone.
    EXPECT_EQ(*plot, named);
}

TEST(StemAndLeaf, ExtremeMagnitudes) {
    // The range 3.4e308 overflows a double; 16 units of 1e308 are compared exactly.
    const double largest = std::numeric_limits<double>::max();
    const auto wide = StemAndLeaf::plot(std::vector<double>{-largest, 0, largest});
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->stemUnit, 1e308);
    EXPECT_EQ(wide->leafUnit, 1e307);
    // 1.797e308 splits into stem 1 and leaf 7 at a stem unit of 1e308, and the negative maximum
    // mirrors it on stem -1.
    EXPECT_EQ(wide->rows, (Rows{{-1, {7}}, {0, {0}}, {1, {7}}}));

    // Subnormal values: 10^k underflows as a power, not as digits.
    const auto tiny = StemAndLeaf::plot(std::vector<double>{1e-320, 3.5e-320, 2e-320});
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->stemUnit, 1e-320);
    EXPECT_EQ(tiny->rows, (Rows{{1, {0}}, {2, {0}}, {3, {5}}}));
    const auto smallest = StemAndLeaf::plot(std::vector<double>{std::numeric_limits<double>::denorm_min(), 1e-300});
    ASSERT_TRUE(smallest.has_value());
    // denorm_min lies below one leaf unit here, so it shows as stem 0, leaf 0, beside 1e-300 on
    // stem 1.
    EXPECT_EQ(smallest->rows, (Rows{{0, {0}}, {1, {0}}}));
}

TEST(StemAndLeaf, MillionValues) {
    std::vector<double> values(1'000'000);
    // Values step by 0.1 from -100 to 99.9, each repeated 500 times. The range 199.9 is about 20
    // units of 10 but 2 units of 100, so the stems are -1 and 0.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 2000) / 10 - 100;
    const auto plot = StemAndLeaf::plot(values);
    ASSERT_TRUE(plot.has_value());
    EXPECT_EQ(plot->n, 1'000'000);
    EXPECT_EQ(plot->stemUnit, 100);
    std::size_t leaves = 0;
    for (const StemAndLeafRow& row : plot->rows) leaves += row.leaves.size();
    // Each plotted value adds exactly one leaf, so the leaf total must equal the input size.
    EXPECT_EQ(leaves, values.size());
    EXPECT_EQ(plot->rows.front().stem, -1);
    EXPECT_EQ(plot->rows.back().stem, 0);
}

} // namespace
}  // namespace stem_and_leaf_tests
} // namespace vantrel
