#include "VantrelCore/models/BayesFactors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bayes_factors_tests {
namespace {

using namespace vantrel;

#include "data/models/bayes_quadrature.inc"
#include "data/models/bayes_reference.inc"

std::optional<std::int64_t> secondSample(double n2) {
    return n2 == 0 ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(n2));
}

// BayesFactor integrates with R's integrate (relative tolerance 1.2e-4), yet
// its factors agree with ours to about 1e-12 on these inputs: they are matched
// to 1e-6. The engine's own rule is checked against scipy's adaptive
// quadrature of the same integrands to 1e-10 on log BF10.
TEST(BayesFactors, EqualBayesFactorPackage) {
    for (const auto& c : kJZS) {
        const auto r = BayesFactors::jzsTTest(c[0], static_cast<std::int64_t>(c[1]), secondSample(c[2]), c[3]);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->bf10 / c[4], 1, 1e-6) << "ttest.tstat t = " << c[0];
        EXPECT_EQ(r->rscale, c[3]);
        EXPECT_DOUBLE_EQ(r->bf10, std::exp(r->logBF10));
    }
    for (const auto& c : kAnovaBF) {
        const auto r =
            BayesFactors::oneWayAnovaBF(c[0], static_cast<std::int64_t>(c[1]), static_cast<std::int64_t>(c[2]), c[3]);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->bf10 / c[4], 1, 1e-6) << "oneWayAOV.Fstat F = " << c[0];
    }
    for (const auto& c : kLinearBF) {
        const auto r = BayesFactors::gPriorLinearModel(static_cast<std::int64_t>(c[0]), static_cast<std::int64_t>(c[1]),
                                                       c[2], c[3]);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->bf10 / c[4], 1, 1e-6) << "linearReg.R2stat R2 = " << c[2];
    }
    for (const auto& c : kCorrelationBF) {
        const auto r = BayesFactors::correlationBF(c[0], static_cast<std::int64_t>(c[1]));
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->bf10 / c[2], 1, 1e-6) << "r = " << c[0];
        EXPECT_EQ(r->rscale, 0.3535533905932738);
    }
    EXPECT_LT(BayesFactors::gPriorLinearModel(40, 1, 0, 0.3535533905932738)->bf10, 1) << "R² = 0 favours the null";
}

TEST(BayesFactors, IntegrationPrecision) {
    for (const auto& c : kJZSQuadrature)
        EXPECT_NEAR(BayesFactors::jzsTTest(c[0], static_cast<std::int64_t>(c[1]), secondSample(c[2]), c[3])->logBF10,
                    c[4], 1e-10);
    for (const auto& c : kAnovaQuadrature)
        EXPECT_NEAR(
            BayesFactors::oneWayAnovaBF(c[0], static_cast<std::int64_t>(c[1]), static_cast<std::int64_t>(c[2]), c[3])
                ->logBF10,
            c[4], 1e-10);
    for (const auto& c : kLinearQuadrature)
        EXPECT_NEAR(BayesFactors::gPriorLinearModel(static_cast<std::int64_t>(c[0]), static_cast<std::int64_t>(c[1]),
                                                    c[2], c[3])
                        ->logBF10,
                    c[4], 1e-10);
}

TEST(BayesFactors, AFactorPastTheDoubleRangeKeepsItsLogarithm) {
    // ln BF10 above 709: bf10 itself is +inf, the logarithm carries the value
    // and the evidence sentence still reads it.
    const auto sem = BayesFactors::semApproximateBF(0, 200, 1'000'000);
    ASSERT_TRUE(sem);
    EXPECT_NEAR(sem->logBF10, 100 * std::log(1e6), 1e-9);
    EXPECT_TRUE(std::isinf(sem->bf10));
    const auto t = BayesFactors::jzsTTest(120, 2000, std::nullopt, 0.707);
    ASSERT_TRUE(t);
    EXPECT_GT(t->logBF10, 709);
    EXPECT_TRUE(std::isfinite(t->logBF10));
    EXPECT_EQ(BayesFactors::evidenceLabel(t->bf10, "H1", "H0"), "extreme evidence for H1");
}

TEST(BayesFactors, InputsOutOfRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(BayesFactors::jzsTTest(2, 10, 1, 0.7)) << "n2 = 1";
    EXPECT_FALSE(BayesFactors::jzsTTest(2, 1, std::nullopt, 0.7)) << "n1 = 1";
    EXPECT_FALSE(BayesFactors::jzsTTest(inf, 10, std::nullopt, 0.7));
    EXPECT_FALSE(BayesFactors::jzsTTest(2, 10, std::nullopt, 0)) << "zero rscale";
    EXPECT_EQ(BayesFactors::jzsTTest(2, 10, 0, 0.7), BayesFactors::jzsTTest(2, 10, std::nullopt, 0.7))
        << "n2 = 0 is the one-sample test";
    EXPECT_FALSE(BayesFactors::correlationBF(1, 30));
    EXPECT_FALSE(BayesFactors::correlationBF(-1, 30));
    EXPECT_FALSE(BayesFactors::correlationBF(nan, 30));
    EXPECT_FALSE(BayesFactors::gPriorLinearModel(10, 9, 0.3, 0.5)) << "p = n - 1";
    EXPECT_FALSE(BayesFactors::gPriorLinearModel(10, 0, 0.3, 0.5));
    EXPECT_FALSE(BayesFactors::gPriorLinearModel(10, 2, 1, 0.5));
    EXPECT_FALSE(BayesFactors::gPriorLinearModel(10, 2, -0.1, 0.5));
    EXPECT_FALSE(BayesFactors::oneWayAnovaBF(-1, 3, 5, 0.5));
    EXPECT_FALSE(BayesFactors::oneWayAnovaBF(inf, 3, 5, 0.5));
    EXPECT_FALSE(BayesFactors::oneWayAnovaBF(2, 1, 5, 0.5));
    EXPECT_FALSE(BayesFactors::oneWayAnovaBF(2, 3, 1, 0.5));
    EXPECT_FALSE(BayesFactors::oneWayAnovaBF(2, 3, 5, 0)) << "zero rscale";

    const auto sem = BayesFactors::semApproximateBF(0, 1, 100);
    ASSERT_TRUE(sem);
    EXPECT_NEAR(sem->logBF10, std::log(10.0), 1e-15);
    EXPECT_NEAR(sem->bf10, 10, 1e-13);
    EXPECT_TRUE(std::isnan(sem->rscale));
    EXPECT_FALSE(BayesFactors::semApproximateBF(-1, 1, 100));
    EXPECT_FALSE(BayesFactors::semApproximateBF(1, 0, 100));
    EXPECT_FALSE(BayesFactors::semApproximateBF(1, 1, 1));
}

TEST(BayesFactors, EvidenceLabels) {
    const struct {
        double bf10;
        const char* label;
    } cases[] = {
        {1, "anecdotal evidence for H1"},
        {2.99, "anecdotal evidence for H1"},
        {3, "moderate evidence for H1"},
        {10, "strong evidence for H1"},
        {30, "very strong evidence for H1"},
        {100, "extreme evidence for H1"},
        {0.2, "moderate evidence for H0"},
        {0.5, "anecdotal evidence for H0"},
        {0, "extreme evidence for H0"},
        {-1, "no evidence either way"},
        {std::numeric_limits<double>::quiet_NaN(), "no evidence either way"},
    };
    for (const auto& c : cases) EXPECT_EQ(BayesFactors::evidenceLabel(c.bf10, "H1", "H0"), c.label) << c.bf10;
}

} // namespace
} // namespace bayes_factors_tests
