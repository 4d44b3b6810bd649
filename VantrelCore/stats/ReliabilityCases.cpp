/*
 * Decides which cases of an item matrix a missing-data rule keeps, fills each kept case's gaps
 * with the mean of its answers, and gathers the counts and moments of the kept cases. survey runs
 * first: it takes pivots from the first kept case, counts missing cells per item, marks items
 * whose filled values never vary, and records how many cases each block of 4096 rows keeps.
 * moments needs that survey. It uses the per-block counts to place each case's total, then pools
 * block sums and centred Gram products into means and a covariance matrix. Both run the same fixed
 * blocks on the thread pool and merge them in block order.
 */
#include "VantrelCore/stats/ReliabilityCases.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace vantrel::ReliabilityCases {

namespace {

// Cases per unit of work: fixed, so sums are taken in the same order on any
// number of threads.
constexpr std::size_t kCasesPerTask = 4096;

// Blocks needed to cover the cases, rounded up: 4097 cases make 2 blocks, and 0 cases make none.
std::size_t taskCount(std::size_t cases) {
    return (cases + kCasesPerTask - 1) / kCasesPerTask;
}

std::size_t presentCount(const ItemRow& row) {
    std::size_t count = 0;
    for (const auto& entry : row)
        if (entry) ++count;
    return count;
}

using Sameness = DescriptiveStatistics::Sameness;

// What one block of rows found: the cases kept, whether they share the first kept case's width,
// the missing cells per item, and the filled values each item took.
struct TaskSurvey {
    std::size_t retained = 0;
    bool uniform = true;
    std::size_t width = 0;
    std::vector<std::int64_t> missing;
    std::vector<Sameness> values;
};

} // namespace

// Whether a case with n entries, p of them answered, enters under the rule with minimum completion
// m. The two non-listwise rules apply the same bound, p/n ≥ m against (n−p)/n ≤ 1−m, up to
// rounding, and both need one answer. With n = 5, p = 4 and m = 0.8 they keep the case and
// listwise does not. An empty row has p == n, so listwise keeps it.
bool retained(std::size_t n, std::size_t p, ReliabilityMissingDataRule rule, double m) {
    switch (rule) {
    case ReliabilityMissingDataRule::listwiseDeletion: return p == n;
    case ReliabilityMissingDataRule::availableItemMean:
        return p >= 1 && m <= static_cast<double>(p) / static_cast<double>(n);
    case ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold:
        return p >= 1 && static_cast<double>(n - p) / static_cast<double>(n) <= 1 - m;
    }
    return false;
}

// Writes the case's n entries less their pivots into out, and a missing entry becomes the mean of
// the case's answers. For {2, —, 4}, first is 2 and offset is (0 + 2) / 2 = 1, so the gap takes 3.
// A full case skips the fill, and positions past the pivots are taken about 0.
void fillCase(const ItemRow& row, std::size_t p, std::span<const double> pivots, double* out) {
    const std::size_t n = row.size();
    const auto pivot = [&](std::size_t i) { return i < pivots.size() ? pivots[i] : 0.0; };
    // The fill as the case's first answer plus the mean of the answers'
    // deviations from it.
    double first = 0, offset = 0;
    if (p < n && p > 0) {
        bool seen = false;
        for (const auto& entry : row) {
            if (!entry) continue;
            if (!seen) first = *entry;
            seen = true;
            offset += *entry - first;
        }
        offset /= static_cast<double>(p);
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = row[i] ? *row[i] - pivot(i) : (first - pivot(i)) + offset;
}

// Pivots come from retained cases in row order. Each case longer than those before sets the
// positions it adds: its answers, its first answer in its gaps, and 0 for any non-finite value.
// Without everyPosition only the first retained non-empty case is used, and positions it does not
// reach stay 0.
std::vector<double> pivots(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m,
                           std::size_t itemCount, bool everyPosition) {
    std::vector<double> result(itemCount, 0.0);
    std::size_t covered = 0; // positions taken from a retained case
    for (const ItemRow& row : matrix) {
        if (row.size() <= covered) continue;
        const std::size_t p = presentCount(row);
        if (!retained(row.size(), p, rule, m)) continue;
        double first = 0;
        for (const auto& entry : row)
            if (entry) {
                first = *entry;
                break;
            }
        result.resize(std::max(result.size(), row.size()), 0.0);
        for (std::size_t i = covered; i < row.size(); ++i) {
            const double pivot = row[i] ? *row[i] : first;
            result[i] = std::isfinite(pivot) ? pivot : 0.0;
        }
        covered = row.size();
        if (!everyPosition) break;
    }
    return result;
}

// Missing counts span every row, and positions past a short row's end count as missing. Constancy
// and width come only from retained cases, filled as moments fills them.
Survey survey(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m, std::size_t itemCount) {
    const std::vector<double> pivots = ReliabilityCases::pivots(matrix, rule, m, itemCount, false);
    std::vector<TaskSurvey> tasks(taskCount(matrix.size()));
    ThreadPool::parallelFor(tasks.size(), [&](std::size_t t) {
        TaskSurvey& task = tasks[t];
        task.missing.assign(itemCount, 0);
        task.values.assign(itemCount, {});
        std::vector<double> filled;
        const std::size_t end = std::min(matrix.size(), (t + 1) * kCasesPerTask);
        for (std::size_t r = t * kCasesPerTask; r < end; ++r) {
            const ItemRow& row = matrix[r];
            for (std::size_t i = 0; i < itemCount; ++i)
                if (i >= row.size() || !row[i]) ++task.missing[i];
            const std::size_t p = presentCount(row);
            if (!retained(row.size(), p, rule, m)) continue;
            filled.resize(row.size());
            fillCase(row, p, pivots, filled.data());
            for (std::size_t i = 0; i < itemCount && i < row.size(); ++i) task.values[i].add(filled[i]);
            if (task.retained == 0) task.width = row.size();
            else if (row.size() != task.width) task.uniform = false;
            ++task.retained;
        }
    });

    Survey result;
    result.missingCounts.assign(itemCount, 0);
    std::vector<Sameness> values(itemCount);
    bool widthSeen = false;
    // Merged in block order, so retainedPerTask lines up with the blocks moments forms. The width
    // is the first kept case's, and uniform stays true only while every block agrees with it.
    for (const TaskSurvey& task : tasks) {
        result.retainedPerTask.push_back(task.retained);
        for (std::size_t i = 0; i < itemCount; ++i) {
            result.missingCounts[i] += task.missing[i];
            values[i].add(task.values[i]);
        }
        if (task.retained == 0) continue;
        result.retainedCases += task.retained;
        result.uniform = result.uniform && task.uniform && (!widthSeen || task.width == result.width);
        result.width = widthSeen ? result.width : task.width;
        widthSeen = true;
    }
    // An item is constant when at least two values reached it and its Sameness reports them alike,
    // so a single kept case makes nothing constant.
    for (const Sameness& item : values) result.constant.push_back(item.seen >= 2 && item.same);
    result.pivots = pivots;
    return result;
}

namespace {

// One block of cases: its row count, column sums and the Gram product of its
// rows centred on the block's own means.
struct BlockMoments {
    std::size_t rows = 0;
    std::vector<double> sums;
    std::vector<double> gram;
};

} // namespace

// Totals are each case's filled entries summed less their pivots, not raw sums, while means add
// the pivots back.
Moments moments(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m, const Survey& survey) {
    Moments result;
    const std::size_t n = survey.retainedCases;
    const std::size_t k = survey.width;
    result.rows = n;
    result.width = k;
    result.totals.resize(n);
    result.means.assign(k, 0.0);
    // Items are taken about their value in the first case, so an item without
    // variation has exactly its value as mean and 0 in every covariance.
    result.pivots.assign(k, 0.0);
    std::copy_n(survey.pivots.begin(), std::min(k, survey.pivots.size()), result.pivots.begin());
    const std::vector<double>& pivots = result.pivots;
    if (n == 0) return result;

    // Each task's first case: the cases retained by the tasks before it.
    const std::size_t tasks = taskCount(matrix.size());
    // Prefix sums of the survey's retainedPerTask, which must come from this same matrix and rule,
    // so each block writes totals at its cases' overall positions in row order.
    std::vector<std::size_t> firstCase(tasks + 1, 0);
    for (std::size_t t = 0; t < tasks; ++t) firstCase[t + 1] = firstCase[t] + survey.retainedPerTask[t];

    std::vector<BlockMoments> blocks(tasks);
    ThreadPool::parallelFor(tasks, [&](std::size_t t) {
        BlockMoments& block = blocks[t];
        block.rows = survey.retainedPerTask[t];
        block.sums.assign(k, 0.0);
        if (block.rows == 0) return;
        // A buffer per thread, reused from block to block: fresh pages for
        // every block would cost more than the arithmetic.
        thread_local std::vector<double> buffer;
        buffer.resize(std::max(buffer.size(), block.rows * k));
        double* values = buffer.data();
        std::size_t out = 0;
        const std::size_t end = std::min(matrix.size(), (t + 1) * kCasesPerTask);
        for (std::size_t r = t * kCasesPerTask; r < end; ++r) {
            const ItemRow& row = matrix[r];
            const std::size_t p = presentCount(row);
            if (!retained(row.size(), p, rule, m)) continue;
            double* x = values + out * k;
            fillCase(row, p, pivots, x);
            double total = 0;
            for (std::size_t i = 0; i < k; ++i) {
                total += x[i];
                block.sums[i] += x[i];
            }
            result.totals[firstCase[t] + out] = total;
            ++out;
        }
        // One case gives no covariance, so the Gram product is not formed.
        if (n < 2) return;
        // Centring on the block's own means before the product keeps its entries small, and the
        // offsets below restore the overall centre.
        for (std::size_t r = 0; r < block.rows; ++r)
            for (std::size_t i = 0; i < k; ++i)
                values[r * k + i] -= block.sums[i] / static_cast<double>(block.rows);
        block.gram = LinearAlgebra::gramMatrix(std::span<const double>(values, block.rows * k),
                                               static_cast<std::int64_t>(block.rows), static_cast<std::int64_t>(k));
    });

    std::vector<double> centred(k, 0.0); // the means less the pivots
    for (const BlockMoments& block : blocks)
        for (std::size_t i = 0; i < k; ++i) centred[i] += block.sums[i];
    for (std::size_t i = 0; i < k; ++i) {
        centred[i] /= static_cast<double>(n);
        result.means[i] = pivots[i] + centred[i];
    }
    if (n < 2) return result;

    // Pooled around the overall means: each block adds its own product and
    // rows × the outer product of its means' offset.
    result.covariance.assign(k * k, 0.0);
    std::vector<double> offset(k);
    for (const BlockMoments& block : blocks) {
        if (block.rows == 0) continue;
        const double rows = static_cast<double>(block.rows);
        // Worked example: two blocks of one case each, with deviations 1 and 3, have Gram 0.
        // centred is 2 and the offsets are −1 and +1, adding 1 + 1 = 2, and dividing by n − 1 = 1
        // gives variance 2, that of {1, 3}.
        for (std::size_t i = 0; i < k; ++i) offset[i] = block.sums[i] / rows - centred[i];
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = 0; j < k; ++j)
                result.covariance[i * k + j] += block.gram[i * k + j] + rows * offset[i] * offset[j];
    }
    // Sample covariance, divided by n − 1; reached only when n ≥ 2.
    for (double& entry : result.covariance) entry /= static_cast<double>(n - 1);
    return result;
}

} // namespace vantrel::ReliabilityCases
