/*
 * Computes each Bayes factor as the log of one integral over x = ln g. The integrand is the
 * alternative's likelihood ratio times an inverse-gamma prior on g, and logIntegral evaluates it.
 * Only the t test then subtracts the null's log likelihood. PriorTerms supplies the shared prior
 * part. resultOf turns the log into a Result and drops an absent or non-finite log. The chi-square
 * approximation and the evidence label need no integral.
 */
#include "VantrelCore/models/BayesFactors.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"

namespace vantrel {
namespace {

// ln of the inverse-gamma(1/2, s) prior density at g = e^x, plus the Jacobian x.
struct PriorTerms {
    double halfLogScale;
    double logGammaHalf = MathDistributions::logGamma(0.5);
    double scale;

    explicit PriorTerms(double s) : halfLogScale(0.5 * std::log(s)), scale(s) {}
    // ln[s^½ / Γ(½) · g^(-3/2) · e^(-s/g)] with g = e^x, plus x for dg = e^x dx, so integrating
    // over x equals integrating over g.
    double operator()(double x) const { return x + halfLogScale - logGammaHalf - 1.5 * x - scale / std::exp(x); }
};

std::optional<BayesFactors::Result> resultOf(std::optional<double> logBF, double rscale) {
    if (!logBF || !std::isfinite(*logBF)) return std::nullopt;
    return BayesFactors::Result{std::exp(*logBF), *logBF, rscale};
}

} // namespace

std::optional<BayesFactors::Result> BayesFactors::jzsTTest(double t, std::int64_t n1, std::optional<std::int64_t> n2,
                                                           double rscale) {
    if (!std::isfinite(t) || n1 < 2 || n2 == 1) return std::nullopt;
    // An n2 of 0 or below behaves like an absent one and gives the one-sample form. For example,
    // n1 = 10 and n2 = 15 give N = 150 / 25 = 6 and nu = 23.
    const bool twoSample = n2 && *n2 >= 2;
    const auto a = static_cast<double>(n1);
    const double N = twoSample ? a * static_cast<double>(*n2) / (a + static_cast<double>(*n2)) : a;
    const double nu = twoSample ? a + static_cast<double>(*n2) - 2 : a - 1;
    const PriorTerms prior(rscale * rscale / 2);
    const auto L = [&](double x) {
        const double g = std::exp(x);
        return prior(x) - 0.5 * std::log1p(N * g) - (nu + 1) / 2 * std::log1p(t * t / (nu * (1 + N * g)));
    };
    const auto integral = logIntegral(L);
    if (!integral) return std::nullopt;
    // Adding (nu + 1)/2 · ln(1 + t²/nu) divides by the null's likelihood (1 + t²/nu)^(-(nu+1)/2).
    return resultOf(*integral + (nu + 1) / 2 * std::log1p(t * t / nu), rscale);
}

std::optional<BayesFactors::Result> BayesFactors::correlationBF(double r, std::int64_t n) {
    if (!std::isfinite(r) || !(std::abs(r) < 1)) return std::nullopt;
    return gPriorLinearModel(n, 1, r * r, 0.3535533905932738);
}

std::optional<BayesFactors::Result> BayesFactors::oneWayAnovaBF(double F, std::int64_t groups, std::int64_t perGroupN,
                                                                double rscale) {
    if (!std::isfinite(F) || F < 0 || groups < 2 || perGroupN < 2) return std::nullopt;
    const auto K = static_cast<double>(groups);
    const auto n = static_cast<double>(perGroupN);
    const double N = K * n;
    // c = 1 + F·df1/df2. For K = 3, n = 10 and F = 4, c = 1 + 8/27 ≈ 1.296.
    const double c = 1 + F * (K - 1) / (K * n - K);
    const PriorTerms prior(rscale * rscale / 2);
    const auto L = [&](double x) {
        const double g = std::exp(x);
        // Every term vanishes at g = 0, where the alternative reduces to the null, so no separate
        // null term is subtracted.
        return prior(x) - (K - 1) / 2 * std::log1p(n * g) - (N - 1) / 2 * (std::log1p(n * g / c) - std::log1p(n * g));
    };
    return resultOf(logIntegral(L), rscale);
}

std::optional<BayesFactors::Result> BayesFactors::gPriorLinearModel(std::int64_t n, std::int64_t p, double r2,
                                                                    double rscale) {
    // p must leave at least one residual degree of freedom, and R² must lie in [0, 1); a NaN fails
    // both r2 tests.
    if (p < 1 || p >= n - 1 || !(r2 >= 0) || !(r2 < 1)) return std::nullopt;
    const auto nd = static_cast<double>(n);
    const auto pd = static_cast<double>(p);
    const PriorTerms prior(rscale * rscale * nd / 2);
    const auto L = [&](double x) {
        const double g = std::exp(x);
        // (1+g)^((n-p-1)/2) · (1+(1-R²)g)^(-(n-1)/2) in logs, equal to 1 at g = 0.
        return prior(x) + 0.5 * ((nd - pd - 1) * std::log1p(g) - (nd - 1) * std::log1p((1 - r2) * g));
    };
    return resultOf(logIntegral(L), rscale);
}

std::optional<BayesFactors::Result> BayesFactors::semApproximateBF(double chiSquare, std::int64_t degreesOfFreedom,
                                                                   std::int64_t n) {
    if (!std::isfinite(chiSquare) || chiSquare < 0 || degreesOfFreedom < 1 || n < 2) return std::nullopt;
    // For df = 2, n = 100 and chi-square 5: (2·ln 100 - 5)/2 ≈ 2.11, a factor near 8.2.
    const double logBF = (static_cast<double>(degreesOfFreedom) * std::log(static_cast<double>(n)) - chiSquare) / 2;
    return Result{std::exp(logBF), logBF, std::numeric_limits<double>::quiet_NaN()};
}

std::string BayesFactors::evidenceLabel(double bf10, const std::string& alternative, const std::string& null) {
    const bool forAlternative = bf10 >= 1;
    const double ratio = forAlternative ? bf10 : 1 / bf10;
    // A negative bf10 gives a negative ratio and NaN gives NaN, so both fail this test. A bf10 of
    // exactly 1 counts for the alternative, and 0.2 gives ratio 5, moderate evidence for the null.
    if (!(ratio >= 1)) return "no evidence either way"; // a negative or NaN factor
    const char* word = ratio < 3     ? "anecdotal"
                       : ratio < 10  ? "moderate"
                       : ratio < 30  ? "strong"
                       : ratio < 100 ? "very strong"
                                     : "extreme";
    return std::string(word) + " evidence for " + (forAlternative ? alternative : null);
}

} // namespace vantrel
