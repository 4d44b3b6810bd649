// The web shell bridge's heavy paths: a 250 MB field package (ten 25 MB
// artifacts) written and extracted, "project_save" of a 20 MB project, pellix
// ping round trips, and one 25 MB reply line read from a child's pipe.
// bench/web-bridge-python.py times the same work with Python's zipfile
// (ZIP_STORED), json.dump(indent=2, sort_keys=True) with os.replace, and
// readline() on a pipe.

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"
#include "OrraStudio/bridge/SidecarProcess.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using nlohmann::json;

fs::path scratch() {
    const fs::path folder = fs::temp_directory_path() / "orra-web-bridge-bench";
    fs::create_directories(folder);
    return folder;
}

// Ten artifact files of 25 MB less 1 KB each: with the manifest the package
// stays within the 250 MB limit.
constexpr std::size_t kArtifactBytes = (25u << 20) - 1024;
std::vector<OrraFieldPackageBridge::ArtifactSource> artifacts() {
    std::vector<OrraFieldPackageBridge::ArtifactSource> sources;
    for (int i = 0; i < 10; ++i) {
        const fs::path file = scratch() / ("artifact-" + std::to_string(i) + ".bin");
        if (!fs::exists(file) || fs::file_size(file) != kArtifactBytes) {
            std::ofstream(file, std::ios::binary) << std::string(kArtifactBytes, static_cast<char>('a' + i));
        }
        sources.push_back({"artifacts/photo-" + std::to_string(i) + ".jpg", file.string()});
    }
    return sources;
}

constexpr std::string_view kManifest = R"({"format":"vantrel.vorrafield","version":2,"study":{"title":"Harbour crews"}})";

void BM_WriteFieldPackage250MB(benchmark::State& state) {
    const auto sources = artifacts();
    for (auto _ : state) OrraFieldPackageBridge::writeFieldLabPackage(scratch() / "bench.vorrafield", kManifest, sources);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(scratch() / "bench.vorrafield")));
}
BENCHMARK(BM_WriteFieldPackage250MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ExtractFieldPackage250MB(benchmark::State& state) {
    OrraFieldPackageBridge::writeFieldLabPackage(scratch() / "bench.vorrafield", kManifest, artifacts());
    for (auto _ : state) {
        const json extracted = OrraFieldPackageBridge::extractArtifacts(scratch() / "bench.vorrafield");
        state.PauseTiming();
        fs::remove_all(fs::path(extracted[0]["temp_path"].get<std::string>()).parent_path());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExtractFieldPackage250MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// About 20 MB when saved: 72,000 participant records.
json largeProject() {
    json records = json::array();
    for (int i = 0; i < 72000; ++i) {
        records.push_back({{"id", i},
                           {"name", "Participant " + std::to_string(i)},
                           {"score", 3.25 * i},
                           {"tags", {"trust", "crew", "harbour"}},
                           {"note", "Mentioned the night shift and the weather twice during the interview."},
                           {"answered", i % 3 != 0}});
    }
    return {{"title", "Harbour crews"}, {"records", records}};
}

void BM_ProjectSave20MB(benchmark::State& state) {
    OrraDesktopBridgeRouter router({});
    const json args{{"path", (scratch() / "project.json").string()}, {"project", largeProject()}};
    for (auto _ : state) {
        router.handle("project_save", args, [](BridgeOutcome outcome) {
            if (!outcome.ok) throw std::runtime_error(outcome.message);
        });
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(scratch() / "project.json")));
}
BENCHMARK(BM_ProjectSave20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The built pellix, found in the resources folder beside the build's programs.
void BM_PellixPingMedian(benchmark::State& state) {
    OrraPellixSidecar pellix;
    pellix.call("ping", json::object());
    std::vector<double> trips;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pellix.call("ping", json::object()));
        trips.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(trips.begin(), trips.begin() + static_cast<long>(trips.size() / 2), trips.end());
    state.counters["median_ms"] = trips[trips.size() / 2];
}
BENCHMARK(BM_PellixPingMedian)->UseRealTime()->Iterations(2000);

void BM_ReadReplyLine25MB(benchmark::State& state) {
    const fs::path file = scratch() / "line.json";
    std::ofstream(file, std::ios::binary) << std::string(25u << 20, 'x') << '\n';
    for (auto _ : state) {
        auto child = SidecarProcess::launch("/bin/cat", {file.string()});
        std::string line;
        child->readLine(line);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_ReadReplyLine25MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
