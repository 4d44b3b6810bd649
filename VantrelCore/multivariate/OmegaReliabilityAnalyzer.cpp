/*
 * Computes McDonald's omega total from one-factor loadings. analyze caps the item count, passes
 * the items through the shared latent-variable preparation, fits one factor to the prepared
 * correlation matrix, and forms omega as S^2 / (S^2 + U), with S the sum of the loadings and U the
 * sum of the uniquenesses 1 - l^2. Cronbach's alpha is taken separately from the raw rows complete
 * in every item. When alpha exists, a comparison note is added to the three fixed notes.
 */
#include "VantrelCore/multivariate/OmegaReliabilityAnalyzer.hpp"

#include "VantrelCore/multivariate/FactorAnalyzer.hpp"
#include "VantrelCore/stats/LatentVariableSupport.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::OmegaReliabilityAnalyzer {
namespace {

// Raw values of the rows complete in every item (non-finite counts as
// missing, as in the preparation).
ItemMatrix completeCaseMatrix(const Items& items) {
    ItemMatrix matrix;
    const std::size_t n = items.front().size();
    for (std::size_t r = 0; r < n; ++r) {
        std::vector<std::optional<double>> row;
        for (const auto& item : items) {
            // The first missing or non-finite cell ends the row early, so the row is shorter than
            // items and the size test below drops it; with three items and the second missing, the
            // row holds one value and is skipped.
            if (!item[r] || !std::isfinite(*item[r])) break;
            row.push_back(item[r]);
        }
        if (row.size() == items.size()) matrix.push_back(std::move(row));
    }
    return matrix;
}

} // namespace

std::optional<std::vector<double>> singleFactorLoadings(std::span<const double> correlation, std::int64_t n) {
    const auto axes = FactorAnalyzer::principalAxes(correlation, n, 1, 1e-9);
    if (!axes) return std::nullopt;
    std::vector<double> loadings;
    for (const auto& row : axes->loadings) loadings.push_back(row[0]);
    // A factor's sign is arbitrary, so the loadings are flipped when fewer than half are positive:
    // (-0.7, -0.6, 0.5) has 1 of 3 positive, 2 < 3, and becomes (0.7, 0.6, -0.5); 2 positive of 4
    // gives 4 < 4, false, and is kept.
    const auto positive = std::count_if(loadings.begin(), loadings.end(), [](double l) { return l > 0; });
    if (2 * static_cast<std::size_t>(positive) < loadings.size())
        for (double& l : loadings) l = -l;
    return loadings;
}

std::string comparisonNote(double omega, double alpha) {
    const double d = omega - alpha;
    // Differences under 1e-4 in either direction count as agreement, before the sign of d picks
    // one of the other two notes.
    if (std::fabs(d) < 1e-4) return "Omega and alpha agree here, consistent with near-equal loadings.";
    if (d > 0) return "Omega exceeds alpha, consistent with unequal loadings where alpha underestimates reliability.";
    return "Alpha exceeds omega here; inspect dimensionality and item loadings.";
}

std::optional<OmegaReliabilityResult> analyze(const Items& items) {
    if (static_cast<std::int64_t>(items.size()) > FactorAnalyzer::maximumItems) return std::nullopt;
    const auto prepared = LatentVariableSupport::prepare(items);
    if (!prepared) return std::nullopt;
    const auto loadings = singleFactorLoadings(prepared->correlation, prepared->itemCount);
    if (!loadings) return std::nullopt;
    double s = 0, u = 0;
    for (const double l : *loadings) {
        s += l;
        u += 1 - l * l;
    }
    // Loadings 0.8 and 0.6 give s = 1.4 and u = 0.36 + 0.64 = 1.0, so omega = 1.96 / 2.96, about
    // 0.662; the negated test also rejects a NaN sum.
    if (!(s * s + u > 0)) return std::nullopt;

    OmegaReliabilityResult result;
    result.itemCount = prepared->itemCount;
    result.casesUsed = prepared->casesUsed;
    result.omegaTotal = s * s / (s * s + u);
    result.loadings = *loadings;
    // Alpha is computed from the raw values of the listwise-complete rows, not from the prepared
    // correlation matrix.
    result.cronbachAlpha = ReliabilityAnalyzer::cronbachAlpha(completeCaseMatrix(items));
    result.reportingNotes = {"Omega is internal-consistency evidence, not validity.",
                             "This estimate assumes a single common factor (one-factor congeneric model).",
                             "Omega does not assume equal item loadings; Cronbach alpha does (tau-equivalence)."};
    if (result.cronbachAlpha) result.reportingNotes.push_back(comparisonNote(result.omegaTotal, *result.cronbachAlpha));
    // The readiness report gets the total row count from the first item's length, beside the cases
    // actually used and the rows holding infinities.
    result.readiness = LatentVariableSupport::readiness("McDonald omega", prepared->itemCount,
                                                        static_cast<std::int64_t>(items.front().size()),
                                                        prepared->casesUsed, prepared->infiniteRows);
    return result;
}

} // namespace vantrel::OmegaReliabilityAnalyzer
