/*
 * Fits a linear model with an intercept under sampling weights. weightedLeastSquares keeps the
 * complete rows and refuses non-finite weights. It then rescales the weights by a power of two and
 * centres and scales X and y through DesignScaling. The √w-weighted rows are solved by QR. Per-row
 * scores feed the design sandwich, and the estimates and covariance are mapped back to the data's
 * scale before each coefficient's t row and interval. blocked returns a result without
 * coefficients, both for non-finite weights and for predictors collinear under the weights.
 */
#include "VantrelCore/survey/SurveyRegression.hpp"

#include "VantrelCore/models/DesignScaling.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/SurveySample.hpp"
#include "VantrelCore/survey/WeightScaling.hpp"

#include <cmath>
#include <limits>

namespace vantrel::SurveyRegression {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// No coefficients: one blocked issue, the design's cautions not carried.
SurveyRegressionResult blocked(SurveyRegressionResult result, std::string message, std::string minimumRequired) {
    // The caller must set totalN and validN first, since the readiness row totals are copied from
    // them. Coefficients stay empty because every caller blocks before any are pushed.
    result.weightedRSquared = kNaN;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.minimumRequired = std::move(minimumRequired);
    result.readiness.totalRows = result.totalN;
    result.readiness.validCases = result.validN;
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(message)}};
    return result;
}

} // namespace

std::optional<SurveyRegressionResult>
weightedLeastSquares(std::span<const std::vector<std::optional<double>>> predictors,
                     std::span<const std::string> predictorNames, std::span<const std::optional<double>> outcome,
                     std::span<const std::optional<double>> weights,
                     const std::optional<std::vector<std::string>> &strata,
                     const std::optional<std::vector<std::string>> &clusters, double confidenceLevel) {
    const std::size_t n = outcome.size();
    survey::DesignColumns columns{weights, strata, clusters};
    if (!survey::modelShapesAgree(predictors, predictorNames.size(), n, columns)) return std::nullopt;

    const std::size_t p = predictors.size();
    // k counts the intercept column plus p predictors.
    const std::size_t k = p + 1;
    std::vector<std::size_t> rows =
        survey::completeRows(predictors, outcome, columns, [&](std::size_t i) { return CompleteCases::usable(outcome[i]); });
    const std::size_t m = rows.size();
    // Weights that are not finite are refused, however many rows remain.
    if (std::optional<std::string> refusal = columns.weightRefusal()) {
        SurveyRegressionResult result;
        result.validN = static_cast<std::int64_t>(m);
        result.totalN = static_cast<std::int64_t>(n);
        result.predictorCount = static_cast<std::int64_t>(p);
        return blocked(std::move(result), std::move(*refusal), "finite positive weights; more cases than coefficients");
    }
    // Too few rows gives no result rather than a blocked one. For example, p = 2 needs at least 4
    // complete rows.
    if (m <= k) return std::nullopt;
    const survey::SurveySample sample = survey::SurveySample::keep(std::move(rows), columns);
    // The fit works on the weights divided by an even power of two: exact,
    // and the estimates and their sandwich depend on the weights' proportions
    // only, so weights of any size give the figures of the same weights near
    // 1, bit for bit, where the weights as given would overflow or underflow
    // the products of the fit.
    const survey::WeightScale weightScale = survey::WeightScale::of(sample.design.weights);
    // Only this copy is rescaled. The design keeps the given weights, so sumOfWeights and the
    // design variance see the original values.
    std::vector<double> w = sample.design.weights;
    for (double &weight : w) weight = weightScale.scaled(weight);

    SurveyRegressionResult result;
    result.validN = static_cast<std::int64_t>(m);
    result.totalN = static_cast<std::int64_t>(n);
    result.predictorCount = static_cast<std::int64_t>(p);
    result.readiness.totalRows = result.totalN;
    result.readiness.validCases = result.validN;

    // X (m x k) and y of the kept rows. The fit, its residuals and its
    // scores work on X and y centred and scaled (DesignScaling), so a
    // predictor or an outcome far from zero costs no digits; the estimates
    // and their covariance go back to the data's own scale through the exact
    // linear map.
    const auto K = static_cast<std::int64_t>(k);
    const auto M = static_cast<std::int64_t>(m);
    std::vector<double> X(m * k), y(m), scaled(m * k), scaledY(m);
    for (std::size_t r = 0; r < m; ++r) {
        const std::size_t i = sample.rows[r];
        // Column 0 of each row is the intercept.
        X[r * k] = 1;
        for (std::size_t j = 0; j < p; ++j) X[r * k + 1 + j] = *predictors[j][i];
        y[r] = *outcome[i];
    }
    const DesignScaling scaling = DesignScaling::of(X, M, K);
    X = scaling.apply(std::move(X));
    const OutcomeScaling outcomeScaling = scaling.outcomeScaling(y);
    y = outcomeScaling.apply(y);
    // Multiplying each row by √w turns ordinary least squares on these rows into minimizing Σ w
    // e². For example, a weight of 4 doubles its row.
    for (std::size_t r = 0; r < m; ++r) {
        const double root = std::sqrt(w[r]);
        for (std::size_t c = 0; c < k; ++c) scaled[r * k + c] = root * X[r * k + c];
        scaledY[r] = root * y[r];
    }
    // b solves R b = Qᵀ(√W y), and A serves as the bread (XᵀWX)⁻¹ of the sandwich. A failed QR,
    // solve or factor is each reported as collinearity.
    const auto qr = LinearAlgebra::qrDecompose(scaled, M, K);
    std::optional<std::vector<double>> b, A;
    if (qr) {
        b = LinearAlgebra::solveUpperTriangular(qr->r, K, qr->qtb(scaledY));
        A = LinearAlgebra::covarianceFactorFromR(qr->r, K);
    }
    if (!b || !A)
        return blocked(std::move(result),
                       "The predictors are perfectly collinear under the weights, so unique coefficients cannot be "
                       "estimated. Remove or combine redundant predictors.",
                       "positive weights; more cases than coefficients; non-collinear predictors");
    // Frees the weighted copies, which are not needed past the solve.
    scaled = {};
    scaledY = {};

    // Scores w e z on the scaled rows, and the weighted sums of squares.
    std::vector<double> scores(m * k);
    double sumW = 0, sumWY = 0, sse = 0;
    for (std::size_t r = 0; r < m; ++r) {
        double fitted = 0;
        // e is the unweighted residual on the scaled data, and the score row is w e x. At the
        // solution the scores sum to about zero in every column.
        for (std::size_t c = 0; c < k; ++c) fitted += X[r * k + c] * (*b)[c];
        const double e = y[r] - fitted;
        for (std::size_t c = 0; c < k; ++c) scores[r * k + c] = w[r] * e * X[r * k + c];
        sumW += w[r];
        sumWY += w[r] * y[r];
        sse += w[r] * e * e;
    }
    // The weights are all positive here, so the guard only matters if they underflow to a zero
    // sum.
    const double yBar = sumW > 0 ? sumWY / sumW : 0;
    double sst = 0;
    for (std::size_t r = 0; r < m; ++r) sst += w[r] * (y[r] - yBar) * (y[r] - yBar);

    const std::vector<double> meat = SurveyVariance::scoreCovariance(scores, M, sample.design, K);
    // The outcome factor is applied twice because a variance scales with the square of the
    // outcome's scale.
    std::vector<double> V = scaling.covarianceToOriginal(SurveyVariance::sandwich(*A, meat, K));
    for (double &v : V) v = outcomeScaling.toOriginal(outcomeScaling.toOriginal(v));
    const std::vector<double> beta = scaling.toOriginal(*b, outcomeScaling);
    const std::int64_t df = sample.design.designDegreesOfFreedom();
    // Computed once on max(df, 1) and shared by every coefficient.
    const double critical = survey::designCritical(confidenceLevel, df);

    for (std::size_t c = 0; c < k; ++c) {
        const double estimate = beta[c];
        const survey::DesignTRow row = survey::designTRow(estimate, V[c * k + c], critical, df);
        RegressionCoefficient coefficient;
        coefficient.name = c == 0 ? std::string("Intercept") : predictorNames[c - 1];
        coefficient.estimate = estimate;
        coefficient.standardError = row.standardError;
        coefficient.t = row.t;
        coefficient.pValue = row.pValue;
        // If the critical value is not finite, the margin is NaN, so both bounds are NaN.
        coefficient.lowerBound = estimate - row.margin;
        coefficient.upperBound = estimate + row.margin;
        result.coefficients.push_back(std::move(coefficient));
    }
    result.sumOfWeights = sample.sumOfWeights();
    result.designDegreesOfFreedom = df;
    // sse and sst use the same scaled weights and outcome, so a common factor cancels in their
    // ratio. Without outcome variation (sst = 0) the value is NaN.
    result.weightedRSquared = sst > 0 ? 1 - sse / sst : kNaN;
    result.varianceMethod = sample.varianceMethod();

    // Starts from the design's issues followed by the left-out notes. Status then follows from all
    // the issues collected.
    std::vector<AnalysisReadinessIssue> issues = sample.readinessIssues();
    // This caution is added only when strata or clusters were given and the design degrees of
    // freedom are 14 or fewer.
    if (sample.design.hasStructure() && df <= 14)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "Design degrees of freedom is " + numtext::integer(df) +
                              "; coefficient tests rely on a small-df t reference and intervals are wide."});
    if (!sample.design.hasStructure())
        issues.push_back({AnalysisReadinessStatus::caution,
                          "No strata or clusters were supplied, so standard errors use the weighted robust "
                          "(Huber-White) sandwich. Supply strata and cluster ids for fully design-based variance."});
    // p is at least 1, since modelShapesAgree passed. For example, 35 cases and 4 predictors give
    // 8.75 cases per predictor, so the caution is added.
    if (static_cast<double>(m) / static_cast<double>(p) < 10)
        issues.push_back({AnalysisReadinessStatus::caution, "Fewer than 10 cases per predictor (" +
                                                                numtext::integer(result.validN) + " cases, " +
                                                                numtext::integer(result.predictorCount) +
                                                                " predictor(s)); treat coefficients as "
                                                                "exploratory."});
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    result.readiness.minimumRequired =
        "positive weights; more cases than coefficients; at least two PSUs per stratum for design-based variance";
    // This is the number of distinct kept strata, or 1 without strata.
    result.readiness.usableGroups = sample.usableGroups();
    result.readiness.issues = std::move(issues);
    return result;
}

} // namespace vantrel::SurveyRegression
