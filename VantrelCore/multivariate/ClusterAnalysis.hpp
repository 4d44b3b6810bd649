#pragma once

// Cluster analysis of complete numeric cases: k-means with k-means++ starts
// and Lloyd iterations, elbow curves, and agglomerative hierarchical
// clustering under four linkages with the cut of its merge tree. Rows are
// complete cases: a non-finite value gives no result.

#include "VantrelCore/multivariate/SplitMix64.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

struct KMeansClusterSummary {
    std::int64_t size = 0;
    std::vector<double> centroid;
    double withinClusterSumOfSquares = 0;

    bool operator==(const KMeansClusterSummary&) const = default;
};

struct KMeansResult {
    std::vector<std::int64_t> assignments;
    std::vector<std::vector<double>> centroids;
    std::vector<KMeansClusterSummary> clusters;
    double totalWithinClusterSumOfSquares = 0;
    std::int64_t iterations = 0;
    bool converged = false;
    std::int64_t k = 0;
    bool standardized = false;
    AnalysisReadiness readiness;

    bool operator==(const KMeansResult&) const = default;
};

struct ElbowPoint {
    std::int64_t k = 0;
    double totalWithinClusterSumOfSquares = 0;

    bool operator==(const ElbowPoint&) const = default;
};

enum class HierarchicalLinkage { ward, complete, average, single };

template <> struct EnumTable<HierarchicalLinkage> {
    static constexpr EnumCase<HierarchicalLinkage> cases[] = {
        {HierarchicalLinkage::ward, "ward"},
        {HierarchicalLinkage::complete, "complete"},
        {HierarchicalLinkage::average, "average"},
        {HierarchicalLinkage::single, "single"},
    };
};

struct HierarchicalMerge {
    std::int64_t clusterA = 0; // the smaller id
    std::int64_t clusterB = 0;
    double height = 0;         // Ward: the square root of its dissimilarity
    std::int64_t size = 0;

    bool operator==(const HierarchicalMerge&) const = default;
};

struct HierarchicalResult {
    // Cases are ids 0 ... n-1; the merge at position m makes id n + m.
    std::vector<HierarchicalMerge> merges;
    std::int64_t caseCount = 0;
    HierarchicalLinkage linkage = HierarchicalLinkage::ward;
    bool standardized = false;
    AnalysisReadiness readiness;

    std::optional<std::vector<std::int64_t>> cut(std::int64_t k) const;

    bool operator==(const HierarchicalResult&) const = default;
};

namespace ClusterAnalysis {

using Rows = std::vector<std::vector<double>>;

// Largest case count of the hierarchical clustering, whose dissimilarity
// table holds n (n - 1) / 2 doubles (4.3 GB at this size).
inline constexpr std::int64_t maximumHierarchicalCases = 32'768;

// Each column to z-scores (sample standard deviation); a column without
// spread (or a single row) becomes all 0.
Rows standardizeColumns(const Rows& rows);

// k centres chosen by k-means++ from rows with at least k distinct rows.
Rows kMeansPlusPlusInit(const Rows& data, std::int64_t k, SplitMix64& generator);

// No result for k < 1, no rows, no features, ragged rows, fewer rows or
// distinct rows than k, maxIterations < 1 or a NaN; rows holding ±∞ give a
// blocked result without figures that names how many they are.
std::optional<KMeansResult> kMeans(const Rows& rows, std::int64_t k, bool standardize, std::int64_t maxIterations,
                                   std::uint64_t seed);

// One point per k of the range with a k-means result (k above the row count
// gives none, so the range is clamped there); a k whose k-means is refused
// (rows holding ±∞ among them) has no point: kMeans gives the reason.
std::vector<ElbowPoint> elbowCurve(const Rows& rows, std::int64_t kFirst, std::int64_t kLast, bool standardize,
                                   std::int64_t maxIterations, std::uint64_t seed);

// No result for no rows, no features, ragged rows, a NaN or more than
// maximumHierarchicalCases rows; rows holding ±∞ give a blocked result
// without merges that names how many they are.
std::optional<HierarchicalResult> hierarchical(const Rows& rows, HierarchicalLinkage linkage, bool standardize);

// One label per case, 0 ... k-1 in order of first appearance. No result for k
// outside 1 ... caseCount, fewer than caseCount - k merges, or an id outside
// the merge table.
std::optional<std::vector<std::int64_t>> cutTree(const std::vector<HierarchicalMerge>& merges,
                                                 std::int64_t caseCount, std::int64_t k);

namespace detail {
// True when rows is non-empty, every row has the first row's non-zero length
// and every value is finite.
bool isCompleteTable(const Rows& rows);
// Rows holding ±∞, which have no distance to any other row, and the blocked
// issue of a clustering refusing them ("2 rows hold an infinite value;
// k-means needs every value finite.").
std::int64_t infiniteRowCount(const Rows& rows);
AnalysisReadinessIssue infiniteRowsRefusal(std::int64_t rows, std::string_view method);
} // namespace detail

} // namespace ClusterAnalysis
} // namespace vantrel
