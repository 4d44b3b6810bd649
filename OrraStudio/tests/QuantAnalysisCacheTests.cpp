// The quantitative figures the state keeps on their inputs: a repeated call or
// a change elsewhere in the state never reruns an analysis, while every
// change of the dataset, the chosen variables or the options gives figures
// equal to a fresh computation.

#include "AnalysisWorkerGate.hpp"
#include "QuantFixture.hpp"
#include "StateTestSupport.hpp"

#include "OrraStudio/state/QuantVariables.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "testing/LargeQuantTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orra {
namespace quant_analysis_cache_tests {

namespace {

using vantrel::VariableKind;

// Looked up first: a role change replaces the variables being walked.
vantrel::UUID variableID(const OrraStudioState& state, std::string_view name) {
    for (const auto& v : state.dataset().variables)
        if (v.name == name) return v.id;
    ADD_FAILURE() << "no variable " << name;
    return {};
}

// Holds every analysis worker at its start until the test opens the gate,
// and counts on each worker's thread the table rows it reads from its start
// to its end, by analysis (-1 while it runs). Whatever the verdict, a held
// worker goes on and the probe goes before what it names.
class AnalysisStartsHeld {
public:
    AnalysisStartsHeld() {
        gate_.close();
        OrraStudioState::setAnalysisWorkerProbeForTesting([this](std::string_view analysis, std::string_view step) {
            thread_local std::optional<vantrel::TableReads> reads;
            if (step == "start") {
                {
                    const std::lock_guard lock(mutex_);
                    rows_[std::string(analysis)] = -1;
                }
                reads.emplace();
                gate_.pass();
                return;
            }
            const std::lock_guard lock(mutex_);
            rows_[std::string(analysis)] = static_cast<std::int64_t>(reads->rows());
        });
    }
    ~AnalysisStartsHeld() {
        gate_.open();
        OrraStudioState::setAnalysisWorkerProbeForTesting({});
    }
    AnalysisStartsHeld(const AnalysisStartsHeld&) = delete;
    AnalysisStartsHeld& operator=(const AnalysisStartsHeld&) = delete;

    void open() { gate_.open(); }
    int held() { return gate_.waiting(); }
    std::map<std::string, std::int64_t> rowsRead() {
        const std::lock_guard lock(mutex_);
        return rows_;
    }

private:
    orra::testing::ReaderGate gate_;
    std::mutex mutex_;
    std::map<std::string, std::int64_t> rows_;
};

class QuantAnalysisCache : public testing::StateTest {
protected:
    std::unique_ptr<OrraStudioState> state = makeState();

    // The report fixture (Program and School group Stress and Spread; Q1–Q4 are items).
    void openFixture() {
        const auto url = makePackage("cache", "Cache Study");
        OrraProjectDatasetStore::save(testing::quantFixtureDataset(), url);
        OrraQuantSettings quant;
        quant.selectedDescriptiveVariableName = "Stress";
        quant.selectedDescriptiveGroupName = "School";
        quant.selectedReliabilityItemNames = {"Q1", "Q2", "Q3", "Q4"};
        quant.selectedOutcomeVariableName = "Stress";
        quant.selectedGroupVariableName = "Program";
        OrraQuantSettingsStore::save(quant, url);
        state->openProject(url);
    }

    void edit(const std::function<void(OrraQuantSettings&)>& change) {
        OrraQuantSettings settings = state->quantSettingsStorage();
        change(settings);
        state->commitQuantSettings(settings);
    }

    // The kept results equal what the analyses give on the current state now.
    void expectFresh() {
        const auto shared = state->groupComparisonResult();
        auto fresh = QuantVariables::groupComparisonResult(state->dataset(), state->quantSettingsStorage());
        ASSERT_EQ(shared != nullptr, fresh.has_value());
        if (shared) {
            auto kept = *shared;
            kept.methodFile.timestamp = fresh->methodFile.timestamp; // the clock of each run
            EXPECT_EQ(kept, *fresh);
        }
        const auto reliability = state->reliabilityResult();
        const auto freshReliability = QuantVariables::reliabilityResult(state->dataset(), state->quantSettingsStorage());
        ASSERT_EQ(reliability != nullptr, freshReliability.has_value());
        if (reliability) EXPECT_EQ(*reliability, *freshReliability);
    }

    OrraStudioState::QuantAnalysisRuns runs() const { return state->quantAnalysisRuns(); }

    // A project whose dataset is large enough for the descriptives' worker:
    // site grouping, m1–m3 outcomes, m4 excluded; m1 by site chosen.
    std::filesystem::path openLarge(OrraStudioState& into, const std::string& name = "large") {
        const auto csv = root / (name + ".csv");
        orra::testing::writeLargeQuantCSV(csv, static_cast<int>(OrraStudioState::kBackgroundAnalysisRows), 4, 4);
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(csv);
        for (auto& variable : dataset.variables)
            variable.assignType(variable.name == "site" ? VariableKind::grouping
                                : variable.name == "m4" ? VariableKind::exclude
                                                        : VariableKind::outcome);
        const auto url = makePackage(name, "Large Study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQuantSettings quant;
        quant.selectedDescriptiveVariableName = "m1";
        quant.selectedDescriptiveGroupName = "site";
        OrraQuantSettingsStore::save(quant, url);
        into.openProject(url);
        return url;
    }

    // What the screen is given: first the word to wait while the worker
    // runs, then, once it is told, the descriptives.
    std::optional<OrraStudioState::Descriptives> descriptivesFromTheWorker() {
        const auto told = std::make_shared<int>(0);
        EXPECT_FALSE(state->descriptivesOrStart(80, [told] { ++*told; }));
        EXPECT_TRUE(state->isDescriptivesRunning());
        if (!orra::testing::waitUntil([&] { return *told > 0; })) return std::nullopt;
        return state->descriptivesOrStart(80, {});
    }

    // What a second state, computing here, gives for a copy of the project as it stands.
    OrraStudioState::Descriptives madeHere(const std::filesystem::path& url) {
        state->flushAreaWrites();
        const auto copy = root / "copy.vorra";
        std::filesystem::remove_all(copy);
        std::filesystem::copy(url, copy, std::filesystem::copy_options::recursive);
        auto fresh = makeState();
        fresh->openProject(copy);
        return {fresh->descriptiveFigures(), fresh->groupedDescriptives(), fresh->descriptiveTableRows(80)};
    }
};

TEST_F(QuantAnalysisCache, RepeatedCallsAndUnrelatedChangesRunNothingAgain) {
    openFixture();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(state->groupComparisonResult());
        ASSERT_TRUE(state->reliabilityResult());
        ASSERT_TRUE(state->descriptiveFigures());
        EXPECT_FALSE(state->groupedDescriptives().empty());
        EXPECT_EQ(state->descriptiveTableRows(80).size(), state->descriptiveNumericVariables().size());
    }
    const auto before = runs();
    EXPECT_EQ(before.groupComparison, 1);
    EXPECT_EQ(before.reliability, 1);
    EXPECT_EQ(before.descriptives, 1);
    EXPECT_EQ(before.grouped, 1);
    EXPECT_EQ(before.table, 1);

    // Keystrokes in the report's author field, and the preview reading the input each time.
    OrraReportWorkspace report = state->reportWorkspaceStorage();
    for (const char* author : {"A", "An", "Ann"}) {
        report.authorLine = author;
        state->setReportWorkspaceStorage(report);
        (void)state->reportComposerInput();
    }
    state->setSelection(OrraStudioScreen::report);
    state->setDirty(true);
    state->refreshQuantDefaults(); // nothing to repair
    (void)state->groupComparisonResult();
    (void)state->reliabilityResult();
    const auto after = runs();
    EXPECT_EQ(after.groupComparison, before.groupComparison);
    EXPECT_EQ(after.reliability, before.reliability);
}

TEST_F(QuantAnalysisCache, TheConstructNameRelabelsWithoutARerun) {
    openFixture();
    ASSERT_TRUE(state->reliabilityResult());
    for (const char* name : {"W", "We", "", "Wellbeing "}) {
        edit([&](OrraQuantSettings& s) { s.constructName = name; });
        const auto result = state->reliabilityResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->constructName, name);
    }
    EXPECT_EQ(runs().reliability, 1);
    expectFresh();
}

// A read of a kept result copies nothing (a reliability of many items
// carries their whole inter-item matrix): every read hands out the kept
// figures themselves, and a reader keeps what it read under the name it read
// while the construct is renamed.
TEST_F(QuantAnalysisCache, AKeptResultIsSharedAndAReaderKeepsWhatItRead) {
    openFixture();
    const auto first = state->reliabilityResult();
    ASSERT_TRUE(first);
    EXPECT_EQ(state->reliabilityResult().get(), first.get());
    const auto ready = state->reliabilityResultOrStart({});
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->get(), first.get());
    const std::string before = first->constructName;
    edit([](OrraQuantSettings& s) { s.constructName = "Renamed"; });
    const auto renamed = state->reliabilityResult();
    EXPECT_EQ(renamed->constructName, "Renamed");
    EXPECT_EQ(first->constructName, before) << "what a reader holds stays as it read it";
    EXPECT_EQ(renamed->interItemCorrelationMatrix, first->interItemCorrelationMatrix);
    EXPECT_EQ(state->reliabilityResult().get(), renamed.get());

    const auto comparison = state->groupComparisonResult();
    ASSERT_TRUE(comparison);
    EXPECT_EQ(state->groupComparisonResult().get(), comparison.get());
    const auto summary = state->missingSummary();
    EXPECT_EQ(state->missingSummary().get(), summary.get());
    EXPECT_EQ(runs().reliability, 1);
    EXPECT_EQ(runs().groupComparison, 1);
}

TEST_F(QuantAnalysisCache, EveryInputChangeGivesFreshFigures) {
    openFixture();
    expectFresh();
    struct Step {
        const char* what;
        std::function<void(OrraStudioState&)> change;
    };
    const Step steps[] = {
        {"outcome", [](OrraStudioState& s) {
             auto q = s.quantSettingsStorage();
             q.selectedOutcomeVariableName = "Spread";
             s.commitQuantSettings(q);
         }},
        {"group", [](OrraStudioState& s) {
             auto q = s.quantSettingsStorage();
             q.selectedGroupVariableName = "School";
             s.commitQuantSettings(q);
         }},
        {"items", [](OrraStudioState& s) { s.toggleReliabilityItem("Q2"); }},
        {"rule", [](OrraStudioState& s) {
             auto q = s.quantSettingsStorage();
             q.reliabilityMissingDataRule = vantrel::ReliabilityMissingDataRule::availableItemMean;
             q.minimumItemCompletion = 0.5;
             s.commitQuantSettings(q);
         }},
        {"role", [](OrraStudioState& s) {
             // Spread leaves the outcomes: the stored choice no longer resolves.
             s.setStrand(OrraVariableStrand::exclude, variableID(s, "Spread"));
         }},
        {"repair", [](OrraStudioState& s) { s.refreshQuantDefaults(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*state);
        expectFresh();
    }
    // The excluded outcome gave no result; the repaired choice gives one again.
    EXPECT_TRUE(state->groupComparisonResult());
}

TEST_F(QuantAnalysisCache, DescriptivesFollowTheDatasetVersion) {
    openFixture();
    const auto stress = state->descriptiveFigures();
    ASSERT_TRUE(stress);
    edit([](OrraQuantSettings& s) { s.selectedDescriptiveVariableName = "Spread"; });
    const auto spread = state->descriptiveFigures();
    ASSERT_TRUE(spread);
    EXPECT_NE(stress->mean, spread->mean);
    const std::size_t rows = state->descriptiveTableRows(80).size();
    // A role change drops Spread from the descriptives: the selection falls back to the
    // first variable, and the figures and the table follow.
    state->setStrand(OrraVariableStrand::exclude, variableID(*state, "Spread"));
    EXPECT_EQ(state->quantSettingsStorage().selectedDescriptiveVariableName, "Stress");
    EXPECT_EQ(state->descriptiveFigures(), stress);
    EXPECT_EQ(state->descriptiveTableRows(80).size(), rows - 1);
    EXPECT_EQ(state->descriptiveTableRows(1).size(), 1u);
}

// A large dataset's descriptives are made on a worker while the screen is
// told to wait; they equal what is made here. A change of roles computes no
// column again: only a column it brings in is read, on the worker.
TEST_F(QuantAnalysisCache, ALargeDatasetsDescriptivesComeFromTheWorkerAndRoleChangesKeepTheirColumns) {
    const auto url = openLarge(*state);
    const auto shown = descriptivesFromTheWorker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->table.size(), 3u);
    ASSERT_TRUE(shown->figures);
    EXPECT_EQ(shown->figures->validN, static_cast<std::int64_t>(OrraStudioState::kBackgroundAnalysisRows));
    EXPECT_EQ(shown->grouped.size(), 4u);
    EXPECT_EQ(*shown, madeHere(url));
    const auto before = runs();
    EXPECT_EQ(before.tableColumns, 3);
    EXPECT_EQ(before.descriptives, 1);
    EXPECT_EQ(before.grouped, 1);

    // m2 leaves the descriptives and comes back; m1 changes role within them.
    // Every answer is at hand, nothing is computed again.
    struct Step {
        const char* variable;
        OrraVariableStrand strand;
        std::size_t rows;
    };
    for (const Step& step : {Step{"m2", OrraVariableStrand::exclude, 2}, Step{"m2", OrraVariableStrand::quantOutcome, 3},
                             Step{"m1", OrraVariableStrand::quantItem, 3}}) {
        SCOPED_TRACE(std::string(step.variable));
        state->setStrand(step.strand, variableID(*state, step.variable));
        const auto again = state->descriptivesOrStart(80, {});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->table.size(), step.rows);
        EXPECT_EQ(again->figures, shown->figures);
        EXPECT_EQ(again->grouped, shown->grouped);
    }
    EXPECT_EQ(runs().tableColumns, before.tableColumns);
    EXPECT_EQ(runs().descriptives, before.descriptives);
    EXPECT_EQ(runs().grouped, before.grouped);

    // m4 comes in: its column alone is read, on the worker.
    state->setStrand(OrraVariableStrand::quantOutcome, variableID(*state, "m4"));
    const auto withM4 = descriptivesFromTheWorker();
    ASSERT_TRUE(withM4);
    EXPECT_EQ(withM4->table.size(), 4u);
    EXPECT_EQ(runs().tableColumns, before.tableColumns + 1);
    EXPECT_EQ(*withM4, madeHere(url));
}

// New cells while the worker reads the old ones: it stops, the screen is told
// and what it is given then belongs to the new dataset. Without a thread to
// start, the descriptives are made here at once.
TEST_F(QuantAnalysisCache, ALargeDatasetsDescriptivesFollowNewCellsAndAFailedStart) {
    openLarge(*state);
    const auto told = std::make_shared<int>(0);
    ASSERT_FALSE(state->descriptivesOrStart(80, [told] { ++*told; }));
    openFixture();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told > 0 && !state->isDescriptivesRunning(); }));
    const auto fixture = state->descriptivesOrStart(80, {});
    ASSERT_TRUE(fixture);
    EXPECT_EQ(fixture->figures, state->descriptiveFigures());
    EXPECT_EQ(fixture->table.size(), state->descriptiveNumericVariables().size());

    auto other = makeState();
    openLarge(*other, "other");
    vantrel::WorkerThread::failureSeam().set([](std::string_view) { return true; });
    const auto here = other->descriptivesOrStart(80, [] { ADD_FAILURE() << "no worker ran"; });
    vantrel::WorkerThread::failureSeam().set({});
    ASSERT_TRUE(here);
    EXPECT_FALSE(other->isDescriptivesRunning());
    EXPECT_EQ(here->table.size(), 3u);
}

// The missing-data summary (Data Quality) and the reliability of a large
// dataset come from workers: the screens are told, and what they are given
// then equals the figures made here; a change of roles that leaves the
// summary's variables as they were computes nothing.
TEST_F(QuantAnalysisCache, ALargeDatasetsMissingSummaryAndReliabilityComeFromWorkers) {
    openLarge(*state);
    edit([](OrraQuantSettings& settings) {
        settings.selectedReliabilityItemNames = {"m1", "m2", "m3"};
        settings.reliabilityItemsChosen = true;
    });
    const auto told = std::make_shared<int>(0);
    EXPECT_FALSE(state->missingSummaryOrStart([told] { ++*told; }));
    EXPECT_TRUE(state->isMissingSummaryRunning());
    EXPECT_FALSE(state->reliabilityResultOrStart([told] { ++*told; }));
    EXPECT_TRUE(state->isReliabilityRunning());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told == 2; }));

    const auto summary = state->missingSummaryOrStart({});
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, VariableRoles::missingSummary(state->dataset(), VariableRoles::missingSummaryNames(state->dataset())));
    EXPECT_EQ(summary->nVariables, 3);
    const auto reliability = state->reliabilityResultOrStart({});
    ASSERT_TRUE(reliability && *reliability);
    EXPECT_EQ(**reliability, *QuantVariables::reliabilityResult(state->dataset(), state->quantSettingsStorage()));
    EXPECT_EQ(runs().missingSummary, 1);
    EXPECT_EQ(runs().reliability, 1);

    // The Data Map's sample values of the large table come from a worker too.
    ASSERT_FALSE(state->sampleValuesOrStart([told] { ++*told; }));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told == 3; }));
    EXPECT_TRUE(state->sampleValuesOrStart({}));
    const auto samples = VariableRoles::sampleValues(state->dataset());
    for (std::size_t column = 0; column < state->dataset().variables.size(); ++column)
        EXPECT_EQ(state->sampleValue(state->dataset().variables[column]), samples[column]);

    // m1 becomes an item: still one of the summary's variables, nothing runs again.
    state->setStrand(OrraVariableStrand::quantItem, variableID(*state, "m1"));
    EXPECT_EQ(state->missingSummaryOrStart({}), summary) << "the kept summary, shared";
    EXPECT_EQ(state->missingSummary(), summary);
    EXPECT_EQ(runs().missingSummary, 1);
}

// The group comparison of a large table reads its two columns on the worker,
// where they lie: the window's thread reads no row and copies none. New cells
// (and so a quit, which stops the same reads first) while the worker is about
// to read stop it before it reads a row, and the screen is told.
TEST_F(QuantAnalysisCache, ALargeComparisonReadsItsColumnsOnTheWorkerAndNewCellsStopIt) {
    openLarge(*state);
    const auto told = std::make_shared<int>(0);
    {
        const vantrel::TableReads reads;
        ASSERT_FALSE(state->groupComparisonResultOrStart([told] { ++*told; }));
        ASSERT_EQ(reads.rows(), 0u) << "the columns were read on the window's thread";
    }
    EXPECT_TRUE(state->isGroupComparisonRunning());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told == 1; }));
    expectFresh();
    EXPECT_EQ(runs().groupComparison, 1);

    // The rows the worker reads, counted on its thread; held before it reads.
    AnalysisStartsHeld starts;
    edit([](OrraQuantSettings& settings) { settings.selectedOutcomeVariableName = "m2"; });
    ASSERT_FALSE(state->groupComparisonResultOrStart([told] { ++*told; }));
    ASSERT_TRUE(orra::testing::waitUntil([&] { return starts.held() > 0; }));
    openFixture();
    starts.open();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told == 2 && !state->isGroupComparisonRunning(); }));
    EXPECT_EQ(starts.rowsRead().at("group comparison"), 0) << "the worker read the cells that went";
    EXPECT_EQ(runs().groupComparison, 1) << "nothing of the old cells kept";
    expectFresh(); // the fixture's comparison, made here
}

// A table under the row threshold but wide: the Data Map's sample values, the
// descriptives, the reliability and the missing-data summary, each reading
// over a million of its cells, all come from workers, and what the screens
// are given once told equals the figures made here.
TEST_F(QuantAnalysisCache, AWideTableUnderTheRowThresholdGoesToTheWorkers) {
    const int rows = static_cast<int>(OrraStudioState::kBackgroundAnalysisRows) - 1;
    const int measures = static_cast<int>(OrraStudioState::kBackgroundAnalysisCells) / rows + 1;
    const auto csv = root / "wide.csv";
    orra::testing::writeLargeQuantCSV(csv, rows, 4, measures);
    vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(csv);
    OrraQuantSettings quant;
    for (auto& variable : dataset.variables) {
        variable.assignType(variable.name == "site" ? VariableKind::grouping : VariableKind::outcome);
        if (variable.name != "site") quant.selectedReliabilityItemNames.push_back(variable.name);
    }
    ASSERT_LT(quant.selectedReliabilityItemNames.size(), OrraStudioState::kBackgroundReliabilityItems);
    quant.reliabilityItemsChosen = true;
    quant.selectedDescriptiveVariableName = "m1";
    quant.selectedDescriptiveGroupName = "site";
    const auto url = makePackage("wide", "Wide Study");
    OrraProjectDatasetStore::save(dataset, url);
    OrraQuantSettingsStore::save(quant, url);
    state->openProject(url);

    const auto told = std::make_shared<int>(0);
    const auto tell = [told] { ++*told; };
    EXPECT_FALSE(state->sampleValuesOrStart(tell)) << "sample values";
    EXPECT_FALSE(state->descriptivesOrStart(80, tell)) << "descriptives";
    EXPECT_FALSE(state->reliabilityResultOrStart(tell)) << "reliability";
    EXPECT_FALSE(state->missingSummaryOrStart(tell)) << "missing summary";
    ASSERT_FALSE(HasFailure()) << "made here, on the window's thread";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told == 4; }));

    EXPECT_TRUE(state->sampleValuesOrStart({}));
    const auto samples = VariableRoles::sampleValues(state->dataset());
    for (std::size_t column = 0; column < state->dataset().variables.size(); ++column)
        EXPECT_EQ(state->sampleValue(state->dataset().variables[column]), samples[column]);
    const auto descriptives = state->descriptivesOrStart(80, {});
    ASSERT_TRUE(descriptives);
    EXPECT_EQ(*descriptives, madeHere(url));
    const auto reliability = state->reliabilityResultOrStart({});
    ASSERT_TRUE(reliability && *reliability);
    EXPECT_EQ(**reliability, *QuantVariables::reliabilityResult(state->dataset(), state->quantSettingsStorage()));
    const auto summary = state->missingSummaryOrStart({});
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, VariableRoles::missingSummary(state->dataset(), VariableRoles::missingSummaryNames(state->dataset())));
}

// New cells while the workers (missing-data summary, reliability, the Data
// Map's sample values) are held before they read a cell, or with the old
// cells' figures made but not yet handed back: what the screens are given
// once told is always of the new cells, never the old figures.
class QuantAnalysisCacheHeld : public QuantAnalysisCache, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuantAnalysisCacheHeld, NewCellsWhileTheWorkersAreHeldNeverGiveTheOldFigures) {
    openLarge(*state);
    edit([](OrraQuantSettings& settings) { settings.selectedReliabilityItemNames = {"m1", "m2", "m3"}; });
    orra::testing::AnalysisWorkerGate held(GetParam());
    const auto told = std::make_shared<int>(0);
    ASSERT_FALSE(state->missingSummaryOrStart([told] { ++*told; }));
    ASSERT_FALSE(state->reliabilityResultOrStart([told] { ++*told; }));
    ASSERT_FALSE(state->sampleValuesOrStart([told] { ++*told; }));
    EXPECT_EQ(state->sampleValue(state->dataset().variables.at(1)), "") << "not made yet";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return held.held() == 3; }));
    openFixture();
    const auto samples = VariableRoles::sampleValues(state->dataset());
    const auto expectFixtureSamples = [&] {
        for (std::size_t column = 0; column < state->dataset().variables.size(); ++column)
            EXPECT_EQ(state->sampleValue(state->dataset().variables[column]), samples[column]);
    };
    expectFixtureSamples();
    // The fixture is small: its figures are made here, at once, while the held workers still run.
    const auto summary = state->missingSummaryOrStart([] { ADD_FAILURE() << "made here"; });
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, VariableRoles::missingSummary(state->dataset(), VariableRoles::missingSummaryNames(state->dataset())));
    const auto reliability = state->reliabilityResultOrStart([] { ADD_FAILURE() << "made here"; });
    ASSERT_TRUE(reliability && *reliability);
    EXPECT_EQ(**reliability, *QuantVariables::reliabilityResult(state->dataset(), state->quantSettingsStorage()));
    held.open();
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        return *told == 3 && !state->isMissingSummaryRunning() && !state->isReliabilityRunning() &&
               !state->isSampleValuesRunning();
    }));
    // What the held workers made of the old cells is dropped: the new cells' figures stay kept.
    expectFixtureSamples();
    EXPECT_EQ(state->missingSummaryOrStart({}), summary);
    EXPECT_EQ(state->reliabilityResultOrStart({}), reliability);
    EXPECT_EQ(runs().missingSummary, 1);
    EXPECT_EQ(runs().reliability, 1);
}

INSTANTIATE_TEST_SUITE_P(BeforeReadingAndWithFiguresMade, QuantAnalysisCacheHeld, ::testing::Values("start", "made"));

// New cells while the workers read the old ones: they stop, the screens are
// told, and what they are given then belongs to the new dataset. Without a
// thread to start, the figures are made here at once.
TEST_F(QuantAnalysisCache, ALargeDatasetsMissingSummaryAndReliabilityFollowNewCellsAndAFailedStart) {
    openLarge(*state);
    edit([](OrraQuantSettings& settings) { settings.selectedReliabilityItemNames = {"m1", "m2", "m3"}; });
    const auto told = std::make_shared<int>(0);
    ASSERT_FALSE(state->missingSummaryOrStart([told] { ++*told; }));
    ASSERT_FALSE(state->reliabilityResultOrStart([told] { ++*told; }));
    openFixture();
    ASSERT_TRUE(orra::testing::waitUntil(
        [&] { return *told == 2 && !state->isMissingSummaryRunning() && !state->isReliabilityRunning(); }));
    const auto summary = state->missingSummaryOrStart({});
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, VariableRoles::missingSummary(state->dataset(), VariableRoles::missingSummaryNames(state->dataset())));
    const auto reliability = state->reliabilityResultOrStart({});
    ASSERT_TRUE(reliability && *reliability);
    EXPECT_EQ(**reliability, *QuantVariables::reliabilityResult(state->dataset(), state->quantSettingsStorage()));

    auto other = makeState();
    openLarge(*other, "other");
    OrraQuantSettings settings = other->quantSettingsStorage();
    settings.selectedReliabilityItemNames = {"m1", "m2"};
    other->commitQuantSettings(settings);
    vantrel::WorkerThread::failureSeam().set([](std::string_view) { return true; });
    const auto here = other->missingSummaryOrStart([] { ADD_FAILURE() << "no worker ran"; });
    const auto alpha = other->reliabilityResultOrStart([] { ADD_FAILURE() << "no worker ran"; });
    vantrel::WorkerThread::failureSeam().set({});
    ASSERT_TRUE(here);
    EXPECT_EQ(here->nVariables, 3);
    ASSERT_TRUE(alpha && *alpha);
    EXPECT_FALSE(other->isMissingSummaryRunning() || other->isReliabilityRunning());
    EXPECT_EQ((*alpha)->itemNames, (std::vector<std::string>{"m1", "m2"}));
}

// A quit while each analysis the screens and the report start on a worker is
// about to read (the analyses heard starting, held there): the stop the quit
// asks first (stopReadingCells, as new cells do) ends each before it reads a
// row of the table, and none keeps a result of the cells that went.
TEST_F(QuantAnalysisCache, EveryAnalysisOnAWorkerStoppedAsItStartsReadsNoRow) {
    openLarge(*state);
    edit([](OrraQuantSettings& settings) {
        settings.selectedReliabilityItemNames = {"m1", "m2", "m3"};
        settings.reliabilityItemsChosen = true;
    });
    AnalysisStartsHeld starts;
    const auto told = std::make_shared<int>(0);
    const auto tell = [told] { ++*told; };
    state->sampleValuesOrStart(tell);
    state->missingSummaryOrStart(tell);
    state->reliabilityResultOrStart(tell);
    state->groupComparisonResultOrStart(tell);
    state->qualAnswersOrStart(tell);
    state->reportComposerInputOrStart(tell);
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        return starts.held() == static_cast<int>(starts.rowsRead().size()) && starts.held() >= 5;
    }));
    const auto before = runs();
    openFixture(); // new cells: the stop a quit asks first
    starts.open();
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        return std::ranges::all_of(starts.rowsRead(), [](const auto& entry) { return entry.second >= 0; });
    }));
    for (const auto& [analysis, rows] : starts.rowsRead()) EXPECT_EQ(rows, 0) << analysis << " read the cells that went";
    EXPECT_EQ(runs().groupComparison, before.groupComparison);
    EXPECT_EQ(runs().missingSummary, before.missingSummary);
    EXPECT_EQ(runs().reliability, before.reliability);
}

} // namespace
}  // namespace quant_analysis_cache_tests
} // namespace orra
