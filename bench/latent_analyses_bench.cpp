// Factor analysis (two factors) and principal components of 100 items x
// 100,000 rows generated in memory (five common factors, complete data).
// bench/r-latent.R times psych::fa(fm = "pa") and prcomp(scale. = TRUE) on
// the same shape.
#include "VantrelCore/multivariate/FactorAnalyzer.hpp"
#include "VantrelCore/multivariate/PrincipalComponentsAnalyzer.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <random>
#include <vector>

namespace {

// Items, rows and common factors fix the shape of the generated matrix; the analyses below receive
// it as kItems columns of kRows cells each.
constexpr std::size_t kItems = 100;
constexpr std::size_t kRows = 100'000;
constexpr std::size_t kFactors = 5;

// The static local builds the data on the first call only, so both benchmarks share one matrix and
// its generation falls outside every timed loop.
const std::vector<std::vector<std::optional<double>>>& items() {
    static const auto data = [] {
        std::mt19937_64 rng(20261213);
        std::normal_distribution<double> normal(0.0, 1.0);
        // Loadings are stored row-major as kItems by kFactors, so item j's loading on factor f is
        // at j * kFactors + f.
        std::vector<double> loadings(kItems * kFactors);
        for (double& l : loadings) l = 0.5 * normal(rng);
        std::vector<std::vector<std::optional<double>>> columns(kItems, std::vector<std::optional<double>>(kRows));
        std::vector<double> common(kFactors);
        // Each row draws five fresh factor scores; each item is its own N(0,1) noise plus the
        // loaded sum of those scores. Every cell is assigned, so no value is missing.
        for (std::size_t r = 0; r < kRows; ++r) {
            for (double& f : common) f = normal(rng);
            for (std::size_t j = 0; j < kItems; ++j) {
                double x = normal(rng);
                for (std::size_t f = 0; f < kFactors; ++f) x += loadings[j * kFactors + f] * common[f];
                columns[j][r] = x;
            }
        }
        return columns;
    }();
    return data;
}

void BM_FactorAnalysis100x100000(benchmark::State& state) {
    const auto& data = items();
    for (auto _ : state) {
        auto result = vantrel::FactorAnalyzer::analyze(data, 2);
        benchmark::DoNotOptimize(result);
        // Shows the iteration count the factor analysis reports beside the time.
        state.counters["passes"] = static_cast<double>(result->iterations);
    }
}
BENCHMARK(BM_FactorAnalysis100x100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrincipalComponents100x100000(benchmark::State& state) {
    const auto& data = items();
    for (auto _ : state) {
        // An Arg of 0 or 1 becomes false or true, so each registration times one setting of the
        // analyzer's second parameter.
        auto result = vantrel::PrincipalComponentsAnalyzer::analyze(data, state.range(0) != 0);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PrincipalComponents100x100000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
