/*
 * Checks how SurveyDesign validates its inputs and derives its counts, and how SurveyVariance and
 * WeightedEstimators turn scores and replicate weights into variances. Every design is built
 * through the local design helper, which passes the optional strata, clusters, finite population
 * correction, replicates and confidence level to the constructor by position. Structural errors
 * are compared word for word and in order, both from structuralErrors and as blocked readiness
 * issues. Cautions depend on which of strata, clusters and replicates are present. The variance
 * tests use inputs small enough that each expected figure can be traced by hand.
 */
#include "VantrelCore/survey/SurveyDesign.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"
#include "VantrelCore/survey/WeightedEstimators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace survey_design_tests {

using namespace vantrel;

// Serves as a non-finite weight, correction or level, which validation must reject.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Labels = std::vector<std::string>;

// Every optional part defaults to absent and the level to 0.95, so a test names only the parts it
// exercises. To give a later part, such as replicates, the earlier ones must be passed explicitly
// as std::nullopt.
SurveyDesign design(std::vector<double> weights, std::optional<Labels> strata = std::nullopt,
                    std::optional<Labels> clusters = std::nullopt,
                    std::optional<std::vector<double>> fpc = std::nullopt,
                    std::optional<ReplicateWeights> replicates = std::nullopt, double level = 0.95) {
    return SurveyDesign(std::move(weights), std::move(strata), std::move(clusters), std::move(fpc),
                        std::move(replicates), level);
}

// Keeps only the texts, in order, so a whole list of issues can be compared with one EXPECT_EQ
// against the expected sentences.
std::vector<std::string> messages(const std::vector<AnalysisReadinessIssue> &issues) {
    std::vector<std::string> texts;
    for (const auto &issue : issues) texts.push_back(issue.message);
    return texts;
}

// The caution expected whenever neither strata nor clusters are given and there are no replicate
// weights.
const std::string kNoStructure = "No strata or clusters were supplied. Standard errors assume simple random sampling "
                                 "with weights; supply strata and cluster (PSU) ids for design-based variance.";

// Each structural problem must appear once, in a fixed order: observations, strata count, cluster
// count, correction count and values, replicate shapes, then level. The same list must also come
// back from readinessIssues with every issue blocked.
TEST(SurveyDesign, StructuralErrorsComeVerbatimAndInOrder) {
    struct Case {
        const char *name;
        SurveyDesign design;
        std::vector<std::string> errors;
    };
    // Built to trip three replicate checks at once: vectors of lengths 2 and 3 against 3 weights,
    // a Fay factor of 1 (rejected, as FayFactorIsCheckedOnlyForFay shows), and one scale for two
    // replicates.
    ReplicateWeights ragged{{{1, 1}, {1, 1, 1}}, ReplicateType::fayBRR, 1, std::vector<double>{1}};
    // Weights 0, -2 and NaN produce a single weights message rather than one per bad value. A
    // correction list that is both too long and holds a 0 reports the count first and the values
    // second.
    const std::vector<Case> cases = {
        {"empty weights with lists",
         design({}, Labels{"A"}, Labels{"1"}, std::vector<double>{2}),
         {"No observations were supplied.", "Stratum count (1) does not match the number of weights (0).",
          "Cluster/PSU count (1) does not match the number of weights (0).",
          "Finite population correction count (1) does not match the number of weights (0)."}},
        {"bad weights once", design({1, 0, -2, kNaN}), {"Sampling weights must all be finite and positive."}},
        {"short strata",
         design({1, 1, 1, 1}, Labels{"A", "A", "B"}),
         {"Stratum count (3) does not match the number of weights (4)."}},
        {"fpc count then values",
         design({1, 1}, std::nullopt, std::nullopt, std::vector<double>{0, 3, 4}),
         {"Finite population correction count (3) does not match the number of weights (2).",
          "Finite population correction values must be finite and positive."}},
        {"ragged replicates, Fay rho, scale",
         design({1, 1, 1}, std::nullopt, std::nullopt, std::nullopt, ragged),
         {"Each replicate weight vector must match the number of observations (3).",
          "Fay perturbation factor must be between 0 and 1.",
          "Replicate scale count must match the number of replicates."}},
        {"no replicates, NaN level",
         design({1, 1}, std::nullopt, std::nullopt, std::nullopt, ReplicateWeights{}, kNaN),
         {"Replicate weights were supplied but contain no replicates.", "Confidence level must be between 0 and 1."}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.design.structuralErrors(), c.errors) << c.name;
        const auto issues = c.design.readinessIssues();
        EXPECT_EQ(messages(issues), c.errors) << c.name;
        // Every structural error blocks analysis, whatever kind it is.
        for (const auto &issue : issues) EXPECT_EQ(issue.status, AnalysisReadinessStatus::blocked) << c.name;
    }
}

TEST(SurveyDesign, FayFactorIsCheckedOnlyForFay) {
    const auto with = [](ReplicateType type, double rho) {
        return design({1, 1}, std::nullopt, std::nullopt, std::nullopt,
                      ReplicateWeights{{{1, 2}, {2, 1}}, type, rho, std::nullopt})
            .structuralErrors();
    };
    EXPECT_TRUE(with(ReplicateType::balancedRepeatedReplication, 5).empty());
    EXPECT_FALSE(with(ReplicateType::fayBRR, 0).empty());
    EXPECT_FALSE(with(ReplicateType::fayBRR, 1).empty());
    EXPECT_TRUE(with(ReplicateType::fayBRR, 0.5).empty());
}

// One weight is a single element PSU in a single stratum, so the single-PSU caution joins the
// no-structure one with a count of 1. Clusters without strata give only the single-stratum note,
// and strata without clusters give the element-level note.
TEST(SurveyDesign, CautionsDependOnStructureAndReplicates) {
    const std::string singlePSU = " stratum/strata contain a single sampled PSU; those strata contribute no "
                                  "between-PSU variance and may understate the standard error.";
    EXPECT_EQ(messages(design(std::vector<double>(10, 1.0)).readinessIssues()), std::vector<std::string>{kNoStructure});
    EXPECT_EQ(messages(design({2}).readinessIssues()), (std::vector<std::string>{kNoStructure, "1" + singlePSU}));
    EXPECT_EQ(messages(design({1, 1}, std::nullopt, Labels{"a", "b"}).readinessIssues()),
              std::vector<std::string>{"No strata were supplied; the sample is treated as a single stratum."});
    // Both rows of stratum B carry cluster "1", so B has one PSU and the count is 1. No
    // no-structure caution appears because both lists are given.
    EXPECT_EQ(messages(design({1, 1, 1, 1}, Labels{"A", "A", "B", "B"}, Labels{"1", "2", "1", "1"}).readinessIssues()),
              std::vector<std::string>{"1" + singlePSU});
    // Stratum B holds only its first row, so it is the one single-PSU stratum even though it
    // appears first in the list.
    EXPECT_EQ(
        messages(design({1, 1, 1}, Labels{"B", "A", "A"}).readinessIssues()),
        (std::vector<std::string>{
            "No clusters (PSUs) were supplied; sampling is treated as element level within strata.", "1" + singlePSU}));
    // With replicate weights there are no cautions at all.
    const ReplicateWeights replicates{{{1, 2}, {2, 1}}, ReplicateType::jackknife, 0, std::nullopt};
    // Replicate weights replace the structural cautions entirely, even without strata or clusters.
    EXPECT_TRUE(design({1, 1}, std::nullopt, std::nullopt, std::nullopt, replicates).readinessIssues().empty());
}

// A PSU is a stratum and cluster pair, so A/1, A/2 and B/1 make 3 PSUs. The degrees of freedom are
// PSUs minus strata: 3 - 2 = 1.
TEST(SurveyDesign, CountsPSUsNestedInStrata) {
    const SurveyDesign nested = design({1, 1, 1, 1}, Labels{"A", "A", "B", "B"}, Labels{"1", "2", "1", "1"});
    EXPECT_EQ(nested.sampledPSUCount(), 3);
    EXPECT_EQ(nested.stratumCount(), 2);
    EXPECT_EQ(nested.singlePSUStrata(), Labels{"B"});
    EXPECT_EQ(nested.designDegreesOfFreedom(), 1);

    // The same cluster label "7" in two strata counts as two PSUs, one per stratum, so both strata
    // are single-PSU.
    const SurveyDesign seven = design({1, 1, 1, 1}, Labels{"A", "A", "B", "B"}, Labels{"7", "7", "7", "7"});
    EXPECT_EQ(seven.sampledPSUCount(), 2);
    EXPECT_EQ(seven.singlePSUStrata(), (Labels{"A", "B"}));

    // Only m has two clusters, so a, b and z are single-PSU. The expected list comes back sorted,
    // not in first-seen order.
    const SurveyDesign unsorted =
        design({1, 1, 1, 1, 1}, Labels{"z", "b", "m", "m", "a"}, Labels{"1", "1", "1", "2", "9"});
    EXPECT_EQ(unsorted.singlePSUStrata(), (Labels{"a", "b", "z"}));
    EXPECT_EQ(unsorted.designDegreesOfFreedom(), 1); // 5 PSUs - 4 strata

    // Without clusters each row becomes its own PSU under a synthesised "__elt_" plus index label,
    // giving 3 PSUs in 1 stratum and 3 - 1 = 2 degrees of freedom.
    const SurveyDesign plain = design({1, 1, 1});
    EXPECT_EQ(plain.resolvedClusters(), (Labels{"__elt_0", "__elt_1", "__elt_2"}));
    EXPECT_EQ(plain.stratumCount(), 1);
    EXPECT_EQ(plain.designDegreesOfFreedom(), 2);
    // No observations means no strata at all, not an implicit single stratum.
    EXPECT_EQ(design({}).stratumCount(), 0);
}

// Without strata, replicate designs take replicate count minus one as degrees of freedom: 8 gives
// 7 and 2 gives 1.
TEST(SurveyDesign, ReplicateDegreesOfFreedom) {
    const auto replicates = [](std::size_t count) {
        return ReplicateWeights{std::vector<std::vector<double>>(count, std::vector<double>(4, 1.0)),
                                ReplicateType::balancedRepeatedReplication, 0, std::nullopt};
    };
    EXPECT_EQ(design({1, 1, 1, 1}, std::nullopt, std::nullopt, std::nullopt, replicates(8)).designDegreesOfFreedom(),
              7);
    EXPECT_EQ(design({1, 1, 1, 1}, std::nullopt, std::nullopt, std::nullopt, replicates(2)).designDegreesOfFreedom(),
              1);
    // With strata the PSUs decide, not the replicates.
    EXPECT_EQ(design({1, 1, 1, 1}, Labels{"A", "A", "B", "B"}, std::nullopt, std::nullopt, replicates(8))
                  .designDegreesOfFreedom(),
              2);
}

// Strata of length 1 and clusters of length 2 against 4 weights: the derived counts must still be
// at least 1, and singlePSUStrata must return without indexing past either list.
TEST(SurveyDesign, DerivedValuesOfShortListsStayInRange) {
    // Not a usable design, but asking must not read past the short lists.
    const SurveyDesign shortLists = design({1, 1, 1, 1}, Labels{"A"}, Labels{"1", "2"});
    EXPECT_FALSE(shortLists.structuralErrors().empty());
    EXPECT_GE(shortLists.sampledPSUCount(), 1);
    EXPECT_GE(shortLists.designDegreesOfFreedom(), 1);
    (void)shortLists.singlePSUStrata();
}

// Raw values match the enumerator spelling exactly, so a capitalised "Jackknife" maps to no type.
// Display names are separate readable strings.
TEST(SurveyDesign, ReplicateTypeRawValues) {
    EXPECT_EQ(fromRawValue<ReplicateType>("fayBRR"), ReplicateType::fayBRR);
    EXPECT_EQ(fromRawValue<ReplicateType>("Jackknife"), std::nullopt);
    EXPECT_EQ(displayName(ReplicateType::balancedRepeatedReplication), "Balanced repeated replication");
    EXPECT_EQ(rawValue(DesignVarianceMethod::naiveWeighted), "naiveWeighted");
    EXPECT_EQ(displayName(DesignVarianceMethod::naiveWeighted), "Weighted simple random sampling (not design based)");
}

// scoreCovariance takes row-major scores, the row count and the number of score columns k, and
// returns a k by k matrix. Index [0] is the single variance when k is 1.
TEST(SurveyVariance, ScoreCovarianceCentresPSUTotalsWithinStrata) {
    // Four element PSUs: 4/3 x 14.
    EXPECT_NEAR(SurveyVariance::scoreCovariance(std::vector<double>{1, 2, 3, 6}, 4, design({1, 1, 1, 1}), 1)[0],
                56.0 / 3, 1e-12);
    // Clusters {a, a, b, b}: totals 3 and 7, 2 x 8.
    EXPECT_DOUBLE_EQ(SurveyVariance::scoreCovariance(std::vector<double>{1, 2, 3, 4}, 4,
                                                     design({1, 1, 1, 1}, std::nullopt, Labels{"a", "a", "b", "b"}),
                                                     1)[0],
                     16);
    // Two strata of one cluster each add nothing.
    EXPECT_EQ(SurveyVariance::scoreCovariance(std::vector<double>{1, 5, 2, 7}, 2,
                                              design({1, 1}, Labels{"A", "B"}, Labels{"1", "1"}), 2),
              std::vector<double>(4, 0.0));
    // No rows: the zero matrix.
    EXPECT_EQ(SurveyVariance::scoreCovariance({}, 0, design({1, 1}), 2), std::vector<double>(4, 0.0));
}

// Zero entries of the left matrix are skipped rather than multiplied, so 0 times NaN does not
// spread NaN. Entry [2] is 0*1.5 + 1*NaN, which still picks up the NaN through a nonzero term.
TEST(SurveyVariance, MultiplySkipsZeroEntries) {
    const std::vector<double> identity{1, 0, 0, 1};
    const std::vector<double> m{1.5, -2, kNaN, 4};
    const auto product = SurveyVariance::multiply(identity, m, 2);
    EXPECT_EQ(product[0], 1.5);
    EXPECT_EQ(product[1], -2);
    EXPECT_TRUE(std::isnan(product[2]));
    // With only the top-left entry nonzero, entries 0 and 1 are 1*1 and 1*2, and the bottom row
    // stays 0 although the NaNs sit under zeros.
    const auto guarded =
        SurveyVariance::multiply(std::vector<double>{1, 0, 0, 0}, std::vector<double>{1, 2, kNaN, kNaN}, 2);
    EXPECT_EQ(guarded, (std::vector<double>{1, 2, 0, 0}));
}

// The expected values behave as if the correction is a population size N scaling the variance by 1
// - n/N with n = 4. N = 8 gives 1 - 4/8 = 0.5, which halves 56/3. N = 4 gives 0, and N = 2, below
// the sample size, also gives 0 rather than a negative variance.
TEST(SurveyVariance, LinearizedTotalWithFinitePopulationCorrection) {
    const std::vector<double> z{1, 2, 3, 6};
    const std::vector<std::size_t> rows{0, 1, 2, 3};
    struct Case {
        std::optional<std::vector<double>> fpc;
        double expected;
    };
    for (const Case &c : std::vector<Case>{{std::nullopt, 56.0 / 3},
                                           {std::vector<double>(4, 8.0), 56.0 / 3 / 2},
                                           {std::vector<double>(4, 4.0), 0},
                                           {std::vector<double>(4, 2.0), 0}})
        EXPECT_NEAR(WeightedEstimators::linearizedTotalVariance(
                        z, design({1, 1, 1, 1}, std::nullopt, std::nullopt, c.fpc), rows),
                    c.expected, 1e-12);
    // Only PSUs with a listed row count: rows 0 and 1 share cluster a of
    // stratum A, so A contributes nothing although b holds row 2.
    const SurveyDesign clustered = design({1, 1, 1, 1}, Labels{"A", "A", "A", "B"}, Labels{"a", "a", "b", "c"});
    // Stratum B holds the single PSU c, so it also adds nothing, and the total is exactly 0.
    EXPECT_EQ(WeightedEstimators::linearizedTotalVariance(z, clustered, std::vector<std::size_t>{0, 1, 3}), 0);
}

// Deviations of -1 and +1 from 11 give a sum of squares of 2. Balanced replication divides by R =
// 2, giving 1. Fay with rho 0.5 divides by R(1 - rho)² = 0.5, giving 4. The jackknife's (R - 1)/R
// = 0.5 gives 1, and explicit scales of 0.5 each give the same 1.
TEST(SurveyVariance, ReplicateVarianceByType) {
    // Replicate totals 10 and 12 around 11: weights on one row of value 1.
    const std::vector<double> base{11}, y{1};
    const std::vector<std::size_t> rows{0};
    struct Case {
        ReplicateType type;
        double rho;
        std::optional<std::vector<double>> scale;
        double expected;
    };
    for (const Case &c : std::vector<Case>{{ReplicateType::balancedRepeatedReplication, 0, std::nullopt, 1},
                                           {ReplicateType::fayBRR, 0.5, std::nullopt, 4},
                                           {ReplicateType::jackknife, 0, std::nullopt, 1},
                                           {ReplicateType::jackknife, 0, std::vector<double>{0.5, 0.5}, 1}}) {
        const ReplicateWeights replicates{{{10}, {12}}, c.type, c.rho, c.scale};
        // The empty argument is the denominator variable, needed only for a ratio estimand.
        EXPECT_DOUBLE_EQ(SurveyVariance::replicateVariance(WeightedEstimand::total, base, y, {}, replicates, rows),
                         c.expected);
    }
}

// The scale 9 belongs to the dropped replicate and must not reach the sum. Scales stay paired with
// their own replicate index rather than shifting down when a replicate is skipped, so the result
// is 1² × 0.25.
TEST(SurveyVariance, DroppedJackknifeReplicateKeepsTheOthersScales) {
    // Ratio 2/1 = 2 in full; replicate 0 has a zero denominator and is
    // dropped; replicate 1 gives 3 / 1 = 3 with its own scale 0.25.
    const std::vector<double> base{1, 1}, y{1, 1}, d{1, 0};
    const ReplicateWeights replicates{{{0, 5}, {1, 2}}, ReplicateType::jackknife, 0, std::vector<double>{9, 0.25}};
    EXPECT_DOUBLE_EQ(SurveyVariance::replicateVariance(WeightedEstimand::ratio, base, y, d, replicates,
                                                       std::vector<std::size_t>{0, 1}),
                     0.25);
}

} // namespace survey_design_tests
