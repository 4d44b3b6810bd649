// Field packages of a large study: 300 cases x 40 items (every case answered,
// with follow-ups and notes) and 200 MB of media in 400 files. Writing and
// reading the package, and one keystroke's edit of the study in the state
// (copy, compare, store back, queue the draft) with and without the media.
// bench/field-package-python.py times Python's zipfile (ZIP_STORED) and json
// on a study of the same shape.

#include "OrraStudio/state/OrraStudioState.hpp"
#include "project-model/field/VorraFieldArchive.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <random>

namespace {

using namespace orra;

constexpr int kCases = 300;
constexpr int kItems = 40;
constexpr int kMediaFiles = 400;
constexpr std::size_t kMediaBytes = 200u << 20;

OrraFieldWorkspace largeStudy(bool withMedia) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
    w.study.title = "Harbour crews";
    for (int i = 0; i < kItems; ++i)
        w.instrument.push_back({"ITEM-" + std::to_string(i), "How much do you trust item " + std::to_string(i) + "?",
                                i % 3 == 0 ? "numeric" : "likert", i % 4 == 0 ? "Why?" : "", "Explains", {}});
    w.prompts = {{"Q1", "What keeps you here?", "Expands"}, {"Q2", "What would make you leave?", "Expands"}};
    w.cases.clear();
    std::mt19937 random(7);
    for (int c = 0; c < kCases; ++c) {
        OrraFieldCase fieldCase = OrraFieldCase::makeDefault("P" + std::to_string(c + 1));
        fieldCase.group = c % 2 ? "Crew" : "Lead";
        fieldCase.consent = {true, true, "AB", "Rivera"};
        for (int i = 0; i < kItems; ++i)
            fieldCase.ratings["ITEM-" + std::to_string(i)] = {std::to_string(1 + random() % 5), i % 4 == 0 ? "Because of the team." : "", "", std::nullopt};
        fieldCase.openResponses["Q1"] = "The people and the sea.";
        fieldCase.fieldNote = "Met at the harbour before the shift.";
        w.cases.push_back(std::move(fieldCase));
    }
    if (withMedia) {
        const std::size_t each = kMediaBytes / kMediaFiles;
        for (int m = 0; m < kMediaFiles; ++m) {
            const std::string name = "photo-" + std::to_string(m) + ".jpg";
            w.cases[static_cast<std::size_t>(m % kCases)].artifacts.push_back({"A" + std::to_string(m), "Photo", "Image", "", name});
            w.mediaFiles.push_back({name, std::string(each, static_cast<char>('a' + m % 26))});
        }
    }
    return w;
}

std::filesystem::path packagePath() { return std::filesystem::temp_directory_path() / "orra-field-bench.vorrafield"; }

void BM_WritePackage(benchmark::State& state) {
    const OrraFieldWorkspace w = largeStudy(true);
    for (auto _ : state) VorraFieldArchive::writePackage(w, packagePath());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(packagePath())));
}
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPackage(benchmark::State& state) {
    VorraFieldArchive::writePackage(largeStudy(true), packagePath());
    for (auto _ : state) benchmark::DoNotOptimize(VorraFieldArchive::readPackage(packagePath()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(packagePath())));
    std::filesystem::remove(packagePath());
}
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in a bound field of the active case: the state's part of it.
void BM_FieldKeystroke(benchmark::State& state) {
    int argc = 1;
    char name[] = "field_package_bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
    OrraStudioState studio;
    OrraFieldWorkspace w = largeStudy(state.range(0) != 0);
    w.activeCaseIndex = 0;
    studio.setFieldWorkspaceStorage(std::move(w));
    std::string typed;
    for (auto _ : state) {
        typed.push_back('x');
        studio.updateActiveFieldCase([&](OrraFieldCase& c) { c.fieldNote = typed; });
    }
    studio.flushAreaWrites();
}
BENCHMARK(BM_FieldKeystroke)->Arg(0)->Arg(1)->ArgName("media")->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
