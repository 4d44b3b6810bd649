#pragma once

// Classic parametric tests on plain value lists: one-sample, independent and
// paired t-tests, the classic one-way ANOVA and Šidák-adjusted pairwise
// comparisons after it; plus the group and omnibus-result records that the
// whole one-way group comparison shares.
//
// All functions are pure, thread-safe and never throw: input that cannot be
// analysed gives an absent result or leaves a pair out.

#include "VantrelCore/support/Enumeration.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One named group of values, the input of the group-comparison procedures.
struct NamedNumericGroup {
    std::string name;
    std::vector<double> values;

    bool operator==(const NamedNumericGroup&) const = default;
};

struct TTestResult {
    double t = 0;
    double degreesOfFreedom = 0;
    double pValue = 0;
    double effectSizeD = 0;
    double meanDifference = 0;
    // Values (pairs, in the paired test) left out for holding ±∞.
    std::int64_t infiniteLeftOut = 0;

    bool operator==(const TTestResult&) const = default;
};

// The omnibus tests, in display order.
enum class ANOVAVariant { classicOneWay, welch, brownForsythe, kruskalWallis };

// "classic_one_way_anova", "welch_anova", "brown_forsythe_anova", "kruskal_wallis";
// also the variant's identity and stored form.
template <> struct EnumTable<ANOVAVariant> {
    static constexpr EnumCase<ANOVAVariant> cases[] = {
        {ANOVAVariant::classicOneWay, "classic_one_way_anova", "Classic one-way ANOVA"},
        {ANOVAVariant::welch, "welch_anova", "Welch ANOVA"},
        {ANOVAVariant::brownForsythe, "brown_forsythe_anova", "Brown-Forsythe ANOVA"},
        {ANOVAVariant::kruskalWallis, "kruskal_wallis", "Kruskal-Wallis"},
    };
};

inline std::string_view id(ANOVAVariant variant) { return rawValue(variant); }

// Why an omnibus test could not weigh a group.
enum class LeftOutReason {
    tooFewValues, // fewer than two values
    noVariation,  // every value the same: Welch's weight n / s² would be infinite
    notFinite,    // a value that is not finite, so no variance that is a positive number
    varianceOverflow, // finite values whose variance is beyond the range of a double: a weight of 0
};

// A group an omnibus test left out, and why.
struct LeftOutGroup {
    std::string name;
    LeftOutReason reason = LeftOutReason::noVariation;

    bool operator==(const LeftOutGroup&) const = default;
};

// The result of one omnibus test. `f` is F, F* or H; `etaSquared` carries
// eta squared (classic), epsilon squared (Kruskal-Wallis) or 0; tests without
// sums of squares leave them 0. `groupsLeftOut` names, in input order, the
// groups Welch's and the Brown-Forsythe test could not weigh; their figures
// are those of the other groups alone.
struct ANOVAResult {
    ANOVAVariant variant = ANOVAVariant::classicOneWay;
    double f = 0;
    std::int64_t dfBetween = 0;
    std::int64_t dfWithin = 0;
    double dfNumerator = 0;
    double dfDenominator = 0;
    double pValue = 0;
    double etaSquared = 0;
    double ssBetween = 0;
    double ssWithin = 0;
    std::vector<LeftOutGroup> groupsLeftOut;
    // Values the classic test left out for being ±∞ (Welch's and the
    // Brown-Forsythe test leave out their groups instead).
    std::int64_t infiniteLeftOut = 0;

    // dfNumerator and dfDenominator default to dfBetween and dfWithin.
    static ANOVAResult make(ANOVAVariant variant, double f, std::int64_t dfBetween, std::int64_t dfWithin,
                            std::optional<double> dfNumerator, std::optional<double> dfDenominator,
                            double pValue, double etaSquared, double ssBetween, double ssWithin);

    std::int64_t dfTotal() const { return dfBetween + dfWithin; }
    // Mean squares; 0 when the degrees of freedom are not positive.
    double msBetween() const;
    double msWithin() const;
    double ssTotal() const { return ssBetween + ssWithin; }

    bool operator==(const ANOVAResult&) const = default;
};

struct ANOVAPairwiseComparison {
    std::string groupI;
    std::string groupJ;
    double meanDifference = 0;
    double standardError = 0;
    double pValue = 0;
    double lowerBound = 0;
    double upperBound = 0;

    bool operator==(const ANOVAPairwiseComparison&) const = default;
};

namespace GroupComparisonTests {

// Values that are not numbers: a ±∞ has no deviation from a mean, so the
// classic ANOVA, the t-tests and the comparisons after the ANOVA leave it out
// and count it in `infiniteLeftOut`; a NaN is left out as missing, as R's
// t.test leaves out NA.

// Classic one-way ANOVA over the lists with at least 2 values; absent when
// fewer than 2 lists remain or the within-group sum of squares or N - k is
// not positive.
std::optional<ANOVAResult> oneWayANOVA(const std::vector<std::vector<double>>& groups);

// Pooled (equalVariances) or Welch t-test of sample1 - sample2; absent when a
// sample has fewer than 2 values or the standard error is not positive.
// effectSizeD uses the pooled standard deviation in both forms.
std::optional<TTestResult> independentSamplesTTest(std::span<const double> sample1, std::span<const double> sample2,
                                                   bool equalVariances);

// Absent below 2 values or for a sample standard deviation that is not positive.
std::optional<TTestResult> oneSampleTTest(std::span<const double> values, double populationMean);

// t-test of the differences after - before over the pairs whose two values
// are finite; absent unless the lists have the same length, at least 2 such
// pairs remain and the differences vary.
std::optional<TTestResult> pairedSamplesTTest(std::span<const double> before, std::span<const double> after);

// Every pair of groups with at least 2 finite values, in the order (1, 2),
// (1, 3), ..., with Šidák-adjusted p values and simultaneous intervals at the
// family-wise confidence level, using the ANOVA's within-group mean square
// (the ANOVA of the same groups names the infinite values both leave out).
std::vector<ANOVAPairwiseComparison> pairwiseComparisons(std::span<const NamedNumericGroup> groups,
                                                         const ANOVAResult& anova, double familyConfidenceLevel);

} // namespace GroupComparisonTests

} // namespace vantrel
