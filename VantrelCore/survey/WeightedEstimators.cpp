#include "VantrelCore/survey/WeightedEstimators.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/DesignLayout.hpp"
#include "VantrelCore/survey/WeightScaling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::WeightedEstimators {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char *kMinimumRequired =
    "positive sampling weights; at least one complete case; at least two PSUs in a stratum for design-based variance";

using Values = std::span<const std::optional<double>>;

// The linearized values z = aboutPivot + pivot x weights, one per design
// observation (weights empty: z = aboutPivot), kept in two parts so that the
// deviations of their sums take no digits from the pivot's size.
struct LinearizedValues {
    std::vector<double> aboutPivot;
    std::vector<double> weights;
    double pivot = 0;

    // The sum of squared deviations of z from their mean over the listed
    // entries of `sums` (of aboutPivot) and `weightSums` (of weights; empty
    // when z has no weight part).
    double squaredDeviations(std::span<const double> sums, std::span<const double> weightSums,
                             std::span<const std::size_t> listed) const {
        std::vector<double> first, second;
        for (const std::size_t i : listed) {
            first.push_back(sums[i]);
            if (!weightSums.empty()) second.push_back(weightSums[i]);
        }
        const DescriptiveStatistics::Moments a = DescriptiveStatistics::moments(first);
        const DescriptiveStatistics::Moments b = DescriptiveStatistics::moments(second);
        double squares = 0;
        for (std::size_t k = 0; k < first.size(); ++k) {
            const double deviation =
                a.deviation(first[k]) + (second.empty() ? 0.0 : pivot * b.deviation(second[k]));
            squares += deviation * deviation;
        }
        return squares;
    }
    double squaredDeviations(std::span<const std::size_t> rows) const {
        return squaredDeviations(aboutPivot, weights, rows);
    }
};

// The linearized variance of the total of z over the listed rows: PSU totals
// (of each part) centred within strata, n_h / (n_h - 1), and the finite
// population correction max(0, 1 - n_h / N_h) (N_h from the last listed row
// of the stratum).
double linearizedVariance(const LinearizedValues &z, const SurveyDesign &design,
                          std::span<const std::size_t> activeRows) {
    const survey::DesignLayout layout = survey::DesignLayout::of(design);
    const auto psuCount = static_cast<std::size_t>(layout.psuCount());
    const bool split = !z.weights.empty();
    std::vector<double> totals(psuCount, 0.0), weightTotals(split ? psuCount : 0, 0.0);
    std::vector<char> listed(psuCount, 0);
    std::vector<double> population(static_cast<std::size_t>(layout.stratumCount()), kNaN);
    for (const std::size_t r : activeRows) {
        const auto psu = static_cast<std::size_t>(layout.psuOf[r]);
        totals[psu] += z.aboutPivot[r];
        if (split) weightTotals[psu] += z.weights[r];
        listed[psu] = 1;
        if (design.fpc) population[static_cast<std::size_t>(layout.stratumOf[r])] = (*design.fpc)[r];
    }
    double variance = 0;
    std::vector<std::size_t> psus;
    for (std::size_t h = 0; h < layout.stratumPSUs.size(); ++h) {
        psus.clear();
        for (const std::int64_t psu : layout.stratumPSUs[h])
            if (listed[static_cast<std::size_t>(psu)]) psus.push_back(static_cast<std::size_t>(psu));
        if (psus.size() < 2) continue;
        const auto nh = static_cast<double>(psus.size());
        double vh = nh / (nh - 1) * z.squaredDeviations(totals, weightTotals, psus);
        if (const double Nh = population[h]; Nh > 0) vh *= std::max(0.0, 1 - nh / Nh);
        variance += vh;
    }
    return variance;
}

WeightedEstimate blocked(WeightedEstimand estimand, std::optional<std::string> name, std::int64_t n,
                         std::vector<AnalysisReadinessIssue> issues) {
    WeightedEstimate result;
    result.variableName = std::move(name);
    result.estimand = estimand;
    result.estimate = result.standardError = kNaN;
    result.confidenceIntervalLower = result.confidenceIntervalUpper = kNaN;
    result.totalN = n;
    result.readiness.status = AnalysisReadinessStatus::blocked;
    result.readiness.minimumRequired = kMinimumRequired;
    result.readiness.totalRows = n;
    result.readiness.issues = std::move(issues);
    return result;
}

// denominator empty: 1 for every row (mean, proportion, total).
std::optional<WeightedEstimate> estimate(WeightedEstimand estimand, Values numerator, Values denominator,
                                         const SurveyDesign &design, std::optional<std::string> name) {
    const std::size_t n = design.weights.size();
    const bool hasDenominator = estimand == WeightedEstimand::ratio;
    if (numerator.size() != n || (hasDenominator && denominator.size() != n)) return std::nullopt;
    const auto N = static_cast<std::int64_t>(n);

    std::vector<AnalysisReadinessIssue> issues = design.readinessIssues();
    if (std::any_of(issues.begin(), issues.end(),
                    [](const auto &issue) { return issue.status == AnalysisReadinessStatus::blocked; }))
        return blocked(estimand, std::move(name), N, std::move(issues));

    std::vector<std::size_t> rows;
    std::int64_t infiniteRows = 0; // design part usable, a value ±∞: left out and named
    for (std::size_t i = 0; i < n; ++i) {
        const bool designUsable = design.weights[i] > 0 && std::isfinite(design.weights[i]) &&
                                  (!design.strata || usableDesignLabel((*design.strata)[i])) &&
                                  (!design.clusters || usableDesignLabel((*design.clusters)[i]));
        const bool valuesUsable = CompleteCases::usable(numerator[i]) &&
                                  (!hasDenominator || CompleteCases::usable(denominator[i]));
        if (designUsable && valuesUsable) rows.push_back(i);
        else if (designUsable && (CompleteCases::infinite(numerator[i]) ||
                                  (hasDenominator && CompleteCases::infinite(denominator[i]))))
            ++infiniteRows;
    }
    if (infiniteRows > 0) issues.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
    if (rows.empty()) {
        issues.push_back(
            {AnalysisReadinessStatus::blocked,
             "No complete cases remain after listwise deletion across the analysis and design variables."});
        return blocked(estimand, std::move(name), N, std::move(issues));
    }

    const std::vector<double> &w = design.weights;
    std::vector<double> y(n, 0.0), d(hasDenominator ? n : 0, 0.0);
    for (const std::size_t i : rows) {
        y[i] = *numerator[i];
        if (hasDenominator) d[i] = *denominator[i];
    }
    const auto dOf = [&](std::size_t i) { return hasDenominator ? d[i] : 1.0; };

    double sumW = 0, sumW2 = 0;
    for (const std::size_t i : rows) {
        sumW += w[i];
        sumW2 += w[i] * w[i];
    }
    // Every sum is taken about a pivot (survey::PivotedRatio): the linearized
    // values of a ratio are its residuals y - R d in the digits of y, and those
    // of a total, w y, are w (y - pivot) + pivot w, kept as those two parts.
    const bool totalForm = estimand == WeightedEstimand::total;
    const survey::PivotedRatio ratio = survey::PivotedRatio::of(w, y, d, rows);
    if (!totalForm && ratio.denominatorTotal == 0) return std::nullopt;
    const double value = totalForm ? ratio.total() : ratio.value();
    LinearizedValues z{std::vector<double>(n, 0.0), {}, 0};
    if (totalForm) {
        z.weights.assign(n, 0.0);
        z.pivot = ratio.pivot;
        for (const std::size_t i : rows) {
            z.aboutPivot[i] = w[i] * ratio.fromPivot(y[i]);
            z.weights[i] = w[i];
        }
    } else {
        for (const std::size_t i : rows) z.aboutPivot[i] = w[i] * ratio.residual(y[i], dOf(i)) / ratio.denominatorTotal;
    }

    double variance = 0;
    DesignVarianceMethod method = DesignVarianceMethod::naiveWeighted;
    if (design.replicateWeights) {
        variance = SurveyVariance::replicateVariance(estimand, w, y, d, *design.replicateWeights, rows);
        method = DesignVarianceMethod::replicateWeights;
    } else {
        variance = linearizedVariance(z, design, rows);
        if (design.hasStructure()) method = DesignVarianceMethod::taylorLinearization;
    }

    const std::int64_t df = design.designDegreesOfFreedom();
    WeightedEstimate result;
    result.variableName = std::move(name);
    result.estimand = estimand;
    result.estimate = value;
    result.standardError = variance > 0 ? std::sqrt(variance) : 0;
    const double critical = MathDistributions::studentTCritical(1 - design.confidenceLevel,
                                                                static_cast<double>(std::max<std::int64_t>(df, 1)));
    result.confidenceIntervalLower = std::isfinite(critical) ? value - critical * result.standardError : kNaN;
    result.confidenceIntervalUpper = std::isfinite(critical) ? value + critical * result.standardError : kNaN;
    result.confidenceLevel = design.confidenceLevel;
    result.designDegreesOfFreedom = df;
    result.varianceMethod = method;
    result.sumOfWeights = sumW;
    result.validN = static_cast<std::int64_t>(rows.size());
    result.totalN = N;
    if (sumW2 > 0) result.effectiveSampleSize = sumW * sumW / sumW2;
    if (rows.size() >= 2) {
        const auto m = static_cast<double>(rows.size());
        const double reference = m / (m - 1) * z.squaredDeviations(rows);
        if (reference > 0) result.designEffect = variance / reference;
    }

    if (rows.size() <= 29)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "Valid N after listwise deletion is below 30; treat the estimate as exploratory."});
    if (method == DesignVarianceMethod::naiveWeighted)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "No design structure was supplied, so this standard error assumes simple random sampling "
                          "with weights and will understate variance for clustered data."});
    else if (df < 15)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "Design degrees of freedom is " + numtext::integer(df) +
                              "; confidence intervals rely on a small-df t reference and are wide."});
    AnalysisReadiness &readiness = result.readiness;
    readiness.status = AnalysisReadiness::overallStatus(issues);
    readiness.minimumRequired = kMinimumRequired;
    readiness.totalRows = N;
    readiness.validCases = result.validN;
    readiness.usableGroups = survey::DesignLayout::of(design).stratumCount();
    readiness.issues = std::move(issues);
    return result;
}

} // namespace

std::optional<WeightedEstimate> mean(Values values, const SurveyDesign &design,
                                     std::optional<std::string> variableName) {
    return estimate(WeightedEstimand::mean, values, {}, design, std::move(variableName));
}

std::optional<WeightedEstimate> total(Values values, const SurveyDesign &design,
                                      std::optional<std::string> variableName) {
    return estimate(WeightedEstimand::total, values, {}, design, std::move(variableName));
}

std::optional<WeightedEstimate> proportion(std::span<const std::optional<bool>> values, const SurveyDesign &design,
                                           std::optional<std::string> variableName) {
    std::vector<std::optional<double>> coded;
    coded.reserve(values.size());
    for (const std::optional<bool> &value : values)
        coded.push_back(value ? std::optional<double>(*value ? 1.0 : 0.0) : std::nullopt);
    return estimate(WeightedEstimand::proportion, coded, {}, design, std::move(variableName));
}

std::optional<WeightedEstimate> ratio(Values numerator, Values denominator, const SurveyDesign &design,
                                      std::optional<std::string> variableName) {
    return estimate(WeightedEstimand::ratio, numerator, denominator, design, std::move(variableName));
}

double linearizedTotalVariance(std::span<const double> z, const SurveyDesign &design,
                               std::span<const std::size_t> activeRows) {
    return linearizedVariance(LinearizedValues{std::vector<double>(z.begin(), z.end()), {}, 0}, design, activeRows);
}

} // namespace vantrel::WeightedEstimators
