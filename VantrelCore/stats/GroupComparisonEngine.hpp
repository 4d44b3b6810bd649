#pragma once
// The one-way group comparison: one numeric outcome compared across the
// groups of one grouping column. `analyze` groups the rows, checks
// readiness, runs every omnibus test and both homogeneity tests, picks the
// primary test and the post-hoc procedure by a fixed rule and assembles the
// result with its warnings, plain-language texts and method record.
//
// Synchronous, no shared state, never throws.
#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/stats/GroupComparisonRecords.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::GroupComparisonEngine {

// Above this many usable groups the pairwise lists stay empty and the post-hoc
// summary says why: their size grows with the square of the group count.
inline constexpr std::size_t kMaximumPairwiseGroups = 100;

// The caution for an omnibus test that left groups without variation out,
// naming them and the groups it compares ("Z1 and Z2 have no variation, so
// Welch's test cannot weigh them; it compares U1 and U2 only."), or groups
// whose variance is beyond the range of a double ("H has a variance too large
// to hold, so ..."); absent when it left none out for those reasons. `groups`
// are the groups the test was given.
std::optional<std::string> leftOutGroupsWarning(const ANOVAResult& test, std::span<const GroupSummary> groups);

// The groups `test` compared, of those it was given (`groups`), in their
// order: all but those it left out (Welch's and the Brown-Forsythe test leave
// out groups without variation).
std::vector<const GroupSummary*> comparedGroups(const ANOVAResult& test, std::span<const GroupSummary> groups);

// The effect size shown beside the selected test, over the groups that test
// compared: Kruskal-Wallis's epsilon squared ("ε²"), else eta squared ("η²")
// of the classic sums of squares of the groups compared (effectSizes); no
// value when there is none.
struct ShownEffectSize {
    std::string_view symbol;
    std::optional<double> value;
};
ShownEffectSize shownEffectSize(const GroupComparisonAnalysisResult& result);

// The warnings of a result that say what its figures leave out, in the
// result's order: the selected test's caution naming the groups it could not
// weigh (leftOutGroupsWarning), each group with fewer than two valid values,
// the rows without a group, and the outcome's cells that are not numbers. The report states them beside the test, as
// the screen does among its warnings.
std::vector<std::string> leftOutWarnings(const GroupComparisonAnalysisResult& result);

// Rows beyond the shorter column are ignored. No result when no row pairs
// up, the readiness is blocked, fewer than two groups have two or more
// values, or no omnibus test gives a result. `missingDataRule` is only
// recorded in the method record. When the selected test left groups out, its
// caution (leftOutGroupsWarning) leads the warnings, and the effect sizes
// (eta and omega squared, and the sentence) are those of the groups it
// compared, not of all groups.
// `outcomeNotNumbers` are the outcome's cells that are neither numbers nor
// missing (NumberColumn), absent in `outcomeValues`: each group counts them
// apart from its missing values, and those on the rows compared are named
// (NotNumbers::sentence), a caution among the warnings and the limitations
// and one of the leftOutWarnings.
std::optional<GroupComparisonAnalysisResult> analyze(std::string_view outcomeName, std::string_view groupName,
                                                     std::span<const std::string> groupValues,
                                                     std::span<const std::optional<double>> outcomeValues,
                                                     std::string_view missingDataRule,
                                                     const NotNumbers& outcomeNotNumbers = {});

} // namespace vantrel::GroupComparisonEngine
