#pragma once

// Principal components of the correlation matrix of listwise-complete,
// standardized items: every component kept, the Kaiser count reported
// beside them, and optional scores for the complete cases.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

struct PrincipalComponentsResult {
    std::int64_t itemCount = 0;
    std::int64_t casesUsed = 0;
    std::vector<double> eigenvalues;          // largest first, negatives as 0
    std::vector<double> proportionExplained;  // eigenvalue / p
    std::vector<double> cumulativeProportion;
    std::vector<std::vector<double>> loadings; // item x component
    std::int64_t kaiserComponentCount = 0;
    std::vector<double> screeValues;
    std::optional<std::vector<std::vector<double>>> componentScores; // complete case x component
    std::optional<AnalysisReadiness> readiness;

    bool operator==(const PrincipalComponentsResult&) const = default;
};

namespace PrincipalComponentsAnalyzer {

using Items = std::vector<std::vector<std::optional<double>>>;

// No result for more than 2,000 items, items the latent-variable preparation
// refuses, or a failed eigen decomposition.
std::optional<PrincipalComponentsResult> analyze(const Items& items, bool computeScores);

} // namespace PrincipalComponentsAnalyzer
} // namespace vantrel
