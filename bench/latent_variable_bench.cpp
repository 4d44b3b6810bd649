// LatentVariableSupport::prepare on 200 items x 100,000 rows generated in
// memory (five common factors, one cell in 10,000 missing, so about 2 % of the
// rows drop out listwise). bench/r-library-tests.R times cor(na.omit(d)) on
// the same shape.
#include "VantrelCore/stats/LatentVariableSupport.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kItems = 200;
constexpr std::size_t kRows = 100'000;
constexpr std::size_t kFactors = 5;

// Built once on the first call and shared, like the other generators, with a seed of its own.
const std::vector<std::vector<std::optional<double>>>& items() {
    static const auto data = [] {
        std::mt19937_64 rng(20261214);
        std::normal_distribution<double> normal(0.0, 1.0);
        // A draw of 0 from 0..9999 leaves a cell empty, a chance of 1 in 10,000 per cell.
        std::uniform_int_distribution<int> pick(0, 9999);
        std::vector<double> loadings(kItems * kFactors);
        for (double& l : loadings) l = 0.5 * normal(rng);
        std::vector<std::vector<std::optional<double>>> columns(kItems, std::vector<std::optional<double>>(kRows));
        std::vector<double> common(kFactors);
        for (std::size_t r = 0; r < kRows; ++r) {
            for (double& f : common) f = normal(rng);
            for (std::size_t j = 0; j < kItems; ++j) {
                double x = normal(rng);
                for (std::size_t f = 0; f < kFactors; ++f) x += loadings[j * kFactors + f] * common[f];
                // Cells stay independent, so a row of 200 items keeps all of them with probability
                // 0.9999^200, about 0.980, and about 2,000 of the 100,000 rows hold a gap.
                if (pick(rng) != 0) columns[j][r] = x;
            }
        }
        return columns;
    }();
    return data;
}

void BM_Prepare200x100000(benchmark::State& state) {
    const auto& data = items();
    for (auto _ : state) {
        // The whole preparation, listwise deletion included, runs each iteration on the same
        // shared columns.
        auto prepared = vantrel::LatentVariableSupport::prepare(data);
        benchmark::DoNotOptimize(prepared);
    }
}
BENCHMARK(BM_Prepare200x100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
