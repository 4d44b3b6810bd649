// The ANOVA family and the categorical tests on large inputs: factorial ANOVA
// of 1,000,000 rows with three four-level factors (64 cells), ANCOVA (three
// groups, two covariates), MANOVA (three groups, three outcomes) and
// repeated measures (four conditions) on 1,000,000 rows, the chi-square test
// and the cross-tabulation of 10,000,000 label pairs, and Fisher's test at
// N = 1,000,000. Fixed seeds. bench/r-anova.R times lm + car::Anova, lm,
// manova, car's repeated measures and fisher.test on the same shapes;
// bench/pandas-crosstab.py times pandas.crosstab.
#include "VantrelCore/models/ANCOVATests.hpp"
#include "VantrelCore/models/CategoricalTests.hpp"
#include "VantrelCore/models/CrossTabulation.hpp"
#include "VantrelCore/models/FactorialANOVATests.hpp"
#include "VantrelCore/models/FisherExactTests.hpp"
#include "VantrelCore/models/MultivariateANOVA.hpp"
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRows = 1'000'000;

struct Data {
    std::vector<std::vector<std::string>> factors; // three, four levels each
    std::vector<std::string> groups;               // three levels
    std::vector<std::vector<double>> columns;      // four normal columns
    std::vector<double> y;
};

const Data& data() {
    static const Data d = [] {
        std::mt19937_64 rng(20261213);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_int_distribution<int> level(0, 3);
        const char* names[4] = {"one", "two", "three", "four"};
        Data d;
        d.factors.assign(3, std::vector<std::string>(kRows));
        d.groups.resize(kRows);
        d.columns.assign(4, std::vector<double>(kRows));
        d.y.resize(kRows);
        for (std::size_t i = 0; i < kRows; ++i) {
            double effect = 0;
            for (int f = 0; f < 3; ++f) {
                const int l = level(rng);
                d.factors[f][i] = names[l];
                effect += 0.1 * l * (f + 1);
            }
            d.groups[i] = names[i % 3];
            for (int j = 0; j < 4; ++j) d.columns[j][i] = normal(rng) + 0.2 * j + 0.1 * static_cast<double>(i % 3);
            d.y[i] = effect + 0.5 * d.columns[0][i] + normal(rng);
        }
        return d;
    }();
    return d;
}

void BM_FactorialANOVA(benchmark::State& state) {
    const Data& d = data();
    const std::vector<std::string> names{"A", "B", "C"};
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::FactorialANOVATests::nWay(d.y, d.factors, names));
}
BENCHMARK(BM_FactorialANOVA)->Unit(benchmark::kMillisecond);

void BM_ANCOVA(benchmark::State& state) {
    const Data& d = data();
    const std::vector<std::vector<double>> covariates{d.columns[0], d.columns[1]};
    const std::vector<std::string> names{"x1", "x2"};
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::ANCOVATests::test(d.y, d.groups, covariates, names, "g"));
}
BENCHMARK(BM_ANCOVA)->Unit(benchmark::kMillisecond);

void BM_MANOVA(benchmark::State& state) {
    const Data& d = data();
    const std::vector<std::vector<double>> outcomes{d.columns[0], d.columns[1], d.columns[2]};
    const std::vector<std::string> names{"y1", "y2", "y3"};
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::MultivariateANOVA::test(outcomes, names, d.groups, "g"));
}
BENCHMARK(BM_MANOVA)->Unit(benchmark::kMillisecond);

void BM_RepeatedMeasures(benchmark::State& state) {
    const Data& d = data();
    const std::vector<std::string> names{"c1", "c2", "c3", "c4"};
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::RepeatedMeasuresANOVA::test(d.columns, names));
}
BENCHMARK(BM_RepeatedMeasures)->Unit(benchmark::kMillisecond);

// 10,000,000 pairs of labels: 5 row and 4 column categories.
const std::pair<std::vector<std::string>, std::vector<std::string>>& pairs() {
    static const auto p = [] {
        std::mt19937_64 rng(20261214);
        std::uniform_int_distribution<int> row(0, 4), column(0, 3);
        const char* rows[5] = {"north", "south", "east", "west", "centre"};
        const char* columns[4] = {"agree", "neutral", "disagree", "unsure"};
        std::pair<std::vector<std::string>, std::vector<std::string>> p;
        p.first.reserve(10'000'000);
        p.second.reserve(10'000'000);
        for (int i = 0; i < 10'000'000; ++i) {
            p.first.emplace_back(rows[row(rng)]);
            p.second.emplace_back(columns[column(rng)]);
        }
        return p;
    }();
    return p;
}

void BM_ChiSquare10M(benchmark::State& state) {
    const auto& [rows, columns] = pairs();
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::CategoricalTests::chiSquare(rows, columns));
}
BENCHMARK(BM_ChiSquare10M)->Unit(benchmark::kMillisecond);

void BM_CrossTabulation10M(benchmark::State& state) {
    const auto& [rows, columns] = pairs();
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::CrossTabulation::crosstab(rows, columns));
}
BENCHMARK(BM_CrossTabulation10M)->Unit(benchmark::kMillisecond);

// N = 1,000,000 with margins near one half: about 500,000 tables to visit.
void BM_Fisher1M(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::FisherExactTests::test(250'400, 249'600, 249'100, 250'900));
}
BENCHMARK(BM_Fisher1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Draw the inputs before any timing starts.
    data();
    pairs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
