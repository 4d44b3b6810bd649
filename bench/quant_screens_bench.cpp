// The group comparison screen on a large project: 100,000 rows x 40 columns
// (a site with 8 groups and 39 decimal measures, fixed seed). Times a switch
// of the outcome (the settings stored back, then the comparison of the new
// outcome, the Tukey path), the part of it the screen does on the main thread
// when the comparison runs on a worker (copying the two columns), and a
// keystroke in the report's author field read through the report input, which
// reuses the kept results. Target: a switch under 200 ms, a keystroke under 50 ms.
#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;
using vantrel::VariableKind;

constexpr int kRows = 100'000;
constexpr int kMeasures = 39;

void writeData(const fs::path& path) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal(0, 1);
    std::string out = "site";
    for (int c = 1; c <= kMeasures; ++c) out += ",m" + integer(c);
    out += "\n";
    for (int r = 0; r < kRows; ++r) {
        const int site = r % 8;
        out += "Site " + integer(site + 1);
        for (int c = 1; c <= kMeasures; ++c)
            out += "," + vantrel::numtext::fixed(50 + site * 0.5 + 10 * normal(random), 2);
        out += "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

struct Project {
    fs::path folder;
    std::unique_ptr<OrraStudioState> state;

    Project() {
        folder = fs::temp_directory_path() / ("quant-screens-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeData(folder / "data.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "data.csv");
        for (auto& variable : dataset.variables)
            variable.assignType(variable.name == "site" ? VariableKind::grouping : VariableKind::outcome);
        const fs::path url = folder / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQuantSettings quant;
        quant.selectedOutcomeVariableName = "m1";
        quant.selectedGroupVariableName = "site";
        OrraQuantSettingsStore::save(quant, url);
        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
    }
    ~Project() { fs::remove_all(folder); }
};

Project& project() {
    static Project instance;
    return instance;
}

void switchOutcome(benchmark::State& bench) {
    OrraStudioState& state = *project().state;
    int next = 1;
    for (auto _ : bench) {
        OrraQuantSettings settings = state.quantSettingsStorage();
        settings.selectedOutcomeVariableName = "m" + integer(1 + next++ % 4);
        state.commitQuantSettings(settings);
        const auto result = state.groupComparisonResult();
        if (!result || result->postHocMethod != vantrel::PostHocMethod::tukeyHSD) bench.SkipWithError("not the Tukey path");
        benchmark::DoNotOptimize(result);
    }
    state.flushAreaWrites();
}

void copyColumnsOnly(benchmark::State& bench) {
    const OrraStudioState& state = *project().state;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(state.dataset().values("site"));
        benchmark::DoNotOptimize(state.dataset().numericValues("m2"));
    }
}

void authorKeystroke(benchmark::State& bench) {
    OrraStudioState& state = *project().state;
    (void)state.reportComposerInput(); // the first read computes what the report shows
    OrraReportWorkspace report = state.reportWorkspaceStorage();
    for (auto _ : bench) {
        report.authorLine += "a";
        state.setReportWorkspaceStorage(report);
        benchmark::DoNotOptimize(state.reportComposerInput());
    }
}

} // namespace

BENCHMARK(switchOutcome)->Unit(benchmark::kMillisecond);
BENCHMARK(copyColumnsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(authorKeystroke)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
