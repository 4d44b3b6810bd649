/*
 * Fits a linear discriminant analysis from predictor columns and group texts. Rows with a
 * non-empty trimmed label and every predictor finite are kept; the pooled within-group matrix W
 * and between-group matrix B are built about a pivot, and W is factored as L L^T. The eigen
 * problem of L^-1 B L^-T gives the functions, whose eigenvectors are mapped back through L^-T into
 * raw coefficients. Each kept row is then reassigned to its nearest group centroid, with a
 * log-prior correction, to give the resubstitution accuracy.
 */
#include "VantrelCore/multivariate/DiscriminantAnalysis.hpp"

#include "VantrelCore/multivariate/Cholesky.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::DiscriminantAnalysis {
namespace {

// Spaces and tabs only: a line break is part of the label.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // The length runs from the first to the last kept character inclusive, so "  a b\t" gives "a
    // b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

AnalysisReadiness buildReadiness(std::int64_t totalRows, std::int64_t casesUsed, std::int64_t groupCount,
                                 std::int64_t predictorCount, std::int64_t infiniteRows) {
    AnalysisReadiness readiness;
    readiness.minimumRequired = "at least two groups and more than (groups + predictors) complete cases";
    readiness.totalRows = totalRows;
    readiness.validCases = casesUsed;
    readiness.usableGroups = groupCount;
    // The caution fires below five cases per parameter: with 3 groups and 4 predictors, fewer than
    // 35 cases.
    if (casesUsed < 5 * (groupCount + predictorCount))
        readiness.issues.push_back({AnalysisReadinessStatus::caution,
                                    "Few cases per parameter; discriminant estimates are unstable at this sample size."});
    if (infiniteRows > 0) readiness.issues.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return readiness;
}

} // namespace

std::optional<DiscriminantResult> analyze(const Columns& predictorColumns, const std::vector<std::string>& predictorNames,
                                          const std::vector<std::string>& groups) {
    const std::size_t p = predictorColumns.size();
    if (p == 0 || predictorNames.size() != p || groups.empty() ||
        static_cast<std::int64_t>(p) > maximumPredictors)
        return std::nullopt;
    // Every predictor column must be as long as the group list, because row r is read across all
    // columns by the same index.
    for (const auto& column : predictorColumns)
        if (column.size() != groups.size()) return std::nullopt;

    DiscriminantResult result;
    std::vector<std::vector<double>> rows;
    std::vector<std::size_t> groupOf;
    std::int64_t infiniteRows = 0; // left out and named
    // A row is kept only when its trimmed label is non-empty and every predictor value is present
    // and finite. An unlabelled row is skipped without being counted as infinite.
    for (std::size_t r = 0; r < groups.size(); ++r) {
        std::string label = trimmed(groups[r]);
        if (label.empty()) continue;
        std::vector<double> row;
        for (const auto& column : predictorColumns) {
            // Stops at the first absent or non-finite value, so a short row marks the case as
            // incomplete.
            if (!column[r] || !std::isfinite(*column[r])) break;
            row.push_back(*column[r]);
        }
        if (row.size() != p) {
            // A left-out row counts as infinite when any of its values is ±∞, even if another is
            // absent. A NaN alone leaves it uncounted.
            if (std::any_of(predictorColumns.begin(), predictorColumns.end(),
                            [&](const auto& column) { return column[r] && std::isinf(*column[r]); }))
                ++infiniteRows;
            continue;
        }
        // The group index is the label's position among the labels seen so far. A new label gets
        // the current count as its index and is then appended, so indices follow first appearance.
        const auto found = std::find(result.groupLabels.begin(), result.groupLabels.end(), label);
        groupOf.push_back(static_cast<std::size_t>(found - result.groupLabels.begin()));
        if (found == result.groupLabels.end()) result.groupLabels.push_back(std::move(label));
        rows.push_back(std::move(row));
    }
    const std::size_t n = rows.size(), g = result.groupLabels.size();
    result.readiness = buildReadiness(static_cast<std::int64_t>(groups.size()), static_cast<std::int64_t>(n),
                                      static_cast<std::int64_t>(g), static_cast<std::int64_t>(p), infiniteRows);
    // Needs at least two groups and n > g + p, which makes the divisors n - g and g - 1 below
    // positive. For example, 2 groups and 3 predictors need at least 6 complete rows.
    if (g < 2 || g + p >= n) return std::nullopt;

    // Means and cross-products about a pivot per predictor, its first value,
    // so predictors far from zero beside their spread keep their digits; the
    // means are given back in the predictors' own units.
    const std::vector<double> pivot = rows.front();
    std::vector<std::int64_t> sizes(g, 0);
    std::vector<std::vector<double>> means(g, std::vector<double>(p, 0.0)); // about the pivot until the end
    std::vector<double> grand(p, 0.0);
    for (std::size_t r = 0; r < n; ++r) {
        ++sizes[groupOf[r]];
        for (std::size_t k = 0; k < p; ++k) {
            means[groupOf[r]][k] += rows[r][k] - pivot[k];
            grand[k] += rows[r][k] - pivot[k];
        }
    }
    // Every group size is at least 1, because a label is only added together with its row, so this
    // division never divides by zero.
    for (std::size_t j = 0; j < g; ++j)
        for (double& v : means[j]) v /= static_cast<double>(sizes[j]);
    for (double& v : grand) v /= static_cast<double>(n);

    // sw sums the cross-products of each row's deviation from its own group mean. sb sums the
    // size-weighted cross-products of the group means about the grand mean. The pivot cancels in
    // both differences.
    std::vector<double> sw(p * p, 0.0), sb(p * p, 0.0);
    for (std::size_t r = 0; r < n; ++r) {
        const auto& mean = means[groupOf[r]];
        for (std::size_t a = 0; a < p; ++a)
            for (std::size_t b = 0; b < p; ++b)
                sw[a * p + b] += ((rows[r][a] - pivot[a]) - mean[a]) * ((rows[r][b] - pivot[b]) - mean[b]);
    }
    for (std::size_t j = 0; j < g; ++j)
        for (std::size_t a = 0; a < p; ++a)
            for (std::size_t b = 0; b < p; ++b)
                sb[a * p + b] += static_cast<double>(sizes[j]) * (means[j][a] - grand[a]) * (means[j][b] - grand[b]);
    // Scaled to the pooled within-group covariance (divisor n - g) and the between-group mean
    // square (divisor g - 1).
    for (double& v : sw) v /= static_cast<double>(n - g);
    for (double& v : sb) v /= static_cast<double>(g - 1);

    const auto pCount = static_cast<std::int64_t>(p);
    // A pivot remainder at or below 1e-12 marks the pooled covariance as singular, and the
    // analysis then gives no result.
    const auto l = Cholesky::lowerFactor(sw, pCount, 1e-12);
    if (!l) return std::nullopt;
    const auto lInv = Cholesky::lowerTriangularInverse(*l, pCount);
    if (!lInv) return std::nullopt;
    // M = L^-1 Sb L^-T
    std::vector<double> left(p * p, 0.0), mMatrix(p * p, 0.0);
    // Two passes: left = L^-1 Sb, then left times the transpose of L^-1, which is read as
    // lInv[j][k] instead of being built.
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t k = 0; k < p; ++k)
            for (std::size_t j = 0; j < p; ++j) left[i * p + j] += (*lInv)[i * p + k] * sb[k * p + j];
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t k = 0; k < p; ++k) mMatrix[i * p + j] += left[i * p + k] * (*lInv)[j * p + k];
    // The first m eigenvalues and vectors become the discriminant functions, so their order sets
    // the order of the functions.
    const auto eigen = LinearAlgebra::symmetricEigen(mMatrix, pCount);
    if (!eigen) return std::nullopt;

    // At most g - 1 functions carry between-group variance. For example, 5 predictors and 3 groups
    // give 2 functions.
    const std::size_t m = std::min(p, g - 1);
    // Since Sw = W/(n-g) and Sb = B/(g-1), each eigenvalue of Sw^-1 Sb is (n-g)/(g-1) times that
    // of W^-1 B. This scale converts it back.
    const double scale = static_cast<double>(g - 1) / static_cast<double>(n - g);
    double trace = 0;
    // The trace sums all p clipped eigenvalues, not only the m kept ones, and each function's
    // proportion is its share of that whole.
    for (const double e : eigen->values) trace += scale * std::max(e, 0.0);
    result.rawCoefficients.assign(p, std::vector<double>(m));
    result.standardizedCoefficients.assign(p, std::vector<double>(m));
    for (std::size_t f = 0; f < m; ++f) {
        const double lambda = scale * std::max(eigen->values[f], 0.0);
        result.eigenvalues.push_back(lambda);
        result.proportionOfTrace.push_back(trace > 0 ? lambda / trace : 0.0);
        // Canonical correlation from lambda is sqrt(λ/(1+λ)); λ = 3 gives 0.866.
        result.canonicalCorrelations.push_back(std::sqrt(lambda / (1 + lambda)));
        std::vector<double> a(p, 0.0);
        for (std::size_t k = 0; k < p; ++k)
            for (std::size_t i = 0; i < p; ++i) a[k] += (*lInv)[i * p + k] * eigen->vectors[f][i];
        std::size_t largest = 0;
        for (std::size_t k = 1; k < p; ++k)
            if (std::fabs(a[k]) > std::fabs(a[largest])) largest = k;
        // The sign is fixed so that the coefficient of largest magnitude is positive, whatever
        // sign the eigen solver returned.
        const double sign = a[largest] < 0 ? -1.0 : 1.0;
        for (std::size_t k = 0; k < p; ++k) {
            result.rawCoefficients[k][f] = sign * a[k];
            // Standardized coefficients multiply by each predictor's pooled within-group standard
            // deviation, taken from the diagonal of sw.
            result.standardizedCoefficients[k][f] = std::sqrt(std::max(sw[k * p + k], 0.0)) * sign * a[k];
        }
    }
    const auto score = [&](const std::vector<double>& x, std::size_t f) {
        double s = 0;
        for (std::size_t k = 0; k < p; ++k) s += result.rawCoefficients[k][f] * x[k];
        return s;
    };
    // Centroids and row scores are compared about the pivot; the centroids
    // and means are reported in the predictors' own units.
    std::vector<std::vector<double>> centred(g, std::vector<double>(m));
    for (std::size_t j = 0; j < g; ++j) {
        std::vector<double> centroid(m);
        for (std::size_t f = 0; f < m; ++f) {
            // centred holds the centroids about the pivot for classification. Because scores are
            // linear, the reported centroid adds the pivot's own score back.
            centred[j][f] = score(means[j], f);
            centroid[f] = centred[j][f] + score(pivot, f);
        }
        result.groupCentroids.push_back(std::move(centroid));
        result.priorProportions.push_back(static_cast<double>(sizes[j]) / static_cast<double>(n));
        // The means are shifted back into the predictors' own units only after their scores have
        // been taken.
        for (std::size_t k = 0; k < p; ++k) means[j][k] += pivot[k];
    }
    result.groupMeans = means;

    std::vector<double> x(p);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t k = 0; k < p; ++k) x[k] = rows[r][k] - pivot[k];
        std::vector<double> s(m);
        for (std::size_t f = 0; f < m; ++f) s[f] = score(x, f);
        // The distance is the squared Euclidean distance in discriminant space minus 2 ln(prior);
        // a prior of 0.5 adds 1.386. With the strict test, a tie keeps the earlier group.
        double best = std::numeric_limits<double>::max();
        std::size_t predicted = 0;
        for (std::size_t j = 0; j < g; ++j) {
            double d = 0;
            for (std::size_t f = 0; f < m; ++f) d += (s[f] - centred[j][f]) * (s[f] - centred[j][f]);
            if (result.priorProportions[j] > 0) d -= 2 * std::log(result.priorProportions[j]);
            if (d < best) {
                best = d;
                predicted = j;
            }
        }
        // Rows are classified by the functions they helped fit. A prediction that differs from the
        // row's own group counts as a miss.
        if (predicted != groupOf[r]) ++result.misclassifiedCount;
    }
    result.predictorNames = predictorNames;
    result.casesUsed = static_cast<std::int64_t>(n);
    result.predictorCount = pCount;
    result.groupCount = static_cast<std::int64_t>(g);
    result.functionCount = static_cast<std::int64_t>(m);
    // For example, 40 rows with 6 misses give 34/40 = 0.85.
    result.resubstitutionAccuracy = static_cast<double>(static_cast<std::int64_t>(n) - result.misclassifiedCount) /
                                    static_cast<double>(n);
    return result;
}

} // namespace vantrel::DiscriminantAnalysis
