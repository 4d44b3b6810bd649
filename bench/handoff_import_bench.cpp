// Importing a large Narrix hand-off bundle into a new project: reading and
// decoding the manifest, the workspace and the variable map, importing the
// dataset, remapping every coded passage and writing the package. The bundle
// is bench/data/Bench.vqual-handoff from bench/make-handoff-bench.py (20,000
// cases, 300 codes, 100,000 coded passages, 5,000 quotes), which also times
// Python's json and csv on the same files. VANTREL_BENCH_HANDOFF names the bundle.
#include "project-model/qual/OrraQualHandoffImporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void BM_ImportHandoff(benchmark::State& state) {
    const char* path = std::getenv("VANTREL_BENCH_HANDOFF");
    if (!path || !fs::is_directory(path)) {
        state.SkipWithError("set VANTREL_BENCH_HANDOFF to a bundle (bench/make-handoff-bench.py writes one)");
        return;
    }
    const fs::path from = path;
    const fs::path to = fs::temp_directory_path() / ("handoff-bench-" + std::to_string(::getpid()) + ".vorra");
    for (auto _ : state) {
        fs::remove_all(to);
        const auto result = orra::OrraQualHandoffImporter::importHandoff(from, to);
        benchmark::DoNotOptimize(result.rowCount);
    }
    fs::remove_all(to);
}
BENCHMARK(BM_ImportHandoff)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
