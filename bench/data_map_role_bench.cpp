// A role changed on the Data Map in the window, after a large import: the
// native window (1320 × 860, offscreen) over a project holding
// bench/data/stop-6m.csv (6,000,000 rows × 9 columns; VANTREL_BENCH_CSV
// names another file; bench/run-state-import-bench writes it). Each
// iteration moves q1 between item and outcome and "comment" between text and
// excluded, as the role pickers do, with the Data Map, the overview or the
// descriptives step in view. Timed: the window's thread from the change to
// the repainted window, wall and CPU time (mean and worst as counters).

#include "bench/NativeWindow.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"
#include "project-model/package/OrraProjectArchive.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace orra;
namespace fs = std::filesystem;

fs::path benchCSV() {
    if (const char* given = std::getenv("VANTREL_BENCH_CSV")) return given;
    return "bench/data/stop-6m.csv";
}

// The window over a project that has imported the large file; made once.
struct Imported : bench::NativeWindow {
    bool ready = false;
    Imported() : NativeWindow(1320, 860) {
        if (!fs::exists(benchCSV())) return;
        OrraStudioState& state = app->legacyState();
        const fs::path package = fs::path(folder.path().toStdString()) / "Large import.vorra";
        OrraProjectArchive::createEmpty(package, "Large import");
        state.openProject(package);
        state.importDataInBackground(benchCSV());
        while (state.isImporting()) QCoreApplication::processEvents();
        state.flushAreaWrites();
        window->show();
        settle();
        ready = state.dataset().rowCount() > 0;
    }
    vantrel::UUID idOf(const std::string& name) {
        for (const auto& variable : app->legacyState().dataset().variables)
            if (variable.name == name) return variable.id;
        return {};
    }
};

Imported& imported() {
    static Imported* once = new Imported; // kept for the process: the window outlives the benchmarks' order
    return *once;
}

void BM_RoleChangeInTheWindow(benchmark::State& state) {
    Imported& w = imported();
    if (!w.ready) {
        state.SkipWithError("no benchmark file: run bench/run-state-import-bench");
        return;
    }
    OrraStudioState& studio = w.app->legacyState();
    const OrraPipelineStepID steps[] = {OrraPipelineStepID::dataMap, OrraPipelineStepID::overview,
                                        OrraPipelineStepID::quantDescriptives};
    studio.goToPipelineStep(steps[state.range(0)]);
    bench::NativeWindow::settle();
    const vantrel::UUID item = w.idOf("q1"), text = w.idOf("comment");
    bool flip = false;
    double total = 0, worst = 0, totalCPU = 0, worstCPU = 0;
    for (auto _ : state) {
        flip = !flip;
        const double wallBefore = bench::milliseconds(CLOCK_MONOTONIC);
        const double cpuBefore = bench::milliseconds(CLOCK_THREAD_CPUTIME_ID);
        studio.setStrand(flip ? OrraVariableStrand::quantOutcome : OrraVariableStrand::quantItem, item);
        studio.setStrand(flip ? OrraVariableStrand::exclude : OrraVariableStrand::qualText, text);
        QCoreApplication::processEvents();
        w.window->repaint();
        const double wall = bench::milliseconds(CLOCK_MONOTONIC) - wallBefore;
        const double cpu = bench::milliseconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
        total += wall;
        totalCPU += cpu;
        worst = std::max(worst, wall);
        worstCPU = std::max(worstCPU, cpu);
        state.SetIterationTime(wall / 1000);
        state.PauseTiming();
        studio.flushAreaWrites();
        bench::NativeWindow::settle();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["wall_ms_mean"] = total / n;
    state.counters["wall_ms_worst"] = worst;
    state.counters["cpu_ms_mean"] = totalCPU / n;
    state.counters["cpu_ms_worst"] = worstCPU;
}
BENCHMARK(BM_RoleChangeInTheWindow)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) { return bench::runOffscreen(argc, argv); }
