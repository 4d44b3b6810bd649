// The k-means side of ClusterAnalysis: k-means++ starts, Lloyd passes and
// the elbow curve. Assignment runs over row blocks in parallel; every sum is
// taken sequentially in row order, so results equal a sequential run.
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::ClusterAnalysis {
namespace {

// Rows per parallel block. Each block writes only its own rows' entries and its own blockChanged
// flag, so concurrent blocks never write the same element.
constexpr std::size_t kBlock = 4096;

// Rows as one contiguous row-major table.
struct PointTable {
    // Row i starts at offset i * p: with p = 3, row 2 begins at values[6].
    std::size_t n = 0, p = 0;
    std::vector<double> values;
    const double* row(std::size_t i) const { return values.data() + i * p; }
};

// Requires at least one row, because the width is read from the first row. Every row is assumed to
// have that width, since rows are concatenated without padding.
PointTable tableOf(const Rows& rows) {
    PointTable table{rows.size(), rows.front().size(), {}};
    table.values.reserve(table.n * table.p);
    for (const auto& row : rows) table.values.insert(table.values.end(), row.begin(), row.end());
    return table;
}

double squaredDistance(const double* a, const double* b, std::size_t p) {
    double sum = 0;
    for (std::size_t c = 0; c < p; ++c) {
        const double d = a[c] - b[c];
        sum += d * d;
    }
    return sum;
}

// Splits [0, n) into ceil(n / kBlock) half-open ranges, clipping the last one to n. For n = 10000
// these are [0, 4096), [4096, 8192) and [8192, 10000). The body may run concurrently for different
// ranges.
void forBlocks(std::size_t n, const std::function<void(std::size_t, std::size_t)>& body) {
    ThreadPool::parallelFor((n + kBlock - 1) / kBlock,
                            [&](std::size_t b) { body(b * kBlock, std::min(n, (b + 1) * kBlock)); });
}

// Distinct rows, counted up to enough (a scan against the distinct rows found
// so far stops as soon as there are enough).
std::int64_t distinctRowCount(const PointTable& data, std::int64_t enough) {
    // Rows are compared by exact equality of every column, so the cost is at most about n · enough
    // row comparisons.
    std::vector<std::size_t> distinct;
    for (std::size_t i = 0; i < data.n && static_cast<std::int64_t>(distinct.size()) < enough; ++i) {
        const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](std::size_t d) {
            return std::equal(data.row(i), data.row(i) + data.p, data.row(d));
        });
        if (!seen) distinct.push_back(i);
    }
    return static_cast<std::int64_t>(distinct.size());
}

// Rows are compared exactly, so a row whose squared distance to a centre underflowed to 0 still
// counts as distinct. Returns 0 when every row equals a chosen centre.
std::size_t firstDistinctIndex(const PointTable& data, const std::vector<std::size_t>& chosen) {
    for (std::size_t i = 0; i < data.n; ++i) {
        const bool taken = std::any_of(chosen.begin(), chosen.end(), [&](std::size_t c) {
            return std::equal(data.row(i), data.row(i) + data.p, data.row(c));
        });
        if (!taken) return i;
    }
    return 0;
}

Rows kMeansPlusPlus(const PointTable& data, std::int64_t k, SplitMix64& generator) {
    // The first centre is uniform over rows; data.n must be positive for the modulo.
    std::vector<std::size_t> chosen{static_cast<std::size_t>(generator.next() % data.n)};
    std::vector<double> nearest(data.n);
    // nearest[i] holds row i's squared distance to its closest chosen centre. The first call
    // overwrites it; later calls compare only against the newest centre and keep the smaller
    // value.
    const auto refresh = [&](bool first) {
        const double* centre = data.row(chosen.back());
        forBlocks(data.n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const double d = squaredDistance(data.row(i), centre, data.p);
                if (first || d < nearest[i]) nearest[i] = d;
            }
        });
    };
    refresh(true);
    while (static_cast<std::int64_t>(chosen.size()) < k) {
        double total = 0;
        for (const double d : nearest) total += d;
        // Defaults to the last row for the case where rounding leaves the running sum just short
        // of the target.
        std::size_t next = data.n - 1;
        // A zero total means every row already sits on a chosen centre (or underflows to it), so
        // no weighted draw is possible.
        if (total <= 0) {
            next = firstDistinctIndex(data, chosen);
        } else {
            // Each row is chosen with probability proportional to nearest[i]. For nearest = {0, 1,
            // 3}, total 4 and u = 0.5, the target is 2; the running sums are 0, 1, 4, so row 2 is
            // chosen.
            const double target = generator.nextUnitDouble() * total;
            double running = 0;
            for (std::size_t i = 0; i < data.n; ++i) {
                running += nearest[i];
                if (running >= target) {
                    next = i;
                    break;
                }
            }
        }
        chosen.push_back(next);
        refresh(false);
    }
    Rows centres;
    for (const std::size_t c : chosen) centres.emplace_back(data.row(c), data.row(c) + data.p);
    return centres;
}

// Issues are cautions only. For example, n = 12 and k = 3 trips the per-cluster check because 12 <
// 15.
AnalysisReadiness kMeansReadiness(std::int64_t n, std::int64_t k, const std::vector<KMeansClusterSummary>& clusters,
                                  bool converged) {
    using enum AnalysisReadinessStatus;
    AnalysisReadiness readiness;
    readiness.minimumRequired = "at least k distinct cases, ideally several cases per cluster";
    readiness.totalRows = n;
    readiness.validCases = n;
    readiness.usableGroups = k;
    if (!converged)
        readiness.issues.push_back({caution, "K-means reached the iteration cap before assignments stabilized; treat "
                                             "the partition as approximate."});
    // A cluster can end up empty because the Lloyd update keeps a centre with no members where it
    // was.
    const auto empty = std::count_if(clusters.begin(), clusters.end(), [](const auto& c) { return c.size == 0; });
    if (empty >= 1)
        readiness.issues.push_back({caution, numtext::integer(empty) + " of " + numtext::integer(k) +
                                                 " requested clusters ended up empty; consider a smaller k."});
    if (n < 5 * k)
        readiness.issues.push_back({caution, "There are fewer than 5 cases per cluster (" + numtext::integer(n) +
                                                 " cases, k = " + numtext::integer(k) +
                                                 "); cluster centers may be unstable."});
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return readiness;
}

} // namespace

// Gives no centres for empty data or k < 1, otherwise exactly k. Centres repeat when fewer than k
// distinct rows exist, through the fallback to row 0.
Rows kMeansPlusPlusInit(const Rows& data, std::int64_t k, SplitMix64& generator) {
    if (data.empty() || k < 1) return {};
    return kMeansPlusPlus(tableOf(data), k, generator);
}

std::optional<KMeansResult> kMeans(const Rows& rows, std::int64_t k, bool standardize, std::int64_t maxIterations,
                                   std::uint64_t seed) {
    // Rows holding ±∞ have no distance to any centre: the result is blocked
    // and names them, where it used to be absent without a reason.
    const std::int64_t infiniteRows = detail::infiniteRowCount(rows);
    // Infinite rows produce a blocked result only when k is positive; with k <= 0 the call falls
    // through to the absent result below.
    if (k > 0 && infiniteRows > 0) {
        KMeansResult blocked;
        blocked.k = k;
        blocked.standardized = standardize;
        blocked.readiness.minimumRequired = "at least k distinct cases, ideally several cases per cluster";
        blocked.readiness.totalRows = static_cast<std::int64_t>(rows.size());
        blocked.readiness.validCases = static_cast<std::int64_t>(rows.size()) - infiniteRows;
        blocked.readiness.usableGroups = k;
        blocked.readiness.issues = {detail::infiniteRowsRefusal(infiniteRows, "k-means")};
        blocked.readiness.status = AnalysisReadinessStatus::blocked;
        return blocked;
    }
    if (k <= 0 || !detail::isCompleteTable(rows) || static_cast<std::int64_t>(rows.size()) < k || maxIterations < 1)
        return std::nullopt;
    // Raw values are clustered about a pivot, the first row: distances do not
    // change, but sums of values far from zero beside their spread (1e13 + y)
    // keep the digits of y, so the partition and the sums of squares are
    // those of the values moved back; centroids return in the data's units.
    const std::vector<double> pivot = standardize ? std::vector<double>(rows.front().size(), 0.0) : rows.front();
    Rows data = standardize ? standardizeColumns(rows) : rows;
    if (!standardize)
        for (auto& row : data)
            for (std::size_t c = 0; c < row.size(); ++c) row[c] -= pivot[c];
    const PointTable table = tableOf(data);
    // Checks that at least k distinct rows exist before seeding; otherwise there is no result.
    if (distinctRowCount(table, k) < k) return std::nullopt;
    const std::size_t n = table.n, p = table.p, clusters = static_cast<std::size_t>(k);

    SplitMix64 generator(seed);
    std::vector<double> centres;
    for (const auto& centre : kMeansPlusPlus(table, k, generator)) centres.insert(centres.end(), centre.begin(), centre.end());

    // Every row starts in cluster 0. Ties in the nearest-centre search go to the lowest index
    // because only a strictly smaller distance replaces the best.
    std::vector<std::int64_t> assignments(n, 0);
    std::vector<char> blockChanged((n + kBlock - 1) / kBlock);
    std::int64_t passes = 0;
    bool changed = true;
    // Each pass reassigns rows, then recomputes centres. passes counts the final pass that changed
    // nothing, and hitting maxIterations after a changing pass leaves the run not converged.
    while (changed && passes < maxIterations) {
        std::fill(blockChanged.begin(), blockChanged.end(), 0);
        forBlocks(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                double best = std::numeric_limits<double>::max();
                std::int64_t nearest = 0;
                for (std::size_t c = 0; c < clusters; ++c) {
                    const double d = squaredDistance(table.row(i), centres.data() + c * p, p);
                    if (d < best) {
                        best = d;
                        nearest = static_cast<std::int64_t>(c);
                    }
                }
                if (nearest != assignments[i]) {
                    assignments[i] = nearest;
                    blockChanged[begin / kBlock] = 1;
                }
            }
        });
        // Read only after every block has finished, so no flag is still being written.
        changed = std::find(blockChanged.begin(), blockChanged.end(), 1) != blockChanged.end();
        std::vector<double> sums(clusters * p, 0.0);
        std::vector<std::int64_t> counts(clusters, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<std::size_t>(assignments[i]);
            ++counts[c];
            for (std::size_t f = 0; f < p; ++f) sums[c * p + f] += table.row(i)[f];
        }
        // A cluster with no members keeps its previous centre rather than dividing by zero.
        for (std::size_t c = 0; c < clusters; ++c)
            if (counts[c] > 0)
                for (std::size_t f = 0; f < p; ++f)
                    centres[c * p + f] = sums[c * p + f] / static_cast<double>(counts[c]);
        ++passes;
    }

    KMeansResult result;
    result.clusters.resize(clusters);
    for (std::size_t c = 0; c < clusters; ++c)
        result.clusters[c].centroid.assign(centres.begin() + static_cast<std::ptrdiff_t>(c * p),
                                           centres.begin() + static_cast<std::ptrdiff_t>((c + 1) * p));
    // Sums of squares are measured in the pivot-shifted coordinates, before the pivot is added
    // back to the centroids below.
    for (std::size_t i = 0; i < n; ++i) {
        auto& cluster = result.clusters[static_cast<std::size_t>(assignments[i])];
        ++cluster.size;
        cluster.withinClusterSumOfSquares += squaredDistance(table.row(i), cluster.centroid.data(), p);
    }
    for (auto& cluster : result.clusters) {
        for (std::size_t f = 0; f < p; ++f) cluster.centroid[f] += pivot[f];
        result.centroids.push_back(cluster.centroid);
        result.totalWithinClusterSumOfSquares += cluster.withinClusterSumOfSquares;
    }
    result.assignments = std::move(assignments);
    result.iterations = passes;
    result.converged = !changed;
    result.k = k;
    result.standardized = standardize;
    result.readiness = kMeansReadiness(static_cast<std::int64_t>(n), k, result.clusters, result.converged);
    return result;
}

std::vector<ElbowPoint> elbowCurve(const Rows& rows, std::int64_t kFirst, std::int64_t kLast, bool standardize,
                                   std::int64_t maxIterations, std::uint64_t seed) {
    std::vector<ElbowPoint> points;
    // No k above the row count has a result.
    const std::int64_t last = std::min(kLast, static_cast<std::int64_t>(rows.size()));
    // k runs from max(kFirst, 1) to min(kLast, n), each with the same seed: kFirst = 0, kLast = 10
    // and 6 rows give k = 1 … 6. A k with no result, or with readiness that cannot run, is left
    // out.
    for (std::int64_t k = std::max<std::int64_t>(kFirst, 1); k <= last; ++k)
        if (const auto result = kMeans(rows, k, standardize, maxIterations, seed); result && result->readiness.canRun())
            points.push_back({k, result->totalWithinClusterSumOfSquares});
    return points;
}

} // namespace vantrel::ClusterAnalysis
