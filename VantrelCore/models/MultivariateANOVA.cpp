/*
 * Runs a one-way MANOVA. Rows whose outcomes are all usable are coded by group, and the
 * between-groups (H) and within-groups (E) sums of squares and cross-products are built from them.
 * The four test statistics come from the eigenvalues of E^-1 H. Rather than inverting E, run
 * factors E = L L^T and forms the symmetric L^-1 H L^-T, which has the same eigenvalues, so a
 * symmetric eigen solver applies. run serves both public forms; it blocks the result with one
 * sentence on too few groups or cases, a failed pivot test, or failed eigenvalues, and otherwise
 * adds cautions for thin groups and low error degrees of freedom.
 */
#include "VantrelCore/models/MultivariateANOVA.hpp"

#include "VantrelCore/models/CategoryColumns.hpp"
#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::MultivariateANOVA {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kMinimumRequired =
    "two or more groups, two or more numeric outcomes, and more cases than groups plus outcomes";

// Inverse of the lower Cholesky factor of the symmetric n x n matrix a; absent
// when a pivot is not above 1e-12 times its own diagonal entry (E singular or
// not positive definite). The test is relative, so outcomes in any units pass
// or fail it alike: the pivot over the diagonal is the share of an outcome's
// within-groups variation that the earlier outcomes leave unexplained.
std::optional<std::vector<double>> invertedCholeskyLower(std::span<const double> a, std::size_t n) {
    // An empty matrix or a size other than n x n gives no result.
    if (n == 0 || a.size() != n * n) return std::nullopt;
    std::vector<double> L(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double value = a[i * n + j];
            // Subtracts the inner product of rows i and j of L over their first j columns, which
            // are already computed.
            for (std::size_t m = 0; m < j; ++m) value -= L[i * n + m] * L[j * n + m];
            if (j < i) {
                // Guards the division; the diagonal entries come from the square root below, so
                // this trips only on a diagonal that is tiny in absolute terms.
                if (!(std::abs(L[j * n + j]) > 1e-300)) return std::nullopt;
                L[i * n + j] = value / L[j * n + j];
            } else {
                // A diagonal entry of 4 with a remainder of 1e-12 fails, because 1e-12 is not
                // above 4e-12; negative and NaN remainders fail too, since the comparison is
                // false.
                if (!(value > 1e-12 * a[i * n + i])) return std::nullopt;
                L[i * n + i] = std::sqrt(value);
            }
        }
    // Forward substitution column by column: column i of L^-1 solves L x = e_i, and the entries
    // above the diagonal stay 0.
    std::vector<double> inverse(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i; j < n; ++j) {
            double value = j == i ? 1.0 : 0.0;
            for (std::size_t m = i; m < j; ++m) value -= L[j * n + m] * inverse[m * n + i];
            inverse[j * n + i] = value / L[j * n + j];
        }
    return inverse;
}

// A plain row-major n x n product; the i, m, j loop order walks b and product along their rows.
std::vector<double> matrixMultiply(std::span<const double> a, std::span<const double> b, std::size_t n) {
    std::vector<double> product(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t m = 0; m < n; ++m)
            for (std::size_t j = 0; j < n; ++j) product[i * n + j] += a[i * n + m] * b[m * n + j];
    return product;
}

std::vector<double> transpose(std::span<const double> a, std::size_t n) {
    std::vector<double> t(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) t[j * n + i] = a[i * n + j];
    return t;
}

// The p-value is the right tail of F(df1, df2) at the approximate F.
MANOVATestStatistic statistic(const char* name, double value, double approxF, double df1, double df2) {
    return {name, value, approxF, df1, df2, MathDistributions::fRightTailPValue(approxF, df1, df2)};
}

// The four statistics of the eigenvalues of E^-1 H.
void fillStatistics(MANOVAResult& result, std::span<const double> lambda) {
    const auto p = static_cast<double>(result.numberOfDependentVariables);
    const auto vh = static_cast<double>(result.hypothesisDF);
    const auto ve = static_cast<double>(result.n - result.numberOfGroups);
    // H has rank at most k - 1, so s = min(vh, p) bounds the number of nonzero eigenvalues. With p
    // = 3, k = 4 and N = 40: vh = 3, ve = 36, s = 3, a = -0.5 and b = 16.
    const double s = std::min(vh, p);
    const double a = (std::abs(p - vh) - 1) / 2;
    const double b = (ve - p - 1) / 2;

    double pillai = 0, hotelling = 0, wilks = 1, largest = 0;
    for (const double l : lambda) {
        // The clamp in run keeps every l non-negative, so 1 + l is at least 1 in each ratio and
        // product.
        pillai += l / (1 + l);
        hotelling += l;
        wilks *= 1 / (1 + l);
        largest = std::max(largest, l);
    }
    // In the example, df1 = 3 (-1 + 3 + 1) = 9 and df2 = 3 (32 + 3 + 1) = 108.
    const double pillaiDF1 = s * (2 * a + s + 1);
    const double pillaiDF2 = s * (2 * b + s + 1);
    result.pillai = statistic("Pillai's trace", pillai, ((2 * b + s + 1) / (2 * a + s + 1)) * pillai / (s - pillai),
                              pillaiDF1, pillaiDF2);

    const double tDenominator = p * p + vh * vh - 5;
    // With p of at least 2 and vh of at least 1, the denominator is not positive only at p = 2, vh
    // = 1 (4 + 1 - 5 = 0), where t falls back to 1; for p = vh = 3, t = sqrt(77 / 13), about 2.43.
    const double t = tDenominator > 0 ? std::sqrt((p * p * vh * vh - 4) / tDenominator) : 1.0;
    const double wilksDF1 = p * vh;
    // In the example, (36 - 0.5) times 2.43, minus 3.5, gives about 82.9.
    const double wilksDF2 = (ve - (p - vh + 1) / 2) * t - (p * vh - 2) / 2;
    const double root = std::pow(wilks, 1 / t);
    result.wilks = statistic("Wilks' lambda", wilks, ((1 - root) / root) * wilksDF2 / wilksDF1, wilksDF1, wilksDF2);

    const double hotellingDF2 = 2 * (s * b + 1);
    result.hotellingLawley = statistic("Hotelling-Lawley trace", hotelling,
                                       hotellingDF2 * hotelling / (s * s * (2 * a + s + 1)), pillaiDF1, hotellingDF2);

    // Roy's F uses the larger of p and vh as its first degrees of freedom.
    const double r = std::max(p, vh);
    const double royDF2 = ve - r + vh;
    result.roy = statistic("Roy's largest root", largest, (royDF2 / r) * largest, r, royDF2);
}

// Every statistic keeps its name but takes NaN values; counts and labels set earlier stay, and the
// issues become the single blocking sentence.
MANOVAResult& block(MANOVAResult& result, std::string message) {
    result.pillai = {"Pillai's trace", kNaN, kNaN, kNaN, kNaN, kNaN};
    result.wilks = {"Wilks' lambda", kNaN, kNaN, kNaN, kNaN, kNaN};
    result.hotellingLawley = {"Hotelling-Lawley trace", kNaN, kNaN, kNaN, kNaN, kNaN};
    result.roy = {"Roy's largest root", kNaN, kNaN, kNaN, kNaN, kNaN};
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(message)}};
    result.readiness.status = AnalysisReadinessStatus::blocked;
    return result;
}

template <typename Value>
std::optional<MANOVAResult> run(std::span<const std::vector<Value>> dependentColumns,
                                std::span<const std::string> dependentNames, std::span<const std::string> groups,
                                const std::string& groupFactorName) {
    const std::size_t p = dependentColumns.size();
    const std::size_t length = groups.size();
    // Fewer than two outcomes or mismatched shapes give no result rather than a blocked one.
    if (p < 2 || !CompleteCases::shapesAgree(dependentColumns, dependentNames.size(), length)) return std::nullopt;

    // A row stays only if every outcome is usable; the mask goes to the coder, which also decides
    // on the group label.
    std::vector<char> usable(length);
    for (std::size_t row = 0; row < length; ++row) {
        bool ok = true;
        for (std::size_t j = 0; ok && j < p; ++j) ok = CompleteCases::usable(dependentColumns[j][row]);
        usable[row] = ok ? 1 : 0;
    }
    const std::span<const std::string> labelColumns[] = {groups};
    const CategoryColumns::Coded coded = CategoryColumns::code(labelColumns, length, usable);
    const auto N = static_cast<std::int64_t>(coded.count());
    const auto k = static_cast<std::int64_t>(coded.labels[0].size());

    MANOVAResult result;
    result.groupFactorName = groupFactorName;
    result.dependentNames.assign(dependentNames.begin(), dependentNames.end());
    result.groups = coded.labels[0];
    result.n = N;
    result.numberOfGroups = k;
    result.numberOfDependentVariables = static_cast<std::int64_t>(p);
    // The clamps to 0 cover k = 0 and N < k, which the blocks below report.
    result.hypothesisDF = std::max<std::int64_t>(k - 1, 0);
    result.errorDF = std::max<std::int64_t>(N - k, 0);
    AnalysisReadiness& readiness = result.readiness;
    readiness.minimumRequired = kMinimumRequired;
    readiness.totalRows = static_cast<std::int64_t>(length);
    readiness.validCases = N;
    readiness.usableGroups = k;
    const std::string pText = numtext::integer(static_cast<std::int64_t>(p));

    if (k < 2)
        return block(result,
                     "A MANOVA needs two or more groups; only " + numtext::integer(k) + " group(s) had complete data.");
    // Needs N > k + p, so that the error degrees of freedom N - k exceed p: 3 groups and 4
    // outcomes need at least 8 cases.
    if (!(k + static_cast<std::int64_t>(p) < N))
        return block(result, "Too few complete cases (" + numtext::integer(N) + ") for " + pText + " outcomes across " +
                                 numtext::integer(k) +
                                 " groups. The within-groups error matrix cannot be inverted; collect more cases or "
                                 "reduce the number of outcomes.");

    // The sums of squares and cross-products from the moments of each group's
    // outcome, taken about their pivots, and the group means read against the
    // whole outcome's: outcomes far from zero beside their spread keep their
    // digits.
    const std::vector<std::int32_t>& groupOf = coded.codes[0];
    const auto groupCount = static_cast<std::size_t>(k);
    std::vector<std::int64_t> counts(groupCount, 0);
    std::vector<std::vector<double>> cells(groupCount * p), whole(p);
    for (std::int64_t i = 0; i < N; ++i) {
        // groupOf and coded.rows are indexed in complete-case order, and coded.rows maps back to
        // the original row.
        ++counts[groupOf[i]];
        for (std::size_t j = 0; j < p; ++j) {
            const double v = CompleteCases::valueOf(dependentColumns[j][coded.rows[i]]);
            // Cell g * p + j holds outcome j of group g; all cells of a group grow together, so
            // position r in each is the same case.
            cells[groupOf[i] * p + j].push_back(v);
            whole[j].push_back(v);
        }
    }
    std::vector<DescriptiveStatistics::Moments> moments(cells.size()), grand(p);
    for (std::size_t c = 0; c < cells.size(); ++c) moments[c] = DescriptiveStatistics::moments(cells[c]);
    for (std::size_t j = 0; j < p; ++j) grand[j] = DescriptiveStatistics::moments(whole[j]);

    std::vector<double> H(p * p, 0.0), E(p * p, 0.0);
    std::vector<double> x(p);
    for (std::size_t g = 0; g < groupCount; ++g) {
        // H adds counts[g] times the outer product of the group's mean minus the grand mean: a
        // group of 5 with deviations (1, -2) adds 5, -10, -10 and 20.
        for (std::size_t j = 0; j < p; ++j) x[j] = moments[g * p + j].meanMinus(grand[j]);
        for (std::size_t a = 0; a < p; ++a)
            for (std::size_t b = 0; b < p; ++b) H[a * p + b] += static_cast<double>(counts[g]) * x[a] * x[b];
        // E adds the outer product of each case's deviations from its group means, pairing a
        // case's outcomes by position r in each cell.
        for (std::size_t r = 0; r < static_cast<std::size_t>(counts[g]); ++r) {
            for (std::size_t j = 0; j < p; ++j) x[j] = moments[g * p + j].deviation(cells[g * p + j][r]);
            for (std::size_t a = 0; a < p; ++a)
                for (std::size_t b = 0; b < p; ++b) E[a * p + b] += x[a] * x[b];
        }
    }

    const auto inverseL = invertedCholeskyLower(E, p);
    if (!inverseL)
        return block(result, "The within-groups error matrix is singular (the outcomes are perfectly collinear within "
                             "groups). Drop a redundant outcome or collect more cases.");
    // With E = L L^T, E^-1 H = L^-T (L^-1 H L^-T) L^T, so A is similar to E^-1 H and shares its
    // eigenvalues.
    std::vector<double> A = matrixMultiply(matrixMultiply(*inverseL, H, p), transpose(*inverseL, p), p);
    // Averaging the mirrored entries removes rounding asymmetry before the symmetric solver.
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = i + 1; j < p; ++j) A[i * p + j] = A[j * p + i] = (A[i * p + j] + A[j * p + i]) / 2;
    auto eigen = LinearAlgebra::symmetricEigen(A, static_cast<std::int64_t>(p));
    if (!eigen)
        return block(
            result,
            "The eigenvalues of the MANOVA matrix could not be computed; the data may be numerically degenerate.");
    // H is a sum of non-negative multiples of outer products and A is congruent to it, so negative
    // eigenvalues can only come from rounding.
    for (double& l : eigen->values) l = std::max(l, 0.0);
    fillStatistics(result, eigen->values);

    using enum AnalysisReadinessStatus;
    const std::int64_t smallest = *std::min_element(counts.begin(), counts.end());
    // At most p cases is the stronger caution; otherwise up to 9 cases gives the thin-cell one, so
    // at most one of the two is added.
    if (smallest <= static_cast<std::int64_t>(p))
        readiness.issues.push_back(
            {caution, "The smallest group has " + numtext::integer(smallest) + " case(s) for " + pText +
                          " outcomes. With fewer cases per group than outcomes plus one, the within-groups covariance "
                          "is unstable; treat this as exploratory."});
    else if (smallest <= 9)
        readiness.issues.push_back({caution, "The smallest group has only " + numtext::integer(smallest) +
                                                 " cases. The MANOVA test statistics are unstable with thin cells; "
                                                 "treat this as exploratory."});
    if (result.errorDF <= 19)
        readiness.issues.push_back({caution, "Error degrees of freedom are low (" + numtext::integer(result.errorDF) +
                                                 "); the F approximations are imprecise on a small sample."});
    // Dropped rows are total rows minus complete cases; the infinite-value count covers the
    // outcome columns, and the message names both outcomes and the group.
    CompleteCases::addDroppedRowIssues(readiness.issues, static_cast<std::int64_t>(length) - N,
                                       CompleteCases::infiniteRowCount(dependentColumns, length),
                                       [](std::int64_t rows) {
                                           return numtext::integer(rows) +
                                                  " row(s) were dropped because an outcome or the group was missing.";
                                       });
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return result;
}

} // namespace

std::optional<MANOVAResult> test(std::span<const std::vector<std::optional<double>>> dependentColumns,
                                 std::span<const std::string> dependentNames, std::span<const std::string> groups,
                                 const std::string& groupFactorName) {
    return run(dependentColumns, dependentNames, groups, groupFactorName);
}

std::optional<MANOVAResult> test(std::span<const std::vector<double>> dependentColumns,
                                 std::span<const std::string> dependentNames, std::span<const std::string> groups,
                                 const std::string& groupFactorName) {
    return run(dependentColumns, dependentNames, groups, groupFactorName);
}

} // namespace vantrel::MultivariateANOVA
