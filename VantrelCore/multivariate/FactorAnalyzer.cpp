/*
 * Runs exploratory factor analysis by iterated principal-axis factoring on the correlation matrix
 * prepared from the items, then varimax-rotates the loadings. Starting communalities are squared
 * multiple correlations, or each item's largest absolute off-diagonal correlation when the
 * inversion fails. principalAxes puts them on the diagonal, takes the leading eigenpairs and
 * repeats with the new communalities until these settle or 100 passes are reached. analyze then
 * derives uniquenesses and explained variance, and adds a caution when a communality exceeds 1.
 */
#include "VantrelCore/multivariate/FactorAnalyzer.hpp"

#include "VantrelCore/stats/LatentVariableSupport.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::FactorAnalyzer {

std::optional<std::vector<double>> squaredMultipleCorrelations(std::span<const double> correlation, std::int64_t n) {
    const auto inverse = LinearAlgebra::invert(correlation, n);
    if (!inverse) return std::nullopt;
    std::vector<double> smc;
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < size; ++i) {
        // The SMC of item i is 1 - 1/(R^-1)_ii, clamped to 0 ... 0.999; a diagonal of 4 gives
        // 0.75. A zero diagonal gives no result.
        const double d = (*inverse)[i * size + i];
        if (d == 0.0) return std::nullopt;
        smc.push_back(std::clamp(1.0 - 1.0 / d, 0.0, 0.999));
    }
    return smc;
}

std::vector<double> maxAbsoluteCorrelations(std::span<const double> correlation, std::int64_t n) {
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    std::vector<double> out(size, 0.0);
    // A matrix of the wrong size gives all zeros rather than no result.
    if (correlation.size() != size * size) return out;
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j)
            if (j != i) out[i] = std::max(out[i], std::fabs(correlation[i * size + j]));
    return out;
}

Loadings varimaxRotation(const Loadings& loadings, std::int64_t maxIterations, double tolerance) {
    const std::size_t r = loadings.size();
    // With no rows or a single factor there is nothing to rotate, and the loadings come back
    // unchanged.
    if (r == 0 || loadings.front().size() < 2) return loadings;
    const std::size_t c = loadings.front().size();
    Loadings x = loadings;
    // Each row is scaled to unit length before rotation and restored afterwards. Rows with a norm
    // at or below 1e-12 are left unscaled both times.
    std::vector<double> norms(r, 0.0);
    for (std::size_t i = 0; i < r; ++i) {
        double squares = 0;
        for (const double v : x[i]) squares += v * v;
        norms[i] = std::sqrt(squares);
        if (norms[i] > 1e-12)
            for (double& v : x[i]) v /= norms[i];
    }
    const double rows = static_cast<double>(r);
    // Each sweep rotates every pair of factor columns once. Sweeps stop early when no pair's angle
    // exceeds the tolerance.
    for (std::int64_t sweep = 0; sweep < maxIterations; ++sweep) {
        bool rotated = false;
        for (std::size_t j = 0; j + 1 < c; ++j)
            for (std::size_t l = j + 1; l < c; ++l) {
                double a = 0, b = 0, cc = 0, d = 0;
                for (std::size_t i = 0; i < r; ++i) {
                    const double u = x[i][j] * x[i][j] - x[i][l] * x[i][l];
                    const double v = 2 * x[i][j] * x[i][l];
                    a += u;
                    b += v;
                    cc += u * u - v * v;
                    d += 2 * u * v;
                }
                // phi is the planar angle for columns j and l, computed from sums of u = xj² - xl²
                // and v = 2 xj xl. The atan2 gives four times the angle, hence the division by 4.
                const double phi = std::atan2(d - 2 * a * b / rows, cc - (a * a - b * b) / rows) / 4;
                if (std::fabs(phi) <= tolerance) continue;
                rotated = true;
                const double cosine = std::cos(phi), sine = std::sin(phi);
                for (std::size_t i = 0; i < r; ++i) {
                    const double xj = x[i][j], xl = x[i][l];
                    // Both new values use the saved old ones, so column j's update cannot leak
                    // into column l's.
                    x[i][j] = cosine * xj + sine * xl;
                    x[i][l] = cosine * xl - sine * xj;
                }
            }
        if (!rotated) break;
    }
    for (std::size_t i = 0; i < r; ++i)
        if (norms[i] > 1e-12)
            for (double& v : x[i]) v *= norms[i];
    // Flips each column's sign when needed, so that its largest-magnitude loading is positive.
    for (std::size_t j = 0; j < c; ++j) {
        std::size_t largest = 0;
        for (std::size_t i = 1; i < r; ++i)
            if (std::fabs(x[i][j]) > std::fabs(x[largest][j])) largest = i;
        if (x[largest][j] < 0)
            for (auto& row : x) row[j] = -row[j];
    }
    return x;
}

std::optional<PrincipalAxes> principalAxes(std::span<const double> correlation, std::int64_t n, std::int64_t m,
                                           double tolerance) {
    const auto p = static_cast<std::size_t>(n), factors = static_cast<std::size_t>(m);
    // value_or evaluates its argument first, so the max-absolute table is built even when the SMCs
    // succeed.
    std::vector<double> h = squaredMultipleCorrelations(correlation, n).value_or(maxAbsoluteCorrelations(correlation, n));
    PrincipalAxes axes;
    axes.loadings.assign(p, std::vector<double>(factors));
    axes.communalities.resize(p);
    std::vector<double> reduced(correlation.begin(), correlation.end());
    while (true) {
        // Only the diagonal changes between passes; the off-diagonal correlations stay as copied.
        for (std::size_t i = 0; i < p; ++i) reduced[i * p + i] = h[i];
        const auto eigen = LinearAlgebra::symmetricEigen(reduced, n);
        if (!eigen) return std::nullopt;
        for (std::size_t f = 0; f < factors; ++f) {
            // Loading column f is the f-th eigenvector scaled by the root of its eigenvalue, with
            // negatives clipped to 0.
            const double root = std::sqrt(std::max(eigen->values[f], 0.0));
            for (std::size_t i = 0; i < p; ++i) axes.loadings[i][f] = root * eigen->vectors[f][i];
        }
        ++axes.iterations;
        double change = 0;
        for (std::size_t i = 0; i < p; ++i) {
            double sum = 0;
            for (std::size_t f = 0; f < factors; ++f) sum += axes.loadings[i][f] * axes.loadings[i][f];
            axes.communalities[i] = sum;
            // Convergence uses the largest absolute change of any communality from the value
            // placed on the diagonal in this pass.
            change = std::max(change, std::fabs(sum - h[i]));
        }
        if (change < tolerance) {
            axes.converged = true;
            return axes;
        }
        // After 100 passes the latest loadings are returned with converged left false.
        if (axes.iterations >= 100) return axes;
        h = axes.communalities;
    }
}

bool hasHeywoodCase(std::span<const double> communalities) {
    // The threshold of 1.0001 leaves rounding room above 1.
    return std::any_of(communalities.begin(), communalities.end(), [](double h) { return h > 1.0001; });
}

std::optional<FactorAnalysisResult> analyze(const Items& items, std::int64_t factorCount) {
    if (factorCount < 1 || static_cast<std::int64_t>(items.size()) > maximumItems) return std::nullopt;
    const auto prepared = LatentVariableSupport::prepare(items);
    if (!prepared) return std::nullopt;
    const std::int64_t pCount = prepared->itemCount;
    // factorCount must lie in 1 ... itemCount - 1; 6 items allow 1 to 5 factors.
    if (factorCount > pCount - 1) return std::nullopt;
    const auto p = static_cast<std::size_t>(pCount), m = static_cast<std::size_t>(factorCount);
    const auto& correlation = prepared->correlation;

    auto axes = principalAxes(correlation, pCount, factorCount, 1e-7);
    if (!axes) return std::nullopt;
    FactorAnalysisResult result;
    result.iterations = axes->iterations;
    result.converged = axes->converged;
    Loadings& loadings = axes->loadings;
    const std::vector<double>& next = axes->communalities;
    result.itemCount = pCount;
    result.casesUsed = prepared->casesUsed;
    result.factorCount = factorCount;
    result.communalities = next;
    // Uniqueness is 1 - communality clipped at 0, so a Heywood case shows as zero uniqueness.
    for (const double c : next) result.uniquenesses.push_back(std::max(1.0 - c, 0.0));
    for (std::size_t f = 0; f < m; ++f) {
        double sum = 0;
        for (std::size_t i = 0; i < p; ++i) sum += loadings[i][f] * loadings[i][f];
        result.varianceExplained.push_back(sum);
        // The divisor p is the total variance of p standardized items.
        result.proportionExplained.push_back(sum / static_cast<double>(p));
    }
    result.varimaxLoadings = m == 1 ? loadings : varimaxRotation(loadings, 100, 1e-9);
    // The loadings are moved only after the varimax copy has been made from them.
    result.loadings = std::move(loadings);
    auto readiness = LatentVariableSupport::readiness("Exploratory factor analysis", pCount,
                                                      static_cast<std::int64_t>(items.front().size()),
                                                      prepared->casesUsed, prepared->infiniteRows);
    if (hasHeywoodCase(result.communalities)) {
        readiness.issues.push_back(
            {AnalysisReadinessStatus::caution,
             "A Heywood case occurred: at least one item's communality reached or exceeded 1, implying zero or "
             "negative unique variance. The solution may be unstable; consider extracting fewer factors or a "
             "different method."});
        // The caution is added after readiness is built, so the overall status is recomputed to
        // include it.
        readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    }
    result.readiness = readiness;
    return result;
}

} // namespace vantrel::FactorAnalyzer
