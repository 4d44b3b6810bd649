#include "VantrelCore/multivariate/BFGSMinimizer.hpp"
#include "VantrelCore/multivariate/SEMEstimation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace sem_estimation_tests {
using namespace vantrel;
namespace SEM = vantrel::StructuralEquationModel;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SEMModel build(const std::string& text, const std::vector<std::string>& columns) {
    return SEMModel::build(SEMModelSpecParser::parse(text), columns);
}

void expectMatrixNear(const std::vector<double>& got, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "entry " << i;
}

} // namespace

TEST(SEMEstimation, SampleCovarianceIsListwiseWithDivisorNMinusOne) {
    const std::vector<std::string> names = {"x", "unused", "y"};
    const std::vector<SEM::Column> columns = {
        {1.0, 2.0, std::nullopt, 3.0, kNaN, 4.0, 7.0},
        {std::nullopt, kNaN, 0.0, 0.0, 0.0, 0.0, kInf}, // not in the model: its gaps do not matter
        {2.0, 4.0, 1.0, 5.0, 3.0, 9.0, -kInf},
    };
    const auto result = SEM::sampleCovariance(std::vector<std::string>{"y", "x"}, columns, names);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->casesUsed, 4);
    EXPECT_EQ(result->totalRows, 7);
    // x = 1, 2, 3, 4 and y = 2, 4, 5, 9 after the rows with a gap, NaN or an infinity.
    expectMatrixNear(result->cov, {26.0 / 3, 11.0 / 3, 11.0 / 3, 5.0 / 3}, 1e-14);

    const auto oneCase = SEM::sampleCovariance(std::vector<std::string>{"x"}, std::vector<SEM::Column>{{1.0, std::nullopt}},
                                               std::vector<std::string>{"x"});
    ASSERT_TRUE(oneCase.has_value());
    EXPECT_TRUE(oneCase->cov.empty());
    EXPECT_EQ(oneCase->casesUsed, 1);
    EXPECT_EQ(oneCase->totalRows, 2);

    // Names compare under canonical equivalence.
    const auto accented = SEM::sampleCovariance(std::vector<std::string>{"caf\u00E9"},
                                                std::vector<SEM::Column>{{1.0, 2.0, 4.0}},
                                                std::vector<std::string>{"cafe\u0301"});
    ASSERT_TRUE(accented.has_value());
    EXPECT_NEAR(accented->cov[0], 7.0 / 3, 1e-14);
}

TEST(SEMEstimation, SampleCovarianceOfInconsistentInputIsAbsent) {
    const std::vector<std::string> xy = {"x", "y"};
    struct Case {
        const char* what;
        std::vector<std::string> observed;
        std::vector<SEM::Column> columns;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"a name not among the columns", {"x", "z"}, {{1.0, 2.0}, {3.0, 4.0}}, xy},
        {"more names than columns", {"x", "y"}, {{1.0, 2.0}}, xy},
        {"no columns", {"x"}, {}, {"x"}},
        {"no rows", {"x"}, {{}, {}}, xy},
        {"columns of unequal lengths", {"x"}, {{1.0, 2.0, 3.0}, {1.0, 2.0}}, xy},
    };
    for (const Case& c : cases) EXPECT_FALSE(SEM::sampleCovariance(c.observed, c.columns, c.names)) << c.what;
}

TEST(SEMEstimation, LogDeterminantNeedsAPositiveDefiniteMatrix) {
    const auto logDet = SEM::logDeterminantSPD(std::vector<double>{4, 2, 2, 3}, 2);
    ASSERT_TRUE(logDet.has_value());
    EXPECT_NEAR(*logDet, std::log(8.0), 1e-14);
    EXPECT_EQ(SEM::logDeterminantSPD(std::vector<double>{}, 0), 0.0);
    EXPECT_FALSE(SEM::logDeterminantSPD(std::vector<double>{1, 2, 2, 1}, 2)); // indefinite
    EXPECT_FALSE(SEM::logDeterminantSPD(std::vector<double>{1, 1, 1, 1}, 2)); // singular
    EXPECT_FALSE(SEM::logDeterminantSPD(std::vector<double>{kNaN}, 1));
    EXPECT_FALSE(SEM::logDeterminantSPD(std::vector<double>{1, 0, 0}, 2));  // wrong size
}

TEST(SEMEstimation, StartValuesFollowTheKindOfEachParameter) {
    const SEMModel model = build("f =~ x1 + x2 + x3\ny ~ f + w\nx1 ~~ x2", {"x1", "x2", "x3", "y", "w"});
    // observed x1, x2, x3, y, w; mean variance 2.
    const std::vector<double> s = {1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1.5, 0, 0, 0, 0, 0, 2.5};
    const std::vector<double> theta = SEM::initialParameters(model, s);
    ASSERT_EQ(theta.size(), static_cast<std::size_t>(model.freeCount));
    const double loading = 0.7 * std::sqrt(2.0);
    // f=~x2, f=~x3, y~f, y~w, x1~~x2, x1..x3 and y variances, f, w variances.
    expectMatrixNear(theta, {loading, loading, 0, 0, 0, 0.5, 1.0, 1.5, 0.75, 1.0, 1.25}, 1e-15);
}

TEST(SEMEstimation, ParameterScalesPutEachParameterInStandardizedUnits) {
    // Sample standard deviations x1 2, x2 3, x3 1, y 4, w 5; f takes its marker x1's, g x2's over 0.5.
    const SEMModel model = build("f =~ x1 + x2 + x3\ny ~ f + w\ng =~ 0.5*x2 + x3", {"x1", "x2", "x3", "y", "w"});
    const std::vector<double> s = {4, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 25};
    // f=~x2, f=~x3, g=~x3, y~f, y~w, the variances of x1..x3, y, f, g and w, f~~g.
    expectMatrixNear(SEM::parameterScales(model, s),
                     {2.0 / 3, 2.0, 6.0, 0.5, 1.25, 0.25, 1.0 / 9, 1.0, 1.0 / 16, 0.25, 1.0 / 36, 1.0 / 25, 1.0 / 12},
                     1e-15);
}

TEST(SEMEstimation, ImpliedCovarianceOfAFactorModelIsLoadingsTimesVariancePlusUniqueness) {
    const SEMModel model = build("f =~ x1 + x2 + x3", {"x1", "x2", "x3"});
    const std::vector<double> theta = {0.8, 1.5, 0.3, 0.4, 0.5, 2.0}; // lambda2, lambda3, psi1..3, phi
    const double l[] = {1.0, 0.8, 1.5};
    const double psi[] = {0.3, 0.4, 0.5};
    std::vector<double> expected(9), expectedFull(16);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            expected[i * 3 + j] = 2.0 * l[i] * l[j] + (i == j ? psi[i] : 0);
            expectedFull[i * 4 + j] = expected[i * 3 + j];
        }
    for (int i = 0; i < 3; ++i) expectedFull[i * 4 + 3] = expectedFull[3 * 4 + i] = 2.0 * l[i];
    expectedFull[15] = 2.0;
    const auto sigma = SEM::impliedCovariance(model, theta);
    const auto full = SEM::fullImpliedCovariance(model, theta);
    ASSERT_TRUE(sigma && full);
    expectMatrixNear(*sigma, expected, 1e-15);
    expectMatrixNear(*full, expectedFull, 1e-15);
}

TEST(SEMEstimation, ImpliedCovarianceFollowsPathsThroughChainsAndLoops) {
    // w -> y1 -> y2: Var(y1) = a^2 v + psi1, Cov(y2, y1) = b Var(y1), ...
    const SEMModel chain = build("y1 ~ w\ny2 ~ y1", {"y1", "y2", "w"});
    const double a = 0.6, b = -1.2, psi1 = 0.5, psi2 = 0.7, v = 2.0;
    // observed y1, w, y2; slots y1~w, y2~y1, y1~~y1, y2~~y2, w~~w.
    const auto sigma = SEM::impliedCovariance(chain, std::vector<double>{a, b, psi1, psi2, v});
    ASSERT_TRUE(sigma.has_value());
    const double vy1 = a * a * v + psi1;
    expectMatrixNear(*sigma, {vy1, a * v, b * vy1, a * v, v, b * a * v, b * vy1, b * a * v, b * b * vy1 + psi2}, 1e-14);

    // y1 <-> y2: (I - A)^-1 = [[1, c], [d, 1]] / (1 - c d).
    const SEMModel loop = build("y1 ~ y2\ny2 ~ y1", {"y1", "y2"});
    const double c = 0.5, d = 0.25, p1 = 1.0, p2 = 2.0;
    const auto looped = SEM::impliedCovariance(loop, std::vector<double>{c, d, p1, p2});
    ASSERT_TRUE(looped.has_value());
    const double det2 = (1 - c * d) * (1 - c * d);
    expectMatrixNear(*looped, {(p1 + c * c * p2) / det2, (d * p1 + c * p2) / det2, (d * p1 + c * p2) / det2,
                               (d * d * p1 + p2) / det2},
                     1e-14);
    // Weights of 1 both ways make I - A singular: no covariance, and F cannot be evaluated.
    EXPECT_FALSE(SEM::impliedCovariance(loop, std::vector<double>{1, 1, p1, p2}));
    auto f = SEM::MLDiscrepancy::of(loop, std::vector<double>{1, 0.2, 0.2, 1});
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ((*f)(std::vector<double>{1, 1, p1, p2}), SEM::kUnevaluable);
    EXPECT_LT((*f)(std::vector<double>{c, d, p1, p2}), SEM::kUnevaluable);
}

TEST(SEMEstimation, ALaterSlotOnTheSameCellReplacesTheEarlierOne) {
    SEMModel model = build("y ~ x", {"y", "x"});
    SEMParameterSlot again = model.parameters[0];
    again.isFree = false;
    again.freeIndex = -1;
    again.fixedValue = 2.0;
    model.parameters.push_back(again);
    // slots y~x (free, 0.5), y~~y, x~~x, then y~x fixed at 2.
    const auto sigma = SEM::impliedCovariance(model, std::vector<double>{0.5, 1.0, 3.0});
    ASSERT_TRUE(sigma.has_value());
    EXPECT_NEAR((*sigma)[0], 4 * 3 + 1, 1e-14);
    model.parameters.back().lhs = "nobody";
    EXPECT_FALSE(SEM::impliedCovariance(model, std::vector<double>{0.5, 1.0, 3.0}));
}

TEST(SEMEstimation, DiscrepancyIsTheNormalTheoryMLFunction) {
    const SEMModel model = build("x1 ~~ x1\nx2 ~~ x2\nx1 ~~ x2", {"x1", "x2"});
    const std::vector<double> s = {2.0, 0.5, 0.5, 1.0};
    auto f = SEM::MLDiscrepancy::of(model, s);
    ASSERT_TRUE(f.has_value());
    EXPECT_NEAR((*f)(std::vector<double>{2.0, 1.0, 0.5}), 0.0, 1e-15);
    // tr(S Sigma^-1) + ln|Sigma| - ln|S| - p at Sigma = diag(1, 1).
    EXPECT_NEAR((*f)(std::vector<double>{1.0, 1.0, 0.0}), 3.0 - std::log(1.75) - 2, 1e-14);
    EXPECT_EQ((*f)(std::vector<double>{1.0, 1.0, 2.0}), SEM::kUnevaluable);  // invertible, not positive definite
    EXPECT_EQ((*f)(std::vector<double>{1.0, 1.0, 1.0}), SEM::kUnevaluable);  // singular
    EXPECT_EQ((*f)(std::vector<double>{-1.0, 1.0, 0.0}), SEM::kUnevaluable); // negative variance
    EXPECT_EQ((*f)(std::vector<double>{kNaN, 1.0, 0.0}), SEM::kUnevaluable);
    EXPECT_FALSE(SEM::MLDiscrepancy::of(model, std::vector<double>{1, 1, 1, 1})); // S itself singular
}

TEST(SEMEstimation, MinimizerReachesTheMinimumOfSmoothFunctions) {
    const BFGSMinimizer::Objective rosenbrock = [](std::span<const double> x) {
        return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2);
    };
    const auto result = BFGSMinimizer::minimize(std::vector<double>{-1.2, 1.0}, rosenbrock, 300, 1e-7);
    EXPECT_TRUE(result.converged);
    EXPECT_NEAR(result.estimates[0], 1.0, 1e-5);
    EXPECT_NEAR(result.estimates[1], 1.0, 1e-5);
    EXPECT_LT(result.objectiveValue, 1e-10);
    EXPECT_GT(result.iterations, 1);

    const auto capped = BFGSMinimizer::minimize(std::vector<double>{-1.2, 1.0}, rosenbrock, 3, 1e-7);
    EXPECT_FALSE(capped.converged);
    EXPECT_EQ(capped.iterations, 3);
    EXPECT_EQ(capped.objectiveValue, rosenbrock(capped.estimates));
}

TEST(SEMEstimation, MinimizerEdgeCases) {
    int calls = 0;
    const BFGSMinimizer::Objective counted = [&](std::span<const double> x) {
        ++calls;
        return 7.0 + static_cast<double>(x.size());
    };
    // Nothing free: at once, converged, the objective at the start.
    const auto empty = BFGSMinimizer::minimize(std::vector<double>{}, counted, 300, 1e-7);
    EXPECT_TRUE(empty.converged);
    EXPECT_EQ(empty.iterations, 0);
    EXPECT_EQ(empty.objectiveValue, 7.0);
    EXPECT_EQ(calls, 1);

    // A flat start: the first iteration ends converged where it began.
    const auto flat = BFGSMinimizer::minimize(std::vector<double>{0.3, -2.0}, counted, 300, 1e-7);
    EXPECT_TRUE(flat.converged);
    EXPECT_EQ(flat.iterations, 1);
    EXPECT_EQ(flat.estimates, (std::vector<double>{0.3, -2.0}));

    const auto none = BFGSMinimizer::minimize(std::vector<double>{0.3}, counted, 0, 1e-7);
    EXPECT_FALSE(none.converged);
    EXPECT_EQ(none.iterations, 0);

    // A start lower than every point of its descent direction: the line search
    // gives up and the minimizer stays put, not converged.
    const BFGSMinimizer::Objective spike = [](std::span<const double> x) {
        return x[0] == 0 ? -5.0 : (x[0] - 1) * (x[0] - 1);
    };
    const auto stuck = BFGSMinimizer::minimize(std::vector<double>{0.0}, spike, 300, 1e-7);
    EXPECT_FALSE(stuck.converged);
    EXPECT_EQ(stuck.iterations, 1);
    EXPECT_EQ(stuck.estimates, (std::vector<double>{0.0}));
    EXPECT_EQ(stuck.objectiveValue, -5.0);
}

TEST(SEMEstimation, StandardErrorsNeedFreeParametersAndAnInvertibleSigma) {
    const SEMModel fixedOnly = build("x1 ~~ 1*x1", {"x1"});
    EXPECT_TRUE(SEM::standardErrorsExpected(fixedOnly, {}, std::vector<double>{1.0}, 1, 100).empty());

    const SEMModel model = build("x1 ~~ x1\nx2 ~~ x2\nx1 ~~ x2", {"x1", "x2"});
    const auto singular = SEM::standardErrorsExpected(model, std::vector<double>{1, 1, 1}, std::vector<double>{1, 1, 1, 1}, 2, 100);
    ASSERT_EQ(singular.size(), 3u);
    for (double se : singular) EXPECT_TRUE(std::isnan(se));

    // A variance alone: Var(s^2) = 2 sigma^4 / N.
    const SEMModel single = build("x1 ~~ x1", {"x1"});
    const auto se = SEM::standardErrorsExpected(single, std::vector<double>{3.0}, std::vector<double>{3.0}, 1, 50);
    ASSERT_EQ(se.size(), 1u);
    EXPECT_NEAR(se[0], std::sqrt(2 * 9.0 / 50), 1e-9);
}
}  // namespace sem_estimation_tests
