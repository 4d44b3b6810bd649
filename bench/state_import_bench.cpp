// A large CSV imported through the workspace state, as the import panel does
// it: the file is read on the state's worker, and the dataset is adopted on
// the window's thread (inferred roles, the quantitative and qualitative
// defaults, the dataset's write queued). Timed: the longest single turn of
// the window's thread from the call until the import has ended, the adoption
// included (its CPU time the counter window_cpu_ms_max); the whole import's
// time is a counter.
// The file: VANTREL_BENCH_CSV, else bench/data/stop-6m.csv (6,000,000 rows x
// 9 columns, written by bench/make-stop-csv.py; bench/run-state-import-bench
// writes it and runs this). Each iteration imports into a new empty project;
// the project's dataset write is waited for afterwards, not timed.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "WindowThreadTurns.hpp"

#include "project-model/package/OrraProjectArchive.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using namespace orra;
using namespace orra::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "state_import_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

fs::path benchCSV() {
    if (const char* given = std::getenv("VANTREL_BENCH_CSV")) return given;
    return "bench/data/stop-6m.csv";
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The bench's file, or a skip saying how to write it.
bool haveBenchCSV(benchmark::State& state) {
    if (fs::exists(benchCSV())) return true;
    state.SkipWithError("no benchmark file: run bench/run-state-import-bench");
    return false;
}

// A state over a new empty project in `folder` (made afresh).
std::unique_ptr<OrraStudioState> stateOverAnEmptyProject(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path package = folder / "Large import.vorra";
    OrraProjectArchive::createEmpty(package, "Large import");
    auto studio = std::make_unique<OrraStudioState>();
    studio->openProject(package);
    return studio;
}

void BM_ImportLargeCSV(benchmark::State& state) {
    ensureApplication();
    if (!haveBenchCSV(state)) return;
    const fs::path csv = benchCSV();
    const fs::path folder = fs::temp_directory_path() / ("state-import-bench-" + vantrel::numtext::integer(::getpid()));
    double whole = 0;
    double longestCPU = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = stateOverAnEmptyProject(folder);
        state.ResumeTiming();

        const Clock::time_point began = Clock::now();
        reportTurn(state, longestTurnOf(*studio, [&] { studio->importDataInBackground(csv); }), longestCPU);
        whole += seconds(Clock::now() - began);

        state.PauseTiming();
        rows = studio->dataset().rowCount();
        if (rows == 0) state.SkipWithError(studio->importError().value_or("nothing imported").c_str());
        studio->flushAreaWrites();
        studio.reset();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["whole_import_s"] = whole / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportLargeCSV)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// After the same import, a role changed on the Data Map: each iteration
// moves q1 between item and outcome and "comment" between text and
// excluded. Timed: the longest turn of the window's thread from the change
// until the dataset's write it queues has been taken in.
void BM_RoleChangeAfterLargeImport(benchmark::State& state) {
    ensureApplication();
    if (!haveBenchCSV(state)) return;
    const fs::path csv = benchCSV();
    const fs::path folder = fs::temp_directory_path() / ("state-role-bench-" + vantrel::numtext::integer(::getpid()));
    auto studio = stateOverAnEmptyProject(folder);
    longestTurnOf(*studio, [&] { studio->importDataInBackground(csv); });
    studio->flushAreaWrites();
    const auto idOf = [&](const std::string& name) {
        for (const auto& variable : studio->dataset().variables)
            if (variable.name == name) return variable.id;
        return vantrel::UUID{};
    };
    const vantrel::UUID item = idOf("q1");
    const vantrel::UUID text = idOf("comment");
    double longestCPU = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        reportTurn(state, longestTurnOf(*studio, [&] {
            studio->setStrand(flip ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, item);
            studio->setStrand(flip ? OrraVariableStrand::exclude : OrraVariableStrand::qualText, text);
        }), longestCPU);
        state.PauseTiming();
        studio->flushAreaWrites();
        state.ResumeTiming();
    }
    studio.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_RoleChangeAfterLargeImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

} // namespace

BENCHMARK_MAIN();
