#include "OrraStudio/state/QuantVariables.hpp"

#include "OrraStudio/state/NumberColumnReaders.hpp"

#include "VantrelCore/prepare/ScaleItemClassifier.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/support/TestProbe.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace orra::QuantVariables {

using vantrel::DataVariable;
using vantrel::ImportedDataset;
using vantrel::VariableKind;

namespace {

bool isNumeric(const DataVariable& variable) { return variable.isNumberColumn(); }

// What each picker offers.
bool isDescriptive(const DataVariable& v) { return isNumeric(v) && v.includeInDescriptives; }
bool isOutcomeCandidate(const DataVariable& v) { return v.isOutcomeSelectionCandidate(); }
// An item whose numbers no figure reads is none, whatever its role.
bool isReliabilityCandidate(const DataVariable& v) {
    return (vantrel::isReliabilityEligible(v.assignedType) && !v.isUnreadNumberColumn()) || isNumeric(v);
}
auto isGroupingCandidate(const ImportedDataset& dataset) {
    return [rows = static_cast<std::int64_t>(dataset.rowCount())](const DataVariable& v) {
        return v.isGroupingSelectionCandidate(rows);
    };
}

// The variables the test keeps, in dataset order, where they lie: the lists
// of a refresh copy no variable (a wide file has thousands).
using Picked = std::vector<const DataVariable*>;
template <typename Keep> Picked picked(const ImportedDataset& dataset, Keep keep) {
    Picked result;
    for (const DataVariable& variable : dataset.variables)
        if (keep(variable)) result.push_back(&variable);
    return result;
}

template <typename Keep> Variables filtered(const ImportedDataset& dataset, Keep keep) {
    Variables result;
    for (const DataVariable& variable : dataset.variables)
        if (keep(variable)) result.push_back(variable);
    return result;
}

bool hasName(const Picked& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const DataVariable* v) { return v->name == name; });
}

// The stored name when some variable of the list has exactly that name.
std::optional<std::string> firstExistingName(const std::optional<std::string>& name, const Picked& list) {
    if (name && hasName(list, *name)) return name;
    return std::nullopt;
}

std::optional<std::string> firstName(const Picked& list) {
    if (list.empty()) return std::nullopt;
    return list.front()->name;
}

// The first variable of the list whose role the test prefers, else the first
// of all, passing over the one named `besides`: a default never pairs a
// variable with itself. None when the list holds no other.
template <typename Prefer>
std::optional<std::string> firstNamePreferring(const Picked& list, Prefer prefer,
                                               const std::optional<std::string>& besides = std::nullopt) {
    const auto other = [&](const DataVariable* variable) { return !besides || variable->name != *besides; };
    for (const DataVariable* variable : list)
        if (other(variable) && prefer(variable->assignedType)) return variable->name;
    for (const DataVariable* variable : list)
        if (other(variable)) return variable->name;
    return std::nullopt;
}

// The first variable of the list named exactly `name`, copied; absent without a name or match.
std::optional<DataVariable> firstNamed(const Picked& list, const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    for (const DataVariable* variable : list)
        if (variable->name == *name) return *variable;
    return std::nullopt;
}

bool isBackground(VariableKind kind) {
    return kind == VariableKind::demographicBackground || kind == VariableKind::grouping || kind == VariableKind::status;
}

bool isOutcomeRole(VariableKind kind) { return kind == VariableKind::outcome; }
bool anyRole(VariableKind) { return true; }

// The default group of a comparison: a background role first, never the outcome.
std::optional<std::string> defaultGroup(const Picked& grouping, const std::optional<std::string>& outcome) {
    return firstNamePreferring(grouping, isBackground, outcome);
}

vantrel::TestProbe<>& scaleReadProbe() {
    static vantrel::TestProbe<> probe;
    return probe;
}

// The candidates the default scale is chosen from: flagged for reliability, in a scale-item role.
std::vector<std::string> defaultScaleCandidates(const Picked& candidates) {
    std::vector<std::string> names;
    for (const DataVariable* candidate : candidates)
        if (candidate->includeInReliability && vantrel::isReliabilityEligible(candidate->assignedType))
            names.push_back(candidate->name);
    return names;
}

using Facts = std::unordered_map<std::size_t, vantrel::ScaleItemClassifier::ColumnFacts>;

// The table columns of the names, in their order; a name without a column
// reads as a column of empty cells: no values.
std::vector<std::size_t> columnsNamed(const ImportedDataset& dataset, const std::vector<std::string>& names) {
    std::vector<std::size_t> columns;
    columns.reserve(names.size());
    for (const std::string& name : names)
        columns.push_back(dataset.columnIndex(name).value_or(std::numeric_limits<std::size_t>::max()));
    return columns;
}

// Reads the facts of those of the columns that `facts` lacks, where they lie
// in the table (side by side on the pool), and keeps them there.
void readFacts(const ImportedDataset& dataset, const std::vector<std::size_t>& columns, Facts& facts) {
    std::vector<std::size_t> unread;
    std::unordered_set<std::size_t> queued; // a wide table's every column: no walk of `unread` per column
    for (std::size_t column : columns)
        if (!facts.contains(column) && queued.insert(column).second) unread.push_back(column);
    if (unread.empty()) return;
    scaleReadProbe()();
    std::vector<vantrel::ScaleItemClassifier::ColumnFacts> read(unread.size());
    vantrel::ThreadPool::parallelFor(unread.size(), [&](std::size_t i) {
        read[i] = vantrel::ScaleItemClassifier::columnFacts(dataset.rows, unread[i]);
    });
    for (std::size_t i = 0; i < unread.size(); ++i) facts.insert_or_assign(unread[i], std::move(read[i]));
}

// Those of the candidates that the scale-item classifier pre-selects; only
// the columns `facts` lacks are read, and their facts kept there.
std::vector<std::string> preselectedItems(const ImportedDataset& dataset, const std::vector<std::string>& names,
                                          Facts& facts) {
    if (names.empty()) return {};
    const std::vector<std::size_t> columns = columnsNamed(dataset, names);
    readFacts(dataset, columns, facts);
    std::vector<vantrel::ScaleItemClassifier::ColumnFacts> ordered;
    ordered.reserve(columns.size());
    for (std::size_t column : columns) ordered.push_back(facts.at(column));
    const auto verdicts = vantrel::ScaleItemClassifier::classify(names, ordered, {});
    std::vector<std::string> items;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (verdicts[i].autoSelectAsScale) items.push_back(names[i]);
    return items;
}

// The stored items the candidates still offer, in stored order.
std::vector<std::string> offeredItems(const OrraQuantSettings& settings, const Picked& candidates) {
    std::unordered_set<std::string_view> offered;
    for (const DataVariable* candidate : candidates) offered.insert(candidate->name);
    std::vector<std::string> items;
    for (const std::string& name : settings.selectedReliabilityItemNames)
        if (offered.contains(name)) items.push_back(name);
    return items;
}

} // namespace

Variables numericVariables(const ImportedDataset& dataset) { return filtered(dataset, isNumeric); }

Variables descriptiveNumericVariables(const ImportedDataset& dataset) { return filtered(dataset, isDescriptive); }

std::int64_t groupingLevelLimit(std::int64_t rowCount) { return DataVariable::maximumGroupingLevelCount(rowCount); }

Variables groupingVariables(const ImportedDataset& dataset) { return filtered(dataset, isGroupingCandidate(dataset)); }

Variables outcomeVariables(const ImportedDataset& dataset) { return filtered(dataset, isOutcomeCandidate); }

Variables reliabilityCandidates(const ImportedDataset& dataset) { return filtered(dataset, isReliabilityCandidate); }

std::optional<DataVariable> selectedDescriptiveVariable(const ImportedDataset& dataset, const OrraQuantSettings& settings) {
    return firstNamed(picked(dataset, isDescriptive), settings.selectedDescriptiveVariableName);
}

std::optional<DataVariable> selectedDescriptiveGroupingVariable(const ImportedDataset& dataset,
                                                                const OrraQuantSettings& settings) {
    return firstNamed(picked(dataset, isGroupingCandidate(dataset)), settings.selectedDescriptiveGroupName);
}

std::optional<DataVariable> selectedOutcomeVariable(const ImportedDataset& dataset, const OrraQuantSettings& settings) {
    return firstNamed(picked(dataset, isOutcomeCandidate), settings.selectedOutcomeVariableName);
}

std::optional<DataVariable> selectedGroupVariable(const ImportedDataset& dataset, const OrraQuantSettings& settings) {
    return firstNamed(picked(dataset, isGroupingCandidate(dataset)), settings.selectedGroupVariableName);
}

Variables selectedReliabilityItems(const ImportedDataset& dataset, const OrraQuantSettings& settings) {
    const std::unordered_set<std::string> stored(settings.selectedReliabilityItemNames.begin(),
                                                 settings.selectedReliabilityItemNames.end());
    Variables result;
    for (const DataVariable* candidate : picked(dataset, isReliabilityCandidate))
        if (stored.contains(candidate->name)) result.push_back(*candidate);
    return result;
}

DefaultScale defaultScale(const ImportedDataset& dataset) {
    DefaultScale scale;
    scale.candidates = defaultScaleCandidates(picked(dataset, isReliabilityCandidate));
    // Every column with the candidates', in one reading: any column may become a candidate.
    std::vector<std::size_t> columns = columnsNamed(dataset, scale.candidates);
    for (std::size_t column = 0; column < dataset.columnCount(); ++column) columns.push_back(column);
    readFacts(dataset, columns, scale.facts);
    scale.items = preselectedItems(dataset, scale.candidates, scale.facts);
    return scale;
}

std::optional<DefaultScale> neededDefaultScale(const ImportedDataset& dataset, const OrraQuantSettings& settings) {
    if (!offeredItems(settings, picked(dataset, isReliabilityCandidate)).empty()) return std::nullopt;
    return defaultScale(dataset);
}

void setScaleReadProbeForTesting(std::function<void()> probe) { scaleReadProbe().set(std::move(probe)); }

OrraQuantSettings refreshedSettings(const ImportedDataset& dataset, OrraQuantSettings settings,
                                    std::optional<DefaultScale>* known) {
    const Picked descriptive = picked(dataset, isDescriptive);
    const Picked grouping = picked(dataset, isGroupingCandidate(dataset));
    const Picked outcomes = picked(dataset, isOutcomeCandidate);
    const Picked candidates = picked(dataset, isReliabilityCandidate);

    // No default pairs a variable with itself: a default variable passes over
    // the chosen grouping, and a grouping the researcher chose gives way when
    // the only variable left to describe is the same one.
    auto& described = settings.selectedDescriptiveVariableName;
    auto& describedBy = settings.selectedDescriptiveGroupName;
    describedBy = firstExistingName(describedBy, grouping);
    described = firstExistingName(described, descriptive);
    if (!described) {
        described = firstNamePreferring(descriptive, anyRole, describedBy);
        if (!described) described = firstName(descriptive);
        if (described == describedBy) describedBy.reset();
    }

    // A default comparison takes an outcome in the outcome role and a group in
    // a background role when the dataset has them, not merely the first
    // variable offered (often a single scale item), and never compares a
    // variable with itself: the default group is the first grouping variable
    // that is not the outcome, or none. A pair the researcher picked stands,
    // even one variable twice; a pair not picked that names one variable twice
    // (stored by an older version's defaults) is repaired.
    auto& outcome = settings.selectedOutcomeVariableName;
    auto& group = settings.selectedGroupVariableName;
    outcome = firstExistingName(outcome, outcomes);
    group = firstExistingName(group, grouping);
    if (!outcome || !group) settings.groupComparisonChosen = false;
    if (!outcome) {
        outcome = firstNamePreferring(outcomes, isOutcomeRole, group);
        if (!outcome) outcome = firstNamePreferring(outcomes, isOutcomeRole);
    }
    if (group && group == outcome && !settings.groupComparisonChosen) group.reset();
    if (!group) group = defaultGroup(grouping, outcome);

    std::vector<std::string> items = offeredItems(settings, candidates);
    if (items.empty()) {
        std::optional<DefaultScale> worked;
        std::optional<DefaultScale>& scale = known ? *known : worked;
        std::vector<std::string> names = defaultScaleCandidates(candidates);
        if (!scale) scale.emplace();
        if (scale->candidates != names) {
            scale->items = preselectedItems(dataset, names, scale->facts);
            scale->candidates = std::move(names);
        }
        items = scale->items;
        settings.reliabilityItemsChosen = false;
    }
    settings.selectedReliabilityItemNames = std::move(items);
    return settings;
}

OrraQuantSettings withOutcomePicked(const ImportedDataset& dataset, OrraQuantSettings settings,
                                    std::optional<std::string> outcome) {
    settings.groupComparisonChosen = true;
    if (outcome && settings.selectedGroupVariableName == outcome)
        settings.selectedGroupVariableName = defaultGroup(picked(dataset, isGroupingCandidate(dataset)), outcome);
    settings.selectedOutcomeVariableName = std::move(outcome);
    return settings;
}

OrraQuantSettings namingOnly(OrraQuantSettings settings, const std::vector<std::string>& columns) {
    const std::unordered_set<std::string_view> present(columns.begin(), columns.end());
    const auto keep = [&](std::optional<std::string>& name) {
        if (name && !present.contains(*name)) name.reset();
    };
    keep(settings.selectedDescriptiveVariableName);
    keep(settings.selectedDescriptiveGroupName);
    keep(settings.selectedOutcomeVariableName);
    keep(settings.selectedGroupVariableName);
    if (!settings.selectedOutcomeVariableName || !settings.selectedGroupVariableName)
        settings.groupComparisonChosen = false;
    std::erase_if(settings.selectedReliabilityItemNames,
                  [&](const std::string& name) { return !present.contains(name); });
    if (settings.selectedReliabilityItemNames.empty()) settings.reliabilityItemsChosen = false;
    return settings;
}

void toggleReliabilityItem(OrraQuantSettings& settings, std::string_view name) {
    settings.reliabilityItemsChosen = true;
    auto& names = settings.selectedReliabilityItemNames;
    if (std::find(names.begin(), names.end(), name) != names.end())
        std::erase(names, std::string(name));
    else
        names.emplace_back(name);
}

vantrel::ItemMatrix reliabilityMatrix(const ImportedDataset& dataset, const Variables& variables, std::stop_token stop,
                                      std::vector<vantrel::NotNumbers>* notNumbers) {
    const std::size_t rowCount = dataset.rowCount();
    if (rowCount == 0) return {};
    std::vector<std::vector<std::optional<double>>> columns;
    columns.reserve(variables.size());
    for (const DataVariable& variable : variables) {
        if (stop.stop_requested()) return {};
        vantrel::NumberColumn column = numberColumn(NumberColumnReader::reliability, dataset, variable.name, stop);
        columns.push_back(std::move(column.values));
        if (notNumbers) notNumbers->push_back(std::move(column.notNumbers));
    }

    vantrel::ItemMatrix matrix(rowCount, vantrel::ItemRow(variables.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& column = columns[c];
        const std::size_t present = std::min(column.size(), rowCount);
        for (std::size_t r = 0; r < present; ++r) matrix[r][c] = column[r];
    }
    return matrix;
}

std::optional<vantrel::ReliabilityResult> reliabilityResult(const ImportedDataset& dataset,
                                                           const OrraQuantSettings& settings) {
    const Variables items = selectedReliabilityItems(dataset, settings);
    if (items.size() < 2) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const DataVariable& item : items) names.push_back(item.name);
    std::vector<vantrel::NotNumbers> notNumbers;
    const vantrel::ItemMatrix matrix = reliabilityMatrix(dataset, items, {}, &notNumbers);
    vantrel::ReliabilityResult result =
        vantrel::ReliabilityAnalyzer::analyze(settings.constructName, names, matrix, settings.reliabilityMissingDataRule,
                                              settings.scaleScoreMethod, settings.minimumItemCompletion);
    vantrel::ReliabilityAnalyzer::nameNotNumbers(result, notNumbers);
    return result;
}

ComparisonCells comparisonCells(const ImportedDataset& dataset, std::string_view outcome, std::string_view group,
                                std::stop_token stop) {
    ComparisonCells cells;
    cells.groups = dataset.values(group, stop);
    vantrel::NumberColumn column = numberColumn(NumberColumnReader::groupComparison, dataset, outcome, stop);
    cells.notNumbers = std::move(column.notNumbers);
    cells.outcome = std::move(column.values);
    return cells;
}

std::optional<vantrel::GroupComparisonAnalysisResult> compared(std::string_view outcome, std::string_view group,
                                                               const ComparisonCells& cells) {
    return vantrel::GroupComparisonEngine::analyze(outcome, group, cells.groups, cells.outcome,
                                                   kGroupComparisonMissingDataRule, cells.notNumbers);
}

std::optional<vantrel::GroupComparisonAnalysisResult> groupComparisonResult(const ImportedDataset& dataset,
                                                                           const OrraQuantSettings& settings) {
    const auto outcome = selectedOutcomeVariable(dataset, settings);
    if (!outcome) return std::nullopt;
    const auto group = selectedGroupVariable(dataset, settings);
    if (!group) return std::nullopt;
    return compared(outcome->name, group->name, comparisonCells(dataset, outcome->name, group->name));
}

} // namespace orra::QuantVariables
