/*
 * Estimates a weighted Pearson correlation with design-based inference. weightedPearson keeps the
 * rows where both values are usable and the design row is usable, builds a SurveySample, centres
 * both variables through PivotedRatio residuals and forms r from the weighted second moments. Each
 * case's linearized influence on r goes to SurveyVariance::scoreCovariance for the design
 * variance, which designTRow turns into a standard error, t and p-value. The interval is then
 * formed on the Fisher z scale.
 */
#include "VantrelCore/survey/SurveyCorrelation.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/SurveySample.hpp"
#include "VantrelCore/survey/WeightScaling.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::SurveyCorrelation {

std::optional<SurveyCorrelationResult>
weightedPearson(std::span<const std::optional<double>> x, std::span<const std::optional<double>> y,
                std::span<const std::optional<double>> weights, const std::optional<std::vector<std::string>> &strata,
                const std::optional<std::vector<std::string>> &clusters, double confidenceLevel) {
    const std::size_t total = x.size();
    survey::DesignColumns columns{weights, strata, clusters};
    if (y.size() != total || !columns.lengthsMatch(total)) return std::nullopt;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < total; ++i) {
        if (!CompleteCases::usable(x[i]) || !CompleteCases::usable(y[i])) {
            // Rows lost to an infinite value are counted into columns.infiniteRows before the
            // sample is built; missing values are not counted.
            columns.infiniteRows += CompleteCases::infinite(x[i]) || CompleteCases::infinite(y[i]) ? 1 : 0;
            continue;
        }
        if (columns.rowUsable(i)) kept.push_back(i);
    }
    const std::size_t n = kept.size();
    if (n < 3) return std::nullopt;
    const survey::SurveySample sample = survey::SurveySample::keep(std::move(kept), columns);
    if (sample.blockingIssue()) return std::nullopt;
    const std::vector<double> &w = sample.design.weights;

    // Deviations from the weighted means, each taken about a pivot
    // (survey::PivotedRatio), so values far from zero keep their digits.
    std::vector<double> xs(n), ys(n);
    // all lists every kept position, passed as the rows argument of PivotedRatio::of.
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = *x[sample.rows[i]];
        ys[i] = *y[sample.rows[i]];
        all[i] = i;
    }
    const survey::PivotedRatio xMean = survey::PivotedRatio::of(w, xs, {}, all);
    const survey::PivotedRatio yMean = survey::PivotedRatio::of(w, ys, {}, all);
    // The weight total of the same rows, taken from the mean's denominator.
    const double W = xMean.denominatorTotal;
    std::vector<double> dx(n), dy(n);
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        dx[i] = xMean.residual(xs[i]);
        dy[i] = yMean.residual(ys[i]);
        sxx += w[i] * dx[i] * dx[i];
        syy += w[i] * dy[i] * dy[i];
        sxy += w[i] * dx[i] * dy[i];
    }
    // Moments per unit weight leave r unchanged but set the scale of the influence values.
    sxx /= W;
    syy /= W;
    sxy /= W;
    // The negated tests also reject NaN; a constant variable gives no result.
    if (!(sxx > 0) || !(syy > 0)) return std::nullopt;
    const double scale = std::sqrt(sxx) * std::sqrt(syy);
    const double r = sxy / scale;

    std::vector<double> influence(n);
    for (std::size_t i = 0; i < n; ++i)
        influence[i] = w[i] / W * (dx[i] * dy[i] / scale - r / 2 * (dx[i] * dx[i] / sxx + dy[i] * dy[i] / syy));
    // With one influence column the covariance is 1 x 1, and front() is the variance.
    const double v = SurveyVariance::scoreCovariance(influence, static_cast<std::int64_t>(n), sample.design, 1).front();
    const std::int64_t df = sample.design.designDegreesOfFreedom();
    const survey::DesignTRow row = survey::designTRow(r, v, survey::designCritical(confidenceLevel, df), df);

    SurveyCorrelationResult result;
    result.r = r;
    result.standardError = row.standardError;
    result.t = row.t;
    result.pValue = row.pValue;
    // Fisher z interval; the cap keeps atanh finite at |r| = 1.
    const double capped = std::clamp(r, -0.999999999999, 0.999999999999);
    const double z = std::atanh(capped);
    // The r-scale margin maps to z through dz/dr = 1/(1 - r²), and the 1e-12 floor keeps it finite
    // at |r| = 1; e.g. r = 0.5 and margin 0.15 give half = 0.2.
    const double half = row.margin / std::max(1 - r * r, 1e-12);
    result.lowerBound = std::tanh(z - half);
    result.upperBound = std::tanh(z + half);
    result.designDegreesOfFreedom = df;
    result.validN = static_cast<std::int64_t>(n);
    result.totalN = static_cast<std::int64_t>(total);
    result.sumOfWeights = W;
    result.varianceMethod = sample.varianceMethod();

    std::vector<AnalysisReadinessIssue> issues = sample.readinessIssues();
    // The small-df note applies only to a design with strata or clusters; without them the
    // robust-sandwich note is given.
    if (sample.design.hasStructure() && df < 15)
        issues.push_back({AnalysisReadinessStatus::caution, "Design degrees of freedom is " + numtext::integer(df) +
                                                                "; the interval relies on a small-df t reference."});
    else if (!sample.design.hasStructure())
        issues.push_back({AnalysisReadinessStatus::caution,
                          "No strata or clusters were supplied, so the standard error uses the weighted robust "
                          "sandwich. Supply strata and cluster ids for fully design-based variance."});
    // The status is derived from the collected issues.
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    result.readiness.minimumRequired = "at least 3 complete weighted cases; non-zero variance in both variables";
    result.readiness.totalRows = result.totalN;
    result.readiness.validCases = result.validN;
    result.readiness.usableGroups = sample.usableGroups();
    result.readiness.issues = std::move(issues);
    return result;
}

} // namespace vantrel::SurveyCorrelation
