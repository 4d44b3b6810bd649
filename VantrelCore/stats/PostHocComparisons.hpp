#pragma once
// Pairwise comparisons after the omnibus test of the one-way group comparison:
// Tukey HSD (Tukey-Kramer form), Games-Howell, Dunn's rank test with Holm
// adjustment, pairwise t-tests with Holm or Bonferroni adjustment, and the
// p-value adjustment they share.
//
// Every procedure keeps the groups with at least two values, in input order,
// and reports every pair of them in the order (1, 2), (1, 3), ..., (k - 1, k).
// A pair the procedure cannot test (no spread in either group; for
// Games-Howell also fewer than 2 degrees of freedom; for the procedures on
// means, a group holding ±∞, which Dunn's test ranks) is listed with NaN
// statistic and p values and the reason in `untestedReason`; the Holm and
// Bonferroni adjustments count the tested pairs only. Fewer than two kept
// groups give an empty list. Pure functions; never throw.
#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"

#include <span>
#include <vector>

namespace vantrel::GroupComparisonEngine {

// Tukey HSD with the within-group mean square and degrees of freedom of the
// classic one-way ANOVA. Empty when msWithin <= 0 or dfWithin < 2.
std::vector<PairwiseComparisonResult> tukeyHSD(std::span<const NamedNumericGroup> groups, double msWithin,
                                               double dfWithin);

// Games-Howell (unequal variances, Welch degrees of freedom per pair). Pairs
// run on the thread pool; the result equals the sequential one.
std::vector<PairwiseComparisonResult> gamesHowell(std::span<const NamedNumericGroup> groups);

// All pairwise t-tests, pooled (equalVariances) or Welch, adjusted by `method`
// (Holm for holmPairwiseT, Bonferroni for bonferroniPairwiseT, none otherwise).
std::vector<PairwiseComparisonResult> pairwiseTTests(std::span<const NamedNumericGroup> groups,
                                                     PostHocMethod method, bool equalVariances);

// Dunn's rank test with Holm adjustment (after Kruskal-Wallis).
std::vector<PairwiseComparisonResult> dunnTest(std::span<const NamedNumericGroup> groups);

// Holm step-down for holmPairwiseT, Bonferroni for bonferroniPairwiseT, the
// list unchanged for any other method. A NaN p value adjusts to 1.
std::vector<double> adjust(std::span<const double> pValues, PostHocMethod method);

} // namespace vantrel::GroupComparisonEngine
