/*
 * Checks k-means and hierarchical clustering against reference figures from R, held in the
 * included fixture tables, and checks how both behave on small, tied, infinite and unusable input.
 * K-means is checked in two stages: the seeded k-means++ starts are compared row for row, then the
 * full run's labels, centres, sums of squares, iteration count and readiness are compared.
 * Hierarchical merges are compared with R and with fullScanMerges, a plain all-pairs reference
 * defined here. Cutting a tree into k labels is tested through the result's cut and through
 * cutTree on hand-built merge lists.
 */
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Reference numbers: R 4.2 (stats), scripts in tests/data/multivariate/:
// cluster_data_reference.R (the fixtures) and cluster_reference.R
// (kmeans(x, centers = x[starts, ], iter.max, algorithm = "Lloyd"),
// hclust(dist(x), method) and cutree(h, k) - 1).

namespace vantrel {
namespace cluster_analysis_tests {

namespace {

#include "data/multivariate/cluster_data_reference.inc"
#include "data/multivariate/cluster_reference.inc"

using ClusterAnalysis::Rows;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Appends "|" after every message, so one issue reads "message|" and no issues read as the empty
// string; a single comparison then checks both the wording and the number of issues.
std::string issueText(const AnalysisReadiness& readiness) {
    std::string text;
    for (const auto& issue : readiness.issues) text += issue.message + "|";
    return text;
}

TEST(ClusterAnalysisKMeans, EqualsRLloydFromTheSameStarts) {
    // Three reference entries share the iris rows; they differ only in the standardize flag or the
    // iteration cap recorded in the reference row.
    const std::map<std::string, const Rows*> data = {{"blobs", &kBlobs}, {"iris", &kIris},
                                                     {"iris standardized", &kIris}, {"iris two passes", &kIris}};
    for (const auto& ref : kKMeansReference) {
        const Rows& rows = *data.at(ref.name);
        // kMeans below gets the raw rows plus the flag, so the starts are compared against the
        // rows transformed the same way.
        const Rows used = ref.standardize ? ClusterAnalysis::standardizeColumns(rows) : rows;
        SplitMix64 generator(ref.seed);
        const Rows starts = ClusterAnalysis::kMeansPlusPlusInit(used, ref.k, generator);
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(ref.k));
        // Starts must be exact copies of the reference rows, so EXPECT_EQ is used rather than a
        // tolerance.
        for (std::size_t c = 0; c < starts.size(); ++c)
            EXPECT_EQ(starts[c], used[static_cast<std::size_t>(ref.starts[c])]) << ref.name << " start " << c;

        const auto result = ClusterAnalysis::kMeans(rows, ref.k, ref.standardize, ref.iterMax, ref.seed);
        ASSERT_TRUE(result.has_value()) << ref.name;
        EXPECT_EQ(result->assignments, ref.cluster) << ref.name;
        // Reference centres are flattened row by row: centre c, feature f sits at c * p + f; with
        // four iris features, centre 1 feature 2 is index 6.
        const std::size_t p = rows.front().size();
        double total = 0;
        for (std::size_t c = 0; c < static_cast<std::size_t>(ref.k); ++c) {
            for (std::size_t f = 0; f < p; ++f)
                EXPECT_NEAR(result->centroids[c][f], ref.centers[c * p + f], 1e-12) << ref.name << " centre " << c;
            EXPECT_NEAR(result->clusters[c].withinClusterSumOfSquares, ref.withinss[c], 1e-10) << ref.name;
            // A cluster's size must equal how often its label appears in the reference
            // assignments.
            EXPECT_EQ(result->clusters[c].size, std::count(ref.cluster.begin(), ref.cluster.end(), c));
            total += ref.withinss[c];
        }
        EXPECT_NEAR(result->totalWithinClusterSumOfSquares, total, 1e-9);
        // An iteration cap of 2 marks the capped reference case: not converged, exactly 2
        // iterations, and a caution with one issue instead of ready.
        const bool capped = ref.iterMax == 2;
        EXPECT_EQ(result->converged, !capped) << ref.name;
        EXPECT_EQ(result->iterations, capped ? 2 : ref.iter) << ref.name;
        EXPECT_EQ(result->readiness.status, capped ? AnalysisReadinessStatus::caution : AnalysisReadinessStatus::ready);
        if (capped) {
            EXPECT_EQ(issueText(result->readiness), "K-means reached the iteration cap before assignments stabilized; "
                                                    "treat the partition as approximate.|");
        }
    }
}

TEST(ClusterAnalysisKMeans, SmallExamples) {
    // Points 0, 0, 10, 10 with k = 2: every point sits on its centroid, so the total
    // within-cluster sum is 0; 4 cases over 2 clusters is 2 per cluster, below 5, which raises the
    // one caution.
    const auto four = ClusterAnalysis::kMeans({{0}, {0}, {10}, {10}}, 2, false, 100, 0);
    ASSERT_TRUE(four.has_value());
    EXPECT_EQ(four->assignments, (std::vector<std::int64_t>{1, 1, 0, 0}));
    EXPECT_EQ(four->centroids, (Rows{{10}, {0}}));
    EXPECT_EQ(four->clusters[0].size, 2);
    EXPECT_EQ(four->totalWithinClusterSumOfSquares, 0);
    EXPECT_EQ(four->iterations, 2);
    EXPECT_TRUE(four->converged);
    EXPECT_EQ(issueText(four->readiness),
              "There are fewer than 5 cases per cluster (4 cases, k = 2); cluster centers may be unstable.|");
    EXPECT_EQ(four->readiness.usableGroups, 2);

    // With k = 1 the centroid is the mean (3, 4); squared distances are 8, 0 and 8, giving 16, and
    // nothing can move after the first iteration.
    const auto one = ClusterAnalysis::kMeans({{1, 2}, {3, 4}, {5, 6}}, 1, false, 100, 3);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->iterations, 1);
    EXPECT_TRUE(one->converged);
    EXPECT_EQ(one->centroids, (Rows{{3, 4}}));
    EXPECT_EQ(one->totalWithinClusterSumOfSquares, 16);

    // Column {1, 2, 3} has mean 2 and standard deviation 1, giving -1, 0, 1; a constant column,
    // and a single row, become zeros rather than a division by zero.
    EXPECT_EQ(ClusterAnalysis::standardizeColumns({{1, 5}, {2, 5}, {3, 5}}), (Rows{{-1, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(ClusterAnalysis::standardizeColumns({{4, 5}}), (Rows{{0, 0}}));
    // A standardized constant column adds nothing to any distance.
    const auto standardized = ClusterAnalysis::kMeans({{0, 7}, {0.5, 7}, {9, 7}, {10, 7}}, 2, true, 10, 1);
    ASSERT_TRUE(standardized.has_value());
    EXPECT_EQ(standardized->assignments[0], standardized->assignments[1]);
    EXPECT_NE(standardized->assignments[1], standardized->assignments[2]);
    EXPECT_EQ(standardized->centroids[0][1], 0);
}

TEST(ClusterAnalysisKMeans, NoResultForUnusableRows) {
    struct Case {
        const char* what;
        Rows rows;
        std::int64_t k, maxIterations;
    };
    // Each case gets no result at all, unlike infinite values, which give a blocked result; for
    // "fewer distinct rows than k" only two distinct rows exist for k = 3.
    const std::vector<Case> cases = {
        {"k = 0", {{1}, {2}}, 0, 10},
        {"no rows", {}, 1, 10},
        {"no features", {{}, {}}, 1, 10},
        {"ragged", {{1, 2}, {3}}, 1, 10},
        {"k above rows", {{1}, {2}}, 3, 10},
        {"fewer distinct rows than k", {{0, 0}, {0, 0}, {5, 5}}, 3, 10},
        {"no iterations", {{1}, {2}}, 1, 0},
        {"NaN", {{1}, {kNaN}, {3}}, 2, 10},
    };
    for (const auto& c : cases) EXPECT_FALSE(ClusterAnalysis::kMeans(c.rows, c.k, false, c.maxIterations, 1)) << c.what;
}

// Rows holding ±∞ are not clustered silently away: the result is blocked,
// without figures, and names how many they are.
TEST(ClusterAnalysisKMeans, InfiniteRowsBlockTheResultAndAreNamed) {
    for (const bool standardize : {false, true}) {
        // Rows 1 and 2 hold infinities, leaving 2 valid cases of 4; the check is asserted with and
        // without standardizing.
        const auto result = ClusterAnalysis::kMeans({{1, 0}, {-kInf, 2}, {3, kInf}, {4, 1}}, 2, standardize, 10, 1);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->readiness.canRun());
        EXPECT_TRUE(result->centroids.empty());
        EXPECT_EQ(result->readiness.validCases, 2);
        ASSERT_EQ(result->readiness.issues.size(), 1u);
        EXPECT_EQ(result->readiness.issues[0].message,
                  "2 rows hold an infinite value; k-means needs every value finite.");
    }
    // An elbow curve over rows holding an infinity has no points.
    EXPECT_TRUE(ClusterAnalysis::elbowCurve({{1}, {kInf}, {3}}, 1, 2, false, 10, 1).empty());
}

TEST(ClusterAnalysisKMeans, ElbowCurveSkipsImpossibleK) {
    const Rows rows = {{0}, {1}, {5}, {9}};
    // On 4 rows the range 0..5 drops k = 0 and k = 5, leaving k = 1..4, each equal to a plain
    // kMeans run with the same seed; k = 4 on four distinct rows leaves a sum of 0.
    const auto points = ClusterAnalysis::elbowCurve(rows, 0, 5, false, 100, 2);
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].k, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(points[i].totalWithinClusterSumOfSquares,
                  ClusterAnalysis::kMeans(rows, points[i].k, false, 100, 2)->totalWithinClusterSumOfSquares);
    }
    EXPECT_EQ(points[3].totalWithinClusterSumOfSquares, 0);
    // A range ending at the largest integer stops at the row count.
    EXPECT_EQ(ClusterAnalysis::elbowCurve(rows, 1, std::numeric_limits<std::int64_t>::max(), false, 100, 2), points);
    // Two identical rows give one distinct row, so neither k = 2 nor k = 3 yields a point.
    EXPECT_TRUE(ClusterAnalysis::elbowCurve({{1}, {1}}, 2, 3, false, 10, 1).empty());
}

TEST(ClusterAnalysisKMeans, ParallelEqualsSequential) {
    Rows rows;
    SplitMix64 generator(5);
    for (int i = 0; i < 20'000; ++i)
        rows.push_back({generator.nextUnitDouble() * 10, generator.nextUnitDouble() * 3, generator.nextUnitDouble()});
    // EXPECT_EQ on the whole result asks for exact equality of every double between the pooled run
    // and the run under ScopedSequential.
    const auto parallel = ClusterAnalysis::kMeans(rows, 6, true, 50, 9);
    ThreadPool::ScopedSequential sequential;
    EXPECT_EQ(parallel, ClusterAnalysis::kMeans(rows, 6, true, 50, 9));
}

// The merge list of a scan over all pairs before every merge, as a plain
// reference for the nearest-neighbour bookkeeping.
std::vector<HierarchicalMerge> fullScanMerges(const Rows& rows, HierarchicalLinkage linkage) {
    const std::size_t n = rows.size();
    // Ids 0..n-1 are the rows and n..2n-2 the merged clusters, numbered n plus the merge index;
    // Ward keeps squared distances, the other linkages Euclidean ones.
    std::vector<std::vector<double>> d(2 * n, std::vector<double>(2 * n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double s = 0;
            for (std::size_t c = 0; c < rows[i].size(); ++c) s += (rows[i][c] - rows[j][c]) * (rows[i][c] - rows[j][c]);
            d[i][j] = linkage == HierarchicalLinkage::ward ? s : std::sqrt(s);
        }
    std::vector<std::size_t> active(n);
    std::vector<std::int64_t> size(2 * n, 1);
    for (std::size_t i = 0; i < n; ++i) active[i] = i;
    std::vector<HierarchicalMerge> merges;
    while (active.size() > 1) {
        std::size_t a = 0, b = 1;
        // Strict < keeps the first pair found, so on ties the pair earliest in active order
        // merges.
        double best = std::numeric_limits<double>::max();
        for (std::size_t x = 0; x < active.size(); ++x)
            for (std::size_t y = x + 1; y < active.size(); ++y)
                if (d[active[x]][active[y]] < best) best = d[active[x]][active[y]], a = x, b = y;
        const std::size_t A = active[a], B = active[b], N = n + merges.size();
        size[N] = size[A] + size[B];
        merges.push_back({static_cast<std::int64_t>(A), static_cast<std::int64_t>(B),
                          linkage == HierarchicalLinkage::ward ? std::sqrt(best) : best, size[N]});
        // b is greater than a, so erasing b first leaves index a valid.
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(b));
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(a));
        for (const std::size_t R : active) {
            const double nA = static_cast<double>(size[A]), nB = static_cast<double>(size[B]), nR = static_cast<double>(size[R]);
            double v = 0;
            switch (linkage) {
            case HierarchicalLinkage::ward:
                // Lance-Williams update on squared distances. For rows 0, 1, 3, 7, after 0 and 1
                // merge: 9*(2/3) + 4*(2/3) - 1*(1/3) = 25/3 to row 3, whose root 2.8868 is the
                // second Ward height below.
                v = d[A][R] * ((nA + nR) / (nA + nB + nR)) + d[B][R] * ((nB + nR) / (nA + nB + nR)) - best * (nR / (nA + nB + nR));
                break;
            case HierarchicalLinkage::complete: v = std::max(d[A][R], d[B][R]); break;
            case HierarchicalLinkage::average: v = (nA * d[A][R] + nB * d[B][R]) / (nA + nB); break;
            case HierarchicalLinkage::single: v = std::min(d[A][R], d[B][R]); break;
            }
            d[N][R] = d[R][N] = v;
        }
        // The new cluster goes last, so in ties it ranks after every cluster still active.
        active.push_back(N);
    }
    return merges;
}

TEST(ClusterAnalysisHierarchical, EqualsRHclust) {
    const std::map<std::string, HierarchicalLinkage> linkages = {{"ward.D2", HierarchicalLinkage::ward},
                                                                 {"complete", HierarchicalLinkage::complete},
                                                                 {"average", HierarchicalLinkage::average},
                                                                 {"single", HierarchicalLinkage::single}};
    for (const auto& ref : kHierarchicalReference) {
        // The reference has 29 merges, so kTreeRows holds 30 rows; heights are compared with a
        // tolerance relative to each height.
        const auto result = ClusterAnalysis::hierarchical(kTreeRows, linkages.at(ref.method), false);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->merges.size(), 29u);
        for (std::size_t m = 0; m < 29; ++m) {
            EXPECT_EQ(result->merges[m].clusterA, ref.mergeA[m]) << ref.method << " merge " << m;
            EXPECT_EQ(result->merges[m].clusterB, ref.mergeB[m]) << ref.method << " merge " << m;
            EXPECT_NEAR(result->merges[m].height, ref.heights[m], 1e-12 * ref.heights[m]) << ref.method << " " << m;
        }
        // The reference cuts are R's cutree labels shifted to start at 0.
        EXPECT_EQ(result->cut(3), ref.cut3) << ref.method;
        EXPECT_EQ(result->cut(7), ref.cut7) << ref.method;
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::ready);
    }
}

TEST(ClusterAnalysisHierarchical, FourPointTableAndTies) {
    const Rows rows = {{0}, {1}, {3}, {7}};
    const struct {
        HierarchicalLinkage linkage;
        double heights[3];
    } cases[] = {{HierarchicalLinkage::ward, {1, 2.886751345948129, 6.940220937885672}},
                 {HierarchicalLinkage::complete, {1, 3, 7}},
                 {HierarchicalLinkage::average, {1, 2.5, 17.0 / 3}},
                 {HierarchicalLinkage::single, {1, 2, 4}}};
    for (const auto& c : cases) {
        const auto result = ClusterAnalysis::hierarchical(rows, c.linkage, false);
        ASSERT_TRUE(result.has_value());
        // Every linkage gives the same order: 0 with 1 becomes id 4, 2 with 4 becomes id 5, then 3
        // with 5. Complete gives 1, max(3, 2) = 3, 7; average gives 1, 2.5, (7 + 6 + 4) / 3.
        const std::vector<std::int64_t> a = {0, 2, 3}, b = {1, 4, 5}, sizes = {2, 3, 4};
        for (std::size_t m = 0; m < 3; ++m) {
            EXPECT_EQ(result->merges[m].clusterA, a[m]);
            EXPECT_EQ(result->merges[m].clusterB, b[m]);
            EXPECT_EQ(result->merges[m].size, sizes[m]);
            EXPECT_NEAR(result->merges[m].height, c.heights[m], 1e-12) << rawValue(c.linkage) << " " << m;
        }
        // Cutting into 2 undoes the last merge, leaving {0, 1, 3} and {7}; k outside 1..4 gives no
        // labels.
        EXPECT_EQ(result->cut(2), (std::vector<std::int64_t>{0, 0, 0, 1}));
        EXPECT_EQ(result->cut(4), (std::vector<std::int64_t>{0, 1, 2, 3}));
        EXPECT_EQ(result->cut(1), (std::vector<std::int64_t>{0, 0, 0, 0}));
        EXPECT_FALSE(result->cut(0));
        EXPECT_FALSE(result->cut(5));
    }
    // Equal dissimilarities: the earliest pair merges first.
    const auto tie = ClusterAnalysis::hierarchical({{0}, {1}, {2}}, HierarchicalLinkage::single, false);
    EXPECT_EQ(tie->merges, (std::vector<HierarchicalMerge>{{0, 1, 1, 2}, {2, 3, 1, 3}}));
    // Case 0 joins last but still gets label 0.
    EXPECT_EQ(ClusterAnalysis::hierarchical({{10}, {0}, {1}}, HierarchicalLinkage::average, false)->cut(2),
              (std::vector<std::int64_t>{0, 1, 1}));
}

TEST(ClusterAnalysisHierarchical, NearestNeighbourBookkeepingEqualsFullScan) {
    // A small integer grid: many tied dissimilarities at every level.
    Rows rows;
    SplitMix64 generator(3);
    // Values 0..5 by 0..4 give only 30 grid points for 60 rows, so repeated rows add zero
    // distances to the ties.
    for (int i = 0; i < 60; ++i)
        rows.push_back({static_cast<double>(generator.next() % 6), static_cast<double>(generator.next() % 5)});
    for (const auto linkage : allCases<HierarchicalLinkage>()) {
        const auto result = ClusterAnalysis::hierarchical(rows, linkage, false);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->merges, fullScanMerges(rows, linkage)) << rawValue(linkage);
    }
}

TEST(ClusterAnalysisHierarchical, ReadinessAndUnusableInput) {
    // Shared suffix of the message for 1 or 2 cases; 3 cases are ready.
    const std::string degenerate = " case(s) are available; a dendrogram is degenerate below 3 cases.|";
    const auto one = ClusterAnalysis::hierarchical({{4, 2}}, HierarchicalLinkage::ward, true);
    ASSERT_TRUE(one.has_value());
    EXPECT_TRUE(one->merges.empty());
    EXPECT_EQ(issueText(one->readiness), "Only 1" + degenerate);
    EXPECT_EQ(issueText(ClusterAnalysis::hierarchical({{1}, {2}}, HierarchicalLinkage::ward, false)->readiness),
              "Only 2" + degenerate);
    EXPECT_EQ(ClusterAnalysis::hierarchical({{1}, {2}, {4}}, HierarchicalLinkage::ward, false)->readiness.status,
              AnalysisReadinessStatus::ready);

    // One row above maximumHierarchicalCases is refused, along with no rows, a featureless row,
    // ragged rows and NaN.
    const Rows tooMany(static_cast<std::size_t>(ClusterAnalysis::maximumHierarchicalCases) + 1, {1.0});
    for (const Rows& rows : {Rows{}, Rows{{}}, Rows{{1, 2}, {3}}, Rows{{1}, {kNaN}}, tooMany})
        EXPECT_FALSE(ClusterAnalysis::hierarchical(rows, HierarchicalLinkage::single, false));
    // Rows holding ±∞ have no distance to any other: blocked, and named.
    const auto infinite = ClusterAnalysis::hierarchical({{kInf}, {1}, {2}, {-kInf}}, HierarchicalLinkage::single, false);
    ASSERT_TRUE(infinite);
    EXPECT_TRUE(infinite->merges.empty());
    EXPECT_EQ(infinite->readiness.status, AnalysisReadinessStatus::blocked);
    // Only rows 1 and 2 are finite, hence 2 valid cases.
    EXPECT_EQ(infinite->readiness.validCases, 2);
    EXPECT_EQ(issueText(infinite->readiness), "2 rows hold an infinite value; hierarchical clustering needs every value finite.|");
}

TEST(ClusterAnalysisCutTree, RejectsIncompleteOrForeignMerges) {
    // A tree over 4 rows: {0, 1} becomes 4, {2, 4} becomes 5, {3, 5} becomes 6; cutting to 2
    // leaves {0, 1, 2} and {3}.
    const std::vector<HierarchicalMerge> merges = {{0, 1, 1, 2}, {2, 4, 2, 3}, {3, 5, 4, 4}};
    EXPECT_EQ(ClusterAnalysis::cutTree(merges, 4, 2), (std::vector<std::int64_t>{0, 0, 0, 1}));
    // Going from 4 rows to 2 clusters needs 4 - 2 = 2 merges.
    EXPECT_FALSE(ClusterAnalysis::cutTree({merges[0]}, 4, 2));           // two merges needed
    EXPECT_FALSE(ClusterAnalysis::cutTree({{0, 9, 1, 2}}, 3, 2));         // id beyond the table
    EXPECT_FALSE(ClusterAnalysis::cutTree({{-1, 1, 1, 2}}, 3, 2));
    // With no merges and k equal to the row count, each row keeps its own label.
    EXPECT_EQ(ClusterAnalysis::cutTree({}, 3, 3), (std::vector<std::int64_t>{0, 1, 2}));
}

} // namespace
}  // namespace cluster_analysis_tests
} // namespace vantrel
