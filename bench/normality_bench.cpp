// Shapiro-Wilk plus Lilliefors on one column of 5,000 values (the largest
// Shapiro-Wilk takes), and Lilliefors alone on 1,000,000; normal draws with a
// fixed seed. bench/r-library-tests.R times shapiro.test plus
// nortest::lillie.test on the same shape.
#include "VantrelCore/stats/NormalityTests.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

std::vector<double> normalDraws(std::size_t n) {
    std::mt19937_64 rng(20261214);
    std::normal_distribution<double> normal(50.0, 12.0);
    std::vector<double> values(n);
    for (double& x : values) x = normal(rng);
    return values;
}

void BM_ShapiroWilkPlusLilliefors5000(benchmark::State& state) {
    const std::vector<double> values = normalDraws(5000);
    for (auto _ : state) {
        auto report = vantrel::NormalityTests::report(values);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ShapiroWilkPlusLilliefors5000)->Unit(benchmark::kMicrosecond);

void BM_LillieforsMillion(benchmark::State& state) {
    const std::vector<double> values = normalDraws(1'000'000);
    for (auto _ : state) {
        auto result = vantrel::NormalityTests::lillieforsKS(values);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LillieforsMillion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
