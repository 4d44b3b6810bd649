// Outcomes far from zero beside their spread (times in epoch milliseconds
// whose spread is a second, identifiers near 1e13) keep their digits in every
// statistic that sums squares or cross-products: each takes its sums about a
// pivot, as the one-way family does with DescriptiveStatistics::Moments.
//
// Reference figures: exact rational arithmetic on whole milliseconds
// (data/models/pivoted_sums_exact.py) with R 4.2's p values at the exact F
// (pivoted_sums_reference.R), frozen in pivoted_sums_reference.inc.
#include "VantrelCore/models/ANCOVATests.hpp"
#include "VantrelCore/models/LogisticRegressionTests.hpp"
#include "VantrelCore/models/MultivariateANOVA.hpp"
#include "VantrelCore/models/PoissonRegressionTests.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/models/VarianceInflation.hpp"
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"
#include "VantrelCore/multivariate/CanonicalCorrelation.hpp"
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"
#include "VantrelCore/multivariate/DiscriminantAnalysis.hpp"
#include "VantrelCore/multivariate/MICEAnalysis.hpp"
#include "VantrelCore/multivariate/MultipleImputation.hpp"
#include "VantrelCore/multivariate/SEMEstimation.hpp"
#include "VantrelCore/prepare/DataCleaning.hpp"
#include "VantrelCore/stats/Correlation.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/stats/LatentVariableSupport.hpp"
#include "VantrelCore/stats/MissingDataAnalysis.hpp"
#include "VantrelCore/stats/NormalityTests.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/survey/SurveyDescriptives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace pivoted_sums_tests {

namespace {

struct PivotedSumsVariant {
    int n;
    double shift;
    double repeated[4]; // SS conditions, SS error, F, p
    double manova[4];   // Pillai, its F, p, Wilks' lambda
};

#include "data/models/pivoted_sums_reference.inc"

void expectRelative(double actual, double expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

// The generator of pivoted_sums_exact.py.
struct Draws {
    std::uint64_t state = 20271215;
    std::uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    }
};

std::vector<std::vector<double>> repeatedColumns(int n, double shift) {
    std::vector<std::vector<double>> columns(3);
    Draws draws;
    for (int i = 0; i < n; ++i) {
        const auto subject = static_cast<double>(draws.next() % 1000);
        const double effect[] = {0, 3, 8};
        for (int j = 0; j < 3; ++j)
            columns[j].push_back(shift + subject + effect[j] + static_cast<double>(draws.next() % 200));
    }
    return columns;
}

struct ManovaRows {
    std::vector<std::vector<double>> outcomes = std::vector<std::vector<double>>(2);
    std::vector<std::string> groups;
};

ManovaRows manovaRows(int n, double shift) {
    ManovaRows rows;
    Draws draws;
    const double first[] = {0, 12, 30}, second[] = {0, 20, 5};
    for (int i = 0; i < n; ++i) {
        const int g = i % 3;
        const std::uint64_t u = draws.next() % 1000, v = draws.next() % 400;
        rows.outcomes[0].push_back(shift + static_cast<double>(u) + first[g]);
        rows.outcomes[1].push_back(shift + static_cast<double>(u / 2 + v) + second[g]);
        rows.groups.push_back("g" + std::to_string(g));
    }
    return rows;
}

} // namespace

TEST(PivotedSums, RepeatedMeasuresAndMANOVAKeepTheirDigitsFarFromZero) {
    for (const PivotedSumsVariant& v : kPivotedSumsVariants) {
        SCOPED_TRACE(testing::Message() << "n " << v.n << ", shift " << v.shift);
        const auto columns = repeatedColumns(v.n, v.shift);
        const auto repeated = RepeatedMeasuresANOVA::test(columns, std::vector<std::string>{"t1", "t2", "t3"});
        ASSERT_TRUE(repeated);
        expectRelative(repeated->ssConditions, v.repeated[0], 1e-11, "SS conditions");
        expectRelative(repeated->ssError, v.repeated[1], 1e-11, "SS error");
        expectRelative(repeated->f, v.repeated[2], 1e-11, "F");
        expectRelative(repeated->pValue, v.repeated[3], 1e-9, "p");
        // The condition means in the data's own units: the whole milliseconds
        // above the shift sum exactly.
        for (std::size_t j = 0; j < 3; ++j) {
            double above = 0;
            for (const double x : columns[j]) above += x - v.shift;
            EXPECT_NEAR(repeated->conditionMeans[j], v.shift + above / v.n, 1e-15 * v.shift + 1e-9) << j;
        }

        const ManovaRows rows = manovaRows(v.n, v.shift);
        const auto manova = MultivariateANOVA::test(rows.outcomes, std::vector<std::string>{"y1", "y2"}, rows.groups, "g");
        ASSERT_TRUE(manova);
        expectRelative(manova->pillai.statistic, v.manova[0], 1e-11, "Pillai");
        expectRelative(manova->pillai.approxF, v.manova[1], 1e-11, "Pillai F");
        expectRelative(manova->pillai.pValue, v.manova[2], 1e-9, "Pillai p");
        expectRelative(manova->wilks.statistic, v.manova[3], 1e-13, "Wilks");

        // The discriminant functions of the same rows: their eigenvalues are
        // those of E^-1 H, so sum lambda / (1 + lambda) is Pillai's trace.
        DiscriminantAnalysis::Columns predictors(2);
        for (std::size_t j = 0; j < 2; ++j)
            predictors[j].assign(rows.outcomes[j].begin(), rows.outcomes[j].end());
        const auto discriminant = DiscriminantAnalysis::analyze(predictors, {"y1", "y2"}, rows.groups);
        ASSERT_TRUE(discriminant);
        double pillai = 0;
        for (const double lambda : discriminant->eigenvalues) pillai += lambda / (1 + lambda);
        expectRelative(pillai, v.manova[0], 1e-10, "discriminant eigenvalues");
    }
}

// The other statistics that centre on a mean: on whole milliseconds moved by
// the shift, the figures equal those at shift 0 (themselves held to R by
// their own tests): the covariance and canonical correlation of y1 and y2,
// the standardised columns of cluster analysis and Little's test with y2
// missing in every seventh row.
TEST(PivotedSums, CentredStatisticsAreTheSameAtEveryShift) {
    for (const int n : {2000, 20000}) {
        struct Figures {
            std::vector<double> covariance;
            double canonical = 0;
            std::vector<std::vector<double>> standardized;
            double little = 0;
        };
        const auto figures = [n](double shift) {
            const ManovaRows rows = manovaRows(n, shift);
            std::vector<std::vector<std::optional<double>>> columns(2);
            for (std::size_t j = 0; j < 2; ++j) columns[j].assign(rows.outcomes[j].begin(), rows.outcomes[j].end());
            Figures f;
            const std::vector<std::string> names = {"y1", "y2"};
            f.covariance = StructuralEquationModel::sampleCovariance(names, columns, names)->cov;
            f.canonical = CanonicalCorrelation::analyze({columns[0]}, {"y1"}, {columns[1]}, {"y2"})
                              ->canonicalCorrelations.at(0);
            ClusterAnalysis::Rows table;
            for (int i = 0; i < n; ++i) table.push_back({rows.outcomes[0][i], rows.outcomes[1][i]});
            f.standardized = ClusterAnalysis::standardizeColumns(table);
            for (int i = 0; i < n; i += 7) columns[1][i].reset();
            f.little = MissingDataAnalysis::littleMCAR(columns, names)->statistic;
            return f;
        };
        const Figures origin = figures(0);
        for (const double shift : {1e9, 1.7e12, 1e13}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", shift " << shift);
            const Figures moved = figures(shift);
            for (std::size_t i = 0; i < 4; ++i)
                expectRelative(moved.covariance[i], origin.covariance[i], 1e-12, "covariance");
            expectRelative(moved.canonical, origin.canonical, 1e-12, "canonical correlation");
            double worst = 0;
            for (std::size_t r = 0; r < origin.standardized.size(); ++r)
                for (std::size_t c = 0; c < 2; ++c)
                    worst = std::max(worst, std::fabs(moved.standardized[r][c] - origin.standardized[r][c]));
            EXPECT_LT(worst, 1e-12) << "standardised columns";
            expectRelative(moved.little, origin.little, 1e-9, "Little's test");
        }
    }
}

// The pairwise rows of a repeated-measures ANOVA are the paired t-tests of
// their conditions and follow its rule: conditions typed as c1 + 0.3 and
// c1 + 0.5 differ by a constant up to rounding, which R refuses
// (t.test(c1, c1 + 0.3, paired = TRUE): "data are essentially constant"), so
// those rows have no t. Otherwise every row is the paired t-test's, and on
// whole milliseconds the same at every shift.
TEST(PivotedSums, RepeatedMeasuresPairsFollowThePairedTTest) {
    std::vector<std::vector<double>> typed(3);
    for (const double c1 : {1.1, 2.7, 3.3, 4.9, 5.2, 6.4, 7.7, 8.05}) {
        typed[0].push_back(c1);
        typed[1].push_back(c1 + 0.3);
        typed[2].push_back(c1 + 0.5);
    }
    const auto constant = RepeatedMeasuresANOVA::test(typed, std::vector<std::string>{"c1", "c2", "c3"});
    ASSERT_TRUE(constant);
    ASSERT_EQ(constant->pairwise.size(), 3u);
    for (const RMPairwise& pair : constant->pairwise) {
        SCOPED_TRACE(pair.conditionA + " - " + pair.conditionB);
        EXPECT_TRUE(std::isnan(pair.t));
        EXPECT_TRUE(std::isnan(pair.pValue));
        EXPECT_FALSE(GroupComparisonTests::pairedSamplesTTest(
            typed[pair.conditionB[1] - '1'], typed[pair.conditionA[1] - '1']));
    }

    const std::vector<std::string> names = {"t1", "t2", "t3"};
    const auto origin = RepeatedMeasuresANOVA::test(repeatedColumns(200, 0), names);
    ASSERT_TRUE(origin);
    const auto columns = repeatedColumns(200, 0);
    for (const RMPairwise& pair : origin->pairwise) {
        const auto paired = GroupComparisonTests::pairedSamplesTTest(columns[pair.conditionB[1] - '1'],
                                                                     columns[pair.conditionA[1] - '1']);
        ASSERT_TRUE(paired);
        EXPECT_EQ(pair.t, paired->t);
        EXPECT_EQ(pair.pValue, paired->pValue);
    }
    for (const double shift : {1.7e12, 1e13}) {
        const auto moved = RepeatedMeasuresANOVA::test(repeatedColumns(200, shift), names);
        ASSERT_TRUE(moved);
        for (std::size_t i = 0; i < origin->pairwise.size(); ++i) {
            expectRelative(moved->pairwise[i].t, origin->pairwise[i].t, 1e-12, "pairwise t");
            expectRelative(moved->pairwise[i].meanDifference, origin->pairwise[i].meanDifference, 1e-12, "difference");
        }
    }
}

// Survey-weighted moments are taken about the pivoted mean, never about the
// rounded one: on eighths moved by the shift (exact at every shift up to
// 1e13), random weights give the skewness, variance and mean less the shift
// of shift 0. About the rounded mean the skewness at 1e13 was 14 % off.
TEST(PivotedSums, SurveySkewnessIsTheSameAtEveryShift) {
    for (const int n : {2000, 20000}) {
        Draws draws;
        std::vector<double> steps(n), weights(n);
        for (int i = 0; i < n; ++i) {
            // A right-skewed spread of about 1: the larger of two draws, in eighths.
            steps[i] = static_cast<double>(std::max(draws.next() % 16, draws.next() % 16)) / 8;
            weights[i] = 0.5 + static_cast<double>(draws.next() % 1000) / 250;
        }
        const auto at = [&](double shift) {
            std::vector<double> values(steps);
            for (double& v : values) v += shift;
            return values;
        };
        const std::vector<double> origin = at(0);
        const auto skew = SurveyDescriptives::skewness(origin, weights);
        const auto variance = SurveyDescriptives::variance(origin, weights);
        ASSERT_TRUE(skew && variance);
        for (const double shift : {1.7e12, 1e13}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", shift " << shift);
            const std::vector<double> moved = at(shift);
            expectRelative(*SurveyDescriptives::skewness(moved, weights), *skew, 1e-12, "skewness");
            expectRelative(*SurveyDescriptives::variance(moved, weights), *variance, 1e-12, "variance");
        }
    }
}

// A deviance does not depend on where a predictor lies: logistic and Poisson
// regression on x, x + 1.7e12 and x + 1e13 (sixteenths, exact at every
// offset) give R's deviance and slope at offset 0
// (data/models/glm_offset_reference.R). The linear predictor is formed on the
// scaled design; formed from the mapped-back intercept near -1e13 beta it
// lost its last digits to cancellation.
TEST(PivotedSums, GeneralizedLinearModelsDoNotDependOnWhereThePredictorLies) {
    std::vector<double> x, events, counts;
    for (int i = 0; i < 60; ++i) {
        x.push_back(static_cast<double>((i * 29) % 41) / 16);
        events.push_back(((i * 7) % 5 + (x.back() > 1.25 ? 2 : 0)) >= 3 ? 1 : 0);
        counts.push_back((i * 11) % 4 + (x.back() > 1.5 ? 1 : 0));
    }
    const std::vector<std::string> names = {"x"};
    for (const double offset : {0.0, 1.7e12, 1e13}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        std::vector<std::vector<double>> predictor{x};
        for (double& v : predictor[0]) v += offset;
        const auto logistic = LogisticRegressionTests::binaryLogistic(predictor, names, events, 0.95);
        ASSERT_TRUE(logistic && logistic->converged);
        expectRelative(logistic->residualDeviance, 72.2652986606976242, 1e-10, "logistic deviance");
        expectRelative(logistic->coefficients.at(1).estimate, 1.1472137068195831, 1e-8, "logistic slope");
        const auto poisson = PoissonRegressionTests::poisson(predictor, names, counts, 0.95);
        ASSERT_TRUE(poisson && poisson->converged);
        expectRelative(poisson->residualDeviance, 49.31465025613203323, 1e-10, "Poisson deviance");
        expectRelative(poisson->coefficients.at(1).estimate, 0.17709374577691731, 1e-8, "Poisson slope");
    }
}

// ANCOVA's adjusted means are predictions at the covariates' means, so they do
// not depend on where a covariate lies: x moved to 1.7e12 or 1e13 (a spread
// of 2.5; every value a multiple of 1/32, exact at every offset) gives R's figures at offset 0
// (data/models/ancova_offset_reference.R); with the outcome moved as well,
// every mean moves with it and keeps its digits. Formed as the intercept near
// -1.5 x plus Σ b·mean of raw x, they lost up to 1e-3 to cancellation. The
// regression's standardized slopes and variance inflation are checked the
// same way.
TEST(PivotedSums, ANCOVAAdjustedMeansDoNotDependOnWhereACovariateLies) {
    std::vector<double> x, z, y;
    std::vector<std::string> groups;
    const double effect[] = {0, 0.75, -0.375};
    for (int i = 0; i < 60; ++i) {
        x.push_back(static_cast<double>((i * 29) % 41) / 16);
        z.push_back(static_cast<double>((i * 13) % 17) / 8);
        y.push_back(5 + 1.5 * x.back() - 0.5 * z.back() + effect[i % 3] + static_cast<double>((i * 7) % 5) / 4);
        groups.push_back("g" + std::to_string(i % 3));
    }
    const std::vector<std::string> names = {"x", "z"};
    // R: predict(lm(y ~ g + x + z), data.frame(g = levels(g), x = mean(x), z = mean(z))) and tapply(y, g, mean).
    const double adjusted[] = {6.8676164327173872, 7.6164620759144892, 6.4924839913681174};
    const double raw[] = {6.7906250000000004, 7.7453124999999998, 6.4406249999999998};
    for (const double offset : {0.0, 1.7e12, 1e13}) {
        for (const bool outcomeMoves : {false, true}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << (outcomeMoves ? ", outcome moved too" : ""));
            std::vector<std::vector<double>> covariates{x, z};
            for (double& v : covariates[0]) v += offset;
            std::vector<double> outcome = y;
            const double moved = outcomeMoves ? offset : 0.0;
            for (double& v : outcome) v += moved;
            const auto result = ANCOVATests::test(outcome, groups, covariates, names, "g");
            ASSERT_TRUE(result.has_value());
            ASSERT_EQ(result->adjustedMeans.size(), 3u);
            // Within a few units of the last place of the values themselves.
            const double tolerance = 1e-12 + 4 * std::nextafter(moved, INFINITY) - 4 * moved;
            for (int g = 0; g < 3; ++g) {
                EXPECT_NEAR(result->adjustedMeans[g].adjustedMean - moved, adjusted[g], tolerance) << g;
                EXPECT_NEAR(result->adjustedMeans[g].rawMean - moved, raw[g], tolerance) << g;
            }
            expectRelative(result->groupF, 47.801740940139915, 1e-10, "group F");
            expectRelative(result->covariateEffects.at(0).coefficient, 1.5084927697815733, 1e-10, "x slope");
            expectRelative(result->covariateEffects.at(1).coefficient, -0.50297660028062496, 1e-10, "z slope");
            // The regression of y on x and z: its standardized slopes take each
            // predictor's SD about a pivot (R: coef × sd(x) / sd(y)).
            const auto ols = RegressionTests::ordinaryLeastSquares(covariates, names, outcome, 0.95);
            ASSERT_TRUE(ols.has_value());
            ASSERT_EQ(ols->coefficients.size(), 3u);
            expectRelative(ols->coefficients[1].standardizedEstimate.value_or(0), 0.87153399283804778, 1e-10,
                           "x standardized");
            expectRelative(ols->coefficients[2].standardizedEstimate.value_or(0), -0.23735548636429887, 1e-10,
                           "z standardized");
            // Their variance inflation, from the predictors centred about pivots (R: 1 / (1 - R² of x on z)).
            const auto vif = VarianceInflation::factors(covariates, names);
            ASSERT_TRUE(vif.has_value());
            for (const VIFEntry& entry : *vif) expectRelative(entry.vif, 1.0004568688780791, 1e-12, "VIF");
        }
    }
}

// Over generated designs (2 to 4 groups, one or two covariates in 1/64 steps,
// exact at every offset) the adjusted means at 1.7e12 and 1e13 are those at
// offset 0, which the test above ties to R.
TEST(PivotedSums, ANCOVAAdjustedMeansAreTheSameAtEveryShiftOfGeneratedData) {
    Draws draws;
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 12 + static_cast<int>(draws.next() % 190);
        const int k = 2 + static_cast<int>(draws.next() % 3);
        const int c = 1 + static_cast<int>(draws.next() % 2);
        std::vector<std::vector<double>> covariates(static_cast<std::size_t>(c));
        std::vector<double> y;
        std::vector<std::string> groups;
        for (int i = 0; i < n; ++i) {
            const int g = i % k;
            double outcome = static_cast<double>(g * 3) / 8;
            for (auto& column : covariates) {
                column.push_back(static_cast<double>(draws.next() % 256) / 64);
                outcome += column.back() * static_cast<double>(1 + g % 2) / 2;
            }
            y.push_back(outcome + static_cast<double>(draws.next() % 64) / 32);
            groups.push_back("g" + std::to_string(g));
        }
        const std::vector<std::string> names = {"x1", "x2"};
        const auto at = [&](double offset) {
            std::vector<std::vector<double>> moved = covariates;
            for (double& v : moved[0]) v += offset;
            return ANCOVATests::test(y, groups, moved, std::span(names).first(static_cast<std::size_t>(c)), "g");
        };
        const auto origin = at(0);
        ASSERT_TRUE(origin.has_value()) << "trial " << trial;
        for (const double offset : {1.7e12, 1e13}) {
            const auto shifted = at(offset);
            ASSERT_TRUE(shifted.has_value()) << "trial " << trial << ", offset " << offset;
            for (int g = 0; g < k; ++g)
                EXPECT_NEAR(shifted->adjustedMeans[g].adjustedMean, origin->adjustedMeans[g].adjustedMean, 1e-9)
                    << "trial " << trial << ", offset " << offset << ", group " << g;
            expectRelative(shifted->groupF, origin->groupF, 1e-8, "group F");
        }
    }
}

// K-means on raw values clusters about a pivot: rows moved by the shift (in
// sixty-fourths, exact at every shift) give the partition, the passes and
// the sums of squares of shift 0, and the centroids moved by the shift.
// Centroids as plain sums of raw values gave another partition at 1e13.
TEST(PivotedSums, KMeansIsTheSameAtEveryShift) {
    const auto rowsAt = [](double shift) {
        Draws draws;
        ClusterAnalysis::Rows rows;
        for (int i = 0; i < 2000; ++i) {
            const double centre = static_cast<double>(i % 3) / 2;
            rows.push_back({shift + centre + static_cast<double>(draws.next() % 64) / 64,
                            shift + static_cast<double>(draws.next() % 64) / 64});
        }
        return rows;
    };
    const auto origin = ClusterAnalysis::kMeans(rowsAt(0), 3, false, 100, 7);
    ASSERT_TRUE(origin && origin->converged);
    for (const double shift : {1.7e12, 1e13}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        const auto moved = ClusterAnalysis::kMeans(rowsAt(shift), 3, false, 100, 7);
        ASSERT_TRUE(moved);
        EXPECT_TRUE(moved->converged);
        EXPECT_EQ(moved->iterations, origin->iterations);
        EXPECT_EQ(moved->assignments, origin->assignments);
        expectRelative(moved->totalWithinClusterSumOfSquares, origin->totalWithinClusterSumOfSquares, 1e-12, "WSS");
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t f = 0; f < 2; ++f)
                EXPECT_NEAR(moved->centroids[c][f] - shift, origin->centroids[c][f], 4e-16 * shift) << c << f;
    }
}

// Multiple imputation fits its chained regressions about pivots: with a
// fixed seed, columns moved by the shift (in sixty-fourths, exact at every
// shift) give the imputations of shift 0 moved by the shift, exactly under
// predictive mean matching (donor values are observed ones) and within the
// shift's rounding under normal draws; the slopes of solveOLS and the single
// regression fill do not move either. About zero, 507 of 1,430 imputed cells
// changed at 1.7e12.
// The imputation fixture: a never missing, b missing in one row in five, c in
// one in four; every value a whole number of 128ths, exact at each shift.
MultipleImputation::Columns imputationColumns(int n, double shift) {
    Draws draws;
    MultipleImputation::Columns columns(3);
    for (int i = 0; i < n; ++i) {
        const double a = static_cast<double>(draws.next() % 64) / 64;
        const double b = a / 2 + static_cast<double>(draws.next() % 32) / 64;
        const double c = (a + b) / 2 + static_cast<double>(draws.next() % 16) / 64;
        columns[0].push_back(shift + a);
        columns[1].push_back(draws.next() % 5 == 0 ? std::nullopt : std::optional<double>(shift + b));
        columns[2].push_back(draws.next() % 4 == 0 ? std::nullopt : std::optional<double>(shift + c));
    }
    return columns;
}

TEST(PivotedSums, MultipleImputationIsTheSameAtEveryShift) {
    const auto columnsAt = [](double shift) { return imputationColumns(400, shift); };
    const std::vector<std::string> names = {"a", "b", "c"};
    const auto origin = columnsAt(0);
    for (const std::int64_t donors : {5, 0}) {
        const auto first = MultipleImputation::impute(origin, names, 2, 3, 93, donors, {});
        ASSERT_TRUE(first);
        for (const double shift : {1.7e12, 1e13}) {
            SCOPED_TRACE(testing::Message() << "donors " << donors << ", shift " << shift);
            const auto moved = MultipleImputation::impute(columnsAt(shift), names, 2, 3, 93, donors, {});
            ASSERT_TRUE(moved);
            const double allowed = donors > 0 ? 0 : std::ldexp(1.0, std::ilogb(shift) - 52);
            double worst = 0;
            for (std::size_t d = 0; d < 2; ++d)
                for (std::size_t r = 0; r < 400; ++r)
                    for (std::size_t j = 0; j < 3; ++j)
                        worst = std::max(worst, std::fabs((moved->imputedDatasets[d][r][j] - shift) -
                                                          first->imputedDatasets[d][r][j]));
            EXPECT_LE(worst, allowed);
        }
    }

    // The single regression fill and its solver.
    std::vector<std::vector<double>> design;
    std::vector<double> y;
    const auto fill = MultipleImputation::regressionImpute(origin);
    for (const double shift : {1.7e12, 1e13}) {
        const auto moved = MultipleImputation::regressionImpute(columnsAt(shift));
        for (std::size_t j = 1; j < 3; ++j)
            for (std::size_t r = 0; r < 400; ++r)
                EXPECT_NEAR(moved[j][r] - shift, fill[j][r], std::ldexp(1.0, std::ilogb(shift) - 51)) << j << " " << r;
        design.clear();
        y.clear();
        std::vector<std::vector<double>> designOrigin;
        std::vector<double> yOrigin;
        const auto shifted = columnsAt(shift);
        for (std::size_t r = 0; r < 400; ++r)
            if (origin[1][r]) {
                designOrigin.push_back({*origin[0][r]});
                yOrigin.push_back(*origin[1][r]);
                design.push_back({*shifted[0][r]});
                y.push_back(*shifted[1][r]);
            }
        const auto slope = MultipleImputation::detail::solveOLS(designOrigin, yOrigin);
        const auto slopeMoved = MultipleImputation::detail::solveOLS(design, y);
        ASSERT_TRUE(slope && slopeMoved);
        expectRelative(slopeMoved->at(1), slope->at(1), 1e-13, "slope");
    }
}

// Five items in 256ths, a common part and their own: far from zero the items
// keep every digit (1e13 + j/256 is exact) but a case's total does not
// (5e13 + j/256 rounds to 128ths), so a figure from raw totals loses digits
// that one taken about each item's pivot keeps.
ItemMatrix reliabilityItems(double shift) {
    Draws draws;
    draws.state = 20271216;
    ItemMatrix rows;
    for (int i = 0; i < 2000; ++i) {
        const auto common = static_cast<double>(draws.next() % 1024);
        ItemRow row;
        for (int j = 0; j < 5; ++j) row.push_back(shift + (common + static_cast<double>(draws.next() % 768)) / 256);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every figure of location-free statistics is the same at every shift of the
// data: reliability, the pool's between-imputation variance, Pearson's r,
// z-scores (outlier flags and the latent analyses' standardized rows) and the
// normality statistics.
TEST(PivotedSums, LocationFreeFiguresAreTheSameAtEveryShift) {
    // Exact rational arithmetic on the stored values
    // (data/models/reliability_offsets_exact.py, the generator of
    // reliabilityItems): alpha 0.9009677535472939, the totals' sample
    // variance 37.62646389093824.
    const double exactAlpha = 0.9009677535472939, exactTotalVariance = 37.62646389093824;
    for (const double shift : {0.0, 1.7e12, 1e13}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        const ItemMatrix items = reliabilityItems(shift);
        const ReliabilityResult result =
            ReliabilityAnalyzer::analyze("scale", {"a", "b", "c", "d", "e"}, items,
                                         ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1);
        ASSERT_TRUE(result.alpha);
        expectRelative(*result.alpha, exactAlpha, 1e-13, "alpha");
        expectRelative(*result.scaleScoreStandardDeviation, std::sqrt(exactTotalVariance) / 5, 1e-13, "score SD");
        expectRelative(*ReliabilityAnalyzer::cronbachAlpha(items), exactAlpha, 1e-13, "alpha of complete rows");
        ItemMatrix ragged = items;
        ragged[7].push_back(shift); // one longer row takes the other road
        const ReliabilityResult raggedResult =
            ReliabilityAnalyzer::analyze("scale", {"a", "b", "c", "d", "e"}, ragged,
                                         ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1);
        ASSERT_TRUE(raggedResult.alpha);
        expectRelative(*raggedResult.alpha, exactAlpha, 1e-13, "alpha of ragged rows");
    }

    // Rubin's rules: equal estimates far from zero have no between-imputation
    // variance, and estimates that differ have the variance they have at 0.
    const double equal[] = {1e13 + 0.25, 1e13 + 0.25, 1e13 + 0.25}, variances[] = {0.5, 0.5, 0.5};
    const auto pooledEqual = MultipleImputation::pool(equal, variances, 0.95);
    ASSERT_TRUE(pooledEqual);
    EXPECT_EQ(pooledEqual->betweenVariance, 0);
    EXPECT_EQ(pooledEqual->estimate, 1e13 + 0.25);
    const double spread[] = {0.25, 0.5, 1.75, 1.0, 0.125};
    const double spreadVariances[] = {0.5, 0.5, 0.5, 0.5, 0.5};
    const auto origin = MultipleImputation::pool(spread, spreadVariances, 0.95);
    for (const double shift : {1.7e12, 1e13}) {
        double moved[5];
        for (int i = 0; i < 5; ++i) moved[i] = shift + spread[i];
        const auto pooled = MultipleImputation::pool(moved, spreadVariances, 0.95);
        ASSERT_TRUE(pooled && origin);
        EXPECT_EQ(pooled->betweenVariance, origin->betweenVariance) << shift;
        EXPECT_EQ(pooled->degreesOfFreedom, origin->degreesOfFreedom) << shift;
    }

    // Pearson's r, outlier flags by z-score, the latent analyses' z-scores
    // and the normality statistics.
    const auto column = [](double shift, int which) {
        Draws draws;
        draws.state = 93 + static_cast<std::uint64_t>(which);
        std::vector<double> values;
        for (int i = 0; i < 400; ++i) values.push_back(shift + static_cast<double>(draws.next() % 4096) / 512);
        // Values at about three standard deviations, where a z-score about a
        // rounded mean flips a flag.
        for (const double z : {3.001, -3.002, 2.999, 3.0005})
            values.push_back(shift + std::round((4 + z * 2.31) * 512) / 512);
        return values;
    };
    const auto flags = [](const std::vector<double>& values) {
        return DataCleaning::outliers(NumericColumn(values.begin(), values.end()), OutlierMethod::zScore)
            .flaggedIndices;
    };
    const auto standardized = [&](double shift) {
        std::vector<std::vector<std::optional<double>>> items;
        for (int j = 0; j < 3; ++j) {
            const std::vector<double> values = column(shift, j);
            items.emplace_back(values.begin(), values.end());
        }
        return LatentVariableSupport::prepare(items)->standardizedRows;
    };
    const std::vector<double> x0 = column(0, 0), y0 = column(0, 1);
    const double r0 = RelationshipTests::pearson(std::span<const double>(x0), std::span<const double>(y0))->r;
    const auto z0 = standardized(0);
    const auto normal0 = NormalityTests::report(std::span<const double>(x0));
    for (const double shift : {1.7e12, 1e13}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        const std::vector<double> x = column(shift, 0), y = column(shift, 1);
        expectRelative(RelationshipTests::pearson(std::span<const double>(x), std::span<const double>(y))->r, r0,
                       1e-12, "Pearson's r");
        for (int j = 0; j < 3; ++j) EXPECT_EQ(flags(column(shift, j)), flags(column(0, j))) << "column " << j;
        const auto z = standardized(shift);
        double worst = 0;
        for (std::size_t r = 0; r < z0.size(); ++r)
            for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(z[r][c] - z0[r][c]));
        EXPECT_LT(worst, 1e-12) << "latent z-scores";
        const auto normal = NormalityTests::report(std::span<const double>(x));
        expectRelative(normal.shapiroWilk->statistic, normal0.shapiroWilk->statistic, 1e-12, "W");
        expectRelative(normal.lillieforsKS->statistic, normal0.lillieforsKS->statistic, 1e-12, "D");
    }
}

// The completed b of imputationColumns(60, 0), five imputations (seed 109, 5
// sweeps, 5 donors), in 128ths: the input of data/models/pooled_mean_exact.py.
const int kImputedTargets[5][60] = {
    {62, 122, 24, 91, 78, 84, 35, 75, 13, 20, 84, 28, 48, 52, 42, 64, 22, 64, 52, 67, 98, 36, 91, 63, 31, 93, 73, 75, 48, 66, 11, 32, 70, 68, 63, 50, 37, 40, 42, 66, 68, 15, 67, 48, 80, 49, 80, 91, 91, 93, 62, 75, 40, 60, 24, 91, 76, 11, 31, 44},
    {62, 122, 48, 91, 78, 62, 35, 75, 13, 20, 84, 28, 48, 52, 42, 64, 22, 64, 52, 67, 98, 36, 60, 66, 20, 93, 73, 75, 48, 66, 11, 32, 70, 68, 63, 50, 37, 40, 64, 66, 68, 15, 67, 48, 80, 49, 80, 91, 93, 93, 62, 52, 67, 60, 24, 91, 76, 11, 31, 44},
    {62, 122, 37, 91, 78, 78, 35, 75, 13, 20, 84, 28, 48, 52, 42, 64, 22, 64, 52, 67, 98, 36, 68, 78, 28, 93, 73, 75, 48, 66, 11, 32, 70, 68, 63, 50, 37, 40, 37, 66, 68, 15, 67, 48, 80, 49, 80, 122, 91, 93, 62, 40, 13, 60, 24, 91, 76, 11, 31, 44},
    {62, 122, 48, 91, 78, 80, 35, 75, 13, 20, 84, 28, 48, 52, 42, 64, 22, 64, 52, 67, 98, 36, 91, 93, 20, 93, 73, 75, 48, 66, 31, 32, 70, 68, 63, 50, 37, 40, 48, 66, 68, 15, 67, 48, 80, 49, 80, 78, 91, 93, 62, 15, 13, 60, 24, 91, 76, 11, 31, 44},
    {62, 122, 48, 91, 78, 68, 35, 75, 13, 20, 84, 28, 48, 52, 42, 64, 22, 64, 52, 67, 98, 36, 78, 36, 11, 93, 73, 75, 48, 66, 31, 32, 70, 68, 63, 50, 37, 40, 28, 66, 68, 15, 67, 48, 80, 49, 80, 93, 62, 93, 62, 66, 13, 60, 24, 91, 76, 11, 31, 44},
};

// Every figure of Rubin's rules that does not depend on where the data lie
// equals exact rational arithmetic at every shift: the pooled mean's
// between-imputation variance is taken from each imputation's mean less one
// reference, and the pooled intercept from fits of the outcome less one,
// never from means or intercepts rounded at the data's location.
TEST(PivotedSums, PooledMeanAndInterceptEqualExactFractionsAtEveryShift) {
    // python3 data/models/pooled_mean_exact.py < (kImputedTargets, one row a line)
    const double exactMean = 0.447578125, exactWithin = 0.0006642745138337159, exactBetween = 3.1099107530381946e-05;
    const double exactIntercept = 0.21473374781880822, interceptError = 0.03455088644671693,
                 interceptDF = 136.34707993904132, interceptFraction = 0.17128016591738854;
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const double shift : {0.0, 1.7e12, 1e13}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        const auto columns = imputationColumns(60, shift);
        const auto imputed = MultipleImputation::impute(columns, names, 5, 5, 109, 5, {});
        ASSERT_TRUE(imputed);
        for (std::size_t d = 0; d < 5; ++d)
            for (std::size_t r = 0; r < 60; ++r)
                ASSERT_EQ(imputed->imputedDatasets[d][r][1], shift + kImputedTargets[d][r] / 128.0) << d << " " << r;

        const auto pooled = MultipleImputation::pooledMean(columns, names, "b", 5, 5, 109, 0.95);
        ASSERT_TRUE(pooled);
        expectRelative(pooled->betweenVariance, exactBetween, 1e-12, "between-imputation variance");
        expectRelative(pooled->withinVariance, exactWithin, 1e-12, "within-imputation variance");
        EXPECT_NEAR(pooled->estimate - shift, exactMean, shift == 0 ? 1e-16 : std::ldexp(1.0, std::ilogb(shift) - 52));

        // The line of b on a, b moved by the shift alone: its intercept moves
        // with it, and the intercept's spread over the imputations does not.
        MICEAnalysis::Datasets datasets = imputed->imputedDatasets;
        for (auto& dataset : datasets)
            for (auto& row : dataset) row[0] -= shift;
        const auto coefficients = MICEAnalysis::pooledRegression(datasets, names, "b", {"a"});
        ASSERT_EQ(coefficients.size(), 2u);
        const PooledCoefficient& intercept = coefficients[0];
        expectRelative(intercept.standardError, interceptError, 1e-10, "intercept's standard error");
        expectRelative(intercept.degreesOfFreedom, interceptDF, 1e-10, "intercept's degrees of freedom");
        expectRelative(intercept.fractionMissingInfo, interceptFraction, 1e-10, "intercept's fraction");
        EXPECT_NEAR(intercept.estimate - shift, exactIntercept,
                    shift == 0 ? 1e-14 : std::ldexp(1.0, std::ilogb(shift) - 51));
    }
}

// A reliability fixture with holes: one answer in every 7th case, two in
// every 11th, filled by each case's own mean under the filling rules.
ItemMatrix holedItems(double shift) {
    ItemMatrix rows = reliabilityItems(shift);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 7 == 3) rows[i][i % 5].reset();
        if (i % 11 == 5) {
            rows[i][(i + 1) % 5].reset();
            rows[i][(i + 3) % 5].reset();
        }
    }
    return rows;
}

// Reliability's filling rules equal exact fractions at every shift: a case's
// fill is its answers' mean about its first answer, every total, rest score
// and scale score taken about the items' pivots.
TEST(PivotedSums, ReliabilityFillingRulesEqualExactFractionsAtEveryShift) {
    // python3 data/models/reliability_offsets_exact.py, its figures of the filling rules
    const double exactAlpha = 0.9097002695088353;
    const double itemMean[] = {3.44780810546875, 3.5018048502604167, 3.49571875, 3.4876277669270834,
                               3.44469091796875};
    const double itemSD[] = {1.4541862701881165, 1.4137807741882331, 1.4482823346266651, 1.414526617929415,
                             1.4512205411477788};
    const double restR[] = {0.777516606651042, 0.7668048335464858, 0.7768888318035678, 0.7659076978070594,
                            0.7685869528974458};
    const double ifDeleted[] = {0.8882662268224877, 0.8905249685133014, 0.8883940871372453, 0.8907079700646546,
                                0.8901541571117605};
    const double scoreMean = 3.475530078125, scoreSD = 1.231259177038166;
    // The rest-score correlations of the complete cases alone (the public
    // function on the matrix with its holes).
    const double completeRestR[] = {0.7598109943836557, 0.75081978807667, 0.7633811701014064, 0.7515477481897814,
                                    0.7468891588781847};
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const double shift : {0.0, 1.7e12, 1e13}) {
        const ItemMatrix items = holedItems(shift);
        // Means are location figures: within rounding of their location
        // (two units far from zero; at zero, that of a sum of 2,000 values).
        const double locationUlp = shift == 0 ? 1e-14 : std::ldexp(1.0, std::ilogb(shift) - 52);
        for (const auto rule : {ReliabilityMissingDataRule::availableItemMean,
                                ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << ", " << rawValue(rule));
            const ReliabilityResult result =
                ReliabilityAnalyzer::analyze("scale", names, items, rule, ScaleScoreMethod::mean, 0.4);
            ASSERT_EQ(result.casesUsed, 2000);
            ASSERT_TRUE(result.alpha);
            expectRelative(*result.alpha, exactAlpha, 1e-13, "alpha");
            for (std::size_t j = 0; j < 5; ++j) {
                SCOPED_TRACE(names[j]);
                const ReliabilityItemStatistic& item = result.itemStatistics[j];
                ASSERT_TRUE(item.mean && item.standardDeviation && item.correctedItemTotalCorrelation &&
                            item.alphaIfDeleted);
                EXPECT_NEAR(*item.mean - shift, itemMean[j], 2 * locationUlp);
                expectRelative(*item.standardDeviation, itemSD[j], 1e-13, "item SD");
                expectRelative(*item.correctedItemTotalCorrelation, restR[j], 1e-13, "item-rest r");
                expectRelative(*item.alphaIfDeleted, ifDeleted[j], 1e-13, "alpha if deleted");
            }
            ASSERT_TRUE(result.scaleScoreMean && result.scaleScoreStandardDeviation);
            EXPECT_NEAR(*result.scaleScoreMean - shift, scoreMean, 2 * locationUlp);
            expectRelative(*result.scaleScoreStandardDeviation, scoreSD, 1e-13, "score SD");

            // A longer row takes the analysis's other road, whose figures are
            // those it gives at no shift.
            const auto ragged = [&](double at) {
                ItemMatrix rows = holedItems(at);
                rows[7].push_back(at + 1);
                return ReliabilityAnalyzer::analyze("scale", names, rows, rule, ScaleScoreMethod::mean, 0.4);
            };
            const ReliabilityResult moved = ragged(shift), origin = ragged(0);
            ASSERT_TRUE(moved.alpha && origin.alpha && moved.scaleScoreStandardDeviation);
            expectRelative(*moved.alpha, *origin.alpha, 1e-13, "alpha of ragged rows");
            expectRelative(*moved.scaleScoreStandardDeviation, *origin.scaleScoreStandardDeviation, 1e-12,
                           "score SD of ragged rows");
            for (std::size_t j = 0; j < 5; ++j)
                expectRelative(*moved.itemStatistics[j].correctedItemTotalCorrelation,
                               *origin.itemStatistics[j].correctedItemTotalCorrelation, 1e-13, "ragged item-rest r");
        }
        const std::vector<std::optional<double>> publicRestR = ReliabilityAnalyzer::correctedItemTotalCorrelations(items);
        for (std::size_t j = 0; j < 5; ++j) {
            ASSERT_TRUE(publicRestR[j]);
            expectRelative(*publicRestR[j], completeRestR[j], 1e-13, "complete cases' item-rest r");
        }
        // A case's score: the answers' mean about the first of them.
        const ItemRow& row = items[10];
        const auto score = ScaleScoreBuilder::score(row, ReliabilityMissingDataRule::availableItemMean,
                                                    ScaleScoreMethod::mean, 0.4);
        ASSERT_TRUE(score);
        double exact = 0;
        int answered = 0;
        const ItemMatrix atZero = holedItems(0);
        for (const auto& answer : atZero[10])
            if (answer) {
                exact += *answer;
                ++answered;
            }
        EXPECT_NEAR(*score - shift, exact / answered, locationUlp) << shift;
    }
}

// Infinite cells are imputed as missing ones are and named, since the
// missing-data summary counts them present.
TEST(PivotedSums, MultipleImputationNamesInfiniteCells) {
    const double inf = std::numeric_limits<double>::infinity();
    MultipleImputation::Columns columns(2);
    for (int i = 0; i < 40; ++i) {
        columns[0].push_back(i);
        columns[1].push_back(i == 3 ? std::optional<double>(inf) : i == 7 ? std::optional<double>(-inf)
                                                                             : std::optional<double>(2 * i % 7));
    }
    const auto result = MultipleImputation::impute(columns, {"a", "b"}, 2, 2, 1, 5, {});
    ASSERT_TRUE(result);
    const auto& issues = result->readiness.issues;
    EXPECT_TRUE(std::any_of(issues.begin(), issues.end(), [](const AnalysisReadinessIssue& issue) {
        return issue.message == "2 cells hold an infinite value and were imputed as if missing.";
    }));
    EXPECT_TRUE(std::isfinite(result->imputedDatasets[0][3][1]));
}

// Discriminant and canonical analysis leave rows holding ±∞ out and name them.
TEST(PivotedSums, DiscriminantAndCanonicalNameInfiniteRows) {
    const double inf = std::numeric_limits<double>::infinity();
    const ManovaRows rows = manovaRows(60, 0);
    DiscriminantAnalysis::Columns predictors(2);
    for (std::size_t j = 0; j < 2; ++j) predictors[j].assign(rows.outcomes[j].begin(), rows.outcomes[j].end());
    predictors[0][4] = inf;
    predictors[1][9] = -inf;
    const auto named = [](const AnalysisReadiness& readiness) {
        return std::any_of(readiness.issues.begin(), readiness.issues.end(), [](const AnalysisReadinessIssue& issue) {
            return issue.status == AnalysisReadinessStatus::caution &&
                   issue.message == "2 rows hold an infinite value and were left out.";
        });
    };
    const auto discriminant = DiscriminantAnalysis::analyze(predictors, {"y1", "y2"}, rows.groups);
    ASSERT_TRUE(discriminant && discriminant->readiness);
    EXPECT_EQ(discriminant->readiness->validCases, 58);
    EXPECT_TRUE(named(*discriminant->readiness));
    EXPECT_EQ(discriminant->readiness->status, AnalysisReadinessStatus::caution);
    const auto canonical = CanonicalCorrelation::analyze({predictors[0]}, {"y1"}, {predictors[1]}, {"y2"});
    ASSERT_TRUE(canonical && canonical->readiness);
    EXPECT_EQ(canonical->casesUsed, 58);
    EXPECT_TRUE(named(*canonical->readiness));
    EXPECT_EQ(canonical->readiness->status, AnalysisReadinessStatus::caution);
}

} // namespace pivoted_sums_tests
} // namespace vantrel
