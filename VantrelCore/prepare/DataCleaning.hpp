#pragma once

// Screening a dataset before analysis: values outside a permitted range,
// outliers by Tukey's fences or z-scores, and duplicate rows. Pure functions.
//
// A NaN entry of a numeric column is no value: it counts as missing
// everywhere here. Results name rows by their 0-based position.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/prepare/NumericColumn.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

enum class OutlierMethod { iqr, zScore };

template <> struct EnumTable<OutlierMethod> {
    static constexpr EnumCase<OutlierMethod> cases[] = {
        {OutlierMethod::iqr, "iqr", "Tukey IQR (1.5 x IQR fences)"},
        {OutlierMethod::zScore, "zScore", "Z-score (|z| > 3)"},
    };
};

struct OutOfRangeReport {
    std::int64_t belowCount = 0;
    std::int64_t aboveCount = 0;
    std::int64_t flaggedCount = 0;
    std::vector<std::int64_t> belowIndices;
    std::vector<std::int64_t> aboveIndices;
    std::optional<double> observedMin; // over every present value, flagged ones included
    std::optional<double> observedMax;
    bool operator==(const OutOfRangeReport&) const = default;
};

struct OutlierReport {
    OutlierMethod method = OutlierMethod::iqr;
    std::optional<double> lowerFence; // absent when the rule does not apply
    std::optional<double> upperFence;
    std::vector<std::int64_t> flaggedIndices;
    std::int64_t flaggedCount = 0;
    bool operator==(const OutlierReport&) const = default;
};

struct DuplicateReport {
    std::int64_t duplicateGroupCount = 0;
    std::int64_t totalDuplicateRows = 0;         // sum of (group size - 1)
    std::vector<std::vector<std::int64_t>> groups; // ascending positions, ordered by first row
    bool operator==(const DuplicateReport&) const = default;
};

namespace DataCleaning {

// Bounds are inclusive; an absent bound is not applied. A value below the
// lower bound is counted only as below.
OutOfRangeReport outOfRange(const NumericColumn& values, std::optional<double> lower, std::optional<double> upper);

// The values with every one outside the bounds made missing.
NumericColumn clampToMissing(const NumericColumn& values, std::optional<double> lower, std::optional<double> upper);

// iqr: fences Q1 - 1.5 IQR and Q3 + 1.5 IQR (quantiles by linear
// interpolation between closest ranks), from 4 values on. zScore: |z| > 3
// with the sample standard deviation, from 2 values on and a variance above 0.
// Values on a fence are not flagged.
OutlierReport outliers(const NumericColumn& values, OutlierMethod method);

// Groups of rows equal cell by cell (same count, same texts exactly).
DuplicateReport duplicateRows(const Table& rows);

// Groups of rows equal on the key columns, in the order given; a position
// that is negative or past a row's end reads as the empty text. No key
// columns: no groups.
DuplicateReport duplicateRows(const Table& rows, const std::vector<std::int64_t>& keyColumns);

} // namespace DataCleaning
} // namespace vantrel
