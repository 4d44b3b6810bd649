// The hierarchical side of ClusterAnalysis: agglomerative merges under the
// Lance-Williams recurrences, and the cut of the merge tree.
//
// Instead of rescanning every pair before each merge, each active cluster
// keeps its nearest later neighbour (the first on ties); the closest pair is
// the smallest of those, the first on ties, which is exactly the pair a scan
// of all pairs in id order would find.
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"

#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {
namespace ClusterAnalysis {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// Symmetric table of dissimilarities between storage slots (upper triangle).
class Dissimilarities {
public:
    explicit Dissimilarities(std::size_t n) : n_(n), values_(n * (n - 1) / 2) {}
    double& at(std::size_t a, std::size_t b) {
        if (a > b) std::swap(a, b);
        return values_[a * (2 * n_ - a - 1) / 2 + (b - a - 1)];
    }

private:
    std::size_t n_;
    std::vector<double> values_;
};

struct Active {
    std::int64_t id;
    std::size_t slot;
    std::int64_t size;
    std::int64_t nearest;  // id of the nearest later cluster
    double nearestValue;   // its dissimilarity, kLargest when none is below
    bool stale;            // single linkage: the value is exact, the id must be searched
};

double lanceWilliams(HierarchicalLinkage linkage, double dAR, double dBR, double dAB, std::int64_t nA, std::int64_t nB,
                     std::int64_t nR) {
    const std::int64_t total = nA + nB;
    switch (linkage) {
    case HierarchicalLinkage::ward: {
        const double denominator = static_cast<double>(total + nR);
        return dAR * (static_cast<double>(nA + nR) / denominator) + dBR * (static_cast<double>(nB + nR) / denominator) -
               dAB * (static_cast<double>(nR) / denominator);
    }
    case HierarchicalLinkage::complete: return std::max(dAR, dBR);
    case HierarchicalLinkage::average:
        return (static_cast<double>(nA) * dAR + static_cast<double>(nB) * dBR) / static_cast<double>(total);
    case HierarchicalLinkage::single: return std::min(dAR, dBR);
    }
    return dAR;
}

AnalysisReadiness hierarchicalReadiness(std::int64_t n) {
    AnalysisReadiness readiness;
    readiness.minimumRequired = "at least 2 cases to form a merge tree";
    readiness.totalRows = n;
    readiness.validCases = n;
    if (n <= 2)
        readiness.issues.push_back({AnalysisReadinessStatus::caution,
                                    "Only " + numtext::integer(n) +
                                        " case(s) are available; a dendrogram is degenerate below 3 cases."});
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return readiness;
}

// The nearest cluster after position a (strictly smaller values win, so the
// first on ties); kLargest when none is below it.
void findNearestLater(std::vector<Active>& active, std::size_t a, Dissimilarities& table) {
    active[a].nearest = -1;
    active[a].nearestValue = kLargest;
    active[a].stale = false;
    for (std::size_t b = a + 1; b < active.size(); ++b) {
        const double d = table.at(active[a].slot, active[b].slot);
        if (d < active[a].nearestValue) {
            active[a].nearestValue = d;
            active[a].nearest = active[b].id;
        }
    }
}

} // namespace

std::optional<HierarchicalResult> hierarchical(const Rows& rows, HierarchicalLinkage linkage, bool standardize) {
    // Rows holding ±∞ have no distance to any other: blocked, and named.
    if (const std::int64_t infiniteRows = detail::infiniteRowCount(rows); infiniteRows > 0) {
        HierarchicalResult blocked;
        blocked.caseCount = static_cast<std::int64_t>(rows.size());
        blocked.linkage = linkage;
        blocked.standardized = standardize;
        blocked.readiness = hierarchicalReadiness(blocked.caseCount);
        blocked.readiness.validCases = blocked.caseCount - infiniteRows;
        blocked.readiness.issues = {detail::infiniteRowsRefusal(infiniteRows, "hierarchical clustering")};
        blocked.readiness.status = AnalysisReadinessStatus::blocked;
        return blocked;
    }
    if (!detail::isCompleteTable(rows) || static_cast<std::int64_t>(rows.size()) > maximumHierarchicalCases)
        return std::nullopt;
    const Rows data = standardize ? standardizeColumns(rows) : rows;
    const std::size_t n = data.size();
    HierarchicalResult result;
    result.caseCount = static_cast<std::int64_t>(n);
    result.linkage = linkage;
    result.standardized = standardize;
    result.readiness = hierarchicalReadiness(result.caseCount);
    if (n == 1) return result;

    Dissimilarities table(n);
    const std::size_t p = data.front().size();
    ThreadPool::parallelFor(n - 1, [&](std::size_t i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            double sum = 0;
            for (std::size_t c = 0; c < p; ++c) {
                const double d = data[i][c] - data[j][c];
                sum += d * d;
            }
            table.at(i, j) = linkage == HierarchicalLinkage::ward ? sum : std::sqrt(sum);
        }
    });

    std::vector<Active> active(n);
    for (std::size_t i = 0; i < n; ++i) active[i] = {static_cast<std::int64_t>(i), i, 1, -1, kLargest, false};
    for (std::size_t a = 0; a + 1 < n; ++a) findNearestLater(active, a, table);

    result.merges.reserve(n - 1);
    while (active.size() >= 2) {
        std::size_t a = 0;
        for (std::size_t i = 1; i + 1 < active.size(); ++i)
            if (active[i].nearestValue < active[a].nearestValue) a = i;
        if (active[a].stale) findNearestLater(active, a, table);
        // When nothing is below the largest double, the first two merge.
        std::size_t b = 1;
        if (active[a].nearestValue < kLargest) {
            const auto found = std::lower_bound(active.begin(), active.end(), active[a].nearest,
                                                [](const Active& x, std::int64_t id) { return x.id < id; });
            b = static_cast<std::size_t>(found - active.begin());
        } else {
            a = 0;
        }
        const double dAB = active[a].nearestValue;
        const Active A = active[a], B = active[b];
        const std::int64_t newId = result.caseCount + static_cast<std::int64_t>(result.merges.size());
        result.merges.push_back({A.id, B.id, linkage == HierarchicalLinkage::ward ? std::sqrt(std::max(dAB, 0.0)) : dAB,
                                 A.size + B.size});

        active.erase(active.begin() + static_cast<std::ptrdiff_t>(b));
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(a));
        // The new cluster reuses A's slot, and comes after every active one.
        for (Active& R : active)
            table.at(A.slot, R.slot) = lanceWilliams(linkage, table.at(A.slot, R.slot), table.at(B.slot, R.slot), dAB,
                                                     A.size, B.size, R.size);
        active.push_back({newId, A.slot, A.size + B.size, -1, kLargest, false});
        const std::size_t last = active.size() - 1;
        for (std::size_t i = 0; i < last; ++i) {
            Active& R = active[i];
            const bool lost = R.stale || R.nearest == A.id || R.nearest == B.id || R.nearest < 0;
            if (linkage == HierarchicalLinkage::single) {
                // Single linkage never raises a nearest value: the new one is
                // min(old, d(R, new)) whichever cluster held the old one, so
                // only the id of a lost neighbour is left to search, and only
                // when R is chosen to merge.
                const double d = table.at(R.slot, A.slot);
                if (d < R.nearestValue) {
                    R.nearestValue = d;
                    R.nearest = newId;
                    R.stale = false;
                } else if (lost) {
                    R.stale = true;
                }
            } else if (lost) {
                findNearestLater(active, i, table);
            } else {
                const double d = table.at(R.slot, A.slot);
                if (d < R.nearestValue) {
                    R.nearestValue = d;
                    R.nearest = newId;
                }
            }
        }
    }
    return result;
}

std::optional<std::vector<std::int64_t>> cutTree(const std::vector<HierarchicalMerge>& merges, std::int64_t caseCount,
                                                 std::int64_t k) {
    if (k < 1 || k > caseCount) return std::nullopt;
    const std::int64_t applied = caseCount - k;
    if (static_cast<std::int64_t>(merges.size()) < applied) return std::nullopt;
    const std::int64_t tableSize = caseCount + static_cast<std::int64_t>(merges.size());
    for (std::int64_t m = 0; m < applied; ++m)
        for (const std::int64_t id : {merges[static_cast<std::size_t>(m)].clusterA, merges[static_cast<std::size_t>(m)].clusterB})
            if (id < 0 || id >= tableSize) return std::nullopt;

    std::vector<std::int64_t> parent(static_cast<std::size_t>(tableSize));
    for (std::int64_t i = 0; i < tableSize; ++i) parent[static_cast<std::size_t>(i)] = i;
    const auto root = [&](std::int64_t x) {
        std::int64_t r = x;
        while (parent[static_cast<std::size_t>(r)] != r) r = parent[static_cast<std::size_t>(r)];
        while (parent[static_cast<std::size_t>(x)] != r) {
            const std::int64_t next = parent[static_cast<std::size_t>(x)];
            parent[static_cast<std::size_t>(x)] = r;
            x = next;
        }
        return r;
    };
    for (std::int64_t m = 0; m < applied; ++m) {
        const auto& merge = merges[static_cast<std::size_t>(m)];
        const std::int64_t ra = root(merge.clusterA), rb = root(merge.clusterB);
        parent[static_cast<std::size_t>(ra)] = caseCount + m;
        parent[static_cast<std::size_t>(rb)] = caseCount + m;
    }
    std::vector<std::int64_t> labels(static_cast<std::size_t>(caseCount));
    std::vector<std::int64_t> labelOfRoot(static_cast<std::size_t>(tableSize), -1);
    std::int64_t next = 0;
    for (std::int64_t i = 0; i < caseCount; ++i) {
        auto& label = labelOfRoot[static_cast<std::size_t>(root(i))];
        if (label < 0) label = next++;
        labels[static_cast<std::size_t>(i)] = label;
    }
    return labels;
}

} // namespace ClusterAnalysis

std::optional<std::vector<std::int64_t>> HierarchicalResult::cut(std::int64_t k) const {
    return ClusterAnalysis::cutTree(merges, caseCount, k);
}

} // namespace vantrel
