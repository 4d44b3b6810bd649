/*
 * Exercises the model-fitting layers: weighted least squares, the Poisson and logistic GLM,
 * two-group mean comparison, the Rao-Scott table test, weighted Pearson correlation and
 * proportional-odds ordinal regression. It also covers how every model and descriptive refuses
 * overflowing weights. Data comes from a seeded Mersenne Twister read directly through Uniform, so
 * every generated sample and every expected count is the same on every standard library. The
 * helpers regress, glm and ordinal fix the arguments a test does not vary, and slice generated
 * samples to their first rows, so shrinking a sample also shrinks its strata and degrees of
 * freedom.
 */
#include "VantrelCore/survey/SurveyCategorical.hpp"
#include "VantrelCore/survey/SurveyCorrelation.hpp"
#include "VantrelCore/survey/SurveyDescriptives.hpp"
#include "VantrelCore/survey/SurveyGLM.hpp"
#include "VantrelCore/survey/SurveyMeans.hpp"
#include "VantrelCore/survey/SurveyOrdinal.hpp"
#include "VantrelCore/survey/SurveyRegression.hpp"

#include "testing/OptionalColumns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace survey_model_tests {

using namespace vantrel;
using orra::testing::optionals;

// Marks an analysis value as missing, or a weight as not a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Optionals = std::vector<std::optional<double>>;
using Labels = std::vector<std::string>;
using OptionalLabels = std::optional<Labels>;

std::vector<std::string> messages(const AnalysisReadiness &readiness) {
    std::vector<std::string> texts;
    for (const auto &issue : readiness.issues) texts.push_back(issue.message);
    return texts;
}

// Reproducible uniform numbers in [0, 1) from the raw generator (its
// sequence is fixed by the standard, the library's distributions are not).
struct Uniform {
    // A 32-bit engine, so each raw output lies in [0, 2^32).
    std::mt19937 engine;
    explicit Uniform(unsigned seed) : engine(seed) {}
    // Dividing by 2^32 rather than by the largest output keeps 1 out of the range.
    double operator()() { return static_cast<double>(engine()) / 4294967296.0; }
};

// A sample of n rows: x1, x2, a linear outcome, equal-ish weights, strata
// of `perStratum` rows with two clusters each.
struct Sample {
    std::vector<double> x1, x2, y, w;
    Labels strata, clusters;
};

// Each row draws four numbers in a fixed order: x1, x2, noise, weight. Reordering or adding a draw
// changes every later sample and so the expected counts. Strata are "s" plus i / perStratum and
// clusters alternate "0" and "1", so with the default 4 each stratum holds two clusters of two
// rows. Weights lie in [1, 4) and y is linear in x1 and x2 plus noise in [0, 1).
Sample sample(std::size_t n, unsigned seed, std::size_t perStratum = 4) {
    Uniform u(seed);
    Sample s;
    for (std::size_t i = 0; i < n; ++i) {
        s.x1.push_back(10 * u());
        s.x2.push_back(u() - 0.5);
        s.y.push_back(1 + 0.3 * s.x1.back() - 2 * s.x2.back() + u());
        s.w.push_back(1 + 3 * u());
        s.strata.push_back("s" + std::to_string(i / perStratum));
        s.clusters.push_back(std::to_string(i % 2));
    }
    return s;
}

// The second caution of every unstructured regression-type fit, following kNoStructure.
const std::string kHuberWhite =
    "No strata or clusters were supplied, so standard errors use the weighted robust "
    "(Huber-White) sandwich. Supply strata and cluster ids for fully design-based variance.";
const std::string kNoStructure = "No strata or clusters were supplied. Standard errors assume simple random sampling "
                                 "with weights; supply strata and cluster (PSU) ids for design-based variance.";

// strata and clusters arrive by value, so resizing them to rows leaves the caller's lists alone.
// The predictor columns and names are cut to `predictors`, and every column to the first `rows`
// rows.
std::optional<SurveyRegressionResult> regress(const Sample &s, std::size_t rows, OptionalLabels strata,
                                              OptionalLabels clusters, std::size_t predictors = 2) {
    std::vector<Optionals> columns{optionals(std::span(s.x1).first(rows)), optionals(std::span(s.x2).first(rows))};
    columns.resize(predictors);
    const Labels names = Labels{"x1", "x2"};
    if (strata) strata->resize(rows);
    if (clusters) clusters->resize(rows);
    return SurveyRegression::weightedLeastSquares(columns, std::span(names).first(predictors),
                                                  optionals(std::span(s.y).first(rows)),
                                                  optionals(std::span(s.w).first(rows)), strata, clusters, 0.95);
}

// One predictor means two coefficients, so 3 rows fit and 2 do not: the model needs more rows than
// coefficients. One predictor with two names, or strata of length 1 for 40 rows, gives no result.
TEST(SurveyRegression, CompleteRowsAndShapes) {
    const Sample s = sample(40, 1);
    EXPECT_TRUE(regress(s, 3, std::nullopt, std::nullopt, 1));
    EXPECT_FALSE(regress(s, 2, std::nullopt, std::nullopt, 1));
    const std::vector<Optionals> one{optionals(s.x1)};
    EXPECT_FALSE(SurveyRegression::weightedLeastSquares(one, Labels{"a", "b"}, optionals(s.y), optionals(s.w),
                                                        std::nullopt, std::nullopt, 0.95));
    EXPECT_FALSE(SurveyRegression::weightedLeastSquares(one, Labels{"a"}, optionals(s.y), optionals(s.w), Labels{"A"},
                                                        std::nullopt, 0.95));
    // "MISSING" and blank stratum labels drop their rows.
    Labels strata = s.strata;
    strata[0] = "MISSING";
    strata[1] = "  ";
    // Both the "MISSING" label and the all-blank label count as absent strata, dropping 2 of 40
    // rows.
    EXPECT_EQ(regress(s, 40, strata, std::nullopt)->validN, 38);
}

TEST(SurveyRegression, CautionsByStructureAndSize) {
    const Sample s = sample(40, 2);
    const auto plain = regress(s, 40, std::nullopt, std::nullopt);
    EXPECT_EQ(plain->varianceMethod, DesignVarianceMethod::naiveWeighted);
    // Without structure every row is its own PSU in one stratum: 40 - 1 = 39.
    EXPECT_EQ(plain->designDegreesOfFreedom, 39);
    EXPECT_EQ(messages(plain->readiness), (std::vector<std::string>{kNoStructure, kHuberWhite}));
    // m = 10 gives df 9 but never the small-df caution without structure.
    EXPECT_EQ(messages(regress(s, 10, std::nullopt, std::nullopt)->readiness),
              (std::vector<std::string>{kNoStructure, kHuberWhite,
                                        "Fewer than 10 cases per predictor (10 cases, 2 predictor(s)); treat "
                                        "coefficients as exploratory."}));
    // 12 rows in 3 strata of two clusters: 6 PSUs, df 3.
    const auto stratified = regress(s, 12, s.strata, s.clusters, 1);
    EXPECT_EQ(stratified->designDegreesOfFreedom, 3);
    EXPECT_EQ(messages(stratified->readiness),
              std::vector<std::string>{"Design degrees of freedom is 3; coefficient tests rely on a small-df t "
                                       "reference and intervals are wide."});
    EXPECT_EQ(stratified->readiness.usableGroups, 3);
    const Sample big = sample(20, 3);
    // With 2 predictors the cases-per-predictor caution appears at 19 rows and not at 20, which
    // puts the bound at 10 × 2.
    EXPECT_EQ(messages(regress(big, 19, std::nullopt, std::nullopt)->readiness).size(), 3u);
    EXPECT_EQ(messages(regress(big, 20, std::nullopt, std::nullopt)->readiness).size(), 2u);
}

TEST(SurveyRegression, CollinearAndConstantColumns) {
    Sample s = sample(30, 4);
    Sample constant = s;
    // A constant x2 duplicates the intercept, so the predictors are collinear and the fit is
    // blocked with no coefficients and a NaN R².
    std::fill(constant.x2.begin(), constant.x2.end(), 3.0);
    const auto blocked = regress(constant, 30, s.strata, s.clusters);
    ASSERT_TRUE(blocked);
    EXPECT_TRUE(blocked->coefficients.empty());
    EXPECT_EQ(blocked->readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(messages(blocked->readiness),
              std::vector<std::string>{"The predictors are perfectly collinear under the weights, so unique "
                                       "coefficients cannot be estimated. Remove or combine redundant predictors."});
    EXPECT_EQ(blocked->readiness.minimumRequired,
              "positive weights; more cases than coefficients; non-collinear predictors");
    EXPECT_TRUE(std::isnan(blocked->weightedRSquared));

    // A constant outcome leaves no variation for R² to explain, so it is NaN, but the fit still
    // runs and the intercept recovers the value 2.
    std::fill(s.y.begin(), s.y.end(), 2.0);
    const auto flat = regress(s, 30, std::nullopt, std::nullopt);
    EXPECT_TRUE(std::isnan(flat->weightedRSquared));
    EXPECT_NEAR(flat->coefficients[0].estimate, 2, 1e-12);
}

// Weights scaled past the largest double become infinite: the sample cannot
// be weighed, and every model refuses it with the count (R 4.2: svyglm stops,
// "weights must not contain NA values"), where the rows with a finite weight
// were fitted without a word. Rows with a zero, negative or missing weight
// are left out and named.
TEST(SurveyRegression, WeightsThatOverflowOrVanishAreNamed) {
    // The weights lie in [1, 4), so multiplying by 1e308 overflows to infinity for every weight
    // above the largest double divided by 1e308. The assertion only needs that to hold for most of
    // the 400 rows.
    const Sample s = sample(400, 5);
    const std::vector<Optionals> columns{optionals(s.x1), optionals(s.x2)};
    const Labels names{"x1", "x2"};
    const auto fit = [&](const Optionals &weights, const Optionals &y) {
        return SurveyRegression::weightedLeastSquares(columns, names, y, weights, std::nullopt, std::nullopt, 0.95);
    };

    Optionals huge = optionals(s.w);
    std::int64_t infinite = 0;
    for (auto &w : huge) infinite += std::isinf(*w *= 1e308) ? 1 : 0;
    ASSERT_GT(infinite, 200);
    const std::string refusal = std::to_string(infinite) +
                                " sampling weights are not finite numbers (too large to hold, or not a number), so "
                                "the sample cannot be weighed. Rescale or correct the weights.";
    const auto refused = fit(huge, optionals(s.y));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(messages(refused->readiness), std::vector<std::string>{refusal});
    EXPECT_TRUE(refused->coefficients.empty());
    // Rows with a finite weight still count as valid, although nothing is fitted.
    EXPECT_EQ(refused->validN, 400 - infinite);
    // One weight not a number is refused the same way, in the singular.
    Optionals nan = optionals(s.w);
    nan[7] = std::numeric_limits<double>::quiet_NaN();
    // Only the first 45 characters are compared, enough to show the singular "1 sampling weight
    // is" wording.
    EXPECT_EQ(messages(fit(nan, optionals(s.y))->readiness).front().substr(0, 45),
              "1 sampling weight is not a finite number (too");
    // The other models refuse the sample too.
    Optionals counts;
    // Counts 0 to 4 make a valid Poisson outcome, so only the weights can cause the refusal.
    for (std::size_t i = 0; i < 400; ++i) counts.push_back(static_cast<double>(i % 5));
    const auto poisson = SurveyGLM::fit(SurveyGLMFamily::poisson, columns, names, counts, huge, std::nullopt,
                                        std::nullopt, 0.95);
    ASSERT_TRUE(poisson);
    EXPECT_EQ(messages(poisson->readiness), std::vector<std::string>{refusal});
    // So do the weighted descriptives, which gave the mean of the rows still
    // finite, and the two-group means, which gave nothing and no sentence.
    std::vector<double> plain;
    for (const auto &w : huge) plain.push_back(*w);
    // weightRefusal returns the same sentence the models use, and nothing for the ordinary
    // weights.
    EXPECT_EQ(SurveyDescriptives::weightRefusal(plain), refusal);
    EXPECT_FALSE(SurveyDescriptives::weightRefusal(s.w));
    EXPECT_FALSE(SurveyDescriptives::mean(s.y, plain));
    EXPECT_FALSE(SurveyDescriptives::variance(s.y, plain));
    EXPECT_FALSE(SurveyDescriptives::median(s.y, plain));
    // The weight sum reports the refusal as NaN rather than as a partial sum.
    EXPECT_TRUE(std::isnan(SurveyDescriptives::sumOfWeights(s.y, plain)));
    Labels halves;
    for (std::size_t i = 0; i < 400; ++i) halves.push_back(i % 2 == 0 ? "a" : "b");
    const auto means = SurveyMeans::compareTwoGroups(optionals(s.y), halves, huge, std::nullopt, std::nullopt, "a",
                                                     "b", 0.95);
    ASSERT_TRUE(means);
    EXPECT_EQ(means->readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(messages(means->readiness), std::vector<std::string>{refusal});
    EXPECT_TRUE(std::isnan(means->mean1) && std::isnan(means->difference) && std::isnan(means->pValue));
    EXPECT_FALSE(SurveyCorrelation::weightedPearson(optionals(s.x1), optionals(s.y), huge, std::nullopt, std::nullopt, 0.95));

    // 25 zero and 15 missing weights, one negative: the fit of the other rows, with a word.
    Optionals vanishing = optionals(s.w);
    // Rows 0, 9, …, 216 get weight 0 and rows 225 to 351 get none. Row 399 is not a multiple of 9,
    // so its negative weight is a 41st distinct exclusion: 400 - 41 = 359.
    for (std::size_t i = 0; i < 40; ++i) {
        if (i < 25) vanishing[i * 9] = 0.0;
        else vanishing[i * 9] = std::nullopt;
    }
    vanishing[399] = -1.0;
    const auto named = fit(vanishing, optionals(s.y));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->validN, 359);
    EXPECT_EQ(named->readiness.status, AnalysisReadinessStatus::caution);
    const std::vector<std::string> notes = messages(named->readiness);
    // Entries 1 and 2 are the exclusion notes, following the first caution. Zero and missing
    // weights share one sentence (25 + 15 = 40), and the negative weight has its own.
    EXPECT_EQ(std::vector<std::string>(notes.begin() + 1, notes.begin() + 3),
              (std::vector<std::string>{"40 rows were left out for a zero or missing weight.",
                                        "1 row was left out for a negative weight."}));
    // The figures are those of the 359 rows alone.
    Optionals y = optionals(s.y);
    // Blanking y on exactly the excluded rows, with the original weights, must give bit-identical
    // coefficients and errors. The comparison uses EXPECT_EQ, not a tolerance.
    for (std::size_t i = 0; i < 400; ++i)
        if (!vanishing[i] || *vanishing[i] <= 0) y[i] = std::nullopt;
    const auto alone = fit(optionals(s.w), y);
    ASSERT_TRUE(alone);
    ASSERT_EQ(named->coefficients.size(), alone->coefficients.size());
    for (std::size_t c = 0; c < alone->coefficients.size(); ++c) {
        EXPECT_EQ(named->coefficients[c].estimate, alone->coefficients[c].estimate);
        EXPECT_EQ(named->coefficients[c].standardError, alone->coefficients[c].standardError);
    }
    // Here the rows are dropped for a missing outcome, so no weight-exclusion note appears.
    EXPECT_EQ(messages(alone->readiness), (std::vector<std::string>{kNoStructure, kHuberWhite}));
}

// Group "c" is neither named group, so row 4 and its outlier 40 are ignored. The difference is
// mean2 - mean1 = 4 - 1.5. Four rows give df 3, and the comparison is checked as a one-predictor
// fit, hence the cases-per-predictor caution.
TEST(SurveyMeans, ComparesTwoNamedGroups) {
    const Optionals y = optionals(std::vector<double>{1, 2, 3, 5, 40});
    const Labels groups{"a", "a", "b", "b", "c"};
    const Optionals w = optionals(std::vector<double>{1, 1, 1, 1, 1});
    const auto result = SurveyMeans::compareTwoGroups(y, groups, w, std::nullopt, std::nullopt, "a", "b", 0.95);
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(result->mean1, 1.5);
    EXPECT_DOUBLE_EQ(result->mean2, 4);
    EXPECT_DOUBLE_EQ(result->difference, 2.5);
    EXPECT_EQ(result->n1, 2);
    EXPECT_EQ(result->n2, 2);
    EXPECT_EQ(result->designDegreesOfFreedom, 3);
    EXPECT_EQ(result->varianceMethod, DesignVarianceMethod::naiveWeighted);
    EXPECT_EQ(messages(result->readiness),
              (std::vector<std::string>{kNoStructure, kHuberWhite,
                                        "Fewer than 10 cases per predictor (4 cases, 1 predictor(s)); treat "
                                        "coefficients as exploratory."}));

    // Swapping the group names negates the difference and t and exchanges the means.
    const auto swapped = SurveyMeans::compareTwoGroups(y, groups, w, std::nullopt, std::nullopt, "b", "a", 0.95);
    EXPECT_DOUBLE_EQ(swapped->difference, -2.5);
    EXPECT_DOUBLE_EQ(swapped->t, -result->t);
    EXPECT_DOUBLE_EQ(swapped->mean1, 4);
}

// The counts of a comparison are those of the rows its fit takes in: a row
// whose outcome is infinite is in neither n. The weighted descriptives name
// what they leave out as the comparison does: rows of a zero or a negative
// weight and rows whose value is infinite.
TEST(SurveyMeans, InfiniteOutcomesAndUnusableWeightsAreCountedOut) {
    const double inf = std::numeric_limits<double>::infinity();
    // Group a keeps 1 and 2, and group b keeps 3, 5 and 6, because the infinite outcomes are left
    // out of n1 and n2.
    const Optionals y{1.0, 2.0, inf, 3.0, 5.0, 6.0, -inf};
    const Labels groups{"a", "a", "a", "b", "b", "b", "b"};
    const Optionals w = optionals(std::vector<double>{1, 1, 1, 1, 1, 1, 1});
    const auto result = SurveyMeans::compareTwoGroups(y, groups, w, std::nullopt, std::nullopt, "a", "b", 0.95);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->n1, 2);
    EXPECT_EQ(result->n2, 3);

    std::vector<double> values, weights;
    for (int i = 0; i < 60; ++i) {
        // The infinities at rows 5 and 6 fall where the weight is 0. Those rows are counted once,
        // as weight exclusions, so no infinite-value message appears yet.
        values.push_back(i == 5 || i == 6 ? (i == 5 ? inf : -inf) : i % 9);
        // Rows 0 to 19 get weight 0, rows 20 to 29 get -1, and the rest get 1, 2 or 3.
        weights.push_back(i < 20 ? 0.0 : i < 30 ? -1.0 : 1.0 + i % 3);
    }
    const auto issues = SurveyDescriptives::leftOut(values, weights);
    EXPECT_EQ(messages(AnalysisReadiness{.issues = issues}),
              (std::vector<std::string>{"20 rows were left out for a zero or missing weight.",
                                        "10 rows were left out for a negative weight."}));
    // Row 40 has a positive weight, so its infinity is reported, after the weight notes.
    values[40] = inf;
    EXPECT_EQ(SurveyDescriptives::leftOut(values, weights).back().message,
              "1 row holds an infinite value and was left out.");
    // Finite values with positive weights leave nothing out and give no issues.
    EXPECT_TRUE(SurveyDescriptives::leftOut(std::vector<double>{1, 2}, std::vector<double>{1, 1}).empty());
}

TEST(SurveyMeans, NoResult) {
    const Optionals y = optionals(std::vector<double>{1, 2, 3, 5});
    const Optionals w = optionals(std::vector<double>{1, 1, 1, 1});
    const Labels groups{"a", "a", "b", "b"};
    struct Case {
        const char *name;
        Optionals y, w;
        Labels groups;
        std::string g1, g2;
        OptionalLabels strata;
    };
    // Group labels must match exactly, so "A" and " a" leave group a empty. In the third case row
    // 0's NaN and row 1's zero weight empty group a. The last two cases give strata or weights of
    // the wrong length.
    const std::vector<Case> cases = {
        {"exact labels only", y, w, {"A", " a", "b", "b"}, "a", "b", std::nullopt},
        {"same group twice", y, w, groups, "a", "a", std::nullopt},
        {"group without usable rows", optionals(std::vector<double>{kNaN, 2, 3, 5}),
         optionals(std::vector<double>{1, 0, 1, 1}), groups, "a", "b", std::nullopt},
        {"two rows in all",
         optionals(std::vector<double>{1, 2}),
         optionals(std::vector<double>{1, 1}),
         {"a", "b"},
         "a",
         "b",
         std::nullopt},
        {"short strata", y, w, groups, "a", "b", Labels{"s", "s", "s"}},
        {"weights of another length", y, optionals(std::vector<double>{1, 1}), groups, "a", "b", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(SurveyMeans::compareTwoGroups(c.y, c.groups, c.w, c.strata, std::nullopt, c.g1, c.g2, 0.95))
            << c.name;
}

TEST(SurveyCategorical, TablesAndLabels) {
    // 3 x 4 table, labels first-seen and untrimmed; marker rows dropped.
    Labels rows, columns;
    Optionals weights;
    const Labels rowLevels{"b", " a", "c"}, columnLevels{"w", "x", "z", "y"};
    // The random draws only pick levels after the first four rows.
    Uniform u(12);
    for (std::size_t i = 0; i < 60; ++i) {
        // The first four rows fix the first-seen order.
        rows.push_back(rowLevels[i < 4 ? i % 3 : static_cast<std::size_t>(3 * u())]);
        columns.push_back(columnLevels[i < 4 ? i : static_cast<std::size_t>(4 * u())]);
        weights.push_back(1 + static_cast<double>(i % 3));
    }
    // These two rows carry the marker labels "N/A" and "", so they drop out of validN (60) but
    // stay in totalRows (62).
    rows.push_back("N/A");
    columns.push_back("w");
    weights.push_back(1);
    rows.push_back("b");
    columns.push_back("");
    weights.push_back(1);
    const auto test = SurveyCategorical::raoScottChiSquare(rows, columns, weights, std::nullopt, std::nullopt);
    ASSERT_TRUE(test);
    // (3 - 1) × (4 - 1) = 6.
    EXPECT_EQ(test->degreesOfFreedom, 6);
    EXPECT_EQ(test->rowLabels, rowLevels);
    EXPECT_EQ(test->columnLabels, columnLevels);
    EXPECT_EQ(test->validN, 60);
    EXPECT_EQ(test->readiness.totalRows, 62);
    EXPECT_EQ(test->varianceMethod, DesignVarianceMethod::naiveWeighted);

    // One column category, or more cells than allowed: no result.
    EXPECT_FALSE(
        SurveyCategorical::raoScottChiSquare(rows, Labels(rows.size(), "x"), weights, std::nullopt, std::nullopt));
    Labels many, wide;
    // 40 row labels against 31 column labels, since i % 30 plus 0 or 1 spans 0 to 30, make too
    // many cells for a result.
    for (std::size_t i = 0; i < 1200; ++i) {
        many.push_back(std::to_string(i % 40));
        wide.push_back(std::to_string(i % 30 + (i / 40) % 2));
    }
    EXPECT_FALSE(
        SurveyCategorical::raoScottChiSquare(many, wide, Optionals(many.size(), 1.0), std::nullopt, std::nullopt));
}

TEST(SurveyCategorical, EqualWeightsWithoutStructure) {
    // n = 20, balanced margins: every expected count is exactly 5.
    Labels rows, columns;
    // r1 gets 7 c1 and 3 c2, and r2 gets 3 c1 and 7 c2, so every margin is 10 and every expected
    // count is 10 × 10 / 20 = 5.
    for (std::size_t i = 0; i < 20; ++i) {
        rows.push_back(i < 10 ? "r1" : "r2");
        columns.push_back(i % 10 < (i < 10 ? 7 : 3) ? "c1" : "c2");
    }
    const auto test =
        SurveyCategorical::raoScottChiSquare(rows, columns, Optionals(20, 2.0), std::nullopt, std::nullopt);
    ASSERT_TRUE(test);
    EXPECT_NEAR(test->meanDesignEffect, 20.0 / 19, 1e-12);
    // The corrected statistic is Pearson's divided by the mean design effect 20/19.
    EXPECT_NEAR(test->correctedChiSquare, test->pearsonChiSquare * 19 / 20, 1e-12);
    EXPECT_EQ(messages(test->readiness),
              std::vector<std::string>{"No strata or clusters were supplied; the correction uses the weighted robust "
                                       "covariance. Supply strata and cluster ids for fully design-based variance."});
    // One row fewer: an expected count below 5.
    rows.pop_back();
    columns.pop_back();
    const auto fewer =
        SurveyCategorical::raoScottChiSquare(rows, columns, Optionals(19, 2.0), std::nullopt, std::nullopt);
    EXPECT_EQ(messages(fewer->readiness).back(),
              "Some expected cell counts are below 5; interpret the corrected chi-square cautiously.");
}

TEST(SurveyCorrelation, EstimatesAndEdges) {
    const Optionals x = optionals(std::vector<double>{1, 2, 3, 4, 5, 6});
    const Optionals w = optionals(std::vector<double>{1, 2, 1, 2, 1, 2});
    // Two pairs give no result, and three do.
    EXPECT_FALSE(SurveyCorrelation::weightedPearson(std::span(x).first(2), std::span(x).first(2), std::span(w).first(2),
                                                    std::nullopt, std::nullopt, 0.95));
    const Optionals noisy = optionals(std::vector<double>{1.2, 1.9, 3.4, 3.8, 5.1, 6.3});
    const auto three = SurveyCorrelation::weightedPearson(std::span(x).first(3), std::span(noisy).first(3),
                                                          std::span(w).first(3), std::nullopt, std::nullopt, 0.95);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->varianceMethod, DesignVarianceMethod::naiveWeighted);
    EXPECT_EQ(three->readiness.usableGroups, 1);
    EXPECT_EQ(messages(three->readiness).back(),
              "No strata or clusters were supplied, so the standard error uses the weighted robust sandwich. Supply "
              "strata and cluster ids for fully design-based variance.");
    // A constant y has no variance to correlate, so there is no result.
    EXPECT_FALSE(SurveyCorrelation::weightedPearson(x, Optionals(6, 2.0), w, std::nullopt, std::nullopt, 0.95));

    // Two strata of one PSU each: no design variance, so no test and an
    // interval of zero width.
    const auto flat =
        SurveyCorrelation::weightedPearson(x, noisy, w, Labels{"A", "A", "A", "B", "B", "B"}, Labels(6, "1"), 0.95);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->standardError, 0);
    EXPECT_TRUE(std::isnan(flat->t));
    EXPECT_TRUE(std::isnan(flat->pValue));
    EXPECT_NEAR(flat->lowerBound, flat->r, 1e-12);
    EXPECT_NEAR(flat->upperBound, flat->r, 1e-12);

    // r = 1: finite bounds through the capped r and the floored 1 - r².
    const auto perfect = SurveyCorrelation::weightedPearson(x, x, w, std::nullopt, std::nullopt, 0.95);
    ASSERT_TRUE(perfect);
    EXPECT_NEAR(perfect->r, 1, 1e-15);
    EXPECT_TRUE(std::isfinite(perfect->lowerBound));
    EXPECT_TRUE(std::isfinite(perfect->upperBound));
}

TEST(SurveyCorrelation, SmallDegreesOfFreedomCaution) {
    // Cutting to 60 rows keeps 15 full strata, 30 PSUs - 15 = 15, and 56 rows give 14. The
    // small-df caution appears at 14 and not at 15, the same bound as for means.
    const Sample s = sample(64, 5, 4); // 16 strata of two clusters: df 16
    const auto check = [&](std::size_t rows) {
        Labels strata(s.strata.begin(), s.strata.begin() + static_cast<std::ptrdiff_t>(rows));
        Labels clusters(s.clusters.begin(), s.clusters.begin() + static_cast<std::ptrdiff_t>(rows));
        return SurveyCorrelation::weightedPearson(optionals(std::span(s.x1).first(rows)),
                                                  optionals(std::span(s.y).first(rows)),
                                                  optionals(std::span(s.w).first(rows)), strata, clusters, 0.95);
    };
    const auto fifteen = check(60); // 15 strata: df 15
    EXPECT_EQ(fifteen->designDegreesOfFreedom, 15);
    EXPECT_TRUE(fifteen->readiness.issues.empty());
    const auto fourteen = check(56);
    EXPECT_EQ(
        messages(fourteen->readiness),
        std::vector<std::string>{"Design degrees of freedom is 14; the interval relies on a small-df t reference."});
}

// Every row gets weight 1.5 and the one predictor is named "x", so each fit estimates an intercept
// and one slope.
std::optional<SurveyGLMResult> glm(SurveyGLMFamily family, const std::vector<double> &x, const std::vector<double> &y,
                                   OptionalLabels strata = std::nullopt, OptionalLabels clusters = std::nullopt) {
    const std::vector<Optionals> predictors{optionals(x)};
    return SurveyGLM::fit(family, predictors, Labels{"x"}, optionals(y), Optionals(y.size(), 1.5), strata, clusters,
                          0.95);
}

TEST(SurveyGLM, BlockedMessages) {
    const std::string notConverged =
        "The weighted fit did not converge. This often signals separation, collinearity, or extreme values.";
    struct Case {
        const char *name;
        SurveyGLMFamily family;
        std::vector<double> x, y;
        std::string message;
    };
    // "n = k" shows that two rows for two coefficients are still too few. In "one level" the only
    // 0 sits on the row with NaN x, so it drops and only 1s remain. In "separated" x up to 3 gives
    // 0 and above gives 1, which perfect separation keeps from converging.
    const std::vector<Case> cases = {
        {"empty", SurveyGLMFamily::logistic, {}, {}, "Not enough complete cases (0) to estimate 2 coefficients."},
        {"n = k",
         SurveyGLMFamily::poisson,
         {1, 2},
         {1, 2},
         "Not enough complete cases (2) to estimate 2 coefficients."},
        {"fractional count",
         SurveyGLMFamily::poisson,
         {1, 2, 3},
         {1, 2.5, 0},
         "Poisson needs a non-negative integer count outcome."},
        {"negative count",
         SurveyGLMFamily::poisson,
         {1, 2, 3},
         {1, -1, 0},
         "Poisson needs a non-negative integer count outcome."},
        {"not 0/1", SurveyGLMFamily::logistic, {1, 2, 3}, {1, 2, 0}, "Logistic needs a 0/1 outcome."},
        {"one level",
         SurveyGLMFamily::logistic,
         {1, 2, 3, kNaN},
         {1, 1, 1, 0},
         "The outcome has only one level present; both 0 and 1 must occur."},
        {"separated", SurveyGLMFamily::logistic, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 1, 1, 1}, notConverged},
    };
    for (const Case &c : cases) {
        const auto result = glm(c.family, c.x, c.y);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(messages(result->readiness), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::blocked) << c.name;
        EXPECT_TRUE(result->coefficients.empty()) << c.name;
        EXPECT_FALSE(result->converged) << c.name;
        EXPECT_EQ(result->readiness.minimumRequired, "positive weights; a converged fit; valid outcome coding");
    }
    // A blocked fit still reports its family name and a valid N of 0.
    EXPECT_EQ(glm(SurveyGLMFamily::logistic, {}, {})->validN, 0);
    EXPECT_EQ(glm(SurveyGLMFamily::logistic, {}, {})->family, "Weighted logistic");
    // No predictor columns at all gives no result rather than a blocked one.
    EXPECT_FALSE(SurveyGLM::fit(SurveyGLMFamily::poisson, std::vector<Optionals>{}, Labels{}, Optionals{}, Optionals{},
                                std::nullopt, std::nullopt, 0.95));
}

TEST(SurveyGLM, PoissonConvergesForLargeMeanCounts) {
    // Group means 45 and 90, then 700 and 1400: the fit starts at the log
    // mean count, so neither the iteration budget nor e^eta runs out.
    for (const double base : {45.0, 700.0}) {
        std::vector<double> x, y;
        for (int i = 0; i < 40; ++i) {
            x.push_back(i % 2);
            // The ±3 alternates over i % 4 within each x group, so group means are exactly base
            // and 2 × base. The intercept is therefore log(base) and the exponentiated slope
            // exactly 2.
            y.push_back(base * (1 + (i % 2)) + (i % 4 < 2 ? -3 : 3));
        }
        const auto fit = glm(SurveyGLMFamily::poisson, x, y);
        ASSERT_TRUE(fit);
        ASSERT_TRUE(fit->converged) << base << ": " << messages(fit->readiness).front();
        EXPECT_NEAR(fit->coefficients[0].estimate, std::log(base), 1e-9);
        EXPECT_NEAR(fit->coefficients[1].expEstimate, 2, 1e-9);
        EXPECT_EQ(fit->family, "Weighted Poisson");
        EXPECT_EQ(messages(fit->readiness).back(), kHuberWhite);
    }
}

TEST(SurveyGLM, SmallDegreesOfFreedomCaution) {
    const Sample s = sample(64, 6, 4);
    std::vector<double> yes;
    // Since 7 ≡ 1 mod 3, the outcome is 1 exactly when i is a multiple of 3.
    for (std::size_t i = 0; i < s.y.size(); ++i) yes.push_back((i * 7) % 3 == 0 ? 1 : 0);
    const auto check = [&](std::size_t rows) {
        Labels strata(s.strata.begin(), s.strata.begin() + static_cast<std::ptrdiff_t>(rows));
        Labels clusters(s.clusters.begin(), s.clusters.begin() + static_cast<std::ptrdiff_t>(rows));
        return glm(SurveyGLMFamily::logistic, std::vector<double>(s.x1.begin(), s.x1.begin() + rows),
                   std::vector<double>(yes.begin(), yes.begin() + rows), strata, clusters);
    };
    // The same row cuts as the correlation test: 60 rows give df 15 with no caution, and 56 give
    // 14.
    EXPECT_TRUE(check(60)->readiness.issues.empty());
    EXPECT_EQ(messages(check(56)->readiness),
              std::vector<std::string>{"Design degrees of freedom is 14; coefficient tests rely on a small-df t "
                                       "reference."});
    EXPECT_EQ(check(56)->coefficients[0].name, "Intercept");
}

// An ordered outcome of three levels driven by x1.
struct OrdinalSample {
    std::vector<Optionals> predictors;
    std::vector<std::optional<std::int64_t>> levels;
    Optionals weights;
};

// The default codes are deliberately non-consecutive, so threshold names come from level
// positions, not the codes. log(1/u - 1) is a logistic draw, and 1e-12 keeps its argument positive
// when u nears 1. Cut points -0.7 and 0.9 split the latent value into three levels. Each row draws
// a, b, noise and weight in that order.
OrdinalSample ordinalSample(std::size_t n, unsigned seed, std::vector<std::int64_t> codes = {-5, 0, 7}) {
    Uniform u(seed);
    OrdinalSample s;
    Optionals x1, x2;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 4 * u() - 2, b = u();
        x1.push_back(a);
        x2.push_back(b);
        const double latent = 1.2 * a - b + std::log(1 / u() - 1 + 1e-12);
        s.levels.push_back(codes[latent < -0.7 ? 0 : latent < 0.9 ? 1 : 2]);
        s.weights.push_back(1 + u());
    }
    s.predictors = {x1, x2};
    return s;
}

std::optional<SurveyOrdinalResult> ordinal(const OrdinalSample &s, OptionalLabels labels = std::nullopt) {
    return SurveyOrdinal::proportionalOdds(s.predictors, Labels{"x1", "x2"}, s.levels, s.weights, std::nullopt,
                                           std::nullopt, labels, 0.95);
}

TEST(SurveyOrdinal, ThresholdNamesAndShift) {
    const OrdinalSample s = ordinalSample(120, 7);
    const auto fit = ordinal(s);
    ASSERT_TRUE(fit);
    ASSERT_TRUE(fit->converged) << messages(fit->readiness).front();
    // Without labels, thresholds are named by 0-based level position.
    EXPECT_EQ(fit->thresholds[0].name, "0 | 1");
    EXPECT_EQ(fit->thresholds[1].name, "1 | 2");
    EXPECT_EQ(ordinal(s, Labels{"low", "mid", "high"})->thresholds[1].name, "mid | high");
    // Two labels for three levels are ignored and the position names return.
    EXPECT_EQ(ordinal(s, Labels{"low", "high"})->thresholds[0].name, "0 | 1");
    EXPECT_EQ(fit->varianceMethod, DesignVarianceMethod::naiveWeighted);
    EXPECT_EQ(messages(fit->readiness),
              (std::vector<std::string>{"No strata or clusters were supplied; standard errors use the weighted robust "
                                        "sandwich. Supply strata and cluster ids for fully design-based variance.",
                                        "This model assumes proportional odds: the predictor effect is the same across "
                                        "every cut point. That assumption is not tested here."}));
    EXPECT_EQ(fit->readiness.usableGroups, 3);

    // Shifting x1 by 5 leaves the slopes and their errors and moves every
    // threshold by 5 beta.
    OrdinalSample shifted = s;
    // Adding 5 to x1 raises every linear predictor by 5β₁, so each cut point must move by the same
    // amount for the fitted probabilities to stay put.
    for (auto &v : shifted.predictors[0]) *v += 5;
    const auto moved = ordinal(shifted);
    ASSERT_TRUE(moved && moved->converged);
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_NEAR(moved->predictorEffects[j].estimate, fit->predictorEffects[j].estimate, 1e-7);
        EXPECT_NEAR(moved->predictorEffects[j].standardError, fit->predictorEffects[j].standardError, 1e-6);
    }
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(moved->thresholds[k].estimate, fit->thresholds[k].estimate + 5 * fit->predictorEffects[0].estimate,
                    1e-6);
}

TEST(SurveyOrdinal, BlockedAndAbsentResults) {
    // Codes {1, 2, 2} let only two distinct levels occur, which is too few for an ordinal fit.
    OrdinalSample two = ordinalSample(30, 8, {1, 2, 2});
    const auto fewLevels = ordinal(two);
    ASSERT_TRUE(fewLevels);
    EXPECT_EQ(fewLevels->levelCount, 2);
    EXPECT_EQ(messages(fewLevels->readiness),
              std::vector<std::string>{"The outcome has fewer than 3 ordered levels. Use weighted logistic "
                                       "regression for a two-level outcome."});

    OrdinalSample four = ordinalSample(5, 9);
    // The missing last level leaves 4 complete rows against 2 slopes plus 2 thresholds, too few
    // for 4 parameters.
    four.levels = {-5, 0, 7, 0, -5};
    four.levels[4] = std::nullopt;
    const auto small = ordinal(four);
    EXPECT_EQ(messages(small->readiness),
              std::vector<std::string>{"Not enough complete cases (4) to estimate 4 parameters."});
    EXPECT_EQ(small->readiness.status, AnalysisReadinessStatus::blocked);
    EXPECT_EQ(small->readiness.minimumRequired, "positive weights; a converged fit; valid ordered outcome");

    // More than 200 levels: no result.
    OrdinalSample many = ordinalSample(300, 10);
    // 300 distinct codes exceed the 200-level cap, so there is no result at all.
    for (std::size_t i = 0; i < many.levels.size(); ++i) many.levels[i] = static_cast<std::int64_t>(i);
    EXPECT_FALSE(ordinal(many));
}

TEST(SurveyOrdinal, SparseLevelCaution) {
    const std::string sparse =
        "The smallest outcome level has fewer than 10 cases; estimates are unstable with sparse categories.";
    for (const std::size_t highRows : {9u, 10u}) {
        OrdinalSample s = ordinalSample(120, 11);
        std::size_t kept = 0;
        // The first highRows rows of code 7 stay and every later one moves to 0. With 9 left the
        // sparse-level caution must appear, and with 10 it must not.
        for (auto &level : s.levels)
            if (*level == 7 && kept++ >= highRows) level = 0;
        const auto fit = ordinal(s);
        ASSERT_TRUE(fit && fit->converged);
        const auto texts = messages(fit->readiness);
        EXPECT_EQ(std::find(texts.begin(), texts.end(), sparse) != texts.end(), highRows == 9) << highRows;
    }
}

} // namespace survey_model_tests
