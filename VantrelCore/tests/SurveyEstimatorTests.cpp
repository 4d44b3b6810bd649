/*
 * Checks WeightedEstimators results for means, totals, proportions and ratios: the estimate,
 * variance method, degrees of freedom, effective sample size, design effect, and readiness
 * messages and status. It also checks the plain SurveyDescriptives weighted moments and quantiles.
 * Columns are passed through optionals, and designs without structure come from plainDesign.
 * Readiness messages are compared in full and in order, so the order of cautions the estimators
 * produce is part of what is checked.
 */
#include "VantrelCore/survey/SurveyDescriptives.hpp"
#include "VantrelCore/survey/SurveyDesign.hpp"
#include "VantrelCore/survey/WeightedEstimators.hpp"

#include "testing/OptionalColumns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace survey_estimator_tests {

using namespace vantrel;
using orra::testing::optionals;

// Marks a missing analysis value, a bad weight or an out-of-range quantile probability.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Labels = std::vector<std::string>;

std::vector<std::string> messages(const AnalysisReadiness &readiness) {
    std::vector<std::string> texts;
    for (const auto &issue : readiness.issues) texts.push_back(issue.message);
    return texts;
}

// No strata, clusters, correction or replicates, so estimates with usable rows take the
// naiveWeighted variance path.
SurveyDesign plainDesign(std::vector<double> weights) {
    return SurveyDesign(std::move(weights), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.95);
}

const std::string kNoStructure = "No strata or clusters were supplied. Standard errors assume simple random sampling "
                                 "with weights; supply strata and cluster (PSU) ids for design-based variance.";
// Expected whenever fewer than 30 complete rows remain.
const std::string kSmallN = "Valid N after listwise deletion is below 30; treat the estimate as exploratory.";
// Added after the small-N caution on a naive-variance estimate, making the unstructured list three
// messages long.
const std::string kNaive = "No design structure was supplied, so this standard error assumes simple random sampling "
                           "with weights and will understate variance for clustered data.";

// Mean (1*2 + 3*4)/(1 + 3) = 14/4 = 3.5, and the total is 14. Effective size is (Σw)²/Σw² = 16/10.
// Degrees of freedom are 2 element PSUs minus 1 stratum.
TEST(WeightedEstimators, MeanAndTotalWithoutStructure) {
    const SurveyDesign design = plainDesign({1, 3});
    const std::vector<double> values{2, 4};
    const auto mean = WeightedEstimators::mean(optionals(values), design, "score");
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->estimate, 3.5);
    EXPECT_EQ(mean->variableName, "score");
    EXPECT_EQ(mean->varianceMethod, DesignVarianceMethod::naiveWeighted);
    EXPECT_EQ(mean->designDegreesOfFreedom, 1);
    EXPECT_EQ(messages(mean->readiness), (std::vector<std::string>{kNoStructure, kSmallN, kNaive}));
    EXPECT_EQ(mean->readiness.status, AnalysisReadinessStatus::caution);
    EXPECT_DOUBLE_EQ(*mean->effectiveSampleSize, 16.0 / 10);
    EXPECT_EQ(WeightedEstimators::total(optionals(values), design)->estimate, 14);
}

// The nullopt answer drops out, so 2 of 3 valid answers are true while totalN still counts all 4
// rows.
TEST(WeightedEstimators, ProportionAndRatioEdges) {
    const SurveyDesign design = plainDesign({1, 1, 1, 1});
    const std::vector<std::optional<bool>> answers{true, false, std::nullopt, true};
    const auto share = WeightedEstimators::proportion(answers, design);
    ASSERT_TRUE(share);
    EXPECT_DOUBLE_EQ(share->estimate, 2.0 / 3);
    EXPECT_EQ(share->validN, 3);
    EXPECT_EQ(share->totalN, 4);
    EXPECT_EQ(share->estimand, WeightedEstimand::proportion);

    const std::vector<double> top{1, 2, 3, 4}, zero{0, 0, 0, 0};
    // A denominator totalling zero yields no ratio, and a value column shorter than the weights
    // yields no mean at all.
    EXPECT_FALSE(WeightedEstimators::ratio(optionals(top), optionals(zero), design));
    EXPECT_FALSE(WeightedEstimators::mean(optionals(std::vector<double>{1, 2, 3}), design));
}

// The design effect is the design variance over the weighted simple-random variance: 1 / (4/3 ×
// 0.3125) = 1 / (5/12) = 2.4.
TEST(WeightedEstimators, DesignEffectAgainstWeightedSimpleRandomSampling) {
    // Mean 2.5; z = (y - 2.5) / 4; cluster totals -0.5 and 0.5 give 2 x 0.5 = 1;
    // V0 = 4/3 x 0.3125.
    const SurveyDesign design({1, 1, 1, 1}, std::nullopt, Labels{"a", "a", "b", "b"}, std::nullopt, std::nullopt, 0.95);
    const auto mean = WeightedEstimators::mean(optionals(std::vector<double>{1, 2, 3, 4}), design);
    ASSERT_TRUE(mean);
    EXPECT_DOUBLE_EQ(mean->standardError, 1);
    EXPECT_NEAR(*mean->designEffect, 2.4, 1e-12);
    EXPECT_EQ(mean->varianceMethod, DesignVarianceMethod::taylorLinearization);

    // One complete row: no variance, a collapsed interval and no design effect.
    const auto single = WeightedEstimators::mean(optionals(std::vector<double>{5, kNaN, kNaN, kNaN}), design);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->standardError, 0);
    EXPECT_EQ(single->confidenceIntervalLower, 5);
    EXPECT_EQ(single->confidenceIntervalUpper, 5);
    EXPECT_FALSE(single->designEffect);
}

// The labels " N/A " and "" drop rows 2 and 3, and the NaN drops row 5, leaving values 1, 2 and 3
// with mean 2. Degrees of freedom still count all six rows and four strata, 6 - 4 = 2, and
// usableGroups is 4.
TEST(WeightedEstimators, MarkerLabelsDropRowsButNotDegreesOfFreedom) {
    const SurveyDesign design({1, 1, 1, 1, 1, 1}, Labels{"A", "A", " N/A ", "", "B", "B"}, std::nullopt, std::nullopt,
                              std::nullopt, 0.95);
    const auto mean = WeightedEstimators::mean(optionals(std::vector<double>{1, 2, 100, 100, 3, kNaN}), design);
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->validN, 3);
    EXPECT_DOUBLE_EQ(mean->estimate, 2);
    // Six element PSUs in four resolved strata ("A", " N/A ", "", "B").
    EXPECT_EQ(mean->designDegreesOfFreedom, 2);
    EXPECT_EQ(mean->readiness.usableGroups, 4);
}

TEST(WeightedEstimators, BlockedResults) {
    const std::vector<double> values{1, 2, 3};
    // A zero weight blocks the estimate: estimate and standard error are NaN, no cases count as
    // valid, and no groups or effective size are reported, yet totalN still counts all 3 rows.
    const auto badWeight = WeightedEstimators::mean(optionals(std::vector<double>{1, kNaN, 3}), plainDesign({1, 0, 1}));
    ASSERT_TRUE(badWeight);
    EXPECT_EQ(badWeight->readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(messages(badWeight->readiness),
              std::vector<std::string>{"Sampling weights must all be finite and positive."});
    EXPECT_TRUE(std::isnan(badWeight->estimate));
    EXPECT_TRUE(std::isnan(badWeight->standardError));
    EXPECT_EQ(badWeight->totalN, 3);
    EXPECT_EQ(badWeight->readiness.validCases, 0);
    EXPECT_FALSE(badWeight->readiness.usableGroups);
    EXPECT_FALSE(badWeight->effectiveSampleSize);

    // With every value NaN, the no-complete-cases message blocks the result. The method is
    // reported as taylorLinearization, not naiveWeighted as for a structureless design with rows.
    const auto empty = WeightedEstimators::total(optionals(std::vector<double>{kNaN, kNaN}), plainDesign({1, 1}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(messages(empty->readiness),
              (std::vector<std::string>{kNoStructure, "No complete cases remain after listwise deletion across the "
                                                      "analysis and design variables."}));
    EXPECT_EQ(empty->readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(empty->varianceMethod, DesignVarianceMethod::taylorLinearization);
}

// issuesFor spreads rows round-robin over strata "s0" onwards without clusters, so each row is an
// element PSU and df is rows minus strata.
TEST(WeightedEstimators, CautionThresholds) {
    const auto issuesFor = [](std::size_t rows, std::size_t strata) {
        std::vector<double> weights(rows, 1.0), values(rows);
        Labels labels(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            values[i] = static_cast<double>(i % 7);
            labels[i] = "s" + std::to_string(i % strata);
        }
        const SurveyDesign design(weights, labels, std::nullopt, std::nullopt, std::nullopt, 0.95);
        return messages(WeightedEstimators::mean(optionals(values), design)->readiness);
    };
    const std::string element = "No clusters (PSUs) were supplied; sampling is treated as element level within strata.";
    // 30 rows in 15 strata: df 15, no cautions beyond the design's.
    EXPECT_EQ(issuesFor(30, 15), std::vector<std::string>{element});
    // 29 rows in 15 strata: df 14, and stratum s14 holds one row.
    EXPECT_EQ(issuesFor(29, 15),
              (std::vector<std::string>{element,
                                        "1 stratum/strata contain a single sampled PSU; those strata contribute no "
                                        "between-PSU variance and may understate the standard error.",
                                        kSmallN,
                                        "Design degrees of freedom is 14; confidence intervals rely on a small-df t "
                                        "reference and are wide."}));
    // Without structure no small-df caution, whatever the df.
    const auto small = WeightedEstimators::mean(optionals(std::vector<double>{1, 2, 3}), plainDesign({1, 1, 1}));
    // Three rows give df 2, yet a design without structure gets the naive caution instead of the
    // small-df one.
    EXPECT_EQ(messages(small->readiness), (std::vector<std::string>{kNoStructure, kSmallN, kNaive}));
}

// With unit weights the variance is 5 / (4 - 1) = 5/3. The median averages 2 and 3 at the exact
// half-way cumulative weight. Quantile 0.25 lands exactly on the cumulative weight 1 and returns
// the lower value 1, not an average.
TEST(SurveyDescriptives, MomentsAndQuantiles) {
    const std::vector<double> x{1, 2, 3, 4}, ones{1, 1, 1, 1};
    EXPECT_EQ(*SurveyDescriptives::mean(x, ones), 2.5);
    EXPECT_DOUBLE_EQ(*SurveyDescriptives::variance(x, ones), 5.0 / 3);
    EXPECT_EQ(*SurveyDescriptives::median(x, ones), 2.5);
    EXPECT_EQ(*SurveyDescriptives::quantile(x, ones, 0.25), 1);
    EXPECT_EQ(*SurveyDescriptives::quantile(x, ones, 0.75), 3);
    // Total weight 5, so the median target is 2.5. The cumulative weights 1, 2, 3 first reach it
    // at value 3.
    EXPECT_EQ(*SurveyDescriptives::median(x, std::vector<double>{1, 1, 1, 2}), 3);
    // p = 1 with W = 2.5: the largest value.
    EXPECT_EQ(*SurveyDescriptives::quantile(std::vector<double>{3, 1}, std::vector<double>{1.5, 1}, 1), 3);
}

TEST(SurveyDescriptives, FractionalWeightsGiveTheWeightedInverseDistribution) {
    // Weights summing to 1: every quantile is not the largest value, and the
    // median is that of equal weights of any size.
    const std::vector<double> x{4, 1, 3, 2}, quarter{0.25, 0.25, 0.25, 0.25};
    // Sorted cumulative weights are 0.25, 0.5, 0.75, 1 for values 1 to 4. Target 0.3 first fits
    // under 0.5, giving 2, and target 0.75 is met exactly at 3.
    EXPECT_EQ(*SurveyDescriptives::median(x, quarter), 2.5);
    EXPECT_EQ(*SurveyDescriptives::quantile(x, quarter, 0.3), 2);
    EXPECT_EQ(*SurveyDescriptives::quantile(x, quarter, 0.75), 3);
    // {1, 9} with weights 0.5: the 0-quantile is the minimum.
    const std::vector<double> pair{1, 9}, halves{0.5, 0.5};
    // p = 0 returns the minimum 1, and 0.6 exceeds the first half's 0.5, so it gives 9.
    EXPECT_EQ(*SurveyDescriptives::quantile(pair, halves, 0), 1);
    EXPECT_EQ(*SurveyDescriptives::quantile(pair, halves, 0.6), 9);
    // No variance when the weights sum to 1, where the sum of weights minus one, the divisor that
    // gave 5/3 above, is zero.
    EXPECT_FALSE(SurveyDescriptives::variance(pair, halves));
}

TEST(SurveyDescriptives, UnusablePairsAndAbsentValues) {
    // Only rows 0 and 2 pair a finite value with a positive weight, since NaN, infinity, 0 and -2
    // each exclude a row. The weight sum is 2 and the mean is (1 + 3)/2 = 2.
    const std::vector<double> x{1, kNaN, 3, INFINITY, 5, 6}, w{1, 1, 1, 1, 0, -2};
    EXPECT_EQ(SurveyDescriptives::sumOfWeights(x, w), 2);
    EXPECT_EQ(*SurveyDescriptives::mean(x, w), 2);
    // Lists of different lengths give a weight sum of 0 and no mean.
    EXPECT_EQ(SurveyDescriptives::sumOfWeights(std::vector<double>{1, 2}, std::vector<double>{1}), 0);
    EXPECT_FALSE(SurveyDescriptives::mean(std::vector<double>{1, 2}, std::vector<double>{1}));
    const std::vector<double> constant{2, 2, 2}, ones{1, 1, 1};
    // A constant column has no spread to scale by, and two points are too few, so neither gives a
    // skewness.
    EXPECT_FALSE(SurveyDescriptives::skewness(constant, ones));
    EXPECT_FALSE(SurveyDescriptives::skewness(std::vector<double>{1, 2}, std::vector<double>{1, 1}));
    // Probabilities outside [0, 1] and NaN give no quantile.
    for (const double p : {-0.1, 1.1, kNaN}) EXPECT_FALSE(SurveyDescriptives::quantile(constant, ones, p)) << p;
}

} // namespace survey_estimator_tests
