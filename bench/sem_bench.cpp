// Structural equation models by maximum likelihood: a two-factor model of 6
// indicators on 1,000 cases and a five-factor model of 30 indicators (70 free
// parameters) on 5,000 cases, data generated in memory with fixed seeds
// (factors correlated 0.3, loadings 0.5 to 0.8, indicators on different
// scales). With VANTREL_BENCH_SEM_DIR set, both datasets are also written
// there (sem-two-factor.csv, sem-five-factor.csv) so bench/lavaan-sem.R can
// time lavaan on the same data and models.
#include "VantrelCore/multivariate/StructuralEquationModel.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Dataset {
    std::string model;
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
};

Dataset generate(std::size_t factors, std::size_t perFactor, std::size_t cases, std::uint64_t seed,
                 const char* fileName) {
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Dataset d;
    const std::size_t p = factors * perFactor;
    for (std::size_t f = 0; f < factors; ++f) {
        d.model += "f" + std::to_string(f + 1) + " =~ ";
        for (std::size_t i = 0; i < perFactor; ++i) {
            const std::string name = "x" + std::to_string(f * perFactor + i + 1);
            d.names.push_back(name);
            d.model += (i ? " + " : "") + name;
        }
        d.model += "\n";
    }
    d.columns.assign(p, std::vector<double>(cases));
    std::vector<double> factor(factors);
    for (std::size_t r = 0; r < cases; ++r) {
        const double common = normal(engine);
        for (double& f : factor) f = std::sqrt(0.3) * common + std::sqrt(0.7) * normal(engine);
        for (std::size_t j = 0; j < p; ++j) {
            const double loading = 0.5 + 0.3 * static_cast<double>(j % perFactor) / static_cast<double>(perFactor);
            const double scale = 1.0 + static_cast<double>(j % 4);
            d.columns[j][r] = scale * (loading * factor[j / perFactor] + std::sqrt(1 - loading * loading) * normal(engine));
        }
    }
    if (const char* dir = std::getenv("VANTREL_BENCH_SEM_DIR")) {
        if (std::FILE* file = std::fopen((std::string(dir) + "/" + fileName).c_str(), "wb")) {
            std::string text;
            for (std::size_t j = 0; j < p; ++j) text += (j ? "," : "") + d.names[j];
            text += '\n';
            for (std::size_t r = 0; r < cases; ++r) {
                for (std::size_t j = 0; j < p; ++j) text += (j ? "," : "") + vantrel::numtext::shortest(d.columns[j][r]);
                text += '\n';
            }
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    return d;
}

void fit(benchmark::State& state, const Dataset& d) {
    for (auto _ : state) {
        auto result = vantrel::StructuralEquationModel::fit(d.model, std::span<const std::vector<double>>(d.columns), d.names);
        if (!result || !result->converged) {
            state.SkipWithError("no converged solution");
            return;
        }
        state.counters["iterations"] = static_cast<double>(result->iterations);
        state.counters["free"] = static_cast<double>(result->freeParameters);
        state.counters["chisq"] = result->fit.chiSquare;
    }
}

void BM_SEMTwoFactors6x1000(benchmark::State& state) {
    static const Dataset d = generate(2, 3, 1000, 20261214, "sem-two-factor.csv");
    fit(state, d);
}
BENCHMARK(BM_SEMTwoFactors6x1000)->Unit(benchmark::kMillisecond);

void BM_SEMFiveFactors30x5000(benchmark::State& state) {
    static const Dataset d = generate(5, 6, 5000, 20261215, "sem-five-factor.csv");
    fit(state, d);
}
BENCHMARK(BM_SEMFiveFactors30x5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
