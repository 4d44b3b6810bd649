// Survey-weighted analyses on 1,000,000 rows in 50 strata x 20 PSUs with 10
// predictors: the weighted mean with its linearized variance, the weighted
// regression, the weighted logistic model, the Rao-Scott test of a 10 x 10
// table; and the weighted ordinal model on 200,000 rows (same design shape,
// 5 predictors, 5 levels). Draws from a fixed seed; bench/r-survey.R times
// svymean, svyglm, svychisq and svyolr on the same shapes.
#include "VantrelCore/survey/SurveyCategorical.hpp"
#include "VantrelCore/survey/SurveyDesign.hpp"
#include "VantrelCore/survey/SurveyGLM.hpp"
#include "VantrelCore/survey/SurveyOrdinal.hpp"
#include "VantrelCore/survey/SurveyRegression.hpp"
#include "VantrelCore/survey/WeightedEstimators.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Optionals = std::vector<std::optional<double>>;

struct Data {
    std::vector<Optionals> predictors;
    std::vector<std::string> names;
    Optionals linear, binary, weights;
    std::vector<std::optional<std::int64_t>> levels;
    std::vector<std::string> strata, clusters, rowCategory, columnCategory;
};

// Stratum i % 50, PSU (i / 50) % 20 within it; a PSU effect in every
// outcome; eta = 0.5 + sum_j 0.1 (-1)^j x_j.
Data draw(std::size_t rows, std::size_t k) {
    std::mt19937_64 rng(20261213);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> psuEffect(1000);
    for (double& e : psuEffect) e = 0.5 * normal(rng);
    Data d;
    d.predictors.assign(k, Optionals(rows));
    for (std::size_t j = 0; j < k; ++j) d.names.push_back("x" + std::to_string(j + 1));
    d.linear.resize(rows);
    d.binary.resize(rows);
    d.weights.resize(rows);
    d.levels.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t stratum = i % 50, psu = (i / 50) % 20;
        d.strata.push_back("s" + std::to_string(stratum));
        d.clusters.push_back(std::to_string(psu));
        const double effect = psuEffect[stratum * 20 + psu];
        double eta = 0.5 + effect;
        for (std::size_t j = 0; j < k; ++j) {
            const double x = normal(rng);
            d.predictors[j][i] = x;
            eta += (j % 2 ? -0.1 : 0.1) * x;
        }
        d.linear[i] = eta + normal(rng);
        d.binary[i] = uniform(rng) < 1 / (1 + std::exp(-eta)) ? 1 : 0;
        d.weights[i] = 1 + 4 * uniform(rng);
        const double u = uniform(rng);
        const double latent = eta + std::log(u / (1 - u));
        d.levels[i] = latent < -0.5 ? 0 : latent < 0.3 ? 1 : latent < 1.0 ? 2 : latent < 1.8 ? 3 : 4;
        d.rowCategory.push_back("r" + std::to_string(static_cast<int>(10 * uniform(rng))));
        d.columnCategory.push_back(
            "c" + std::to_string(static_cast<int>(10 * std::fmod(uniform(rng) + (effect > 0 ? 0.1 : 0), 1.0))));
    }
    return d;
}

const Data& large() {
    static const Data data = draw(1'000'000, 10);
    return data;
}

const Data& ordinalData() {
    static const Data data = draw(200'000, 5);
    return data;
}

void BM_WeightedMean(benchmark::State& state) {
    const Data& d = large();
    std::vector<double> weights;
    for (const auto& w : d.weights) weights.push_back(*w);
    const vantrel::SurveyDesign design(weights, d.strata, d.clusters, std::nullopt, std::nullopt, 0.95);
    for (auto _ : state) {
        auto mean = vantrel::WeightedEstimators::mean(d.linear, design);
        benchmark::DoNotOptimize(mean);
    }
}
BENCHMARK(BM_WeightedMean)->Unit(benchmark::kMillisecond);

void BM_SurveyRegression(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto fit = vantrel::SurveyRegression::weightedLeastSquares(d.predictors, d.names, d.linear, d.weights, d.strata,
                                                                   d.clusters, 0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_SurveyRegression)->Unit(benchmark::kMillisecond);

void BM_SurveyLogistic(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto fit = vantrel::SurveyGLM::fit(vantrel::SurveyGLMFamily::logistic, d.predictors, d.names, d.binary,
                                           d.weights, d.strata, d.clusters, 0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_SurveyLogistic)->Unit(benchmark::kMillisecond);

void BM_RaoScott10x10(benchmark::State& state) {
    const Data& d = large();
    for (auto _ : state) {
        auto test = vantrel::SurveyCategorical::raoScottChiSquare(d.rowCategory, d.columnCategory, d.weights, d.strata,
                                                                  d.clusters);
        benchmark::DoNotOptimize(test);
    }
}
BENCHMARK(BM_RaoScott10x10)->Unit(benchmark::kMillisecond);

void BM_SurveyOrdinal(benchmark::State& state) {
    const Data& d = ordinalData();
    for (auto _ : state) {
        auto fit = vantrel::SurveyOrdinal::proportionalOdds(d.predictors, d.names, d.levels, d.weights, d.strata,
                                                            d.clusters, std::nullopt, 0.95);
        benchmark::DoNotOptimize(fit);
    }
}
BENCHMARK(BM_SurveyOrdinal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
