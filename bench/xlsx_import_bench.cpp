// Whole XLSX import (unzip, XML, shared strings, classify, diagnostics) of the
// workbook named by VANTREL_BENCH_XLSX (default bench/data/survey-200k.xlsx,
// from the repository root); bench/make-xlsx-bench.py writes it and
// bench/run-xlsx-bench times openpyxl and readxl on the same file.
#include "VantrelCore/import/XLSXImporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

static void BM_ImportSurveyXLSX(benchmark::State& state) {
    const char* named = std::getenv("VANTREL_BENCH_XLSX");
    const std::filesystem::path path = named ? named : "bench/data/survey-200k.xlsx";
    if (!std::filesystem::exists(path)) {
        static const std::string message =
            "no workbook at " + path.string() + ": run bench/make-xlsx-bench.py or set VANTREL_BENCH_XLSX";
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        vantrel::ImportedDataset dataset = vantrel::XLSXImporter::importXLSX(path);
        benchmark::DoNotOptimize(&dataset.rows);
    }
}
BENCHMARK(BM_ImportSurveyXLSX)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
