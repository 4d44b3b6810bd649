// MultipleImputation::impute on 10,000 rows x 10 correlated variables with
// 20 % of cells missing at random, m = 5, 10 sweeps, 5 donors.
// bench/r-mice.R times mice(d, m = 5, maxit = 10, method = "pmm", donors = 5)
// on the same shape.
#include "VantrelCore/multivariate/MultipleImputation.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kVariables = 10;
constexpr std::size_t kRows = 10'000;

const vantrel::MultipleImputation::Columns& columns() {
    // Generated once on the first call, so the timed loop only imputes.
    static const auto data = [] {
        std::mt19937_64 rng(20261213);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        vantrel::MultipleImputation::Columns columns(kVariables, std::vector<std::optional<double>>(kRows));
        for (std::size_t r = 0; r < kRows; ++r) {
            // One shared value per row makes every variable 0.7 * common + noise, giving each pair
            // a correlation of 0.49 / 1.49, about 0.33.
            const double common = normal(rng);
            for (std::size_t j = 0; j < kVariables; ++j) {
                const double x = 0.7 * common + normal(rng);
                // Each cell is kept when its uniform draw is at least 0.2, so about 20 % go
                // missing, independently of the value and of the other cells.
                if (unit(rng) >= 0.2) columns[j][r] = x;
            }
        }
        return columns;
    }();
    return data;
}

void BM_Impute10000x10(benchmark::State& state) {
    const auto& data = columns();
    std::vector<std::string> names;
    // Names v0 to v9 are built before the loop, so their cost is not timed.
    for (std::size_t j = 0; j < kVariables; ++j) names.push_back("v" + std::to_string(j));
    for (auto _ : state) {
        // The same arguments and data each iteration, so every pass repeats the same work.
        auto result = vantrel::MultipleImputation::impute(data, names, 5, 10, 1, 5, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Impute10000x10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
