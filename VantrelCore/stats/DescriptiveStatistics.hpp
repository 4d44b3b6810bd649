#pragma once

// Elementary statistics of a list of numbers (the engine's single source of
// these formulas) and the descriptive summary of one column or many.
//
// Not-a-number values: the elementary functions use a list exactly as passed,
// and a NaN anywhere in it makes every statistic they compute NaN (mean,
// median, variance, standard deviation, standard error, interval ends,
// quartiles, skewness), never a value from part of the list. `mode` counts by
// exact numeric equality, under which a NaN equals nothing, so a NaN is never
// a mode. `summary` follows the dataset's rule that NaN is not a number: a NaN
// entry counts as missing. Infinities follow the arithmetic in the elementary
// functions; `summary`, and every descriptive line a screen or the report
// shows (`finiteValues`), leaves them out of every figure and of the valid n
// and names their count, as the group comparison does.

#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/VantrelEngine.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

struct DescriptiveMethodMetadata {
    std::optional<std::string> variableName;
    std::string missingDataRule;
    std::string varianceMethod;
    double confidenceLevel = 0.95;
    std::string intervalMethod;
    std::string engineVersion;

    bool operator==(const DescriptiveMethodMetadata&) const = default;
};

struct DescriptiveSummary {
    std::optional<std::string> variableName;
    std::int64_t totalN = 0;
    std::int64_t validN = 0;
    std::int64_t missingN = 0;
    std::int64_t infiniteN = 0; // ±∞ entries, in neither validN nor missingN
    std::optional<double> mean;
    std::optional<double> median;
    std::optional<double> variance;
    std::optional<double> standardDeviation;
    std::optional<double> standardError;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> firstQuartile;
    std::optional<double> thirdQuartile;
    std::optional<double> interquartileRange;
    std::optional<double> skewness;
    std::optional<std::vector<double>> modes;
    std::optional<double> confidenceIntervalLower;
    std::optional<double> confidenceIntervalUpper;
    AnalysisReadiness readiness;
    DescriptiveMethodMetadata methodMetadata;

    bool operator==(const DescriptiveSummary&) const = default;
};

struct DescriptiveStatistics {
    DescriptiveStatistics() = delete;

    struct MeanInterval {
        double lower = 0;
        double upper = 0;
        bool operator==(const MeanInterval&) const = default;
    };
    struct Quartiles {
        double q1 = 0;
        double q3 = 0;
        bool operator==(const Quartiles&) const = default;
    };
    struct FrequencyEntry {
        std::string value;
        std::int64_t count = 0;
        bool operator==(const FrequencyEntry&) const = default;
    };

    // Whether the values seen are all one number (none or one count as all
    // equal; a NaN equals nothing). No variation is decided here, on the
    // values themselves, never by a computed variance reaching 0. Values are
    // added one by one, or as the sameness of a later part of the list, so
    // work split over threads can pool its parts.
    struct Sameness {
        std::size_t seen = 0;
        double first = 0;
        bool same = true;

        void add(double x);
        void add(const Sameness& later);
    };
    static bool allEqual(std::span<const double> values);

    // The moments of a list taken about a pivot, its first value: the mean of
    // the deviations from it (`offset`) and the sum of squares about the mean.
    // Equal values give exactly their value as the mean and exactly 0 as the
    // sum of squares, as R's two-pass mean and var do, and values far from
    // zero beside their spread (1e13 + y) keep the digits of y, since the
    // pivot's size never enters a sum. A mean read against another reference
    // r as (pivot - r) + offset keeps those digits in a difference of means.
    // Every mean, variance and sum of squares of the engine's one-way
    // comparisons goes through here. A list whose deviations overflow or
    // whose first value is infinite takes the plain mean (sum / n) instead.
    struct Moments {
        std::size_t n = 0;
        double pivot = 0;
        double offset = 0;       // mean of x - pivot
        double sumOfSquares = 0; // of x about the mean (∞ when the squares overflow)
        bool allEqual = true;    // Sameness of the values
        // The sum of squares as scale² × scaledSumOfSquares, scale a power of
        // two (1 unless the deviations are near the ends of the double
        // range): deviations are divided by it before they are squared, so a
        // variance a double holds (±1.2e154, 0, 0 gives 9.6e307, as R does)
        // is never lost to a sum of squares that overflows first.
        double scale = 1;
        double scaledSumOfSquares = 0;

        double mean() const { return pivot + offset; }
        // The mean less `reference`, without forming the mean first.
        double meanFrom(double reference) const { return (pivot - reference) + offset; }
        // mean() - other.mean() in the same way.
        double meanMinus(const Moments& other) const { return (pivot - other.pivot) + (offset - other.offset); }
        // x - mean for one value of the list.
        double deviation(double x) const { return (x - pivot) - offset; }
        // Divisor n - 1 (sample) or n; absent below 2 (sample) or 1 values.
        // Divided before it is scaled back, so it is finite whenever it fits.
        std::optional<double> variance(bool sample) const;
    };
    static Moments moments(std::span<const double> values);

    // Absent for an empty list.
    static std::optional<double> mean(std::span<const double> values);
    static std::optional<double> median(std::span<const double> values);
    // Divisor n - 1 (sample) or n; absent below 2 (sample) or 1 values.
    static std::optional<double> variance(std::span<const double> values, bool sample);
    static std::optional<double> standardDeviation(std::span<const double> values, bool sample);
    // Sample standard deviation / sqrt(n); absent below 2 values.
    static std::optional<double> standardError(std::span<const double> values);
    // Student t interval; absent below 2 values, for a level outside (0, 1)
    // or a critical value that is not finite.
    static std::optional<MeanInterval> confidenceIntervalForMean(std::span<const double> values,
                                                                 double confidenceLevel);
    // Medians of the lower and upper halves (the middle value of an odd
    // count in neither); absent below 2 values.
    static std::optional<Quartiles> quartiles(std::span<const double> values);
    // Adjusted Fisher-Pearson coefficient; absent below 3 values or when the
    // sample standard deviation is not greater than 0.
    static std::optional<double> skewness(std::span<const double> values);
    // Every most frequent value, ascending; absent when none occurs twice.
    static std::optional<std::vector<double>> mode(std::span<const double> values);
    // The finite values of a column (absent entries and NaN skipped) and the
    // count of its infinite ones, which no descriptive figure takes in.
    struct FiniteValues {
        std::vector<double> values;
        std::int64_t infinite = 0;
    };
    static FiniteValues finiteValues(std::span<const std::optional<double>> values);
    static FiniteValues finiteValues(std::span<const double> values);
    // The sentence naming infinite values left out ("3 infinite values were
    // left out."); empty for none.
    static std::string infiniteValuesSentence(std::int64_t infinite);
    // The sentences naming what figures of a column leave out: its infinite
    // values, then its cells that are not numbers; empty for neither.
    static std::string leftOutSentences(std::int64_t infinite, const NotNumbers& notNumbers);
    // The same beside a count a screen shows (" (+3 infinite, left out)");
    // empty for none.
    static std::string infiniteValuesNote(std::int64_t infinite);

    // Counts of the texts as passed, missing-value markers skipped; highest
    // count first, then text ascending.
    static std::vector<FrequencyEntry> frequencyTable(std::span<const std::string> values);

    // The descriptive analysis of one column (absent entries are missing).
    static DescriptiveSummary summary(std::span<const std::optional<double>> values,
                                      std::optional<std::string> variableName, double confidenceLevel);
    static DescriptiveSummary summary(std::span<const double> values, std::optional<std::string> variableName,
                                      double confidenceLevel);
    // The same of a column read as numbers: its cells that are not numbers
    // are not missing; the readiness names them apart.
    static DescriptiveSummary summary(const NumberColumn& column, std::optional<std::string> variableName,
                                      double confidenceLevel);

    // One summary per column, in column order, the columns computed in
    // parallel. A name list shorter than the columns leaves the rest unnamed.
    static std::vector<DescriptiveSummary> summaries(const std::vector<std::vector<std::optional<double>>>& columns,
                                                     const std::optional<std::vector<std::optional<std::string>>>& variableNames,
                                                     double confidenceLevel);
};

// JSON form: keys in field order, absent optionals left out.
nlohmann::ordered_json toJSON(const DescriptiveMethodMetadata& metadata);
nlohmann::ordered_json toJSON(const DescriptiveSummary& summary);

// Strict reading (throws json::JSONDecodingError).
DescriptiveMethodMetadata readDescriptiveMethodMetadata(const json::Value& value);
DescriptiveSummary readDescriptiveSummary(const json::Value& value);

} // namespace vantrel

template <> struct std::hash<vantrel::DescriptiveMethodMetadata> {
    std::size_t operator()(const vantrel::DescriptiveMethodMetadata& metadata) const noexcept;
};
template <> struct std::hash<vantrel::DescriptiveSummary> {
    std::size_t operator()(const vantrel::DescriptiveSummary& summary) const noexcept;
};
