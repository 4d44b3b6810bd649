// One chip click on the coding screen of a large project: 10,000 open answers
// in one text variable, 30,000 coded answers and 100 codes. A click is
// toggleCode on the selected answer followed by what the screen reads to
// redraw: isCodeApplied for every chip, applications(for:) of the answer, the
// coded count, and the coded/uncoded test of every answer for the filter.
// The qualitative file is rewritten by the background writer; the last case
// waits for it too. Target: the click with the screen's reads well under 50 ms.
#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;

constexpr int kAnswers = 10'000;
constexpr int kCodedAnswers = 30'000;
constexpr int kCodes = 100;

vantrel::ImportedDataset makeDataset() {
    std::mt19937_64 random(11);
    const char* words[] = {"the", "sessions", "were", "helpful", "and", "calm", "but", "timing", "was", "hard"};
    vantrel::ImportedDataset dataset = OrraStudioState::emptyDataset();
    dataset.name = "Answers";
    dataset.headers = {"id", "comment"};
    for (const char* name : {"id", "comment"}) {
        vantrel::DataVariable variable;
        variable.id = vantrel::UUID::random();
        variable.name = name;
        variable.inferredType = variable.assignedType =
            std::string_view(name) == "id" ? vantrel::VariableKind::administrative : vantrel::VariableKind::textResponse;
        dataset.variables.push_back(variable);
    }
    for (int row = 0; row < kAnswers; ++row) {
        std::string answer;
        for (int w = 0; w < 40; ++w) answer += std::string(words[random() % 10]) + " ";
        dataset.rows.push_back({vantrel::Cell(integer(row)), vantrel::Cell(answer)});
    }
    return dataset;
}

OrraQualWorkspace makeWorkspace() {
    const auto t0 = *vantrel::ISODate::parse("2026-03-05T14:30:00Z");
    OrraQualWorkspace workspace;
    workspace.selectedVariableName = "comment";
    for (int i = 0; i < kCodes; ++i)
        workspace.codes.push_back({vantrel::UUID::random(), "Code " + integer(i), "A definition.", t0});
    // Three distinct codes on each answer.
    for (int i = 0; i < kCodedAnswers; ++i) {
        const int row = i / 3;
        const int code = (row * 7 + (i % 3) * 31) % kCodes;
        workspace.applications.push_back({vantrel::UUID::random(), {row, "comment"},
                                          workspace.codes[std::size_t(code)].id, std::nullopt, "", t0});
    }
    return workspace;
}

struct Project {
    fs::path folder;
    fs::path url;
    std::unique_ptr<OrraStudioState> state;

    Project() {
        folder = fs::temp_directory_path() / ("qual-coding-bench-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        url = folder / "Coding study.vorra";
        OrraProjectArchive::createEmpty(url, "Coding study");
        OrraProjectDatasetStore::save(makeDataset(), url);
        OrraQualWorkspaceStore::save(makeWorkspace(), url);
        state = std::make_unique<OrraStudioState>();
        state->openProject(url);
        if (state->qualWorkspaceStorage().applications.size() != std::size_t(kCodedAnswers)) std::abort();
    }
    ~Project() {
        state->flushAreaWrites();
        state.reset();
        fs::remove_all(folder);
    }
};

Project& project() {
    static Project instance;
    return instance;
}

// What the coding screen reads after a change of the workspace.
std::int64_t screenReads(OrraStudioState& state, const OrraQualResponseRef& selected) {
    std::int64_t seen = 0;
    for (const auto& code : state.qualWorkspaceStorage().codes) seen += state.isCodeApplied(code.id, selected);
    seen += static_cast<std::int64_t>(state.applications(selected).size());
    seen += state.qualCodingProgress().coded;
    for (const auto& response : state.qualResponses("comment")) seen += state.hasApplications(response);
    return seen;
}

void chipClick(benchmark::State& bench) {
    Project& p = project();
    const OrraQualResponseRef selected{4'321, "comment"};
    const vantrel::UUID code = p.state->qualWorkspaceStorage().codes[5].id;
    for (auto _ : bench) {
        p.state->toggleCode(code, selected);
        benchmark::DoNotOptimize(screenReads(*p.state, selected));
    }
    bench.counters["codedAnswers"] = static_cast<double>(p.state->qualWorkspaceStorage().applications.size());
}

// toggleCode alone.
void toggleOnly(benchmark::State& bench) {
    Project& p = project();
    const OrraQualResponseRef selected{1'234, "comment"};
    const vantrel::UUID code = p.state->qualWorkspaceStorage().codes[9].id;
    for (auto _ : bench) p.state->toggleCode(code, selected);
}

// The screen's reads alone, with nothing changed.
void screenReadsOnly(benchmark::State& bench) {
    Project& p = project();
    const OrraQualResponseRef selected{4'321, "comment"};
    for (auto _ : bench) benchmark::DoNotOptimize(screenReads(*p.state, selected));
}

// The first read after the workspace was replaced from outside: the index is rebuilt.
void readsAfterReplacement(benchmark::State& bench) {
    Project& p = project();
    const OrraQualResponseRef selected{4'321, "comment"};
    OrraQualWorkspace a = p.state->qualWorkspaceStorage();
    OrraQualWorkspace b = a;
    b.applications.pop_back();
    bool flip = false;
    for (auto _ : bench) {
        bench.PauseTiming();
        p.state->setQualWorkspaceStorage((flip = !flip) ? b : a);
        bench.ResumeTiming();
        benchmark::DoNotOptimize(screenReads(*p.state, selected));
    }
}

// A click until its file has reached the disk.
void chipClickWritten(benchmark::State& bench) {
    Project& p = project();
    const OrraQualResponseRef selected{777, "comment"};
    const vantrel::UUID code = p.state->qualWorkspaceStorage().codes[42].id;
    for (auto _ : bench) {
        p.state->toggleCode(code, selected);
        p.state->flushAreaWrites();
    }
    bench.counters["fileBytes"] = static_cast<double>(fs::file_size(p.url / "qual" / "workspace.json"));
}

} // namespace

BENCHMARK(chipClick)->Unit(benchmark::kMillisecond);
BENCHMARK(toggleOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(screenReadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(readsAfterReplacement)->Unit(benchmark::kMillisecond);
BENCHMARK(chipClickWritten)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
