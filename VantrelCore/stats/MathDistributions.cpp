#include "VantrelCore/stats/MathDistributions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantrel::MathDistributions {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-300;
constexpr double kEps = 3e-14;

// The iterative helpers need about sqrt(a) steps near the centre of the
// distribution, so the limit grows with the shape parameter (a result that
// converges within 200 steps is unchanged). Bounded so huge arguments cannot hang.
int iterationLimit(double a) {
    if (!(a > 0)) return 200;
    const double grown = 200.0 + 10.0 * std::sqrt(a);
    return grown < 1e6 ? static_cast<int>(grown) : 1'000'000;
}

// Tail probabilities: NaN counts as missing in min(value, 1), then below 0 becomes 0.
double clampTail(double value) {
    double result = std::isnan(value) ? 1.0 : std::min(value, 1.0);
    return result < 0 ? 0.0 : result;
}

// Range probabilities: NaN or below 0 becomes 0, above 1 becomes 1.
double clampRange(double value) {
    if (std::isnan(value) || value < 0) return 0.0;
    return value > 1 ? 1.0 : value;
}

double normalCDF(double z) { return 0.5 * (1.0 + std::erf(z / std::sqrt(2.0))); }

// Thread-safe platform log-gamma (no global signgam).
double platformLogGamma(double x) {
    int sign = 0;
    return ::lgamma_r(x, &sign);
}

// 8-point Gauss-Legendre rule, nodes ascending.
constexpr std::array<double, 8> kGLNodes = {
    -0.9602898564975363, -0.7966664774136267, -0.525532409916329, -0.1834346424956498,
    0.1834346424956498,  0.525532409916329,   0.7966664774136267, 0.9602898564975363};
constexpr std::array<double, 8> kGLWeights = {
    0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.362683783378362,
    0.362683783378362,  0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

double lentzGuard(double v) { return std::abs(v) < kTiny ? kTiny : v; }

// Stirling-series remainder ln Gamma(x) - ((x - 0.5) ln x - x + ln sqrt(2 pi)), x >= 10.
double stirlingCorrection(double x) {
    const double r = 1 / x;
    const double r2 = r * r;
    return r * (1.0 / 12 + r2 * (-1.0 / 360 + r2 * (1.0 / 1260 + r2 * (-1.0 / 1680 +
                r2 * (1.0 / 1188 + r2 * (-691.0 / 360360 + r2 * (1.0 / 156)))))));
}

// ln B(a, b). With a large argument the three log-gammas are each huge and
// nearly cancel, so the difference is formed analytically there.
double logBeta(double a, double b) {
    const double p = std::min(a, b);
    const double q = std::max(a, b);
    if (p >= 10) {
        const double corr = stirlingCorrection(p) + stirlingCorrection(q) - stirlingCorrection(p + q);
        return -0.5 * std::log(q) + 0.918938533204672742 + corr + (p - 0.5) * std::log(p / (p + q)) +
               q * std::log1p(-p / (p + q));
    }
    if (q >= 10) {
        const double corr = stirlingCorrection(q) - stirlingCorrection(p + q);
        return detail::logGamma(p) + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-p / (p + q));
    }
    return detail::logGamma(a) + detail::logGamma(b) - detail::logGamma(a + b);
}

struct BetaPair {
    double lower; // I_x(a, b)
    double upper; // 1 - I_x(a, b), computed without cancellation where possible
};

// I_x(a, b) and its complement, with y = 1 - x passed in so callers that know
// the complement exactly (t and F tails) keep its precision.
BetaPair incompleteBeta(double a, double b, double x, double y) {
    if (x <= 0) return {0.0, 1.0};
    if (y <= 0) return {1.0, 0.0};
    // ln x and ln y from the smaller of the two, so a huge a or b times a
    // logarithm near zero keeps its precision.
    const double logX = x > 0.5 ? std::log1p(-y) : std::log(x);
    const double logY = y > 0.5 ? std::log1p(-x) : std::log(y);
    const double front = std::exp(a * logX + b * logY - logBeta(a, b));
    if (x < (a + 1) / (a + b + 2)) {
        const double lower = front * detail::betaContinuedFraction(a, b, x) / a;
        return {lower, 1 - lower};
    }
    const double upper = front * detail::betaContinuedFraction(b, a, y) / b;
    return {1 - upper, upper};
}

// Beyond this many degrees of freedom the incomplete beta loses precision
// (x = df / (df + t^2) sits within rounding of 1), and the normal form below
// is accurate to about 1 / df^2.
constexpr double kLargeStudentDf = 4e5;

// P(T_df >= t) for large df: the normal tail at t (1 - 1/(4 df)) / sqrt(1 + t^2 / (2 df)).
double studentTUpperTailLargeDf(double t, double df) {
    const double v = 1 / (4 * df);
    const double z = std::abs(t) > 1 ? std::copysign((1 - v) / std::sqrt(1 / (t * t) + 2 * v), t)
                                     : t * (1 - v) / std::sqrt(1 + t * t * 2 * v);
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

// Upper tail P(T_df >= t) for t > 0, taken directly from the incomplete beta.
double studentTUpperTail(double t, double df) {
    if (df > kLargeStudentDf) return studentTUpperTailLargeDf(t, df);
    const double t2 = t * t;
    const double x = df / (df + t2);
    const double y = t2 / (df + t2);
    if (x <= 0) return 0.0;
    if (y <= 0) return 0.5;
    return incompleteBeta(df / 2, 0.5, x, y).lower / 2;
}

} // namespace

namespace detail {

double logGamma(double x) noexcept {
    static constexpr std::array<double, 9> c = {
        0.99999999999980993,  676.5203681218851,     -1259.1392167224028,
        771.32342877765313,   -176.61502916214059,   12.507343278686905,
        -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7};
    if (x < 0.5) return std::log(kPi) - std::log(std::sin(kPi * x)) - logGamma(1 - x);
    const double y = x - 1;
    const double t = y + 7.5;
    double s = c[0];
    for (int i = 1; i <= 8; ++i) s += c[static_cast<std::size_t>(i)] / (y + i);
    return (y + 0.5) * std::log(t) + 0.5 * std::log(2 * kPi) - t + std::log(s);
}

double gammaSeriesP(double a, double x) noexcept {
    double term = 1 / a;
    double sum = term;
    double ap = a;
    const int limit = iterationLimit(a);
    for (int i = 0; i < limit; ++i) {
        ap += 1;
        term *= x / ap;
        sum += term;
        if (std::abs(term) < std::abs(sum) * kEps) break;
    }
    return sum * std::exp(a * std::log(x) - x - logGamma(a));
}

double gammaContinuedFractionQ(double a, double x) noexcept {
    const double huge = 1 / kTiny;
    double b = x + 1 - a;
    double c = huge;
    double d = 1 / b;
    double h = d;
    const int limit = iterationLimit(a);
    for (int i = 1; i <= limit; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = 1 / lentzGuard(b + an * d);
        c = lentzGuard(b + an / c);
        const double del = d * c;
        h *= del;
        if (std::abs(del - 1) < kEps) break;
    }
    return h * std::exp(a * std::log(x) - x - logGamma(a));
}

double betaContinuedFraction(double a, double b, double x) noexcept {
    double c = 1;
    double d = 1 / lentzGuard(1 - (a + b) * x / (a + 1));
    double h = d;
    const int limit = iterationLimit(std::max(a, b));
    for (int m = 1; m <= limit; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a - 1 + m2) * (a + m2));
        d = 1 / lentzGuard(1 + aa * d);
        c = lentzGuard(1 + aa / c);
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1 + m2));
        d = 1 / lentzGuard(1 + aa * d);
        c = lentzGuard(1 + aa / c);
        const double del = d * c;
        h *= del;
        if (std::abs(del - 1) < kEps) break;
    }
    return h;
}

double regularizedIncompleteBeta(double a, double b, double x) noexcept {
    if (x <= 0) return 0.0;
    if (x >= 1) return 1.0;
    return incompleteBeta(a, b, x, 1 - x).lower;
}

} // namespace detail

double chiSquareRightTailPValue(double x, double df) noexcept {
    if (std::isnan(x) || std::isnan(df) || x < 0 || df <= 0) return kNaN;
    const double y = x / 2;
    const double a = df / 2;
    if (y <= 0) return 1.0;
    if (std::isinf(y)) return 0.0; // the series factor would be exp(inf - inf)
    // The continued fraction gives the upper tail itself; no 1 - (1 - Q) round trip.
    if (y < a + 1) return clampTail(1 - detail::gammaSeriesP(a, y));
    return clampTail(detail::gammaContinuedFractionQ(a, y));
}

double fRightTailPValue(double f, double df1, double df2) noexcept {
    if (std::isnan(f) || std::isnan(df1) || std::isnan(df2) || df1 <= 0 || df2 <= 0 || f < 0) return kNaN;
    if (std::isinf(f)) return 0.0;
    if (std::isinf(df2)) return chiSquareRightTailPValue(f * df1, df1);
    const double num = df1 * f;
    const double z = num / (num + df2);
    const double zc = df2 / (num + df2);
    return clampTail(incompleteBeta(df1 / 2, df2 / 2, z, zc).upper);
}

double studentTCDF(double t, double df) noexcept {
    if (t == 0) return 0.5;
    if (std::isinf(df) && df > 0) return normalCDF(t);
    if (df > kLargeStudentDf && !std::isinf(t))
        return t > 0 ? 1 - studentTUpperTailLargeDf(t, df) : studentTUpperTailLargeDf(-t, df);
    const double t2 = t * t;
    const double x = df / (df + t2);
    // 1 - x taken directly: at very large df, x rounds to 1 while the tail does not vanish.
    const double y = t2 / (df + t2);
    double i;
    if (x <= 0)
        i = 0;
    else if (y <= 0)
        i = 1;
    else
        i = incompleteBeta(df / 2, 0.5, x, y).lower;
    return t > 0 ? 1 - i / 2 : i / 2;
}

double studentTPValue(double t, double df) noexcept {
    if (std::isnan(df) || df <= 0 || std::isnan(t)) return kNaN;
    if (std::isinf(t)) return 0.0;
    const double at = std::abs(t);
    if (std::isinf(df)) return clampTail(2 * (1 - normalCDF(at)));
    if (at == 0) return 1.0;
    // 2 * (1 - CDF(|t|)), taken from the upper tail directly.
    return clampTail(2 * studentTUpperTail(at, df));
}

double studentTCritical(double twoTailedAlpha, double df) noexcept {
    const double alpha = twoTailedAlpha;
    if (std::isnan(alpha) || std::isnan(df) || alpha <= 0 || alpha >= 1 || df <= 0) return kNaN;
    const double target = 1 - alpha / 2;
    double lo = 0;
    double hi = 100;
    if (studentTCDF(hi, df) >= target) {
        for (int i = 0; i < 120; ++i) {
            const double mid = (lo + hi) / 2;
            if (studentTCDF(mid, df) < target)
                lo = mid;
            else
                hi = mid;
        }
        return (lo + hi) / 2;
    }
    // Beyond 100 (tiny alpha, few degrees of freedom): widen by doubling until the
    // upper tail falls to alpha/2, comparing tails so tiny alphas keep their precision.
    const double half = alpha / 2;
    lo = hi;
    hi *= 2;
    while (studentTUpperTail(hi, df) > half) {
        if (hi > 1e300) return kNaN;
        lo = hi;
        hi *= 2;
    }
    for (int i = 0; i < 120; ++i) {
        const double mid = (lo + hi) / 2;
        if (studentTUpperTail(mid, df) > half)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

namespace {

// Standard normal density and distribution function at the 128 fixed inner
// nodes of the range integral over [-8.5, 8.5].
struct RangeNodes {
    std::array<double, 128> z{};
    std::array<double, 128> weightedDensity{}; // GL weight x phi(z)
    std::array<double, 128> cdf{};
};

const RangeNodes& rangeNodes() {
    static const RangeNodes nodes = [] {
        RangeNodes n;
        constexpr double width = 1.0625;
        constexpr double half = 0.53125;
        const double invSqrt2Pi = 1 / std::sqrt(2 * kPi);
        for (int i = 0; i < 16; ++i) {
            const double centre = (i + 0.5) * width - 8.5;
            for (std::size_t j = 0; j < 8; ++j) {
                const std::size_t at = static_cast<std::size_t>(i) * 8 + j;
                const double z = centre + half * kGLNodes[j];
                n.z[at] = z;
                n.weightedDensity[at] = half * kGLWeights[j] * std::exp(-z * z / 2) * invSqrt2Pi;
                n.cdf[at] = normalCDF(z);
            }
        }
        return n;
    }();
    return nodes;
}

double rangeIntegral(double q, int k) {
    const RangeNodes& n = rangeNodes();
    double sum = 0;
    for (std::size_t i = 0; i < n.z.size(); ++i) {
        const double bracket = std::max(0.0, n.cdf[i] - normalCDF(n.z[i] - q));
        sum += n.weightedDensity[i] * std::pow(bracket, k - 1);
    }
    return clampRange(k * sum);
}

} // namespace

double standardRangeCDF(double q, int k) noexcept {
    if (k < 2) return q > 0 ? 1.0 : 0.0;
    if (q <= 0) return 0.0;
    return clampRange(rangeIntegral(q, k));
}

namespace {

// Integrand of the studentized range over the scale s: the density of
// s = sqrt(chi2_df / df) times the standard range probability at q s.
struct ScaleIntegrand {
    double q;
    int k;
    double df;
    double logConst;

    double operator()(double s) const {
        if (s <= 0) return 0.0;
        const double density = std::exp(logConst + (df - 1) * std::log(s) - df * s * s / 2);
        if (density == 0) return 0.0;
        const double qs = q * s;
        return density * (qs <= 0 ? 0.0 : rangeIntegral(qs, k));
    }
};

template <class F>
double gaussLegendre8(const F& f, double a, double b) {
    const double centre = (a + b) / 2;
    const double half = (b - a) / 2;
    double sum = 0;
    for (std::size_t j = 0; j < 8; ++j) sum += kGLWeights[j] * f(centre + half * kGLNodes[j]);
    return half * sum;
}

// Adaptive refinement of one panel: halve until the two halves agree with the
// whole to the tolerance. The budget bounds the total work of one call.
template <class F>
double adaptivePanel(const F& f, double a, double b, double whole, double tolerance, int depth, int& budget) {
    const double mid = (a + b) / 2;
    const double left = gaussLegendre8(f, a, mid);
    const double right = gaussLegendre8(f, mid, b);
    budget -= 2;
    const double both = left + right;
    if (std::abs(both - whole) <= tolerance || depth >= 30 || budget <= 0) return both;
    return adaptivePanel(f, a, mid, left, tolerance / 2, depth + 1, budget) +
           adaptivePanel(f, mid, b, right, tolerance / 2, depth + 1, budget);
}

} // namespace

double studentizedRangeCDF(double q, int k, double df) noexcept {
    if (k < 2 || std::isnan(df) || df < 2) return kNaN;
    if (q <= 0) return 0.0;
    if (std::isinf(q)) return 1.0;
    if (df > 25000) return standardRangeCDF(q, k);
    const ScaleIntegrand integrand{q, k, df,
                                   std::log(2.0) + (df / 2) * std::log(df / 2) - platformLogGamma(df / 2)};
    // Twenty panels over [0, 1 + 18 / sqrt(df)], each refined where the 8-point rule
    // is not yet accurate: the scale density narrows as df grows, and the range
    // probability rises steeply in s for large q.
    const double upper = 1 + 18 / std::sqrt(df);
    const double h = upper / 20;
    int budget = 4000;
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
        const double a = h * i;
        const double b = h * (i + 1);
        sum += adaptivePanel(integrand, a, b, gaussLegendre8(integrand, a, b), 1e-11, 0, budget);
    }
    return clampRange(sum);
}

double studentizedRangeQuantile(double p, int k, double df) noexcept {
    if (std::isnan(p) || std::isnan(df) || p <= 0 || p >= 1 || k < 2 || df < 2) return kNaN;
    double lo = 0.5;
    double hi = 15;
    // Widen the bracket until it holds the quantile; inside [0.5, 15] nothing changes.
    // The distribution function is computed numerically, so a p it cannot resolve
    // (extremely close to 0 or 1) gives NaN rather than a bracket end.
    if (studentizedRangeCDF(hi, k, df) < p) {
        do {
            if (hi > 1e6) return kNaN;
            lo = hi;
            hi *= 2;
        } while (studentizedRangeCDF(hi, k, df) < p);
    } else if (studentizedRangeCDF(lo, k, df) >= p) {
        do {
            if (lo < 1e-8) return kNaN;
            hi = lo;
            lo /= 2;
        } while (studentizedRangeCDF(lo, k, df) >= p);
    }
    for (int i = 0; i < 26; ++i) {
        const double mid = (lo + hi) / 2;
        if (studentizedRangeCDF(mid, k, df) < p)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

} // namespace vantrel::MathDistributions
