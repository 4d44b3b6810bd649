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
// the project's dataset write is waited for afterwards, not timed. A quit
// during that import is timed too (quitDuringLargeImport), and so are the
// steps taken while its dataset is written (stepDuringLargeDatasetWrite).

#include "OrraStudio/state/OrraStudioState.hpp"
#include "WindowThreadTurns.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A quit during the same import, into a project that holds a small dataset
// already: the state is asked to quit `seconds` after the import began
// (argument 0: after the large dataset is adopted, while its write runs) and
// goes. Timed: from the quit to the state's end. "wait" quits as a quit did
// before it could stop the long writes (every write waited for, then the
// state gone); "stop" as the window quits now. The dataset file must hold
// the small dataset afterwards, whole.
void quitDuringLargeImport(benchmark::State& state, bool stop) {
    ensureApplication();
    if (!haveBenchCSV(state)) return;
    const fs::path csv = benchCSV();
    const fs::path folder = fs::temp_directory_path() / ("state-quit-bench-" + vantrel::numtext::integer(::getpid()));
    const fs::path small = folder.string() + "-small.csv";
    {
        fs::create_directories(small.parent_path());
        std::ofstream out(small);
        out << "id,score\n1,2\n3,4\n";
    }
    const auto delay = std::chrono::milliseconds(state.range(0));
    std::uintmax_t keptBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = stateOverAnEmptyProject(folder);
        studio->importData(small);
        studio->flushAreaWrites();
        const fs::path datasetFile = *studio->projectURL() / "data" / "dataset.json";
        keptBytes = fs::file_size(datasetFile);
        const Clock::time_point began = Clock::now();
        studio->importDataInBackground(csv);
        if (delay.count() == 0) {
            while (studio->isImporting()) QCoreApplication::processEvents();
            QCoreApplication::processEvents(); // the adoption: the large dataset's write is queued
        } else {
            while (Clock::now() - began < delay) QCoreApplication::processEvents();
        }
        state.ResumeTiming();

        const Clock::time_point quit = Clock::now();
        if (stop) {
            studio->confirmQuitting();
        } else {
            studio->confirmLeavingProject();
            studio->flushAreaWrites();
        }
        studio.reset();
        state.SetIterationTime(seconds(Clock::now() - quit));

        state.PauseTiming();
        if (fs::file_size(datasetFile) != keptBytes && stop) state.SkipWithError("the dataset file changed");
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    fs::remove(small);
    state.counters["kept_dataset_bytes"] = static_cast<double>(keptBytes);
}
BENCHMARK_CAPTURE(quitDuringLargeImport, wait, false)
    ->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(quitDuringLargeImport, stop, true)
    ->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Answers every choice with Discard and every confirmation with yes.
class DiscardingAlerts : public Alerts {
public:
    bool confirm(const ConfirmationRequest&) override { return true; }
    ChoiceAnswer choose(const ChoiceRequest&) override { return ChoiceAnswer::second; }
};

// A step the user takes while the large dataset adopted by the import is
// written (argument 0: a second import's adoption, 1: opening another
// project, 2: Save then quit). Timed: the step's one piece on the window's
// thread. "wait" takes it as before nothing waited off the window's thread
// (the whole writer waited for first, as setDataset, prepareOpen and a quit
// after Save did); "now" as the state takes it now. Afterwards the project's
// dataset file must hold one whole dataset: the second import's (argument
// 0), or the small one written before the import (1 and 2, "now").
void stepDuringLargeDatasetWrite(benchmark::State& state, bool wait) {
    ensureApplication();
    if (!haveBenchCSV(state)) return;
    const fs::path csv = benchCSV();
    const fs::path folder = fs::temp_directory_path() / ("state-step-bench-" + vantrel::numtext::integer(::getpid()));
    const fs::path small = folder.string() + "-small.csv";
    const fs::path second = folder.string() + "-second.csv";
    {
        std::ofstream(small) << "id,score\n1,2\n3,4\n";
        std::ofstream(second) << "id,score,team\n1,2,red\n3,4,blue\n5,6,red\n";
    }
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path package = folder / "Large import.vorra";
        const fs::path other = folder / "Other.vorra";
        OrraProjectArchive::createEmpty(package, "Large import");
        OrraProjectArchive::createEmpty(other, "Other");
        auto studio = std::make_unique<OrraStudioState>(
            OrraStudioState::Services{.alerts = std::make_shared<DiscardingAlerts>()});
        studio->openProject(package);
        studio->importData(small);
        studio->flushAreaWrites();
        const fs::path datasetFile = package / "data" / "dataset.json";
        const std::uintmax_t smallBytes = fs::file_size(datasetFile);
        studio->importDataInBackground(csv);
        while (studio->isImporting()) QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the adoption: the large dataset's write is queued
        state.ResumeTiming();

        const Clock::time_point began = Clock::now();
        if (wait) studio->flushAreaWrites();
        switch (step) {
        case 0: studio->importData(second); break;
        case 1: studio->openProjectReportingFailure(other); break;
        default:
            studio->saveProject();
            studio->confirmQuitting();
            break;
        }
        state.SetIterationTime(seconds(Clock::now() - began));

        state.PauseTiming();
        if (step == 0) studio->flushAreaWrites(); // a quit now would stop the second dataset's write
        studio.reset();
        const char* wrong = nullptr;
        if (step == 0) {
            const auto written = OrraProjectDatasetStore::load(package);
            if (!written || written->rowCount() != 3) wrong = "the second import's dataset is not on disk";
        } else if (!wait && fs::file_size(datasetFile) != smallBytes) {
            wrong = "the dataset file changed";
        }
        fs::remove_all(folder);
        if (wrong) {
            state.SkipWithError(wrong);
            break;
        }
        state.ResumeTiming();
    }
    fs::remove(small);
    fs::remove(second);
}
BENCHMARK_CAPTURE(stepDuringLargeDatasetWrite, wait, true)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(stepDuringLargeDatasetWrite, now, false)
    ->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
