// The column scan of the two free-text columns ("comment", "feedback") of the
// survey CSV named by VANTREL_BENCH_CSV (bench/make-survey-csv.py): about
// 190,000 distinct answers in 200,000 cells each, where the distinct-value set
// is nearly all the work. Reports time-stamp-counter cycles per cell.
#include "VantrelCore/VantrelCore.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <x86intrin.h>

static void BM_ScanFreeTextColumns(benchmark::State& state) {
    const char* path = std::getenv("VANTREL_BENCH_CSV");
    if (!path) {
        state.SkipWithError("set VANTREL_BENCH_CSV to a CSV file");
        return;
    }
    const vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV(path);
    const std::vector<std::string> columns[] = {dataset.values("comment"), dataset.values("feedback")};
    std::uint64_t cycles = 0, cells = 0;
    for (auto _ : state) {
        for (const auto& column : columns) {
            const std::uint64_t start = __rdtsc();
            vantrel::ColumnScan scan = vantrel::scanCells(column);
            cycles += __rdtsc() - start;
            cells += column.size();
            benchmark::DoNotOptimize(scan.uniqueCount);
        }
    }
    state.counters["cycles_per_cell"] = static_cast<double>(cycles) / static_cast<double>(cells);
}
BENCHMARK(BM_ScanFreeTextColumns)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
