#pragma once
// Whether a one-way group comparison can run and what it must warn about:
// the grouping of outcome rows by their group text, the one order in which
// groups are listed, the readiness gate, the screening flags and the
// assumption warnings carried by the finished result.
//
// Pure functions on values; none throws, any thread.
#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/stats/GroupComparisonRecords.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::GroupComparisonEngine {

// The rows of an outcome column and a grouping column sorted into groups by
// the one grouping rule of RowGroups: the trimmed group text under canonical
// equivalence (case and inner spacing kept), labelled by its first spelling; a
// row whose trimmed group text is a missing-value marker belongs to no group.
// Only finite outcome values enter a figure: an infinity is a number to the
// dataset but gives no statistic, and is left out and counted apart from the
// missing values, as are the cells that are not numbers.
struct OutcomeGrouping {
    // Rows paired up: the length of the shorter column.
    std::int64_t pairedRows = 0;
    bool columnLengthsDiffer = false;
    std::int64_t missingGroupRows = 0;
    // Rows of a group whose outcome was infinite (left out, not missing).
    std::int64_t infiniteOutcomeRows = 0;
    // Every group, in display order (see sortByGroupLabel).
    std::vector<GroupSummary> summaries;

    // The groups with at least 2 valid values, in the same order.
    std::vector<GroupSummary> validSummaries() const;
};

// `notNumberRows` (ascending) are the rows whose outcome cell is neither a
// number nor missing (NotNumbers::rows): absent in `outcomeValues`, and
// counted in each group apart from its missing values.
OutcomeGrouping groupOutcomes(std::span<const std::string> groupValues,
                              std::span<const std::optional<double>> outcomeValues,
                              std::span<const std::size_t> notNumberRows = {});

// Sorts summaries given in first-appearance order into the order in which
// groups are listed everywhere (RowGroups::displayOrder).
void sortByGroupLabel(std::vector<GroupSummary>& summaries);

// The readiness gate of the comparison (the two names are not used).
AnalysisReadiness readiness(std::string_view outcomeName, std::string_view groupName,
                            std::span<const std::string> groupValues,
                            std::span<const std::optional<double>> outcomeValues);
// The same record from a grouping already made, so a caller that needs the
// groups too sorts the rows only once.
AnalysisReadiness readiness(const OutcomeGrouping& grouping);

// Screening flags, over the summaries passed (normally the valid ones).
// Missing rates (missingN / totalN) spread by 0.1 or more.
bool missingDataImbalance(std::span<const GroupSummary> summaries);
// The same of the rows left out of the figures (leftOutRate: missing,
// infinite, not numbers).
bool leftOutImbalance(std::span<const GroupSummary> summaries);
// The caution on those rates, each in its own words: "Missing outcome data
// are imbalanced across groups." only of missing cells; when they are even
// but the rows left out are not, "Outcome cells left out are imbalanced
// across groups."; none when both are even.
std::optional<std::string> imbalanceWarning(std::span<const GroupSummary> summaries);
// Among groups with n > 0, largest n / smallest n is at least 1.5.
bool unevenGroupSizes(std::span<const GroupSummary> summaries);
// Largest / smallest of the positive variances; 1 when there is none.
double varianceRatio(std::span<const GroupSummary> summaries);
// A value outside Tukey's fences (Q1 - 1.5 IQR, Q3 + 1.5 IQR) with the
// quartiles as medians of the lower and upper halves; false below 4 values
// or for an IQR that is not positive.
bool hasIQRFlag(std::span<const double> values);
// Some group with n >= 3 has fewer than 8 distinct values, an absolute
// skewness above 2, or a value outside the IQR fences.
bool ordinalOrSkewFlag(std::span<const GroupSummary> summaries);

// The warnings that say which groups and rows the figures leave out: a
// group with fewer than two valid values ("Leer has fewer than two valid
// outcome values."), the rows without a group ("2 rows were excluded
// because the group value was missing.") and the rows whose outcome is
// infinite ("2 rows have infinite outcome values and were left out.").
std::string tooFewValuesWarning(std::string_view groupLabel);
std::string missingGroupRowsWarning(std::int64_t rows);
std::string infiniteOutcomeRowsWarning(std::int64_t rows);
// Whether a warning's message is one of those three.
bool isExclusionWarning(std::string_view message);

// The info note that closes a list of warnings that is not empty.
inline constexpr std::string_view kWarningsGoWithTheResult =
    "A p-value is available, but assumption warnings should be reported with the result.";

// The warnings of the finished comparison, in their fixed order, ending with
// the reporting reminder whenever any other warning was raised.
std::vector<AssumptionWarning> assumptionWarnings(std::span<const GroupSummary> summaries,
                                                  std::span<const GroupSummary> validSummaries,
                                                  std::int64_t missingGroupRows, std::int64_t infiniteOutcomeRows,
                                                  const std::optional<HomogeneityTestResult>& defaultHomogeneityTest,
                                                  bool variancesUnequal, bool hasUnevenGroups,
                                                  bool hasOrdinalOrSkewFlag);

} // namespace vantrel::GroupComparisonEngine
