#pragma once
// The omnibus tests of the one-way group comparison beside the classic
// ANOVA: Welch's ANOVA, the Brown-Forsythe F* test and the Kruskal-Wallis
// rank test, the ranking helpers shared with Dunn's test, and the
// effect-size summary (eta, omega and epsilon squared with a sentence).
//
// Pure functions; none throws. A test that cannot be computed returns no
// result (and is then not offered for selection).
#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// One value of the pooled sample, with the name of its group.
struct GroupObservation {
    std::string group;
    double value = 0;

    bool operator==(const GroupObservation&) const = default;
};

// A pooled value with its mid-rank (1-based; ties share the mean position).
struct RankedObservation {
    std::string group;
    double value = 0;
    double rank = 0;

    bool operator==(const RankedObservation&) const = default;
};

namespace GroupComparisonEngine {

// Welch's ANOVA on the groups with at least 2 values and a positive sample
// variance; the others are named in groupsLeftOut with why (R's oneway.test
// gives NaN with a constant group, whose weight n / s² is infinite).
// dfDenominator is the real-valued Welch df, dfWithin that df rounded (at
// least 1); sums of squares and etaSquared are 0. Absent when fewer than two
// groups can be weighed.
std::optional<ANOVAResult> welchANOVA(std::span<const NamedNumericGroup> groups);

// Brown-Forsythe F* for equality of means, on the same groups as Welch,
// naming the others in groupsLeftOut in the same way.
// ssBetween = sum n_i (m_i - G)^2, ssWithin = sum (1 - n_i/N) s_i^2; the
// p value uses k - 1 numerator degrees of freedom.
std::optional<ANOVAResult> brownForsytheANOVA(std::span<const NamedNumericGroup> groups);

// Tie-corrected Kruskal-Wallis H on the groups with at least 2 values; the
// epsilon squared (H - k + 1) / (N - k), floored at 0, is stored in
// etaSquared. Groups are told apart by name in the rank sums.
std::optional<ANOVAResult> kruskalWallis(std::span<const NamedNumericGroup> groups);

// The observations in ascending order of value (stable: equal values keep
// their input order), each with its mid-rank. NaN sorts after every number
// and is tied with nothing.
std::vector<RankedObservation> rankedObservations(std::span<const GroupObservation> observations);

// 1 - sum(t^3 - t) / (n^3 - n) over the runs of t equal values; 1 for
// fewer than 2 values.
double tieCorrection(std::span<const double> values);

// Eta squared (classic result), omega squared (classic result's sums of
// squares), epsilon squared (Kruskal-Wallis result) and the sentence for
// the size of the effect.
EffectSizeResult effectSizes(const std::optional<ANOVAResult>& anova, const std::optional<ANOVAResult>& kruskal,
                             const std::optional<ANOVAResult>& selected);

} // namespace GroupComparisonEngine

} // namespace vantrel
