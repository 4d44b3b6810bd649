#pragma once

// McDonald's omega (total) from a one-factor model fitted by iterated
// principal-axis factoring of the items' correlation matrix, with Cronbach's
// alpha of the same complete rows beside it and fixed reporting notes.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct OmegaReliabilityResult {
    std::int64_t itemCount = 0;
    std::int64_t casesUsed = 0;
    double omegaTotal = 0;
    std::vector<double> loadings;
    std::optional<double> cronbachAlpha;
    std::vector<std::string> reportingNotes;
    std::optional<AnalysisReadiness> readiness;

    bool operator==(const OmegaReliabilityResult&) const = default;
};

namespace OmegaReliabilityAnalyzer {

using Items = std::vector<std::vector<std::optional<double>>>;

// No result for more than 2,000 items, items the latent-variable preparation
// refuses, a failed eigen decomposition, or S^2 + U not positive.
std::optional<OmegaReliabilityResult> analyze(const Items& items);

// One-factor principal-axis loadings of an n x n correlation matrix (at most
// 100 passes, change below 1e-9), negated when fewer than half are positive.
std::optional<std::vector<double>> singleFactorLoadings(std::span<const double> correlation, std::int64_t n);

// The fourth note, comparing omega with alpha.
std::string comparisonNote(double omega, double alpha);

} // namespace OmegaReliabilityAnalyzer
} // namespace vantrel
