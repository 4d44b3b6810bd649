#include "VantrelCore/prepare/DataCleaning.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

namespace vantrel::DataCleaning {
namespace {

// A present value that takes part: absent entries and NaN are missing.
const double* valueOf(const std::optional<double>& entry) {
    return entry && !std::isnan(*entry) ? &*entry : nullptr;
}

bool isBelow(double value, const std::optional<double>& lower) { return lower && value < *lower; }
bool isAbove(double value, const std::optional<double>& upper) { return upper && value > *upper; }

// Linear interpolation between the closest ranks of values sorted ascending
// (no NaN): the smallest at fraction 0, the largest at 1.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.size() == 1) return sorted[0];
    const double h = p * static_cast<double>(sorted.size() - 1);
    const double lo = std::floor(h);
    const double hi = std::ceil(h);
    const double low = sorted[static_cast<std::size_t>(lo)];
    return low + (h - lo) * (sorted[static_cast<std::size_t>(hi)] - low);
}

// The fences of a rule and its test: a value is flagged when it lies
// strictly outside (Tukey) or when |z| > 3 (z-score, tested on z itself).
struct Fences {
    double lower;
    double upper;
    // z-score only: the values' moments (z is taken about their pivot, never
    // about a mean rounded at their location) and standard deviation.
    std::optional<std::pair<DescriptiveStatistics::Moments, double>> momentsAndSD;

    bool flags(double v) const {
        if (momentsAndSD) return std::fabs(momentsAndSD->first.deviation(v) / momentsAndSD->second) > 3;
        return v < lower || v > upper;
    }
};

std::optional<Fences> tukeyFences(std::vector<double> values) {
    if (values.size() <= 3) return std::nullopt;
    std::sort(values.begin(), values.end()); // NaN was left out
    const double q1 = percentile(values, 0.25);
    const double q3 = percentile(values, 0.75);
    const double step = (q3 - q1) * 1.5;
    return Fences{q1 - step, q3 + step, std::nullopt};
}

std::optional<Fences> zScoreFences(const std::vector<double>& values) {
    if (values.size() <= 1) return std::nullopt;
    const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(values);
    const double variance = moments.variance(true).value_or(0.0);
    if (!(variance > 0)) return std::nullopt;
    const double sd = std::sqrt(variance);
    const double mean = moments.mean();
    return Fences{mean - 3 * sd, mean + 3 * sd, std::pair{moments, sd}};
}

// ---- duplicate search ---------------------------------------------------------

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// A row's cells as a list: the whole row.
struct WholeRow {
    std::size_t count(RowView row) const { return row.size(); }
    std::string_view cell(RowView row, std::size_t i) const { return row[i].view(); }
};

// A row's cells at the key positions; a position outside the row is the empty text.
struct KeyCells {
    const std::vector<std::int64_t>& keys;
    std::size_t count(RowView) const { return keys.size(); }
    std::string_view cell(RowView row, std::size_t i) const {
        const std::int64_t k = keys[i];
        return k >= 0 && static_cast<std::uint64_t>(k) < row.size() ? row[static_cast<std::size_t>(k)].view()
                                                                     : std::string_view();
    }
};

// Rows whose lists of cells are equal, grouped by first appearance. The key
// is the list itself: each row is hashed cell by cell (the count included)
// and rows with equal hashes are compared cell by cell, so no two different
// lists can ever be taken for one.
template <typename Key> DuplicateReport groupEqualRows(const Table& rows, const Key& key) {
    const std::size_t n = rows.size();
    std::vector<std::uint64_t> hashes(n);
    constexpr std::size_t kBlock = 8192;
    ThreadPool::parallelFor((n + kBlock - 1) / kBlock, [&](std::size_t block) {
        const std::size_t end = std::min(n, (block + 1) * kBlock);
        for (std::size_t r = block * kBlock; r < end; ++r) {
            RowView row = rows[r];
            const std::size_t count = key.count(row);
            std::uint64_t h = mix(count + 0x9e3779b97f4a7c15ULL);
            for (std::size_t i = 0; i < count; ++i)
                h = mix(h ^ std::hash<std::string_view>{}(key.cell(row, i)));
            hashes[r] = h;
        }
    });
    const auto sameCells = [&](RowView a, RowView b) {
        const std::size_t count = key.count(a);
        if (count != key.count(b)) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (key.cell(a, i) != key.cell(b, i)) return false;
        return true;
    };

    // Open addressing: each slot holds a distinct list (by its first row) + 1, or 0.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, n * 2));
    std::vector<std::size_t> slots(capacity, 0);
    std::vector<std::size_t> firstRow;     // per distinct list
    std::vector<std::size_t> lastRow;      // per distinct list: its latest row
    std::vector<std::size_t> groupSize;    // per distinct list
    std::vector<std::size_t> nextRow(n, n); // rows of one list, chained in order
    for (std::size_t r = 0; r < n; ++r) {
        std::size_t slot = hashes[r] & (capacity - 1);
        for (;; slot = (slot + 1) & (capacity - 1)) {
            const std::size_t entry = slots[slot];
            if (entry == 0) {
                slots[slot] = firstRow.size() + 1;
                firstRow.push_back(r);
                lastRow.push_back(r);
                groupSize.push_back(1);
                break;
            }
            const std::size_t list = entry - 1;
            if (hashes[firstRow[list]] == hashes[r] && sameCells(rows[firstRow[list]], rows[r])) {
                nextRow[lastRow[list]] = r;
                lastRow[list] = r;
                ++groupSize[list];
                break;
            }
        }
    }

    DuplicateReport report;
    for (std::size_t list = 0; list < firstRow.size(); ++list) {
        if (groupSize[list] < 2) continue;
        std::vector<std::int64_t> group;
        group.reserve(groupSize[list]);
        for (std::size_t r = firstRow[list]; r < n; r = nextRow[r]) group.push_back(static_cast<std::int64_t>(r));
        report.totalDuplicateRows += static_cast<std::int64_t>(group.size()) - 1;
        report.groups.push_back(std::move(group));
    }
    report.duplicateGroupCount = static_cast<std::int64_t>(report.groups.size());
    return report;
}

} // namespace

OutOfRangeReport outOfRange(const NumericColumn& values, std::optional<double> lower, std::optional<double> upper) {
    OutOfRangeReport report;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double* value = valueOf(values[i]);
        if (!value) continue;
        const double v = *value;
        if (!report.observedMin || v < *report.observedMin) report.observedMin = v;
        if (!report.observedMax || v > *report.observedMax) report.observedMax = v;
        if (isBelow(v, lower))
            report.belowIndices.push_back(static_cast<std::int64_t>(i));
        else if (isAbove(v, upper))
            report.aboveIndices.push_back(static_cast<std::int64_t>(i));
    }
    report.belowCount = static_cast<std::int64_t>(report.belowIndices.size());
    report.aboveCount = static_cast<std::int64_t>(report.aboveIndices.size());
    report.flaggedCount = report.belowCount + report.aboveCount;
    return report;
}

NumericColumn clampToMissing(const NumericColumn& values, std::optional<double> lower, std::optional<double> upper) {
    NumericColumn result;
    result.reserve(values.size());
    for (const auto& entry : values) {
        const double* value = valueOf(entry);
        if (!value || isBelow(*value, lower) || isAbove(*value, upper))
            result.emplace_back();
        else
            result.emplace_back(*value);
    }
    return result;
}

OutlierReport outliers(const NumericColumn& values, OutlierMethod method) {
    std::vector<double> present;
    std::vector<std::int64_t> positions;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (const double* value = valueOf(values[i])) {
            present.push_back(*value);
            positions.push_back(static_cast<std::int64_t>(i));
        }
    }
    OutlierReport report;
    report.method = method;
    const std::optional<Fences> fences = method == OutlierMethod::iqr ? tukeyFences(present) : zScoreFences(present);
    if (!fences) return report;
    report.lowerFence = fences->lower;
    report.upperFence = fences->upper;
    for (std::size_t i = 0; i < present.size(); ++i)
        if (fences->flags(present[i])) report.flaggedIndices.push_back(positions[i]);
    report.flaggedCount = static_cast<std::int64_t>(report.flaggedIndices.size());
    return report;
}

DuplicateReport duplicateRows(const Table& rows) { return groupEqualRows(rows, WholeRow{}); }

DuplicateReport duplicateRows(const Table& rows, const std::vector<std::int64_t>& keyColumns) {
    if (keyColumns.empty()) return {};
    return groupEqualRows(rows, KeyCells{keyColumns});
}

} // namespace vantrel::DataCleaning
