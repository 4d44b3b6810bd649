#include "VantrelCore/models/RegressionTests.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/DesignScaling.hpp"
#include "VantrelCore/models/NormalEquations.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::RegressionTests {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<AnalysisReadinessIssue>& collinearIssues() {
    static const std::vector<AnalysisReadinessIssue> issues = {
        {AnalysisReadinessStatus::blocked, "The predictors are perfectly collinear, so unique coefficients cannot be "
                                           "estimated. Remove or combine redundant predictors."}};
    return issues;
}

// y - Z gamma for the rows x cols scaled design Z and the centred, scaled
// outcome y, and the bound on their rounding. Householder QR is backward
// stable, so the rounding in the residuals stays within a small multiple of
// epsilon x (|y| + |Z| |gamma|), a bound taken on the scaled problem, where
// neither a predictor's offset nor the outcome's adds to it. Residuals within that bound of zero (an exact fit) are returned as
// exact zeros, so an exact fit reports an infinite F and zero standard errors
// rather than figures made of rounding.
std::vector<double> fitResiduals(std::span<const double> Z, std::int64_t rows, std::int64_t cols,
                                 std::span<const double> gamma, std::span<const double> y, double& rounding) {
    std::vector<double> e = LinearAlgebra::multiply(Z, rows, cols, gamma);
    double sse = 0;
    double yy = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        e[i] = y[i] - e[i];
        sse += e[i] * e[i];
        yy += y[i] * y[i];
    }
    double zz = 0;
    for (const double z : Z) zz += z * z;
    double gg = 0;
    for (const double c : gamma) gg += c * c;
    rounding = NormalEquations::roundingNorm(rows, cols, std::sqrt(yy), std::sqrt(zz), std::sqrt(gg));
    if (std::sqrt(sse) <= rounding) std::fill(e.begin(), e.end(), 0.0);
    return e;
}

std::string casesPerPredictorCaution(std::int64_t n, std::int64_t k) {
    return "There are fewer than 10 cases per predictor (" + numtext::integer(n) + " cases, " + numtext::integer(k) +
           " predictor(s)). Coefficient estimates may be unstable; treat this as exploratory.";
}

std::string residualDegreesCaution(std::int64_t df) {
    return "Residual degrees of freedom are low (" + numtext::integer(df) +
           "); standard errors and p-values are imprecise on a small sample.";
}

MultipleRegressionResult blocked(MultipleRegressionResult result) {
    result.coefficients.clear();
    result.rSquared = result.adjustedRSquared = result.fStatistic = result.pValue = kNaN;
    result.residualStandardError = kNaN;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.minimumRequired = "predictors that are not perfectly collinear";
    result.readiness.issues = collinearIssues();
    return result;
}

template <typename Column, typename Value>
std::optional<LeastSquaresFit> fit(std::span<const Column> predictors, std::span<const std::string> names,
                                   std::span<const Value> outcome, double confidenceLevel) {
    if (!CompleteCases::shapesAgree(predictors, names.size(), outcome.size())) return std::nullopt;
    const auto k = static_cast<std::int64_t>(predictors.size());
    const std::int64_t p = k + 1;
    CompleteCases::Selection cases = CompleteCases::select(
        predictors, outcome, true, [&](std::size_t row) { return CompleteCases::usable(outcome[row]); });
    const std::int64_t n = cases.count();
    if (n <= p) return std::nullopt;
    std::vector<double> y;
    y.reserve(cases.rows.size());
    for (const std::size_t row : cases.rows) y.push_back(CompleteCases::valueOf(outcome[row]));

    MultipleRegressionResult result;
    result.n = n;
    result.predictorCount = k;
    result.dfModel = k;
    result.dfResidual = n - p;
    result.readiness.totalRows = static_cast<std::int64_t>(outcome.size());
    result.readiness.validCases = n;

    // The sample standard deviation of every predictor, for the standardized
    // slopes, from the design as given: each column's Moments, about a pivot,
    // so a predictor far from zero (1e13 with a spread of 1) keeps its digits,
    // which a mean of raw sums loses.
    const auto width = static_cast<std::size_t>(p);
    std::vector<double> predictorSD(width, 0.0);
    std::vector<double> column(static_cast<std::size_t>(n));
    for (std::size_t j = 1; j < width; ++j) {
        for (std::size_t i = 0; i < column.size(); ++i) column[i] = cases.design[i * width + j];
        predictorSD[j] = std::sqrt(DescriptiveStatistics::moments(column).variance(true).value_or(0.0));
    }

    // The decomposition works on the design centred and scaled
    // (DesignScaling), so a predictor far from zero (a year, Unix seconds)
    // neither costs digits nor passes for a copy of the intercept, and on the
    // outcome centred and divided by a power of two, so an outcome far from
    // zero keeps its digits and the exact-fit bound is set by its spread, not
    // its offset. The coefficients and (X'X)^-1 go back to the data's own
    // scale through the exact linear map. No pivoting, no dropped column: a
    // column that depends on the ones before it fails the decomposition.
    // Estimates that overflow count as a failed fit too.
    const DesignScaling scaling = DesignScaling::of(cases.design, n, p);
    const std::vector<double> Z = scaling.apply(std::move(cases.design));
    const OutcomeScaling outcomeScaling = scaling.outcomeScaling(y);
    const std::vector<double> scaledY = outcomeScaling.apply(y);
    std::optional<std::vector<double>> gamma;
    std::optional<std::vector<double>> scaledInverse;
    if (const auto qr = LinearAlgebra::qrDecompose(Z, n, p)) {
        if (const std::vector<double> qty = qr->qtb(scaledY); static_cast<std::int64_t>(qty.size()) == p)
            gamma = LinearAlgebra::solveUpperTriangular(qr->r, p, qty);
        if (gamma) scaledInverse = LinearAlgebra::covarianceFactorFromR(qr->r, p);
    }
    if (!gamma || !scaledInverse) return LeastSquaresFit{blocked(std::move(result)), {}};
    const std::vector<double> b = scaling.toOriginal(*gamma, outcomeScaling);
    const std::vector<double> inverse = scaling.covarianceToOriginal(*scaledInverse);
    if (!CompleteCases::allFinite(b) || !CompleteCases::allFinite(inverse))
        return LeastSquaresFit{blocked(std::move(result)), {}};

    // Sums of squares, the residual standard error and the standard errors
    // in the scaled outcome's units; its power of two maps them back exactly.
    double rounding = 0;
    std::vector<double> e = fitResiduals(Z, n, p, *gamma, scaledY, rounding);
    double sse = 0;
    for (const double r : e) sse += r * r;
    const double yMean = *DescriptiveStatistics::mean(scaledY);
    double sst = 0;
    for (const double v : scaledY) sst += (v - yMean) * (v - yMean);
    // A constant outcome is tested on the values themselves: a mean off by
    // rounding would leave a positive total sum of squares.
    const bool constantOutcome = std::all_of(y.begin(), y.end(), [&](double v) { return v == y.front(); });
    if (constantOutcome || !(sst > 0)) return std::nullopt;

    const auto df = static_cast<double>(result.dfResidual);
    const double mse = sse / df;
    result.rSquared = 1 - sse / sst;
    result.adjustedRSquared = 1 - (1 - result.rSquared) * static_cast<double>(n - 1) / df;
    result.residualStandardError = outcomeScaling.toOriginal(std::sqrt(mse));
    result.fStatistic = ((sst - sse) / static_cast<double>(k)) / mse;
    result.pValue = MathDistributions::fRightTailPValue(result.fStatistic, static_cast<double>(k), df);

    const double tCritical = MathDistributions::studentTCritical(1 - confidenceLevel, df);
    std::optional<double> sy = DescriptiveStatistics::standardDeviation(scaledY, true);
    if (sy) sy = outcomeScaling.toOriginal(*sy);

    result.coefficients.reserve(static_cast<std::size_t>(p));
    for (std::int64_t j = 0; j < p; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        RegressionCoefficient c;
        c.name = j == 0 ? std::string("Intercept") : names[jj - 1];
        c.estimate = b[jj];
        const double v = mse * inverse[jj * static_cast<std::size_t>(p) + jj];
        if (v > 0) {
            c.standardError = outcomeScaling.toOriginal(std::sqrt(v));
            c.t = c.estimate / c.standardError;
            c.pValue = MathDistributions::studentTPValue(c.t, df);
        } else {
            c.standardError = 0;
            c.t = kNaN;
            c.pValue = kNaN;
        }
        const double half = std::isfinite(tCritical) ? tCritical * c.standardError : kNaN;
        c.lowerBound = c.estimate - half;
        c.upperBound = c.estimate + half;
        if (j > 0 && sy && *sy > 0 && predictorSD[jj] > 0)
            c.standardizedEstimate = c.estimate * (predictorSD[jj] / *sy);
        result.coefficients.push_back(std::move(c));
    }
    for (double& r : e) r = outcomeScaling.toOriginal(r);
    rounding = outcomeScaling.toOriginal(rounding);

    std::vector<AnalysisReadinessIssue>& issues = result.readiness.issues;
    if (static_cast<double>(n) / static_cast<double>(k) < 10)
        issues.push_back({AnalysisReadinessStatus::caution, casesPerPredictorCaution(n, k)});
    if (result.dfResidual <= 19)
        issues.push_back({AnalysisReadinessStatus::caution, residualDegreesCaution(result.dfResidual)});
    CompleteCases::addDroppedRowIssues(issues, static_cast<std::int64_t>(outcome.size()) - n, cases.infiniteRows);
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    result.readiness.minimumRequired = "more cases than coefficients, ideally 10+ cases per predictor";
    return LeastSquaresFit{std::move(result), std::move(e), rounding};
}

std::optional<MultipleRegressionResult> withoutResiduals(std::optional<LeastSquaresFit> fitted) {
    if (!fitted) return std::nullopt;
    return std::move(fitted->result);
}

} // namespace

std::optional<MultipleRegressionResult> ordinaryLeastSquares(
    std::span<const std::vector<std::optional<double>>> predictors, std::span<const std::string> predictorNames,
    std::span<const std::optional<double>> outcome, double confidenceLevel) {
    return withoutResiduals(fit(predictors, predictorNames, outcome, confidenceLevel));
}

std::optional<MultipleRegressionResult> ordinaryLeastSquares(std::span<const std::vector<double>> predictors,
                                                             std::span<const std::string> predictorNames,
                                                             std::span<const double> outcome,
                                                             double confidenceLevel) {
    return withoutResiduals(fit(predictors, predictorNames, outcome, confidenceLevel));
}

std::optional<LeastSquaresFit> ordinaryLeastSquaresWithResiduals(std::span<const std::vector<double>> predictors,
                                                                 std::span<const std::string> predictorNames,
                                                                 std::span<const double> outcome,
                                                                 double confidenceLevel) {
    return fit(predictors, predictorNames, outcome, confidenceLevel);
}

} // namespace vantrel::RegressionTests
