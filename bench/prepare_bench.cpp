// Data preparation on the survey file named by VANTREL_BENCH_CSV (bench/run-import-bench
// generates it): the duplicate search over whole rows and the scale-item
// classifier over every column. The import itself is not timed;
// bench/pandas-duplicated.py times pandas on the same file.
#include "VantrelCore/VantrelCore.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace {

const vantrel::ImportedDataset* survey(benchmark::State& state) {
    static const std::optional<vantrel::ImportedDataset> dataset = []() -> std::optional<vantrel::ImportedDataset> {
        const char* path = std::getenv("VANTREL_BENCH_CSV");
        if (!path) return std::nullopt;
        return vantrel::CSVImporter::importCSV(path);
    }();
    if (!dataset) state.SkipWithError("set VANTREL_BENCH_CSV to a CSV file");
    return dataset ? &*dataset : nullptr;
}

void BM_DuplicateRows(benchmark::State& state) {
    const vantrel::ImportedDataset* dataset = survey(state);
    if (!dataset) return;
    for (auto _ : state) {
        vantrel::DuplicateReport report = vantrel::DataCleaning::duplicateRows(dataset->rows);
        benchmark::DoNotOptimize(report.groups.data());
    }
}
BENCHMARK(BM_DuplicateRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScaleItemClassifier(benchmark::State& state) {
    const vantrel::ImportedDataset* dataset = survey(state);
    if (!dataset) return;
    std::vector<std::vector<std::string>> columns;
    for (const auto& header : dataset->headers) columns.push_back(dataset->values(header));
    const std::map<std::string, std::string> questions;
    for (auto _ : state) {
        auto result = vantrel::ScaleItemClassifier::classify(dataset->headers, columns, questions);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_ScaleItemClassifier)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
