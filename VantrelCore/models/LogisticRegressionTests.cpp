/*
 * Fits binary logistic regression on listwise-complete rows and reports Wald coefficients,
 * likelihoods and readiness issues. Every public entry ends in fitModel: the numeric forms pass
 * straight through, the text form codes its two labels as 0 and 1 and calls the optional-value
 * form, and the detail form supplies its own information function for the covariance. fitModel
 * selects complete cases, checks the outcome coding, the case count and that both levels occur,
 * and then runs IRLS with the logit link. A failed fit or singular information becomes a blocked
 * result with one sentence; otherwise the log-likelihood comes from the scaled-design linear
 * predictor and the coefficients from WaldInference.
 */
#include "VantrelCore/models/LogisticRegressionTests.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/WaldInference.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::LogisticRegressionTests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Columns = std::span<const std::vector<std::optional<double>>>;

// Keeps the counts and iterations already set, but clears the coefficients, sets every likelihood
// figure to NaN, and replaces any issues with the single blocking sentence.
LogisticRegressionResult blocked(LogisticRegressionResult result, std::string sentence) {
    result.coefficients.clear();
    result.logLikelihood = result.nullLogLikelihood = result.residualDeviance = result.nullDeviance = kNaN;
    result.mcFaddenR2 = kNaN;
    result.converged = false;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(sentence)}};
    return result;
}

template <typename Column, typename Value>
std::optional<LogisticRegressionResult> fitModel(std::span<const Column> predictors,
                                                 std::span<const std::string> names, std::span<const Value> outcome,
                                                 double confidenceLevel,
                                                 const IRLS::VectorFunction* informationAtEstimates) {
    // Mismatched shapes give no result at all rather than a blocked one.
    if (!CompleteCases::shapesAgree(predictors, names.size(), outcome.size())) return std::nullopt;
    const auto p = static_cast<std::int64_t>(predictors.size());
    // One coefficient per predictor plus the intercept.
    const std::int64_t c = p + 1;
    const CompleteCases::Selection cases = CompleteCases::select(
        predictors, outcome, true, [&](std::size_t row) { return CompleteCases::present(outcome[row]); });
    const std::int64_t n = cases.count();

    LogisticRegressionResult result;
    result.n = n;
    result.predictorCount = p;
    result.readiness.minimumRequired = "a converged fit with both outcome levels present, ideally 10+ events per "
                                       "predictor";
    result.readiness.totalRows = static_cast<std::int64_t>(outcome.size());
    result.readiness.validCases = n;

    std::vector<double> y;
    y.reserve(cases.rows.size());
    for (const std::size_t row : cases.rows) y.push_back(CompleteCases::valueOf(outcome[row]));
    // This check runs before the case count, so a miscoded outcome is reported as such even on a
    // tiny sample.
    if (std::any_of(y.begin(), y.end(), [](double v) { return v != 0 && v != 1; }))
        return blocked(std::move(result), "The outcome is not coded 0/1. Binary logistic regression needs a "
                                          "two-level outcome mapped to 0 and 1.");
    // There must be strictly more cases than coefficients: with 2 predictors, c = 3, so n must be
    // at least 4.
    if (n <= c)
        return blocked(std::move(result), "There are not enough complete cases (" + numtext::integer(n) +
                                              ") to estimate " + numtext::integer(c) + " coefficient(s).");
    // After the coding check every value is 0 or 1, so counting exact 1.0 gives the events.
    const auto events = static_cast<std::int64_t>(std::count(y.begin(), y.end(), 1.0));
    if (events == 0 || events == n)
        return blocked(std::move(result), "The outcome has only one level present (events: " +
                                              numtext::integer(events) + ", non-events: " +
                                              numtext::integer(n - events) +
                                              "). Both 0 and 1 must occur to fit a logistic model.");
    result.events = events;

    // At most 100 iterations; the tolerance of 1e-10 bounds the step of the scaled coefficients.
    IRLS::FitWithCovariance solved = IRLS::fitWithCovariance(cases.design, n, c, y, IRLS::GLMLink::logit, 100, 1e-10);
    const OptimizerResult& fit = solved.fit;
    result.iterations = fit.iterations;
    if (!fit.converged) {
        // Separation drives fitted probabilities to 0 or 1, whichever way the solver stopped.
        const bool separated = IRLS::reachesBoundary(cases.design, n, c, fit.estimates, IRLS::GLMLink::logit);
        // The sentence follows the failure class WaldInference derives from the stop reason and
        // the separation flag.
        return blocked(std::move(result), detail::failureSentence(WaldInference::failureOf(fit, separated)));
    }
    const std::vector<double>& b = fit.estimates;

    // The detail hook's information is inverted here on the design's own scale; otherwise the
    // covariance IRLS formed on the scaled design is moved in.
    const auto covariance =
        informationAtEstimates ? LinearAlgebra::invert((*informationAtEstimates)(b), c) : std::move(solved.covariance);
    // A converged fit can still block here; iterations and counts stay filled.
    if (!covariance)
        return blocked(std::move(result), "The information matrix is singular at the fitted estimates, so standard "
                                          "errors cannot be computed. Check for separation or redundant predictors.");

    const std::vector<double>& eta = solved.linearPredictor;
    double logLikelihood = 0;
    for (std::size_t r = 0; r < eta.size(); ++r) {
        // Clamping keeps both logs finite: a probability that rounds to exactly 0 or 1 would give
        // 0 times log(0), which is NaN.
        const double q = std::clamp(1 / (1 + std::exp(-eta[r])), 1e-15, 0.999999999999999);
        logLikelihood += y[r] * std::log(q) + (1 - y[r]) * std::log(1 - q);
    }
    const auto e = static_cast<double>(events);
    const auto total = static_cast<double>(n);
    // The intercept-only model gives every row the event rate e/n: 30 events in 100 cases give 30
    // ln 0.3 + 70 ln 0.7, about -61.09.
    const double nullLogLikelihood = e * std::log(e / total) + (total - e) * std::log(1 - e / total);
    result.logLikelihood = logLikelihood;
    result.nullLogLikelihood = nullLogLikelihood;
    result.residualDeviance = -2 * logLikelihood;
    result.nullDeviance = -2 * nullLogLikelihood;
    // The checks above keep 0 < events < n, so nullLogLikelihood is negative; the NaN branch only
    // guards the division.
    result.mcFaddenR2 = nullLogLikelihood == 0 ? kNaN : 1 - logLikelihood / nullLogLikelihood;
    result.converged = true;

    // The critical z for every interval comes from the tail probability 1 - confidenceLevel.
    const double zCritical = MathDistributions::normalCritical(1 - confidenceLevel);
    using Record = LogisticCoefficient;
    // The template also fills the three odds-ratio members named here for each record, in the
    // order of b: intercept first, then predictors in name order.
    result.coefficients =
        WaldInference::exponentiatedCoefficients<Record, &Record::oddsRatio, &Record::oddsRatioLowerBound,
                                                 &Record::oddsRatioUpperBound>(b, *covariance, names, zCritical);

    std::vector<AnalysisReadinessIssue>& issues = result.readiness.issues;
    // The events-per-predictor rule counts the rarer class: 40 events in 200 cases with 5
    // predictors gives 8 per predictor, below 10, so a caution is added.
    const std::int64_t rarer = std::min(events, n - events);
    if (static_cast<double>(rarer) / static_cast<double>(p) < 10)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "There are fewer than 10 events per predictor (" + numtext::integer(rarer) +
                              " in the rarer outcome class, " + numtext::integer(p) +
                              " predictor(s)). Logistic estimates may be biased and unstable; treat this as "
                              "exploratory."});
    // Dropped rows are all outcome rows minus the complete cases.
    CompleteCases::addDroppedRowIssues(issues, static_cast<std::int64_t>(outcome.size()) - n, cases.infiniteRows);
    // The status is derived from the issues collected above.
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    return result;
}

} // namespace

std::optional<LogisticRegressionResult> binaryLogistic(Columns predictors, std::span<const std::string> predictorNames,
                                                       std::span<const std::optional<double>> outcome,
                                                       double confidenceLevel) {
    // nullptr means the covariance from IRLS is used.
    return fitModel(predictors, predictorNames, outcome, confidenceLevel, nullptr);
}

std::optional<LogisticRegressionResult> binaryLogistic(std::span<const std::vector<double>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const double> outcome, double confidenceLevel) {
    return fitModel(predictors, predictorNames, outcome, confidenceLevel, nullptr);
}

// Labels are compared after NFC, so canonically equivalent spellings count as one label.
std::optional<LogisticRegressionResult> binaryLogistic(Columns predictors, std::span<const std::string> predictorNames,
                                                       std::span<const std::optional<std::string>> outcomeLabels,
                                                       const std::optional<std::string>& positiveLabel,
                                                       double confidenceLevel) {
    std::vector<std::string> labels; // NFC forms, distinct
    std::vector<std::optional<std::string>> canonical;
    canonical.reserve(outcomeLabels.size());
    for (const std::optional<std::string>& label : outcomeLabels) {
        if (!label) {
            canonical.emplace_back();
            continue;
        }
        std::string form = text::nfc(*label);
        if (std::find(labels.begin(), labels.end(), form) == labels.end()) {
            // A third distinct label ends the call with no result straight away.
            if (labels.size() == 2) return std::nullopt; // a third label
            labels.push_back(form);
        }
        canonical.emplace_back(std::move(form));
    }
    // No labels at all, or a single one, also gives no result rather than a blocked one.
    if (labels.size() != 2) return std::nullopt;
    // Sorting makes the default positive label independent of row order: with labels "no" and
    // "yes", "yes" sorts second and is coded 1.
    std::sort(labels.begin(), labels.end()); // UTF-8 byte order is code-point order
    std::string positive = labels[1];
    // A positiveLabel that matches neither label is ignored, and the default stays.
    if (positiveLabel)
        if (const std::string form = text::nfc(*positiveLabel); form == labels[0] || form == labels[1])
            positive = form;
    std::vector<std::optional<double>> coded;
    coded.reserve(canonical.size());
    for (const std::optional<std::string>& form : canonical)
        coded.push_back(form ? std::optional<double>(*form == positive ? 1.0 : 0.0) : std::nullopt);
    return binaryLogistic(predictors, predictorNames, coded, confidenceLevel);
}

// Any value not matched by a case, nonFinite included, reaches the final sentence.
std::string detail::failureSentence(WaldInference::FitFailure failure) {
    switch (failure) {
    case WaldInference::FitFailure::diverged:
        return "The data are (quasi) perfectly separated, so the maximum likelihood estimates diverge to infinity. "
               "Logistic coefficients cannot be estimated. This often happens when a predictor perfectly predicts "
               "the outcome.";
    case WaldInference::FitFailure::iterationLimit:
        return "The fit did not converge within the iteration budget. The estimates are not reliable; this often "
               "signals separation or near-collinear predictors.";
    case WaldInference::FitFailure::singularHessian:
        return "The information matrix is singular, so unique coefficients cannot be estimated. Remove or combine "
               "redundant predictors, or check for separation.";
    case WaldInference::FitFailure::nonFinite: break;
    }
    return "The fit produced non-finite values and could not converge. Check the data for extreme values or "
           "separation.";
}

std::optional<LogisticRegressionResult> detail::binaryLogistic(Columns predictors,
                                                               std::span<const std::string> predictorNames,
                                                               std::span<const std::optional<double>> outcome,
                                                               double confidenceLevel,
                                                               const IRLS::VectorFunction& informationAtEstimates) {
    // Only the address of the caller's function is passed, and it is used during this call only.
    return fitModel(predictors, predictorNames, outcome, confidenceLevel, &informationAtEstimates);
}

} // namespace vantrel::LogisticRegressionTests
