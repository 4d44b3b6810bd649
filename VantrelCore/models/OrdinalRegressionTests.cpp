/*
 * Fits the proportional-odds model. fitModel keeps the complete cases and maps the outcome codes
 * to dense level indices by sorted order. It standardizes the predictors, starts the thresholds at
 * the logits of the cumulative proportions, and runs Newton's method on OrdinalData's gradient and
 * numerical negative Hessian. After convergence it checks that the thresholds increase, inverts
 * the negative Hessian for the covariance, maps slopes and thresholds back to the original scale,
 * and attaches caution issues. Failures before the level count give no result. Later failures give
 * a blocked result with one sentence. The text overload turns labels into codes by NFC matching
 * before forwarding.
 */
#include "VantrelCore/models/OrdinalRegressionTests.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/CumulativeLogit.hpp"
#include "VantrelCore/models/IRLS.hpp"
#include "VantrelCore/models/WaldInference.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace vantrel::OrdinalRegressionTests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// More than this many distinct codes among the complete cases gives no result at all, not a
// blocked one.
constexpr std::size_t kMaximumLevels = 200;

using Columns = std::span<const std::vector<std::optional<double>>>;

double sigmoid(double t) { return 1 / (1 + std::exp(-t)); }

// The kept rows: level index of each, and the standardized predictors (n x p).
struct OrdinalData {
    // The kept rows. level holds each row's dense index 0..K-1, and centred holds the n x p
    // row-major standardized predictors.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t levels = 0; // K
    std::vector<std::size_t> level;
    std::vector<double> centred;

    // Gradient of the log-likelihood at [theta_0 ... theta_{K-2}, beta_1 ... beta_p].
    std::vector<double> gradient(std::span<const double> v) const {
        // The parameter layout is the K-1 thresholds first, then the p slopes. Each row's score is
        // added with weight 1.0.
        std::vector<double> g(levels - 1 + p, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            CumulativeLogit::addRowScore(v, levels, level[i], centred.data() + i * p, p, 1.0, g.data());
        return g;
    }

    std::vector<double> negativeHessian(std::span<const double> v) const {
        // The Hessian is built numerically from the gradient and recomputed on every call.
        return CumulativeLogit::negativeHessian(v, [this](std::span<const double> at) { return gradient(at); });
    }

    double logLikelihood(std::span<const double> v) const {
        const std::size_t cuts = levels - 1;
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double eta = 0;
            for (std::size_t j = 0; j < p; ++j) eta += v[cuts + j] * centred[i * p + j];
            const std::size_t a = level[i];
            // A row at level a has probability P(Y <= a) - P(Y <= a-1). The top level takes 1 as
            // its upper bound and level 0 takes 0 as its lower bound. With K = 3 and a = 0, this
            // is sigmoid(theta_0 - eta).
            const double upper = a + 1 < levels ? sigmoid(v[a] - eta) : 1.0;
            const double lower = a >= 1 ? sigmoid(v[a - 1] - eta) : 0.0;
            // The floor keeps the log finite when two thresholds coincide or rounding makes the
            // difference zero or negative.
            sum += std::log(std::max(upper - lower, 1e-300));
        }
        return sum;
    }
};

// Clears the fitted outputs and leaves exactly one blocking issue. n, the counts, iterations and
// totalRows set earlier are kept.
OrdinalRegressionResult blocked(OrdinalRegressionResult result, std::string sentence) {
    result.predictorEffects.clear();
    result.thresholds.clear();
    result.logLikelihood = kNaN;
    result.converged = false;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.usableGroups.reset();
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(sentence)}};
    return result;
}

std::string failureSentence(OptimizerResult::StopReason reason) {
    switch (reason) {
    case OptimizerResult::StopReason::iterationLimit:
        return "The fit did not converge within the iteration budget. The estimates are not reliable; this often "
               "signals separation or near-collinear predictors.";
    case OptimizerResult::StopReason::singularHessian:
        return "The information matrix is singular, so unique estimates cannot be found. Remove or combine redundant "
               "predictors, or check for outcome levels that a predictor separates perfectly.";
    // Any other stop reason falls through to the non-finite sentence.
    default: break;
    }
    return "The fit produced non-finite values and could not converge. Check the data for extreme values or "
           "separation.";
}

template <typename Column, typename Level>
std::optional<OrdinalRegressionResult> fitModel(std::span<const Column> predictors, std::span<const std::string> names,
                                                std::span<const Level> outcome,
                                                const std::optional<std::vector<std::string>>& levelLabels) {
    // A name count or column length that disagrees gives no result, not a blocked one.
    if (!CompleteCases::shapesAgree(predictors, names.size(), outcome.size())) return std::nullopt;
    // An int64_t outcome is never missing. An optional outcome must hold a value for the row to
    // count.
    const auto levelPresent = [&](std::size_t row) {
        if constexpr (std::is_same_v<Level, std::int64_t>) return true;
        else return outcome[row].has_value();
    };
    const CompleteCases::Selection cases = CompleteCases::select(predictors, outcome, false, levelPresent);
    const auto codeOf = [&](std::size_t row) -> std::int64_t {
        if constexpr (std::is_same_v<Level, std::int64_t>) return outcome[row];
        else return *outcome[row];
    };

    OrdinalData data;
    data.n = cases.rows.size();
    data.p = predictors.size();
    std::vector<std::int64_t> codes;
    codes.reserve(data.n);
    for (const std::size_t row : cases.rows) codes.push_back(codeOf(row));
    // Only the order of the codes matters: codes 5, 10 and 20 become levels 0, 1 and 2.
    std::vector<std::int64_t> distinct = codes;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() > kMaximumLevels) return std::nullopt;
    data.levels = distinct.size();

    const auto n = static_cast<std::int64_t>(data.n);
    const auto p = static_cast<std::int64_t>(data.p);
    const auto K = static_cast<std::int64_t>(data.levels);
    OrdinalRegressionResult result;
    result.n = n;
    result.predictorCount = p;
    result.levelCount = K;
    result.readiness.minimumRequired =
        "a converged fit, three or more ordered outcome levels each present, and more cases than parameters";
    result.readiness.totalRows = static_cast<std::int64_t>(outcome.size());
    result.readiness.validCases = n;

    // K counts the levels present among the complete cases, so a level seen only in dropped rows
    // lowers K.
    if (K < 3)
        return blocked(std::move(result), "The outcome has fewer than 3 ordered levels. Use binary logistic "
                                          "regression for a two-level outcome.");
    // q is the K-1 thresholds plus p slopes. For example, K = 4 and p = 2 give q = 5, which needs
    // at least 6 complete cases.
    const std::int64_t q = K - 1 + p;
    if (q >= n)
        return blocked(std::move(result), "There are not enough complete cases (" + numtext::integer(n) +
                                              ") to estimate " + numtext::integer(q) + " parameter(s).");

    std::vector<std::int64_t> counts(data.levels, 0);
    data.level.reserve(data.n);
    for (const std::int64_t code : codes) {
        // lower_bound always finds the code, since distinct was built from these same codes.
        const auto index = static_cast<std::size_t>(std::lower_bound(distinct.begin(), distinct.end(), code) -
                                                    distinct.begin());
        data.level.push_back(index);
        ++counts[index];
    }
    CumulativeLogit::StandardizedPredictors standardized = CumulativeLogit::standardize(cases.design, data.n, data.p);
    data.centred = std::move(standardized.values);
    const std::vector<double>& means = standardized.means;

    const std::size_t cuts = data.levels - 1;
    std::vector<double> start(static_cast<std::size_t>(q), 0.0);
    std::int64_t cumulative = 0;
    // The slopes start at 0 and each threshold starts at the logit of its cumulative proportion.
    // Counts 2, 3, 5 out of 10 give log(0.2/0.8) ≈ -1.386 and log(0.5/0.5) = 0. The clamp keeps
    // the logit finite at proportions of 0 or 1.
    for (std::size_t k = 0; k < cuts; ++k) {
        cumulative += counts[k];
        const double c = std::clamp(static_cast<double>(cumulative) / static_cast<double>(n), 0.001, 0.999);
        start[k] = std::log(c / (1 - c));
    }

    const OptimizerResult fit =
        IRLS::newton(q, std::move(start), 200, 1e-10, [&](std::span<const double> v) { return data.gradient(v); },
                     [&](std::span<const double> v) { return data.negativeHessian(v); });
    // Iterations are recorded before the convergence check, so a blocked result still reports
    // them.
    result.iterations = fit.iterations;
    if (!fit.converged) return blocked(std::move(result), failureSentence(fit.stopReason));
    const std::vector<double>& fitted = fit.estimates; // on the standardized predictors
    // Thresholds must strictly increase; a tie or a reversal blocks.
    for (std::size_t k = 1; k < cuts; ++k)
        if (fitted[k - 1] >= fitted[k])
            return blocked(std::move(result), "The estimated thresholds are not in increasing order, so the "
                                              "proportional-odds model is not identified on this data. Check for "
                                              "sparse or separated outcome levels.");
    // The covariance is the inverse of the negative Hessian at the estimates, still on the
    // standardized scale. unstandardize then rescales both v and the covariance by the predictor
    // spreads.
    auto covariance = LinearAlgebra::invert(data.negativeHessian(fitted), q);
    if (!covariance)
        return blocked(std::move(result), "The information matrix is singular at the fitted estimates, so standard "
                                          "errors cannot be computed. Check for separation or redundant predictors.");
    result.logLikelihood = data.logLikelihood(fitted);
    std::vector<double> v = fitted;
    CumulativeLogit::unstandardize(v, *covariance, cuts, standardized.spreads);
    const auto Q = static_cast<std::size_t>(q);
    const auto cov = [&](std::size_t r, std::size_t c) { return (*covariance)[r * Q + c]; };

    for (std::size_t j = 0; j < data.p; ++j) {
        const double beta = v[cuts + j];
        // The Wald row takes beta and its variance from the diagonal.
        const WaldInference::Row wald = WaldInference::row(beta, cov(cuts + j, cuts + j), kNaN);
        // v is already unstandardized, so beta and its odds ratio are per unit of the original
        // predictor.
        result.predictorEffects.push_back({names[j], beta, wald.standardError, wald.z, wald.pValue, std::exp(beta)});
    }
    // Back on the uncentred scale, errors by the delta method.
    for (std::size_t k = 0; k < cuts; ++k) {
        const CumulativeLogit::Threshold cut = CumulativeLogit::uncentredThreshold(v, *covariance, k, cuts, means);
        OrdinalThreshold threshold;
        threshold.name = CumulativeLogit::thresholdName(k, data.levels, levelLabels);
        threshold.estimate = cut.estimate;
        threshold.standardError = cut.standardError;
        result.thresholds.push_back(std::move(threshold));
    }
    result.converged = true;

    std::vector<AnalysisReadinessIssue>& issues = result.readiness.issues;
    // A level with 9 or fewer complete cases adds a caution.
    if (const std::int64_t smallest = *std::min_element(counts.begin(), counts.end()); smallest <= 9)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "The smallest outcome level has only " + numtext::integer(smallest) +
                              " cases. Threshold and slope estimates are unstable with sparse categories; treat "
                              "this as exploratory."});
    // For example, n = 40 and q = 5 give 8 cases per parameter, so this caution is added.
    if (static_cast<double>(n) / static_cast<double>(q) < 10)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "There are fewer than 10 cases per estimated parameter (" + numtext::integer(n) +
                              " cases, " + numtext::integer(q) +
                              " parameters). Estimates may be unstable; treat this as exploratory."});
    // This issue is added on every successful fit, which is why the status below is always
    // caution.
    issues.push_back({AnalysisReadinessStatus::caution,
                      "This model assumes proportional odds: the predictor effect is the same across every cut point. "
                      "That assumption is not tested here. If effects plausibly differ across thresholds, interpret "
                      "the single odds ratio with care."});
    // Dropped rows are all input rows minus the complete cases.
    CompleteCases::addDroppedRowIssues(issues, static_cast<std::int64_t>(outcome.size()) - n, cases.infiniteRows);
    result.readiness.status = AnalysisReadinessStatus::caution;
    result.readiness.usableGroups = K;
    return result;
}

} // namespace

std::optional<OrdinalRegressionResult> proportionalOdds(Columns predictors, std::span<const std::string> predictorNames,
                                                        std::span<const std::optional<std::int64_t>> outcomeLevels,
                                                        const std::optional<std::vector<std::string>>& levelLabels,
                                                        double) {
    // The confidence level is dropped here; the parameter is unnamed.
    return fitModel(predictors, predictorNames, outcomeLevels, levelLabels);
}

std::optional<OrdinalRegressionResult> proportionalOdds(std::span<const std::vector<double>> predictors,
                                                        std::span<const std::string> predictorNames,
                                                        std::span<const std::int64_t> outcomeLevels,
                                                        const std::optional<std::vector<std::string>>& levelLabels,
                                                        double) {
    return fitModel(predictors, predictorNames, outcomeLevels, levelLabels);
}

std::optional<OrdinalRegressionResult> proportionalOdds(Columns predictors, std::span<const std::string> predictorNames,
                                                        std::span<const std::optional<std::string>> outcomeLabels,
                                                        std::span<const std::string> orderedLevels,
                                                        double confidenceLevel) {
    // Fewer than 3 listed levels gives no result before any label is read.
    if (orderedLevels.size() < 3) return std::nullopt;
    std::vector<std::string> forms; // NFC of each ordered level
    forms.reserve(orderedLevels.size());
    for (const std::string& level : orderedLevels) {
        std::string form = text::nfc(level);
        // Two listed levels with the same NFC form give no result.
        if (std::find(forms.begin(), forms.end(), form) != forms.end()) return std::nullopt; // listed twice
        forms.push_back(std::move(form));
    }
    std::vector<std::optional<std::int64_t>> codes;
    codes.reserve(outcomeLabels.size());
    for (const std::optional<std::string>& label : outcomeLabels) {
        if (!label) {
            codes.emplace_back();
            continue;
        }
        const auto found = std::find(forms.begin(), forms.end(), text::nfc(*label));
        // The code is the label's position in orderedLevels, so the list order sets the outcome
        // order. An unlisted label becomes absent and the row drops as missing.
        codes.push_back(found == forms.end() ? std::nullopt
                                             : std::optional<std::int64_t>(found - forms.begin()));
    }
    // The listed levels are passed on as the label list.
    return proportionalOdds(predictors, predictorNames, codes,
                            std::vector<std::string>(orderedLevels.begin(), orderedLevels.end()), confidenceLevel);
}

} // namespace vantrel::OrdinalRegressionTests
