#pragma once

// The results the quantitative screens show, each kept with the inputs it was
// computed from. A result is reused while its key is equal; any change of the
// dataset (its version), the chosen variables or the options makes a new key
// and the next call computes afresh. The descriptives depend on the cells
// alone: they are kept per column against the version of the cells, which a
// change of roles leaves as it is. The analyses' results are kept shared and
// handed out as they are kept: a read copies nothing (a reliability of many
// items carries their whole inter-item matrix, a group comparison every valid
// value). Main thread only, like the state, except where a worker is named.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/QualAnswers.hpp"

#include "VantrelCore/stats/MissingDataAnalysis.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace orra {

// One kept value with the key it belongs to.
template <typename Key, typename Value> struct KeptResult {
    std::optional<Key> key;
    Value value{};

    const Value* find(const Key& wanted) const { return key && *key == wanted ? &value : nullptr; }
    void keep(Key k, Value v) {
        key = std::move(k);
        value = std::move(v);
    }

    // The kept value when the key matches, else compute() stored under the key.
    template <typename Compute> const Value& get(const Key& wanted, Compute&& compute, std::int64_t& runs) {
        if (!key || !(*key == wanted)) {
            value = compute();
            key = wanted;
            ++runs;
        }
        return value;
    }
};

// What the descriptives lack, or what a run made of it: the table rows of
// some columns, the figures of one, the grouped rows of a pair (variable,
// grouping), all of the cells at one version.
struct OrraStudioState::DescriptivesWork {
    std::uint64_t cellsVersion = 0;
    std::vector<std::string> rows;
    std::optional<std::string> figures;
    std::optional<std::pair<std::string, std::string>> grouped;
    bool empty() const { return rows.empty() && !figures && !grouped; }
};
struct OrraStudioState::DescriptivesMade {
    std::uint64_t cellsVersion = 0;
    std::vector<DescriptiveRow> rows; // labelled by column
    std::optional<std::pair<std::string, DescriptiveFigures>> figures;
    std::optional<std::pair<std::pair<std::string, std::string>, std::vector<DescriptiveRow>>> grouped;
};

struct OrraStudioState::QuantCache {
    struct VariableKey {
        std::uint64_t datasetVersion = 0;
        std::vector<std::string> names;
        std::size_t limit = 0;
        bool operator==(const VariableKey&) const = default;
    };
    struct ReliabilityKey {
        std::uint64_t datasetVersion = 0;
        std::vector<std::string> items;
        vantrel::ReliabilityMissingDataRule rule{};
        vantrel::ScaleScoreMethod method{};
        double minimumItemCompletion = 0;
        bool operator==(const ReliabilityKey&) const = default;
    };

    // The kept descriptives and the text columns' answers (by column), all
    // of the cells at cellsVersion.
    std::uint64_t cellsVersion = 0;
    std::map<std::string, DescriptiveRow, std::less<>> tableRows;
    std::map<std::string, DescriptiveFigures, std::less<>> figures;
    KeptResult<std::pair<std::string, std::string>, std::vector<DescriptiveRow>> grouped;
    std::map<std::size_t, QualAnswers::Rows> answers;
    // Empties what belongs to other cells.
    void followCells(std::uint64_t version) {
        if (version == cellsVersion) return;
        cellsVersion = version;
        tableRows.clear();
        figures.clear();
        grouped = {};
        answers.clear();
    }
    // Keeps what was made when it belongs to the kept cells.
    void keep(DescriptivesMade made);

    // The missing-data summary: the cells and the variables it covers.
    struct CellsKey {
        std::uint64_t cellsVersion = 0;
        std::vector<std::string> names;
        bool operator==(const CellsKey&) const = default;
    };
    KeptResult<CellsKey, std::shared_ptr<const vantrel::MissingDataSummary>> missingSummary;

    // Null: the analysis gave no result.
    KeptResult<VariableKey, std::shared_ptr<const vantrel::GroupComparisonAnalysisResult>> groupComparison;
    // Kept without the construct name in its key, as it only labels the
    // result (namedReliability below).
    KeptResult<ReliabilityKey, std::shared_ptr<vantrel::ReliabilityResult>> reliability;
    // The kept reliability under `constructName`: relabelled in place, or on a
    // copy while a reader still holds it under the name it read.
    std::shared_ptr<const vantrel::ReliabilityResult> namedReliability(const std::string& constructName) {
        std::shared_ptr<vantrel::ReliabilityResult>& kept = reliability.value;
        if (kept && kept->constructName != constructName) {
            if (kept.use_count() > 1) kept = std::make_shared<vantrel::ReliabilityResult>(*kept);
            kept->constructName = constructName;
        }
        return kept;
    }
    QuantAnalysisRuns runs;

    // A joint display's rows: what they were made from (the dataset, the two
    // columns, the themes as they were and the codings' revision).
    struct JointDisplayKey {
        std::uint64_t datasetVersion = 0;
        std::string groupVariableName;
        std::string outcomeVariableName;
        std::vector<vantrel::UUID> themeIDs;
        std::vector<OrraQualTheme> themes;
        std::uint64_t codingRevision = 0;
        bool operator==(const JointDisplayKey&) const = default;
    };
    KeptResult<JointDisplayKey, std::vector<OrraJointDisplayRow>> jointDisplayRows;

    // The coding list's filtered answers: of which variable, coded or not, at which codings' revision.
    struct AnswerFilterKey {
        std::uint64_t cellsVersion = 0;
        std::string variableName;
        bool coded = false;
        std::uint64_t codingRevision = 0;
        bool operator==(const AnswerFilterKey&) const = default;
    };
    KeptResult<AnswerFilterKey, QualAnswers::Rows> filteredAnswers;

    // An analysis running on a worker (one at a time of each kind) and the
    // screens waiting for a result.
    struct BackgroundRun {
        std::vector<std::function<void()>> waiting;
        std::unique_ptr<std::jthread> worker;
        // Joins the worker, which has posted its last word, and tells the waiting screens.
        void finish() {
            worker.reset();
            std::vector<std::function<void()>> told;
            told.swap(waiting);
            for (const auto& ready : told) ready();
        }
    };
    // The workers of the descriptives, the missing-data summary, the
    // reliability, the group comparison, the sample values, the answers and
    // the report's lines read the dataset's cells in place while holding cellReads
    // (the descriptives a column at a time); before the cells change, the
    // state asks them to stop and waits for the read in hand (stopReadingCells).
    std::mutex cellReads;
    // Declared last: destroyed first, the workers are joined while the rest is still there.
    BackgroundRun descriptivesRun;
    BackgroundRun groupComparisonRun;
    BackgroundRun missingSummaryRun;
    BackgroundRun reliabilityRun;
    // The Data Map's sample values (OrraStudioState::sampleValuesOrStart), a
    // read of the cells like the others.
    BackgroundRun sampleValuesRun;
    // The answers of the text columns (OrraStudioState::qualAnswersOrStart), another.
    BackgroundRun qualAnswersRun;
    // The report's descriptive lines (OrraStudioState::reportComposerInputOrStart), another.
    BackgroundRun reportLinesRun;
    // A joint display's rows (OrraStudioState::jointDisplayRowsOrStart), another.
    BackgroundRun jointDisplayRun;
    // The coding list's filter (OrraStudioState::qualFilteredAnswerRowsOrStart):
    // it reads no cell, only the answers kept and the codings' index.
    BackgroundRun qualFilterRun;
};

} // namespace orra
