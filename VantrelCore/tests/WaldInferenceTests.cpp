#include "VantrelCore/models/WaldInference.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel {
namespace wald_inference_tests {

namespace {

using enum OptimizerResult::StopReason;
using WaldInference::FitFailure;

TEST(WaldInference, RowOfAnEstimate) {
    const double z95 = MathDistributions::normalCritical(0.05);
    EXPECT_NEAR(z95, 1.959963984540054, 1e-14); // qnorm(0.975)
    const WaldInference::Row row = WaldInference::row(0.5, 0.04, z95);
    EXPECT_DOUBLE_EQ(row.standardError, 0.2);
    EXPECT_DOUBLE_EQ(row.z, 2.5);
    EXPECT_NEAR(row.pValue, 0.012419330651552265, 1e-15); // 2 * pnorm(-2.5)
    EXPECT_DOUBLE_EQ(row.margin, z95 * 0.2);

    for (const double variance : {0.0, -1.0, std::nan("")}) {
        const WaldInference::Row none = WaldInference::row(0.5, variance, z95);
        EXPECT_EQ(none.standardError, 0);
        EXPECT_TRUE(std::isnan(none.z) && std::isnan(none.pValue) && std::isnan(none.margin));
    }
    EXPECT_TRUE(std::isnan(WaldInference::row(0.5, 0.04, MathDistributions::normalCritical(0)).margin));
    EXPECT_EQ(WaldInference::row(1e3, 1e-4, z95).pValue, 0) << "a huge z";
    EXPECT_TRUE(std::isnan(WaldInference::row(1e300, 1e-300, z95).pValue)) << "an infinite z";
}

TEST(WaldInference, FailureOfAStoppedFit) {
    // Divergence outranks every stop reason; otherwise the reason decides.
    const struct {
        bool diverged;
        OptimizerResult::StopReason reason;
        FitFailure failure;
    } cases[] = {
        {true, singularHessian, FitFailure::diverged},
        {true, iterationLimit, FitFailure::diverged},
        {true, nonFinite, FitFailure::diverged},
        {false, iterationLimit, FitFailure::iterationLimit},
        {false, singularHessian, FitFailure::singularHessian},
        {false, nonFinite, FitFailure::nonFinite},
    };
    for (const auto& c : cases) {
        const OptimizerResult fit{{1, 2}, 3, false, c.reason};
        EXPECT_EQ(WaldInference::failureOf(fit, c.diverged), c.failure) << static_cast<int>(c.reason);
    }
}

} // namespace
}  // namespace wald_inference_tests
} // namespace vantrel
