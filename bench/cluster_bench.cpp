// ClusterAnalysis on generated data: k-means of 1,000,000 rows x 10 features
// with k = 8 (eight shifted normal clouds), and hierarchical clustering of
// 5,000 rows x 10 features under each linkage. bench/r-cluster.R times
// kmeans(algorithm = "Lloyd") from the same kind of starts and hclust(dist(x)).
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

vantrel::ClusterAnalysis::Rows cloudRows(std::size_t n) {
    std::mt19937_64 rng(20261213);
    std::normal_distribution<double> normal(0.0, 1.0);
    vantrel::ClusterAnalysis::Rows rows(n, std::vector<double>(10));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t f = 0; f < 10; ++f) rows[i][f] = normal(rng) + static_cast<double>((i % 8) * (f % 3));
    return rows;
}

void BM_KMeans1000000x10k8(benchmark::State& state) {
    static const auto rows = cloudRows(1'000'000);
    for (auto _ : state) {
        auto result = vantrel::ClusterAnalysis::kMeans(rows, 8, false, 100, 1);
        benchmark::DoNotOptimize(result);
        state.counters["iterations"] = static_cast<double>(result->iterations);
    }
}
BENCHMARK(BM_KMeans1000000x10k8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Hierarchical5000(benchmark::State& state) {
    static const auto rows = cloudRows(5'000);
    const auto linkage = static_cast<vantrel::HierarchicalLinkage>(state.range(0));
    for (auto _ : state) {
        auto result = vantrel::ClusterAnalysis::hierarchical(rows, linkage, false);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Hierarchical5000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
