// The exact McNemar p-value over 1,000,000 discordant pairs (b = 499,000,
// c = 501,000: p near 0.05, the most terms that matter), and the largest
// count accepted. bench/r-library-tests.R times binom.test(499000, 1e6).
#include "VantrelCore/stats/McNemarTests.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_McNemarMillionPairs(benchmark::State& state) {
    for (auto _ : state) {
        auto result = vantrel::McNemarTests::test(100, 499'000, 501'000, 100);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_McNemarMillionPairs)->Unit(benchmark::kMicrosecond);

void BM_McNemarBillionPairs(benchmark::State& state) {
    for (auto _ : state) {
        auto result = vantrel::McNemarTests::test(0, 499'990'000, 500'010'000, 0);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_McNemarBillionPairs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
