/*
 * Sorts the rows of an outcome column into groups and builds the readiness record and warning list
 * of a one-way group comparison. groupOutcomes counts each block's rows per group in parallel,
 * turns those counts into per-block write offsets, scatters the outcome cells into per-group lists
 * that keep row order, builds one GroupSummary per group and sorts them into display order.
 * readiness and assumptionWarnings read those summaries, mostly the valid ones with n >= 2,
 * through shared screening helpers such as imbalanceWarning, unevenGroupSizes and varianceRatio.
 * The exclusion message builders share their text tails with isExclusionWarning, so a message one
 * of them builds is recognised by it.
 */
#include "VantrelCore/stats/GroupComparisonReadiness.hpp"

#include "VantrelCore/dataset/RowGroups.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>
#include <utility>

namespace vantrel::GroupComparisonEngine {

namespace {

// Copied into the minimumRequired field of every readiness record.
constexpr std::string_view kGroupComparisonMinimum = "at least two groups with at least two valid outcome values each";

// Equality for counting distinct values: NaN counts as one value.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Fewer than `limit` distinct values; stops as soon as the limit is reached.
bool hasFewerDistinctValuesThan(std::span<const double> values, std::size_t limit) {
    // seen never grows past limit, so each value costs at most limit comparisons.
    std::vector<double> seen;
    seen.reserve(limit);
    for (double x : values) {
        const bool known = std::any_of(seen.begin(), seen.end(), [x](double s) { return sameValue(s, x); });
        if (known) continue;
        seen.push_back(x);
        // Stops at the limit-th distinct value; e.g. with limit 8, the values 1..8 return false at
        // the eighth, while seven distinct values run to the end and return true.
        if (seen.size() >= limit) return false;
    }
    return true;
}

// Counts only groups with at least 2 values, matching validSummaries; e.g. groups with n 5, 1 and
// 3 give 8.
std::int64_t validCases(std::span<const GroupSummary> summaries) {
    std::int64_t total = 0;
    for (const GroupSummary& s : summaries)
        if (s.n >= 2) total += s.n;
    return total;
}

} // namespace

// Pointers to the kept groups are gathered first so each copy can be made by index into its own
// preassigned slot of valid, keeping the order of summaries.
std::vector<GroupSummary> OutcomeGrouping::validSummaries() const {
    std::vector<const GroupSummary*> kept;
    for (const GroupSummary& s : summaries)
        if (s.n >= 2) kept.push_back(&s);
    // Each group's values are copied on a thread of their own.
    std::vector<GroupSummary> valid(kept.size());
    ThreadPool::parallelFor(kept.size(), [&](std::size_t i) { valid[i] = *kept[i]; });
    return valid;
}

// The labels are copied out first because the summaries are moved from while the order is walked;
// each summary lands at the position RowGroups::displayOrder gives its label.
void sortByGroupLabel(std::vector<GroupSummary>& summaries) {
    std::vector<std::string> labels;
    labels.reserve(summaries.size());
    for (const GroupSummary& s : summaries) labels.push_back(s.groupLabel);
    const std::vector<std::size_t> order = RowGroups::displayOrder(labels);
    std::vector<GroupSummary> sorted;
    sorted.reserve(summaries.size());
    for (std::size_t index : order) sorted.push_back(std::move(summaries[index]));
    summaries = std::move(sorted);
}

namespace {

// Rows per unit of work when rows are sorted into their groups.
constexpr std::size_t kRowsPerBlock = 1 << 16;

} // namespace

OutcomeGrouping groupOutcomes(std::span<const std::string> groupValues,
                              std::span<const std::optional<double>> outcomeValues,
                              std::span<const std::size_t> notNumberRows) {
    OutcomeGrouping grouping;
    // Only rows present in both columns pair up; e.g. 10 group values and 8 outcomes give 8 paired
    // rows with columnLengthsDiffer set.
    const std::size_t rows = std::min(groupValues.size(), outcomeValues.size());
    grouping.pairedRows = static_cast<std::int64_t>(rows);
    grouping.columnLengthsDiffer = groupValues.size() != outcomeValues.size();

    RowGroups groups = RowGroups::of(groupValues.first(rows));
    // Rows go to their groups block by block: each block counts its rows per
    // group, and from those counts every block writes its own part of each
    // group's list, so the lists keep row order.
    const std::size_t groupCount = groups.labels.size();
    // Rounds up; e.g. 65537 rows make 2 blocks, and 0 rows make 0 blocks, so no pass runs and
    // every group stays empty.
    const std::size_t blocks = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
    struct BlockCounts {
        std::vector<std::size_t> rowsPerGroup;
        std::int64_t missingGroupRows = 0;
        std::int64_t infiniteOutcomeRows = 0;
    };
    std::vector<BlockCounts> counts(blocks);
    ThreadPool::parallelFor(blocks, [&](std::size_t b) {
        BlockCounts& block = counts[b];
        block.rowsPerGroup.assign(groupCount, 0);
        for (std::size_t row = b * kRowsPerBlock; row < std::min(rows, (b + 1) * kRowsPerBlock); ++row) {
            const std::int32_t slot = groups.groupOfRow[row];
            // A row without a group counts only as a missing-group row; its outcome is never
            // checked for infinity.
            if (slot == RowGroups::kNoGroup) {
                ++block.missingGroupRows;
                continue;
            }
            ++block.rowsPerGroup[static_cast<std::size_t>(slot)];
            // Infinite outcomes are counted only in rows that belong to a group.
            if (outcomeValues[row] && std::isinf(*outcomeValues[row])) ++block.infiniteOutcomeRows;
        }
    });
    // Prefix sums over blocks: firstOfBlock[b][g] is how many group g rows lie in earlier blocks,
    // so block b writes from there; e.g. 3 rows in block 0 and 2 in block 1 give an offset of 3
    // for block 1 and a group size of 5.
    std::vector<std::size_t> groupSizes(groupCount, 0);
    std::vector<std::vector<std::size_t>> firstOfBlock(blocks, std::vector<std::size_t>(groupCount));
    for (std::size_t b = 0; b < blocks; ++b) {
        grouping.missingGroupRows += counts[b].missingGroupRows;
        grouping.infiniteOutcomeRows += counts[b].infiniteOutcomeRows;
        for (std::size_t g = 0; g < groupCount; ++g) {
            firstOfBlock[b][g] = groupSizes[g];
            groupSizes[g] += counts[b].rowsPerGroup[g];
        }
    }
    std::vector<std::vector<std::optional<double>>> cells(groupCount); // per group, row order
    // Each list is sized before the scatter so the parallel blocks write to disjoint, already
    // existing indices and never resize a shared vector.
    ThreadPool::parallelFor(groupCount, [&](std::size_t g) { cells[g].resize(groupSizes[g]); });
    ThreadPool::parallelFor(blocks, [&](std::size_t b) {
        // A private copy of the offsets, advanced as this block writes each group's cells.
        std::vector<std::size_t> next = firstOfBlock[b];
        for (std::size_t row = b * kRowsPerBlock; row < std::min(rows, (b + 1) * kRowsPerBlock); ++row) {
            const std::int32_t slot = groups.groupOfRow[row];
            if (slot == RowGroups::kNoGroup) continue;
            const auto g = static_cast<std::size_t>(slot);
            cells[g][next[g]++] = outcomeValues[row];
        }
    });

    // The cells that are not numbers, few, counted per group.
    std::vector<std::int64_t> notNumbers(groupCount, 0);
    // Rows past the paired rows or without a group are skipped, so they add to no group's count.
    for (std::size_t row : notNumberRows)
        if (row < rows && groups.groupOfRow[row] != RowGroups::kNoGroup)
            ++notNumbers[static_cast<std::size_t>(groups.groupOfRow[row])];

    // Each group's figures on a thread of its own.
    std::vector<std::optional<GroupSummary>> summaries(groups.labels.size());
    // The label is moved out of groups.labels, which is not read again, and each cell list is
    // freed by swapping with an empty vector once its summary exists.
    ThreadPool::parallelFor(summaries.size(), [&](std::size_t i) {
        summaries[i].emplace(std::move(groups.labels[i]), cells[i], notNumbers[i]);
        std::vector<std::optional<double>>().swap(cells[i]);
    });
    grouping.summaries.reserve(summaries.size());
    for (auto& summary : summaries) grouping.summaries.push_back(std::move(*summary));
    // Summaries are built in the order of groups.labels; this puts them into display order before
    // they are returned.
    sortByGroupLabel(grouping.summaries);
    return grouping;
}

AnalysisReadiness readiness(const OutcomeGrouping& grouping) {
    using enum AnalysisReadinessStatus;
    std::vector<AnalysisReadinessIssue> issues;
    const std::vector<GroupSummary> valid = grouping.validSummaries();
    // A group of one value adds nothing to cases, though it still appears in the summaries.
    const std::int64_t cases = validCases(grouping.summaries);

    if (grouping.pairedRows == 0) issues.push_back({blocked, "No paired outcome/group rows are available."});
    if (grouping.columnLengthsDiffer)
        issues.push_back({caution, "Outcome and group columns have different row counts; extra rows were ignored."});
    // Groups with n <= 1 are not in valid, so two groups where one has a single value still block.
    if (valid.size() < 2)
        issues.push_back({blocked, "ANOVA needs at least two groups with two or more valid outcome values."});
    // Each group with n <= 1 gets its own caution, including a group with no valid value at all.
    for (const GroupSummary& s : grouping.summaries)
        if (s.n <= 1)
            issues.push_back({caution, text::isolated(s.groupLabel) + " has fewer than two valid outcome values and will be excluded."});
    // No caution at 0 cases, where the blocked issues already apply; 1 to 29 give the small-sample
    // caution.
    if (cases >= 1 && cases <= 29)
        issues.push_back({caution, "Total valid N is below 30; treat omnibus and post-hoc results as exploratory."});
    if (grouping.missingGroupRows > 0)
        issues.push_back({caution, numtext::integer(grouping.missingGroupRows) +
                                       " rows have missing group values and will be excluded."});
    if (grouping.infiniteOutcomeRows > 0)
        issues.push_back({caution, infiniteOutcomeRowsWarning(grouping.infiniteOutcomeRows)});
    // The imbalance, uneven-size and variance screens look only at the valid groups.
    if (auto imbalance = imbalanceWarning(valid)) issues.push_back({caution, std::move(*imbalance)});
    if (unevenGroupSizes(valid)) issues.push_back({caution, "Group sizes are uneven."});
    if (varianceRatio(valid) > 4.0)
        issues.push_back(
            {caution, "The largest group variance is more than four times the smallest group variance."});

    AnalysisReadiness record;
    // The overall status is derived from the collected issue levels.
    record.status = AnalysisReadiness::overallStatus(issues);
    record.minimumRequired = std::string(kGroupComparisonMinimum);
    record.totalRows = grouping.pairedRows;
    record.validCases = cases;
    record.usableGroups = static_cast<std::int64_t>(valid.size());
    record.issues = std::move(issues);
    return record;
}

// The two names are ignored, and no not-number rows are passed, so such cells stay in each group's
// missing count.
AnalysisReadiness readiness(std::string_view, std::string_view, std::span<const std::string> groupValues,
                            std::span<const std::optional<double>> outcomeValues) {
    return readiness(groupOutcomes(groupValues, outcomeValues));
}

namespace {

// Whether a rate of the groups spreads by 0.1 or more.
template <typename Rate> bool spreads(std::span<const GroupSummary> summaries, Rate rate) {
    // No groups means no spread.
    if (summaries.empty()) return false;
    // Starting lowest at 1 and highest at 0 lets the first rate in 0..1 set both; e.g. rates 0.05
    // and 0.2 spread by 0.15 and give true, while one group always gives false.
    double lowest = 1.0;
    double highest = 0.0;
    for (const GroupSummary& s : summaries) {
        lowest = std::min(lowest, rate(s));
        highest = std::max(highest, rate(s));
    }
    return highest - lowest >= 0.1;
}

} // namespace

bool missingDataImbalance(std::span<const GroupSummary> summaries) {
    return spreads(summaries, [](const GroupSummary& s) { return s.missingRate(); });
}

bool leftOutImbalance(std::span<const GroupSummary> summaries) {
    return spreads(summaries, [](const GroupSummary& s) { return s.leftOutRate(); });
}

// Missing data are checked first, so when both rates spread only the missing-data sentence is
// returned.
std::optional<std::string> imbalanceWarning(std::span<const GroupSummary> summaries) {
    if (missingDataImbalance(summaries)) return "Missing outcome data are imbalanced across groups.";
    if (leftOutImbalance(summaries)) return "Outcome cells left out are imbalanced across groups.";
    return std::nullopt;
}

bool unevenGroupSizes(std::span<const GroupSummary> summaries) {
    // Zero stands for no size seen yet, so groups with n <= 0 are skipped; e.g. sizes 10 and 15
    // give 1.5 and true, 10 and 14 give 1.4 and false.
    std::int64_t smallest = 0;
    std::int64_t largest = 0;
    for (const GroupSummary& s : summaries) {
        if (s.n <= 0) continue;
        smallest = smallest == 0 ? s.n : std::min(smallest, s.n);
        largest = std::max(largest, s.n);
    }
    // Without any group of positive size the sizes count as even.
    if (smallest == 0) return false;
    return static_cast<double>(largest) / static_cast<double>(smallest) >= 1.5;
}

double varianceRatio(std::span<const GroupSummary> summaries) {
    std::optional<double> smallest;
    std::optional<double> largest;
    for (const GroupSummary& s : summaries) {
        // Absent, zero, negative and NaN variances are skipped.
        if (!s.variance || !(*s.variance > 0.0)) continue; // NaN fails the test too
        smallest = smallest ? std::min(*smallest, *s.variance) : *s.variance;
        largest = largest ? std::max(*largest, *s.variance) : *s.variance;
    }
    // With no positive variance the ratio is 1, which passes the greater-than-4 checks of the
    // callers; e.g. variances 1 and 5 give 5.
    if (!smallest) return 1.0;
    return *largest / *smallest;
}

bool hasIQRFlag(std::span<const double> values) {
    // Below 4 values no quartiles are tried.
    if (values.size() < 4) return false;
    const auto quartiles = DescriptiveStatistics::quartiles(values);
    if (!quartiles) return false;
    const double iqr = quartiles->q3 - quartiles->q1;
    if (!(iqr > 0.0)) return false; // also false for NaN
    // E.g. Q1 2 and Q3 4 give an IQR of 2 and fences -1 and 7, so a value of 8 raises the flag.
    const double lowerFence = quartiles->q1 - 1.5 * iqr;
    const double upperFence = quartiles->q3 + 1.5 * iqr;
    return std::any_of(values.begin(), values.end(),
                       [=](double x) { return x < lowerFence || x > upperFence; });
}

bool ordinalOrSkewFlag(std::span<const GroupSummary> summaries) {
    // Each group is checked on a thread of its own (its quartiles sort a copy);
    // a group after one already flagged is not checked at all.
    std::atomic<std::size_t> firstFlagged{summaries.size()};
    ThreadPool::parallelFor(summaries.size(), [&](std::size_t i) {
        const std::span<const double> values = summaries[i].validValues;
        // Groups under 3 values are never screened, and a group past an already flagged index is
        // skipped since the answer is already true.
        if (values.size() < 3 || firstFlagged.load() < i) return;
        // An absent skewness counts as 0, so it alone never flags.
        if (hasFewerDistinctValuesThan(values, 8) ||
            std::fabs(DescriptiveStatistics::skewness(values).value_or(0.0)) > 2.0 || hasIQRFlag(values)) {
            std::size_t seen = firstFlagged.load();
            // Retries until firstFlagged holds the smaller of its value and i, so concurrent flags
            // keep the lowest index.
            while (i < seen && !firstFlagged.compare_exchange_weak(seen, i)) {}
        }
    });
    return firstFlagged.load() < summaries.size();
}

namespace {

// Each tail is shared by its message builder and by isExclusionWarning, so changing one text keeps
// both in step.
constexpr std::string_view kTooFewValuesTail = " has fewer than two valid outcome values.";
constexpr std::string_view kMissingGroupRowsTail = " rows were excluded because the group value was missing.";
constexpr std::string_view kInfiniteOutcomeRowTail = " row has an infinite outcome value and was left out.";
constexpr std::string_view kInfiniteOutcomeRowsTail = " rows have infinite outcome values and were left out.";

} // namespace

std::string tooFewValuesWarning(std::string_view groupLabel) {
    return text::isolated(groupLabel) + std::string(kTooFewValuesTail);
}

std::string missingGroupRowsWarning(std::int64_t rows) {
    return numtext::integer(rows) + std::string(kMissingGroupRowsTail);
}

std::string infiniteOutcomeRowsWarning(std::int64_t rows) {
    // A count of exactly 1 picks the singular tail; any other count, 0 included, picks the plural.
    return numtext::integer(rows) + std::string(rows == 1 ? kInfiniteOutcomeRowTail : kInfiniteOutcomeRowsTail);
}

// Recognition is by suffix alone, so any message ending in one of the four tails counts as an
// exclusion warning.
bool isExclusionWarning(std::string_view message) {
    return message.ends_with(kTooFewValuesTail) || message.ends_with(kMissingGroupRowsTail) ||
           message.ends_with(kInfiniteOutcomeRowTail) || message.ends_with(kInfiniteOutcomeRowsTail);
}

std::vector<AssumptionWarning> assumptionWarnings(std::span<const GroupSummary> summaries,
                                                  std::span<const GroupSummary> validSummaries,
                                                  std::int64_t missingGroupRows, std::int64_t infiniteOutcomeRows,
                                                  const std::optional<HomogeneityTestResult>& defaultHomogeneityTest,
                                                  bool variancesUnequal, bool hasUnevenGroups,
                                                  bool hasOrdinalOrSkewFlag) {
    using enum WarningLevel;
    std::vector<AssumptionWarning> warnings;
    // Serious when fewer than two groups have at least two values.
    if (validSummaries.size() < 2) warnings.push_back({serious, "Fewer than two valid groups are available."});
    for (const GroupSummary& s : summaries)
        if (s.n <= 1) warnings.push_back({serious, tooFewValuesWarning(s.groupLabel)});
    std::int64_t validTotal = 0;
    // Sums only valid groups, so unlike readiness a total of 0 also gets the small-sample caution.
    for (const GroupSummary& s : validSummaries) validTotal += s.n;
    if (validTotal < 30) warnings.push_back({caution, "Total valid N is below 30; treat results as exploratory."});
    if (hasUnevenGroups) warnings.push_back({caution, "Group sizes are uneven."});
    if (missingGroupRows > 0)
        warnings.push_back({caution, missingGroupRowsWarning(missingGroupRows)});
    if (infiniteOutcomeRows > 0) warnings.push_back({caution, infiniteOutcomeRowsWarning(infiniteOutcomeRows)});
    if (auto imbalance = imbalanceWarning(validSummaries)) warnings.push_back({caution, std::move(*imbalance)});
    if (varianceRatio(validSummaries) > 4.0)
        warnings.push_back(
            {caution, "The largest group variance is more than four times the smallest group variance."});
    if (variancesUnequal) {
        // Without a homogeneity result the sentence reads "Variance test flags unequal variances."
        const std::string name = defaultHomogeneityTest ? defaultHomogeneityTest->testName : std::string("Variance");
        warnings.push_back({serious, name + " test flags unequal variances."});
    }
    if (hasOrdinalOrSkewFlag)
        warnings.push_back(
            {caution, "Skew or outlier patterns suggest reviewing Kruskal-Wallis as a sensitivity analysis."});
    // The info reminder comes last and only when some other warning was raised.
    if (!warnings.empty())
        warnings.push_back({info, std::string(kWarningsGoWithTheResult)});
    return warnings;
}

} // namespace vantrel::GroupComparisonEngine
