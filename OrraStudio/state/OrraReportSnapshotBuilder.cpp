#include "OrraStudio/state/OrraReportSnapshotBuilder.hpp"

#include "OrraStudio/state/NumberColumnReaders.hpp"

#include "VantrelFormat/OrraStatFormat.hpp"

#include "VantrelCore/dataset/RowGroups.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/support/Text.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace orra::OrraReportSnapshotBuilder {

namespace {

using vantrel::DescriptiveStatistics;
// Every name and label set into a line of figures is isolated, so its
// direction controls or right-to-left letters cannot reorder the figures.
using vantrel::text::isolated;

std::string count(std::size_t n) { return OrraStatFormat::number(static_cast<double>(n), 0); }

// ": M = <mean>, SD = <sd>, n = <n>." of the finite values of a list, then the
// sentences naming its infinite values and its cells that are not numbers,
// which no figure takes in.
std::string summaryTail(std::span<const double> values, const vantrel::NotNumbers& notNumbers = {}) {
    const DescriptiveStatistics::FiniteValues finite = DescriptiveStatistics::finiteValues(values);
    std::string tail = ": M = " + OrraStatFormat::number(DescriptiveStatistics::mean(finite.values), 2) +
                       ", SD = " + OrraStatFormat::number(DescriptiveStatistics::standardDeviation(finite.values, true), 2) +
                       ", n = " + count(finite.values.size()) + ".";
    if (const std::string leftOut = DescriptiveStatistics::leftOutSentences(finite.infinite, notNumbers); !leftOut.empty())
        tail += " " + leftOut;
    return tail;
}

// The per-group lines under the overall descriptive line.
void appendGroupLines(std::vector<std::string>& lines, const std::vector<std::string>& groupCells,
                      const vantrel::NumberColumn& numbers, const std::string& groupName) {
    const vantrel::RowGroups groups = vantrel::RowGroups::of(groupCells);
    const std::vector<std::vector<double>> values = groups.valuesByGroup(numbers.values);
    // Each group's cells that are not numbers, named by its own first texts.
    const auto notNumbersIn = [&](std::int32_t group) {
        return numbers.notNumbers.where(
            [&](std::size_t row) { return row < groups.groupOfRow.size() && groups.groupOfRow[row] == group; });
    };
    for (std::size_t group : groups.displayOrder()) {
        lines.push_back("  " + isolated(groupName) + " = " + isolated(groups.labels[group]) +
                        summaryTail(values[group], notNumbersIn(static_cast<std::int32_t>(group))));
    }
    // The rows without a group are named too, as the screen's card does.
    if (groups.rowsWithoutGroup() > 0)
        lines.push_back("  " + vantrel::RowGroups::withoutGroupLabel(groupName) +
                        summaryTail(groups.valuesWithoutGroup(numbers.values), notNumbersIn(vantrel::RowGroups::kNoGroup)));
}

bool usesFractionalDenominator(vantrel::ANOVAVariant variant) {
    return variant == vantrel::ANOVAVariant::welch || variant == vantrel::ANOVAVariant::brownForsythe;
}

// The test's figures: "F(1, 4) = 13.500, p = 0.021, η² = 0.771." or
// Kruskal-Wallis's H with ε²; the effect size is the one over the groups the
// test compared, as the screen shows it.
std::string testFigures(const vantrel::GroupComparisonAnalysisResult& result) {
    const vantrel::ANOVAResult& test = result.selectedANOVA;
    const std::string p = OrraStatFormat::pValue(test.pValue);
    const auto effect = vantrel::GroupComparisonEngine::shownEffectSize(result);
    const std::string effectText = ", " + std::string(effect.symbol) + " = " + OrraStatFormat::number(effect.value, 3) + ".";

    if (test.variant == vantrel::ANOVAVariant::kruskalWallis) {
        // H with its k − 1 degrees of freedom.
        return "H(" + OrraStatFormat::number(static_cast<double>(test.dfBetween), 0) +
               ") = " + OrraStatFormat::number(test.f, 3) + ", p = " + p + effectText;
    }
    const std::string denominator = usesFractionalDenominator(test.variant)
                                        ? OrraStatFormat::number(test.dfDenominator, 2)
                                        : OrraStatFormat::number(static_cast<double>(test.dfWithin), 0);
    return "F(" + OrraStatFormat::number(static_cast<double>(test.dfBetween), 0) + ", " + denominator +
           ") = " + OrraStatFormat::number(test.f, 3) + ", p = " + p + effectText;
}

std::string omnibusLine(const vantrel::GroupComparisonAnalysisResult& result) {
    std::string line = isolated(result.outcomeName) + " by " + isolated(result.groupName) + ": " + testFigures(result);
    // What the figures leave out, as the screen says it: groups the test could
    // not weigh, groups with too few values, rows without a group.
    for (const std::string& sentence : vantrel::GroupComparisonEngine::leftOutWarnings(result)) line += " " + sentence;
    return line;
}

} // namespace

std::vector<std::string> descriptiveLines(const vantrel::ImportedDataset& dataset,
                                          const std::optional<std::string>& variableName,
                                          const std::optional<std::string>& groupName) {
    if (!variableName) return {};
    return descriptiveLines(*variableName, numberColumn(NumberColumnReader::reportDescriptiveLines, dataset, *variableName),
                            groupName,
                            groupName ? dataset.values(*groupName) : std::vector<std::string>());
}

std::vector<std::string> descriptiveLines(const std::string& variableName, const vantrel::NumberColumn& numbers,
                                          const std::optional<std::string>& groupName,
                                          const std::vector<std::string>& groupCells) {
    std::vector<std::string> lines;
    const vantrel::DescriptiveSummary summary = DescriptiveStatistics::summary(numbers, variableName, 0.95);
    const std::string leftOut = DescriptiveStatistics::leftOutSentences(summary.infiniteN, numbers.notNumbers);
    lines.push_back(isolated(variableName) + ": M = " + OrraStatFormat::number(summary.mean, 2) +
                    ", SD = " + OrraStatFormat::number(summary.standardDeviation, 2) +
                    ", n = " + OrraStatFormat::number(static_cast<double>(summary.validN), 0) + "." +
                    (leftOut.empty() ? "" : " " + leftOut));
    if (groupName) appendGroupLines(lines, groupCells, numbers, *groupName);
    return lines;
}

std::optional<std::string> reliabilityLine(const vantrel::ReliabilityResult* result) {
    if (!result) return std::nullopt;
    // The items are named, so the reader sees which variables the scale holds.
    std::string items;
    for (const std::string& name : result->itemNames) items += (items.empty() ? "" : ", ") + isolated(name);
    std::string line = "Reliability for " + isolated(result->constructName) + " (" + count(result->itemNames.size()) +
                       " items: " + items + "): \u03B1 = " + OrraStatFormat::number(result->alpha, 3) +
                       ", n = " + count(static_cast<std::size_t>(result->casesUsed)) + ".";
    // Infinite answers left out, items that work against the scale, carry
    // nothing or cost most cases are named, in the screen's words.
    for (const std::string& warning : vantrel::ReliabilityAnalyzer::itemWarnings(*result)) line += " " + warning;
    return line;
}

std::vector<std::string> groupComparisonLines(const vantrel::GroupComparisonAnalysisResult* result) {
    std::vector<std::string> lines;
    if (!result) return lines;
    // A variable grouped by itself: each group holds one value of it, so every
    // test finds its groups apart by construction. The researcher may pick it
    // on the screen; the report states no such finding, and says why.
    if (result->outcomeName == result->groupName) {
        lines.push_back(isolated(result->outcomeName) + " by " + isolated(result->groupName) +
                        ": no comparison is reported, because " + isolated(result->outcomeName) +
                        " is both the outcome and the grouping variable.");
        return lines;
    }
    lines.push_back(omnibusLine(*result));
    for (const vantrel::GroupSummary& group : result->groupSummaries)
        lines.push_back("  " + isolated(group.groupLabel) + summaryTail(group.validValues));
    return lines;
}

OrraReportQuantSnapshot build(const vantrel::ImportedDataset& dataset,
                              const std::optional<std::string>& descriptiveVariableName,
                              const std::optional<std::string>& descriptiveGroupName,
                              const std::optional<vantrel::ReliabilityResult>& reliability,
                              const std::optional<vantrel::GroupComparisonAnalysisResult>& groupComparison) {
    return OrraReportQuantSnapshot{descriptiveLines(dataset, descriptiveVariableName, descriptiveGroupName),
                                   reliabilityLine(reliability ? &*reliability : nullptr),
                                   groupComparisonLines(groupComparison ? &*groupComparison : nullptr)};
}

} // namespace orra::OrraReportSnapshotBuilder
