#include "VantrelCore/multivariate/SEMFitIndices.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace sem_fit_indices_tests {
using namespace vantrel;
namespace SEM = vantrel::StructuralEquationModel;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DistributionReference {
    double x, df, ncp, scipy, r;
};

const DistributionReference kDistributionReferences[] = {
#include "data/multivariate/noncentral_chisq_reference.inc"
};

struct IntervalReference {
    double chiSquare, df, n, lower, upper;
};

#include "data/multivariate/sem_interval_reference.inc"

// The forward sum this engine used to take: Poisson weights from e^(-ncp/2)
// upward, at most 1,000 terms. Exact where e^(-ncp/2) is not 0 and the terms
// die out within 1,000; 0 for every x once ncp is beyond about 1,490.
double forwardPoissonSum(double x, double df, double ncp) {
    const double c = ncp / 2;
    const double mode = std::floor(c);
    double weight = std::exp(-c), sum = 0;
    for (int i = 0; i < 1000; ++i) {
        const double a = (df + 2 * i) / 2;
        const double y = x / 2;
        const double p = y < a + 1 ? MathDistributions::detail::gammaSeriesP(a, y)
                                   : 1 - MathDistributions::detail::gammaContinuedFractionQ(a, y);
        const double term = weight * std::clamp(p, 0.0, 1.0);
        sum += term;
        if (i > mode && term < 1e-12) break;
        weight *= c / (i + 1);
    }
    return std::clamp(sum, 0.0, 1.0);
}

} // namespace

TEST(SEMFitIndices, NoncentralChiSquareEqualsSciPyAndR) {
    for (const DistributionReference& ref : kDistributionReferences) {
        const double cdf = SEM::noncentralChiSquareCDF(ref.x, ref.df, ref.ncp);
        EXPECT_NEAR(cdf, ref.scipy, 1e-10) << "x " << ref.x << " df " << ref.df << " ncp " << ref.ncp;
        EXPECT_NEAR(cdf, ref.r, 1e-7) << "x " << ref.x << " df " << ref.df << " ncp " << ref.ncp;
    }
}

// Summing outward from the largest weight changes nothing where the forward
// sum was complete, and mends it where its first weight underflows.
TEST(SEMFitIndices, NoncentralChiSquareAgreesWithTheForwardSumWhereThatWasComplete) {
    for (double df : {1.0, 4.5, 20.0})
        for (double ncp : {0.3, 2.0, 25.0, 180.0, 900.0})
            for (double k : {-2.0, -0.5, 0.0, 1.0, 4.0}) {
                const double x = df + ncp + k * std::sqrt(2 * (df + 2 * ncp));
                if (x <= 0) continue;
                EXPECT_NEAR(SEM::noncentralChiSquareCDF(x, df, ncp), forwardPoissonSum(x, df, ncp), 1e-11)
                    << x << " " << df << " " << ncp;
            }
    // Beyond ncp of about 1,490 the forward sum reads 0 at the centre of the distribution.
    EXPECT_EQ(forwardPoissonSum(3010, 10, 3000), 0.0);
    EXPECT_NEAR(SEM::noncentralChiSquareCDF(3010, 10, 3000), 0.5, 0.05);
}

TEST(SEMFitIndices, NoncentralChiSquareEdgeCases) {
    EXPECT_EQ(SEM::noncentralChiSquareCDF(0, 3, 2), 0.0);
    EXPECT_EQ(SEM::noncentralChiSquareCDF(-1, 3, 2), 0.0);
    EXPECT_EQ(SEM::noncentralChiSquareCDF(kNaN, 3, 2), 0.0);
    EXPECT_TRUE(std::isnan(SEM::noncentralChiSquareCDF(1, kNaN, 2)));
    EXPECT_TRUE(std::isnan(SEM::noncentralChiSquareCDF(1, 3, kNaN)));
    EXPECT_EQ(SEM::noncentralChiSquareCDF(kInf, 3, 2), 1.0);
    EXPECT_EQ(SEM::noncentralChiSquareCDF(5, 3, kInf), 0.0);
    // ncp <= 0 is the central distribution; no degrees of freedom give 0 there.
    EXPECT_NEAR(SEM::noncentralChiSquareCDF(5, 3, 0), 0.82820285570326679, 1e-14);
    EXPECT_EQ(SEM::noncentralChiSquareCDF(5, 3, -4), SEM::noncentralChiSquareCDF(5, 3, 0));
    EXPECT_EQ(SEM::noncentralChiSquareCDF(5, 0, 0), 0.0);
    // Far beyond the limit of the exact sum the approximation joins it smoothly.
    for (double k : {-2.0, 0.0, 2.5}) {
        const double ncp = 2e7, df = 30;
        const double x = df + ncp + k * std::sqrt(2 * (df + 2 * ncp));
        EXPECT_NEAR(SEM::noncentralChiSquareCDF(x, df, ncp * (1 - 1e-12)),
                    SEM::noncentralChiSquareCDF(x, df, ncp * (1 + 1e-12)), 1e-6)
            << k;
    }
    EXPECT_NEAR(SEM::noncentralChiSquareCDF(1e15, 10, 1e15), 0.5, 1e-6);
}

TEST(SEMFitIndices, RMSEAIntervalEqualsLavaans) {
    for (const IntervalReference& ref : kIntervalReferences) {
        SCOPED_TRACE(ref.chiSquare);
        const double scale = ref.n * ref.df;
        EXPECT_NEAR(std::sqrt(SEM::ncpForTail(0.95, ref.chiSquare, ref.df) / scale), ref.lower, 1e-6);
        EXPECT_NEAR(std::sqrt(SEM::ncpForTail(0.05, ref.chiSquare, ref.df) / scale), ref.upper, 1e-6);
    }
    // Below the central tail the noncentrality is 0.
    EXPECT_EQ(SEM::ncpForTail(0.95, 0.5, 2), 0.0);
    // Each end solves its tail equation.
    const double lambda = SEM::ncpForTail(0.05, 40, 8);
    EXPECT_NEAR(SEM::noncentralChiSquareCDF(40, 8, lambda), 0.05, 1e-12);
}

TEST(SEMFitIndices, SRMRScalesResidualsByTheSampleStandardDeviations) {
    const std::vector<double> s = {4, 1, 1, 9};
    EXPECT_EQ(SEM::computeSRMR(s, s, 2), 0.0);
    // Residuals: diagonal 0.4/4 and 0, off-diagonal (1 - 0.4)/(2 * 3).
    const std::vector<double> sigma = {3.6, 0.4, 0.4, 9};
    EXPECT_NEAR(SEM::computeSRMR(s, sigma, 2), std::sqrt((0.01 + 0.01 + 0) / 3), 1e-15);
    // A pair without variance is left out of the mean.
    const std::vector<double> withZero = {4, 0, 0, 0};
    EXPECT_NEAR(SEM::computeSRMR(withZero, std::vector<double>{3, 0, 0, 5}, 2), 0.25, 1e-15);
    EXPECT_EQ(SEM::computeSRMR({}, {}, 0), 0.0);
    EXPECT_EQ(SEM::computeSRMR(std::vector<double>{0}, std::vector<double>{1}, 1), 0.0);
}

TEST(SEMFitIndices, SaturatedModelsHaveNoInterval) {
    const std::vector<double> s = {2, 0.5, 0.5, 1};
    const SEMFitIndices fit = SEM::fitIndices(0, 0, 100, s, s, 2);
    EXPECT_EQ(fit.chiSquare, 0.0);
    EXPECT_EQ(fit.pValue, 1.0);
    EXPECT_EQ(fit.cfi, 1.0);
    EXPECT_EQ(fit.tli, 1.0);
    EXPECT_EQ(fit.rmsea, 0.0);
    EXPECT_FALSE(fit.rmseaLower || fit.rmseaUpper);
    EXPECT_EQ(fit.srmr, 0.0);
    // A negative discrepancy counts as 0.
    EXPECT_EQ(SEM::fitIndices(-1e-9, 1, 100, s, s, 2).chiSquare, 0.0);
}
}  // namespace sem_fit_indices_tests
