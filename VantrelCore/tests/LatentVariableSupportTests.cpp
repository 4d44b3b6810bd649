/*
 * Tests LatentVariableSupport::prepare, which keeps the rows complete on every item, standardizes
 * them and builds the item correlation matrix, and LatentVariableSupport::readiness, which grades
 * an analysis by its item and case counts. prepare is compared with reference z-scores and
 * correlations, checked for an exactly symmetric matrix with a unit diagonal, shown to treat NaN
 * as missing, to return nothing for unusable inputs, and to be unmoved by rescaling a column.
 * readiness is checked case by case for its status, issue messages and reported counts.
 */
#include "VantrelCore/stats/LatentVariableSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2, script tests/data/stats/latent_variable_reference.R
// (scale(na.omit(d)) and cor(na.omit(d))).

namespace vantrel {
namespace latent_variable_support_tests {

namespace {

#include "data/stats/latent_variable_reference.inc"

using Column = std::vector<std::optional<double>>;
using Items = std::vector<Column>;
constexpr auto NA = std::nullopt;
// A NaN cell is expected to act exactly like an absent one.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// An infinite cell drops its row as a missing one does.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The reference script's data frame.
const Items kItems = {
    {4, 3, 5, NA, 2, 4, 3, 5, 1, 4, 2, 3},
    {3.5, 2, 4.5, 3, NA, 4, 2.5, 5, 1.5, 3, 2, 3.5},
    {10, 12, 9, 11, 14, NA, 13, 8, 15, 10, 12, 11},
    {0.21, 0.35, 0.18, 0.4, 0.33, 0.27, 0.3, 0.12, NA, 0.25, 0.38, 0.29},
    {1e6 + 1, 1e6 + 3, 1e6 + 2, 1e6 + 5, 1e6 + 4, 1e6, 1e6 + 2, 1e6 + 1, 1e6 + 6, 1e6 + 3, 1e6 + 5, 1e6 + 2},
};

// The correlation is a row-major p by p matrix; the diagonal must be exactly 1 and mirrored
// entries bitwise equal, not merely close.
void expectExactCorrelationShape(const LatentVariableSupport::Prepared& prepared) {
    const auto p = static_cast<std::size_t>(prepared.itemCount);
    ASSERT_EQ(prepared.correlation.size(), p * p);
    for (std::size_t j = 0; j < p; ++j) {
        EXPECT_EQ(prepared.correlation[j * p + j], 1.0);
        for (std::size_t l = 0; l < j; ++l) EXPECT_EQ(prepared.correlation[j * p + l], prepared.correlation[l * p + j]);
    }
}

TEST(LatentVariableSupportPrepare, MatchesR) {
    const auto prepared = LatentVariableSupport::prepare(kItems);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->itemCount, 5);
    EXPECT_EQ(prepared->casesUsed, 8); // rows 1, 2, 3, 7, 8, 10, 11, 12
    ASSERT_EQ(prepared->standardizedRows.size(), 8u);
    for (std::size_t r = 0; r < 8; ++r) {
        ASSERT_EQ(prepared->standardizedRows[r].size(), 5u);
        for (std::size_t j = 0; j < 5; ++j)
            EXPECT_NEAR(prepared->standardizedRows[r][j], kLatentZ[r * 5 + j], 1e-12) << r << ", " << j;
    }
    for (std::size_t k = 0; k < kLatentCorrelation.size(); ++k)
        EXPECT_NEAR(prepared->correlation[k], kLatentCorrelation[k], 1e-12) << k;
    expectExactCorrelationShape(*prepared);
}

TEST(LatentVariableSupportPrepare, TwoCompleteItems) {
    const auto prepared = LatentVariableSupport::prepare(Items{{1, 2, 3, 4}, {2, 4, 6, 9}});
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->casesUsed, 4);
    // Entries 0 and 3 are the diagonal of the 2 by 2 matrix, entries 1 and 2 the mirrored
    // correlation.
    EXPECT_EQ(prepared->correlation[0], 1.0);
    EXPECT_EQ(prepared->correlation[3], 1.0);
    EXPECT_NEAR(prepared->correlation[1], kPearsonXY, 1e-14);
    EXPECT_EQ(prepared->correlation[1], prepared->correlation[2]);
}

TEST(LatentVariableSupportPrepare, NotANumberIsMissing) {
    const Items withNaN = {{1, kNaN, 2, 3, 4}, {2, 8, 4, 6, 9}};
    const Items withAbsent = {{1, NA, 2, 3, 4}, {2, 8, 4, 6, 9}};
    const auto prepared = LatentVariableSupport::prepare(withNaN);
    ASSERT_TRUE(prepared.has_value());
    // The NaN row is dropped, leaving four of five rows.
    EXPECT_EQ(prepared->casesUsed, 4);
    // Full equality of the two results: NaN and nullopt must lead to identical prepared data.
    EXPECT_EQ(*prepared, *LatentVariableSupport::prepare(withAbsent));
}

TEST(LatentVariableSupportPrepare, NoResultForUnusableItems) {
    struct Case {
        std::string name;
        Items items;
    };
    // In the constant case rows 0 to 2 are complete and the second item is 5, 5, 5 on them; in the
    // infinite case only rows 0 and 2 remain.
    const std::vector<Case> cases = {
        {"no item", {}},
        {"one item", {{1, 2, 3}}},
        {"empty columns", {{}, {}}},
        {"ragged columns", {{1, 2, 3, 4}, {1, 2, 3}}},
        {"three items, two complete rows", {{1, 2, NA, 4}, {1, NA, 3, 4}, {5, 6, 7, 9}}},
        {"an item constant over the complete rows", {{1, 2, 3, NA}, {5, 5, 5, 7}, {2, 1, 4, 3}}},
        // The mean of six times 0.1 is 0.09999999999999999: a standard
        // deviation of 1.5e-17, and z-scores near 0.9, without the check.
        {"equal values whose mean does not round back", {{1, 2, 3, 4, 5, 6}, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}}},
        {"three items, two rows without an infinite or missing value", {{1, 2, 3, 4}, {1, kInf, 2, NA}}},
    };
    for (const Case& c : cases) EXPECT_FALSE(LatentVariableSupport::prepare(c.items).has_value()) << c.name;
}

TEST(LatentVariableSupportPrepare, ExtremeMagnitudesStandardizeAsOrdinaryOnes) {
    const auto ordinary = LatentVariableSupport::prepare(kItems);
    ASSERT_TRUE(ordinary.has_value());
    // Squares of values near 1e200 overflow; a power of two scales exactly.
    for (double scale : {std::ldexp(1.0, 1000), std::ldexp(1.0, -1060)}) {
        Items scaled = kItems;
        for (auto& entry : scaled[0])
            if (entry) *entry *= scale;
        const auto prepared = LatentVariableSupport::prepare(scaled);
        ASSERT_TRUE(prepared.has_value()) << scale;
        // Bitwise equality of everything prepared, correlation and standardized rows included.
        EXPECT_EQ(*prepared, *ordinary) << scale;
    }
    Items large = kItems;
    for (auto& entry : large[2])
        if (entry) *entry *= 1e300;
    const auto prepared = LatentVariableSupport::prepare(large);
    ASSERT_TRUE(prepared.has_value());
    for (std::size_t k = 0; k < kLatentCorrelation.size(); ++k)
        EXPECT_NEAR(prepared->correlation[k], kLatentCorrelation[k], 1e-12) << k;
}

TEST(LatentVariableSupportReadiness, CasesOfTheMethod) {
    const std::string kBelow100 = "Cases used is below 100; latent-variable estimates are unstable at this sample size.";
    const std::string kFewPerItem = "Fewer than five cases per item; results are descriptive only.";
    const std::string kFewCases = "Fewer than three complete cases are available.";
    using S = AnalysisReadinessStatus;
    struct Case {
        std::string method;
        std::int64_t items, cases;
        S status;
        std::vector<AnalysisReadinessIssue> issues;
    };
    // Fewer than three cases blocks with a single message, which replaces the below-100 and
    // per-item cautions; the per-item rule compares cases with five per item, so 100 cases on 20
    // items passes and on 21 items does not.
    const std::vector<Case> cases = {
        {"Exploratory factor analysis", 1, 50, S::blocked,
         {{S::blocked, "Exploratory factor analysis needs at least two item columns."}, {S::caution, kBelow100}}},
        {"McDonald omega", 10, 40, S::caution, {{S::caution, kBelow100}, {S::caution, kFewPerItem}}},
        {"Principal component analysis", 5, 150, S::ready, {}},
        {"Principal component analysis", 5, 2, S::blocked, {{S::blocked, kFewCases}}},
        {"McDonald omega", 0, 0, S::blocked,
         {{S::blocked, "McDonald omega needs at least two item columns."}, {S::blocked, kFewCases}}},
        {"McDonald omega", 3, 3, S::caution, {{S::caution, kBelow100}, {S::caution, kFewPerItem}}},
        {"McDonald omega", 20, 100, S::ready, {}},
        {"McDonald omega", 21, 100, S::caution, {{S::caution, kFewPerItem}}},
        {"McDonald omega", 2, 99, S::caution, {{S::caution, kBelow100}}},
        {"McDonald omega", std::numeric_limits<std::int64_t>::max(), 200, S::caution, {{S::caution, kFewPerItem}}},
    };
    for (const Case& c : cases) {
        // 120 is passed as the total row count, which the readiness must report unchanged while
        // valid cases echo the case count.
        const AnalysisReadiness readiness = LatentVariableSupport::readiness(c.method, c.items, 120, c.cases, 0);
        const std::string label = c.method + " " + std::to_string(c.items) + "/" + std::to_string(c.cases);
        EXPECT_EQ(readiness.status, c.status) << label;
        EXPECT_EQ(readiness.issues, c.issues) << label;
        // The stated minimum is the same for every method and count.
        EXPECT_EQ(readiness.minimumRequired, "at least two items and at least three complete cases");
        EXPECT_EQ(readiness.totalRows, 120);
        EXPECT_EQ(readiness.validCases, c.cases);
        // Latent-variable readiness reports no usable groups.
        EXPECT_FALSE(readiness.usableGroups.has_value());
    }
}

} // namespace
}  // namespace latent_variable_support_tests
} // namespace vantrel
