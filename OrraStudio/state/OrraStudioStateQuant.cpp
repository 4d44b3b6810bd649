// The quantitative strand: the variable lists of the pickers, the stored
// selections and how they stay valid, the descriptives and the two analyses;
// and the other figures made from the cells on the same workers (Data
// Quality's missing-data summary, the Data Map's sample values, a joint
// display's rows).
// The lists are derived on each call; the figures are kept on their inputs
// (QuantAnalysisCache.hpp), so drawing a screen again, or a change elsewhere
// in the state, never reruns an analysis.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/NumberColumnReaders.hpp"
#include "OrraStudio/state/OrraQualCodingIndex.hpp"
#include "OrraStudio/state/OrraReportSnapshotBuilder.hpp"
#include "OrraStudio/state/PostToThread.hpp"
#include "OrraStudio/state/QuantAnalysisCache.hpp"
#include "OrraStudio/state/QuantVariables.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/dataset/RowGroups.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/support/TestProbe.hpp"
#include "project-model/integration/OrraJointDisplayBuilder.hpp"

#include <QMetaObject>

#include <mutex>
#include <set>
#include <stop_token>

namespace orra {

namespace {

using vantrel::DescriptiveStatistics;

// A row of finite values: an infinite value and a cell that is not a number
// are counted and left out, as the group comparison and the report do.
template <typename Values>
OrraStudioState::DescriptiveRow rowOf(std::string label, const Values& values, std::int64_t notNumbers) {
    const DescriptiveStatistics::FiniteValues finite = DescriptiveStatistics::finiteValues(values);
    OrraStudioState::DescriptiveRow row;
    row.label = std::move(label);
    row.n = static_cast<std::int64_t>(finite.values.size());
    row.infiniteN = finite.infinite;
    row.notNumberN = notNumbers;
    row.mean = DescriptiveStatistics::mean(finite.values);
    row.standardDeviation = DescriptiveStatistics::standardDeviation(finite.values, true);
    return row;
}

OrraStudioState::DescriptiveFigures figuresOf(const vantrel::NumberColumn& column, const std::string& name) {
    const auto summary = DescriptiveStatistics::summary(column, name, 0.95);
    OrraStudioState::DescriptiveFigures figures;
    figures.validN = summary.validN;
    figures.infiniteN = summary.infiniteN;
    figures.notNumbers = column.notNumbers.named();
    figures.mean = summary.mean;
    figures.median = summary.median;
    figures.standardDeviation = summary.standardDeviation;
    figures.minimum = summary.minimum;
    figures.maximum = summary.maximum;
    figures.skewness = summary.skewness;
    figures.confidenceIntervalLower = summary.confidenceIntervalLower;
    figures.confidenceIntervalUpper = summary.confidenceIntervalUpper;
    return figures;
}

// Makes the work from the dataset's cells, read in place a column at a time.
// A worker passes the lock it holds while it reads and its stop token: once a
// stop is asked for, it reads nothing more and makes nothing.
OrraStudioState::DescriptivesMade makeDescriptives(const vantrel::ImportedDataset& dataset,
                                                   const OrraStudioState::DescriptivesWork& work,
                                                   std::mutex* reads = nullptr, std::stop_token stop = {}) {
    const OrraStudioState::DescriptivesMade stopped{work.cellsVersion, {}, {}, {}};
    const auto read = [&](auto readColumn) {
        std::unique_lock<std::mutex> lock;
        if (reads) lock = std::unique_lock(*reads);
        return stop.stop_requested() ? decltype(readColumn()){} : readColumn();
    };
    const auto numbers = [&](const std::string& name) {
        return read([&] { return numberColumn(NumberColumnReader::descriptives, dataset, name, stop); });
    };

    OrraStudioState::DescriptivesMade made{work.cellsVersion, {}, {}, {}};
    for (const std::string& name : work.rows) {
        const auto column = numbers(name);
        if (stop.stop_requested()) return stopped;
        made.rows.push_back(rowOf(name, column.values, column.notNumbers.count));
        if (work.figures == name && !made.figures) made.figures = {name, figuresOf(column, name)};
    }
    if (work.figures && !made.figures) {
        const auto column = numbers(*work.figures);
        if (stop.stop_requested()) return stopped;
        made.figures = {*work.figures, figuresOf(column, *work.figures)};
    }
    if (work.grouped) {
        const auto& [variable, grouping] = *work.grouped;
        const auto labels = read([&] { return dataset.values(grouping, stop); });
        const auto column = numbers(variable);
        if (stop.stop_requested()) return stopped;
        const vantrel::RowGroups groups = vantrel::RowGroups::of(labels);
        const auto values = groups.valuesByGroup(column.values);
        const auto notNumbersIn = [&](std::int32_t group) {
            return column.notNumbers.countWhere([&](std::size_t row) {
                return row < groups.groupOfRow.size() && groups.groupOfRow[row] == group;
            });
        };
        // Every group, one without a value of the variable with n = 0, then
        // the rows without a group: the card names what a grouped figure leaves out.
        std::vector<OrraStudioState::DescriptiveRow> rows;
        rows.reserve(groups.labels.size() + 1);
        for (std::size_t group : groups.displayOrder())
            rows.push_back(rowOf(groups.labels[group], values[group], notNumbersIn(static_cast<std::int32_t>(group))));
        if (groups.rowsWithoutGroup() > 0)
            rows.push_back(rowOf(vantrel::RowGroups::withoutGroupLabel(grouping), groups.valuesWithoutGroup(column.values),
                                 notNumbersIn(vantrel::RowGroups::kNoGroup)));
        made.grouped = {*work.grouped, std::move(rows)};
    }
    return made;
}

vantrel::TestProbe<std::string_view, std::string_view>& analysisWorkerProbe() {
    static vantrel::TestProbe<std::string_view, std::string_view> probe;
    return probe;
}

// Starts the worker of a background run (one of QuantCache's): `work(stop)`
// on it, what it made posted back to `keep` on the owner's thread. False when
// no thread can start. `analysis` names it to the test probe.
template <typename Run, typename Work, typename Keep>
bool startOnWorker(QObject* owner, Run& run, std::string_view analysis, Work work, Keep keep) {
    try {
        run.worker = std::make_unique<std::jthread>(vantrel::WorkerThread::start(
            [owner, analysis, work = std::move(work), keep = std::move(keep)](std::stop_token stop) mutable {
                analysisWorkerProbe()(analysis, "start");
                auto made = work(stop);
                analysisWorkerProbe()(analysis, "made");
                postToThreadOf(
                    owner, [keep = std::move(keep), made = std::move(made)]() mutable { keep(std::move(made)); });
            }));
    } catch (const vantrel::WorkerStartError&) {
        return false;
    }
    return true;
}

// A figure a screen waits for: `ready` joins the run's waiting screens, and
// its worker starts unless one runs (one at a time; when it ends, the waiting
// screens ask again and start the one for what is still missing). True when
// the screen is to wait; false when no thread could start (nothing is left
// waiting): the caller makes the figure itself, slower, never a wait for nothing.
template <typename Run, typename Work, typename Keep>
bool waitForWorker(QObject* owner, Run& run, std::string_view analysis, std::function<void()> ready, Work work,
                   Keep keep) {
    const bool queued = static_cast<bool>(ready);
    if (queued) run.waiting.push_back(std::move(ready));
    if (run.worker || startOnWorker(owner, run, analysis, std::move(work), std::move(keep))) return true;
    if (queued) run.waiting.pop_back();
    return false;
}

} // namespace

void OrraStudioState::setAnalysisWorkerProbeForTesting(
    std::function<void(std::string_view analysis, std::string_view step)> probe) {
    analysisWorkerProbe().set(std::move(probe));
}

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

bool OrraStudioState::cellsFitHere(std::size_t columns) const {
    const std::size_t rows = dataset_->rowCount();
    return rows < kBackgroundAnalysisRows && rows * columns < kBackgroundAnalysisCells;
}

OrraStudioState::DescriptivesWork OrraStudioState::missingDescriptives(std::size_t limit, bool figures,
                                                                      bool grouped) const {
    QuantCache& cache = quantCache();
    cache.followCells(datasetCellsVersion_);
    DescriptivesWork work{datasetCellsVersion_, {}, {}, {}};
    if (limit > 0) {
        const auto variables = descriptiveNumericVariables();
        for (std::size_t i = 0; i < variables.size() && i < limit; ++i)
            if (!cache.tableRows.contains(variables[i].name)) work.rows.push_back(variables[i].name);
    }
    const auto variable = selectedDescriptiveVariable();
    if (!variable) return work;
    if (figures && !cache.figures.contains(variable->name)) work.figures = variable->name;
    const auto grouping = grouped ? selectedDescriptiveGroupingVariable() : std::nullopt;
    if (grouping && !cache.grouped.find({variable->name, grouping->name}))
        work.grouped = std::pair{variable->name, grouping->name};
    return work;
}

void OrraStudioState::QuantCache::keep(DescriptivesMade made) {
    if (made.cellsVersion != cellsVersion) return;
    for (auto& row : made.rows) {
        std::string name = row.label;
        tableRows.insert_or_assign(std::move(name), std::move(row));
        ++runs.tableColumns;
    }
    if (!made.rows.empty()) ++runs.table;
    if (made.figures) {
        figures.insert_or_assign(std::move(made.figures->first), made.figures->second);
        ++runs.descriptives;
    }
    if (made.grouped) {
        grouped.keep(std::move(made.grouped->first), std::move(made.grouped->second));
        ++runs.grouped;
    }
}

void OrraStudioState::makeDescriptivesHere(const DescriptivesWork& work) const {
    if (!work.empty()) quantCache().keep(makeDescriptives(*dataset_, work));
}

std::optional<OrraStudioState::DescriptiveFigures> OrraStudioState::descriptiveFigures() const {
    const auto variable = selectedDescriptiveVariable();
    if (!variable) return std::nullopt;
    makeDescriptivesHere(missingDescriptives(0, true, false));
    return quantCache().figures.at(variable->name);
}

std::vector<OrraStudioState::DescriptiveRow> OrraStudioState::groupedDescriptives() const {
    const auto variable = selectedDescriptiveVariable();
    const auto grouping = selectedDescriptiveGroupingVariable();
    if (!variable || !grouping) return {};
    makeDescriptivesHere(missingDescriptives(0, false, true));
    return *quantCache().grouped.find({variable->name, grouping->name});
}

std::vector<OrraStudioState::DescriptiveRow> OrraStudioState::descriptiveTableRows(std::size_t limit) const {
    makeDescriptivesHere(missingDescriptives(limit, false, false));
    const auto variables = descriptiveNumericVariables();
    std::vector<DescriptiveRow> rows;
    for (std::size_t i = 0; i < variables.size() && i < limit; ++i) rows.push_back(quantCache().tableRows.at(variables[i].name));
    return rows;
}

std::optional<OrraStudioState::Descriptives> OrraStudioState::descriptivesOrStart(std::size_t limit,
                                                                                 std::function<void()> ready) {
    const DescriptivesWork work = missingDescriptives(limit, true, true);
    const auto kept = [&] { return Descriptives{descriptiveFigures(), groupedDescriptives(), descriptiveTableRows(limit)}; };
    if (work.empty()) return kept();
    if (cellsFitHere(work.rows.size() + (work.figures ? 1 : 0) + (work.grouped ? 2 : 0))) {
        makeDescriptivesHere(work);
        return kept();
    }

    QuantCache& cache = quantCache();
    QuantCache::BackgroundRun& run = cache.descriptivesRun;
    const bool queued = static_cast<bool>(ready);
    if (queued) run.waiting.push_back(std::move(ready));
    // One worker at a time; when it ends the waiting screens ask again and
    // start the one for what is still missing.
    if (run.worker) return std::nullopt;
    // The worker reads the cells in place (the state stops it before they
    // change) and touches nothing else of the state; what it made is posted
    // back and kept on this thread.
    try {
        run.worker = std::make_unique<std::jthread>(vantrel::WorkerThread::start(
            [this, work, dataset = dataset_.get(), reads = &cache.cellReads](std::stop_token stop) {
                DescriptivesMade made = makeDescriptives(*dataset, work, reads, stop);
                postToThreadOf(
                    this, [this, made = std::move(made)]() mutable { finishDescriptives(std::move(made)); });
            }));
    } catch (const vantrel::WorkerStartError&) {
        // No thread can start: made here, slower, never a wait for nothing.
        if (queued) run.waiting.pop_back();
        makeDescriptivesHere(work);
        return kept();
    }
    return std::nullopt;
}

bool OrraStudioState::isDescriptivesRunning() const { return quantCache_ && quantCache_->descriptivesRun.worker; }

void OrraStudioState::finishDescriptives(DescriptivesMade made) {
    QuantCache& cache = quantCache();
    cache.followCells(datasetCellsVersion_);
    cache.keep(std::move(made));
    cache.descriptivesRun.finish();
}

void OrraStudioState::stopReadingCells() {
    if (!quantCache_) return;
    bool reading = false;
    for (QuantCache::BackgroundRun* run :
         {&quantCache_->descriptivesRun, &quantCache_->groupComparisonRun, &quantCache_->missingSummaryRun,
          &quantCache_->reliabilityRun, &quantCache_->sampleValuesRun, &quantCache_->qualAnswersRun,
          &quantCache_->reportLinesRun, &quantCache_->jointDisplayRun}) {
        if (!run->worker) continue;
        run->worker->request_stop();
        reading = true;
    }
    if (reading) std::lock_guard wait(quantCache_->cellReads);
}

std::shared_ptr<const vantrel::MissingDataSummary> OrraStudioState::missingSummary() const {
    QuantCache& cache = quantCache();
    std::vector<std::string> names = VariableRoles::missingSummaryNames(*dataset_);
    return cache.missingSummary.get(
        {datasetCellsVersion_, names},
        [&] { return std::make_shared<const vantrel::MissingDataSummary>(VariableRoles::missingSummary(*dataset_, names)); },
        cache.runs.missingSummary);
}

std::shared_ptr<const vantrel::MissingDataSummary>
OrraStudioState::missingSummaryOrStart(std::function<void()> ready) {
    QuantCache& cache = quantCache();
    QuantCache::CellsKey key{datasetCellsVersion_, VariableRoles::missingSummaryNames(*dataset_)};
    if (const auto* kept = cache.missingSummary.find(key)) return *kept;
    if (cellsFitHere(key.names.size())) return missingSummary();

    // The worker reads the columns where they lie (the state stops it before
    // the cells change), then works on its copies; a stopped read is dropped.
    const bool waits = waitForWorker(
        this, cache.missingSummaryRun, "missing summary", std::move(ready),
        [key, dataset = dataset_, reads = &cache.cellReads](
            std::stop_token stop) -> std::shared_ptr<const vantrel::MissingDataSummary> {
            VariableRoles::MissingSummaryColumns columns;
            {
                std::lock_guard lock(*reads);
                if (stop.stop_requested()) return nullptr;
                columns = VariableRoles::missingSummaryColumns(*dataset, key.names, stop);
            }
            if (stop.stop_requested()) return nullptr;
            return std::make_shared<const vantrel::MissingDataSummary>(VariableRoles::missingSummary(columns, key.names));
        },
        [this, key](std::shared_ptr<const vantrel::MissingDataSummary> made) {
            QuantCache& cache = quantCache();
            // Figures of cells that went are dropped: they would only push out those of the cells here.
            if (made && key.cellsVersion == datasetCellsVersion_) {
                cache.missingSummary.keep(key, std::move(made));
                ++cache.runs.missingSummary;
            }
            cache.missingSummaryRun.finish();
        });
    return waits ? nullptr : missingSummary();
}

bool OrraStudioState::isMissingSummaryRunning() const { return quantCache_ && quantCache_->missingSummaryRun.worker; }

bool OrraStudioState::sampleValuesMade(bool evenLarge) const {
    if (sampleValuesCells_ == datasetCellsVersion_ && sampleValues_.size() == dataset_->headers.size()) return true;
    // A column is read no further than its first value, the columns side by
    // side: what can grow past a moment is the cells of sparse columns, read
    // to their last row (a wide table of mostly missing cells).
    if (!evenLarge && !cellsFitHere(dataset_->headers.size())) return false;
    sampleValues_ = VariableRoles::sampleValues(*dataset_);
    sampleValuesCells_ = datasetCellsVersion_;
    return true;
}

std::string OrraStudioState::sampleValue(const vantrel::DataVariable& variable) const {
    // The Data Map asks at every paint of a row: it reads a kept text, and
    // walks the cells here only for a small table.
    if (!sampleValuesMade(false)) return {};
    const std::optional<std::size_t> column = dataset_->columnIndex(variable.name);
    return column ? sampleValues_[*column] : std::string(VariableRoles::kNoSampleValue);
}

bool OrraStudioState::sampleValuesOrStart(std::function<void()> ready) {
    if (sampleValuesMade(false)) return true;
    QuantCache& cache = quantCache();
    // A sparse column is read to its last row: on a worker, which reads the
    // cells where they lie (the state stops it before they change); a stopped
    // read is dropped, and so are the values of cells that went.
    const bool waits = waitForWorker(
        this, cache.sampleValuesRun, "sample values", std::move(ready),
        [version = datasetCellsVersion_, dataset = dataset_, reads = &cache.cellReads](
            std::stop_token stop) -> std::optional<std::pair<std::uint64_t, std::vector<std::string>>> {
            std::lock_guard lock(*reads);
            if (stop.stop_requested()) return std::nullopt;
            std::vector<std::string> values = VariableRoles::sampleValues(*dataset, stop);
            if (stop.stop_requested()) return std::nullopt;
            return std::pair{version, std::move(values)};
        },
        [this](std::optional<std::pair<std::uint64_t, std::vector<std::string>>> made) {
            if (made && made->first == datasetCellsVersion_ && made->second.size() == dataset_->headers.size()) {
                sampleValues_ = std::move(made->second);
                sampleValuesCells_ = made->first;
            }
            quantCache().sampleValuesRun.finish();
        });
    return !waits && sampleValuesMade(true);
}

bool OrraStudioState::isSampleValuesRunning() const { return quantCache_ && quantCache_->sampleValuesRun.worker; }

void OrraStudioState::readQualAnswersHere(const std::vector<std::size_t>& columns) const {
    QuantCache& cache = quantCache();
    cache.followCells(datasetCellsVersion_);
    std::vector<std::size_t> missing;
    for (std::size_t column : columns)
        if (!cache.answers.contains(column)) missing.push_back(column);
    if (missing.empty()) return;
    cache.answers.merge(QualAnswers::answerRows(*dataset_, missing));
}

bool OrraStudioState::qualAnswersOrStart(std::function<void()> ready) {
    QuantCache& cache = quantCache();
    cache.followCells(datasetCellsVersion_);
    std::vector<std::size_t> missing;
    for (std::size_t column : QualAnswers::textColumns(*dataset_))
        if (!cache.answers.contains(column)) missing.push_back(column);
    if (missing.empty()) return true;
    if (cellsFitHere(missing.size())) {
        readQualAnswersHere(missing);
        return true;
    }
    // The worker reads the columns where they lie (the state stops it before
    // the cells change); a stopped read is dropped, and so are the answers of cells that went.
    const bool waits = waitForWorker(
        this, cache.qualAnswersRun, "answers", std::move(ready),
        [version = datasetCellsVersion_, missing, dataset = dataset_, reads = &cache.cellReads](
            std::stop_token stop) -> std::optional<std::pair<std::uint64_t, std::map<std::size_t, QualAnswers::Rows>>> {
            std::lock_guard lock(*reads);
            if (stop.stop_requested()) return std::nullopt;
            auto answers = QualAnswers::answerRows(*dataset, missing, stop);
            if (stop.stop_requested()) return std::nullopt;
            return std::pair{version, std::move(answers)};
        },
        [this](std::optional<std::pair<std::uint64_t, std::map<std::size_t, QualAnswers::Rows>>> made) {
            QuantCache& cache = quantCache();
            cache.followCells(datasetCellsVersion_);
            if (made && made->first == datasetCellsVersion_) cache.answers.merge(made->second);
            cache.qualAnswersRun.finish();
        });
    if (waits) return false;
    readQualAnswersHere(missing);
    return true;
}

bool OrraStudioState::isQualAnswersRunning() const { return quantCache_ && quantCache_->qualAnswersRun.worker; }

std::shared_ptr<const std::vector<std::int64_t>>
OrraStudioState::qualFilteredAnswerRowsOrStart(const std::string& variableName, bool coded,
                                               std::function<void()> ready) {
    const auto column = dataset_->columnIndex(variableName);
    QuantCache& cache = quantCache();
    cache.followCells(datasetCellsVersion_);
    if (!column || !cache.answers.contains(*column)) return nullptr;
    QualAnswers::Rows answers = cache.answers.at(*column);
    QuantCache::AnswerFilterKey key{datasetCellsVersion_, variableName, coded, qualCodingRevision_};
    if (const auto* kept = cache.filteredAnswers.find(key)) return *kept;
    qualCodingIndex();
    const auto filter = [](const std::vector<std::int64_t>& answers, const QualCodingIndex& index,
                           const std::string& variableName, bool coded, std::stop_token stop) {
        auto kept = std::make_shared<std::vector<std::int64_t>>();
        OrraQualResponseRef response{0, variableName}; // the name copied once, not per answer
        for (std::size_t at = 0; at < answers.size(); ++at) {
            if (at % 65536 == 0 && stop.stop_requested()) return std::shared_ptr<std::vector<std::int64_t>>();
            response.rowIndex = answers[at];
            if (index.hasApplications(response) == coded) kept->push_back(answers[at]);
        }
        return kept;
    };
    if (answers->size() >= kBackgroundAnalysisRows) {
        // The worker reads the answers kept and the index as they are now; an
        // edit of the codings meanwhile goes on a copy of the index
        // (qualCodingIndexForEdit), and what it made is then kept for the
        // revision it was made at, which no one asks for again.
        const bool waits = waitForWorker(
            this, cache.qualFilterRun, "answer filter", std::move(ready),
            [key, answers, index = std::shared_ptr<const QualCodingIndex>(qualCodingIndex_),
             filter](std::stop_token stop) -> std::optional<std::pair<QuantCache::AnswerFilterKey, QualAnswers::Rows>> {
                auto rows = filter(*answers, *index, key.variableName, key.coded, stop);
                if (!rows) return std::nullopt;
                return std::pair{key, QualAnswers::Rows(std::move(rows))};
            },
            [this](std::optional<std::pair<QuantCache::AnswerFilterKey, QualAnswers::Rows>> made) {
                QuantCache& cache = quantCache();
                if (made && made->first.cellsVersion == datasetCellsVersion_)
                    cache.filteredAnswers.keep(std::move(made->first), std::move(made->second));
                cache.qualFilterRun.finish();
            });
        if (waits) return nullptr;
    }
    // Here: few answers, or no thread could start (slower, never a wait for nothing).
    QualAnswers::Rows rows = filter(*answers, *qualCodingIndex_, variableName, coded, {});
    cache.filteredAnswers.keep(std::move(key), rows);
    return rows;
}

bool OrraStudioState::isQualFilterRunning() const { return quantCache_ && quantCache_->qualFilterRun.worker; }

std::optional<OrraReportQuantSnapshot> OrraStudioState::reportQuantSnapshotOrStart(const std::function<void()>& ready) {
    bool missing = false;
    ReportDescriptiveLines key = reportDescriptiveLinesKey();
    const bool linesKept = [&] {
        if (!reportDescriptiveLines_) return false;
        ReportDescriptiveLines kept = *reportDescriptiveLines_;
        kept.lines.clear();
        return kept == key;
    }();
    if (!linesKept && (!key.variableName || cellsFitHere(key.groupName ? 2 : 1))) {
        keepReportLinesHere();
    } else if (!linesKept) {
        // The worker reads the two columns where they lie (the state stops it
        // before the cells change); a stopped read is dropped, and so are the
        // lines of a dataset that went.
        missing = waitForWorker(
            this, quantCache().reportLinesRun, "report lines", ready,
            [key, dataset = dataset_, reads = &quantCache().cellReads](
                std::stop_token stop) -> std::optional<ReportDescriptiveLines> {
                vantrel::NumberColumn numbers;
                std::vector<std::string> groupCells;
                {
                    std::lock_guard lock(*reads);
                    if (stop.stop_requested()) return std::nullopt;
                    numbers = numberColumn(NumberColumnReader::reportDescriptiveLines, *dataset, *key.variableName, stop);
                    if (key.groupName) groupCells = dataset->values(*key.groupName, stop);
                }
                if (stop.stop_requested()) return std::nullopt;
                ReportDescriptiveLines made = key;
                made.lines =
                    OrraReportSnapshotBuilder::descriptiveLines(*key.variableName, numbers, key.groupName, groupCells);
                return made;
            },
            [this](std::optional<ReportDescriptiveLines> made) {
                if (made && made->datasetVersion == datasetVersion_) reportDescriptiveLines_ = std::move(made);
                quantCache().reportLinesRun.finish();
            });
        if (!missing) keepReportLinesHere();
    }
    const OrraQuantSettings& settings = quantSettingsStorage_;
    if (settings.reliabilityItemsChosen || designLists(OrraPipelineStepID::buildMeasures))
        missing |= !reliabilityResultOrStart(ready).has_value();
    if (settings.groupComparisonChosen || designLists(OrraPipelineStepID::quantInferential))
        missing |= !groupComparisonResultOrStart(ready).has_value();
    if (missing) return std::nullopt;
    // Every figure is kept: the snapshot reads no cell.
    return reportQuantSnapshot();
}

bool OrraStudioState::isReportLinesRunning() const { return quantCache_ && quantCache_->reportLinesRun.worker; }

std::optional<std::vector<OrraJointDisplayRow>>
OrraStudioState::jointDisplayRowsOrStart(const std::string& groupVariableName, const std::string& outcomeVariableName,
                                         const std::vector<vantrel::UUID>& themeIDs, std::function<void()> ready) {
    QuantCache& cache = quantCache();
    QuantCache::JointDisplayKey key{datasetVersion_, groupVariableName, outcomeVariableName, themeIDs, {},
                                    qualCodingRevision_};
    for (const OrraQualTheme& theme : qualWorkspaceStorage_.themes)
        if (std::ranges::find(themeIDs, theme.id) != themeIDs.end()) key.themes.push_back(theme);
    if (const auto* kept = cache.jointDisplayRows.find(key)) return *kept;
    // The codings the rows count: those of the themes' codes (none without a theme).
    std::vector<OrraQualCodeApplication> applications;
    if (!key.themes.empty()) {
        std::set<vantrel::UUID> codes;
        for (const OrraQualTheme& theme : key.themes) codes.insert(theme.codeIDs.begin(), theme.codeIDs.end());
        for (const OrraQualCodeApplication& application : qualWorkspaceStorage_.applications)
            if (codes.contains(application.codeID)) applications.push_back(application);
    }
    const auto make = [](const vantrel::ImportedDataset& dataset, const QuantCache::JointDisplayKey& key,
                         const std::vector<OrraQualCodeApplication>& applications, std::stop_token stop,
                         std::mutex* reads) -> std::optional<std::vector<OrraJointDisplayRow>> {
        std::vector<std::string> groupValues;
        vantrel::NumberColumn outcome;
        {
            std::unique_lock<std::mutex> lock;
            if (reads) lock = std::unique_lock(*reads);
            if (stop.stop_requested()) return std::nullopt;
            groupValues = dataset.values(key.groupVariableName, stop);
            outcome = numberColumn(NumberColumnReader::jointDisplay, dataset, key.outcomeVariableName, stop);
        }
        if (stop.stop_requested()) return std::nullopt;
        return OrraJointDisplayBuilder::buildRows({}, groupValues, outcome, key.themeIDs, key.themes, applications);
    };
    if (!cellsFitHere(2)) {
        // The worker reads the two columns where they lie (the state stops it
        // before the cells change); a stopped read is dropped, and so are the
        // rows of cells that went.
        const bool waits = waitForWorker(
            this, cache.jointDisplayRun, "joint display", std::move(ready),
            [key, applications = std::move(applications), dataset = dataset_, reads = &cache.cellReads,
             make](std::stop_token stop) mutable
                -> std::optional<std::pair<QuantCache::JointDisplayKey, std::vector<OrraJointDisplayRow>>> {
                auto rows = make(*dataset, key, applications, stop, reads);
                if (!rows) return std::nullopt;
                return std::pair{std::move(key), std::move(*rows)};
            },
            [this](std::optional<std::pair<QuantCache::JointDisplayKey, std::vector<OrraJointDisplayRow>>> made) {
                QuantCache& cache = quantCache();
                if (made && made->first.datasetVersion == datasetVersion_)
                    cache.jointDisplayRows.keep(std::move(made->first), std::move(made->second));
                cache.jointDisplayRun.finish();
            });
        if (waits) return std::nullopt;
    }
    // Here: the cells fit, or no thread could start (slower, never a wait for nothing).
    auto rows = make(*dataset_, key, applications, {}, nullptr);
    cache.jointDisplayRows.keep(std::move(key), *rows);
    return rows;
}

bool OrraStudioState::isJointDisplayRunning() const { return quantCache_ && quantCache_->jointDisplayRun.worker; }

std::vector<vantrel::DataVariable> OrraStudioState::descriptiveNumericVariables() const {
    return QuantVariables::descriptiveNumericVariables(*dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::groupingVariables() const {
    return QuantVariables::groupingVariables(*dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::outcomeVariables() const {
    return QuantVariables::outcomeVariables(*dataset_);
}

std::vector<vantrel::DataVariable> OrraStudioState::reliabilityCandidates() const {
    return QuantVariables::reliabilityCandidates(*dataset_);
}

std::string OrraStudioState::unreadColumnsSentence(NumberColumnReader reader) const {
    return orra::unreadColumnsSentence(reader, *dataset_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedDescriptiveVariable() const {
    return QuantVariables::selectedDescriptiveVariable(*dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedDescriptiveGroupingVariable() const {
    return QuantVariables::selectedDescriptiveGroupingVariable(*dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedOutcomeVariable() const {
    return QuantVariables::selectedOutcomeVariable(*dataset_, quantSettingsStorage_);
}

std::optional<vantrel::DataVariable> OrraStudioState::selectedGroupVariable() const {
    return QuantVariables::selectedGroupVariable(*dataset_, quantSettingsStorage_);
}

std::vector<vantrel::DataVariable> OrraStudioState::selectedReliabilityItems() const {
    return QuantVariables::selectedReliabilityItems(*dataset_, quantSettingsStorage_);
}

bool OrraStudioState::refreshQuantDefaults() {
    // Without the project's dataset (missing, unreadable, set aside) the
    // choices name variables that are not here: they are kept until it returns.
    if (!datasetAvailable_) return false;
    OrraQuantSettings refreshed = QuantVariables::refreshedSettings(*dataset_, quantSettingsStorage_, &defaultScale_);
    const bool changed = refreshed != quantSettingsStorage_;
    // Stored back always; the change signal fires only when something changed.
    setQuantSettingsStorage(std::move(refreshed));
    return changed;
}

void OrraStudioState::toggleReliabilityItem(const std::string& name) {
    OrraQuantSettings settings = quantSettingsStorage_;
    QuantVariables::toggleReliabilityItem(settings, name);
    setQuantSettingsStorage(std::move(settings));
    setDirty(true);
    persistQuantSettingsIfNeeded();
}

vantrel::ItemMatrix OrraStudioState::reliabilityMatrix(const std::vector<vantrel::DataVariable>& variables) const {
    return QuantVariables::reliabilityMatrix(*dataset_, variables);
}

std::shared_ptr<const vantrel::ReliabilityResult> OrraStudioState::reliabilityResult() const {
    const OrraQuantSettings& settings = quantSettingsStorage_;
    QuantCache::ReliabilityKey key{datasetVersion_, {}, settings.reliabilityMissingDataRule, settings.scaleScoreMethod,
                                   settings.minimumItemCompletion};
    for (const auto& item : selectedReliabilityItems()) key.items.push_back(item.name);
    QuantCache& cache = quantCache();
    cache.reliability.get(
        key,
        [&]() -> std::shared_ptr<vantrel::ReliabilityResult> {
            auto result = QuantVariables::reliabilityResult(*dataset_, settings);
            return result ? std::make_shared<vantrel::ReliabilityResult>(std::move(*result)) : nullptr;
        },
        cache.runs.reliability);
    return cache.namedReliability(settings.constructName);
}

std::optional<std::shared_ptr<const vantrel::ReliabilityResult>>
OrraStudioState::reliabilityResultOrStart(std::function<void()> ready) {
    const OrraQuantSettings& settings = quantSettingsStorage_;
    std::vector<vantrel::DataVariable> items = selectedReliabilityItems();
    QuantCache::ReliabilityKey key{datasetVersion_, {}, settings.reliabilityMissingDataRule, settings.scaleScoreMethod,
                                   settings.minimumItemCompletion};
    for (const auto& item : items) key.items.push_back(item.name);
    QuantCache& cache = quantCache();
    if (cache.reliability.find(key)) return cache.namedReliability(settings.constructName);
    if (items.size() < 2 || (cellsFitHere(items.size()) && items.size() < kBackgroundReliabilityItems))
        return reliabilityResult();

    // The worker reads the items' cells where they lie (the state stops it
    // before they change) and analyses its copy; a stopped read is dropped.
    const bool waits = waitForWorker(
        this, cache.reliabilityRun, "reliability", std::move(ready),
        [key, items = std::move(items), dataset = dataset_, reads = &cache.cellReads](
            std::stop_token stop) -> std::optional<std::shared_ptr<vantrel::ReliabilityResult>> {
            vantrel::ItemMatrix matrix;
            std::vector<vantrel::NotNumbers> notNumbers;
            {
                std::lock_guard lock(*reads);
                if (stop.stop_requested()) return std::nullopt;
                matrix = QuantVariables::reliabilityMatrix(*dataset, items, stop, &notNumbers);
            }
            if (stop.stop_requested()) return std::nullopt;
            auto result = std::make_shared<vantrel::ReliabilityResult>(vantrel::ReliabilityAnalyzer::analyze(
                {}, key.items, matrix, key.rule, key.method, key.minimumItemCompletion));
            vantrel::ReliabilityAnalyzer::nameNotNumbers(*result, notNumbers);
            return result;
        },
        [this, key](std::optional<std::shared_ptr<vantrel::ReliabilityResult>> made) {
            QuantCache& cache = quantCache();
            if (made && key.datasetVersion == datasetVersion_) {
                cache.reliability.keep(key, std::move(*made));
                ++cache.runs.reliability;
            }
            cache.reliabilityRun.finish();
        });
    if (waits) return std::nullopt;
    return reliabilityResult();
}

bool OrraStudioState::isReliabilityRunning() const { return quantCache_ && quantCache_->reliabilityRun.worker; }

std::optional<std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>>
OrraStudioState::groupComparisonResultOrStart(std::function<void()> ready) {
    const auto outcome = selectedOutcomeVariable();
    const auto group = selectedGroupVariable();
    if (!outcome || !group) return std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>();
    QuantCache& cache = quantCache();
    QuantCache::VariableKey key{datasetVersion_, {outcome->name, group->name}};
    if (const auto* kept = cache.groupComparison.find(key)) return *kept;
    if (cellsFitHere(2)) return groupComparisonResult();

    // The worker reads the two columns where they lie (the state stops it
    // before the cells change) and analyses its copies; it touches nothing
    // else of the state, and a stopped read is dropped. The result is posted
    // back and kept on this thread. The cache joins the worker before the
    // state goes away.
    const bool waits = waitForWorker(
        this, cache.groupComparisonRun, "group comparison", std::move(ready),
        [key, dataset = dataset_, reads = &cache.cellReads](
            std::stop_token stop) -> std::optional<std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>> {
            QuantVariables::ComparisonCells cells;
            {
                std::lock_guard lock(*reads);
                if (stop.stop_requested()) return std::nullopt;
                cells = QuantVariables::comparisonCells(*dataset, key.names[0], key.names[1], stop);
            }
            if (stop.stop_requested()) return std::nullopt;
            auto analysed = QuantVariables::compared(key.names[0], key.names[1], cells);
            if (!analysed) return std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>();
            return std::make_shared<const vantrel::GroupComparisonAnalysisResult>(std::move(*analysed));
        },
        [this, key](std::optional<std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>> made) {
            if (made) {
                finishGroupComparison(key.datasetVersion, key.names, std::move(*made));
            } else {
                quantCache().groupComparisonRun.finish();
            }
        });
    if (waits) return std::nullopt;
    return groupComparisonResult();
}

bool OrraStudioState::isGroupComparisonRunning() const { return quantCache_ && quantCache_->groupComparisonRun.worker; }

void OrraStudioState::finishGroupComparison(std::uint64_t datasetVersion, std::vector<std::string> names,
                                            std::shared_ptr<const vantrel::GroupComparisonAnalysisResult> result) {
    QuantCache& cache = quantCache();
    // A result of a dataset that went is dropped: it would only push out the one of the dataset here.
    if (datasetVersion == datasetVersion_) {
        cache.groupComparison.keep({datasetVersion, std::move(names)}, std::move(result));
        ++cache.runs.groupComparison;
    }
    cache.groupComparisonRun.finish();
}

std::shared_ptr<const vantrel::GroupComparisonAnalysisResult> OrraStudioState::groupComparisonResult() const {
    const auto outcome = selectedOutcomeVariable();
    const auto group = selectedGroupVariable();
    if (!outcome || !group) return nullptr;
    QuantCache& cache = quantCache();
    return cache.groupComparison.get(
        {datasetVersion_, {outcome->name, group->name}},
        [&]() -> std::shared_ptr<const vantrel::GroupComparisonAnalysisResult> {
            auto result = QuantVariables::groupComparisonResult(*dataset_, quantSettingsStorage_);
            return result ? std::make_shared<const vantrel::GroupComparisonAnalysisResult>(std::move(*result)) : nullptr;
        },
        cache.runs.groupComparison);
}

} // namespace orra
