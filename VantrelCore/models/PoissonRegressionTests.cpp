/*
 * Fits a log-link Poisson regression and reports coefficients, fit statistics and readiness
 * issues. fitModel selects the complete rows, rejects outcomes that are not counts or have too few
 * cases, starts IRLS with the intercept at ln(mean), and once the fit converges it computes the
 * log-likelihood, deviance, dispersion, Wald coefficients with rate ratios, and cautions. Every
 * failure after the shape check goes through blocked, which keeps the counts already set but
 * clears the coefficients and statistics and leaves a single blocked issue. The three public
 * overloads all forward to fitModel. Only the detail form passes an information function, which
 * replaces the covariance that IRLS returns.
 */
#include "VantrelCore/models/PoissonRegressionTests.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/WaldInference.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::PoissonRegressionTests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Lower bound on a fitted mean. If exp(eta) underflows to 0, log(m) would otherwise be -infinity
// and the log-likelihood would stop being finite.
constexpr double kFloor = 1e-15;

using Columns = std::span<const std::vector<std::optional<double>>>;

// Maps each fit failure to the one sentence a blocked result shows. nonFinite, and any value the
// switch does not list, fall through to the final return.
std::string failureSentence(WaldInference::FitFailure failure) {
    switch (failure) {
    case WaldInference::FitFailure::diverged:
        return "The fit diverged (a linear combination of predictors drives the fitted rate to extremes). Poisson "
               "coefficients cannot be estimated.";
    case WaldInference::FitFailure::iterationLimit:
        return "The fit did not converge within the iteration budget. The estimates are not reliable; check for "
               "near-collinear predictors or extreme values.";
    case WaldInference::FitFailure::singularHessian:
        return "The information matrix is singular, so unique coefficients cannot be estimated. Remove or combine "
               "redundant predictors.";
    case WaldInference::FitFailure::nonFinite: break;
    }
    return "The fit produced non-finite values and could not converge. Check the data for extreme values.";
}

// Keeps n, predictorCount, the residual degrees of freedom, the iteration count and the row counts
// already stored. It clears the coefficients, sets the statistics to NaN and replaces any issues
// with this one blocked sentence.
PoissonRegressionResult blocked(PoissonRegressionResult result, std::string sentence) {
    result.coefficients.clear();
    result.logLikelihood = result.residualDeviance = result.dispersion = kNaN;
    result.converged = false;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.minimumRequired = "a converged fit on count data, ideally 10+ cases per predictor";
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(sentence)}};
    return result;
}

// True only for whole numbers of zero or more. For example, 3.0 passes, while 2.5 and -1 fail.
bool isCount(double y) { return y >= 0 && y == std::nearbyint(y); }

template <typename Column, typename Value>
std::optional<PoissonRegressionResult> fitModel(std::span<const Column> predictors, std::span<const std::string> names,
                                                std::span<const Value> outcome, double confidenceLevel,
                                                const IRLS::VectorFunction* informationAtEstimates) {
    // Mismatched shapes give no result at all, rather than a blocked one. c counts the
    // coefficients, including the intercept.
    if (!CompleteCases::shapesAgree(predictors, names.size(), outcome.size())) return std::nullopt;
    const auto p = static_cast<std::int64_t>(predictors.size());
    const std::int64_t c = p + 1;
    const CompleteCases::Selection cases = CompleteCases::select(
        predictors, outcome, true, [&](std::size_t row) { return CompleteCases::present(outcome[row]); });
    const std::int64_t n = cases.count();

    PoissonRegressionResult result;
    result.n = n;
    result.predictorCount = p;
    // Clamped at 0 for reporting. The n <= c check below means a fit that goes on always has n - c
    // >= 1.
    result.residualDegreesOfFreedom = std::max<std::int64_t>(n - c, 0);
    result.readiness.totalRows = static_cast<std::int64_t>(outcome.size());
    result.readiness.validCases = n;

    std::vector<double> y;
    y.reserve(cases.rows.size());
    for (const std::size_t row : cases.rows) y.push_back(CompleteCases::valueOf(outcome[row]));
    if (!std::all_of(y.begin(), y.end(), isCount))
        return blocked(std::move(result), "The outcome contains values that are not non-negative whole counts. "
                                          "Poisson regression needs a count outcome (0, 1, 2, ...).");
    // n must exceed c so that the dispersion divides by at least one degree of freedom. For
    // example, 3 cases with 2 predictors (c = 3) are blocked.
    if (n <= c)
        return blocked(std::move(result), "There are not enough complete cases (" + numtext::integer(n) +
                                              ") to estimate " + numtext::integer(c) + " coefficient(s).");

    // From zeros the intercept climbs towards ln(mean) by at most 1 per step,
    // which a large mean count does not survive; start it there instead.
    double mean = 0;
    for (const double v : y) mean += v;
    mean /= static_cast<double>(n);
    std::vector<double> start(static_cast<std::size_t>(c), 0.0);
    // For y = {0, 2, 4} the mean is 2, so the intercept starts at ln 2 ≈ 0.693. An all-zero
    // outcome has no logarithm and keeps every start at 0.
    if (mean > 0) start[0] = std::log(mean);

    IRLS::FitWithCovariance solved =
        IRLS::fitWithCovariance(cases.design, n, c, y, IRLS::GLMLink::log, 100, 1e-10, std::move(start));
    const OptimizerResult& fit = solved.fit;
    result.iterations = fit.iterations;
    if (!fit.converged) {
        // Divergence drives some fitted means to 0 while others stay positive;
        // an outcome of zeros only falls with its intercept and meets the
        // iteration budget instead.
        const bool diverged =
            mean > 0 && IRLS::reachesBoundary(cases.design, n, c, fit.estimates, IRLS::GLMLink::log);
        return blocked(std::move(result), failureSentence(WaldInference::failureOf(fit, diverged)));
    }
    const std::vector<double>& b = fit.estimates;

    // Either the inverse of the supplied information matrix evaluated at b, or the covariance
    // returned by IRLS. Both are empty when the matrix is singular.
    const auto covariance =
        informationAtEstimates ? LinearAlgebra::invert((*informationAtEstimates)(b), c) : std::move(solved.covariance);
    if (!covariance)
        return blocked(std::move(result), "The information matrix is singular at the fitted estimates, so standard "
                                          "errors cannot be computed. Check for redundant predictors.");

    const std::vector<double>& eta = solved.linearPredictor;
    double logLikelihood = 0;
    double deviance = 0;
    for (std::size_t r = 0; r < eta.size(); ++r) {
        const double m = std::max(std::exp(eta[r]), kFloor);
        int sign = 0;
        // lgamma_r(y + 1) is ln(y!), so this is the full Poisson log-likelihood rather than its
        // kernel. The sign it reports is unused.
        logLikelihood += y[r] * std::log(m) - m - lgamma_r(y[r] + 1, &sign);
        // The unit deviance term takes y ln(y/m) as 0 when y = 0. For example, y = 3 and m = 2
        // give 3 ln 1.5 - 1 ≈ 0.216, which is doubled below.
        deviance += (y[r] > 0 ? y[r] * std::log(y[r] / m) : 0.0) - (y[r] - m);
    }
    result.logLikelihood = logLikelihood;
    result.residualDeviance = 2 * deviance;
    result.dispersion = result.residualDeviance / static_cast<double>(n - c);
    result.converged = true;
    result.readiness.minimumRequired =
        "a converged fit on count data, ideally 10+ cases per predictor with no strong overdispersion";

    // The Wald intervals use the normal critical value for alpha = 1 - confidenceLevel.
    const double zCritical = MathDistributions::normalCritical(1 - confidenceLevel);
    using Record = PoissonCoefficient;
    // Fills estimate, standard error, z, p and bounds for each coefficient. Through these member
    // pointers it also fills the rate-ratio fields.
    result.coefficients =
        WaldInference::exponentiatedCoefficients<Record, &Record::rateRatio, &Record::rateRatioLowerBound,
                                                 &Record::rateRatioUpperBound>(b, *covariance, names, zCritical);

    std::vector<AnalysisReadinessIssue>& issues = result.readiness.issues;
    // For example, 25 cases on 3 predictors is about 8.3 per predictor, which adds this caution.
    if (static_cast<double>(n) / static_cast<double>(p) < 10)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "There are fewer than 10 cases per predictor (" + numtext::integer(n) + " cases, " +
                              numtext::integer(p) +
                              " predictor(s)). Estimates may be unstable; treat this as exploratory."});
    // Deviance per degree of freedom above 1.5 raises the overdispersion caution. The isfinite
    // test keeps a NaN or infinite value from triggering it.
    if (std::isfinite(result.dispersion) && result.dispersion > 1.5)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "The residual deviance per degree of freedom is " + numtext::fixed(result.dispersion, 2) +
                              ", which is well above 1. This signals overdispersion (the variance exceeds the mean). "
                              "Poisson standard errors are likely too small here; consider a negative binomial or "
                              "quasi-Poisson model."});
    CompleteCases::addDroppedRowIssues(issues, static_cast<std::int64_t>(outcome.size()) - n, cases.infiniteRows);
    // The overall status is derived from the cautions gathered above. A converged fit adds no
    // blocked issue here.
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    return result;
}

} // namespace

// Optional values: an absent outcome or predictor drops the row. No information function is
// passed.
std::optional<PoissonRegressionResult> poisson(Columns predictors, std::span<const std::string> predictorNames,
                                               std::span<const std::optional<double>> outcome,
                                               double confidenceLevel) {
    return fitModel(predictors, predictorNames, outcome, confidenceLevel, nullptr);
}

// Plain values. Rows are still screened by the same complete-case selection.
std::optional<PoissonRegressionResult> poisson(std::span<const std::vector<double>> predictors,
                                               std::span<const std::string> predictorNames,
                                               std::span<const double> outcome, double confidenceLevel) {
    return fitModel(predictors, predictorNames, outcome, confidenceLevel, nullptr);
}

// Same fit, but the covariance comes from inverting the caller's information matrix at the
// estimates.
std::optional<PoissonRegressionResult> detail::poisson(Columns predictors, std::span<const std::string> predictorNames,
                                                       std::span<const std::optional<double>> outcome,
                                                       double confidenceLevel,
                                                       const IRLS::VectorFunction& informationAtEstimates) {
    return fitModel(predictors, predictorNames, outcome, confidenceLevel, &informationAtEstimates);
}

} // namespace vantrel::PoissonRegressionTests
