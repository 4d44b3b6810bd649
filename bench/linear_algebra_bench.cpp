// The symmetric eigen-decomposition on correlation matrices of order 10 to 800,
// the shape principal components and factor analysis hand it: the correlation
// of 2n cases of n variables driven by a few common factors, generated in
// memory with a fixed seed. The Jacobi and LAPACK solvers are also timed
// alone around the order where symmetricEigen switches between them.
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<double> correlationMatrix(std::size_t n) {
    const std::size_t cases = 2 * n;
    const std::size_t factors = 5;
    std::mt19937_64 engine(20261213 + n);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> loadings(n * factors);
    for (double& l : loadings) l = 0.4 * normal(engine);
    std::vector<double> X(cases * n);
    std::vector<double> common(factors);
    for (std::size_t i = 0; i < cases; ++i) {
        for (double& f : common) f = normal(engine);
        for (std::size_t j = 0; j < n; ++j) {
            double x = normal(engine);
            for (std::size_t f = 0; f < factors; ++f) x += loadings[j * factors + f] * common[f];
            X[i * n + j] = x;
        }
    }
    // Centre and scale each column, then R = Z'Z / (cases - 1).
    for (std::size_t j = 0; j < n; ++j) {
        double mean = 0;
        for (std::size_t i = 0; i < cases; ++i) mean += X[i * n + j];
        mean /= static_cast<double>(cases);
        double ss = 0;
        for (std::size_t i = 0; i < cases; ++i) ss += (X[i * n + j] - mean) * (X[i * n + j] - mean);
        const double sd = std::sqrt(ss / static_cast<double>(cases - 1));
        for (std::size_t i = 0; i < cases; ++i) X[i * n + j] = (X[i * n + j] - mean) / sd;
    }
    std::vector<double> R = vantrel::LinearAlgebra::gramMatrix(X, static_cast<std::int64_t>(cases),
                                                               static_cast<std::int64_t>(n));
    for (double& r : R) r /= static_cast<double>(cases - 1);
    return R;
}

template <auto Solver>
void decompose(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> R = correlationMatrix(n);
    for (auto _ : state) {
        auto eigen = Solver(R, static_cast<std::int64_t>(n));
        if (!eigen) {
            state.SkipWithError("no decomposition");
            return;
        }
        benchmark::DoNotOptimize(eigen->values.data());
    }
}

using vantrel::LinearAlgebra;

void BM_SymmetricEigen(benchmark::State& state) { decompose<LinearAlgebra::symmetricEigen>(state); }
BENCHMARK(BM_SymmetricEigen)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two solvers around the order where symmetricEigen switches between them.
void BM_JacobiEigen(benchmark::State& state) { decompose<LinearAlgebra::detail::jacobiEigen>(state); }
BENCHMARK(BM_JacobiEigen)->Arg(10)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_LapackEigen(benchmark::State& state) { decompose<LinearAlgebra::detail::lapackEigen>(state); }
BENCHMARK(BM_LapackEigen)->Arg(10)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
