#include "VantrelCore/multivariate/SEMFitIndices.hpp"

#include "VantrelCore/multivariate/SEMEstimation.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vantrel::StructuralEquationModel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLogSqrtTwoPi = 0.918938533204672741780329736406;
// Relative size of the neglected tails of the Poisson mixture.
constexpr double kTailTolerance = 1e-12;
// Above this ncp/2 the mixture is replaced by Sankaran's approximation.
constexpr double kExactMixtureLimit = 1e7;

double clampUnit(double value) {
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 1.0);
}

// Regularized lower incomplete gamma P(a, y): the series below a + 1, the
// continued fraction above.
double lowerGamma(double a, double y) {
    if (y < a + 1) return MathDistributions::detail::gammaSeriesP(a, y);
    return 1 - MathDistributions::detail::gammaContinuedFractionQ(a, y);
}

// ln Gamma(a + 1) - ((a + 1/2) ln a - a + ln sqrt(2 pi)).
double stirlingError(double a) {
    if (a <= 15) {
        int sign = 0;
        return ::lgamma_r(a + 1, &sign) - (a + 0.5) * std::log(a) + a - kLogSqrtTwoPi;
    }
    const double r = 1 / a;
    const double r2 = r * r;
    return r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680 - r2 / 1188))));
}

// a ln(a / y) + y - a without cancellation when a is near y.
double deviance(double a, double y) {
    if (std::abs(a - y) < 0.1 * (a + y)) {
        const double v = (a - y) / (a + y);
        double sum = (a - y) * v;
        double term = 2 * a * v;
        const double v2 = v * v;
        for (int j = 1; j < 1000; ++j) {
            term *= v2;
            const double next = sum + term / (2 * j + 1);
            if (next == sum) break;
            sum = next;
        }
        return sum;
    }
    return a * std::log(a / y) + y - a;
}

// ln(y^a e^-y / Gamma(a + 1)), a >= 0, y > 0, to full relative precision of
// the term itself (Loader's saddle-point form): the Poisson weight for a
// whole a, and the step of the incomplete-gamma recurrence
// P(a + 1, y) = P(a, y) - y^a e^-y / Gamma(a + 1) for any a.
double logPoissonTerm(double a, double y) {
    if (a == 0) return -y;
    return -stirlingError(a) - deviance(a, y) - 0.5 * std::log(2 * kPi * a);
}

double normalCDF(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Sankaran's (1963) normal approximation, for noncentralities whose mixture
// would take too many terms.
double sankaranCDF(double x, double df, double ncp) {
    const double mean = df + ncp;
    const double h = 1 - 2.0 / 3.0 * mean * (df + 3 * ncp) / ((df + 2 * ncp) * (df + 2 * ncp));
    const double p = (df + 2 * ncp) / (mean * mean);
    const double m = (h - 1) * (1 - 3 * h);
    const double z = (std::pow(x / mean, h) - (1 + h * p * (h - 1 - 0.5 * (2 - h) * m * p))) /
                     (h * std::sqrt(2 * p) * (1 + 0.5 * m * p));
    return clampUnit(normalCDF(z));
}

} // namespace

double noncentralChiSquareCDF(double x, double df, double ncp) noexcept {
    if (!(x > 0)) return 0;
    if (std::isnan(df) || std::isnan(ncp)) return kNaN;
    if (!(ncp > 0)) return df > 0 ? clampUnit(lowerGamma(df / 2, x / 2)) : 0;
    if (std::isinf(x)) return 1;
    if (std::isinf(ncp) || std::isinf(df)) return 0;
    const double c = ncp / 2;
    if (c > kExactMixtureLimit) return sankaranCDF(x, df, ncp);
    const double y = x / 2;

    // Terms whose df + 2i is not positive count as 0.
    const double first = df > 0 ? 0 : std::floor(-df / 2) + 1;
    const double centre = std::max(std::floor(c), first);
    const double maxSteps = 100 + 50 * std::sqrt(c + 1);

    const double centreShape = df / 2 + centre;
    const double centreP = clampUnit(lowerGamma(centreShape, y));
    const double centreStep = std::exp(logPoissonTerm(centreShape, y));
    const double centreWeight = std::exp(logPoissonTerm(centre, c));
    double sum = centreWeight * centreP;

    // Upward: P(a + 1) = P(a) - t(a), t(a + 1) = t(a) y / (a + 1).
    double weight = centreWeight, p = centreP, step = centreStep, shape = centreShape;
    for (double i = centre + 1; i - centre < maxSteps; ++i) {
        if (step == 0) step = std::exp(logPoissonTerm(shape, y));
        p = std::max(p - step, 0.0);
        step *= y / (shape + 1);
        shape += 1;
        weight *= c / i;
        const double term = weight * p;
        sum += term;
        // Later weights shrink at least by c / (i + 1) each, and P falls.
        const double ratio = c / (i + 1);
        if (weight == 0 || (ratio < 1 && term / (1 - ratio) <= kTailTolerance * sum)) break;
    }

    // Downward: t(a - 1) = t(a) a / y, P(a - 1) = P(a) + t(a - 1).
    weight = centreWeight, p = centreP, step = centreStep, shape = centreShape;
    for (double i = centre - 1; i >= first && centre - i < maxSteps; --i) {
        step = step == 0 ? std::exp(logPoissonTerm(shape - 1, y)) : step * shape / y;
        shape -= 1;
        p = std::min(p + step, 1.0);
        weight *= (i + 1) / c;
        sum += weight * p;
        // Earlier weights shrink at least by i / c each; P is at most 1.
        const double ratio = i / c;
        if (weight == 0 || (ratio < 1 && weight * ratio / (1 - ratio) <= kTailTolerance * sum)) break;
    }
    return clampUnit(sum);
}

double ncpForTail(double tail, double chiSquare, double df) noexcept {
    double hi = std::max(4 * chiSquare, 1.0);
    for (int doubling = 0; doubling < 60 && tail < noncentralChiSquareCDF(chiSquare, df, hi); ++doubling) hi *= 2;
    if (noncentralChiSquareCDF(chiSquare, df, 0) < tail) return 0;
    double lo = 0;
    for (int halving = 0; halving < 120; ++halving) {
        const double mid = (lo + hi) / 2;
        if (mid == lo || mid == hi) break; // the bracket cannot shrink further
        if (tail < noncentralChiSquareCDF(chiSquare, df, mid))
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

double computeSRMR(std::span<const double> sampleCov, std::span<const double> sigma, std::int64_t p) {
    if (p <= 0) return 0;
    const auto n = static_cast<std::size_t>(p);
    if (sampleCov.size() != n * n || sigma.size() != n * n) return kNaN;
    double sum = 0;
    std::int64_t pairs = 0;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t l = 0; l <= j; ++l) {
            const double scale = std::sqrt(sampleCov[j * n + j]) * std::sqrt(sampleCov[l * n + l]);
            if (!(scale > 0)) continue;
            const double r = sampleCov[j * n + l] / scale - sigma[j * n + l] / scale;
            sum += r * r;
            ++pairs;
        }
    return pairs == 0 ? 0 : std::sqrt(sum / static_cast<double>(pairs));
}

SEMFitIndices fitIndices(double discrepancy, std::int64_t df, std::int64_t n, std::span<const double> sampleCov,
                         std::span<const double> sigma, std::int64_t p) {
    SEMFitIndices fit;
    const double cases = static_cast<double>(n);
    const double dfValue = static_cast<double>(df);
    fit.degreesOfFreedom = df;
    fit.chiSquare = std::max(discrepancy * cases, 0.0);
    fit.pValue = df > 0 ? MathDistributions::chiSquareRightTailPValue(fit.chiSquare, dfValue) : 1;

    // Independence model: the diagonal D of S.
    const auto order = static_cast<std::size_t>(std::max<std::int64_t>(p, 0));
    std::vector<double> diagonal(order * order, 0.0);
    double traceSDInverse = 0;
    for (std::size_t i = 0; i < order; ++i) diagonal[i * order + i] = sampleCov[i * order + i];
    const auto dInverse = LinearAlgebra::invert(diagonal, p);
    const auto logDetD = logDeterminantSPD(diagonal, p);
    const auto logDetS = logDeterminantSPD(sampleCov, p);
    double baselineChiSquare = cases * kUnevaluable;
    if (dInverse && logDetD && logDetS) {
        for (std::size_t i = 0; i < order; ++i)
            for (std::size_t j = 0; j < order; ++j) traceSDInverse += sampleCov[i * order + j] * (*dInverse)[j * order + i];
        const double baseline = traceSDInverse + *logDetD - *logDetS - static_cast<double>(p);
        if (std::isfinite(baseline)) baselineChiSquare = std::max(baseline * cases, 0.0);
    }
    const double baselineDf = static_cast<double>(p) * static_cast<double>(p - 1) / 2;

    const double excess = std::max(fit.chiSquare - dfValue, 0.0);
    const double baselineExcess = baselineChiSquare - baselineDf;
    const double denominator = baselineExcess > 0 ? std::max(excess, baselineExcess) : excess;
    fit.cfi = clampUnit(denominator > 0 ? 1 - excess / denominator : 1.0);

    if (df > 0) {
        fit.rmsea = std::sqrt(excess / (cases * dfValue));
        const double baselineRatio = baselineChiSquare / baselineDf - 1;
        fit.tli = p * (p - 1) < 2 || baselineRatio == 0
                      ? 1.0
                      : (baselineChiSquare / baselineDf - fit.chiSquare / dfValue) / baselineRatio;
        if (std::isfinite(fit.chiSquare)) {
            fit.rmseaLower = std::sqrt(ncpForTail(0.95, fit.chiSquare, dfValue) / (cases * dfValue));
            fit.rmseaUpper = std::sqrt(ncpForTail(0.05, fit.chiSquare, dfValue) / (cases * dfValue));
        }
    } else {
        fit.rmsea = 0;
        fit.tli = 1;
    }
    fit.srmr = computeSRMR(sampleCov, sigma, p);
    return fit;
}

} // namespace vantrel::StructuralEquationModel
