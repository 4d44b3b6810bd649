// Saving and loading a large qualitative workspace: 200 codes, 20 themes,
// 60,000 coded answers and 2,000 quotes (about 18 MB of JSON). Save is the
// encoding plus the atomic write; load is reading plus decoding. Encoding
// and decoding alone, and a DOM parse, are measured beside them.
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;

// Builds the same workspace on every run: one seeded generator feeds both the ids and the layout.
// Themes share the codes, and applications and quotes point back at codes and themes by id, so
// codes and themes must be filled before the loops that use them.
OrraQualWorkspace makeWorkspace() {
    std::mt19937_64 random(42);
    auto id = [&random] {
        vantrel::UUID u;
        // Each id byte keeps the low 8 bits of one draw, so the ids come from the seed alone.
        for (auto& b : u.bytes) b = static_cast<std::uint8_t>(random());
        return u;
    };
    const auto t0 = *vantrel::ISODate::parse("2025-03-05T14:30:00Z");
    OrraQualWorkspace w;
    w.selectedVariableName = "Q5";
    for (int i = 0; i < 200; ++i)
        w.codes.push_back({id(), "Code " + std::to_string(i),
                           "Mentions of time pressure and workload, case " + std::to_string(i),
                           t0 + std::chrono::seconds(i)});
    for (int i = 0; i < 20; ++i) {
        OrraQualTheme theme{id(), "Theme " + std::to_string(i), "A memo about the theme.", {}, t0};
        // Theme i owns codes 10i to 10i+9, for example codes 30 to 39 for theme 3, so the 20
        // themes cover all 200 codes once.
        for (int c = 0; c < 10; ++c) theme.codeIDs.push_back(w.codes[std::size_t(i * 10 + c)].id);
        w.themes.push_back(std::move(theme));
    }
    const char* variables[] = {"Q5", "Q6 open answer", "Q7"};
    // Row i/3 and variable i%3 give each row one application per variable. For i = 7 that is row
    // 2, "Q6 open answer", code 7.
    for (int i = 0; i < 60000; ++i) {
        OrraQualCodeApplication a{id(),
                                  {i / 3, variables[i % 3]},
                                  w.codes[std::size_t(i % 200)].id,
                                  std::nullopt,
                                  i % 10 == 0 ? "Checked with the second coder." : "",
                                  t0 + std::chrono::seconds(i)};
        // Every seventh application gets an excerpt, and every tenth gets a memo. Both apply at
        // multiples of 70, such as i = 0 and i = 70, which mixes the optional fields.
        if (i % 7 == 0) a.excerpt = "never enough time";
        w.applications.push_back(std::move(a));
    }
    // Quote i links codes i%200 and (i+1)%200, so quote 199 wraps to codes 199 and 0.
    for (int i = 0; i < 2000; ++i)
        w.quotes.push_back({id(),
                            {i, "Q5"},
                            "There is never enough time to finish what we start, says participant " + std::to_string(i),
                            {w.codes[std::size_t(i % 200)].id, w.codes[std::size_t((i + 1) % 200)].id},
                            {w.themes[std::size_t(i % 20)].id},
                            "",
                            t0});
    return w;
}

const OrraQualWorkspace& workspace() {
    // The static builds the workspace on first use, before the timed loop of the first benchmark
    // that calls it, and later benchmarks reuse it.
    static const OrraQualWorkspace w = makeWorkspace();
    return w;
}

fs::path package() {
    static const fs::path p = [] {
        // The process id in the folder name keeps concurrent runs apart. Only this folder is
        // created; the store writes qual/workspace.json inside it.
        fs::path folder = fs::temp_directory_path() / ("orra-qual-bench-" + std::to_string(::getpid()) + ".vorra");
        fs::create_directories(folder);
        return folder;
    }();
    return p;
}

void BM_QualWorkspaceSave(benchmark::State& state) {
    const OrraQualWorkspace& w = workspace();
    // Every iteration overwrites the same file, so the byte counter read afterwards reflects one
    // save.
    for (auto _ : state) OrraQualWorkspaceStore::save(w, package());
    state.counters["bytes"] = double(fs::file_size(package() / "qual" / "workspace.json"));
}
BENCHMARK(BM_QualWorkspaceSave)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QualWorkspaceLoad(benchmark::State& state) {
    // Saving once first lets the load run even when the save benchmark was filtered out.
    OrraQualWorkspaceStore::save(workspace(), package());
    for (auto _ : state) {
        std::optional<OrraQualWorkspace> loaded = OrraQualWorkspaceStore::load(package());
        benchmark::DoNotOptimize(loaded->applications.data());
    }
}
BENCHMARK(BM_QualWorkspaceLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QualWorkspaceEncodeStreaming(benchmark::State& state) {
    for (auto _ : state) {
        std::string bytes = OrraQualWorkspaceJSON::encode(workspace());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_QualWorkspaceEncodeStreaming)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QualWorkspaceDecode(benchmark::State& state) {
    // Encoding happens outside the loop, so only decoding is timed.
    const std::string bytes = OrraQualWorkspaceJSON::encode(workspace());
    for (auto _ : state) {
        OrraQualWorkspace decoded = OrraQualWorkspaceJSON::decode(bytes);
        benchmark::DoNotOptimize(decoded.applications.data());
    }
}
BENCHMARK(BM_QualWorkspaceDecode)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QualWorkspaceParseDOMOnly(benchmark::State& state) {
    const std::string bytes = OrraQualWorkspaceJSON::encode(workspace());
    for (auto _ : state) {
        nlohmann::json dom = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(dom.size());
    }
}
BENCHMARK(BM_QualWorkspaceParseDOMOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of any nlohmann-based reader: lexing the text and nothing else.
void BM_QualWorkspaceLexOnly(benchmark::State& state) {
    const std::string bytes = OrraQualWorkspaceJSON::encode(workspace());
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::accept(bytes));
}
BENCHMARK(BM_QualWorkspaceLexOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This clears the temporary folder after all benchmarks have run. If none of them used it, the
    // call to package() creates the folder first and removes it at once.
    std::filesystem::remove_all(package());
    return 0;
}
