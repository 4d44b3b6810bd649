// The quantitative strand: the variable lists of the pickers, the stored
// selections and how they stay valid, the descriptives and the two analyses.
// The lists are derived on each call; the figures are kept on their inputs
// (QuantAnalysisCache.hpp), so drawing a screen again, or a change elsewhere
// in the state, never reruns an analysis.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/QuantAnalysisCache.hpp"
#include "OrraStudio/state/QuantVariables.hpp"

#include "VantrelCore/dataset/RowGroups.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"

#include <QMetaObject>

namespace orra {

namespace {

std::vector<double> validValues(const std::vector<std::optional<double>>& column) {
    std::vector<double> values;
    values.reserve(column.size());
    for (const auto& value : column)
        if (value) values.push_back(*value);
    return values;
}

OrraStudioState::DescriptiveRow rowOf(std::string label, const std::vector<double>& values) {
    OrraStudioState::DescriptiveRow row;
    row.label = std::move(label);
    row.n = static_cast<std::int64_t>(values.size());
    row.mean = vantrel::DescriptiveStatistics::mean(values);
    row.standardDeviation = vantrel::DescriptiveStatistics::standardDeviation(values, true);
    return row;
}

} // namespace

OrraStudioState::QuantCache& OrraStudioState::quantCache() const {
    if (!quantCache_) quantCache_ = std::make_shared<QuantCache>();
    return *quantCache_;
}

OrraStudioState::QuantAnalysisRuns OrraStudioState::quantAnalysisRuns() const { return quantCache().runs; }

void OrraStudioState::commitQuantSettings(OrraQuantSettings settings) {
    setQuantSettingsStorage(std::move(settings));
    setDirty(true);
    persistQuantSettingsIfNeeded();
}

std::optional<OrraStudioState::DescriptiveFigures> OrraStudioState::descriptiveFigures() const {
    const auto variable = selectedDescriptiveVariable();
    if (!variable) return std::nullopt;
    QuantCache& cache = quantCache();
    return cache.descriptives.get(
        {datasetVersion_, {variable->name}},
        [&]() -> std::optional<DescriptiveFigures> {
            const auto column = dataset_.numericValues(variable->name);
            const auto summary = vantrel::DescriptiveStatistics::summary(column, variable->name, 0.95);
            DescriptiveFigures figures;
            figures.validN = static_cast<std::int64_t>(validValues(column).size());
            figures.mean = summary.mean;
            figures.median = summary.median;
            figures.standardDeviation = summary.standardDeviation;
            figures.minimum = summary.minimum;
            figures.maximum = summary.maximum;
            figures.skewness = summary.skewness;
            figures.confidenceIntervalLower = summary.confidenceIntervalLower;
            figures.confidenceIntervalUpper = summary.confidenceIntervalUpper;
            return figures;
        },
        cache.runs.descriptives);
}

std::vector<OrraStudioState::DescriptiveRow> OrraStudioState::groupedDescriptives() const {
    const auto variable = selectedDescriptiveVariable();
    const auto grouping = selectedDescriptiveGroupingVariable();
    if (!variable || !grouping) return {};
    QuantCache& cache = quantCache();
    return cache.grouped.get(
        {datasetVersion_, {variable->name, grouping->name}},
        [&] {
            const vantrel::RowGroups groups = vantrel::RowGroups::of(dataset_.values(grouping->name));
            const auto values = groups.valuesByGroup(dataset_.numericValues(variable->name));
            // A group whose rows hold no value of the variable has no row.
            std::vector<DescriptiveRow> rows;
            rows.reserve(groups.labels.size());
            for (std::size_t group : groups.keyOrder())
                if (!values[group].empty()) rows.push_back(rowOf(groups.labels[group], values[group]));
            return rows;
        },
        cache.runs.grouped);
}

std::vector<OrraStudioState::DescriptiveRow> OrraStudioState::descriptiveTableRows(std::size_t limit) const {
    QuantCache& cache = quantCache();
    return cache.table.get(
        {datasetVersion_, {}, limit},
        [&] {
            const auto variables = descriptiveNumericVariables();
            std::vector<DescriptiveRow> rows;
            for (std::size_t i = 0; i < variables.size() && i < limit; ++i)
                rows.push_back(rowOf(variables[i].name, validValues(dataset_.numericValues(variables[i].name))));
            return rows;
        },
        cache.runs.table);
}

std::vector<vantrel::DataVariable> OrraStudioState::descriptiveNumericVariables() const {
    return QuantVariables::descriptiveNumericVariables(dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::groupingVariables() const {
    return QuantVariables::groupingVariables(dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::outcomeVariables() const {
    return QuantVariables::outcomeVariables(dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::reliabilityCandidates() const {
    return QuantVariables::reliabilityCandidates(dataset_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedDescriptiveVariable() const {
    return QuantVariables::selectedDescriptiveVariable(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedDescriptiveGroupingVariable() const {
    return QuantVariables::selectedDescriptiveGroupingVariable(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedOutcomeVariable() const {
    return QuantVariables::selectedOutcomeVariable(dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedGroupVariable() const {
    return QuantVariables::selectedGroupVariable(dataset_, quantSettingsStorage_);
}

std::vector<vantrel::DataVariable> OrraStudioState::selectedReliabilityItems() const {
    return QuantVariables::selectedReliabilityItems(dataset_, quantSettingsStorage_);
}

void OrraStudioState::refreshQuantDefaults() {
    // Without the project's dataset (missing, unreadable, set aside) the
    // choices name variables that are not here: they are kept until it returns.
    if (!datasetAvailable_) return;
    // Stored back always; the change signal fires only when something changed.
    setQuantSettingsStorage(QuantVariables::refreshedSettings(dataset_, quantSettingsStorage_, &defaultScale_));
}

void OrraStudioState::toggleReliabilityItem(const std::string& name) {
    OrraQuantSettings settings = quantSettingsStorage_;
    QuantVariables::toggleReliabilityItem(settings, name);
    setQuantSettingsStorage(std::move(settings));
    setDirty(true);
    persistQuantSettingsIfNeeded();
}

vantrel::ItemMatrix OrraStudioState::reliabilityMatrix(const std::vector<vantrel::DataVariable>& variables) const {
    return QuantVariables::reliabilityMatrix(dataset_, variables);
}

std::optional<vantrel::ReliabilityResult> OrraStudioState::reliabilityResult() const {
    const OrraQuantSettings& settings = quantSettingsStorage_;
    QuantCache::ReliabilityKey key{datasetVersion_, {}, settings.reliabilityMissingDataRule, settings.scaleScoreMethod,
                                   settings.minimumItemCompletion};
    for (const auto& item : selectedReliabilityItems()) key.items.push_back(item.name);
    QuantCache& cache = quantCache();
    std::optional<vantrel::ReliabilityResult> result = cache.reliability.get(
        key, [&] { return QuantVariables::reliabilityResult(dataset_, settings); }, cache.runs.reliability);
    if (result) result->constructName = settings.constructName;
    return result;
}

std::optional<std::optional<vantrel::GroupComparisonAnalysisResult>>
OrraStudioState::groupComparisonResultOrStart(std::function<void()> ready) {
    const auto outcome = selectedOutcomeVariable();
    const auto group = selectedGroupVariable();
    if (!outcome || !group) return std::optional<vantrel::GroupComparisonAnalysisResult>{};
    QuantCache& cache = quantCache();
    QuantCache::VariableKey key{datasetVersion_, {outcome->name, group->name}};
    if (const auto* kept = cache.groupComparison.find(key)) return *kept;
    if (dataset_.rowCount() < kBackgroundAnalysisRows) return groupComparisonResult();

    const bool queued = static_cast<bool>(ready);
    if (queued) cache.waiting.push_back(std::move(ready));
    // One worker at a time; when it ends the waiting screens ask again and
    // start the one for their current choice.
    if (cache.worker) return std::nullopt;
    // The worker gets copies of the two columns and touches nothing of the
    // state; the result is posted back and kept on this thread. The cache
    // joins the worker before the state goes away.
    std::vector<std::string> groupValues = dataset_.values(group->name);
    std::vector<std::optional<double>> outcomeValues = dataset_.numericValues(outcome->name);
    // When no thread can start, the analysis runs here: slower, never a wait for nothing.
    try {
    cache.worker = std::make_unique<std::jthread>(vantrel::WorkerThread::start(
        [this, key, groupValues = std::move(groupValues), outcomeValues = std::move(outcomeValues)] {
            auto result = vantrel::GroupComparisonEngine::analyze(key.names[0], key.names[1], groupValues, outcomeValues,
                                                                  QuantVariables::kGroupComparisonMissingDataRule);
            QMetaObject::invokeMethod(
                this,
                [this, key, result = std::move(result)]() mutable {
                    finishGroupComparison(key.datasetVersion, key.names, std::move(result));
                },
                Qt::QueuedConnection);
        }));
    } catch (const vantrel::WorkerStartError&) {
        if (queued) cache.waiting.pop_back(); // the answer is here already
        return groupComparisonResult();
    }
    return std::nullopt;
}

bool OrraStudioState::isGroupComparisonRunning() const { return quantCache_ && quantCache_->worker; }

void OrraStudioState::finishGroupComparison(std::uint64_t datasetVersion, std::vector<std::string> names,
                                            std::optional<vantrel::GroupComparisonAnalysisResult> result) {
    QuantCache& cache = quantCache();
    cache.worker.reset(); // it has posted its last word: joining is immediate
    cache.groupComparison.keep({datasetVersion, std::move(names)}, std::move(result));
    ++cache.runs.groupComparison;
    std::vector<std::function<void()>> waiting;
    waiting.swap(cache.waiting);
    for (const auto& ready : waiting) ready();
}

std::optional<vantrel::GroupComparisonAnalysisResult> OrraStudioState::groupComparisonResult() const {
    const auto outcome = selectedOutcomeVariable();
    const auto group = selectedGroupVariable();
    if (!outcome || !group) return std::nullopt;
    QuantCache& cache = quantCache();
    return cache.groupComparison.get(
        {datasetVersion_, {outcome->name, group->name}},
        [&] { return QuantVariables::groupComparisonResult(dataset_, quantSettingsStorage_); },
        cache.runs.groupComparison);
}

} // namespace orra
