// The integration workspace file of a busy project: 20 joint displays (8
// groups x 5 themes, each row with a narrative) and 500 step records (about
// 83 in each of the six lists, texts of a few sentences), written by
// OrraIntegrationWorkspaceStore::save as the state's background writer runs
// it (sorted keys, pretty, atomic). VANTREL_BENCH_INTEGRATION_OUT, when set,
// receives the written file, which bench/python-json-integration.py dumps
// again with Python's json for comparison. Goal: no slower than Python.
#include "project-model/integration/OrraIntegrationWorkspace.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::UUID;
using vantrel::numtext::integer;

std::string sentence(int n) {
    return "Finding " + integer(n) + ": teachers in the \"north\" sites describe peer support \u2014 " +
           "it buffers workload, though newer staff mention it less often.";
}

OrraIntegrationWorkspace busyWorkspace() {
    OrraIntegrationWorkspace w = OrraIntegrationWorkspace::makeDefault();
    std::vector<UUID> themes;
    for (int t = 0; t < 5; ++t) themes.push_back(UUID::random());
    for (int d = 0; d < 20; ++d) {
        OrraJointDisplay display;
        display.id = UUID::random();
        display.title = "Display " + integer(d);
        display.groupVariableName = "site";
        display.outcomeVariableName = "score";
        display.qualThemeIDs = themes;
        display.summaryNarrative = sentence(d);
        for (int g = 0; g < 8; ++g) {
            OrraJointDisplayRow row;
            row.id = UUID::random();
            row.groupLabel = "Site " + integer(g);
            row.quantMean = 3.25 + g * 0.125;
            row.quantSD = 0.75 + g * 0.01;
            row.quantN = 40 + g;
            for (int t = 0; t < 5; ++t) row.themeCounts[themes[static_cast<std::size_t>(t)]] = g + t;
            row.narrative = sentence(g);
            display.rows.push_back(std::move(row));
        }
        w.jointDisplays.push_back(std::move(display));
    }
    for (int i = 0; i < 500; ++i) {
        const std::string text = sentence(i);
        switch (i % 6) {
        case 0: w.quantResultsToExplain.push_back({UUID::random(), "Gap " + integer(i), "score", text, "high", true}); break;
        case 1: w.quantToQualLinks.push_back({UUID::random(), "Pattern " + integer(i), themes[0], text}); break;
        case 2: w.qualToQuantMeasures.push_back({UUID::random(), themes[1], "measure_" + integer(i), text, text}); break;
        case 3: w.mergeCompareRows.push_back({UUID::random(), themes[2], text, text, "partial"}); break;
        case 4: w.contextualLensReviews.push_back({UUID::random(), std::nullopt, text, text, text}); break;
        default: w.metaInferences.push_back({UUID::random(), "Claim " + integer(i), text, text}); break;
        }
    }
    return w;
}

void saveIntegrationWorkspace(benchmark::State& bench) {
    const fs::path folder = fs::temp_directory_path() / ("integration-bench-" + integer(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const OrraIntegrationWorkspace workspace = busyWorkspace();
    for (auto _ : bench) OrraIntegrationWorkspaceStore::save(workspace, folder);
    bench.counters["bytes"] = static_cast<double>(fs::file_size(folder / "integration" / "workspace.json"));
    if (const char* out = std::getenv("VANTREL_BENCH_INTEGRATION_OUT"))
        fs::copy_file(folder / "integration" / "workspace.json", out, fs::copy_options::overwrite_existing);
    fs::remove_all(folder);
}
BENCHMARK(saveIntegrationWorkspace)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its parts: the record as a JSON document, and that document as text.
void integrationWorkspaceToJSON(benchmark::State& bench) {
    const OrraIntegrationWorkspace workspace = busyWorkspace();
    for (auto _ : bench) benchmark::DoNotOptimize(toJSON(workspace));
}
BENCHMARK(integrationWorkspaceToJSON)->Unit(benchmark::kMillisecond);

void integrationWorkspaceText(benchmark::State& bench) {
    const nlohmann::json document = toJSON(busyWorkspace());
    for (auto _ : bench) benchmark::DoNotOptimize(document.dump(2));
}
BENCHMARK(integrationWorkspaceText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
