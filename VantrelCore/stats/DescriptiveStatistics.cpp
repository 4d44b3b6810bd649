/*
 * Computes descriptive statistics of numeric columns and the text frequency table. A two-pass
 * Moments record underlies the mean, variance, standard deviation, standard error, interval and
 * skewness. The first pass, centre, fixes a pivot and the average offset from it; the second,
 * moments, sums squared deviations and redoes that sum over power-of-two scaled deviations when
 * squares would overflow or underflow. Median, quartiles and modes read sorted copies that put
 * every NaN last. summary filters a column to its finite values, sorts them once and fills a
 * DescriptiveSummary, then attaches a readiness record built from the counts and fixed method
 * metadata. JSON writing and reading mirror each other, and the hashes fold in every field in a
 * fixed order.
 */
#include "VantrelCore/stats/DescriptiveStatistics.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/HashCombine.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace vantrel {
namespace {

// Returned by median, quartiles and skewness whenever the input holds a NaN, rather than an absent
// result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// These texts are copied into every summary's readiness and metadata, so changing one changes the
// JSON form and the hashes.
constexpr std::string_view kDescriptivesMinimum = "at least one numeric value; at least two for spread estimates";
constexpr std::string_view kMissingDataRule = "available-case deletion";
constexpr std::string_view kVarianceMethod = "sample variance with n - 1 denominator";
constexpr std::string_view kIntervalMethod = "Student t confidence interval for the mean";

// Used by median, quartiles and skewness to return NaN before any sorting or moment is computed.
bool containsNaN(std::span<const double> values) {
    return std::any_of(values.begin(), values.end(), [](double x) { return std::isnan(x); });
}

// Ascending total order with every NaN at the end; `<` only ever sees numbers.
// Returns the number of values that are not NaN.
std::size_t sortNaNLast(std::vector<double>& values) {
    // std::sort with `<` needs a strict weak order, which a NaN breaks; partitioning moves every
    // NaN past the numbers first.
    const auto numbersEnd = std::stable_partition(values.begin(), values.end(), [](double x) { return !std::isnan(x); });
    std::sort(values.begin(), numbersEnd);
    return static_cast<std::size_t>(numbersEnd - values.begin());
}

std::vector<double> sortedCopy(std::span<const double> values) {
    std::vector<double> copy(values.begin(), values.end());
    sortNaNLast(copy);
    return copy;
}

// Median of count (> 0) sorted values starting at first.
double sortedMedian(const double* first, std::size_t count) {
    // An odd count takes the middle value; an even count averages the two middle ones, e.g. {1, 2,
    // 4, 7} gives 3.
    if (count % 2 == 1) return first[count / 2];
    return (first[count / 2 - 1] + first[count / 2]) / 2.0;
}

// Every value of the longest runs of equal values in ascending order; absent
// when no run is longer than 1. `sorted` holds no NaN.
std::optional<std::vector<double>> sortedModes(std::span<const double> sorted) {
    std::vector<double> modes;
    // best starts at 1, so single values never become modes. All runs of the greatest length are
    // kept in ascending order, e.g. {1, 1, 2, 3, 3} gives {1, 3}, and {1, 2, 3} gives none.
    std::size_t best = 1;
    for (std::size_t start = 0; start < sorted.size();) {
        std::size_t end = start + 1;
        while (end < sorted.size() && sorted[end] == sorted[start]) ++end;
        const std::size_t length = end - start;
        if (length > best) {
            best = length;
            // A strictly longer run discards every mode found so far.
            modes.assign(1, sorted[start]);
        } else if (length == best) {
            modes.push_back(sorted[start]);
        }
        start = end;
    }
    if (best < 2) return std::nullopt;
    return modes;
}

// The interval mean ± standardError × t(1 - level, n - 1); absent outside
// 0 < level < 1 or for a critical value that is not finite.
std::optional<DescriptiveStatistics::MeanInterval> studentInterval(double mean, double standardError, std::size_t n,
                                                                   double level) {
    if (n < 2 || !(level > 0.0 && level < 1.0)) return std::nullopt;
    // The tail argument is 1 − level, e.g. 0.05 for a 95 % interval, with n − 1 degrees of
    // freedom.
    const double critical = MathDistributions::studentTCritical(1.0 - level, static_cast<double>(n - 1));
    if (!std::isfinite(critical)) return std::nullopt;
    const double margin = standardError * critical;
    return DescriptiveStatistics::MeanInterval{mean - margin, mean + margin};
}

AnalysisReadiness summaryReadiness(std::int64_t totalN, std::int64_t validN, std::int64_t missingN,
                                   std::int64_t infiniteN, const NotNumbers& notNumbers = {}) {
    using enum AnalysisReadinessStatus;
    AnalysisReadiness readiness;
    // Valid counts map to one issue each: 0 blocks, 1 or 2 through 29 caution, 30 or more adds
    // none. Missing, infinite and not-number counts each add their own caution.
    if (validN == 0)
        readiness.issues.push_back({blocked, "No non-missing numeric values are available."});
    else if (validN == 1)
        readiness.issues.push_back(
            {caution, "Only one valid value is available; spread and confidence intervals cannot be estimated."});
    else if (validN <= 29)
        readiness.issues.push_back({caution, "Valid N is below 30; treat descriptive shape checks as exploratory."});
    if (missingN > 0)
        readiness.issues.push_back({caution, numtext::integer(missingN) + " values were excluded as missing."});
    if (infiniteN > 0) readiness.issues.push_back({caution, DescriptiveStatistics::infiniteValuesSentence(infiniteN)});
    if (notNumbers.count > 0) readiness.issues.push_back({caution, notNumbers.sentence()});
    // The overall status is derived only after every issue is in place.
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    readiness.minimumRequired = std::string(kDescriptivesMinimum);
    readiness.totalRows = totalN;
    readiness.validCases = validN;
    return readiness;
}

// The summary of the finite values (no NaN or infinity among them), given in
// column order and sorted here in place.
DescriptiveSummary summarize(DescriptiveStatistics::FiniteValues finite, std::int64_t totalN,
                             std::optional<std::string> variableName, double confidenceLevel) {
    DescriptiveSummary s;
    std::vector<double>& values = finite.values;
    const std::size_t n = values.size();
    s.variableName = variableName;
    s.totalN = totalN;
    s.validN = static_cast<std::int64_t>(n);
    s.infiniteN = finite.infinite;
    // Missing covers every row that is neither a valid nor an infinite value, such as absent
    // entries and NaNs, floored at 0.
    s.missingN = std::max<std::int64_t>(0, totalN - s.validN - s.infiniteN);

    // Sorting before the moments makes the pivot, the first value, the column's minimum; median,
    // quartiles, extremes and modes all read this sorted order.
    if (n >= 2) std::sort(values.begin(), values.end());
    const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(values);
    if (n >= 1) {
        s.mean = moments.mean();
        s.median = sortedMedian(values.data(), n);
        s.minimum = values.front();
        s.maximum = values.back();
        s.modes = sortedModes(values);
    }
    if (n >= 2) {
        const double mean = *s.mean;
        double cubes = 0.0;
        for (double x : values) {
            const double d = moments.deviation(x);
            cubes += d * d * d;
        }
        const double count = static_cast<double>(n);
        const double variance = *moments.variance(true);
        const double sd = std::sqrt(variance);
        s.variance = variance;
        s.standardDeviation = sd;
        s.standardError = sd / std::sqrt(count);
        // The adjusted Fisher–Pearson skewness n/((n − 1)(n − 2))·Σd³/s³; a zero deviation, as in
        // a constant column, leaves it absent.
        if (n >= 3 && sd > 0.0) s.skewness = count / ((count - 1.0) * (count - 2.0)) * cubes / (sd * sd * sd);
        // Quartiles are medians of the lower and upper h values, leaving out the middle one when n
        // is odd. For {1, 2, 3, 4, 5}, h = 2, so Q1 = 1.5 and Q3 = 4.5.
        const std::size_t h = n / 2;
        s.firstQuartile = sortedMedian(values.data(), h);
        s.thirdQuartile = sortedMedian(values.data() + (n - h), h);
        s.interquartileRange = *s.thirdQuartile - *s.firstQuartile;
        // A level outside (0, 1), or a critical value that is not finite, leaves both bounds
        // absent while the other statistics stay.
        if (auto interval = studentInterval(mean, *s.standardError, n, confidenceLevel)) {
            s.confidenceIntervalLower = interval->lower;
            s.confidenceIntervalUpper = interval->upper;
        }
    }
    // No not-number count is known here; the NumberColumn overload rebuilds the readiness with its
    // own.
    s.readiness = summaryReadiness(s.totalN, s.validN, s.missingN, s.infiniteN);
    // variableName is moved only after s.variableName has taken its copy.
    s.methodMetadata = DescriptiveMethodMetadata{std::move(variableName), std::string(kMissingDataRule),
                                                 std::string(kVarianceMethod), confidenceLevel,
                                                 std::string(kIntervalMethod), std::string(kEngineVersion)};
    return s;
}

} // namespace

void DescriptiveStatistics::Sameness::add(double x) {
    // The first value is recorded, and every later one must equal it; a NaN compares unequal and
    // so clears `same`.
    if (seen++ == 0) first = x;
    else same = same && x == first;
}

// Merges the tally of a later run of values: an empty later run changes nothing, an empty earlier
// one takes the later's state, otherwise both must be uniform with the same first value.
void DescriptiveStatistics::Sameness::add(const Sameness& later) {
    if (later.seen == 0) return;
    if (seen == 0) {
        *this = later;
        return;
    }
    same = same && later.same && later.first == first;
    seen += later.seen;
}

bool DescriptiveStatistics::allEqual(std::span<const double> values) {
    Sameness sameness;
    for (double x : values) sameness.add(x);
    return sameness.same;
}

std::optional<double> DescriptiveStatistics::Moments::variance(bool sample) const {
    // The sample variance needs two values; the population one needs one.
    if (sample ? n < 2 : n == 0) return std::nullopt;
    if (scale == 1) return sumOfSquares / static_cast<double>(sample ? n - 1 : n);
    // Divides the scaled sum by the count before multiplying by scale twice.
    return scaledSumOfSquares / static_cast<double>(sample ? n - 1 : n) * scale * scale;
}

namespace {

// The first pass of the moments: pivot, offset and sameness, no sum of squares.
DescriptiveStatistics::Moments centre(std::span<const double> values) {
    DescriptiveStatistics::Moments m;
    m.n = values.size();
    if (values.empty()) return m;
    const double count = static_cast<double>(m.n);
    DescriptiveStatistics::Sameness sameness;
    double sum = 0.0;
    // Deviations from the first value; offset is their average. For {1e13 + 1, 1e13 + 3} the pivot
    // is 1e13 + 1, the deviations sum to 2, and offset = 1.
    m.pivot = values.front();
    for (double x : values) {
        sameness.add(x);
        sum += x - m.pivot;
    }
    m.allEqual = sameness.same;
    m.offset = sum / count;
    // An infinite first value, or deviations that overflow: the plain mean,
    // which keeps an infinity where the values have one.
    if (!std::isfinite(m.pivot) || std::isinf(m.offset)) {
        sum = 0.0;
        for (double x : values) sum += x;
        // The fallback centres on 0, so the offset is the plain mean.
        m.pivot = 0.0;
        m.offset = sum / count;
    }
    return m;
}

} // namespace

DescriptiveStatistics::Moments DescriptiveStatistics::moments(std::span<const double> values) {
    Moments m = centre(values);
    // The largest absolute deviation decides whether the squares need rescaling.
    double largest = 0;
    for (double x : values) {
        const double d = m.deviation(x);
        m.sumOfSquares += d * d;
        largest = std::max(largest, std::fabs(d));
    }
    // Squares that overflow or lose their digits below the smallest normal
    // double: the sum again over deviations scaled by a power of two. Values
    // well inside the range keep the plain sum, bit for bit.
    constexpr double kLarge = 0x1p+500, kSmall = 0x1p-500;
    if (std::isfinite(largest) && (largest > kLarge || (largest > 0 && largest < kSmall))) {
        int exponent = 0;
        // frexp writes largest = f·2^e with 0.5 ≤ f < 1, so after dividing by 2^e every deviation
        // has magnitude at most 1. For example, largest = 2^600 gives scale 2^601 and a scaled
        // largest of 0.5.
        std::frexp(largest, &exponent);
        m.scale = std::ldexp(1.0, exponent);
        for (double x : values) {
            const double d = m.deviation(x) / m.scale;
            m.scaledSumOfSquares += d * d;
        }
        // This product may overflow to infinity while scaledSumOfSquares stays finite; variance
        // reads the scaled sum whenever scale is not 1.
        m.sumOfSquares = m.scaledSumOfSquares * m.scale * m.scale;
    } else {
        // Without rescaling, the two sums are identical, and variance takes its unscaled branch.
        m.scaledSumOfSquares = m.sumOfSquares;
    }
    return m;
}

std::optional<double> DescriptiveStatistics::mean(std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    // The mean needs only the first pass, not the sum of squares.
    return centre(values).mean();
}

std::optional<double> DescriptiveStatistics::median(std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    // Any NaN yields NaN instead of a median of the other values.
    if (containsNaN(values)) return kNaN;
    const std::vector<double> sorted = sortedCopy(values);
    return sortedMedian(sorted.data(), sorted.size());
}

std::optional<double> DescriptiveStatistics::variance(std::span<const double> values, bool sample) {
    return moments(values).variance(sample);
}

std::optional<double> DescriptiveStatistics::standardDeviation(std::span<const double> values, bool sample) {
    if (auto v = variance(values, sample)) return std::sqrt(*v);
    return std::nullopt;
}

std::optional<double> DescriptiveStatistics::standardError(std::span<const double> values) {
    if (values.size() < 2) return std::nullopt;
    // Two or more values guarantee the sample standard deviation exists, so it is dereferenced
    // directly.
    return *standardDeviation(values, true) / std::sqrt(static_cast<double>(values.size()));
}

std::optional<DescriptiveStatistics::MeanInterval>
DescriptiveStatistics::confidenceIntervalForMean(std::span<const double> values, double confidenceLevel) {
    if (values.size() < 2) return std::nullopt;
    const Moments m = moments(values);
    const double count = static_cast<double>(values.size());
    return studentInterval(m.mean(), std::sqrt(*m.variance(true)) / std::sqrt(count), values.size(), confidenceLevel);
}

std::optional<DescriptiveStatistics::Quartiles> DescriptiveStatistics::quartiles(std::span<const double> values) {
    const std::size_t n = values.size();
    if (n < 2) return std::nullopt;
    // A NaN makes both quartiles NaN rather than absent.
    if (containsNaN(values)) return Quartiles{kNaN, kNaN};
    const std::vector<double> sorted = sortedCopy(values);
    const std::size_t h = n / 2;
    return Quartiles{sortedMedian(sorted.data(), h), sortedMedian(sorted.data() + (n - h), h)};
}

std::optional<double> DescriptiveStatistics::skewness(std::span<const double> values) {
    const std::size_t n = values.size();
    if (n < 3) return std::nullopt;
    if (containsNaN(values)) return kNaN;
    const Moments m = moments(values);
    const double s = std::sqrt(*m.variance(true));
    // A zero or NaN deviation leaves the skewness absent; the sum then uses standardized
    // deviations, matching the formula in summarize.
    if (!(s > 0.0)) return std::nullopt;
    double sum = 0.0;
    for (double x : values) {
        const double z = m.deviation(x) / s;
        sum += z * z * z;
    }
    const double count = static_cast<double>(n);
    return count / ((count - 1.0) * (count - 2.0)) * sum;
}

std::optional<std::vector<double>> DescriptiveStatistics::mode(std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    std::vector<double> sorted(values.begin(), values.end());
    const std::size_t numbers = sortNaNLast(sorted);
    // Only the NaN-free prefix is passed, so a NaN is never a mode; an input of NaNs alone gives
    // no modes.
    return sortedModes(std::span<const double>(sorted.data(), numbers));
}

std::vector<DescriptiveStatistics::FrequencyEntry>
DescriptiveStatistics::frequencyTable(std::span<const std::string> values) {
    std::unordered_map<std::string, std::int64_t> counts;
    for (const std::string& text : values)
        if (!MissingValue::isMissing(text)) ++counts[text];
    std::vector<FrequencyEntry> table;
    table.reserve(counts.size());
    for (auto& [text, count] : counts) table.push_back({text, count});
    // Count descending, then text ascending, gives a fixed order whatever the hash map's iteration
    // order.
    std::sort(table.begin(), table.end(), [](const FrequencyEntry& a, const FrequencyEntry& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.value < b.value;
    });
    return table;
}

namespace {

template <typename Values> DescriptiveStatistics::FiniteValues finiteOf(const Values& values) {
    DescriptiveStatistics::FiniteValues finite;
    finite.values.reserve(values.size());
    for (const auto& entry : values) {
        double value;
        // Plain doubles are taken as they are; for optionals, absent entries are skipped.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(entry)>, double>) {
            value = entry;
        } else {
            if (!entry) continue;
            value = *entry;
        }
        // Infinities are counted and NaNs dropped without a count, so NaNs end up in summarize's
        // missingN.
        if (std::isinf(value)) ++finite.infinite;
        else if (!std::isnan(value)) finite.values.push_back(value);
    }
    return finite;
}

} // namespace

DescriptiveStatistics::FiniteValues DescriptiveStatistics::finiteValues(std::span<const std::optional<double>> values) {
    return finiteOf(values);
}

DescriptiveStatistics::FiniteValues DescriptiveStatistics::finiteValues(std::span<const double> values) {
    return finiteOf(values);
}

std::string DescriptiveStatistics::infiniteValuesSentence(std::int64_t infinite) {
    // A zero or negative count gives an empty string, which leftOutSentences then skips.
    if (infinite <= 0) return {};
    return numtext::integer(infinite) + (infinite == 1 ? " infinite value was left out." : " infinite values were left out.");
}

std::string DescriptiveStatistics::leftOutSentences(std::int64_t infinite, const NotNumbers& notNumbers) {
    std::string sentences = infiniteValuesSentence(infinite);
    if (const std::string named = notNumbers.sentence(); !named.empty())
        sentences += (sentences.empty() ? "" : " ") + named;
    return sentences;
}

std::string DescriptiveStatistics::infiniteValuesNote(std::int64_t infinite) {
    if (infinite <= 0) return {};
    // The note begins with a space so it can follow a number directly.
    return " (+" + numtext::integer(infinite) + " infinite, left out)";
}

DescriptiveSummary DescriptiveStatistics::summary(std::span<const std::optional<double>> values,
                                                  std::optional<std::string> variableName, double confidenceLevel) {
    // totalN counts every entry, absent ones included.
    return summarize(finiteValues(values), static_cast<std::int64_t>(values.size()), std::move(variableName),
                     confidenceLevel);
}

DescriptiveSummary DescriptiveStatistics::summary(std::span<const double> values,
                                                  std::optional<std::string> variableName, double confidenceLevel) {
    return summarize(finiteValues(values), static_cast<std::int64_t>(values.size()), std::move(variableName),
                     confidenceLevel);
}

DescriptiveSummary DescriptiveStatistics::summary(const NumberColumn& column, std::optional<std::string> variableName,
                                                  double confidenceLevel) {
    DescriptiveSummary s = summary(column.values, std::move(variableName), confidenceLevel);
    // Entries that were not numbers are moved out of missingN, and the readiness is rebuilt so it
    // names them instead.
    s.missingN = std::max<std::int64_t>(0, s.missingN - column.notNumbers.count);
    s.readiness = summaryReadiness(s.totalN, s.validN, s.missingN, s.infiniteN, column.notNumbers);
    return s;
}

std::vector<DescriptiveSummary>
DescriptiveStatistics::summaries(const std::vector<std::vector<std::optional<double>>>& columns,
                                 const std::optional<std::vector<std::optional<std::string>>>& variableNames,
                                 double confidenceLevel) {
    std::vector<DescriptiveSummary> result(columns.size());
    // Each task writes only its own result[i]; a column beyond the given names, or with no names
    // at all, stays unnamed.
    ThreadPool::parallelFor(columns.size(), [&](std::size_t i) {
        std::optional<std::string> name;
        if (variableNames && i < variableNames->size()) name = (*variableNames)[i];
        result[i] = summary(columns[i], std::move(name), confidenceLevel);
    });
    return result;
}

// JSON form.

nlohmann::ordered_json toJSON(const DescriptiveMethodMetadata& metadata) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (metadata.variableName) object["variableName"] = *metadata.variableName;
    object["missingDataRule"] = metadata.missingDataRule;
    object["varianceMethod"] = metadata.varianceMethod;
    object["confidenceLevel"] = json::numberToJSON<nlohmann::ordered_json>(metadata.confidenceLevel);
    object["intervalMethod"] = metadata.intervalMethod;
    object["engineVersion"] = metadata.engineVersion;
    return object;
}

nlohmann::ordered_json toJSON(const DescriptiveSummary& s) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (s.variableName) object["variableName"] = *s.variableName;
    object["totalN"] = s.totalN;
    object["validN"] = s.validN;
    object["missingN"] = s.missingN;
    // infiniteN is written only when positive; reading defaults it to 0, so the round trip still
    // compares equal.
    if (s.infiniteN > 0) object["infiniteN"] = s.infiniteN;
    json::putOptionalNumber(object, "mean", s.mean);
    json::putOptionalNumber(object, "median", s.median);
    json::putOptionalNumber(object, "variance", s.variance);
    json::putOptionalNumber(object, "standardDeviation", s.standardDeviation);
    json::putOptionalNumber(object, "standardError", s.standardError);
    json::putOptionalNumber(object, "minimum", s.minimum);
    json::putOptionalNumber(object, "maximum", s.maximum);
    json::putOptionalNumber(object, "firstQuartile", s.firstQuartile);
    json::putOptionalNumber(object, "thirdQuartile", s.thirdQuartile);
    json::putOptionalNumber(object, "interquartileRange", s.interquartileRange);
    json::putOptionalNumber(object, "skewness", s.skewness);
    // The modes array is written only when modes exist, matching optionalArray on reading.
    if (s.modes) {
        nlohmann::ordered_json modes = nlohmann::ordered_json::array();
        for (double m : *s.modes) modes.push_back(json::numberToJSON<nlohmann::ordered_json>(m));
        object["modes"] = std::move(modes);
    }
    json::putOptionalNumber(object, "confidenceIntervalLower", s.confidenceIntervalLower);
    json::putOptionalNumber(object, "confidenceIntervalUpper", s.confidenceIntervalUpper);
    object["readiness"] = toJSON(s.readiness);
    object["methodMetadata"] = toJSON(s.methodMetadata);
    return object;
}

DescriptiveMethodMetadata readDescriptiveMethodMetadata(const json::Value& value) {
    value.requireObject();
    DescriptiveMethodMetadata metadata;
    metadata.variableName = value.optionalString("variableName");
    metadata.missingDataRule = value.requireString("missingDataRule");
    metadata.varianceMethod = value.requireString("varianceMethod");
    metadata.confidenceLevel = value.requireNumber("confidenceLevel");
    metadata.intervalMethod = value.requireString("intervalMethod");
    metadata.engineVersion = value.requireString("engineVersion");
    return metadata;
}

DescriptiveSummary readDescriptiveSummary(const json::Value& value) {
    value.requireObject();
    DescriptiveSummary s;
    s.variableName = value.optionalString("variableName");
    s.totalN = value.requireInt("totalN");
    s.validN = value.requireInt("validN");
    s.missingN = value.requireInt("missingN");
    // An absent key reads as 0, the value for which toJSON leaves the key out.
    s.infiniteN = value.optionalInt("infiniteN").value_or(0);
    s.mean = value.optionalNumber("mean");
    s.median = value.optionalNumber("median");
    s.variance = value.optionalNumber("variance");
    s.standardDeviation = value.optionalNumber("standardDeviation");
    s.standardError = value.optionalNumber("standardError");
    s.minimum = value.optionalNumber("minimum");
    s.maximum = value.optionalNumber("maximum");
    s.firstQuartile = value.optionalNumber("firstQuartile");
    s.thirdQuartile = value.optionalNumber("thirdQuartile");
    s.interquartileRange = value.optionalNumber("interquartileRange");
    s.skewness = value.optionalNumber("skewness");
    if (auto modes = value.optionalArray("modes")) {
        std::vector<double> list;
        list.reserve(modes->size());
        // Each mode element is read with asNumber.
        for (const json::Value& m : modes->elements()) list.push_back(m.asNumber());
        s.modes = std::move(list);
    }
    s.confidenceIntervalLower = value.optionalNumber("confidenceIntervalLower");
    s.confidenceIntervalUpper = value.optionalNumber("confidenceIntervalUpper");
    s.readiness = readAnalysisReadiness(value.requireObject("readiness"));
    s.methodMetadata = readDescriptiveMethodMetadata(value.requireObject("methodMetadata"));
    return s;
}

namespace {

// Equal numbers hash alike (0 and -0 included).
std::size_t hashNumber(double value) { return std::hash<double>{}(value == 0.0 ? 0.0 : value); }

void combineOptional(std::size_t& seed, const std::optional<double>& value) {
    // The presence flag goes in before the value, so an absent field folds in differently from a
    // present one.
    hashCombine(seed, value.has_value());
    if (value) hashCombine(seed, hashNumber(*value));
}

void combineOptionalText(std::size_t& seed, const std::optional<std::string>& value) {
    hashCombine(seed, value.has_value());
    if (value) hashCombine(seed, std::hash<std::string>{}(*value));
}

} // namespace

} // namespace vantrel

// Hashes metadata in field order, with each name and method text hashed as a string.
std::size_t std::hash<vantrel::DescriptiveMethodMetadata>::operator()(
    const vantrel::DescriptiveMethodMetadata& m) const noexcept {
    std::size_t seed = 0;
    vantrel::combineOptionalText(seed, m.variableName);
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.missingDataRule));
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.varianceMethod));
    vantrel::hashCombine(seed, vantrel::hashNumber(m.confidenceLevel));
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.intervalMethod));
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.engineVersion));
    return seed;
}

std::size_t std::hash<vantrel::DescriptiveSummary>::operator()(const vantrel::DescriptiveSummary& s) const noexcept {
    std::size_t seed = 0;
    vantrel::combineOptionalText(seed, s.variableName);
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(s.totalN));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(s.validN));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(s.missingN));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(s.infiniteN));
    // Every optional statistic is folded in, in this fixed order; reordering the list changes
    // every hash.
    for (const auto* field : {&s.mean, &s.median, &s.variance, &s.standardDeviation, &s.standardError, &s.minimum,
                              &s.maximum, &s.firstQuartile, &s.thirdQuartile, &s.interquartileRange, &s.skewness})
        vantrel::combineOptional(seed, *field);
    // Presence is folded in before the modes, and an empty list folds in nothing more.
    vantrel::hashCombine(seed, s.modes.has_value());
    if (s.modes)
        for (double m : *s.modes) vantrel::hashCombine(seed, vantrel::hashNumber(m));
    vantrel::combineOptional(seed, s.confidenceIntervalLower);
    vantrel::combineOptional(seed, s.confidenceIntervalUpper);
    vantrel::hashCombine(seed, std::hash<vantrel::AnalysisReadiness>{}(s.readiness));
    vantrel::hashCombine(seed, std::hash<vantrel::DescriptiveMethodMetadata>{}(s.methodMetadata));
    return seed;
}
