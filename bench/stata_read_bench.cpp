// Whole Stata read (file into memory, every cell to text) of the .dta named by
// VANTREL_BENCH_DTA; bench/make-stata-bench.R writes the 500,000 x 30 file and
// times haven::read_dta on it.
#include "VantrelCore/import/StataReader.hpp"
#include "VantrelCore/support/Files.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_ReadStata(benchmark::State& state) {
    const char* path = std::getenv("VANTREL_BENCH_DTA");
    if (!path) {
        state.SkipWithError("set VANTREL_BENCH_DTA to a .dta file");
        return;
    }
    for (auto _ : state) {
        std::string bytes = vantrel::Files::readAll(path);
        auto result = vantrel::StataReader::read(bytes);
        if (!result) state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReadStata)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
