// Whole CSV import (decode, parse, classify, diagnostics) of the file named by
// VANTREL_BENCH_CSV; bench/run-import-bench generates the survey file.
#include "VantrelCore/VantrelCore.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_ImportSurveyCSV(benchmark::State& state) {
    const char* path = std::getenv("VANTREL_BENCH_CSV");
    if (!path) {
        state.SkipWithError("set VANTREL_BENCH_CSV to a CSV file");
        return;
    }
    for (auto _ : state) {
        vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV(path);
        benchmark::DoNotOptimize(dataset.rows.size());
    }
}
BENCHMARK(BM_ImportSurveyCSV)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
