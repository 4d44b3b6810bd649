#pragma once

// New numeric columns from existing ones: row aggregates across columns, the
// difference or ratio of two columns, value and range recodes by ordered rule
// lists, and reverse coding of a bounded scale. Every operation returns a new
// list; an absent entry is a missing value.

#include "VantrelCore/prepare/NumericColumn.hpp"
#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <optional>
#include <vector>

namespace vantrel {

enum class AggregateOp { sum, mean, count, minimum, maximum };

template <> struct EnumTable<AggregateOp> {
    static constexpr EnumCase<AggregateOp> cases[] = {
        {AggregateOp::sum, "sum", "Sum"},
        {AggregateOp::mean, "mean", "Mean"},
        {AggregateOp::count, "count", "Count (non-missing)"},
        {AggregateOp::minimum, "minimum", "Minimum"},
        {AggregateOp::maximum, "maximum", "Maximum"},
    };
};

enum class PairOp { difference, ratio };

template <> struct EnumTable<PairOp> {
    static constexpr EnumCase<PairOp> cases[] = {
        {PairOp::difference, "difference", "Difference (A - B)"},
        {PairOp::ratio, "ratio", "Ratio (A / B)"},
    };
};

// Values equal to one of the sources (exact equality) become the output;
// an absent output makes them missing. Without an id, a new random one.
struct ValueRecodeRule {
    UUID id = UUID::random();
    std::vector<double> sources;
    std::optional<double> output;
    bool operator==(const ValueRecodeRule&) const = default;
};

// Values within the range become the output; each end belongs to the range
// only when its flag says so.
struct RangeRecodeRule {
    UUID id = UUID::random();
    double lower = 0;
    double upper = 0;
    bool lowerInclusive = true;
    bool upperInclusive = false;
    std::optional<double> output;
    bool operator==(const RangeRecodeRule&) const = default;
};

namespace DataTransforms {

// One entry per row of the longest column (a shorter column is missing past
// its end). count: the present values of the row, whatever the completion.
// Other ops: missing when the row has no present value or when
// minimumCompletion > present ÷ columns (used as given, not clamped);
// otherwise the sum in column order, the mean, the smallest or the largest.
// A NaN value makes the row's sum, mean, minimum and maximum NaN alike.
NumericColumn rowAggregate(const std::vector<NumericColumn>& columns, AggregateOp op, double minimumCompletion);

// One entry per row of the longer column: A - B, or A ÷ B (missing when B is
// zero, of either sign); missing past either column's end or for a missing entry.
NumericColumn pairCombine(const NumericColumn& a, const NumericColumn& b, PairOp op);

// The first rule (in list order) with a matching source decides; unmatched
// values are copied when copyUnmatched is set, else made missing.
NumericColumn recodeValues(const NumericColumn& values, const std::vector<ValueRecodeRule>& rules, bool copyUnmatched);
NumericColumn recodeRanges(const NumericColumn& values, const std::vector<RangeRecodeRule>& rules, bool copyUnmatched);

// (minimum + maximum) - v for minimum <= v <= maximum; values outside the scale become missing.
NumericColumn reverseCode(const NumericColumn& values, double minimum, double maximum);

} // namespace DataTransforms
} // namespace vantrel
