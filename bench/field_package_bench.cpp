// Field packages of a large study: 300 cases x 40 items (every case answered,
// with follow-ups and notes) and 200 MB of media in 400 files. Writing and
// reading the package, and one keystroke's edit of the study in the state
// (copy, compare, store back, queue the draft) with and without the media.
// Opening a package of many small media: 6,000 or 60,000 photos of 1,100
// bytes over 300 cases (7 MB or 70 MB), its members stored, deflated or
// stored with their sizes in data descriptors (as streaming writers write
// them). After such an open in the state: how long the window's thread is
// held once the read ends (the hand-over of the study), when the package the
// draft holds is opened again after a restart, and by "Continue to
// analysis"; and how long the next start's state takes to come up with the
// draft the open left. The opens report the process's peak memory.
// bench/field-package-python.py times Python's zipfile and json on studies of
// the same shapes ("many", "many60k", "many-deflated", ... for the last).

#include "OrraStudio/state/OrraStudioState.hpp"
#include "WindowThreadTurns.hpp"
#include "OrraStudio/state/QSettingsStore.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "testing/LargeFieldStudy.hpp"
#include "testing/ScriptedFileDialogs.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include "VantrelCore/support/Files.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <time.h>

namespace {

using namespace orra;
using namespace orra::bench;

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

// How the members of a package of many media are laid out.
enum Layout : std::int64_t { stored = 0, deflated = 1, streamed = 2 };

void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::string rawDeflate(std::string_view data) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The package our writer makes, its members written again deflated, or
// stored with zeros in the local headers and the sizes in data descriptors.
std::string relaid(const std::string& package, Layout layout) {
    if (layout == stored) return package;
    std::string out;
    std::string central;
    std::uint16_t count = 0;
    const std::uint16_t flags = 0x0800 | (layout == streamed ? 0x08 : 0);
    const std::uint16_t method = layout == deflated ? 8 : 0;
    for (const vantrel::ZipArchiveReader::Entry& entry : vantrel::ZipArchiveReader::centralDirectoryEntries(package)) {
        const std::string data = vantrel::ZipArchiveReader::entryData(entry, package);
        const std::string body = layout == deflated ? rawDeflate(data) : data;
        const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        const bool inHeader = layout != streamed;
        put32(out, 0x04034b50); put16(out, 20); put16(out, flags); put16(out, method); put16(out, 0); put16(out, 0x21);
        put32(out, inHeader ? crc : 0); put32(out, inHeader ? static_cast<std::uint32_t>(body.size()) : 0);
        put32(out, inHeader ? static_cast<std::uint32_t>(data.size()) : 0);
        put16(out, static_cast<unsigned>(entry.name.size())); put16(out, 0);
        out += entry.name;
        out += body;
        if (!inHeader) {
            put32(out, 0x08074b50); put32(out, crc); put32(out, static_cast<std::uint32_t>(body.size()));
            put32(out, static_cast<std::uint32_t>(data.size()));
        }
        put32(central, 0x02014b50); put16(central, 20); put16(central, 20); put16(central, flags); put16(central, method);
        put16(central, 0); put16(central, 0x21); put32(central, crc); put32(central, static_cast<std::uint32_t>(body.size()));
        put32(central, static_cast<std::uint32_t>(data.size())); put16(central, static_cast<unsigned>(entry.name.size()));
        put16(central, 0); put16(central, 0); put16(central, 0); put16(central, 0); put32(central, 0); put32(central, offset);
        central += entry.name;
        ++count;
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50); put16(out, 0); put16(out, 0); put16(out, count); put16(out, count);
    put32(out, static_cast<std::uint32_t>(central.size())); put32(out, directory); put16(out, 0);
    return out;
}

// A package of `files` photos of 1,100 bytes over 300 cases, laid out so.
std::filesystem::path manyMediaPackage(std::size_t files, Layout layout) {
    static const char* const names[] = {"stored", "deflated", "streamed"};
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("orra-field-many-bench-" + std::string(names[layout]) + "-" +
                                        std::to_string(files) + ".vorrafield");
    const std::string package = VorraFieldArchive::packageBytes(orra::testing::manyMediaFieldStudy(files, 1100),
                                                                "2026-03-04T05:06:07Z");
    vantrel::Files::writeAtomically(path, relaid(package, layout));
    return path;
}

void manyMediaArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"media", "layout"});
    for (const std::int64_t layout : {stored, deflated, streamed})
        for (const std::int64_t files : {6000, 60000}) b->Args({files, layout});
}

// The process's peak resident size is set back to its present size (Linux's
// clear_refs "5"); peakMiB() then gives the peak reached since, in MiB.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0; // in kB
    return 0;
}

void BM_OpenManyMedia(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path path = manyMediaPackage(files, static_cast<Layout>(state.range(1)));
    double peak = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const OrraFieldWorkspace w = VorraFieldArchive::readPackage(path);
        peak = std::max(peak, peakMiB());
        if (w.mediaFiles.size() != files) state.SkipWithError("media missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_MiB"] = peak; // the process's, with the workspace read
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenManyMedia)->Apply(manyMediaArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

void ensureApplication() {
    static int argc = 1;
    static char name[] = "field_package_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// The user's settings in a folder of their own, as the application keeps them.
std::filesystem::path benchSettingsFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orra-field-bench-settings";
    std::filesystem::create_directories(folder);
    return folder;
}

std::shared_ptr<QSettingsStore> benchSettings() {
    return std::make_shared<QSettingsStore>(QString::fromStdString((benchSettingsFolder() / "settings.ini").string()));
}

// Opens the package in `studio` and runs this thread's events until it is
// in; the longest single turn of the window's thread meanwhile (the
// hand-over, which the worker's read does not hold up).
LongestTurn openAndTimeTheLongestTurn(OrraStudioState& studio, const std::filesystem::path& path) {
    return longestTurnOf(studio, [&] { studio.openFieldPackage(path); });
}

// A state over settings of its own, fresh, that opened a package of `files` stored media.
struct OpenedInState {
    std::filesystem::path package;
    std::shared_ptr<orra::testing::ScriptedFileDialogs> dialogs;
    std::unique_ptr<OrraStudioState> studio;
};
OpenedInState openedInFreshState(std::size_t files) {
    ensureApplication();
    OpenedInState opened{manyMediaPackage(files, stored), std::make_shared<orra::testing::ScriptedFileDialogs>(), nullptr};
    std::filesystem::remove_all(benchSettingsFolder());
    opened.studio = std::make_unique<OrraStudioState>(
        OrraStudioState::Services{.settings = benchSettings(), .dialogs = opened.dialogs});
    openAndTimeTheLongestTurn(*opened.studio, opened.package);
    opened.studio->flushAreaWrites();
    return opened;
}

// The window's thread at the end of an open: the study handed over from the
// worker, replacing the one opened before (the same package, opened again).
void BM_OpenHandOver(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const OpenedInState opened = openedInFreshState(files);
    double cpu = 0;
    for (auto _ : state) {
        reportTurn(state, openAndTimeTheLongestTurn(*opened.studio, opened.package), cpu);
        if (opened.studio->fieldWorkspaceStorage().mediaFiles.size() != files) state.SkipWithError("media missing");
        opened.studio->flushAreaWrites();
    }
    std::filesystem::remove(opened.package);
}
BENCHMARK(BM_OpenHandOver)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseManualTime();

// After a restart, the package the draft holds opened again: the study
// held is compared with the one read (on the worker), and replaced without
// a question. The longest turn of the window's thread, from the click on.
void BM_ReopenAfterRestart(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const OpenedInState opened = openedInFreshState(files);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OrraStudioState restarted(OrraStudioState::Services{.settings = benchSettings()});
        state.ResumeTiming();
        reportTurn(state, openAndTimeTheLongestTurn(restarted, opened.package), cpu);
        if (!restarted.fieldStatusMessage() || !restarted.fieldStatusMessage()->starts_with("Opened package"))
            state.SkipWithError("the package was not taken as the draft's");
        restarted.flushAreaWrites();
    }
    std::filesystem::remove(opened.package);
}
BENCHMARK(BM_ReopenAfterRestart)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// "Continue to analysis" with such a study held and no project open: the
// longest turn of the window's thread from the click until the project
// panel shows (cancelled here), the dataset of 300 rows built meanwhile.
void BM_HandoffToAnalysis(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const OpenedInState opened = openedInFreshState(files);
    double cpu = 0;
    for (auto _ : state) {
        reportTurn(state, longestTurnOf(*opened.studio, [&] { opened.studio->handoffFieldStudyToAnalysis(); }), cpu);
        if (opened.studio->fieldStatusIsFailure()) state.SkipWithError("no dataset");
    }
    std::filesystem::remove(opened.package);
}
BENCHMARK(BM_HandoffToAnalysis)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Save package with such a study held: the longest turn of the window's
// thread from the click (the panel answered at once) until the package is
// on disk and the outcome shown.
void BM_SavePackage(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const OpenedInState opened = openedInFreshState(files);
    const std::filesystem::path saved = std::filesystem::temp_directory_path() / "orra-field-bench-saved.vorrafield";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        opened.dialogs->saveAnswers = {saved};
        state.ResumeTiming();
        reportTurn(state, longestTurnOf(*opened.studio, [&] { opened.studio->saveFieldPackage(); }), cpu);
        if (!opened.studio->fieldStatusMessage() || !opened.studio->fieldStatusMessage()->starts_with("Saved package"))
            state.SkipWithError("not saved");
        opened.studio->flushAreaWrites();
    }
    std::filesystem::remove(saved);
    std::filesystem::remove(opened.package);
}
BENCHMARK(BM_SavePackage)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Choosing a case in the case bar with such a study held: the longest turn
// of the window's thread, the draft's write queued meanwhile.
void BM_ChooseCase(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    const OpenedInState opened = openedInFreshState(files);
    double cpu = 0;
    std::int64_t next = 0;
    for (auto _ : state) {
        reportTurn(state, longestTurnOf(*opened.studio, [&] { opened.studio->selectFieldCase(next++ % 300); }), cpu);
        state.PauseTiming();
        opened.studio->flushAreaWrites();
        state.ResumeTiming();
    }
    std::filesystem::remove(opened.package);
}
BENCHMARK(BM_ChooseCase)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The next start after such an open, the package gone: the state made over
// the settings the open left (the draft read back), as the window's start makes it.
void BM_StartAfterOpen(benchmark::State& state) {
    const auto files = static_cast<std::size_t>(state.range(0));
    std::filesystem::remove(openedInFreshState(files).package);
    for (auto _ : state) {
        OrraStudioState studio(OrraStudioState::Services{.settings = benchSettings()});
        if (studio.fieldWorkspaceStorage().mediaFiles.size() != files) state.SkipWithError("media missing");
    }
    std::filesystem::remove_all(benchSettingsFolder());
}
BENCHMARK(BM_StartAfterOpen)->Arg(6000)->Arg(60000)->ArgName("media")->Unit(benchmark::kMillisecond)->UseRealTime();

// A quit `range(0)` ms after the open of a package of 60,000 stored media
// was asked for, in a fresh state over fresh settings (the window's thread
// running its events meanwhile): timed from the quit (confirmQuitting, any
// question answered Discard) until the state is gone, its workers joined and
// its writer done. Compare with `range(0)` = -1, the same quit with no open
// under way and the study in place: the floor.
void BM_QuitDuringOpen(benchmark::State& state) {
    ensureApplication();
    const std::filesystem::path package = manyMediaPackage(60000, stored);
    const auto delay = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(benchSettingsFolder());
        auto alerts = std::make_shared<orra::testing::ScriptedAlerts>();
        alerts->choiceAnswers = {ChoiceAnswer::second, ChoiceAnswer::second};
        auto studio = std::make_unique<OrraStudioState>(OrraStudioState::Services{.settings = benchSettings(), .alerts = alerts});
        if (delay < 0) {
            openAndTimeTheLongestTurn(*studio, package);
            studio->flushAreaWrites();
        }
        state.ResumeTiming();
        const auto asked = std::chrono::steady_clock::now();
        if (delay >= 0) {
            studio->openFieldPackage(package);
            while (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(delay))
                QCoreApplication::processEvents();
        }
        const auto quit = std::chrono::steady_clock::now();
        if (studio->confirmQuitting()) studio.reset();
        else state.SkipWithError("the quit was refused");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count());
    }
    std::filesystem::remove(package);
}
BENCHMARK(BM_QuitDuringOpen)->Arg(-1)->Arg(0)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->ArgName("after_ms")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One keystroke in a bound field of the active case: the state's part of it.
void BM_FieldKeystroke(benchmark::State& state) {
    ensureApplication();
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

// What a researcher meets: one package opened once by a fresh process.
// `--write-cold-packages <folder>` writes the packages of many media
// ("many-<files>-<layout>.vorrafield", 6,000 and 60,000 photos, each layout);
// `--open-once <package>` opens one and prints the open's wall and CPU time
// and the media read, for bench/field-package-python.py's "cold" work to run
// beside Python's zipfile under /usr/bin/time.
int writeColdPackages(const std::filesystem::path& folder) {
    static const char* const names[] = {"stored", "deflated", "streamed"};
    std::filesystem::create_directories(folder);
    for (const std::int64_t layout : {stored, deflated, streamed})
        for (const std::size_t files : {std::size_t(6000), std::size_t(60000)}) {
            const std::filesystem::path made = manyMediaPackage(files, static_cast<Layout>(layout));
            std::filesystem::rename(made, folder / ("many-" + std::to_string(files) + "-" + names[layout] + ".vorrafield"));
        }
    return 0;
}

int openOnce(const std::filesystem::path& package) {
    const double peakBefore = peakMiB(); // the process as it started
    const auto start = std::chrono::steady_clock::now();
    const double startCPU = std::clock() / static_cast<double>(CLOCKS_PER_SEC);
    const OrraFieldWorkspace w = VorraFieldArchive::readPackage(package);
    const double cpu = std::clock() / static_cast<double>(CLOCKS_PER_SEC) - startCPU;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("open_ms %.1f grown_mib %.1f cpu_ms %.1f media %zu cases %zu\n", wall * 1000, peakMiB() - peakBefore,
                cpu * 1000, w.mediaFiles.size(), w.cases.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--write-cold-packages") return writeColdPackages(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--open-once") return openOnce(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
