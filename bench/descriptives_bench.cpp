// Descriptive summaries of 100 columns x 1,000,000 rows generated in memory
// (normal values, a tenth of them whole so ties occur, 5 % missing), on every
// core and on one thread. bench/pandas-describe.py times pandas describe()
// plus skew() on the same shape.
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kColumns = 100;
constexpr std::size_t kRows = 1'000'000;

using Column = std::vector<std::optional<double>>;

const std::vector<Column>& columns() {
    static const std::vector<Column> data = [] {
        std::vector<Column> result(kColumns);
        vantrel::ThreadPool::parallelFor(kColumns, [&](std::size_t c) {
            std::mt19937_64 rng(1000 + c);
            std::normal_distribution<double> normal(50.0, 12.0);
            std::uniform_int_distribution<int> pick(0, 99);
            Column column(kRows);
            for (auto& cell : column) {
                const int p = pick(rng);
                if (p < 5) continue;
                const double x = normal(rng);
                cell = p < 15 ? std::round(x) : x;
            }
            result[c] = std::move(column);
        });
        return result;
    }();
    return data;
}

void BM_Summaries(benchmark::State& state) {
    const auto& data = columns();
    for (auto _ : state) {
        auto result = vantrel::DescriptiveStatistics::summaries(data, std::nullopt, 0.95);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["threads"] = static_cast<double>(vantrel::ThreadPool::threadCount());
}
BENCHMARK(BM_Summaries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SummariesOneThread(benchmark::State& state) {
    const auto& data = columns();
    vantrel::ThreadPool::ScopedSequential sequential;
    for (auto _ : state) {
        auto result = vantrel::DescriptiveStatistics::summaries(data, std::nullopt, 0.95);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_SummariesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
