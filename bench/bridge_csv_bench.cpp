// JSON rows to CSV text plus the temporary file write, as the survey cloud
// does for responses: 100,000 rows of 30 mixed columns (whole and decimal
// numbers, text with commas and quotes, booleans, nulls). bench/bridge-csv-python.py
// times csv.DictWriter and pandas to_csv on the same rows.

#include "OrraStudio/bridge/OrraBridgeSupport.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;

// The same cells as bridge-csv-python.py's rows().
std::vector<ordered_json> rows() {
    std::vector<ordered_json> table;
    table.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        ordered_json row = ordered_json::object();
        for (int k = 0; k < 30; ++k) {
            const std::string key = "col_" + std::to_string(k);
            switch (k % 5) {
            case 0: row[key] = i * 31 + k; break;
            case 1: row[key] = (i * 7 + k) * 0.25; break;
            case 2: row[key] = "answer " + std::to_string(i) + ", said \"" + std::to_string(k) + "\""; break;
            case 3: row[key] = (i + k) % 2 == 0; break;
            default: row[key] = (i % 3 == 0) ? ordered_json(nullptr) : ordered_json("plain" + std::to_string(k)); break;
            }
        }
        table.push_back(std::move(row));
    }
    return table;
}

void BM_RowsToCSVFile(benchmark::State& state) {
    const std::vector<ordered_json> table = rows();
    for (auto _ : state) {
        const std::filesystem::path file = orra::OrraBridgeSupport::writeTempCSV("bench", orra::OrraBridgeSupport::jsonRowsToCSV(table));
        benchmark::DoNotOptimize(file);
        std::filesystem::remove(file);
    }
}
BENCHMARK(BM_RowsToCSVFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
