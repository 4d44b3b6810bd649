/*
 * Runs principal components on the correlation matrix produced by the shared latent-variable
 * preparation. Its eigenvalues are clamped at zero and divided by p, the trace of a p x p
 * correlation matrix, to give each component's share. The loadings scale each eigenvector by the
 * root of its eigenvalue. Optional scores project the prepared standardized rows onto the
 * eigenvectors in parallel row blocks.
 */
#include "VantrelCore/multivariate/PrincipalComponentsAnalyzer.hpp"

#include "VantrelCore/multivariate/FactorAnalyzer.hpp"
#include "VantrelCore/stats/LatentVariableSupport.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::PrincipalComponentsAnalyzer {

std::optional<PrincipalComponentsResult> analyze(const Items& items, bool computeScores) {
    if (static_cast<std::int64_t>(items.size()) > FactorAnalyzer::maximumItems) return std::nullopt;
    const auto prepared = LatentVariableSupport::prepare(items);
    if (!prepared) return std::nullopt;
    const auto eigen = LinearAlgebra::symmetricEigen(prepared->correlation, prepared->itemCount);
    if (!eigen) return std::nullopt;
    const auto p = static_cast<std::size_t>(prepared->itemCount);

    PrincipalComponentsResult result;
    result.itemCount = prepared->itemCount;
    result.casesUsed = prepared->casesUsed;
    double cumulative = 0;
    for (const double value : eigen->values) {
        // A NaN fails the comparison too, so it becomes 0 as well, which keeps the proportions and
        // the square roots below finite.
        const double clamped = value >= 0 ? value : 0.0; // NaN too
        result.eigenvalues.push_back(clamped);
        result.proportionExplained.push_back(clamped / static_cast<double>(p));
        cumulative += clamped / static_cast<double>(p);
        result.cumulativeProportion.push_back(cumulative);
        // The Kaiser count includes only eigenvalues strictly above 1; an eigenvalue of exactly 1
        // is not counted.
        if (clamped > 1) ++result.kaiserComponentCount;
    }
    result.screeValues = result.eigenvalues;
    result.loadings.assign(p, std::vector<double>(p));
    for (std::size_t c = 0; c < p; ++c) {
        const double root = std::sqrt(result.eigenvalues[c]);
        // eigen->vectors is indexed by component and then by item, so loading (i, c) =
        // sqrt(lambda_c) * v_c[i]; an eigenvalue of 4 doubles every entry of its vector.
        for (std::size_t i = 0; i < p; ++i) result.loadings[i][c] = root * eigen->vectors[c][i];
    }
    if (computeScores) {
        const auto& z = prepared->standardizedRows;
        std::vector<std::vector<double>> scores(z.size(), std::vector<double>(p, 0.0));
        constexpr std::size_t block = 1024;
        // Rows are cut into blocks of 1024, and 2500 rows give 3 blocks, the last covering rows
        // 2048 to 2499; each task writes only its own rows of scores.
        ThreadPool::parallelFor((z.size() + block - 1) / block, [&](std::size_t b) {
            for (std::size_t r = b * block; r < std::min(z.size(), (b + 1) * block); ++r)
                for (std::size_t c = 0; c < p; ++c) {
                    double sum = 0;
                    // Scores are raw projections of the standardized row onto the eigenvector, not
                    // rescaled, so their spread follows the eigenvalue.
                    for (std::size_t i = 0; i < p; ++i) sum += z[r][i] * eigen->vectors[c][i];
                    scores[r][c] = sum;
                }
        });
        result.componentScores = std::move(scores);
    }
    result.readiness = LatentVariableSupport::readiness("Principal component analysis", prepared->itemCount,
                                                        static_cast<std::int64_t>(items.front().size()),
                                                        prepared->casesUsed, prepared->infiniteRows);
    return result;
}

} // namespace vantrel::PrincipalComponentsAnalyzer
