// Reliability of 30 items x 200,000 cases (listwise, complete Likert data) and
// Little's MCAR test on 20 variables x 100,000 rows with 10 % of the values
// missing completely at random. Data are generated in memory with fixed seeds.
// With VANTREL_BENCH_ITEMS_CSV set, the item matrix is also written to that
// path (header item1..item30) so bench/psych-alpha.R can time psych::alpha on
// the same data.
#include "VantrelCore/stats/MissingDataAnalysis.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr std::size_t kItems = 30;
constexpr std::size_t kCases = 200000;
constexpr std::size_t kVariables = 20;
constexpr std::size_t kRows = 100000;

// Likert answers 1..5 driven by one latent trait per case.
const vantrel::ItemMatrix& itemMatrix() {
    static const vantrel::ItemMatrix matrix = [] {
        std::mt19937_64 engine(20261212);
        std::normal_distribution<double> normal(0.0, 1.0);
        vantrel::ItemMatrix m(kCases, vantrel::ItemRow(kItems));
        for (auto& row : m) {
            const double trait = normal(engine);
            for (auto& entry : row) {
                double x = std::round(3 + trait + normal(engine));
                entry = x < 1 ? 1 : (x > 5 ? 5 : x);
            }
        }
        if (const char* path = std::getenv("VANTREL_BENCH_ITEMS_CSV")) {
            if (std::FILE* file = std::fopen(path, "wb")) {
                std::string text;
                for (std::size_t j = 0; j < kItems; ++j)
                    text += (j ? ",item" : "item") + vantrel::numtext::integer(static_cast<std::int64_t>(j + 1));
                text += '\n';
                for (const auto& row : m) {
                    for (std::size_t j = 0; j < kItems; ++j) {
                        if (j) text += ',';
                        text += vantrel::numtext::shortest(*row[j]);
                    }
                    text += '\n';
                }
                std::fwrite(text.data(), 1, text.size(), file);
                std::fclose(file);
            }
        }
        return m;
    }();
    return matrix;
}

// Correlated normal variables, each value missing with probability 0.1.
const vantrel::MissingDataAnalysis::Columns& missingColumns() {
    static const vantrel::MissingDataAnalysis::Columns columns = [] {
        std::mt19937_64 engine(4242);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::bernoulli_distribution missing(0.1);
        vantrel::MissingDataAnalysis::Columns c(kVariables, std::vector<std::optional<double>>(kRows));
        for (std::size_t r = 0; r < kRows; ++r) {
            const double common = normal(engine);
            for (std::size_t j = 0; j < kVariables; ++j) {
                const double value = 0.6 * common + normal(engine);
                if (!missing(engine)) c[j][r] = value;
            }
        }
        return c;
    }();
    return columns;
}

void BM_Reliability30x200k(benchmark::State& state) {
    const auto& matrix = itemMatrix();
    std::vector<std::string> names;
    for (std::size_t j = 0; j < kItems; ++j) names.push_back("item" + std::to_string(j + 1));
    for (auto _ : state) {
        auto result = vantrel::ReliabilityAnalyzer::analyze("Scale", names, matrix,
                                                            vantrel::ReliabilityMissingDataRule::listwiseDeletion,
                                                            vantrel::ScaleScoreMethod::mean, 0);
        benchmark::DoNotOptimize(result.alpha);
    }
}
BENCHMARK(BM_Reliability30x200k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LittleMCAR20x100k(benchmark::State& state) {
    const auto& columns = missingColumns();
    for (auto _ : state) {
        auto result = vantrel::MissingDataAnalysis::littleMCAR(columns, {});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LittleMCAR20x100k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
