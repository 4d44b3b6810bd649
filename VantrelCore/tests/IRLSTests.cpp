/*
 * Exercises a Newton optimiser and a GLM fit built on it. `IRLS::newton` takes a column count, an
 * optional start vector, an iteration limit, a step tolerance, and gradient and Hessian callbacks.
 * It returns an `OptimizerResult` holding the estimates, the iterations used, a stop reason and a
 * `converged` flag. `Quadratic` logs each callback so the tests can check that the gradient is
 * asked for before the Hessian in every iteration. `IRLS::fit` is checked through intercept-only
 * logit and log models, a design with two identical columns, and inputs whose sizes do not agree.
 */
#include "VantrelCore/models/IRLS.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace irls_tests {

namespace {

using Vector = std::vector<double>;
using enum OptimizerResult::StopReason;

// The concave quadratic -(b0 - 3)^2 - 2 (b1 + 1)^2 + (b0 - 3)(b1 + 1): its
// Newton step lands on the maximum (3, -1) at once. Every call is logged.
struct Quadratic {
    // Holds "g" and "H" in the order the optimiser called the two callbacks.
    std::vector<std::string> calls;
    IRLS::VectorFunction gradient() {
        return [this](std::span<const double> b) {
            calls.push_back("g");
            const double u = b[0] - 3, v = b[1] + 1;
            // These are the partial derivatives of the quadratic (u = b0 - 3, v = b1 + 1); both
            // are zero at (3, -1).
            return Vector{-2 * u + v, -4 * v + u};
        };
    }
    IRLS::VectorFunction hessian() {
        return [this](std::span<const double>) {
            calls.push_back("H");
            // Returns the negated second derivatives in row order, [[2, -1], [-1, 4]]. The matrix
            // is constant with determinant 7, so every Newton step can be solved.
            return Vector{2, -1, -1, 4};
        };
    }
};

struct NewtonCase {
    const char* name;
    std::optional<Vector> start;
    std::int64_t maxIterations;
    std::int64_t iterations;
    OptimizerResult::StopReason reason;
    Vector estimates;
};

TEST(IRLSNewton, StopTable) {
    // From the default start, the first step lands on (3, -1) and the second finds a zero step,
    // giving 2 iterations. Starting at the maximum converges at once. A limit of 1 reaches the
    // answer but still stops as iterationLimit.
    const NewtonCase cases[] = {
        {"converges in the second iteration", std::nullopt, 50, 2, converged, {3, -1}},
        {"started at its maximum", Vector{3, -1}, 50, 1, converged, {3, -1}},
        {"one iteration allowed", Vector{0, 0}, 1, 1, iterationLimit, {3, -1}},
    };
    for (const NewtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Quadratic q;
        // The arguments are 2 columns, the optional start, the iteration limit, tolerance 1e-10,
        // then the gradient and Hessian callbacks.
        const OptimizerResult result = IRLS::newton(2, c.start, c.maxIterations, 1e-10, q.gradient(), q.hessian());
        EXPECT_EQ(result.stopReason, c.reason);
        EXPECT_EQ(result.converged, c.reason == converged);
        EXPECT_EQ(result.iterations, c.iterations);
        ASSERT_EQ(result.estimates.size(), 2u);
        EXPECT_NEAR(result.estimates[0], c.estimates[0], 1e-12);
        EXPECT_NEAR(result.estimates[1], c.estimates[1], 1e-12);
        // Gradient, then Hessian, once per iteration.
        std::vector<std::string> expected;
        // One "g", "H" pair is expected per iteration counted in the result.
        for (std::int64_t i = 0; i < c.iterations; ++i) expected.insert(expected.end(), {"g", "H"});
        EXPECT_EQ(q.calls, expected);
    }
}

TEST(IRLSNewton, FailuresKeepTheVectorOfTheirIteration) {
    // Builds a callback that ignores its argument and always returns the captured vector.
    const auto constant = [](Vector value) { return [value](std::span<const double>) { return value; }; };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // With zero columns nothing is evaluated: there are no estimates, 0 iterations, and the stop
    // reason is nonFinite.
    const OptimizerResult noColumns = IRLS::newton(0, std::nullopt, 10, 1e-10, constant({}), constant({}));
    EXPECT_TRUE(noColumns.estimates.empty());
    EXPECT_EQ(noColumns.iterations, 0);
    EXPECT_EQ(noColumns.stopReason, nonFinite);

    // A start of length 3 for 2 columns comes back unchanged without any iteration.
    const OptimizerResult wrongStart = IRLS::newton(2, Vector{1, 2, 3}, 10, 1e-10, constant({0, 0}), constant({1, 0, 0, 1}));
    EXPECT_EQ(wrongStart.estimates, (Vector{1, 2, 3}));
    EXPECT_EQ(wrongStart.iterations, 0);
    EXPECT_EQ(wrongStart.stopReason, nonFinite);

    // A NaN in the first gradient counts as iteration 1 and keeps the start vector.
    const OptimizerResult nanGradient = IRLS::newton(2, Vector{1, 2}, 10, 1e-10, constant({0.5, nan}), constant({1, 0, 0, 1}));
    EXPECT_EQ(nanGradient.estimates, (Vector{1, 2}));
    EXPECT_EQ(nanGradient.iterations, 1);
    EXPECT_EQ(nanGradient.stopReason, nonFinite);
    EXPECT_FALSE(nanGradient.converged);

    // Three Hessian entries where 2 x 2 = 4 are needed is reported as nonFinite.
    const OptimizerResult shortHessian = IRLS::newton(2, Vector{1, 2}, 10, 1e-10, constant({0, 0}), constant({1, 0, 0}));
    EXPECT_EQ(shortHessian.stopReason, nonFinite);

    // The all-ones Hessian has determinant 0, so the first iteration stops as singularHessian and
    // keeps the start.
    const OptimizerResult singular = IRLS::newton(2, Vector{1, 2}, 10, 1e-10, constant({1, 1}), constant({1, 1, 1, 1}));
    EXPECT_EQ(singular.estimates, (Vector{1, 2}));
    EXPECT_EQ(singular.iterations, 1);
    EXPECT_EQ(singular.stopReason, singularHessian);

    // An update that overflows comes back as the updated, non-finite vector.
    const OptimizerResult overflow = IRLS::newton(1, Vector{1e308}, 10, 1e-10, constant({1e308}), constant({1}));
    EXPECT_EQ(overflow.stopReason, nonFinite);
    EXPECT_EQ(overflow.iterations, 1);
    EXPECT_EQ(overflow.estimates, Vector{std::numeric_limits<double>::infinity()});

    // A step exactly equal to the tolerance is not convergence.
    const OptimizerResult atTolerance = IRLS::newton(1, std::nullopt, 3, 0.5, constant({0.5}), constant({1}));
    EXPECT_EQ(atTolerance.stopReason, iterationLimit);
    EXPECT_EQ(atTolerance.iterations, 3);
    EXPECT_EQ(atTolerance.estimates, Vector{1.5});
}

TEST(IRLSFit, LogitAndLogLinks) {
    // At 0 the logit mean is 0.5 and the weight is 0.5 * 0.5 = 0.25; under the log link both the
    // mean and the weight are exp(log 3) = 3.
    EXPECT_DOUBLE_EQ(IRLS::GLMLink::logit.mean(0), 0.5);
    EXPECT_DOUBLE_EQ(IRLS::GLMLink::logit.weight(0), 0.25);
    EXPECT_DOUBLE_EQ(IRLS::GLMLink::log.mean(std::log(3.0)), 3);
    EXPECT_DOUBLE_EQ(IRLS::GLMLink::log.weight(std::log(3.0)), 3);

    // Intercept only: the logit fit is the log-odds of the mean, the log fit the log of the mean.
    const Vector ones(8, 1.0);
    const Vector binary = {1, 0, 0, 1, 1, 1, 0, 1};
    // The response holds five ones in eight values, so p = 5/8 and the fitted intercept is
    // log((5/8)/(3/8)) = log(5/3).
    const OptimizerResult logit = IRLS::fit(ones, 8, 1, binary, IRLS::GLMLink::logit, 100, 1e-10);
    ASSERT_TRUE(logit.converged);
    EXPECT_NEAR(logit.estimates[0], std::log(5.0 / 3.0), 1e-12);
    const Vector counts = {0, 3, 1, 4, 2, 6, 2, 2};
    // The counts sum to 20, so the mean is 2.5; starting at log 2.5 must converge in one
    // iteration.
    const OptimizerResult log = IRLS::fit(ones, 8, 1, counts, IRLS::GLMLink::log, 100, 1e-10, Vector{std::log(2.5)});
    ASSERT_TRUE(log.converged);
    EXPECT_NEAR(log.estimates[0], std::log(2.5), 1e-12);
    EXPECT_EQ(log.iterations, 1) << "started at the answer";
}

TEST(IRLSFit, SingularDesignAndBadShapes) {
    // Intercept and two identical columns.
    const Vector design = {1, 1, 1, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 5, 5};
    const Vector y = {0, 1, 0, 1, 1};
    const OptimizerResult singular = IRLS::fit(design, 5, 3, y, IRLS::GLMLink::logit, 100, 1e-10);
    EXPECT_EQ(singular.stopReason, singularHessian);
    EXPECT_EQ(singular.iterations, 1);
    // The first iteration stops as singular and keeps the all-zero default start.
    EXPECT_EQ(singular.estimates, (Vector{0, 0, 0}));

    // The three cases are 5 x 2 (which needs 10 values, not 15), a response of 2 values for 5
    // rows, and zero columns. Each gives empty estimates, 0 iterations and nonFinite.
    for (const auto& [rows, cols, response] : {std::tuple{5, 2, y}, std::tuple{5, 3, Vector{0, 1}}, std::tuple{5, 0, y}}) {
        const OptimizerResult bad = IRLS::fit(design, rows, cols, response, IRLS::GLMLink::logit, 100, 1e-10);
        EXPECT_TRUE(bad.estimates.empty());
        EXPECT_EQ(bad.iterations, 0);
        EXPECT_EQ(bad.stopReason, nonFinite);
    }
    // A coefficient vector of length 2 for a 3-column design reports no boundary.
    EXPECT_FALSE(IRLS::reachesBoundary(design, 5, 3, Vector{0, 0}, IRLS::GLMLink::logit));
}

} // namespace
}  // namespace irls_tests
} // namespace vantrel
