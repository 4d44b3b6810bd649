#include "VantrelCore/multivariate/MultipleImputation.hpp"

#include "VantrelCore/multivariate/SplitMix64.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vantrel::MultipleImputation {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isPresent(const std::optional<double>& value) { return value.has_value() && std::isfinite(*value); }
// What the single fills keep: any number, ±∞ included.
bool isNumber(const std::optional<double>& value) { return value.has_value() && !std::isnan(*value); }

struct Bookkeeping {
    std::int64_t missingCells = 0;
    std::vector<std::vector<std::size_t>> observedRows;
    std::vector<std::vector<std::size_t>> missingRows;
    std::vector<bool> unimputable;
    std::vector<std::size_t> incomplete;
};

Bookkeeping bookkeeping(const Columns& columns) {
    Bookkeeping book;
    const std::size_t p = columns.size();
    book.observedRows.resize(p);
    book.missingRows.resize(p);
    book.unimputable.resize(p);
    for (std::size_t j = 0; j < p; ++j) {
        for (std::size_t r = 0; r < columns[j].size(); ++r)
            (isPresent(columns[j][r]) ? book.observedRows[j] : book.missingRows[j]).push_back(r);
        book.missingCells += static_cast<std::int64_t>(book.missingRows[j].size());
        book.unimputable[j] = book.observedRows[j].empty();
        if (!book.missingRows[j].empty()) book.incomplete.push_back(j);
    }
    return book;
}

// Intercept and slopes from a flat rows x width design whose first column is
// all ones; absent when width >= rows + 1 or the design is rank-deficient.
std::optional<std::vector<double>> solveLeastSquares(std::span<const double> design, std::size_t rows,
                                                     std::size_t width, std::span<const double> y) {
    if (rows == 0 || y.size() != rows || width > rows) return std::nullopt;
    const auto qr = LinearAlgebra::qrDecompose(design, static_cast<std::int64_t>(rows), static_cast<std::int64_t>(width));
    if (!qr) return std::nullopt;
    const auto qtb = qr->qtb(y);
    if (qtb.size() != width) return std::nullopt;
    return LinearAlgebra::solveUpperTriangular(qr->r, static_cast<std::int64_t>(width), qtb);
}

// Least squares on a flat rows x width design whose first column is all ones,
// with every other column and the response taken about their first row's
// value: the slopes are those of the design as given, but no sum, factor or
// prediction carries a value's distance from zero, so values moved by any
// shift (1e13 + x) give the fit, the fitted values and, with a fixed seed,
// the imputations of the values moved back.
struct PivotedFit {
    std::vector<double> pivot; // per design column, 0 for the intercept
    double responsePivot = 0;
    std::vector<double> b;     // intercept and slopes on the centred columns

    // The fitted response less responsePivot for a row whose design column
    // c (from 1) holds valueOf(c).
    template <typename ValueOf> double centred(ValueOf valueOf) const {
        double sum = b[0];
        for (std::size_t c = 1; c < b.size(); ++c) sum += b[c] * (valueOf(c) - pivot[c]);
        return sum;
    }
};

std::optional<PivotedFit> pivotedLeastSquares(std::vector<double> design, std::size_t rows, std::size_t width,
                                              std::span<const double> y) {
    if (rows == 0 || y.size() != rows) return std::nullopt;
    PivotedFit fit;
    fit.pivot.assign(design.begin(), design.begin() + static_cast<std::ptrdiff_t>(width));
    fit.pivot[0] = 0;
    fit.responsePivot = y[0];
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t c = 1; c < width; ++c) design[i * width + c] -= fit.pivot[c];
    std::vector<double> centredY(y.begin(), y.end());
    for (double& v : centredY) v -= fit.responsePivot;
    auto b = solveLeastSquares(design, rows, width, centredY);
    if (!b) return std::nullopt;
    fit.b = std::move(*b);
    return fit;
}

// The row whose observed value each cell took from predictive mean matching
// (kNoDonor for a cell drawn or not imputed), per column: the completed
// dataset gives that row's value as observed, not the pivot plus its
// deviation, which may round.
constexpr std::size_t kNoDonor = std::numeric_limits<std::size_t>::max();
using DonorRows = std::vector<std::vector<std::size_t>>;

// One variable's update within a sweep: only t's missing cells change.
void imputeVariableStep(std::size_t t, const Columns& original, const Bookkeeping& book,
                        std::vector<std::vector<double>>& work, DonorRows& donorRows, std::int64_t donorCount,
                        SplitMix64& generator) {
    std::vector<std::size_t> predictors;
    for (std::size_t j = 0; j < work.size(); ++j)
        if (j != t && !book.unimputable[j]) predictors.push_back(j);
    const std::size_t q = predictors.size();
    const auto& training = book.observedRows[t];
    const std::size_t L = training.size();
    if (q == 0 || L <= q + 1) return;

    // The design rows [1, predictors...] as one flat L x (q + 1) table.
    const std::size_t width = q + 1;
    std::vector<double> design(L * width);
    std::vector<double> y(L);
    for (std::size_t i = 0; i < L; ++i) {
        design[i * width] = 1.0;
        for (std::size_t k = 0; k < q; ++k) design[i * width + k + 1] = work[predictors[k]][training[i]];
        y[i] = *original[t][training[i]];
    }
    const auto fit = pivotedLeastSquares(design, L, width, y);
    if (!fit) return;
    // Fitted values and predictions less the response's pivot, so donors are
    // matched and draws made on figures that do not depend on the shift.
    const auto predict = [&](auto valueOf) { return fit->centred([&](std::size_t c) { return valueOf(c - 1); }); };
    std::vector<double> fitted(L);
    for (std::size_t i = 0; i < L; ++i) {
        fitted[i] = predict([&](std::size_t k) { return design[i * width + k + 1]; });
        // Overflowing fits cannot be matched or drawn from; t keeps its fill.
        if (!std::isfinite(fitted[i])) return;
    }

    const std::size_t k = std::min<std::size_t>(L, static_cast<std::size_t>(std::max<std::int64_t>(donorCount, 0)));
    if (k > 0) {
        detail::DonorIndex donors(fitted);
        for (const std::size_t r : book.missingRows[t]) {
            const double target = predict([&](std::size_t c) { return work[predictors[c]][r]; });
            if (!std::isfinite(target)) continue;
            const std::size_t j = static_cast<std::size_t>(generator.next() % k);
            const std::size_t donor = donors.nthNearest(target, k, j);
            work[t][r] = y[donor];
            donorRows[t][r] = training[donor];
        }
        return;
    }
    double ssr = 0;
    for (std::size_t i = 0; i < L; ++i) {
        const double residual = (y[i] - fit->responsePivot) - fitted[i];
        ssr += residual * residual;
    }
    const double sigma = std::sqrt(ssr / static_cast<double>(L - q - 1));
    for (const std::size_t r : book.missingRows[t]) {
        const double u1 = generator.nextUnitDouble();
        const double u2 = generator.nextUnitDouble();
        const double z = std::sqrt(-2.0 * std::log(std::max(u1, 1e-300))) * std::cos(2.0 * std::numbers::pi * u2);
        work[t][r] = fit->responsePivot + (predict([&](std::size_t c) { return work[predictors[c]][r]; }) + sigma * z);
        donorRows[t][r] = kNoDonor;
    }
}

AnalysisReadiness imputationReadiness(const Columns& columns, const std::vector<std::string>& names,
                                      const Bookkeeping& book, std::int64_t n, std::int64_t m) {
    using enum AnalysisReadinessStatus;
    AnalysisReadiness readiness;
    readiness.minimumRequired = "at least one observed value per variable; 30+ rows and 5+ imputations recommended";
    readiness.totalRows = n;
    readiness.validCases = n;
    const auto p = static_cast<std::int64_t>(columns.size());
    if (book.missingCells == 0)
        readiness.issues.push_back({caution, "No values are missing, so imputation returns the observed data unchanged."});
    // ±∞ cannot enter a regression: such cells are imputed as missing ones
    // are, which the missing-data summary does not count, so they are named.
    std::int64_t infinite = 0;
    for (const auto& column : columns)
        infinite += std::count_if(column.begin(), column.end(),
                                  [](const std::optional<double>& v) { return v && std::isinf(*v); });
    if (infinite > 0)
        readiness.issues.push_back({caution, numtext::count(infinite, "cell holds", "cells hold") +
                                                 " an infinite value and " + (infinite == 1 ? "was" : "were") +
                                                 " imputed as if missing."});
    if (static_cast<double>(book.missingCells) / (static_cast<double>(p) * static_cast<double>(n)) > 0.4)
        readiness.issues.push_back({caution, "More than 40% of cells are missing; imputed values carry substantial "
                                             "uncertainty and should be treated as exploratory."});
    std::string unimputable;
    for (std::size_t j = 0; j < columns.size(); ++j)
        if (book.unimputable[j]) unimputable += (unimputable.empty() ? "" : ", ") + names[j];
    if (!unimputable.empty())
        readiness.issues.push_back({caution, "These variables have no observed values and cannot be imputed; they "
                                             "are left missing rather than filled: " + unimputable + "."});
    if (n <= 29)
        readiness.issues.push_back({caution, "There are fewer than 30 rows (" + numtext::integer(n) +
                                                 "); chained-equation models are unstable on small samples."});
    if (m < 5)
        readiness.issues.push_back({caution, "Fewer than 5 imputations (" + numtext::integer(m) +
                                                 "); pooled standard errors may be imprecise."});
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return readiness;
}

// Every cell the predicate does not keep replaced by fill of those it keeps.
std::vector<std::vector<double>> fillEach(const Columns& columns, double (*fill)(std::vector<double>& present),
                                          bool (*kept)(const std::optional<double>&)) {
    std::vector<std::vector<double>> filled(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j) {
        std::vector<double> present;
        for (const auto& value : columns[j])
            if (kept(value)) present.push_back(*value);
        const double replacement = present.empty() ? 0.0 : fill(present);
        filled[j].reserve(columns[j].size());
        for (const auto& value : columns[j]) filled[j].push_back(kept(value) ? *value : replacement);
    }
    return filled;
}

double meanOf(std::vector<double>& values) { return DescriptiveStatistics::moments(values).mean(); }

double medianOf(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

} // namespace

std::optional<MultipleImputationResult> impute(const Columns& columns, const std::vector<std::string>& variableNames,
                                               std::int64_t m, std::int64_t maxIterations, std::uint64_t seed,
                                               std::int64_t donorCount, const ContinuePoll& shouldContinue) {
    if (columns.empty() || variableNames.size() != columns.size() || columns.front().empty() || m < 1 ||
        maxIterations < 1)
        return std::nullopt;
    const std::size_t n = columns.front().size();
    const std::size_t p = columns.size();
    for (const auto& column : columns)
        if (column.size() != n) return std::nullopt;
    // p * n is bounded by the input itself; the m copies are not.
    if (m > maximumImputedCells / static_cast<std::int64_t>(n * p)) return std::nullopt;

    // Every sweep runs on the columns less a pivot each, their first present
    // value: the fills, fits, donor matches and draws then do not depend on
    // where the values lie, so a fixed seed gives the same imputations at
    // every shift; the pivots are added back to the completed datasets.
    std::vector<double> pivots(p, 0.0);
    Columns centred = columns;
    for (std::size_t j = 0; j < p; ++j) {
        const auto first = std::find_if(columns[j].begin(), columns[j].end(), isPresent);
        if (first != columns[j].end()) pivots[j] = **first;
        for (auto& value : centred[j])
            if (isPresent(value)) *value -= pivots[j];
    }
    const Bookkeeping book = bookkeeping(centred);
    // Cells holding ±∞ start, as missing ones do, from their variable's mean.
    const auto start = fillEach(centred, meanOf, isPresent);
    SplitMix64 generator(seed);

    MultipleImputationResult result;
    result.imputedDatasets.reserve(static_cast<std::size_t>(m));
    for (std::int64_t d = 0; d < m; ++d) {
        auto work = start;
        DonorRows donorRows(p, std::vector<std::size_t>(n, kNoDonor));
        for (std::int64_t sweep = 0; sweep < maxIterations; ++sweep) {
            if (shouldContinue && !shouldContinue()) return std::nullopt;
            for (const std::size_t t : book.incomplete)
                if (!book.unimputable[t]) imputeVariableStep(t, centred, book, work, donorRows, donorCount, generator);
        }
        // Observed and donated cells as observed; drawn and filled ones back
        // from their deviations.
        std::vector<std::vector<double>> rows(n, std::vector<double>(p));
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t j = 0; j < p; ++j) {
                const std::size_t from = isPresent(columns[j][r]) ? r : donorRows[j][r];
                rows[r][j] = book.unimputable[j] ? kNaN
                             : from != kNoDonor  ? *columns[j][from]
                                                 : pivots[j] + work[j][r];
            }
        result.imputedDatasets.push_back(std::move(rows));
    }
    result.m = m;
    result.iterations = maxIterations;
    result.variableNames = variableNames;
    result.seed = seed;
    result.readiness = imputationReadiness(columns, variableNames, book, static_cast<std::int64_t>(n), m);
    return result;
}

std::optional<PooledEstimate> pool(std::span<const double> estimates, std::span<const double> variances,
                                   double confidenceLevel) {
    if (estimates.size() < 2 || variances.size() != estimates.size()) return std::nullopt;
    // A value that is not a number cannot be pooled: its total variance
    // would read as 0 and the interval as exact.
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!std::all_of(estimates.begin(), estimates.end(), finite) ||
        !std::all_of(variances.begin(), variances.end(), finite))
        return std::nullopt;
    const double m = static_cast<double>(estimates.size());
    double uSum = 0;
    for (const double u : variances) uSum += u;
    // The estimates' spread is taken about the first of them, never about
    // their mean rounded at their location: equal estimates far from zero
    // have no between-imputation variance.
    const DescriptiveStatistics::Moments q = DescriptiveStatistics::moments(estimates);
    PooledEstimate pooled;
    pooled.m = static_cast<std::int64_t>(estimates.size());
    pooled.estimate = q.mean();
    pooled.withinVariance = uSum / m;
    pooled.betweenVariance = q.variance(true).value_or(0.0);
    const double c = (1 + 1 / m) * pooled.betweenVariance;
    pooled.totalVariance = pooled.withinVariance + c;
    pooled.standardError = pooled.totalVariance > 0 ? std::sqrt(pooled.totalVariance) : 0;
    const double infinity = std::numeric_limits<double>::infinity();
    pooled.degreesOfFreedom = c > 0 ? (m - 1) * std::pow(1 + pooled.withinVariance / c, 2) : infinity;
    pooled.fractionMissingInfo = c > 0 ? c / pooled.totalVariance : 0;
    const double alpha = 1 - confidenceLevel;
    const double critical = std::isinf(pooled.degreesOfFreedom)
                                ? detail::normalCritical(alpha)
                                : MathDistributions::studentTCritical(alpha, pooled.degreesOfFreedom);
    const double halfWidth = std::isfinite(critical) ? pooled.standardError * critical : kNaN;
    pooled.confidenceIntervalLower = pooled.estimate - halfWidth;
    pooled.confidenceIntervalUpper = pooled.estimate + halfWidth;
    return pooled;
}

std::optional<PooledEstimate> pooledMean(const Columns& columns, const std::vector<std::string>& variableNames,
                                         const std::string& target, std::int64_t m, std::int64_t maxIterations,
                                         std::uint64_t seed, double confidenceLevel) {
    const auto found = std::find(variableNames.begin(), variableNames.end(), target);
    if (found == variableNames.end()) return std::nullopt;
    const auto j = static_cast<std::size_t>(found - variableNames.begin());
    const auto imputed = impute(columns, variableNames, m, maxIterations, seed, 5, nullptr);
    if (!imputed) return std::nullopt;
    // Each imputation's mean is taken less one reference, the first value of
    // the first completed column: means rounded at the data's location
    // (1e13 + y) would carry their rounding into the between-imputation
    // variance, which does not depend on where the data lie.
    const auto& datasets = imputed->imputedDatasets;
    const double reference = !datasets.front().empty() && std::isfinite(datasets.front()[0][j])
                                 ? datasets.front()[0][j] : 0.0;
    std::vector<double> estimates, variances;
    for (const auto& dataset : datasets) {
        const std::size_t n = dataset.size();
        if (n < 2) return std::nullopt;
        std::vector<double> column(n);
        for (std::size_t r = 0; r < n; ++r) column[r] = dataset[r][j];
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(column);
        estimates.push_back(moments.meanFrom(reference));
        variances.push_back(*moments.variance(true) / static_cast<double>(n));
    }
    auto pooled = pool(estimates, variances, confidenceLevel);
    if (pooled) {
        detail::moveBy(*pooled, reference);
        pooled->infiniteCells = std::count_if(columns[j].begin(), columns[j].end(),
                                              [](const std::optional<double>& v) { return v && std::isinf(*v); });
    }
    return pooled;
}

std::vector<std::vector<double>> meanImpute(const Columns& columns) { return fillEach(columns, meanOf, isNumber); }

std::vector<std::vector<double>> medianImpute(const Columns& columns) { return fillEach(columns, medianOf, isNumber); }

std::vector<std::vector<double>> regressionImpute(const Columns& columns) {
    auto filled = meanImpute(columns);
    const std::size_t p = columns.size();
    if (p < 2) return filled;
    for (std::size_t i = 0; i < p; ++i) {
        const std::size_t n = columns[i].size();
        std::vector<std::size_t> missing, complete;
        for (std::size_t r = 0; r < n; ++r) {
            if (!isNumber(columns[i][r])) {
                missing.push_back(r);
                continue;
            }
            bool all = true;
            for (std::size_t j = 0; j < p && all; ++j) all = r < columns[j].size() && isNumber(columns[j][r]);
            if (all) complete.push_back(r);
        }
        if (missing.empty() || complete.size() <= p) continue;
        std::vector<std::size_t> others;
        for (std::size_t j = 0; j < p; ++j)
            if (j != i) others.push_back(j);
        const std::size_t width = p;
        std::vector<double> design;
        std::vector<double> y;
        for (const std::size_t r : complete) {
            design.push_back(1.0);
            for (const std::size_t j : others) design.push_back(*columns[j][r]);
            y.push_back(*columns[i][r]);
        }
        const auto fit = pivotedLeastSquares(std::move(design), complete.size(), width, y);
        if (!fit) continue;
        for (const std::size_t r : missing)
            filled[i][r] = fit->responsePivot + fit->centred([&](std::size_t c) {
                const std::size_t j = others[c - 1];
                return r < filled[j].size() ? filled[j][r] : kNaN;
            });
    }
    return filled;
}

namespace detail {

std::optional<std::vector<double>> solveOLS(const std::vector<std::vector<double>>& designRows,
                                            std::span<const double> y) {
    const std::size_t n = designRows.size();
    if (n == 0 || y.size() != n) return std::nullopt;
    const std::size_t q = designRows.front().size();
    if (q >= n) return std::nullopt;
    const std::size_t width = q + 1;
    std::vector<double> a(n * width);
    for (std::size_t i = 0; i < n; ++i) {
        if (designRows[i].size() != q) return std::nullopt;
        a[i * width] = 1.0;
        std::copy(designRows[i].begin(), designRows[i].end(), a.begin() + static_cast<std::ptrdiff_t>(i * width + 1));
    }
    // Fitted about the pivots; the intercept goes back to the design's origin.
    auto fit = pivotedLeastSquares(std::move(a), n, width, y);
    if (!fit) return std::nullopt;
    double intercept = fit->responsePivot + fit->b[0];
    for (std::size_t c = 1; c < width; ++c) intercept -= fit->b[c] * fit->pivot[c];
    fit->b[0] = intercept;
    return std::move(fit->b);
}

DonorIndex::DonorIndex(std::span<const double> predicted) {
    sorted_.reserve(predicted.size());
    for (std::size_t i = 0; i < predicted.size(); ++i) sorted_.emplace_back(predicted[i], i);
    std::sort(sorted_.begin(), sorted_.end()); // by prediction, then row
}

std::size_t DonorIndex::nthNearest(double target, std::size_t k, std::size_t j) {
    // Walk outwards from the target for k steps: the last distance taken is
    // the k-th smallest. Every row at that distance is then a candidate, and
    // the candidates are ordered by distance and row as a stable sort would.
    const std::size_t size = sorted_.size();
    const auto distance = [&](std::size_t s) { return std::fabs(sorted_[s].first - target); };
    std::size_t hi = static_cast<std::size_t>(
        std::lower_bound(sorted_.begin(), sorted_.end(), target,
                         [](const std::pair<double, std::size_t>& entry, double value) { return entry.first < value; }) -
        sorted_.begin());
    std::size_t lo = hi; // candidates are [lo, hi)
    double kth = 0;
    for (std::size_t taken = 0; taken < k; ++taken) {
        if (hi >= size || (lo > 0 && distance(lo - 1) <= distance(hi))) {
            kth = distance(--lo);
        } else {
            kth = distance(hi++);
        }
    }
    while (lo > 0 && distance(lo - 1) == kth) --lo;
    while (hi < size && distance(hi) == kth) ++hi;
    candidates_.clear();
    for (std::size_t s = lo; s < hi; ++s) candidates_.emplace_back(distance(s), sorted_[s].second);
    std::nth_element(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(j), candidates_.end());
    return candidates_[j].second;
}

void moveBy(PooledEstimate& pooled, double reference) {
    pooled.estimate += reference;
    pooled.confidenceIntervalLower += reference;
    pooled.confidenceIntervalUpper += reference;
}

double normalCritical(double twoTailedAlpha) {
    if (!(twoTailedAlpha > 0 && twoTailedAlpha < 1)) return kNaN;
    const double goal = 1 - twoTailedAlpha / 2;
    double lo = 0, hi = 40;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        const double phi = (1 + std::erf(mid / std::numbers::sqrt2)) / 2;
        (phi < goal ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

} // namespace detail
} // namespace vantrel::MultipleImputation
