#pragma once

// The finished quantitative sentences of the report: the descriptive lines of
// the selected variable (overall and per group), the reliability line and the
// group-comparison lines. Pure functions of the dataset and of the analysis
// results the workspace state hands in, so they are testable without it.
// Every number goes through OrraStatFormat.

#include "project-model/report/OrraReportComposer.hpp"

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orra::OrraReportSnapshotBuilder {

// "V: M = 3.42, SD = 0.81, n = 118." for the numeric cells of V, then, when a
// grouping variable G is given, "  G = g: M = …, SD = …, n = …." per group g:
// the distinct trimmed cells of G that are neither empty nor missing-value
// markers, taken in their composed (NFC) form and ordered by code point. A
// group without a number of V has its line with n = 0, and the rows without
// a group follow as "  Without a G value: M = …, SD = …, n = ….". Nothing
// when V is absent. Infinite values and cells that are neither numbers nor
// missing are in no figure and no n; each line whose cells held some names
// them ("3 infinite values were left out.", "1 value is not a number ("2,5")
// and was left out.").
// Every name and label is isolated (text::isolated).
std::vector<std::string> descriptiveLines(const vantrel::ImportedDataset& dataset,
                                          const std::optional<std::string>& variableName,
                                          const std::optional<std::string>& groupName);
// The same lines from the two columns as read: V as numbers with its cells
// that are not numbers (ImportedDataset::numberColumn) and, with a grouping
// variable, its cells (one per row).
std::vector<std::string> descriptiveLines(const std::string& variableName, const vantrel::NumberColumn& numbers,
                                          const std::optional<std::string>& groupName,
                                          const std::vector<std::string>& groupCells);

// "Reliability for <construct> (<k> items: <item>, <item>, …): α = 0.874, n = 118.",
// n the cases its figures took (the screen's "Cases used"), followed by the
// screen's cautions that name what the figures leave out and items
// (ReliabilityAnalyzer::itemWarnings): ±∞ answers left out,
// reversed and flat items, the cases a missing-data rule costs. Nothing
// without a result.
std::optional<std::string> reliabilityLine(const vantrel::ReliabilityResult* result);

// The omnibus line of the selected test, then one line per group summary.
// Classic ANOVA: "O by G: F(1, 116) = 7.112, p = 0.009**, η² = 0.058.".
// Welch or Brown-Forsythe: the fractional denominator df with two decimals and
// η² of the classic sums of squares of the groups the test compared ("—"
// without them), never the 0 these tests carry.
// Kruskal-Wallis: "O by G: H(2) = 5.991, p = 0.050*, ε² = 0.120.".
// The line then states what the figures leave out, in the screen's words
// (GroupComparisonEngine::leftOutWarnings): a Welch test's groups without
// variation and the groups it compared, groups with fewer than two valid
// values, and the rows without a group.
// An outcome grouped by itself (picked so by hand) gives one line that says
// no comparison is reported and why, and no group lines.
std::vector<std::string> groupComparisonLines(const vantrel::GroupComparisonAnalysisResult* result);

OrraReportQuantSnapshot build(const vantrel::ImportedDataset& dataset,
                              const std::optional<std::string>& descriptiveVariableName,
                              const std::optional<std::string>& descriptiveGroupName,
                              const std::optional<vantrel::ReliabilityResult>& reliability,
                              const std::optional<vantrel::GroupComparisonAnalysisResult>& groupComparison);

} // namespace orra::OrraReportSnapshotBuilder
