#include "VantrelCore/stats/MathDistributions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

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

double logGamma(double x) noexcept {
    int sign = 0;
    return ::lgamma_r(x, &sign);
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

double normalTwoSidedPValue(double z) noexcept {
    if (!std::isfinite(z)) return kNaN;
    return clampTail(std::erfc(std::abs(z) / std::sqrt(2.0)));
}

double normalCritical(double twoTailedAlpha) noexcept {
    const double alpha = twoTailedAlpha;
    if (std::isnan(alpha) || alpha <= 0 || alpha >= 1) return kNaN;
    // Phi(mid) < 1 - alpha/2 tested as an upper tail above alpha/2, which keeps
    // a tiny alpha from rounding the target to 1.
    double lo = 0;
    double hi = 40;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (0.5 * std::erfc(mid / std::sqrt(2.0)) > alpha / 2)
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
// s = sqrt(chi2_df / df) times the standard range probability at q s, the
// latter from `range` (the range integral itself, or the table of a search).
template <class Range>
struct ScaleIntegrand {
    double q;
    double df;
    double logConst;
    const Range& range;

    double operator()(double s) const {
        if (s <= 0) return 0.0;
        const double density = std::exp(logConst + (df - 1) * std::log(s) - df * s * s / 2);
        if (density == 0) return 0.0;
        const double qs = q * s;
        return density * (qs <= 0 ? 0.0 : range(qs));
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

// The integral over the scale for 2 <= df <= 25000 (callers check): twenty
// panels over [0, 1 + 18 / sqrt(df)], each refined where the 8-point rule is
// not yet accurate: the scale density narrows as df grows, and the range
// probability rises steeply in s for large q.
template <class Range>
double scaleIntegral(double q, double df, const Range& range) {
    const ScaleIntegrand<Range> integrand{
        q, df, std::log(2.0) + (df / 2) * std::log(df / 2) - logGamma(df / 2), range};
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

} // namespace

double studentizedRangeCDF(double q, int k, double df) noexcept {
    if (k < 2 || std::isnan(df) || df < 2) return kNaN;
    if (q <= 0) return 0.0;
    if (std::isinf(q)) return 1.0;
    if (df > 25000) return standardRangeCDF(q, k);
    return scaleIntegral(q, df, [k](double x) { return rangeIntegral(x, k); });
}

namespace {

// The standard range probability R_k on [0, 16] as piecewise Chebyshev
// interpolants, built once for a number of groups from about 150 to 300 range
// integrals (an exact distribution function takes about 450); beyond 16 it is
// R_k(16), within 1e-15 of 1. Accurate to about 1e-8, so the scale integral
// over it places a quantile within about 1e-8 of the exact one, at a small part
// of the cost.
class RangeTable {
public:
    explicit RangeTable(int k) : k_(k) {
        fit(0.0, kEnd, 0);
        beyond_ = rangeIntegral(kEnd, k);
    }

    double operator()(double x) const {
        if (x >= kEnd) return beyond_;
        const auto panel = std::upper_bound(panels_.begin(), panels_.end(), x,
                                            [](double v, const Panel& p) { return v < p.end; });
        return clampRange(panel->value(x));
    }

private:
    static constexpr double kEnd = 16;
    static constexpr std::size_t kNodes = 10;

    struct Panel {
        double begin = 0;
        double end = 0;
        std::array<double, kNodes> coefficients{};

        double value(double x) const { // Clenshaw's sum of the Chebyshev series
            const double t = (2 * x - begin - end) / (end - begin);
            double next = 0, afterNext = 0;
            for (std::size_t j = kNodes - 1; j >= 1; --j) {
                const double current = 2 * t * next - afterNext + coefficients[j];
                afterNext = next;
                next = current;
            }
            return t * next - afterNext + coefficients[0] / 2;
        }
    };

    // Interpolates at the Chebyshev nodes of [a, b], halving the panel until the
    // last two coefficients are negligible.
    void fit(double a, double b, int depth) {
        std::array<double, kNodes> values{};
        for (std::size_t i = 0; i < kNodes; ++i) {
            const double t = std::cos(kPi * (static_cast<double>(i) + 0.5) / kNodes);
            values[i] = rangeIntegral((a + b) / 2 + (b - a) / 2 * t, k_);
        }
        Panel panel{a, b, {}};
        for (std::size_t j = 0; j < kNodes; ++j) {
            double sum = 0;
            for (std::size_t i = 0; i < kNodes; ++i)
                sum += values[i] * std::cos(kPi * static_cast<double>(j) * (static_cast<double>(i) + 0.5) / kNodes);
            panel.coefficients[j] = 2 * sum / kNodes;
        }
        const double tail = std::abs(panel.coefficients[kNodes - 1]) + std::abs(panel.coefficients[kNodes - 2]);
        if (tail < 1e-8 || depth >= 12) {
            panels_.push_back(panel);
            return;
        }
        fit(a, (a + b) / 2, depth + 1);
        fit((a + b) / 2, b, depth + 1);
    }

    int k_;
    std::vector<Panel> panels_; // in ascending order, covering [0, kEnd]
    double beyond_ = 1;
};

// A root of f in [a, b], where f(a) and f(b) differ in sign (Brent's method:
// inverse quadratic or secant steps inside the bracket, bisection when they
// stall), to within about relativeTolerance times the root.
template <class F>
double brentRoot(const F& f, double a, double b, double fa, double fb, double relativeTolerance) {
    if (fa == 0) return a;
    if (fb == 0) return b;
    double c = a, fc = fa, d = b - a, e = d;
    for (int iteration = 0; iteration < 200; ++iteration) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tolerance = 2 * std::numeric_limits<double>::epsilon() * std::abs(b) +
                                 relativeTolerance * std::abs(b) / 2;
        const double middle = (c - b) / 2;
        if (std::abs(middle) <= tolerance || fb == 0) return b;
        if (std::abs(e) >= tolerance && std::abs(fa) > std::abs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2 * middle * s;
                q = 1 - s;
            } else {
                const double r = fb / fc;
                const double t = fa / fc;
                p = s * (2 * middle * t * (t - r) - (b - a) * (r - 1));
                q = (t - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            p = std::abs(p);
            if (2 * p < std::min(3 * middle * q - std::abs(tolerance * q), std::abs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = middle;
                e = d;
            }
        } else {
            d = middle;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::abs(d) > tolerance ? d : (middle > 0 ? tolerance : -tolerance);
        fb = f(b);
    }
    return b;
}

// The q in [1e-8, 1e6] where `cdf` reaches p: the bracket starts at [0.5, 15]
// and is widened by doubling or halving; then Brent's method to the relative
// tolerance. NaN when a p that close to 0 or 1 cannot be bracketed.
template <class F>
double rangeQuantile(const F& cdf, double p, double relativeTolerance) {
    double lo = 0.5, hi = 15;
    double flo = cdf(lo) - p, fhi = cdf(hi) - p;
    while (fhi < 0) {
        if (hi > 1e6) return kNaN;
        lo = hi;
        flo = fhi;
        hi *= 2;
        fhi = cdf(hi) - p;
    }
    while (flo >= 0) {
        if (lo < 1e-8) return kNaN;
        hi = lo;
        fhi = flo;
        lo /= 2;
        flo = cdf(lo) - p;
    }
    return brentRoot([&](double q) { return cdf(q) - p; }, lo, hi, flo, fhi, relativeTolerance);
}

// Where a search ends: within 1e-12 of the quantile, well inside the
// resolution of the distribution function (its integral is accurate to 1e-11).
constexpr double kQuantileTolerance = 1e-12;

} // namespace

// The range table behind StudentizedRangeQuantiles.
struct StudentizedRangeQuantiles::Table {
    explicit Table(int k) : range(k) {}
    RangeTable range;
};

StudentizedRangeQuantiles::StudentizedRangeQuantiles(int k) : k_(k) {
    if (k >= 2) table_ = std::make_unique<const Table>(k);
}

StudentizedRangeQuantiles::~StudentizedRangeQuantiles() = default;

double StudentizedRangeQuantiles::quantile(double p, double df) const noexcept {
    if (std::isnan(p) || std::isnan(df) || p <= 0 || p >= 1 || k_ < 2 || df < 2) return kNaN;
    const int k = k_;
    const auto cdf = [k, df](double q) { return studentizedRangeCDF(q, k, df); };
    // Beyond 25000 df the distribution function is one range integral: cheap enough to search directly.
    if (df > 25000) return rangeQuantile(cdf, p, kQuantileTolerance);

    // Each exact evaluation integrates the range probability at ~450 scales.
    // Over the table, the same integral is cheap: the quantile of that
    // approximate function is found first, and one exact evaluation corrects it
    // by a Newton step with the table's slope. The step is at most 1e-7 of q when
    // the table held (so the result stands within ~1e-13 of the exact quantile);
    // otherwise the exact function is searched from a bracket around the start.
    const RangeTable& table = table_->range;
    const auto approximate = [&table, df](double q) { return q <= 0 ? 0.0 : scaleIntegral(q, df, table); };
    const double start = rangeQuantile(approximate, p, 1e-10);
    if (std::isfinite(start)) {
        const double h = 1e-5 * start;
        const double slope = (approximate(start + h) - approximate(start - h)) / (2 * h);
        const double residual = cdf(start) - p;
        if (slope > 0 && std::isfinite(residual)) {
            const double step = residual / slope;
            if (std::abs(step) <= 1e-7 * start) return start - step;
            // Bracket the exact quantile from the start outwards.
            double near = start, farther = start - step;
            double fNear = residual, fFarther = cdf(farther) - p;
            for (int widening = 0; widening < 60 && (fNear < 0) == (fFarther < 0); ++widening) {
                const double reach = 2 * (farther - near);
                near = farther;
                fNear = fFarther;
                farther = std::clamp(near + reach, 1e-8, 1e6);
                if (farther == near) break;
                fFarther = cdf(farther) - p;
            }
            if ((fNear < 0) != (fFarther < 0))
                return brentRoot([&](double q) { return cdf(q) - p; }, near, farther, fNear, fFarther,
                                 kQuantileTolerance);
        }
    }
    return rangeQuantile(cdf, p, kQuantileTolerance);
}

double studentizedRangeQuantile(double p, int k, double df) noexcept {
    if (std::isnan(p) || std::isnan(df) || p <= 0 || p >= 1 || k < 2 || df < 2) return kNaN;
    // Above 25000 df no table is needed.
    if (df > 25000) return rangeQuantile([k, df](double q) { return studentizedRangeCDF(q, k, df); }, p,
                                         kQuantileTolerance);
    return StudentizedRangeQuantiles(k).quantile(p, df);
}

} // namespace vantrel::MathDistributions
