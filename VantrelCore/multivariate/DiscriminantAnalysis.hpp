#pragma once

// Linear discriminant analysis: pooled within-group and between-group
// covariances, the generalized eigen problem through the Cholesky factor of
// the within-group matrix, discriminant functions, group centroids and the
// resubstitution accuracy of a nearest-centroid rule with prior correction.
// Any non-empty trimmed group text is a group, missing-value markers
// included ("NA" forms a group of its own).

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct DiscriminantResult {
    std::vector<std::string> predictorNames;
    std::vector<std::string> groupLabels; // trimmed, in order of first appearance
    std::int64_t casesUsed = 0;
    std::int64_t predictorCount = 0;
    std::int64_t groupCount = 0;
    std::int64_t functionCount = 0;       // min(p, g - 1)
    std::vector<double> eigenvalues;      // of W^-1 B, largest first
    std::vector<double> proportionOfTrace;
    std::vector<double> canonicalCorrelations;
    std::vector<std::vector<double>> rawCoefficients;          // p x m
    std::vector<std::vector<double>> standardizedCoefficients; // p x m
    std::vector<std::vector<double>> groupCentroids;           // g x m
    std::vector<double> priorProportions;
    std::vector<std::vector<double>> groupMeans;               // g x p
    double resubstitutionAccuracy = 0;
    std::int64_t misclassifiedCount = 0;
    std::optional<AnalysisReadiness> readiness;

    bool operator==(const DiscriminantResult&) const = default;
};

namespace DiscriminantAnalysis {

using Columns = std::vector<std::vector<std::optional<double>>>;

// Largest predictor count the analysis takes.
inline constexpr std::int64_t maximumPredictors = 2'000;

// No result for no predictors, a name count other than p, no group texts,
// a predictor column of another length, more than maximumPredictors
// predictors, fewer than two groups, n <= g + p, or a singular pooled
// within-group covariance. An absent or non-finite predictor value leaves
// its row out.
std::optional<DiscriminantResult> analyze(const Columns& predictorColumns, const std::vector<std::string>& predictorNames,
                                          const std::vector<std::string>& groups);

} // namespace DiscriminantAnalysis
} // namespace vantrel
