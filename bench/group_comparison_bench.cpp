// The one-way group comparison on 1,000,000 rows generated in memory with a
// fixed seed:
// - 8 groups of equal spread (classic ANOVA with Tukey HSD), 1 % missing
//   outcomes; bench/r-group-comparison.R times aov + oneway.test +
//   kruskal.test + TukeyHSD on the same data;
// - 30 groups whose spreads rise with the group (Welch ANOVA with
//   Games-Howell over 435 pairs), the whole analysis and Games-Howell alone;
// - one studentized range quantile at a low df, the unit of work of the
//   small-group Games-Howell case.
// With VANTREL_BENCH_GROUPS_CSV set, the 8-group data is written to that path
// (columns g,y; a missing outcome is an empty field) for the R script.
#include "VantrelCore/stats/GroupComparisonEngine.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/stats/PostHocComparisons.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRows = 1'000'000;

struct Data {
    std::vector<std::string> groups;
    std::vector<std::optional<double>> outcomes;
};

// Group g has mean 50 + g / 2 and standard deviation 10 + spreadStep * g.
Data generate(std::size_t groupCount, double spreadStep, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_int_distribution<std::size_t> pickGroup(0, groupCount - 1);
    std::uniform_int_distribution<int> pickMissing(0, 99);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::string> labels;
    for (std::size_t g = 0; g < groupCount; ++g)
        labels.push_back("Group " + vantrel::numtext::integer(static_cast<std::int64_t>(g + 1)));
    Data data;
    data.groups.reserve(kRows);
    data.outcomes.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        const std::size_t g = pickGroup(engine);
        const double x = 50.0 + 0.5 * static_cast<double>(g) +
                         (10.0 + spreadStep * static_cast<double>(g)) * normal(engine);
        data.groups.push_back(labels[g]);
        if (pickMissing(engine) == 0)
            data.outcomes.emplace_back();
        else
            data.outcomes.emplace_back(x);
    }
    return data;
}

void writeCSV(const Data& data, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::string text = "g,y\n";
    for (std::size_t i = 0; i < data.groups.size(); ++i) {
        text += data.groups[i];
        text += ',';
        if (data.outcomes[i]) text += vantrel::numtext::shortest(*data.outcomes[i]);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

const Data& eightGroups() {
    static const Data data = [] {
        Data d = generate(8, 0.0, 20261212);
        if (const char* path = std::getenv("VANTREL_BENCH_GROUPS_CSV")) writeCSV(d, path);
        return d;
    }();
    return data;
}

const Data& thirtyGroups() {
    static const Data data = generate(30, 0.5, 20261213);
    return data;
}

void analyzeOnce(benchmark::State& state, const Data& data, vantrel::ANOVAVariant expected) {
    for (auto _ : state) {
        auto result = vantrel::GroupComparisonEngine::analyze("y", "g", data.groups, data.outcomes,
                                                              "analysis-by-analysis deletion");
        if (!result || result->selectedVariant != expected) {
            state.SkipWithError("unexpected selection");
            return;
        }
        // Shown beside the time, to compare with the R script's figures.
        state.counters["F"] = result->selectedANOVA.f;
        if (result->welchANOVA) state.counters["WelchF"] = result->welchANOVA->f;
        if (result->kruskalWallis) state.counters["H"] = result->kruskalWallis->f;
        state.counters["pairs"] = static_cast<double>(result->pairwiseComparisons.size());
        benchmark::DoNotOptimize(result);
    }
}

void BM_Analyze8Groups(benchmark::State& state) {
    analyzeOnce(state, eightGroups(), vantrel::ANOVAVariant::classicOneWay);
}
BENCHMARK(BM_Analyze8Groups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Analyze30Groups(benchmark::State& state) {
    analyzeOnce(state, thirtyGroups(), vantrel::ANOVAVariant::welch);
}
BENCHMARK(BM_Analyze30Groups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::vector<vantrel::NamedNumericGroup> thirtyNamedGroups() {
    const Data& data = thirtyGroups();
    std::vector<vantrel::NamedNumericGroup> groups(30);
    for (std::size_t g = 0; g < 30; ++g)
        groups[g].name = "Group " + vantrel::numtext::integer(static_cast<std::int64_t>(g + 1));
    for (std::size_t i = 0; i < kRows; ++i) {
        if (!data.outcomes[i]) continue;
        // "Group <n>": the number after the space.
        const std::size_t g = static_cast<std::size_t>(std::atoi(data.groups[i].c_str() + 6)) - 1;
        groups[g].values.push_back(*data.outcomes[i]);
    }
    return groups;
}

void BM_GamesHowell30Groups(benchmark::State& state) {
    const auto groups = thirtyNamedGroups();
    for (auto _ : state) {
        auto rows = vantrel::GroupComparisonEngine::gamesHowell(groups);
        if (rows.size() != 435) state.SkipWithError("expected 435 pairs");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["threads"] = static_cast<double>(vantrel::ThreadPool::threadCount());
}
BENCHMARK(BM_GamesHowell30Groups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GamesHowell30GroupsOneThread(benchmark::State& state) {
    const auto groups = thirtyNamedGroups();
    vantrel::ThreadPool::ScopedSequential sequential;
    for (auto _ : state) {
        auto rows = vantrel::GroupComparisonEngine::gamesHowell(groups);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_GamesHowell30GroupsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Small groups: every pair has its own low Welch df, so every quantile is
// computed by numerical integration (large groups take the df > 25000 path).
std::vector<vantrel::NamedNumericGroup> thirtySmallGroups() {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, 1);
    std::vector<vantrel::NamedNumericGroup> groups(30);
    for (std::size_t g = 0; g < 30; ++g) {
        groups[g].name = "Group " + vantrel::numtext::integer(static_cast<std::int64_t>(g + 1));
        const std::size_t size = 8 + g % 7;
        for (std::size_t i = 0; i < size; ++i) groups[g].values.push_back(50 + 0.2 * g + (1 + 0.1 * g) * noise(random));
    }
    return groups;
}

void BM_GamesHowell30SmallGroups(benchmark::State& state) {
    const auto groups = thirtySmallGroups();
    for (auto _ : state) {
        auto rows = vantrel::GroupComparisonEngine::gamesHowell(groups);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["threads"] = static_cast<double>(vantrel::ThreadPool::threadCount());
}
BENCHMARK(BM_GamesHowell30SmallGroups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One 0.95 quantile of the studentized range at 30 groups and a low df, the
// unit of work of each small-group pair above.
void BM_StudentizedRangeQuantileLowDf(benchmark::State& state) {
    const double df = static_cast<double>(state.range(0)) + 0.37;
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::MathDistributions::studentizedRangeQuantile(0.95, 30, df));
}
BENCHMARK(BM_StudentizedRangeQuantileLowDf)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
