// Least squares, VIF plus Breusch-Pagan, logistic and Poisson regression on
// 1,000,000 rows x 10 predictors, and the proportional-odds model on 200,000
// rows, 5 levels and 5 predictors; normal predictors and outcomes drawn from
// each model with a fixed seed. bench/r-regression.R times lm, car::vif plus
// lmtest::bptest, glm and ordinal::clm on the same shapes.
#include "VantrelCore/models/BreuschPagan.hpp"
#include "VantrelCore/models/LogisticRegressionTests.hpp"
#include "VantrelCore/models/OrdinalRegressionTests.hpp"
#include "VantrelCore/models/PoissonRegressionTests.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/models/VarianceInflation.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using Columns = std::vector<std::vector<double>>;

struct Data {
    Columns predictors;
    std::vector<std::string> names;
    std::vector<double> linear, binary, counts;
    std::vector<std::int64_t> levels;
};

// Predictors N(0, 1); eta = 0.5 + sum_j 0.1 (-1)^j x_j.
Data draw(std::size_t rows, std::size_t k) {
    std::mt19937_64 rng(20261219);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Data d;
    d.predictors.assign(k, std::vector<double>(rows));
    for (std::size_t j = 0; j < k; ++j) d.names.push_back(std::string("x").append(std::to_string(j + 1)));
    d.linear.resize(rows);
    d.binary.resize(rows);
    d.counts.resize(rows);
    d.levels.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        double eta = 0.5;
        for (std::size_t j = 0; j < k; ++j) {
            d.predictors[j][i] = normal(rng);
            eta += (j % 2 ? -0.1 : 0.1) * d.predictors[j][i];
        }
        d.linear[i] = eta + normal(rng);
        d.binary[i] = uniform(rng) < 1 / (1 + std::exp(-eta)) ? 1 : 0;
        std::poisson_distribution<int> poisson(std::exp(eta));
        d.counts[i] = poisson(rng);
        const double u = uniform(rng);
        const double latent = eta + std::log(u / (1 - u));
        d.levels[i] = latent < -0.5 ? 0 : latent < 0.3 ? 1 : latent < 1.0 ? 2 : latent < 1.8 ? 3 : 4;
    }
    return d;
}

const Data& large() {
    static const Data data = draw(1'000'000, 10);
    return data;
}

void BM_LeastSquares(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto fit = vantrel::RegressionTests::ordinaryLeastSquares(d.predictors, d.names, d.linear, 0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_LeastSquares)->Unit(benchmark::kMillisecond);

void BM_VIFPlusBreuschPagan(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto vif = vantrel::VarianceInflation::factors(d.predictors, d.names);
        auto bp = vantrel::BreuschPagan::test(d.predictors, d.linear);
        benchmark::DoNotOptimize(vif);
        benchmark::DoNotOptimize(bp);
    }
}
BENCHMARK(BM_VIFPlusBreuschPagan)->Unit(benchmark::kMillisecond);

void BM_Logistic(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto fit = vantrel::LogisticRegressionTests::binaryLogistic(d.predictors, d.names, d.binary, 0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_Logistic)->Unit(benchmark::kMillisecond);

void BM_Poisson(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto fit = vantrel::PoissonRegressionTests::poisson(d.predictors, d.names, d.counts, 0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_Poisson)->Unit(benchmark::kMillisecond);

void BM_Ordinal(benchmark::State& state) {
    static const Data d = draw(200'000, 5);
    for (auto _ : state) {
        auto fit = vantrel::OrdinalRegressionTests::proportionalOdds(d.predictors, d.names, d.levels, std::nullopt,
                                                                     0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_Ordinal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
