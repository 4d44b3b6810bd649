#pragma once

// Exploratory factor analysis: iterated principal-axis factoring of the
// correlation matrix of listwise-complete items, starting from squared
// multiple correlations, then a varimax rotation with Kaiser normalization.
// The caller chooses the number of factors.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct FactorAnalysisResult {
    std::int64_t itemCount = 0;
    std::int64_t casesUsed = 0;
    std::int64_t factorCount = 0;
    std::vector<std::vector<double>> loadings;        // p x m, unrotated
    std::vector<std::vector<double>> varimaxLoadings; // p x m
    std::vector<double> communalities;
    std::vector<double> uniquenesses;                 // never below 0
    std::vector<double> varianceExplained;
    std::vector<double> proportionExplained;
    std::int64_t iterations = 0;                      // 1 ... 100
    bool converged = false;
    std::optional<AnalysisReadiness> readiness;

    bool operator==(const FactorAnalysisResult&) const = default;
};

namespace FactorAnalyzer {

using Items = std::vector<std::vector<std::optional<double>>>;
using Loadings = std::vector<std::vector<double>>;

// Largest item count of the latent-variable analyses (a p x p correlation
// matrix and its eigen-decomposition).
inline constexpr std::int64_t maximumItems = 2'000;

// No result for factorCount outside 1 ... p - 1, more than maximumItems
// items, items the latent-variable preparation refuses, or an eigen
// decomposition that fails.
std::optional<FactorAnalysisResult> analyze(const Items& items, std::int64_t factorCount);

// 1 - 1/diag(R^-1), limited to [0, 0.999]; absent when R cannot be inverted
// or a diagonal entry of the inverse is 0.
std::optional<std::vector<double>> squaredMultipleCorrelations(std::span<const double> correlation, std::int64_t n);

// Each item's largest absolute correlation with another item.
std::vector<double> maxAbsoluteCorrelations(std::span<const double> correlation, std::int64_t n);

// Kaiser's pairwise varimax with Kaiser normalization; each column's
// largest-magnitude entry made positive.
Loadings varimaxRotation(const Loadings& loadings, std::int64_t maxIterations, double tolerance);

// Iterated principal axes of an n x n correlation matrix with m factors:
// the diagonal replaced by the communalities (starting from the squared
// multiple correlations, else the largest absolute correlations), at most 100
// passes, stopping once no communality moves by tolerance or more. Absent
// when an eigen decomposition fails.
struct PrincipalAxes {
    Loadings loadings;              // n x m
    std::vector<double> communalities; // row sums of squared loadings
    std::int64_t iterations = 0;
    bool converged = false;
};
std::optional<PrincipalAxes> principalAxes(std::span<const double> correlation, std::int64_t n, std::int64_t m,
                                           double tolerance);

// A communality above 1.0001 (NaN does not count).
bool hasHeywoodCase(std::span<const double> communalities);

} // namespace FactorAnalyzer
} // namespace vantrel
