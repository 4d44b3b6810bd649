// One role change in the data map of a large project: the workspace state's
// setStrand on a project of 50,000 rows x 40 columns (a "dataset.json" of
// about 37 MB) with 60,000 coded answers. Each change re-validates the
// quantitative and qualitative selections and queues the rewrite of
// "dataset.json" on the background writer: the time per call is the time until
// the screen can update; roleChangeUntilWritten also waits for the file.
// continuousRoleChange: a long table of continuous measures (below).
// Set-up (not timed) writes a survey CSV with a fixed seed, imports it, stores
// the package and opens it in the state. Targets: the file under 300 ms after
// a change, the screen under 100 ms.
#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "bench/LargeProject.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;
using vantrel::VariableKind;


using bench::kRows;
using bench::makeQualWorkspace;
using bench::writeSurvey;

struct Project {
    fs::path folder;
    fs::path url;
    std::unique_ptr<OrraStudioState> state;

    Project() {
        folder = fs::temp_directory_path() / ("role-change-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeSurvey(folder / "survey.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        applyAnalysisStrands(dataset.variables);
        url = folder / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQualWorkspaceStore::save(makeQualWorkspace(), url);

        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
    }
    ~Project() { fs::remove_all(folder); }

    const vantrel::DataVariable& variable(std::string_view name) const {
        for (const auto& v : state->dataset().variables)
            if (v.name == name) return v;
        std::abort();
    }
};

Project& project() {
    static Project instance;
    return instance;
}

// The whole operation: role table, selections, dataset file.
void roleChange(benchmark::State& bench) {
    Project& p = project();
    const vantrel::UUID id = p.variable("measure_1").id;
    bool outcome = false;
    for (auto _ : bench) {
        outcome = !outcome;
        p.state->setStrand(outcome ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, id);
    }
    p.state->flushAreaWrites();
    bench.counters["datasetBytes"] = static_cast<double>(fs::file_size(p.url / "data" / "dataset.json"));
    bench.counters["codedAnswers"] = static_cast<double>(p.state->qualWorkspaceStorage().applications.size());
}

// The change and the file written.
void roleChangeUntilWritten(benchmark::State& bench) {
    Project& p = project();
    const vantrel::UUID id = p.variable("measure_1").id;
    bool outcome = false;
    for (auto _ : bench) {
        outcome = !outcome;
        p.state->setStrand(outcome ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, id);
        p.state->flushAreaWrites();
    }
}

// The dataset file write alone, to see where the time goes.
void datasetWriteOnly(benchmark::State& bench) {
    Project& p = project();
    for (auto _ : bench) OrraProjectDatasetStore::save(p.state->dataset(), p.url);
}

// Everything but the write: a role change with no project open.
void roleChangeInMemory(benchmark::State& bench) {
    Project& p = project();
    static OrraStudioState loose;
    static bool adopted = false;
    if (!adopted) {
        loose.importData(p.folder / "survey.csv");
        adopted = true;
    }
    vantrel::UUID id;
    for (const auto& v : loose.dataset().variables)
        if (v.name == "measure_1") id = v.id;
    bool outcome = false;
    for (auto _ : bench) {
        outcome = !outcome;
        loose.setStrand(outcome ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, id);
    }
}

// The data map's own case: 2,000 variables x 1,000 rows of small integers.
struct WideProject {
    fs::path folder;
    fs::path url;
    std::unique_ptr<OrraStudioState> state;
    vantrel::UUID last;

    WideProject() {
        folder = fs::temp_directory_path() / ("role-change-wide-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string csv;
        for (int c = 0; c < 2000; ++c) csv += (c ? ",v" : "v") + integer(c);
        csv += '\n';
        for (int r = 0; r < 1000; ++r) {
            for (int c = 0; c < 2000; ++c) {
                if (c) csv += ',';
                csv += integer((r * 7 + c) % 5 + 1);
            }
            csv += '\n';
        }
        vantrel::Files::writeAtomically(folder / "wide.csv", csv);
        url = folder / "Wide study.vorra";
        OrraProjectArchive::createEmpty(url, "Wide study");
        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
        state->importData(folder / "wide.csv");
        state->flushAreaWrites();
        last = state->dataset().variables.back().id;
    }
    ~WideProject() { fs::remove_all(folder); }
};

WideProject& wideProject() {
    static WideProject instance;
    return instance;
}

void wideRoleChange(benchmark::State& bench) {
    WideProject& p = wideProject();
    bool excluded = false;
    for (auto _ : bench) {
        excluded = !excluded;
        p.state->setStrand(excluded ? OrraVariableStrand::exclude : OrraVariableStrand::quantItem, p.last);
    }
    p.state->flushAreaWrites();
    bench.counters["datasetBytes"] = static_cast<double>(fs::file_size(p.url / "data" / "dataset.json"));
}

void wideRoleChangeUntilWritten(benchmark::State& bench) {
    WideProject& p = wideProject();
    bool excluded = false;
    for (auto _ : bench) {
        excluded = !excluded;
        p.state->setStrand(excluded ? OrraVariableStrand::exclude : OrraVariableStrand::quantItem, p.last);
        p.state->flushAreaWrites();
    }
}

// A long table of continuous measures, every one a quantitative item, so
// that no default scale is pre-selected and every change of roles chooses it
// again: 300,000 rows x 30 measures, no project open. Each iteration moves
// measure_1 between outcome and item; timed is the call on the window's
// thread, with that thread's CPU time as a counter (the classifier reads
// columns on the shared pool as well).
struct ContinuousTable {
    fs::path folder;
    OrraStudioState state;
    vantrel::UUID first;

    ContinuousTable() {
        folder = fs::temp_directory_path() / ("role-change-continuous-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        bench::writeMeasures(folder / "measures.csv", 300'000);
        state.importData(folder / "measures.csv");
        state.applyStrandToNumericVariables(OrraVariableStrand::quantItem);
        first = state.dataset().variables.front().id;
    }
    ~ContinuousTable() { fs::remove_all(folder); }
};

void continuousRoleChange(benchmark::State& bench) {
    static ContinuousTable table;
    bool outcome = false;
    double worstCPU = 0, totalCPU = 0;
    for (auto _ : bench) {
        outcome = !outcome;
        timespec wall0{}, cpu0{}, wall1{}, cpu1{};
        clock_gettime(CLOCK_MONOTONIC, &wall0);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        table.state.setStrand(outcome ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, table.first);
        clock_gettime(CLOCK_MONOTONIC, &wall1);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        const auto seconds = [](const timespec& a, const timespec& b) {
            return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
        };
        bench.SetIterationTime(seconds(wall0, wall1));
        const double cpu = seconds(cpu0, cpu1) * 1000;
        totalCPU += cpu;
        worstCPU = std::max(worstCPU, cpu);
    }
    bench.counters["window_cpu_ms_mean"] = totalCPU / double(bench.iterations());
    bench.counters["window_cpu_ms_max"] = worstCPU;
    bench.counters["items"] = double(table.state.quantSettingsStorage().selectedReliabilityItemNames.size());
}

} // namespace

BENCHMARK(continuousRoleChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(wideRoleChange)->Unit(benchmark::kMillisecond);
BENCHMARK(wideRoleChangeUntilWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(roleChange)->Unit(benchmark::kMillisecond);
BENCHMARK(roleChangeUntilWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(datasetWriteOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(roleChangeInMemory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
