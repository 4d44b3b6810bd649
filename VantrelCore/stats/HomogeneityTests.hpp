#pragma once
// Homogeneity of variance: Levene's test (deviations from the group means)
// and its Brown-Forsythe form (deviations from the medians), each a classic
// one-way ANOVA of the absolute deviations. The group comparison treats
// "Brown-Forsythe" as its default test.
//
// Pure functions; none throws, any thread.
#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"

#include <optional>
#include <span>
#include <vector>

namespace vantrel::GroupComparisonEngine {

// Uses the groups with at least 2 values, in input order. Absent with fewer
// than 2 such groups, when the deviations' ANOVA gives no result (every
// deviation equals its group's mean deviation), or when the statistic is not
// finite. Named "Levene" for the mean centre, "Brown-Forsythe" for the median.
// Values ±∞ are left out and the interpretation names them.
std::optional<HomogeneityTestResult> leveneTest(std::span<const NamedNumericGroup> groups, LeveneCenter center);

// The mean-centred test, then the median-centred one; absent ones left out.
std::vector<HomogeneityTestResult> homogeneityTests(std::span<const NamedNumericGroup> groups);

} // namespace vantrel::GroupComparisonEngine
