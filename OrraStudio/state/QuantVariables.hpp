#pragma once

// Pure helpers behind the quantitative screens: which variables each picker
// offers, which of them the stored names select, how the selections are
// repaired after the dataset changes, and the two analyses. Every list is
// derived from the dataset on each call; nothing is cached.

#include "project-model/quant/OrraQuantSettings.hpp"

#include "VantrelCore/dataset/DataVariable.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/prepare/ScaleItemClassifier.hpp"
#include "VantrelCore/stats/GroupComparisonRecords.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orra::QuantVariables {

using Variables = std::vector<vantrel::DataVariable>;

// The number columns (DataVariable::isNumberColumn).
Variables numericVariables(const vantrel::ImportedDataset& dataset);
// The numeric variables whose includeInDescriptives flag is set.
Variables descriptiveNumericVariables(const vantrel::ImportedDataset& dataset);
// Assigned a background, status, item or grouping kind, with at least one
// value and between two and groupingLevelLimit(rows) distinct values.
Variables groupingVariables(const vantrel::ImportedDataset& dataset);
// Number columns with a number at least, assigned status, an item kind or outcome
// (DataVariable::isOutcomeSelectionCandidate).
Variables outcomeVariables(const vantrel::ImportedDataset& dataset);
// Assigned an item kind (numeric or not, but never numbers no figure reads:
// DataVariable::isUnreadNumberColumn), or a numeric variable.
Variables reliabilityCandidates(const vantrel::ImportedDataset& dataset);

// The largest distinct-value count of a grouping variable for a dataset of
// `rowCount` rows: 12 up to 23 rows, half the rows (rounded down) from 24 to
// 59, 30 from 60.
std::int64_t groupingLevelLimit(std::int64_t rowCount);

std::optional<vantrel::DataVariable> selectedDescriptiveVariable(const vantrel::ImportedDataset& dataset,
                                                                 const OrraQuantSettings& settings);
std::optional<vantrel::DataVariable> selectedDescriptiveGroupingVariable(const vantrel::ImportedDataset& dataset,
                                                                         const OrraQuantSettings& settings);
std::optional<vantrel::DataVariable> selectedOutcomeVariable(const vantrel::ImportedDataset& dataset,
                                                             const OrraQuantSettings& settings);
std::optional<vantrel::DataVariable> selectedGroupVariable(const vantrel::ImportedDataset& dataset,
                                                           const OrraQuantSettings& settings);
// The candidates whose name is stored, in dataset order, each once.
Variables selectedReliabilityItems(const vantrel::ImportedDataset& dataset, const OrraQuantSettings& settings);

// The scale a project starts with: of the reliability candidates flagged for
// reliability and in a scale-item role (`candidates`, in dataset order), those
// that the scale-item classifier pre-selects by their values and names (a
// bounded Likert range shared with their neighbours, a scale word in the
// name), so that a numeric measure given the item role, such as hours of
// sleep, does not enter it. The columns are read where they lie in the table,
// each once for as long as the cells stay: `facts` keeps what the classifier
// read of each table column (by index), so a change of roles, which only
// changes the candidates, reads no column read before. defaultScale reads
// every column of the table, so no change of roles over its cells reads one.
struct DefaultScale {
    std::vector<std::string> candidates;
    std::vector<std::string> items;
    std::unordered_map<std::size_t, vantrel::ScaleItemClassifier::ColumnFacts> facts;
    bool operator==(const DefaultScale&) const = default;
};
DefaultScale defaultScale(const vantrel::ImportedDataset& dataset);

// The default scale of the dataset when `settings` need one over it (no
// stored item is still offered, see refreshedSettings); none when the stored
// items stand. Worked out where the dataset is read (an open's worker), so
// that the take-in reads no column.
std::optional<DefaultScale> neededDefaultScale(const vantrel::ImportedDataset& dataset,
                                               const OrraQuantSettings& settings);

// For tests: called on the thread that reads the columns for a default scale,
// once per set of columns not read before.
void setScaleReadProbeForTesting(std::function<void()> probe);

// The settings with every selection re-validated against the dataset: kept
// when still offered, else the first candidate (none for the optional
// descriptives grouping; for the comparison the first outcome in the outcome
// role and, for the group, the first grouping variable in a background role,
// else the first, that is not the outcome, or none); the item list keeps its
// still-offered names and, when none is left, becomes the default scale. A
// selection that falls back to its default is no longer marked as chosen. No
// default pairs a variable with itself: a default outcome or described
// variable passes over the grouping beside it when another is offered, and a
// comparison pair that names one variable twice stands only when the
// researcher picked it (else its group becomes the default group). The
// construct name and the options are kept. `known`, a default scale worked
// out for this dataset's cells, spares the columns' reading: all of it when
// its candidates are the same, else that of every column it has read; it is
// updated to the scale worked out here.
OrraQuantSettings refreshedSettings(const vantrel::ImportedDataset& dataset, OrraQuantSettings settings,
                                    std::optional<DefaultScale>* known = nullptr);

// The settings after the researcher picked `outcome` (none for the empty
// choice) on the comparison's picker: the pair is the researcher's from then
// on, but a group that is the same variable moves to the default group (as
// refreshedSettings picks it), for the researcher chose an outcome, not to
// group it by itself (the group picker may still pick the outcome).
OrraQuantSettings withOutcomePicked(const vantrel::ImportedDataset& dataset, OrraQuantSettings settings,
                                    std::optional<std::string> outcome);

// The settings without the names of variables `columns` lacks: such a
// selection is none, such an item leaves the list; a selection taken out is
// no longer marked as chosen, nor is an item list left empty.
OrraQuantSettings namingOnly(OrraQuantSettings settings, const std::vector<std::string>& columns);

// Removes every occurrence of a stored name, or appends a name not stored;
// the items are then the researcher's choice.
void toggleReliabilityItem(OrraQuantSettings& settings, std::string_view name);

// One row per data row, one column per variable (in the given order); a cell
// past a column's end is missing. Empty for a dataset without rows. Once a
// stop is asked for, the matrix is incomplete (the caller drops it).
// With `notNumbers`, each item's cells that are not numbers are added to it, in item order.
vantrel::ItemMatrix reliabilityMatrix(const vantrel::ImportedDataset& dataset, const Variables& variables,
                                      std::stop_token stop = {}, std::vector<vantrel::NotNumbers>* notNumbers = nullptr);

// The reliability of the selected items; absent below two items.
std::optional<vantrel::ReliabilityResult> reliabilityResult(const vantrel::ImportedDataset& dataset,
                                                            const OrraQuantSettings& settings);

// The missing-data rule the group comparison records.
inline constexpr std::string_view kGroupComparisonMissingDataRule = "analysis-by-analysis deletion";

// The two columns a comparison reads: the group cells, the outcome's numbers
// and its cells that are not numbers. Read where the cells lie (a worker
// holds the state's reading lock meanwhile), analysed after.
struct ComparisonCells {
    std::vector<std::string> groups;
    std::vector<std::optional<double>> outcome;
    vantrel::NotNumbers notNumbers;
};
ComparisonCells comparisonCells(const vantrel::ImportedDataset& dataset, std::string_view outcome,
                                std::string_view group, std::stop_token stop = {});
// The comparison of those cells, naming the cells that are not numbers.
std::optional<vantrel::GroupComparisonAnalysisResult> compared(std::string_view outcome, std::string_view group,
                                                               const ComparisonCells& cells);

// The one-way comparison of the selected outcome across the selected group's
// raw cells, naming the outcome's cells that are not numbers on the rows it
// groups; absent without both selections or when the engine gives none.
std::optional<vantrel::GroupComparisonAnalysisResult> groupComparisonResult(const vantrel::ImportedDataset& dataset,
                                                                            const OrraQuantSettings& settings);

} // namespace orra::QuantVariables
