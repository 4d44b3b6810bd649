/*
 * Fits a design-weighted proportional-odds model to an ordered outcome. proportionalOdds keeps the
 * complete rows with a usable design, maps each distinct outcome value to a level index by its
 * sorted order, standardizes the predictors and starts the thresholds at the logits of the
 * cumulative level shares. WeightedOrdinalData supplies the gradient and negative Hessian to
 * IRLS::newton. The inverse Hessian (bread) and the design covariance of the per-row scores (meat)
 * form the sandwich. The estimates and covariance then return to the raw predictor scale before
 * the slope rows and thresholds are built. Every failure once the counts are known goes through
 * blocked.
 */
#include "VantrelCore/survey/SurveyOrdinal.hpp"

#include "VantrelCore/models/CumulativeLogit.hpp"
#include "VantrelCore/models/IRLS.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/SurveySample.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::SurveyOrdinal {

namespace {

// More distinct levels than this among the complete rows gives no result at all (nullopt), not a
// blocked one.
constexpr std::size_t kMaximumLevels = 200;

// Keeps the counts the caller already set (validN, totalN, predictorCount, levelCount, and the
// readiness row totals) and empties everything else. The issue list is replaced by the one
// message, so left-out notes and cautions are dropped.
SurveyOrdinalResult blocked(SurveyOrdinalResult result, std::string message) {
    result.predictorEffects.clear();
    result.thresholds.clear();
    result.sumOfWeights = 0;
    result.designDegreesOfFreedom = 0;
    result.converged = false;
    result.varianceMethod = DesignVarianceMethod::taylorLinearization;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.minimumRequired = "positive weights; a converged fit; valid ordered outcome";
    result.readiness.usableGroups.reset();
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(message)}};
    return result;
}

// The kept rows: level index, weight and standardized predictors (n x p).
struct WeightedOrdinalData {
    // Parameter vectors here are laid out as levels - 1 thresholds, lowest first, followed by p
    // slopes. level holds indexes in 0..levels-1, and centred is row-major n x p.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t levels = 0;
    std::vector<std::size_t> level;
    std::vector<double> weight;
    std::vector<double> centred;

    // Sums each row's weighted score contribution into a single vector of length levels - 1 + p.
    // This is the gradient of the weighted log-likelihood that Newton drives to zero.
    std::vector<double> gradient(std::span<const double> v) const {
        std::vector<double> g(levels - 1 + p, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            CumulativeLogit::addRowScore(v, levels, level[i], centred.data() + i * p, p, weight[i], g.data());
        return g;
    }

    // The matrix is derived only from the gradient function above, so it always matches the same
    // weighted score sum.
    std::vector<double> negativeHessian(std::span<const double> v) const {
        return CumulativeLogit::negativeHessian(v, [this](std::span<const double> at) { return gradient(at); });
    }

    // One row of weighted scores per kept row (n x q).
    std::vector<double> scores(std::span<const double> v) const {
        // Each row's contribution is written to its own q-wide slice. Summing u over the rows
        // gives gradient(v), and the design variance needs the rows kept apart.
        const std::size_t q = levels - 1 + p;
        std::vector<double> u(n * q, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            CumulativeLogit::addRowScore(v, levels, level[i], centred.data() + i * p, p, weight[i], u.data() + i * q);
        return u;
    }
};

} // namespace

std::optional<SurveyOrdinalResult> proportionalOdds(
    std::span<const std::vector<std::optional<double>>> predictors, std::span<const std::string> predictorNames,
    std::span<const std::optional<std::int64_t>> outcomeLevels, std::span<const std::optional<double>> weights,
    const std::optional<std::vector<std::string>> &strata, const std::optional<std::vector<std::string>> &clusters,
    const std::optional<std::vector<std::string>> &levelLabels, double) {
    // The unnamed last parameter is the confidence level, which is never read.
    const std::size_t total = outcomeLevels.size();
    survey::DesignColumns columns{weights, strata, clusters};
    if (!survey::modelShapesAgree(predictors, predictorNames.size(), total, columns)) return std::nullopt;

    const std::size_t p = predictors.size();
    // completeRows also tallies rows left out for their weight or for ±∞ in columns.
    // SurveySample::keep later copies those tallies, so the same columns object must reach it.
    std::vector<std::size_t> kept =
        survey::completeRows(predictors, outcomeLevels, columns, [&](std::size_t i) { return outcomeLevels[i].has_value(); });
    const std::size_t n = kept.size();
    // Collects the sorted distinct outcome values of the kept rows. For example, outcomes {5, 1,
    // 3, 3} give {1, 3, 5} and K = 3. Only their order is used, so gaps between values do not
    // matter.
    std::vector<std::int64_t> distinct;
    distinct.reserve(n);
    for (const std::size_t row : kept) distinct.push_back(*outcomeLevels[row]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() > kMaximumLevels) return std::nullopt;
    const std::size_t K = distinct.size();

    SurveyOrdinalResult result;
    result.validN = static_cast<std::int64_t>(n);
    result.totalN = static_cast<std::int64_t>(total);
    result.predictorCount = static_cast<std::int64_t>(p);
    result.levelCount = static_cast<std::int64_t>(K);
    result.readiness.totalRows = result.totalN;
    result.readiness.validCases = result.validN;

    if (K < 3)
        return blocked(std::move(result), "The outcome has fewer than 3 ordered levels. Use weighted logistic "
                                          "regression for a two-level outcome.");
    // q counts K - 1 thresholds plus p slopes. For example, K = 4 and p = 2 give q = 5, so at
    // least 6 complete rows are needed.
    const std::size_t q = K - 1 + p;
    if (n <= q)
        return blocked(std::move(result), "Not enough complete cases (" + numtext::integer(result.validN) +
                                              ") to estimate " + numtext::integer(static_cast<std::int64_t>(q)) +
                                              " parameters.");
    // kept is moved into the sample here, so n has to be taken before this line.
    const survey::SurveySample sample = survey::SurveySample::keep(std::move(kept), columns);
    if (sample.blockingIssue())
        return blocked(std::move(result), sample.weights.refusal().value_or("Invalid survey design."));

    WeightedOrdinalData data;
    data.n = n;
    data.p = p;
    data.levels = K;
    data.weight = sample.design.weights;
    data.level.reserve(n);
    std::vector<std::int64_t> counts(K, 0);
    // lower_bound always finds an exact match, because distinct was built from these same rows.
    // counts tallies unweighted rows per level, and every level has at least one row.
    for (const std::size_t row : sample.rows) {
        const auto index = static_cast<std::size_t>(
            std::lower_bound(distinct.begin(), distinct.end(), *outcomeLevels[row]) - distinct.begin());
        data.level.push_back(index);
        ++counts[index];
    }
    std::vector<double> values(n * p);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < p; ++j) values[i * p + j] = *predictors[j][sample.rows[i]];
    // The means and spreads are kept. The spreads map the fit back in unstandardize, and the means
    // move the thresholds back to the raw predictor origin.
    CumulativeLogit::StandardizedPredictors standardized = CumulativeLogit::standardize(values, n, p);
    data.centred = std::move(standardized.values);
    const std::vector<double> &means = standardized.means;

    const std::size_t cuts = K - 1;
    std::vector<double> start(q, 0.0);
    std::int64_t cumulative = 0;
    // Starting thresholds are the logits of the unweighted cumulative shares, with all slopes
    // starting at 0. For example, counts {20, 30, 50} with n = 100 give logit(0.2) ≈ -1.386 and
    // logit(0.5) = 0. The clamp keeps the logarithm finite for extreme shares.
    for (std::size_t k = 0; k < cuts; ++k) {
        cumulative += counts[k];
        const double c = std::clamp(static_cast<double>(cumulative) / static_cast<double>(n), 0.001, 0.999);
        start[k] = std::log(c / (1 - c));
    }
    const OptimizerResult fit = IRLS::newton(
        static_cast<std::int64_t>(q), std::move(start), 200, 1e-10,
        [&](std::span<const double> v) { return data.gradient(v); },
        [&](std::span<const double> v) { return data.negativeHessian(v); });
    // A fit is accepted only if it converged and its thresholds are strictly increasing.
    bool ordered = fit.converged;
    for (std::size_t k = 1; ordered && k < cuts; ++k) ordered = fit.estimates[k] > fit.estimates[k - 1];
    if (!ordered)
        return blocked(std::move(result), "The weighted fit did not converge to an ordered solution. This often "
                                          "signals separation, sparse levels, or collinearity.");
    const std::vector<double> &fitted = fit.estimates; // on the standardized predictors
    // The bread is the inverse negative Hessian at the estimates, still on the standardized
    // predictors.
    const auto bread = LinearAlgebra::invert(data.negativeHessian(fitted), static_cast<std::int64_t>(q));
    if (!bread)
        return blocked(std::move(result), "The information matrix is singular at the fitted estimates; standard "
                                          "errors cannot be computed.");
    const std::vector<double> meat = SurveyVariance::scoreCovariance(data.scores(fitted), static_cast<std::int64_t>(n),
                                                                     sample.design, static_cast<std::int64_t>(q));
    std::vector<double> V = SurveyVariance::sandwich(*bread, meat, static_cast<std::int64_t>(q));
    std::vector<double> theta = fitted;
    // Converts theta and V in place, using the spreads. The thresholds still refer to centred
    // predictors until uncentredThreshold is applied.
    CumulativeLogit::unstandardize(theta, V, cuts, standardized.spreads);

    const std::int64_t df = sample.design.designDegreesOfFreedom();
    for (std::size_t j = 0; j < p; ++j) {
        const double beta = theta[cuts + j];
        // A critical value of 0 gives a margin of 0, so no interval is formed. The variance is the
        // slope's diagonal entry of the row-major q x q matrix V. The last field is the odds ratio
        // exp(beta).
        const survey::DesignTRow row = survey::designTRow(beta, V[(cuts + j) * q + cuts + j], 0, df);
        result.predictorEffects.push_back(
            {predictorNames[j], beta, row.standardError, row.t, row.pValue, std::exp(beta)});
    }
    for (std::size_t k = 0; k < cuts; ++k) {
        const CumulativeLogit::Threshold cut = CumulativeLogit::uncentredThreshold(theta, V, k, cuts, means);
        result.thresholds.push_back(
            {CumulativeLogit::thresholdName(k, K, levelLabels), cut.estimate, cut.standardError});
    }
    result.sumOfWeights = sample.sumOfWeights();
    result.designDegreesOfFreedom = df;
    result.converged = true;
    result.varianceMethod = sample.varianceMethod();

    std::vector<AnalysisReadinessIssue> &issues = result.readiness.issues;
    // The issue list is still empty at this point, so the left-out notes come first. The design's
    // own non-blocking readiness issues are not carried.
    const std::vector<AnalysisReadinessIssue> leftOut = sample.leftOutNotes();
    issues.insert(issues.begin(), leftOut.begin(), leftOut.end());
    if (!sample.design.hasStructure())
        issues.push_back({AnalysisReadinessStatus::caution,
                          "No strata or clusters were supplied; standard errors use the weighted robust sandwich. "
                          "Supply strata and cluster ids for fully design-based variance."});
    issues.push_back({AnalysisReadinessStatus::caution,
                      "This model assumes proportional odds: the predictor effect is the same across every cut point. "
                      "That assumption is not tested here."});
    // Counts are unweighted rows per level. With K of at least 3 the list is never empty.
    if (*std::min_element(counts.begin(), counts.end()) < 10)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "The smallest outcome level has fewer than 10 cases; estimates are unstable with sparse "
                          "categories."});
    // A successful fit is always marked caution, because the proportional-odds caution above is
    // always added.
    result.readiness.status = AnalysisReadinessStatus::caution;
    result.readiness.minimumRequired = "positive weights; a converged fit; three or more ordered levels each present";
    // The usable groups are the outcome levels, not the strata.
    result.readiness.usableGroups = result.levelCount;
    return result;
}

} // namespace vantrel::SurveyOrdinal
