#include "VantrelCore/survey/SurveyGLM.hpp"

#include "VantrelCore/models/DesignScaling.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/SurveySample.hpp"

#include <cmath>

namespace vantrel::SurveyGLM {

namespace {

constexpr int kMaximumIterations = 50;
constexpr double kTolerance = 1e-10;
constexpr const char *kNotConverged =
    "The weighted fit did not converge. This often signals separation, collinearity, or extreme values.";

SurveyGLMResult blocked(SurveyGLMResult result, std::string message, std::int64_t iterations) {
    result.coefficients.clear();
    result.sumOfWeights = 0;
    result.designDegreesOfFreedom = 0;
    result.converged = false;
    result.iterations = iterations;
    result.varianceMethod = DesignVarianceMethod::taylorLinearization;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.minimumRequired = "positive weights; a converged fit; valid outcome coding";
    result.readiness.usableGroups.reset();
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(message)}};
    return result;
}

} // namespace

std::optional<SurveyGLMResult>
fit(SurveyGLMFamily family, std::span<const std::vector<std::optional<double>>> predictors,
    std::span<const std::string> predictorNames, std::span<const std::optional<double>> outcome,
    std::span<const std::optional<double>> weights, const std::optional<std::vector<std::string>> &strata,
    const std::optional<std::vector<std::string>> &clusters, double confidenceLevel) {
    const std::size_t total = outcome.size();
    survey::DesignColumns columns{weights, strata, clusters};
    if (!survey::modelShapesAgree(predictors, predictorNames.size(), total, columns)) return std::nullopt;

    const bool logistic = family == SurveyGLMFamily::logistic;
    const std::size_t p = predictors.size();
    const std::size_t k = p + 1;
    std::vector<std::size_t> kept = survey::completeRows(
        predictors, outcome, columns, [&](std::size_t i) { return CompleteCases::usable(outcome[i]); });
    const std::size_t n = kept.size();

    SurveyGLMResult result;
    result.family = logistic ? "Weighted logistic" : "Weighted Poisson";
    result.validN = static_cast<std::int64_t>(n);
    result.totalN = static_cast<std::int64_t>(total);
    result.predictorCount = static_cast<std::int64_t>(p);
    result.readiness.totalRows = result.totalN;
    result.readiness.validCases = result.validN;

    // Weights that are not finite are refused, however many rows remain.
    if (std::optional<std::string> refusal = columns.weightRefusal())
        return blocked(std::move(result), *refusal, 0);
    if (n <= k)
        return blocked(std::move(result),
                       "Not enough complete cases (" + numtext::integer(result.validN) + ") to estimate " +
                           numtext::integer(static_cast<std::int64_t>(k)) + " coefficients.",
                       0);
    std::vector<double> y(n);
    for (std::size_t r = 0; r < n; ++r) y[r] = *outcome[kept[r]];
    if (logistic) {
        double sum = 0;
        for (const double value : y) {
            if (value != 0 && value != 1) return blocked(std::move(result), "Logistic needs a 0/1 outcome.", 0);
            sum += value;
        }
        if (sum == 0 || sum == static_cast<double>(n))
            return blocked(std::move(result), "The outcome has only one level present; both 0 and 1 must occur.", 0);
    } else {
        for (const double value : y)
            if (value < 0 || std::floor(value) != value)
                return blocked(std::move(result), "Poisson needs a non-negative integer count outcome.", 0);
    }
    const survey::SurveySample sample = survey::SurveySample::keep(std::move(kept), columns);
    if (std::optional<std::string> issue = sample.blockingIssue()) return blocked(std::move(result), *issue, 0);
    const std::vector<double> &w = sample.design.weights;

    std::vector<double> X(n * k);
    for (std::size_t r = 0; r < n; ++r) {
        X[r * k] = 1;
        for (std::size_t j = 0; j < p; ++j) X[r * k + 1 + j] = *predictors[j][sample.rows[r]];
    }

    // Poisson starts its intercept at the log weighted mean count: from 0,
    // the intercept climbs about one unit a step, so a large mean count would
    // exhaust the iterations or overflow e^eta on the way.
    std::vector<double> beta(k, 0.0);
    if (!logistic) {
        double sumW = 0, sumWY = 0;
        for (std::size_t r = 0; r < n; ++r) {
            sumW += w[r];
            sumWY += w[r] * y[r];
        }
        if (sumWY > 0) beta[0] = std::log(sumWY / sumW);
    }

    // The iteration, the bread and the scores work on the centred and scaled
    // design, so the tolerance and the rounding do not depend on the
    // predictors' units or offset; the estimates and their covariance go
    // back exactly.
    const auto K = static_cast<std::int64_t>(k);
    const auto N = static_cast<std::int64_t>(n);
    const DesignScaling scaling = DesignScaling::of(X, N, K);
    X = scaling.apply(std::move(X));
    beta = scaling.toScaled(beta);
    std::vector<double> mu(n), working(n), scaled(n * k), response(n);
    std::optional<LinearAlgebra::QRFactorization> qr;
    std::int64_t iterations = 0;
    bool converged = false;
    for (int t = 1; t <= kMaximumIterations; ++t) {
        iterations = t;
        bool ok = true;
        for (std::size_t r = 0; r < n && ok; ++r) {
            double eta = 0;
            for (std::size_t c = 0; c < k; ++c) eta += X[r * k + c] * beta[c];
            const double m = logistic ? 1 / (1 + std::exp(-eta)) : std::exp(eta);
            const double v = logistic ? m * (1 - m) : m;
            if (!std::isfinite(m) || !(v > 0)) {
                ok = false;
                break;
            }
            mu[r] = m;
            working[r] = v * w[r];
            const double root = std::sqrt(working[r]);
            for (std::size_t c = 0; c < k; ++c) scaled[r * k + c] = root * X[r * k + c];
            response[r] = root * (eta + (y[r] - m) / v);
        }
        if (!ok) return blocked(std::move(result), kNotConverged, t);
        qr = LinearAlgebra::qrDecompose(scaled, N, K);
        if (!qr) return blocked(std::move(result), kNotConverged, t);
        const auto next = LinearAlgebra::solveUpperTriangular(qr->r, K, qr->qtb(response));
        if (!next) return blocked(std::move(result), kNotConverged, t);
        double step = 0;
        for (std::size_t c = 0; c < k; ++c) {
            if (!std::isfinite((*next)[c])) return blocked(std::move(result), kNotConverged, t);
            step = std::max(step, std::abs((*next)[c] - beta[c]));
        }
        beta = *next;
        if (step < kTolerance) {
            converged = true;
            break;
        }
    }
    if (!converged) return blocked(std::move(result), kNotConverged, kMaximumIterations);

    // The bread from the final iteration's weighted design (the decomposition
    // just used), the meat from the scores w (y - mu) x at that iteration's
    // means.
    const auto bread = LinearAlgebra::covarianceFactorFromR(qr->r, K);
    if (!bread)
        return blocked(std::move(result),
                       "The information matrix is singular at the fitted estimates; standard errors cannot be "
                       "computed.",
                       iterations);
    std::vector<double> scores(n * k);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < k; ++c) scores[r * k + c] = w[r] * (y[r] - mu[r]) * X[r * k + c];
    const std::vector<double> meat = SurveyVariance::scoreCovariance(scores, N, sample.design, K);
    const std::vector<double> V = scaling.covarianceToOriginal(SurveyVariance::sandwich(*bread, meat, K));
    beta = scaling.toOriginal(beta);

    const std::int64_t df = sample.design.designDegreesOfFreedom();
    const double critical = survey::designCritical(confidenceLevel, df);
    for (std::size_t c = 0; c < k; ++c) {
        const double b = beta[c];
        const survey::DesignTRow row = survey::designTRow(b, V[c * k + c], critical, df);
        SurveyGLMCoefficient coefficient;
        coefficient.name = c == 0 ? std::string("Intercept") : predictorNames[c - 1];
        coefficient.estimate = b;
        coefficient.standardError = row.standardError;
        coefficient.z = row.t;
        coefficient.pValue = row.pValue;
        coefficient.lowerBound = b - row.margin;
        coefficient.upperBound = b + row.margin;
        coefficient.expEstimate = std::exp(b);
        coefficient.expLowerBound = std::exp(b - row.margin);
        coefficient.expUpperBound = std::exp(b + row.margin);
        result.coefficients.push_back(std::move(coefficient));
    }
    result.sumOfWeights = sample.sumOfWeights();
    result.designDegreesOfFreedom = df;
    result.converged = true;
    result.iterations = iterations;
    result.varianceMethod = sample.varianceMethod();

    std::vector<AnalysisReadinessIssue> issues = sample.readinessIssues();
    if (sample.design.hasStructure() && df < 15)
        issues.push_back({AnalysisReadinessStatus::caution, "Design degrees of freedom is " + numtext::integer(df) +
                                                                "; coefficient tests rely on a small-df t reference."});
    else if (!sample.design.hasStructure())
        issues.push_back({AnalysisReadinessStatus::caution,
                          "No strata or clusters were supplied, so standard errors use the weighted robust "
                          "(Huber-White) sandwich. Supply strata and cluster ids for fully design-based variance."});
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    result.readiness.minimumRequired = "positive weights; a converged fit; at least two PSUs per stratum for "
                                       "design-based variance";
    result.readiness.usableGroups = sample.usableGroups();
    result.readiness.issues = std::move(issues);
    return result;
}

} // namespace vantrel::SurveyGLM
