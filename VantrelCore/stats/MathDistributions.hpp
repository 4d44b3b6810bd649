#pragma once

// Distribution functions behind every p-value and critical value of the engine:
// chi-square, F and Student t tails, the t distribution function and critical
// value, and the studentized range distribution (Tukey / Games-Howell).
//
// All functions are pure, thread-safe and never throw. Invalid arguments give a
// quiet NaN; callers test results with std::isfinite.

#include <memory>

namespace vantrel::MathDistributions {

// P(chi2_df >= x). NaN when x < 0, df <= 0 or either is NaN.
double chiSquareRightTailPValue(double x, double df) noexcept;

// P(F_{df1,df2} >= f). NaN when df1 <= 0, df2 <= 0, f < 0 or any is NaN.
// df2 = +inf gives the chi-square tail of f * df1 with df1 degrees of freedom.
double fRightTailPValue(double f, double df1, double df2) noexcept;

// Two-sided P(|T_df| >= |t|). NaN when df <= 0 or t or df is NaN; df = +inf uses
// the normal distribution.
double studentTPValue(double t, double df) noexcept;

// P(T_df <= t); df must be positive (not checked). Not clamped.
double studentTCDF(double t, double df) noexcept;

// The t > 0 with P(|T_df| >= t) = twoTailedAlpha. NaN unless 0 < alpha < 1 and df > 0
// (and for a value beyond 1e300, possible only with df far below 1).
double studentTCritical(double twoTailedAlpha, double df) noexcept;

// Two-sided standard normal probability of z, min(2 (1 - Phi(|z|)), 1), taken
// from the upper tail directly so a large |z| keeps its precision. NaN when z
// is not finite (the Wald tests of the models report no p for such a z).
double normalTwoSidedPValue(double z) noexcept;

// The z > 0 with a two-sided standard normal tail of twoTailedAlpha, by 200
// bisection halvings of [0, 40] (the models' Wald intervals). NaN unless
// 0 < alpha < 1.
double normalCritical(double twoTailedAlpha) noexcept;

// Distribution function of the range of k independent standard normals
// (studentized range with infinite df).
double standardRangeCDF(double q, int k) noexcept;

// P(Q_{k,df} <= q). NaN when k < 2, df < 2 or df is NaN.
double studentizedRangeCDF(double q, int k, double df) noexcept;

// The q with studentizedRangeCDF(q, k, df) = p, to within 1e-12 of q. NaN unless
// 0 < p < 1, k >= 2, df >= 2, and NaN for a p so close to 0 or 1 that the quantile
// cannot be bracketed in [1e-8, 1e6].
double studentizedRangeQuantile(double p, int k, double df) noexcept;

// ln Gamma(x) by the platform's re-entrant lgamma_r (no global sign), for the
// exact tests and integrals that sum log factorials.
double logGamma(double x) noexcept;

// studentizedRangeQuantile for one k at many df (Games-Howell needs one per
// pair), with the work that depends on k alone done once, on construction.
// Immutable afterwards: one instance may serve several threads at once.
class StudentizedRangeQuantiles {
public:
    explicit StudentizedRangeQuantiles(int k);
    ~StudentizedRangeQuantiles();
    StudentizedRangeQuantiles(const StudentizedRangeQuantiles&) = delete;
    StudentizedRangeQuantiles& operator=(const StudentizedRangeQuantiles&) = delete;

    // Equals studentizedRangeQuantile(p, k, df).
    double quantile(double p, double df) const noexcept;

private:
    struct Table;
    int k_;
    std::unique_ptr<const Table> table_; // absent for k < 2
};

// Special functions used by the operations above. Not part of the public
// interface; declared here so tests can check them directly.
namespace detail {

// Log-gamma by the Lanczos approximation (g = 7, nine coefficients), with reflection below 0.5.
double logGamma(double x) noexcept;
// Lower regularized incomplete gamma P(a, x) by its series.
double gammaSeriesP(double a, double x) noexcept;
// Upper regularized incomplete gamma Q(a, x) by its continued fraction.
double gammaContinuedFractionQ(double a, double x) noexcept;
// Regularized incomplete beta I_x(a, b).
double regularizedIncompleteBeta(double a, double b, double x) noexcept;
// Continued fraction of the incomplete beta (modified Lentz).
double betaContinuedFraction(double a, double b, double x) noexcept;

} // namespace detail

} // namespace vantrel::MathDistributions
