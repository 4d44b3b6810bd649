/*
 * Computes Pearson, Spearman, Kendall tau-b and partial correlations with two-sided p-values, and
 * the simple least-squares line. Each public entry point first pairs its inputs: pairPresent keeps
 * positions where both optionals hold a value, and pairAll truncates plain lists to the shorter
 * length. Pearson, the partial correlation and the regression then drop rows holding ±∞ and attach
 * that count through naming. Spearman and Kendall keep infinities and rank them. The private
 * *OfPairs helpers give no result below three cases or when a coefficient's denominator is not
 * positive. The r-based tests take their p-value from Student's t on r, and Kendall's from a
 * normal approximation of S.
 */
#include "VantrelCore/stats/Correlation.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/stats/RankStatistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantrel {

namespace {

// x and y always have equal length, one entry per kept pair.
struct Paired {
    std::vector<double> x;
    std::vector<double> y;
    std::int64_t infinite = 0; // pairs left out for holding ±∞
};

// The pairs without ±∞, and the count of those left out.
Paired withoutInfinite(Paired paired) {
    // Compacts in place: kept never exceeds i, so each write lands on a slot already read. For
    // example, x = {1, ∞, 3} with any y keeps pairs 0 and 2 and sets infinite to 1.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < paired.x.size(); ++i) {
        if (std::isinf(paired.x[i]) || std::isinf(paired.y[i])) {
            ++paired.infinite;
            continue;
        }
        paired.x[kept] = paired.x[i];
        paired.y[kept] = paired.y[i];
        ++kept;
    }
    paired.x.resize(kept);
    paired.y.resize(kept);
    return paired;
}

// A Pearson result of finite pairs, naming those left out.
std::optional<CorrelationResult> naming(std::optional<CorrelationResult> result, std::int64_t infinite) {
    // An empty result passes through, and the count is lost with it.
    if (result) result->infiniteLeftOut = infinite;
    return result;
}

Paired pairPresent(std::span<const std::optional<double>> x, std::span<const std::optional<double>> y) {
    Paired paired;
    // Positions past the shorter span are never visited.
    const std::size_t length = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < length; ++i) {
        if (x[i].has_value() && y[i].has_value()) {
            paired.x.push_back(*x[i]);
            paired.y.push_back(*y[i]);
        }
    }
    return paired;
}

Paired pairAll(std::span<const double> x, std::span<const double> y) {
    const std::size_t length = std::min(x.size(), y.size());
    // Copies only the first min(|x|, |y|) values of each list, so every value counts as present.
    return Paired{std::vector<double>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(length)),
                  std::vector<double>(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(length))};
}

// t = r sqrt(df / (1 - r^2)); the floor on the denominator keeps t finite at |r| = 1.
double correlationPValue(double r, double df) {
    // Callers pass df = n − 2 for Pearson and m − k − 2 for the partial correlation with k
    // covariates.
    const double t = r * std::sqrt(df / std::max(1.0 - r * r, 1e-15));
    return MathDistributions::studentTPValue(t, df);
}

std::optional<CorrelationResult> pearsonOfPairs(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    // Fewer than three pairs would leave df = n − 2 below 1.
    if (n < 3) return std::nullopt;
    // Deviations about each list's pivot and offset, never about a mean
    // rounded at the values' location (1e13 + x keeps the digits of x).
    const DescriptiveStatistics::Moments mx = DescriptiveStatistics::moments(x);
    const DescriptiveStatistics::Moments my = DescriptiveStatistics::moments(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = mx.deviation(x[i]);
        const double dy = my.deviation(y[i]);
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // The negated comparisons also reject NaN sums, so a constant list, or a NaN in either list,
    // gives no result.
    if (!(sxx > 0) || !(syy > 0)) return std::nullopt;
    double r = sxy / std::sqrt(sxx * syy);
    // Rounding can push |r| a hair past 1, which would make 1 − r² negative in the p-value.
    if (r > 1.0) r = 1.0;
    if (r < -1.0) r = -1.0;
    const double df = static_cast<double>(n) - 2.0;
    return CorrelationResult{r, static_cast<std::int64_t>(n), correlationPValue(r, df)};
}

std::optional<CorrelationResult> spearmanOfPairs(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 3) return std::nullopt;
    // Spearman's coefficient is Pearson's on average ranks; the ranks are finite, so infinities
    // count as extreme values instead of being dropped.
    return pearsonOfPairs(RankStatistics::averageRanks(x), RankStatistics::averageRanks(y));
}

// Sorts values[first, last) ascending and returns the number of pairs i < j
// with values[i] > values[j] (equal values are not inversions).
std::int64_t sortCountingInversions(std::vector<double>& values, std::vector<double>& scratch,
                                    std::size_t first, std::size_t last) {
    // A range of zero or one element holds no inversions and is already sorted.
    if (last - first < 2) return 0;
    const std::size_t middle = first + (last - first) / 2;
    std::int64_t count = sortCountingInversions(values, scratch, first, middle) +
                         sortCountingInversions(values, scratch, middle, last);
    std::size_t i = first, j = middle, out = first;
    while (i < middle && j < last) {
        // Only a strictly smaller right value is taken first, so equal values take the left one,
        // add no inversions and keep their order.
        if (values[j] < values[i]) {
            // The right value is smaller than every left value still unmerged, so each of the
            // middle − i of them forms one inversion. For example, merging {3, 5} with {4} takes
            // 3, then finds 4 < 5 and adds 1.
            count += static_cast<std::int64_t>(middle - i);
            scratch[out++] = values[j++];
        } else {
            scratch[out++] = values[i++];
        }
    }
    while (i < middle) scratch[out++] = values[i++];
    while (j < last) scratch[out++] = values[j++];
    // Copies the merged range back; scratch must be at least last elements long.
    std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(first),
              scratch.begin() + static_cast<std::ptrdiff_t>(last),
              values.begin() + static_cast<std::ptrdiff_t>(first));
    return count;
}

// Tied pairs within runs of equal keys of an already sorted sequence.
template <typename Equal>
std::int64_t tiedPairsInSorted(std::size_t count, Equal equal) {
    // `equal(i, j)` compares sorted positions i and j; since equal keys are adjacent, each run of
    // length t adds t(t − 1)/2 pairs, e.g. a run of 3 adds 3.
    std::int64_t pairs = 0;
    std::size_t i = 0;
    while (i < count) {
        std::size_t j = i + 1;
        while (j < count && equal(i, j)) ++j;
        const auto t = static_cast<std::int64_t>(j - i);
        pairs += t * (t - 1) / 2;
        i = j;
    }
    return pairs;
}

// S = sum over pairs i < j of sign(x_i - x_j) sign(y_i - y_j), by Knight's
// O(n log n) method. A pair touching a NaN has sign 0 and adds nothing, so
// cases with a NaN are left out; among the rest a difference is 0 exactly when
// the values are equal (infinities included), as the comparisons assume.
std::int64_t kendallS(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<std::size_t> order;
    order.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!std::isnan(x[i]) && !std::isnan(y[i])) order.push_back(i);
    const std::size_t m = order.size();
    if (m < 2) return 0;
    // Sorting by x, then by y within equal x, leaves ys ascending within every x tie, so the
    // inversion count sees only pairs with x strictly ordered and y strictly reversed.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (x[a] != x[b]) return x[a] < x[b];
        return y[a] < y[b];
    });
    const auto mm = static_cast<std::int64_t>(m);
    // The tie counts and the inversion count below all run over the m cases without NaN, not over
    // every case.
    const std::int64_t totalPairs = mm * (mm - 1) / 2;
    const std::int64_t tiesX =
        tiedPairsInSorted(m, [&](std::size_t i, std::size_t j) { return x[order[i]] == x[order[j]]; });
    const std::int64_t tiesXY = tiedPairsInSorted(m, [&](std::size_t i, std::size_t j) {
        return x[order[i]] == x[order[j]] && y[order[i]] == y[order[j]];
    });
    std::vector<double> ys(m);
    for (std::size_t i = 0; i < m; ++i) ys[i] = y[order[i]];
    std::vector<double> scratch(m);
    // The merge sort also leaves ys ascending, so equal y values are adjacent for the tiesY count.
    const std::int64_t discordant = sortCountingInversions(ys, scratch, 0, m);
    const std::int64_t tiesY = tiedPairsInSorted(m, [&](std::size_t i, std::size_t j) { return ys[i] == ys[j]; });
    // Pairs tied in neither variable number total − tiesX − tiesY + tiesXY (inclusion–exclusion);
    // subtracting 2·discordant gives concordant − discordant. For x = {1, 2, 3}, y = {1, 3, 2}: 3
    // pairs, no ties, 1 discordant, so S = 1.
    return totalPairs - tiesX - tiesY + tiesXY - 2 * discordant;
}

std::optional<CorrelationResult> kendallOfPairs(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t count = x.size();
    if (count < 3) return std::nullopt;
    const double n = static_cast<double>(count);
    const double s = static_cast<double>(kendallS(x, y));
    const double n0 = n * (n - 1.0) / 2.0;
    const double denominator = (n0 - RankStatistics::tieTerm(x)) * (n0 - RankStatistics::tieTerm(y));
    // A column tied in every pair, or a NaN term, makes the denominator non-positive or NaN, and
    // no result is given.
    if (!(denominator > 0)) return std::nullopt;
    const double tau = s / std::sqrt(denominator);
    // Normal approximation with the variance of S without ties.
    const double z = std::abs(3.0 * s) / std::sqrt(n * (n - 1.0) * (2.0 * n + 5.0) / 2.0);
    double p = std::nan("");
    if (std::isfinite(z)) {
        // phi is the standard normal CDF at z, and 2(1 − phi) is the two-sided tail; the clamp
        // absorbs rounding.
        const double phi = (1.0 + std::erf(z / std::sqrt(2.0))) / 2.0;
        p = std::clamp(2.0 * (1.0 - phi), 0.0, 1.0);
    }
    return CorrelationResult{tau, static_cast<std::int64_t>(count), p};
}

// Partial correlation over columns already cut to the complete positions:
// columns[0] = x, columns[1] = y, then the covariates.
std::optional<CorrelationResult> partialOfComplete(const std::vector<std::vector<double>>& columns,
                                                   std::size_t m) {
    // q counts x, y and the k covariates.
    const std::size_t q = columns.size();
    const std::size_t k = q - 2;
    // Requires at least q + 2 complete cases, e.g. five for one covariate, which also keeps df = m
    // − k − 2 above 1.
    if (!(m > q + 1)) return std::nullopt;
    // A row-major q × q correlation matrix with a unit diagonal, filled symmetrically from
    // pairwise Pearson coefficients.
    std::vector<double> matrix(q * q, 0.0);
    for (std::size_t i = 0; i < q; ++i) {
        matrix[i * q + i] = 1.0;
        for (std::size_t j = i + 1; j < q; ++j) {
            const std::optional<CorrelationResult> c = pearsonOfPairs(columns[i], columns[j]);
            // Any pair of columns without a coefficient, such as a constant covariate, makes the
            // whole result absent.
            if (!c || !std::isfinite(c->r)) return std::nullopt;
            matrix[i * q + j] = c->r;
            matrix[j * q + i] = c->r;
        }
    }
    const std::optional<std::vector<double>> inverse =
        LinearAlgebra::invert(matrix, static_cast<std::int64_t>(q));
    if (!inverse) return std::nullopt;
    // Entries [0][0], [1][1] and [0][1] of the inverse; the partial correlation of x and y is −p01
    // / sqrt(p00·p11).
    const double p00 = (*inverse)[0];
    const double p11 = (*inverse)[q + 1];
    const double p01 = (*inverse)[1];
    if (!(p00 * p11 > 0)) return std::nullopt;
    const double df = static_cast<double>(m) - static_cast<double>(k) - 2.0;
    if (!(df > 0)) return std::nullopt;
    const double r = -p01 / std::sqrt(p00 * p11);
    return CorrelationResult{r, static_cast<std::int64_t>(m), correlationPValue(r, df)};
}

// The rows of the columns (x, y, then the covariates) with no value ±∞, and
// the count of the others.
std::int64_t keepFiniteRows(std::vector<std::vector<double>>& columns) {
    // Every column is assumed to have the length of the first.
    const std::size_t length = columns.empty() ? 0 : columns.front().size();
    std::size_t kept = 0;
    std::int64_t infinite = 0;
    for (std::size_t row = 0; row < length; ++row) {
        // A row is dropped when any one of its columns holds ±∞ there.
        const bool holdsInfinity = std::any_of(columns.begin(), columns.end(),
                                               [&](const std::vector<double>& column) { return std::isinf(column[row]); });
        if (holdsInfinity) {
            ++infinite;
            continue;
        }
        // Compacts each column in place, as withoutInfinite does for two lists.
        for (auto& column : columns) column[kept] = column[row];
        ++kept;
    }
    for (auto& column : columns) column.resize(kept);
    return infinite;
}

} // namespace

namespace RelationshipTests {

std::optional<CorrelationResult> pearson(std::span<const std::optional<double>> x,
                                         std::span<const std::optional<double>> y) {
    // Infinities are removed after the missing values, so infiniteLeftOut counts only pairs in
    // which both values were present.
    const Paired p = withoutInfinite(pairPresent(x, y));
    return naming(pearsonOfPairs(p.x, p.y), p.infinite);
}

std::optional<CorrelationResult> pearson(std::span<const double> x, std::span<const double> y) {
    const Paired p = withoutInfinite(pairAll(x, y));
    return naming(pearsonOfPairs(p.x, p.y), p.infinite);
}

std::optional<CorrelationResult> spearman(std::span<const std::optional<double>> x,
                                          std::span<const std::optional<double>> y) {
    // Unlike Pearson, no infinity is removed before ranking, so infiniteLeftOut stays 0.
    const Paired p = pairPresent(x, y);
    return spearmanOfPairs(p.x, p.y);
}

std::optional<CorrelationResult> spearman(std::span<const double> x, std::span<const double> y) {
    const Paired p = pairAll(x, y);
    return spearmanOfPairs(p.x, p.y);
}

std::optional<CorrelationResult> kendallTauB(std::span<const std::optional<double>> x,
                                             std::span<const std::optional<double>> y) {
    const Paired p = pairPresent(x, y);
    return kendallOfPairs(p.x, p.y);
}

std::optional<CorrelationResult> kendallTauB(std::span<const double> x, std::span<const double> y) {
    const Paired p = pairAll(x, y);
    return kendallOfPairs(p.x, p.y);
}

std::optional<CorrelationResult> partialCorrelation(
    std::span<const std::optional<double>> x, std::span<const std::optional<double>> y,
    const std::vector<std::vector<std::optional<double>>>& covariates) {
    const std::size_t length = x.size();
    // Here unequal lengths give no result instead of being truncated as in the two-column tests.
    if (y.size() != length) return std::nullopt;
    for (const auto& column : covariates)
        if (column.size() != length) return std::nullopt;
    std::vector<std::vector<double>> kept(covariates.size() + 2);
    for (std::size_t row = 0; row < length; ++row) {
        // Listwise deletion: a row is kept only when x, y and every covariate all hold a value.
        bool complete = x[row].has_value() && y[row].has_value();
        for (std::size_t c = 0; complete && c < covariates.size(); ++c)
            complete = covariates[c][row].has_value();
        if (!complete) continue;
        kept[0].push_back(*x[row]);
        kept[1].push_back(*y[row]);
        for (std::size_t c = 0; c < covariates.size(); ++c) kept[c + 2].push_back(*covariates[c][row]);
    }
    const std::int64_t infinite = keepFiniteRows(kept);
    // kept always has at least the x and y columns, so kept[0] exists even with no covariates;
    // then q = 2 and the result is x and y's plain Pearson coefficient from the inverted 2 × 2
    // matrix.
    return naming(partialOfComplete(kept, kept[0].size()), infinite);
}

std::optional<CorrelationResult> partialCorrelation(std::span<const double> x, std::span<const double> y,
                                                    const std::vector<std::vector<double>>& covariates) {
    const std::size_t length = x.size();
    if (y.size() != length) return std::nullopt;
    for (const auto& column : covariates)
        if (column.size() != length) return std::nullopt;
    std::vector<std::vector<double>> columns;
    columns.reserve(covariates.size() + 2);
    columns.emplace_back(x.begin(), x.end());
    columns.emplace_back(y.begin(), y.end());
    // Covariate columns are copied, because keepFiniteRows compacts them in place.
    for (const auto& column : covariates) columns.push_back(column);
    const std::int64_t infinite = keepFiniteRows(columns);
    return naming(partialOfComplete(columns, columns[0].size()), infinite);
}

std::optional<SimpleRegressionResult> simpleLinearRegression(std::span<const double> x,
                                                             std::span<const double> y) {
    // Means and spreads come from the same paired positions as the correlation,
    // so lists of unequal length give the least-squares line of those pairs.
    const Paired p = withoutInfinite(pairAll(x, y));
    // Too few pairs or a constant list fails here, before any mean is taken.
    const std::optional<CorrelationResult> c = pearsonOfPairs(p.x, p.y);
    if (!c) return std::nullopt;
    const std::optional<double> mx = DescriptiveStatistics::mean(p.x);
    const std::optional<double> my = DescriptiveStatistics::mean(p.y);
    const std::optional<double> sx = DescriptiveStatistics::standardDeviation(p.x, true);
    const std::optional<double> sy = DescriptiveStatistics::standardDeviation(p.y, true);
    if (!mx || !my || !sx || !sy || !(*sx > 0)) return std::nullopt;
    SimpleRegressionResult result;
    // Both spreads are sample deviations, so their n − 1 cancels and slope = r·sy/sx = sxy/sxx.
    result.slope = (*sy / *sx) * c->r;
    // The fitted line passes through the point (mean x, mean y).
    result.intercept = *my - result.slope * *mx;
    result.rSquared = c->r * c->r;
    result.n = c->n;
    result.infiniteLeftOut = p.infinite;
    return result;
}

} // namespace RelationshipTests

} // namespace vantrel
