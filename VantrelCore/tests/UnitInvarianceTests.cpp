#include "VantrelCore/models/ANCOVATests.hpp"
#include "VantrelCore/models/AssumptionAudit.hpp"
#include "VantrelCore/models/BreuschPagan.hpp"
#include "VantrelCore/models/FactorialANOVATests.hpp"
#include "VantrelCore/models/LogisticRegressionTests.hpp"
#include "VantrelCore/models/MultivariateANOVA.hpp"
#include "VantrelCore/models/OrdinalRegressionTests.hpp"
#include "VantrelCore/models/PoissonRegressionTests.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"
#include "VantrelCore/multivariate/MICEAnalysis.hpp"
#include "VantrelCore/stats/GroupComparisonOmnibus.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/survey/SurveyGLM.hpp"
#include "VantrelCore/survey/SurveyOrdinal.hpp"
#include "VantrelCore/survey/SurveyRegression.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The models on data moved to other offsets and units (value * scale +
// shift): a month code, Unix seconds or a measure in units of 1e-8 must give
// the fit R gives. Reference numbers: R 4.2 glm and survey::svyglm on every
// variant, ordinal::clm and survey::svyolr on the data as drawn (they fail on
// most variants), script tests/data/models/invariance_reference.R; lm, car's
// Anova and manova, script tests/data/models/linear_invariance_reference.R;
// the least-squares family (lm, lmtest::bptest, shapiro.test, car::vif,
// mice::pool, survey::svyglm) on a predictor moved up to 1.7e9, script
// tests/data/models/least_squares_invariance_reference.R; lm and
// lmtest::bptest on an outcome moved up to 1e12, script
// tests/data/models/outcome_offset_reference.R; the one-way tests and the
// factorial ANOVA on an outcome moved up to 1e13, exact arithmetic
// (outcome_offset_anova_exact.py) beside R's oneway.test and lm
// (outcome_offset_anova_reference.R).

namespace vantrel {
namespace unit_invariance_tests {

namespace {

struct CoefficientRow {
    double estimate, standardError, z, pValue;
};

// Thresholds then slopes, and their covariance (row-major).
struct OrdinalInvarianceReference {
    std::vector<double> estimates;
    std::vector<double> covariance;
};

struct InvarianceVariant {
    double shift, scale;
    std::vector<CoefficientRow> logistic, poisson, surveyLogistic, surveyPoisson;
};

#include "data/models/invariance_reference.inc"

struct AncovaVariant {
    double shift, scale;
    std::vector<double> test;      // F, p, MSE
    std::vector<double> covariate; // estimate, standard error, t, p
    std::vector<double> adjustedMeans;
};

struct FactorialVariant {
    double shift, scale;
    std::vector<double> sumsOfSquares, f, p; // A, B, A:B
    double residual;
};

struct ManovaVariant {
    double shift, scale;
    std::vector<double> tests; // value, approximate F, p for Pillai, Wilks, Hotelling-Lawley, Roy
};

namespace linear {
#include "data/models/linear_invariance_reference.inc"
}

struct LeastSquaresVariant {
    double shift, scale;
    std::vector<std::vector<double>> coefficients; // estimate, SE, t, p
    std::vector<double> fit;                       // R², adjusted R², F, residual standard error
    std::vector<double> diagnostics;               // BP Koenker, p, classic, p; Shapiro-Wilk W, p; VIF x1, x2
    std::vector<std::vector<double>> pooled;       // estimate, SE, t, p, df
    std::vector<std::vector<double>> survey;       // estimate, SE, t, p
};

namespace least_squares {
#include "data/models/least_squares_invariance_reference.inc"
}

struct OutcomeOffsetVariant {
    int n;
    double shift;
    std::vector<std::vector<double>> coefficients; // estimate, SE, t, p
    double centredIntercept;                       // the intercept less the shift
    std::vector<double> fit;                       // R², adjusted R², F, residual standard error
    std::vector<double> breuschPagan;              // Koenker statistic, p, classic statistic, p
};

#include "data/models/outcome_offset_reference.inc"

struct OffsetAnovaVariant {
    int n;
    double shift;
    std::vector<double> classic;       // F, p
    std::vector<double> welch;         // F, df2, p
    std::vector<double> brownForsythe; // F*, df2, p
    std::vector<double> factorial;     // A, B, A:B: SS, F, p each
    double residual;
};

#include "data/models/outcome_offset_anova_reference.inc"

using Optionals = std::vector<std::optional<double>>;
using Names = std::vector<std::string>;

const Names kNames = {"x1", "x2"};

Optionals optionals(const std::vector<double>& values) { return Optionals(values.begin(), values.end()); }

std::vector<double> moved(const InvarianceVariant& v) {
    std::vector<double> x = kX1;
    for (double& value : x) value = value * v.scale + v.shift;
    return x;
}

void expectRelative(double actual, double expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

template <typename Row>
void expectRows(const std::vector<Row>& actual, const std::vector<CoefficientRow>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        expectRelative(actual[k].estimate, expected[k].estimate, 1e-6, "estimate");
        expectRelative(actual[k].standardError, expected[k].standardError, 1e-6, "standard error");
        expectRelative(actual[k].z, expected[k].z, 1e-6, "z");
        EXPECT_NEAR(actual[k].pValue, expected[k].pValue, 1e-6) << "p";
    }
}

TEST(UnitInvariance, GeneralizedLinearModelsMatchRAtEveryOffsetAndUnit) {
    for (const InvarianceVariant& v : kVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const std::vector<std::vector<double>> predictors = {moved(v), kX2};
        const auto logistic = LogisticRegressionTests::binaryLogistic(predictors, kNames, kBinary, 0.95);
        ASSERT_TRUE(logistic);
        ASSERT_TRUE(logistic->converged) << logistic->readiness.issues.front().message;
        expectRows(logistic->coefficients, v.logistic);
        const auto poisson = PoissonRegressionTests::poisson(predictors, kNames, kCounts, 0.95);
        ASSERT_TRUE(poisson);
        ASSERT_TRUE(poisson->converged) << poisson->readiness.issues.front().message;
        expectRows(poisson->coefficients, v.poisson);

        const std::vector<Optionals> columns = {optionals(predictors[0]), optionals(kX2)};
        for (const auto& [family, outcome, expected] :
             {std::tuple{SurveyGLMFamily::logistic, &kBinary, &v.surveyLogistic},
              std::tuple{SurveyGLMFamily::poisson, &kCounts, &v.surveyPoisson}}) {
            const auto fit = SurveyGLM::fit(family, columns, kNames, optionals(*outcome), optionals(kWeights), kStrata,
                                            kClusters, 0.95);
            ASSERT_TRUE(fit);
            ASSERT_TRUE(fit->converged) << fit->readiness.issues.front().message;
            expectRows(fit->coefficients, *expected);
        }
    }
}

// The reference fit moved to a variant: the slope of x1 divides by the scale,
// every threshold moves by slope x shift (with its delta-method variance).
struct OrdinalExpectation {
    std::vector<double> estimates, errors;
};

OrdinalExpectation movedOrdinal(const OrdinalInvarianceReference& ref, const InvarianceVariant& v) {
    const std::size_t q = ref.estimates.size();
    const std::size_t cuts = q - 2;
    const auto cov = [&](std::size_t r, std::size_t c) { return ref.covariance[r * q + c]; };
    OrdinalExpectation e{ref.estimates, std::vector<double>(q)};
    const double b = ref.estimates[cuts];
    for (std::size_t k = 0; k < cuts; ++k) {
        e.estimates[k] += b * v.shift / v.scale;
        const double s = v.shift / v.scale;
        e.errors[k] = std::sqrt(cov(k, k) + 2 * s * cov(k, cuts) + s * s * cov(cuts, cuts));
    }
    e.estimates[cuts] = b / v.scale;
    e.errors[cuts] = std::sqrt(cov(cuts, cuts)) / v.scale;
    e.errors[cuts + 1] = std::sqrt(cov(cuts + 1, cuts + 1));
    return e;
}

template <typename Result>
void expectOrdinal(const Result& fit, const OrdinalExpectation& e, double tolerance) {
    const std::size_t cuts = fit.thresholds.size();
    ASSERT_EQ(cuts + fit.predictorEffects.size(), e.estimates.size());
    for (std::size_t k = 0; k < cuts; ++k) {
        SCOPED_TRACE(fit.thresholds[k].name);
        EXPECT_NEAR(fit.thresholds[k].estimate, e.estimates[k], tolerance * std::max(1.0, std::fabs(e.estimates[k])));
        expectRelative(fit.thresholds[k].standardError, e.errors[k], tolerance, "threshold error");
    }
    for (std::size_t j = 0; j < fit.predictorEffects.size(); ++j) {
        SCOPED_TRACE(fit.predictorEffects[j].name);
        const double estimate = e.estimates[cuts + j];
        const double error = e.errors[cuts + j];
        expectRelative(fit.predictorEffects[j].estimate, estimate, tolerance, "slope");
        expectRelative(fit.predictorEffects[j].standardError, error, tolerance, "slope error");
        expectRelative(fit.predictorEffects[j].z, estimate / error, tolerance, "z");
    }
}

TEST(UnitInvariance, OrdinalModelsMatchRAtEveryOffsetAndUnit) {
    std::vector<std::int64_t> levels;
    for (const double level : kLevels) levels.push_back(static_cast<std::int64_t>(level));
    const std::vector<std::optional<std::int64_t>> optionalLevels(levels.begin(), levels.end());
    std::optional<double> baseP;
    for (const InvarianceVariant& v : kVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const std::vector<std::vector<double>> predictors = {moved(v), kX2};
        const auto fit = OrdinalRegressionTests::proportionalOdds(predictors, kNames, levels, std::nullopt, 0.95);
        ASSERT_TRUE(fit);
        ASSERT_TRUE(fit->converged) << fit->readiness.issues.front().message;
        expectOrdinal(*fit, movedOrdinal(kOrdinal, v), 1e-6);
        if (!baseP) baseP = fit->predictorEffects[0].pValue;
        EXPECT_NEAR(fit->predictorEffects[0].pValue, *baseP, 1e-6);

        const std::vector<Optionals> columns = {optionals(predictors[0]), optionals(kX2)};
        const auto weighted = SurveyOrdinal::proportionalOdds(columns, kNames, optionalLevels, optionals(kWeights),
                                                              kStrata, kClusters, std::nullopt, 0.95);
        ASSERT_TRUE(weighted);
        ASSERT_TRUE(weighted->converged) << weighted->readiness.issues.front().message;
        expectOrdinal(*weighted, movedOrdinal(kSurveyOrdinal, v), 1e-5);
    }
}

TEST(UnitInvariance, SeparationIsReportedAsSuchOnAnyScale) {
    const char* const separated =
        "The data are (quasi) perfectly separated, so the maximum likelihood estimates diverge to infinity. Logistic "
        "coefficients cannot be estimated. This often happens when a predictor perfectly predicts the outcome.";
    const char* const diverged = "The fit diverged (a linear combination of predictors drives the fitted rate to "
                                 "extremes). Poisson coefficients cannot be estimated.";
    // x = 1 ... 20 with the outcome 1 exactly when x > 10; counts that are 0
    // exactly where an indicator is set.
    std::vector<double> x, binary, indicator, counts;
    for (int i = 1; i <= 20; ++i) {
        x.push_back(i);
        binary.push_back(i > 10 ? 1 : 0);
        indicator.push_back(i <= 10 ? 1 : 0);
        counts.push_back(i <= 10 ? 0 : i % 4 + 1);
    }
    const Names name = {"x"};
    for (const double scale : {1e-8, 1.0, 1e8}) {
        SCOPED_TRACE(scale);
        std::vector<std::vector<double>> predictors = {x, indicator};
        for (auto& column : predictors)
            for (double& value : column) value *= scale;
        const auto logistic = LogisticRegressionTests::binaryLogistic({&predictors[0], 1}, name, binary, 0.95);
        ASSERT_TRUE(logistic);
        ASSERT_EQ(logistic->readiness.issues.size(), 1u);
        EXPECT_EQ(logistic->readiness.issues[0].message, separated);
        const auto poisson = PoissonRegressionTests::poisson({&predictors[1], 1}, name, counts, 0.95);
        ASSERT_TRUE(poisson);
        ASSERT_EQ(poisson->readiness.issues.size(), 1u);
        EXPECT_EQ(poisson->readiness.issues[0].message, diverged);
    }
}

std::vector<double> movedBy(std::vector<double> values, double shift, double scale) {
    for (double& value : values) value = value * scale + shift;
    return values;
}

// The group F test, the error mean square and the covariate's slope, standard error and t.
void expectAncovaTests(const ANCOVAResult& result, const AncovaVariant& v) {
    expectRelative(result.groupF, v.test[0], 1e-8, "F");
    EXPECT_NEAR(result.groupPValue, v.test[1], 1e-9);
    expectRelative(result.meanSquareError, v.test[2], 1e-9, "MSE");
    const ANCOVACovariateEffect& effect = result.covariateEffects[0];
    expectRelative(effect.coefficient, v.covariate[0], 1e-8, "slope");
    expectRelative(effect.standardError, v.covariate[1], 1e-8, "standard error");
    expectRelative(effect.t, v.covariate[2], 1e-8, "t");
}

TEST(UnitInvariance, ANCOVAMatchesRAtEveryOffsetAndUnitOfItsCovariate) {
    for (const AncovaVariant& v : linear::kAncovaVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const std::vector<std::vector<double>> covariates = {movedBy(linear::kAncovaX, v.shift, v.scale)};
        const auto result =
            ANCOVATests::test(linear::kAncovaY, linear::kAncovaGroups, covariates, Names{"x"}, "group");
        ASSERT_TRUE(result);
        expectAncovaTests(*result, v);
        for (std::size_t g = 0; g < v.adjustedMeans.size(); ++g)
            expectRelative(result->adjustedMeans[g].adjustedMean, v.adjustedMeans[g], 1e-9, "adjusted mean");
    }
}

// An outcome far from zero (an identifier-like 1e13 + y) keeps its digits, and
// its size does not make the fit look exact: up to 1e13 the old fit lost digits
// and then refused the analysis.
TEST(UnitInvariance, ANCOVAMatchesRWithTheOutcomeFarFromZero) {
    const std::vector<std::vector<double>> covariates = {linear::kAncovaX};
    for (const AncovaVariant& v : linear::kAncovaOutcomeVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift);
        const auto result = ANCOVATests::test(movedBy(linear::kAncovaY, v.shift, 1), linear::kAncovaGroups, covariates,
                                              Names{"x"}, "group");
        ASSERT_TRUE(result);
        expectAncovaTests(*result, v);
        // An adjusted mean to the precision its size allows.
        const double spacing = std::nextafter(v.shift, INFINITY) - v.shift;
        for (std::size_t g = 0; g < v.adjustedMeans.size(); ++g)
            EXPECT_NEAR(result->adjustedMeans[g].adjustedMean - v.shift, v.adjustedMeans[g], 1e-9 + 2 * spacing);
    }
}

TEST(UnitInvariance, FactorialSumsOfSquaresBesideOneHugeCell) {
    // Cell (a1, b1) holds 50,000 rows, the other three cells two each, so
    // every term's sum of squares is small beside the error sum of squares.
    std::vector<double> y;
    std::vector<std::string> a, b;
    for (int i = 0; i < 50000; ++i) {
        y.push_back((i % 1000) / 8.0);
        a.push_back("a1");
        b.push_back("b1");
    }
    const char* const smallA[] = {"a1", "a1", "a2", "a2", "a2", "a2"};
    const char* const smallB[] = {"b2", "b2", "b1", "b1", "b2", "b2"};
    for (std::size_t i = 0; i < 6; ++i) {
        y.push_back(linear::kFactorialSmallCells[i]);
        a.push_back(smallA[i]);
        b.push_back(smallB[i]);
    }
    for (const FactorialVariant& v : linear::kFactorialVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const auto result = FactorialANOVATests::twoWay(movedBy(y, v.shift, v.scale), a, b, "A", "B");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->effects.size(), 5u);
        for (std::size_t t = 0; t < 3; ++t) {
            SCOPED_TRACE(result->effects[t].name);
            expectRelative(result->effects[t].sumOfSquares, v.sumsOfSquares[t], 1e-9, "sum of squares");
            expectRelative(*result->effects[t].f, v.f[t], 1e-9, "F");
            EXPECT_NEAR(*result->effects[t].pValue, v.p[t], 1e-9);
        }
        expectRelative(result->effects[3].sumOfSquares, v.residual, 1e-12, "error sum of squares");
    }
}

// The rows of outcome_offset_anova_exact.py: group (4 levels), factors A (2)
// and B (3), and the two outcomes moved by the shift, in the same double
// arithmetic.
struct OffsetRows {
    std::vector<std::vector<double>> groups = std::vector<std::vector<double>>(4);
    std::vector<double> factorial;
    std::vector<std::string> a, b;
};

OffsetRows offsetRows(int n, double shift) {
    const double scale[] = {0.5, 1.0, 1.5, 2.0}, delta[] = {0.0, 3.0, 6.0, 2.0};
    OffsetRows rows;
    std::uint64_t state = 20271214;
    for (int i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double base = static_cast<double>((state >> 11) % 100000) / 1000.0 - 50.0;
        const int g = (i % 5) % 4, a = i % 2, b = (i % 7) % 3;
        rows.groups[g].push_back(50.0 + base * scale[g] + delta[g] + shift);
        rows.factorial.push_back(50.0 + base + 5.0 * a + 2.5 * b + (a == 1 && b == 2 ? 4.0 : 0.0) + shift);
        rows.a.push_back("a" + std::to_string(a));
        rows.b.push_back("b" + std::to_string(b));
    }
    return rows;
}

// An outcome far from zero (1e13 + y, as an identifier or a timestamp is)
// gives the one-way tests and the factorial ANOVA the exact figures of the
// stored doubles: sums of squares about the groups' own values lose none of
// y's digits to the outcome's size.
TEST(UnitInvariance, OneWayAndFactorialANOVAKeepTheirDigitsFarFromZero) {
    for (const OffsetAnovaVariant& v : kOffsetAnovaVariants) {
        SCOPED_TRACE(testing::Message() << "n " << v.n << ", shift " << v.shift);
        const OffsetRows rows = offsetRows(v.n, v.shift);
        const auto classic = GroupComparisonTests::oneWayANOVA(rows.groups);
        ASSERT_TRUE(classic);
        expectRelative(classic->f, v.classic[0], 1e-9, "classic F");
        EXPECT_NEAR(classic->pValue, v.classic[1], 1e-9);

        std::vector<NamedNumericGroup> named;
        for (std::size_t g = 0; g < rows.groups.size(); ++g) named.push_back({"g" + std::to_string(g), rows.groups[g]});
        for (const auto& [test, expected, what] :
             {std::tuple{&GroupComparisonEngine::welchANOVA, &v.welch, "Welch"},
              std::tuple{&GroupComparisonEngine::brownForsytheANOVA, &v.brownForsythe, "Brown-Forsythe"}}) {
            const auto result = test(named);
            ASSERT_TRUE(result) << what;
            expectRelative(result->f, (*expected)[0], 1e-9, what);
            expectRelative(result->dfDenominator, (*expected)[1], 1e-9, what);
            EXPECT_NEAR(result->pValue, (*expected)[2], 1e-9) << what;
        }

        const auto factorial = FactorialANOVATests::twoWay(rows.factorial, rows.a, rows.b, "A", "B");
        ASSERT_TRUE(factorial);
        ASSERT_EQ(factorial->effects.size(), 5u);
        for (std::size_t t = 0; t < 3; ++t) {
            SCOPED_TRACE(factorial->effects[t].name);
            expectRelative(factorial->effects[t].sumOfSquares, v.factorial[3 * t], 1e-9, "sum of squares");
            expectRelative(*factorial->effects[t].f, v.factorial[3 * t + 1], 1e-9, "F");
            EXPECT_NEAR(*factorial->effects[t].pValue, v.factorial[3 * t + 2], 1e-9);
        }
        expectRelative(factorial->effects[3].sumOfSquares, v.residual, 1e-9, "error sum of squares");
    }
}

TEST(UnitInvariance, MANOVAMatchesRAtEveryOffsetAndUnitOfItsOutcomes) {
    for (const ManovaVariant& v : linear::kManovaVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        std::vector<std::vector<double>> outcomes;
        for (const auto& column : linear::kManovaOutcomes) outcomes.push_back(movedBy(column, v.shift, v.scale));
        const auto result = MultivariateANOVA::test(outcomes, Names{"y1", "y2", "y3"}, linear::kManovaGroups, "g");
        ASSERT_TRUE(result);
        ASSERT_NE(result->readiness.status, AnalysisReadinessStatus::blocked)
            << result->readiness.issues.back().message;
        const MANOVATestStatistic* tests[] = {&result->pillai, &result->wilks, &result->hotellingLawley, &result->roy};
        for (std::size_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(tests[t]->name);
            expectRelative(tests[t]->statistic, v.tests[3 * t], 1e-8, "statistic");
            expectRelative(tests[t]->approxF, v.tests[3 * t + 1], 1e-8, "F");
            EXPECT_NEAR(tests[t]->pValue, v.tests[3 * t + 2], 1e-9);
        }
    }
}

TEST(UnitInvariance, RepeatedMeasuresMatchRAtEveryOffsetAndUnit) {
    const Names conditions = {"c1", "c2", "c3", "c4"};
    for (const auto& [shift, scale] : {std::pair{0.0, 1.0}, {1e4, 1.0}, {1e6, 1.0}, {0.0, 1e-8}, {0.0, 1e8}}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift << ", scale " << scale);
        std::vector<std::vector<double>> columns;
        for (const auto& column : linear::kRepeatedColumns) columns.push_back(movedBy(column, shift, scale));
        const auto result = RepeatedMeasuresANOVA::test(columns, conditions);
        ASSERT_TRUE(result);
        expectRelative(result->ssConditions, linear::kRepeatedTest[0] * scale * scale, 1e-9, "SS conditions");
        expectRelative(result->ssError, linear::kRepeatedTest[1] * scale * scale, 1e-9, "SS error");
        expectRelative(result->f, linear::kRepeatedTest[2], 1e-9, "F");
        EXPECT_NEAR(result->pValue, linear::kRepeatedTest[3], 1e-9);
        expectRelative(result->greenhouseGeisserEpsilon, linear::kRepeatedTest[4], 1e-9, "GG epsilon");
        expectRelative(result->mauchlyW, linear::kRepeatedTest[5], 1e-9, "Mauchly W");
    }
}

TEST(UnitInvariance, RepeatedMeasuresErrorOfAnExactlyAdditiveDesignIsNotNegative) {
    // Subject and condition effects that add up exactly, far from zero: the
    // error sum of squares is zero up to rounding and never below it.
    for (const double shift : {0.0, 1e4, 1e6}) {
        SCOPED_TRACE(shift);
        std::vector<std::vector<double>> columns(3);
        for (int subject = 0; subject < 6; ++subject)
            for (int c = 0; c < 3; ++c) columns[c].push_back(shift + 0.37 * (subject * 173 % 1000) + 0.01 * c * 37);
        const auto result = RepeatedMeasuresANOVA::test(columns, Names{"a", "b", "c"});
        ASSERT_TRUE(result);
        EXPECT_GE(result->ssError, 0);
        EXPECT_LE(result->ssError, 1e-12 * result->ssTotal);
        EXPECT_GE(result->msError, 0);
        EXPECT_GT(result->f, 0);
    }
}

// x1 = shift + scale * z1, as the reference script forms it.
std::vector<double> movedPredictor(const LeastSquaresVariant& v) {
    std::vector<double> x;
    for (const double z : least_squares::kLeastSquaresZ1) {
        const double spread = v.scale * z;
        x.push_back(v.shift + spread);
    }
    return x;
}

void expectTable(const std::vector<RegressionCoefficient>& actual, const std::vector<std::vector<double>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(actual[k].name);
        expectRelative(actual[k].estimate, expected[k][0], 1e-9, "estimate");
        expectRelative(actual[k].standardError, expected[k][1], 1e-9, "standard error");
        expectRelative(actual[k].t, expected[k][2], 1e-9, "t");
        EXPECT_NEAR(actual[k].pValue, expected[k][3], 1e-9 * std::max(1e-3, expected[k][3])) << "p";
    }
}

// lm's table and its R², adjusted R², F and sigma.
void expectFit(const MultipleRegressionResult& fit, const std::vector<std::vector<double>>& table,
               const std::vector<double>& figures) {
    expectTable(fit.coefficients, table);
    expectRelative(fit.rSquared, figures[0], 1e-9, "R²");
    expectRelative(fit.adjustedRSquared, figures[1], 1e-9, "adjusted R²");
    expectRelative(fit.fStatistic, figures[2], 1e-9, "F");
    expectRelative(fit.residualStandardError, figures[3], 1e-9, "residual standard error");
}

// bptest's Koenker statistic and p, then the classic statistic and p.
void expectBreuschPagan(const std::vector<std::vector<double>>& predictors, const std::vector<double>& y,
                        const std::vector<double>& expected) {
    const auto bp = BreuschPagan::test(predictors, y);
    ASSERT_TRUE(bp);
    expectRelative(bp->koenkerStatistic, expected[0], 1e-8, "Koenker");
    EXPECT_NEAR(bp->koenkerPValue, expected[1], 1e-9);
    expectRelative(bp->classicStatistic, expected[2], 1e-8, "classic");
    EXPECT_NEAR(bp->classicPValue, expected[3], 1e-9);
}

TEST(UnitInvariance, LeastSquaresAndItsDiagnosticsMatchRFarFromZero) {
    const Names names = {"x1", "x2"};
    for (const LeastSquaresVariant& v : least_squares::kLeastSquaresVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const std::vector<std::vector<double>> predictors = {movedPredictor(v), least_squares::kLeastSquaresX2};
        const std::vector<double>& y = least_squares::kLeastSquaresY;
        const auto fit = RegressionTests::ordinaryLeastSquares(predictors, names, y, 0.95);
        ASSERT_TRUE(fit);
        ASSERT_NE(fit->readiness.status, AnalysisReadinessStatus::blocked);
        expectFit(*fit, v.coefficients, v.fit);
        expectBreuschPagan(predictors, y, v.diagnostics);

        // The audit: residual normality, constant variance, then the VIFs.
        const std::vector<Optionals> columns = {optionals(predictors[0]), optionals(predictors[1])};
        const auto findings = AssumptionAudit::regressionAudit(columns, names, optionals(y));
        const auto finding = [&](const std::string& id) -> const AssumptionFinding* {
            for (const AssumptionFinding& f : findings)
                if (f.id() == id) return &f;
            ADD_FAILURE() << "no finding " << id;
            return nullptr;
        };
        if (const AssumptionFinding* normality = finding("Normality-Model residuals")) {
            expectRelative(normality->statistic, v.diagnostics[4], 1e-8, "Shapiro-Wilk W");
            EXPECT_NEAR(*normality->pValue, v.diagnostics[5], 1e-7);
        }
        if (const AssumptionFinding* variance = finding("Constant error variance-Model residuals")) {
            expectRelative(variance->statistic, v.diagnostics[0], 1e-8, "audit LM");
            EXPECT_NEAR(*variance->pValue, v.diagnostics[1], 1e-9);
        }
        if (const AssumptionFinding* vif = finding("Multicollinearity-x1"))
            expectRelative(vif->statistic, v.diagnostics[6], 1e-9, "VIF x1");
        if (const AssumptionFinding* vif = finding("Multicollinearity-x2"))
            expectRelative(vif->statistic, v.diagnostics[7], 1e-9, "VIF x2");
    }
}

// The data of outcome_offset_reference.R: x1 = a / 100, x2 = b / 50 and the
// outcome in thousandths, from integer formulas in the row number.
struct OffsetData {
    std::vector<double> x1, x2, y;
};

OffsetData offsetData(int n) {
    OffsetData d;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t a = 7919 * i % 1009;
        const std::int64_t b = (104729 * i + 17) % 997;
        const std::int64_t c = (48271 * i + 5) % 2003 - 1001;
        d.x1.push_back(static_cast<double>(a) / 100);
        d.x2.push_back(static_cast<double>(b) / 50);
        d.y.push_back(static_cast<double>(3000 + 8 * a + 8 * b + c * (1 + a / 100)) / 1000);
    }
    return d;
}

TEST(UnitInvariance, LeastSquaresAndBreuschPaganMatchRWithTheOutcomeFarFromZero) {
    for (const OutcomeOffsetVariant& v : kOutcomeOffsetVariants) {
        SCOPED_TRACE(testing::Message() << "n " << v.n << ", shift " << v.shift);
        const OffsetData d = offsetData(v.n);
        const std::vector<std::vector<double>> predictors = {d.x1, d.x2};
        const std::vector<double> y = movedBy(d.y, v.shift, 1);
        const auto fit = RegressionTests::ordinaryLeastSquares(predictors, kNames, y, 0.95);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->readiness.status, AnalysisReadinessStatus::ready);
        expectFit(*fit, v.coefficients, v.fit);
        // The intercept to the precision its size allows.
        const double spacing = std::nextafter(v.shift, INFINITY) - v.shift;
        EXPECT_NEAR(fit->coefficients[0].estimate - v.shift, v.centredIntercept, 1e-9 + 2 * spacing);
        expectBreuschPagan(predictors, y, v.breuschPagan);

        // An outcome that is 400 x1 + 100 x2 + shift in whole numbers is still
        // an exact fit: zero residuals, an infinite F, no Breusch-Pagan test.
        std::vector<double> exact;
        for (std::size_t i = 0; i < y.size(); ++i)
            exact.push_back(v.shift + std::round(400 * d.x1[i]) + std::round(100 * d.x2[i]));
        const auto exactFit = RegressionTests::ordinaryLeastSquares(predictors, kNames, exact, 0.95);
        ASSERT_TRUE(exactFit);
        EXPECT_EQ(exactFit->residualStandardError, 0.0);
        EXPECT_EQ(exactFit->fStatistic, INFINITY);
        for (const RegressionCoefficient& c : exactFit->coefficients) EXPECT_EQ(c.standardError, 0.0) << c.name;
        EXPECT_FALSE(BreuschPagan::test(predictors, exact));
    }
}

TEST(UnitInvariance, PooledRegressionMatchesMicePoolFarFromZero) {
    for (const LeastSquaresVariant& v : least_squares::kLeastSquaresVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const std::vector<double> x1 = movedPredictor(v);
        MICEAnalysis::Datasets datasets;
        for (const std::vector<double>& imputed : least_squares::kImputedValues) {
            std::vector<double> y = least_squares::kLeastSquaresY;
            for (std::size_t m = 0; m < imputed.size(); ++m) y[least_squares::kImputedRows[m]] = imputed[m];
            std::vector<std::vector<double>> rows;
            for (std::size_t i = 0; i < y.size(); ++i) rows.push_back({y[i], x1[i], least_squares::kLeastSquaresX2[i]});
            datasets.push_back(std::move(rows));
        }
        const auto pooled = MICEAnalysis::pooledRegression(datasets, {"y", "x1", "x2"}, "y", {"x1", "x2"});
        ASSERT_EQ(pooled.size(), v.pooled.size());
        for (std::size_t k = 0; k < pooled.size(); ++k) {
            SCOPED_TRACE(pooled[k].name);
            expectRelative(pooled[k].estimate, v.pooled[k][0], 1e-9, "estimate");
            expectRelative(pooled[k].standardError, v.pooled[k][1], 1e-9, "standard error");
            expectRelative(pooled[k].t, v.pooled[k][2], 1e-9, "t");
            EXPECT_NEAR(pooled[k].pValue, v.pooled[k][3], 1e-9 * std::max(1e-3, v.pooled[k][3])) << "p";
            expectRelative(pooled[k].degreesOfFreedom, v.pooled[k][4], 1e-8, "df");
        }
    }
}

TEST(UnitInvariance, SurveyRegressionMatchesSvyglmFarFromZero) {
    for (const LeastSquaresVariant& v : least_squares::kLeastSquaresVariants) {
        SCOPED_TRACE(testing::Message() << "shift " << v.shift << ", scale " << v.scale);
        const std::vector<Optionals> predictors = {optionals(movedPredictor(v)),
                                                   optionals(least_squares::kLeastSquaresX2)};
        const auto fit = SurveyRegression::weightedLeastSquares(
            predictors, Names{"x1", "x2"}, optionals(least_squares::kLeastSquaresY),
            optionals(least_squares::kLeastSquaresWeights), least_squares::kLeastSquaresStrata,
            least_squares::kLeastSquaresClusters, 0.95);
        ASSERT_TRUE(fit);
        ASSERT_NE(fit->readiness.status, AnalysisReadinessStatus::blocked);
        expectTable(fit->coefficients, v.survey);
    }
}

} // namespace
} // namespace unit_invariance_tests
} // namespace vantrel
