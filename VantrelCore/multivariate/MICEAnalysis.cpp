/*
 * Pools results across imputed datasets: regression coefficients from one least-squares fit per
 * dataset, and Pearson correlations through Fisher's z. Variable names are resolved to column
 * indexes once, and each dataset's rows are read at those indexes. A row too short for a column
 * counts as a missing value in the regression and is skipped in the correlation. Per-dataset
 * estimates and variances go to MultipleImputation::pool, and the pooled values are turned back
 * into reported quantities: a t statistic and p value for each coefficient, and tanh of z for the
 * correlation.
 */
#include "VantrelCore/multivariate/MICEAnalysis.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/multivariate/MultipleImputation.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::MICEAnalysis {
namespace {

// The first match wins, so a duplicated name always resolves to its earliest column.
std::optional<std::size_t> position(const std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return static_cast<std::size_t>(found - names.begin());
}

// Absent for fewer than 2 pairs, unequal lengths, or a variable whose sum of squares is not
// positive; the negated test also rejects NaN sums.
std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 2 || x.size() != y.size()) return std::nullopt;
    // Cross-products about each variable's pivot and mean (Moments).
    const DescriptiveStatistics::Moments mx = DescriptiveStatistics::moments(x), my = DescriptiveStatistics::moments(y);
    double sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) sxy += mx.deviation(x[i]) * my.deviation(y[i]);
    const double sxx = mx.sumOfSquares, syy = my.sumOfSquares;
    if (!(sxx > 0 && syy > 0)) return std::nullopt;
    return sxy / (std::sqrt(sxx) * std::sqrt(syy));
}

} // namespace

std::vector<PooledCoefficient> pooledRegression(const Datasets& imputedDatasets,
                                                const std::vector<std::string>& variableNames,
                                                const std::string& outcome, const std::vector<std::string>& predictors) {
    const auto outcomeAt = position(variableNames, outcome);
    if (!outcomeAt || imputedDatasets.empty() || predictors.empty()) return {};
    std::vector<std::size_t> predictorAt;
    for (const auto& name : predictors) {
        const auto at = position(variableNames, name);
        if (!at) return {}; // every fit would fail
        predictorAt.push_back(*at);
    }
    // A row shorter than the column gives a missing value instead of reading past its end.
    const auto cell = [](const std::vector<double>& row, std::size_t at) -> std::optional<double> {
        if (at < row.size()) return row[at];
        return std::nullopt;
    };
    // Every fit is of the outcome less one reference, its first finite value:
    // the intercepts then differ from one another in the digits of their
    // spread, which intercepts rounded at an outcome's location far from
    // zero (1e13 + y) would lose before they were pooled. The slopes do not
    // depend on it; the pooled intercept is moved back.
    const auto firstFinite = [&]() -> double {
        // Datasets and rows are scanned in order. With no finite outcome anywhere the reference is
        // 0, so nothing is shifted.
        for (const auto& dataset : imputedDatasets)
            for (const auto& row : dataset)
                if (const auto y = cell(row, *outcomeAt); y && std::isfinite(*y)) return *y;
        return 0;
    };
    const double reference = firstFinite();
    std::vector<std::string> names;
    std::vector<std::vector<double>> estimates, variances;
    std::int64_t infiniteRows = 0;
    for (const auto& dataset : imputedDatasets) {
        std::vector<std::optional<double>> y;
        std::vector<std::vector<std::optional<double>>> x(predictorAt.size());
        for (const auto& row : dataset) {
            const auto outcomeValue = cell(row, *outcomeAt);
            // Only present outcomes are shifted; missing ones stay missing for the fit to drop.
            y.push_back(outcomeValue ? std::optional<double>(*outcomeValue - reference) : std::nullopt);
            for (std::size_t k = 0; k < predictorAt.size(); ++k) x[k].push_back(cell(row, predictorAt[k]));
        }
        const auto fit = RegressionTests::ordinaryLeastSquares(x, predictors, y, 0.95);
        // A dataset whose fit fails adds nothing, so every later pool covers only the datasets
        // that fitted.
        if (!fit) continue;
        // The rows the fit left out for ±∞ (its readiness names them).
        x.push_back(std::move(y));
        // The outcome column is appended so the count covers rows with ±∞ in any variable of the
        // fit. The sum over all fitted datasets is attached to every pooled coefficient.
        infiniteRows += CompleteCases::infiniteRowCount(std::span<const std::vector<std::optional<double>>>(x),
                                                        x.back().size());
        for (const auto& coefficient : fit->coefficients) {
            // Coefficients are matched across fits by name. A name that appears in only some fits
            // is pooled over those fits alone.
            auto found = std::find(names.begin(), names.end(), coefficient.name);
            if (found == names.end()) {
                names.push_back(coefficient.name);
                estimates.emplace_back();
                variances.emplace_back();
                found = names.end() - 1;
            }
            const auto at = static_cast<std::size_t>(found - names.begin());
            estimates[at].push_back(coefficient.estimate);
            variances[at].push_back(coefficient.standardError * coefficient.standardError);
        }
    }
    std::vector<PooledCoefficient> pooledCoefficients;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto pooled = MultipleImputation::pool(estimates[i], variances[i], 0.95);
        if (!pooled) continue;
        // The intercept, the first coefficient of every fit, is named first.
        if (i == 0) MultipleImputation::detail::moveBy(*pooled, reference);
        // A zero standard error gives a NaN t; an infinite t is given p = 0 directly rather than
        // passed to the distribution.
        const double t = pooled->standardError > 0 ? pooled->estimate / pooled->standardError
                                                   : std::numeric_limits<double>::quiet_NaN();
        const double p = std::isinf(t) ? 0.0 : MathDistributions::studentTPValue(t, pooled->degreesOfFreedom);
        pooledCoefficients.push_back({names[i], pooled->estimate, pooled->standardError, t, p,
                                      pooled->confidenceIntervalLower, pooled->confidenceIntervalUpper,
                                      pooled->fractionMissingInfo, pooled->degreesOfFreedom, infiniteRows});
    }
    return pooledCoefficients;
}

std::optional<PooledCorrelation> pooledCorrelation(const Datasets& imputedDatasets,
                                                   const std::vector<std::string>& variableNames,
                                                   const std::string& x, const std::string& y,
                                                   double confidenceLevel) {
    const auto xAt = position(variableNames, x);
    const auto yAt = position(variableNames, y);
    if (!xAt || !yAt || imputedDatasets.empty()) return std::nullopt;
    std::vector<double> estimates, variances;
    std::int64_t infiniteRows = 0;
    for (const auto& dataset : imputedDatasets) {
        // Datasets with 3 or fewer rows cannot supply the n > 3 pairs the Fisher variance needs,
        // so they are skipped before their rows are read.
        if (dataset.size() <= 3) continue;
        std::vector<double> xs, ys;
        std::int64_t infinite = 0;
        for (const auto& row : dataset) {
            if (row.size() <= std::max(*xAt, *yAt)) continue;
            // ±∞ has no deviation from a mean: the pair is left out and counted.
            if (std::isinf(row[*xAt]) || std::isinf(row[*yAt])) {
                ++infinite;
                continue;
            }
            xs.push_back(row[*xAt]);
            ys.push_back(row[*yAt]);
        }
        // The Fisher variance needs n > 3 pairs once short rows are left out.
        if (xs.size() <= 3) continue;
        const auto r = pearson(xs, ys);
        if (!r) continue;
        // The clamp keeps atanh finite: r = 1 becomes atanh(0.999999), about 7.25, instead of
        // infinity.
        estimates.push_back(std::atanh(std::clamp(*r, -0.999999, 0.999999)));
        // Fisher's z has variance 1/(n - 3): for example, 28 usable pairs give 1/25 = 0.04.
        variances.push_back(1.0 / (static_cast<double>(xs.size()) - 3.0));
        // Rows with ±∞ are counted only for datasets that went into the pool.
        infiniteRows += infinite;
    }
    const auto pooled = MultipleImputation::pool(estimates, variances, confidenceLevel);
    if (!pooled) return std::nullopt;
    // The estimate and both interval bounds are transformed back from the z scale with tanh, so
    // the interval stays inside (-1, 1).
    return PooledCorrelation{std::tanh(pooled->estimate), std::tanh(pooled->confidenceIntervalLower),
                             std::tanh(pooled->confidenceIntervalUpper), pooled->fractionMissingInfo,
                             pooled->m, infiniteRows};
}

} // namespace vantrel::MICEAnalysis
