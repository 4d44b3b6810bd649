#pragma once
// The one-way group comparison: one numeric outcome compared across the
// groups of one grouping column. `analyze` groups the rows, checks
// readiness, runs every omnibus test and both homogeneity tests, picks the
// primary test and the post-hoc procedure by a fixed rule and assembles the
// result with its warnings, plain-language texts and method record.
//
// Synchronous, no shared state, never throws.
#include "VantrelCore/stats/GroupComparisonRecords.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::GroupComparisonEngine {

// Above this many usable groups the pairwise lists stay empty and the post-hoc
// summary says why: their size grows with the square of the group count.
inline constexpr std::size_t kMaximumPairwiseGroups = 100;

// Rows beyond the shorter column are ignored. No result when no row pairs
// up, the readiness is blocked, fewer than two groups have two or more
// values, or no omnibus test gives a result. `missingDataRule` is only
// recorded in the method record.
std::optional<GroupComparisonAnalysisResult> analyze(std::string_view outcomeName, std::string_view groupName,
                                                     std::span<const std::string> groupValues,
                                                     std::span<const std::optional<double>> outcomeValues,
                                                     std::string_view missingDataRule);

} // namespace vantrel::GroupComparisonEngine
