/*
 * Builds new numeric columns. rowAggregate and pairCombine read rows by position across columns of
 * possibly different lengths through entryAt, which reads an index past a column's end as missing.
 * The two recode functions share one template that passes each present entry to a rule-matching
 * lambda, and reverseCode reflects values within a bounded scale. Each function builds and returns
 * a new column from const inputs.
 */
#include "VantrelCore/prepare/DataTransforms.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::DataTransforms {
namespace {

std::optional<double> entryAt(const NumericColumn& column, std::size_t row) {
    return row < column.size() ? column[row] : std::nullopt;
}

// Smaller / larger for the row aggregates: a NaN wins, so it spreads as it
// does through a sum.
double smaller(double a, double b) { return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::min(a, b); }
double larger(double a, double b) { return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::max(a, b); }

// Each end is tested strictly, then with equality only when its flag is set. With lower 1, upper 5
// and the default flags, 1 is in the range and 5 is out. A NaN value fails every comparison, so it
// matches no range.
bool inRange(double v, const RangeRecodeRule& rule) {
    const bool aboveLower = rule.lower < v || (rule.lowerInclusive && v == rule.lower);
    const bool belowUpper = v < rule.upper || (rule.upperInclusive && v == rule.upper);
    return aboveLower && belowUpper;
}

// Each present entry through `decide` (nothing: unmatched); missing stays missing.
template <typename Decide>
NumericColumn recode(const NumericColumn& values, bool copyUnmatched, const Decide& decide) {
    NumericColumn result;
    result.reserve(values.size());
    for (const auto& entry : values) {
        if (!entry) {
            result.emplace_back();
        } else if (const std::optional<std::optional<double>> decided = decide(*entry)) {
            result.push_back(*decided);
        } else {
            result.push_back(copyUnmatched ? entry : std::nullopt);
        }
    }
    return result;
}

} // namespace

NumericColumn rowAggregate(const std::vector<NumericColumn>& columns, AggregateOp op, double minimumCompletion) {
    if (columns.empty()) return {};
    std::size_t rowCount = 0;
    for (const auto& column : columns) rowCount = std::max(rowCount, column.size());
    const auto columnCount = static_cast<double>(columns.size());

    NumericColumn result(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        std::size_t k = 0;
        double sum = 0, low = 0, high = 0;
        for (const auto& column : columns) {
            const std::optional<double> entry = entryAt(column, r);
            if (!entry) continue;
            const double v = *entry;
            sum += v;
            // The first present value seeds low and high, so their initial 0 never reaches a
            // result.
            low = k == 0 ? v : smaller(low, v);
            high = k == 0 ? v : larger(high, v);
            ++k;
        }
        if (op == AggregateOp::count) {
            result[r] = static_cast<double>(k);
            continue;
        }
        // The ratio divides by all columns, not only those long enough for this row. With 4
        // columns and 3 present values the ratio is 0.75, so a minimumCompletion of 0.8 leaves the
        // row missing. A NaN minimumCompletion fails the comparison, so then only k == 0 makes a
        // row missing.
        if (k == 0 || minimumCompletion > static_cast<double>(k) / columnCount) continue;
        switch (op) {
        case AggregateOp::sum: result[r] = sum; break;
        case AggregateOp::mean: result[r] = sum / static_cast<double>(k); break;
        case AggregateOp::minimum: result[r] = low; break;
        case AggregateOp::maximum: result[r] = high; break;
        case AggregateOp::count: break;
        }
    }
    return result;
}

NumericColumn pairCombine(const NumericColumn& a, const NumericColumn& b, PairOp op) {
    const std::size_t rowCount = std::max(a.size(), b.size());
    NumericColumn result(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::optional<double> x = entryAt(a, r);
        const std::optional<double> y = entryAt(b, r);
        if (!x || !y) continue;
        // A zero divisor leaves the row at the missing entry it got when the result was sized.
        if (op == PairOp::difference)
            result[r] = *x - *y;
        else if (*y != 0) // also negative zero
            result[r] = *x / *y;
    }
    return result;
}

NumericColumn recodeValues(const NumericColumn& values, const std::vector<ValueRecodeRule>& rules,
                           bool copyUnmatched) {
    return recode(values, copyUnmatched, [&](double v) -> std::optional<std::optional<double>> {
        // std::find compares with ==, so a NaN value matches no source, and 0 matches a source of
        // -0.
        for (const auto& rule : rules)
            if (std::find(rule.sources.begin(), rule.sources.end(), v) != rule.sources.end()) return rule.output;
        return std::nullopt;
    });
}

NumericColumn recodeRanges(const NumericColumn& values, const std::vector<RangeRecodeRule>& rules,
                           bool copyUnmatched) {
    return recode(values, copyUnmatched, [&](double v) -> std::optional<std::optional<double>> {
        for (const auto& rule : rules)
            if (inRange(v, rule)) return rule.output;
        return std::nullopt;
    });
}

// With minimum 1 and maximum 5, the value 2 becomes 6 - 2 = 4. A NaN entry fails both comparisons
// and becomes missing, as does any value outside the scale.
NumericColumn reverseCode(const NumericColumn& values, double minimum, double maximum) {
    NumericColumn result;
    result.reserve(values.size());
    for (const auto& entry : values) {
        if (entry && minimum <= *entry && *entry <= maximum)
            result.emplace_back((minimum + maximum) - *entry);
        else
            result.emplace_back();
    }
    return result;
}

} // namespace vantrel::DataTransforms
