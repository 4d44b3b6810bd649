#include "VantrelCore/models/LogisticRegressionTests.hpp"
#include "VantrelCore/models/OrdinalRegressionTests.hpp"
#include "VantrelCore/models/PoissonRegressionTests.hpp"
#include "VantrelCore/survey/SurveyGLM.hpp"
#include "VantrelCore/survey/SurveyOrdinal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

// The likelihood models on one data set whose first predictor is moved to
// other offsets and units (x1 * scale + shift): a month code, Unix seconds or
// a measure in units of 1e-8 must give the fit R gives. Reference numbers:
// R 4.2 glm and survey::svyglm on every variant, ordinal::clm and
// survey::svyolr on the data as drawn (they fail on most variants), script
// tests/data/models/invariance_reference.R.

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

} // namespace
} // namespace unit_invariance_tests
} // namespace vantrel
