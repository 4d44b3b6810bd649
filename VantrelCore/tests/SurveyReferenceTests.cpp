/*
 * Checks the survey estimators against reference figures held in the included tables. The
 * estimators covered are linearized and replicate means, totals and ratios, weighted descriptives
 * and quantiles (including weights near the ends of the double range), weighted least squares,
 * two-group comparisons, the Rao-Scott chi-square, the weighted Pearson correlation, logistic and
 * Poisson models and the proportional-odds model. Most tests build the design from the shared
 * weights, strata and clusters through fullDesign and compare figures through expectClose at a
 * relative tolerance. Medians and quantiles pick sample values, so they are compared exactly with
 * EXPECT_EQ, also after the weights are rescaled.
 */
#include "VantrelCore/survey/SurveyCategorical.hpp"
#include "VantrelCore/survey/SurveyCorrelation.hpp"
#include "VantrelCore/survey/SurveyDescriptives.hpp"
#include "VantrelCore/survey/SurveyDesign.hpp"
#include "VantrelCore/survey/SurveyGLM.hpp"
#include "VantrelCore/survey/SurveyMeans.hpp"
#include "VantrelCore/survey/SurveyOrdinal.hpp"
#include "VantrelCore/survey/SurveyRegression.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"
#include "VantrelCore/survey/WeightedEstimators.hpp"

#include "testing/OptionalColumns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 with survey 4.1-1 (svydesign from the complete
// rows with nest = TRUE and survey.lonely.psu = "certainty"; svymean,
// svytotal, svyratio with confint(est, df = degf(des)); svrepdesign with
// mse = TRUE; svyglm, svyby, svychisq(statistic = "Chisq"), svyolr;
// cov.wt; quantile(type = 1) of rep(x, w)), script
// tests/data/survey/survey_reference.R; statsmodels WLS with HC0 and scipy
// stats.skew(bias = False), script tests/data/survey/survey_python_reference.py;
// svyquantile (qrule "math" and "school") on weights at the ends of the double
// range, script tests/data/survey/weighted_quantile_reference.R; svyglm with
// the weights multiplied by 1e-300 ... 1e306, script
// tests/data/survey/weight_scale_reference.R.

namespace survey_reference_tests {

using namespace vantrel;
using orra::testing::optionals;

// Defined before the reference tables are included, so that those tables can name it; the test
// bodies below never use it.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

#include "data/survey/survey_reference.inc"
#include "data/survey/survey_python_reference.inc"
#include "data/survey/weighted_quantile_reference.inc"

// One row of kWeightScaleVariants: the factor every weight is multiplied by, and the three
// coefficients and three standard errors expected at that factor. It must be declared before the
// include that defines the table.
struct WeightScaleVariant {
    double scale;
    std::vector<double> estimates, standardErrors;
};

#include "data/survey/weight_scale_reference.inc"

using Optionals = std::vector<std::optional<double>>;
using Labels = std::vector<std::string>;

// Relative agreement, absolute near zero.
void expectClose(double actual, double expected, double tolerance, const std::string &what) {
    // The allowed gap is the tolerance times the larger of 1 and |expected|. With tolerance 1e-10,
    // an expected 250 allows 2.5e-8, while an expected 0.003 allows the absolute 1e-10.
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::abs(expected))) << what;
}

void expectAllClose(const std::vector<double> &actual, const std::vector<double> &expected, double tolerance,
                    const std::string &what) {
    // ASSERT_EQ returns from this helper on a size mismatch, so the loop never indexes past the
    // shorter vector; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // Each element's failure message carries its index, so one bad entry in a reference row can be
    // found.
    for (std::size_t i = 0; i < actual.size(); ++i)
        expectClose(actual[i], expected[i], tolerance, what + " [" + std::to_string(i) + "]");
}

// Uses the reference weights, strata and clusters with no replicate weights and 95% intervals. The
// default of no fpc gives the design without a finite population correction; passing kFpc gives
// the corrected one.
SurveyDesign fullDesign(std::optional<std::vector<double>> fpc = std::nullopt) {
    return SurveyDesign(kWeights, kStrata, kClusters, std::move(fpc), std::nullopt, 0.95);
}

// estimate, SE, lower, upper
void expectEstimate(const std::optional<WeightedEstimate> &estimate, const std::vector<double> &reference,
                    const std::string &what) {
    // Returning here on an empty estimate keeps the dereferences below from touching an empty
    // optional.
    ASSERT_TRUE(estimate) << what;
    // The four fields are listed in the same order as every reference vector: estimate, standard
    // error, lower bound, upper bound.
    expectAllClose({estimate->estimate, estimate->standardError, estimate->confidenceIntervalLower,
                    estimate->confidenceIntervalUpper},
                   reference, 1e-10, what);
}

TEST(SurveyReference, ScoreCovarianceEqualsTheTotalsCovariance) {
    // The two score columns are interleaved, so u holds each row's two scores side by side.
    // scoreCovariance is told the row count and that there are 2 columns, and it returns the 2 x 2
    // matrix compared with kScoreCovariance.
    std::vector<double> u;
    for (std::size_t i = 0; i < kScoreU1.size(); ++i) {
        u.push_back(kScoreU1[i]);
        u.push_back(kScoreU2[i]);
    }
    expectAllClose(SurveyVariance::scoreCovariance(u, static_cast<std::int64_t>(kScoreU1.size()), fullDesign(), 2),
                   kScoreCovariance, 1e-12, "svytotal vcov");
}

TEST(SurveyReference, LinearizedEstimatorsEqualSurvey) {
    const SurveyDesign design = fullDesign();
    // The design degrees of freedom are checked first, because the interval bounds compared below
    // depend on them.
    ASSERT_EQ(design.designDegreesOfFreedom(), kFullDegreesOfFreedom);
    const Optionals y = optionals(kY);
    expectEstimate(WeightedEstimators::mean(y, design), kMeanTaylor, "svymean");
    expectEstimate(WeightedEstimators::total(y, design), kTotalTaylor, "svytotal");
    // The same y under a design built with kFpc; only the variance side should differ from the
    // uncorrected mean.
    expectEstimate(WeightedEstimators::mean(y, fullDesign(kFpc)), kMeanFpc, "svymean with fpc");
    expectEstimate(WeightedEstimators::ratio(y, optionals(kD), design), kRatioTaylor, "svyratio");
    std::vector<std::optional<bool>> yes;
    // A value becomes true only when it equals 1, and anything else becomes false, so every entry
    // of yes holds a value.
    for (const double v : kYb) yes.push_back(v == 1);
    expectEstimate(WeightedEstimators::proportion(yes, design), kProportionTaylor, "svymean of 0/1");

    const auto mean = WeightedEstimators::mean(y, design);
    EXPECT_EQ(mean->varianceMethod, DesignVarianceMethod::taylorLinearization);
    // The expected count is three below kY's length, so three rows must be left out of the mean.
    EXPECT_EQ(mean->validN, static_cast<std::int64_t>(kY.size()) - 3);
    EXPECT_EQ(mean->readiness.usableGroups, 5);

    // Without strata, clusters, fpc or replicates, the design falls back to the naive weighted
    // variance, checked on the next lines.
    const SurveyDesign naive(kWeights, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.95);
    const auto naiveMean = WeightedEstimators::mean(y, naive);
    expectEstimate(naiveMean, kMeanNaive, "svymean, ids = ~1");
    EXPECT_EQ(naiveMean->varianceMethod, DesignVarianceMethod::naiveWeighted);
}

TEST(SurveyReference, ReplicateEstimatorsEqualSvrepdesign) {
    // kReplicates is one flat list with each replicate's n weights stored one after another. R is
    // its length divided by n, and replicate r is the slice from r*n to (r+1)*n - 1. With n = 10,
    // replicate 2 is entries 20 to 29.
    const std::size_t n = kWeights.size();
    const std::size_t R = kReplicates.size() / n;
    std::vector<std::vector<double>> vectors;
    for (std::size_t r = 0; r < R; ++r)
        vectors.emplace_back(kReplicates.begin() + r * n, kReplicates.begin() + (r + 1) * n);
    // The reference members bind to the namespace-level tables, so the cases vector stores no
    // copies. rho is nonzero only for the Fay case, and scale is set only for the scaled
    // jackknife.
    struct Case {
        const char *name;
        ReplicateType type;
        double rho;
        std::optional<std::vector<double>> scale;
        const std::vector<double> &mean;
        const std::vector<double> &total;
        const std::vector<double> &ratio;
    };
    const std::vector<Case> cases = {
        {"BRR", ReplicateType::balancedRepeatedReplication, 0, std::nullopt, kReplicate_BRR_mean, kReplicate_BRR_total,
         kReplicate_BRR_ratio},
        {"Fay 0.5", ReplicateType::fayBRR, 0.5, std::nullopt, kReplicate_Fay_mean, kReplicate_Fay_total,
         kReplicate_Fay_ratio},
        {"JK1", ReplicateType::jackknife, 0, std::nullopt, kReplicate_JK1_mean, kReplicate_JK1_total,
         kReplicate_JK1_ratio},
        {"jackknife with scales", ReplicateType::jackknife, 0, kReplicateScale, kReplicate_other_mean,
         kReplicate_other_total, kReplicate_other_ratio},
    };
    const Optionals y = optionals(kY);
    for (const Case &c : cases) {
        // A replicate design is given no strata or clusters, and its degrees of freedom are
        // expected to be R - 1.
        const SurveyDesign design(kWeights, std::nullopt, std::nullopt, std::nullopt,
                                  ReplicateWeights{vectors, c.type, c.rho, c.scale}, 0.95);
        EXPECT_EQ(design.designDegreesOfFreedom(), static_cast<std::int64_t>(R) - 1);
        expectEstimate(WeightedEstimators::mean(y, design), c.mean, std::string(c.name) + " mean");
        expectEstimate(WeightedEstimators::total(y, design), c.total, std::string(c.name) + " total");
        expectEstimate(WeightedEstimators::ratio(y, optionals(kD), design), c.ratio, std::string(c.name) + " ratio");
        // Each replicate type must report the replicate-weights variance method, not the Taylor or
        // naive one.
        EXPECT_EQ(WeightedEstimators::mean(y, design)->varianceMethod, DesignVarianceMethod::replicateWeights);
    }
}

TEST(SurveyReference, DescriptivesWithWholeWeightsEqualTheExpandedSample) {
    const auto &x = kDescriptiveValues;
    const auto &w = kDescriptiveWeights;
    // Tolerances widen with the order of the moment: 1e-14 for the mean, 1e-13 for the variance
    // and sd, and 1e-12 for skewness.
    expectClose(*SurveyDescriptives::mean(x, w), kDescriptiveMoments[0], 1e-14, "mean");
    expectClose(*SurveyDescriptives::variance(x, w), kDescriptiveMoments[1], 1e-13, "var");
    expectClose(*SurveyDescriptives::standardDeviation(x, w), kDescriptiveMoments[2], 1e-13, "sd");
    expectClose(*SurveyDescriptives::skewness(x, w), kDescriptiveSkewness[0], 1e-12, "scipy skew");
    // The median and the quantiles depend on the weights' proportions only:
    // the same weights in any units give the expanded sample's figures.
    for (const double unit : {1.0, 0.5, 0.1, 1e-3, 7.0, 1e9}) {
        // Labels every failure inside this iteration with the unit the weights were scaled by.
        SCOPED_TRACE(unit);
        std::vector<double> scaled = w;
        for (double &weight : scaled) weight *= unit;
        // Compared exactly: the median must be the same sample value or average whatever the
        // scale.
        EXPECT_EQ(*SurveyDescriptives::median(x, scaled), kDescriptiveMoments[3]);
        for (std::size_t i = 0; i < kQuantileProbabilities.size(); ++i)
            EXPECT_EQ(*SurveyDescriptives::quantile(x, scaled, kQuantileProbabilities[i]), kQuantiles[i])
                << "p = " << kQuantileProbabilities[i];
    }
    // Four equal weights reach exactly half the total after the second value, so the median
    // averages 2 and 3. With weight 0.25 the running sums are 0.25 and then 0.5, half of 1.0,
    // giving 2.5.
    const std::vector<double> values{1, 2, 3, 4};
    for (const double weight : {1.0, 0.5, 0.25, 1e-6, 3e5})
        EXPECT_EQ(*SurveyDescriptives::median(values, std::vector<double>(4, weight)), 2.5) << weight;
}

TEST(SurveyReference, DescriptivesHoldForWeightsUpToTheLargestDouble) {
    // Forty weights whose sum passes the largest double: the figures of forty
    // equal weights.
    const auto &x = kHugeWeightValues;
    // Forty weights of 1e308 add up to 4e309, past the largest double, and the same holds for
    // 5e307 and max. The quantiles and moments must still equal those of forty equal weights.
    for (const double weight : {1e308, 5e307, std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(weight);
        const std::vector<double> w(x.size(), weight);
        EXPECT_EQ(*SurveyDescriptives::median(x, w), kHugeWeightDescriptives[0]);
        for (std::size_t i = 0; i < kHugeWeightProbabilities.size(); ++i)
            EXPECT_EQ(*SurveyDescriptives::quantile(x, w, kHugeWeightProbabilities[i]), kHugeWeightQuantiles[i])
                << "p = " << kHugeWeightProbabilities[i];
        EXPECT_EQ(*SurveyDescriptives::quantile(x, w, 0.5), kHugeWeightDescriptives[0]);
        // A probability of 0 must return the smallest value.
        EXPECT_EQ(*SurveyDescriptives::quantile(x, w, 0), *std::min_element(x.begin(), x.end()));
        const auto mean = SurveyDescriptives::mean(x, w);
        ASSERT_TRUE(mean);
        expectClose(*mean, kHugeWeightDescriptives[1], 1e-14, "mean");
        const auto variance = SurveyDescriptives::variance(x, w);
        ASSERT_TRUE(variance);
        expectClose(*variance, kHugeWeightDescriptives[2], 1e-13, "variance");
        expectClose(*SurveyDescriptives::standardDeviation(x, w), kHugeWeightDescriptives[3], 1e-13, "sd");
        const auto skewness = SurveyDescriptives::skewness(x, w);
        ASSERT_TRUE(skewness);
        expectClose(*skewness, kHugeWeightDescriptives[4], 1e-12, "skewness");
        // The true total lies beyond the double range, so the sum of weights is expected as
        // infinity, while the figures above stay finite.
        EXPECT_EQ(SurveyDescriptives::sumOfWeights(x, w), std::numeric_limits<double>::infinity());
    }
    // A sum within the range of a double is given, however large its terms.
    EXPECT_EQ(SurveyDescriptives::sumOfWeights(x, kLargeBesideUnitWeights), kLargeBesideUnitSum);
    // A mean or variance beyond the range of a double is no figure; a mean
    // within it is given.
    const std::vector<double> largest(2, std::numeric_limits<double>::max()), ones{1, 1};
    // max + max overflows a double, yet the mean of these two values is expected to be exactly
    // max, so the mean cannot be formed from a plain sum of the values.
    EXPECT_EQ(*SurveyDescriptives::mean(largest, ones), std::numeric_limits<double>::max());
    EXPECT_EQ(*SurveyDescriptives::median(largest, ones), std::numeric_limits<double>::max());
    // The mean here is 0, but the squared deviations are near max², beyond the range, so variance
    // and sd are expected to be empty.
    const std::vector<double> opposite{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    EXPECT_FALSE(SurveyDescriptives::variance(opposite, ones));
    EXPECT_FALSE(SurveyDescriptives::standardDeviation(opposite, ones));
}

TEST(SurveyReference, SmallWeightsBesideLargeOnesMoveTheQuantiles) {
    // {1e11, 1, 1, 1, 1, 1e11 + 10} on 1 ... 6: half the weight is passed
    // only at 6, and targets between the large weights fall on the small
    // ones, in these units or any other. Whole weights up to 2^49 and 1e15
    // beside ones are compared exactly: half of {2^49, 1, 1, 2^49} is reached
    // exactly at 2 (median 2.5), and each unit weight of the others takes the
    // target that falls on it.
    struct Case {
        // The last entry of quantiles is the expected median, and the entries before it pair with
        // probabilities.
        const std::vector<double> &values, &weights, &probabilities, &quantiles; // quantiles, then the median
        // Only the uneven case is repeated at other units (1e-6 and 1e290), showing that
        // proportions alone decide; the far-weight cases run at unit 1.
        std::vector<double> units;
    };
    const std::vector<double> oneToSix{1, 2, 3, 4, 5, 6};
    const std::vector<Case> cases{
        {oneToSix, kUnevenWeights, kUnevenWeightProbabilities, kUnevenWeightQuantiles, {1.0, 1e-6, 1e290}},
        {kFarWeights49Values, kFarWeights49Weights, kFarWeights49Probabilities, kFarWeights49Quantiles, {1.0}},
        {kFarWeights15Values, kFarWeights15Weights, kFarWeights15Probabilities, kFarWeights15Quantiles, {1.0}}};
    for (const Case &c : cases)
        for (const double unit : c.units) {
            // c.weights.back() names the case by its largest weight in the trace.
            SCOPED_TRACE(::testing::Message() << "largest weight " << c.weights.back() << ", unit " << unit);
            std::vector<double> w = c.weights;
            for (double &weight : w) weight *= unit;
            // The median is read from the last quantile entry, as the field comment sets.
            EXPECT_EQ(*SurveyDescriptives::median(c.values, w), c.quantiles.back());
            for (std::size_t i = 0; i < c.probabilities.size(); ++i)
                EXPECT_EQ(*SurveyDescriptives::quantile(c.values, w, c.probabilities[i]), c.quantiles[i])
                    << "p = " << c.probabilities[i];
        }
    // A running weight equal to half of W up to the rounding of tenths still
    // averages the two middle values, however many weights there are.
    std::vector<double> values, tenths;
    // Here 100,000 weights of 0.1 make a total near 10,000, whose half is passed after 50,000
    // weights, at value 49,999. Although the running sum of tenths drifts by rounding, the median
    // must average 49,999 and 50,000.
    for (int i = 0; i < 100000; ++i) {
        values.push_back(i);
        tenths.push_back(0.1);
    }
    EXPECT_EQ(*SurveyDescriptives::median(values, tenths), 49999.5);
    // Three tenths of the total is reached after 30,000 weights; the 30,000th value is 29,999, and
    // the type 1 rule returns it.
    EXPECT_EQ(*SurveyDescriptives::quantile(values, tenths, 0.3), 29999);
}

TEST(SurveyReference, RegressionEqualsSvyglm) {
    const std::vector<Optionals> predictors{optionals(kX1), optionals(kX2)};
    const Labels names{"x1", "x2"};
    // Strata and clusters are passed directly rather than through a SurveyDesign, and 95% sets the
    // interval level.
    const auto fit = SurveyRegression::weightedLeastSquares(predictors, names, optionals(kY), optionals(kWeights),
                                                            kStrata, kClusters, 0.95);
    ASSERT_TRUE(fit);
    // An intercept plus the two predictors gives three coefficients.
    ASSERT_EQ(fit->coefficients.size(), 3u);
    EXPECT_EQ(fit->designDegreesOfFreedom, kRegressionDegreesOfFreedom);
    EXPECT_EQ(fit->varianceMethod, DesignVarianceMethod::taylorLinearization);
    for (std::size_t c = 0; c < 3; ++c) {
        const RegressionCoefficient &row = fit->coefficients[c];
        expectClose(row.estimate, kRegressionCoefficients[c], 1e-10, "coef " + row.name);
        // Each standard error is the root of a diagonal entry of the 3 x 3 reference covariance,
        // stored row by row at c*3 + c.
        expectClose(row.standardError, std::sqrt(kRegressionCovariance[c * 3 + c]), 1e-9, "SE " + row.name);
        // p-values get a looser 1e-7, beyond the 1e-10 used for the estimates.
        expectClose(row.pValue, kRegressionP[c], 1e-7, "p " + row.name);
    }
    // The intercept is expected first, ahead of x1 and x2.
    EXPECT_EQ(fit->coefficients[0].name, "Intercept");
}

// With no strata or clusters the fit must use the naive weighted method, with the design degrees
// of freedom expected at 39.
TEST(SurveyReference, RegressionWithoutStructureIsTheScaledWeightedSandwich) {
    const std::vector<Optionals> predictors{optionals(kRobustX1), optionals(kRobustX2)};
    const auto fit =
        SurveyRegression::weightedLeastSquares(predictors, Labels{"x1", "x2"}, optionals(kRobustY),
                                               optionals(kRobustWeights), std::nullopt, std::nullopt, 0.95);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->varianceMethod, DesignVarianceMethod::naiveWeighted);
    EXPECT_EQ(fit->designDegreesOfFreedom, 39);
    for (std::size_t c = 0; c < 3; ++c) {
        expectClose(fit->coefficients[c].estimate, kRobustCoefficients[c], 1e-10, "WLS coef");
        expectClose(fit->coefficients[c].standardError, std::sqrt(kRobustCovariance[c * 3 + c]), 1e-9, "HC0 SE");
    }
}

TEST(SurveyReference, RegressionDoesNotDependOnTheScaleOfTheWeights) {
    const std::vector<Optionals> predictors{optionals(kScaleX1), optionals(kScaleX2)};
    // Copies the reference weights, multiplies each by scale and refits with the same predictors,
    // outcome and design, so that only the scale changes between fits.
    const auto fitAt = [&](double scale) {
        std::vector<double> w = kScaleWeights;
        for (double &weight : w) weight *= scale;
        return SurveyRegression::weightedLeastSquares(predictors, Labels{"x1", "x2"}, optionals(kScaleY), optionals(w),
                                                      kScaleStrata, kScaleClusters, 0.95);
    };
    // The fit at scale 1 is the baseline for the checks that do not depend on scale.
    const auto unscaled = fitAt(1);
    ASSERT_TRUE(unscaled);
    for (const WeightScaleVariant &v : kWeightScaleVariants) {
        SCOPED_TRACE(v.scale);
        const auto fit = fitAt(v.scale);
        ASSERT_TRUE(fit);
        // The streamed message is built only on failure, from the first readiness issue; ASSERT_EQ
        // stops before the coefficients are indexed.
        ASSERT_EQ(fit->coefficients.size(), 3u) << fit->readiness.issues.front().message;
        for (std::size_t c = 0; c < 3; ++c) {
            expectClose(fit->coefficients[c].estimate, v.estimates[c], 1e-10, "svyglm coef");
            expectClose(fit->coefficients[c].standardError, v.standardErrors[c], 1e-9, "svyglm SE");
        }
        // Only the sum of weights carries the scale.
        expectClose(fit->weightedRSquared, unscaled->weightedRSquared, 1e-12, "R²");
        EXPECT_EQ(fit->readiness, unscaled->readiness);
        expectClose(fit->sumOfWeights / v.scale, unscaled->sumOfWeights, 1e-14, "sum of weights");
    }
}

TEST(SurveyReference, TwoGroupComparisonEqualsSvyglmOnTheIndicator) {
    const auto comparison =
        SurveyMeans::compareTwoGroups(optionals(kY), kGroup, optionals(kWeights), kStrata, kClusters, "a", "b", 0.95);
    ASSERT_TRUE(comparison);
    expectClose(comparison->mean1, kGroupMeans[0], 1e-10, "svyby a");
    expectClose(comparison->mean2, kGroupMeans[1], 1e-10, "svyby b");
    expectClose(comparison->difference, kGroupDifference[0], 1e-9, "difference");
    expectClose(comparison->standardError, kGroupDifference[1], 1e-9, "SE");
    expectClose(comparison->t, kGroupDifference[2], 1e-8, "t");
    expectClose(comparison->pValue, kGroupDifference[3], 1e-8, "p");
}

TEST(SurveyReference, RaoScottEqualsSvychisq) {
    struct Case {
        const char *name;
        bool structure;
        const std::vector<double> &reference; // X², p, mean design effect
    };
    // The structure flag decides whether strata and clusters are passed; without structure both
    // are nullopt, giving the naive case.
    for (const Case &c :
         std::vector<Case>{{"clustered", true, kRaoScottTaylor}, {"no structure", false, kRaoScottNaive}}) {
        const auto test =
            SurveyCategorical::raoScottChiSquare(kRowCategory, kColumnCategory, optionals(kWeights),
                                                 c.structure ? std::optional<Labels>(kStrata) : std::nullopt,
                                                 c.structure ? std::optional<Labels>(kClusters) : std::nullopt);
        ASSERT_TRUE(test) << c.name;
        expectClose(test->pearsonChiSquare, c.reference[0], 1e-10, std::string(c.name) + " X²");
        expectClose(test->pValue, c.reference[1], 1e-9, std::string(c.name) + " p");
        expectClose(test->meanDesignEffect, c.reference[2], 1e-9, std::string(c.name) + " mean design effect");
        // Both cases must report 4 degrees of freedom.
        EXPECT_EQ(test->degreesOfFreedom, 4) << c.name;
    }
}

TEST(SurveyReference, CorrelationEqualsWeightedMomentsAndInfluenceTotal) {
    // r is checked at 1e-12 and its standard error at 1e-10.
    const auto result = SurveyCorrelation::weightedPearson(optionals(kX1), optionals(kY), optionals(kWeights), kStrata,
                                                           kClusters, 0.95);
    ASSERT_TRUE(result);
    expectClose(result->r, kCorrelation[0], 1e-12, "cov.wt r");
    expectClose(result->standardError, kCorrelation[1], 1e-10, "SE of the influence total");
}

TEST(SurveyReference, GeneralizedLinearModelsEqualSvyglm) {
    struct Case {
        SurveyGLMFamily family;
        const std::vector<double> &outcome;
        const std::vector<double> &coef;
        const std::vector<double> &vcov;
        const std::vector<double> &p;
        const std::vector<double> &lower;
        const std::vector<double> &upper;
    };
    const std::vector<Case> cases = {
        {SurveyGLMFamily::logistic, kYb, kGLM_logistic_coef, kGLM_logistic_vcov, kGLM_logistic_p, kGLM_logistic_lower,
         kGLM_logistic_upper},
        {SurveyGLMFamily::poisson, kYc, kGLM_poisson_coef, kGLM_poisson_vcov, kGLM_poisson_p, kGLM_poisson_lower,
         kGLM_poisson_upper},
    };
    const std::vector<Optionals> predictors{optionals(kX1), optionals(kX2)};
    for (const Case &c : cases) {
        // Both families use the same predictors, weights and design, and only the outcome column
        // differs.
        const auto fit = SurveyGLM::fit(c.family, predictors, Labels{"x1", "x2"}, optionals(c.outcome),
                                        optionals(kWeights), kStrata, kClusters, 0.95);
        ASSERT_TRUE(fit);
        // Convergence is required before any coefficient is read; on failure the first readiness
        // issue is printed.
        ASSERT_TRUE(fit->converged) << fit->readiness.issues.front().message;
        for (std::size_t k = 0; k < 3; ++k) {
            const SurveyGLMCoefficient &row = fit->coefficients[k];
            // Tolerances run from 1e-8 for estimates through 1e-7 for standard errors and
            // exponentiated bounds to 1e-6 for p-values.
            expectClose(row.estimate, c.coef[k], 1e-8, fit->family + " coef");
            expectClose(row.standardError, std::sqrt(c.vcov[k * 3 + k]), 1e-7, fit->family + " SE");
            expectClose(row.pValue, c.p[k], 1e-6, fit->family + " p");
            expectClose(row.expLowerBound, c.lower[k], 1e-7, fit->family + " exp lower");
            expectClose(row.expUpperBound, c.upper[k], 1e-7, fit->family + " exp upper");
        }
    }
}

TEST(SurveyReference, OrdinalModelEqualsSvyolr) {
    std::vector<std::optional<std::int64_t>> levels;
    // Each reference level is cast to int64, so every entry of levels holds a value.
    for (const double v : kYo) levels.push_back(static_cast<std::int64_t>(v));
    const std::vector<Optionals> predictors{optionals(kX1), optionals(kX2)};
    const auto fit = SurveyOrdinal::proportionalOdds(predictors, Labels{"x1", "x2"}, levels, optionals(kWeights),
                                                     kStrata, kClusters, std::nullopt, 0.95);
    ASSERT_TRUE(fit);
    ASSERT_TRUE(fit->converged) << fit->readiness.issues.front().message;
    for (std::size_t j = 0; j < 2; ++j) {
        // Unlike the relative checks elsewhere, slopes and thresholds use a fixed absolute
        // tolerance of 1e-5.
        EXPECT_NEAR(fit->predictorEffects[j].estimate, kOrdinalSlopes[j], 1e-5);
        EXPECT_NEAR(fit->predictorEffects[j].standardError, kOrdinalSlopeErrors[j], 1e-5);
    }
    ASSERT_EQ(fit->thresholds.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(fit->thresholds[k].estimate, kOrdinalThresholds[k], 1e-5);
        EXPECT_NEAR(fit->thresholds[k].standardError, kOrdinalThresholdErrors[k], 1e-5);
    }
}

} // namespace survey_reference_tests
