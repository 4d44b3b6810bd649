// Field packages of a large study: 300 cases x 40 items (every case answered,
// with follow-ups and notes) and 200 MB of media in 400 files. Writing and
// reading the package, and one keystroke's edit of the study in the state
// (copy, compare, store back, queue the draft) with and without the media.
// Opening a package of many small media: 6,000 or 60,000 photos of 1,100
// bytes over 300 cases (7 MB or 70 MB).
// bench/field-package-python.py times Python's zipfile (ZIP_STORED) and json
// on studies of the same shapes ("many" and "many60k" for the last).

#include "OrraStudio/state/OrraStudioState.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "testing/LargeFieldStudy.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>

namespace {

using namespace orra;

using orra::testing::largeFieldStudy;

std::filesystem::path packagePath() { return std::filesystem::temp_directory_path() / "orra-field-bench.vorrafield"; }

// The study is made once and kept, as Python's script keeps its media: the
// first write of freshly made memory costs the kernel's first touch of each
// page (on this virtual machine about 2 ms per MB, whichever the writer), so a
// study made anew for each repetition made its first ones the slowest.
void BM_WritePackage(benchmark::State& state) {
    static const OrraFieldWorkspace w = largeFieldStudy(true);
    for (auto _ : state) VorraFieldArchive::writePackage(w, packagePath());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(packagePath())));
}
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPackage(benchmark::State& state) {
    VorraFieldArchive::writePackage(largeFieldStudy(true), packagePath());
    for (auto _ : state) benchmark::DoNotOptimize(VorraFieldArchive::readPackage(packagePath()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(packagePath())));
    std::filesystem::remove(packagePath());
}
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenManyMedia(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orra-field-many-bench.vorrafield";
    VorraFieldArchive::writePackage(orra::testing::manyMediaFieldStudy(files, 1100), path);
    for (auto _ : state) {
        const OrraFieldWorkspace w = VorraFieldArchive::readPackage(path);
        if (w.mediaFiles.size() != files) state.SkipWithError("media missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenManyMedia)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in a bound field of the active case: the state's part of it.
void BM_FieldKeystroke(benchmark::State& state) {
    int argc = 1;
    char name[] = "field_package_bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
    OrraStudioState studio;
    OrraFieldWorkspace w = largeFieldStudy(state.range(0) != 0);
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
