// SPSS reading (file bytes to names, labels and text rows) of the file named by
// VANTREL_BENCH_SAV; bench/make-survey-sav.R writes it and times haven on it.
#include "VantrelCore/import/SPSSReader.hpp"
#include "VantrelCore/support/Files.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_ReadSurveySAV(benchmark::State& state) {
    const char* path = std::getenv("VANTREL_BENCH_SAV");
    if (!path) {
        state.SkipWithError("set VANTREL_BENCH_SAV to a .sav file");
        return;
    }
    for (auto _ : state) {
        auto result = vantrel::SPSSReader::read(vantrel::Files::readAll(path));
        if (!result) {
            state.SkipWithError("the file could not be read");
            return;
        }
        benchmark::DoNotOptimize(result->rows.cellCount());
    }
}
BENCHMARK(BM_ReadSurveySAV)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
