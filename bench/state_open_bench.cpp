// Opening and saving a large project in the workspace state.
// Open: a package of 50,000 rows x 40 columns (a "dataset.json" of about
// 37 MB) with 60,000 coded answers in its qualitative file. One open reads
// the manifest and the dataset, loads the five areas and repairs them against
// the dataset and codebook. Target: under 1 s per open.
// Save after a code edit: a package of 30,000 rows x 40 columns; each
// iteration adds a code (its own write finished, not timed) and saves. Timed:
// the Save call on the state's thread, and the Save until its files are
// written; 20 iterations each, since the untimed part dwarfs the timed call.
// The dataset is unchanged, so it is not written again.
// Save a Copy of the large project: the window thread's longest turn from
// the click until the copy is written, and the same work in one turn.
// Leaving it right after a Save a Copy (a code added meanwhile): the window
// thread's longest turn from the click opening another project until the
// copy is written, and the same with the click waiting for the copy first.
// Leaving it, with 200,000 codings, right after coding one answer or 40: the
// window thread's longest turn from the click opening another project until
// the left project's qualitative file is written. The same right after the
// window's Save: until the Save's last file is written. Quitting it right
// after the window's Save: the window thread's longest turn until the quit
// may go, across the quit's wait for the Save.
// Save a Copy of that project of 200,000 codings: the window thread's longest
// turn from the click until the copy is written.
// Reopen of the open large project, and Open a Copy of it while another state
// holds it: the window thread's longest turn from the click until the project
// is taken in (the copy made and read).
// The take-in of a large dataset: a reopen of a project of 6,000,000 rows x
// 12 columns (ORRA_BENCH_TAKE_IN_ROWS rows), and the open of a small project
// from one of 3,000,000 rows (ORRA_BENCH_LET_GO_ROWS), which lets the large
// dataset go: the window thread's longest turn from the click until the
// project is taken in.
// The open of a package of 300,000 rows x 30 continuous measures whose
// default scale is not chosen (ORRA_BENCH_SCALE_ROWS rows): the window
// thread's longest turn until it is taken in, and the CPU time of the first
// role change after it.
// Set-up (not timed) writes a survey CSV with a fixed seed, imports it and
// stores the package.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "project-model/roles/OrraVariableStrand.hpp"

#include "OrraStudio/tests/ScriptedAlerts.hpp"
#include "bench/LargeProject.hpp"
#include "testing/ScriptedFileDialogs.hpp"
#include "bench/WindowThreadTurns.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;


using ::bench::kRows;
using ::bench::makeQualWorkspace;
using ::bench::writeSurvey;

struct Package {
    fs::path folder;
    fs::path url;

    explicit Package(int rows = kRows, int codings = 60'000) {
        folder = fs::temp_directory_path() /
                 ("state-open-bench-" + integer(rows) + "-" + integer(codings) + "-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeSurvey(folder / "survey.csv", rows);
        const vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "survey.csv");
        url = folder / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectDatasetStore::save(dataset, url);
        OrraQualWorkspaceStore::save(makeQualWorkspace(codings), url);
        // The other areas as a saved project holds them.
        OrraStudioState state;
        state.openProject(url);
        state.saveProject();
        state.flushAreaWrites();
    }
    ~Package() { fs::remove_all(folder); }
};

Package& package() {
    static Package instance;
    return instance;
}

void openLargeProject(benchmark::State& bench) {
    Package& p = package();
    OrraStudioState state;
    for (auto _ : bench) state.openProject(p.url);
    bench.counters["datasetBytes"] = static_cast<double>(fs::file_size(p.url / "data" / "dataset.json"));
    bench.counters["codedAnswers"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
    bench.counters["rows"] = static_cast<double>(state.dataset().rowCount());
}

void ensureApplication() {
    static int argc = 1;
    static char name[] = "state_open_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// The user's open of the same package (the open panel, a recent project) in a
// fresh state, the window's thread running its events until the files are
// taken in. Timed: the longest turn of that thread (its CPU time the counter
// window_cpu_ms_max); openLargeProject is the whole open in one turn, as the
// user's open ran before.
void openLargeProjectInTheWindow(benchmark::State& bench) {
    ensureApplication();
    Package& p = package();
    double longestCPU = 0;
    std::size_t codedAnswers = 0;
    for (auto _ : bench) {
        auto state = std::make_unique<OrraStudioState>();
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(*state, [&] { state->openProjectReportingFailure(p.url); }), longestCPU);
        if (!state->hasOpenProject()) bench.SkipWithError(state->statusMessage().value_or("not opened").c_str());
        codedAnswers = state->qualWorkspaceStorage().applications.size();
    }
    bench.counters["codedAnswers"] = static_cast<double>(codedAnswers);
}

// The open project read again by the user's open, each iteration timed as
// the window thread's longest turn until it is taken in.
void timeReopens(benchmark::State& bench, OrraStudioState& state, const fs::path& url, const std::string& title) {
    state.openProject(url);
    double longestCPU = 0;
    for (auto _ : bench) {
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(state, [&] { state.openProjectReportingFailure(url); }), longestCPU);
        if (state.statusMessage() != "Opened " + title + ".") bench.SkipWithError("not reopened");
    }
}

void reopenLargeProjectInTheWindow(benchmark::State& bench) {
    ensureApplication();
    OrraStudioState state;
    timeReopens(bench, state, package().url, "Large study");
}

void openACopyInTheWindow(benchmark::State& bench) {
    ensureApplication();
    Package& p = package();
    OrraStudioState holder;
    holder.openProject(p.url);
    double longestCPU = 0;
    int copies = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto dialogs = std::make_shared<orra::testing::ScriptedFileDialogs>();
        const fs::path copy = p.folder / ("Copy " + integer(++copies) + ".vorra");
        dialogs->saveAnswers.push_back(copy);
        auto alerts = std::make_shared<orra::testing::ScriptedAlerts>();
        alerts->choiceAnswers = {ChoiceAnswer::first};
        auto state = std::make_unique<OrraStudioState>(OrraStudioState::Services{.dialogs = dialogs, .alerts = alerts});
        bench.ResumeTiming();
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(*state, [&] { state->openProjectReportingFailure(p.url); }), longestCPU);
        bench.PauseTiming();
        if (state->projectURL() != copy) bench.SkipWithError("the copy did not open");
        state.reset();
        fs::remove_all(copy);
        bench.ResumeTiming();
    }
}

Package& surveyPackage() {
    static Package instance(30'000);
    return instance;
}

// `untilWritten`: the timing runs until the writes are done, not only until Save returns.
void saveAfterACodeEdit(benchmark::State& bench, bool untilWritten) {
    Package& p = surveyPackage();
    OrraStudioState state;
    state.openProject(p.url);
    int codes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        state.addCode("Code " + integer(++codes), "");
        state.flushAreaWrites();
        bench.ResumeTiming();
        state.saveProject();
        if (untilWritten) state.flushAreaWrites();
        bench.PauseTiming();
        state.flushAreaWrites();
        if (state.statusMessage() != "Saved.") bench.SkipWithError("the save failed");
        bench.ResumeTiming();
    }
    bench.counters["datasetBytes"] = static_cast<double>(fs::file_size(p.url / "data" / "dataset.json"));
    bench.counters["rows"] = static_cast<double>(state.dataset().rowCount());
}

// The save panel of Save a Copy, answering one place.
class CopyPlace : public FileDialogs {
public:
    explicit CopyPlace(fs::path place) : place_(std::move(place)) {}
    std::optional<fs::path> chooseSaveLocation(const SavePanelRequest&) override { return place_; }
    std::optional<fs::path> chooseFileToOpen(const OpenPanelRequest&) override { return std::nullopt; }
    std::optional<std::vector<fs::path>> chooseItemsToOpen(const OpenPanelRequest&) override { return std::nullopt; }

private:
    fs::path place_;
};

// The large project with 200,000 coded answers, a qualitative file of the
// size researchers reported.
Package& codedPackage() {
    static Package instance(kRows, 200'000);
    return instance;
}

// Save a Copy of the large project (50,000 rows, 60,000 codings, or 200,000
// with `manyCodings`), the window's thread running its events until the copy
// is written. Timed: the longest turn of that thread. `inOneTurn`: the click
// and the whole copy in one turn, as Save a Copy ran on the window's thread
// before.
void saveACopyInTheWindow(benchmark::State& bench, bool inOneTurn, bool manyCodings = false) {
    ensureApplication();
    Package& p = manyCodings ? codedPackage() : package();
    const fs::path copy = p.folder / "Copy.vorra";
    OrraStudioState::Services services;
    services.dialogs = std::make_shared<CopyPlace>(copy);
    OrraStudioState state(services);
    state.openProject(p.url);
    double longestCPU = 0;
    for (auto _ : bench) {
        fs::remove_all(copy);
        const auto saving = [&] { return state.statusMessage().value_or("").starts_with("Saving a copy"); };
        orra::bench::reportTurn(bench,
                                orra::bench::longestTurnOf(
                                    state,
                                    [&] {
                                        state.saveProjectCopy();
                                        if (inOneTurn) state.flushAreaWrites();
                                    },
                                    saving),
                                longestCPU);
        state.flushAreaWrites();
        if (state.statusMessage() != "Saved a copy as Copy.vorra.")
            bench.SkipWithError(state.statusMessage().value_or("not saved").c_str());
    }
    bench.counters["codedAnswers"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
    fs::remove_all(copy);
}

// Leaving the large project right after a Save a Copy and one code added:
// the window thread's longest turn from the click that opens another project
// until the copy is written. `waitingAsBefore`: the click first waits for the
// writes queued so far (the copy, then the code's write behind it), as
// leaving did before it waited for nothing queued behind a copy.
void leaveAfterSaveACopyInTheWindow(benchmark::State& bench, bool waitingAsBefore) {
    ensureApplication();
    Package& p = package();
    const fs::path copy = p.folder / "Left copy.vorra";
    const fs::path other = p.folder / "Other.vorra";
    if (!fs::exists(other)) OrraProjectArchive::createEmpty(other, "Other");
    OrraStudioState::Services services;
    services.dialogs = std::make_shared<CopyPlace>(copy);
    OrraStudioState state(services);
    double longestCPU = 0;
    int codes = 0;
    for (auto _ : bench) {
        fs::remove_all(copy);
        state.openProject(p.url);
        state.flushAreaWrites();
        state.saveProjectCopy();
        state.addCode("Left after a copy " + integer(++codes), "");
        const auto copying = [&] { return !fs::exists(copy); };
        orra::bench::reportTurn(bench,
                                orra::bench::longestTurnOf(
                                    state,
                                    [&] {
                                        if (waitingAsBefore) state.flushAreaWrites();
                                        state.openProjectReportingFailure(other);
                                    },
                                    copying),
                                longestCPU);
        state.flushAreaWrites();
        if (state.projectURL() != other) bench.SkipWithError("the other project did not open");
    }
    fs::remove_all(copy);
}

// Leaving the large project, with 200,000 codings, right after coding
// `answers` answers (each a write of the qualitative file asked for): the
// window thread's longest turn from the click that opens another project
// until the left project's qualitative file is written. Before, the click
// waited on that thread for the project's writes.
void leaveAfterCodingInTheWindow(benchmark::State& bench, int answers) {
    ensureApplication();
    Package& coded = codedPackage();
    const fs::path other = coded.folder / "Other.vorra";
    if (!fs::exists(other)) OrraProjectArchive::createEmpty(other, "Other");
    const fs::path qualFile = coded.url / "qual" / "workspace.json";
    OrraStudioState state;
    double longestCPU = 0;
    int round = 0;
    for (auto _ : bench) {
        state.openProject(coded.url);
        state.flushAreaWrites();
        state.addCode("Left after coding " + integer(++round), "");
        state.flushAreaWrites();
        const vantrel::UUID code = state.qualWorkspaceStorage().codes.back().id;
        const auto before = fs::last_write_time(qualFile);
        for (int a = 0; a < answers; ++a) state.toggleCode(code, OrraQualResponseRef{a * 7 % kRows, "comment"});
        const auto writing = [&] { return fs::last_write_time(qualFile) == before; };
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(state, [&] { state.openProjectReportingFailure(other); }, writing),
            longestCPU);
        state.flushAreaWrites();
        if (state.projectURL() != other) bench.SkipWithError("the other project did not open");
    }
    state.openProject(coded.url);
    bench.counters["codedAnswers"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
}

// Leaving the large project, with 200,000 codings, right after one answer
// coded and the window's Save, once the Save has begun (its manifest
// written): the window thread's longest turn from the click that opens
// another project until the Save's last file (the report settings) is
// written. Before, the leave waited on that thread for the whole Save, which
// can stop only in its dataset's step.
void leaveAfterSaveInTheWindow(benchmark::State& bench) {
    ensureApplication();
    Package& coded = codedPackage();
    const fs::path other = coded.folder / "Other.vorra";
    if (!fs::exists(other)) OrraProjectArchive::createEmpty(other, "Other");
    const fs::path lastFile = coded.url / "report" / "workspace.json";
    OrraStudioState state;
    double longestCPU = 0;
    int round = 0;
    for (auto _ : bench) {
        state.openProject(coded.url);
        state.flushAreaWrites();
        state.addCode("Left after a save " + integer(++round), "");
        state.flushAreaWrites();
        state.toggleCode(state.qualWorkspaceStorage().codes.back().id, OrraQualResponseRef{round % kRows, "comment"});
        const auto before = fs::exists(lastFile) ? fs::last_write_time(lastFile) : fs::file_time_type{};
        const fs::path manifest = coded.url / "manifest.json";
        const auto manifestBefore = fs::last_write_time(manifest);
        state.saveProject();
        while (fs::last_write_time(manifest) == manifestBefore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto saving = [&] { return !fs::exists(lastFile) || fs::last_write_time(lastFile) == before; };
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(state, [&] { state.openProjectReportingFailure(other); }, saving),
            longestCPU);
        state.flushAreaWrites();
        if (state.projectURL() != other) bench.SkipWithError("the other project did not open");
    }
}

// Quitting the large project, with 200,000 codings, right after one answer
// coded and the window's Save, once the Save has begun (its manifest
// written): the window thread's longest turn from Ctrl+Q until the quit may
// go (confirmQuitting; nothing is left to ask), across the wait for the Save
// the quit makes (longestTurnAcrossWaitsOf). Before, the quit waited for the
// Save's unstoppable steps on that thread. A fresh window each time: a quit
// that may go leaves its long writes stopped.
void quitAfterSaveInTheWindow(benchmark::State& bench) {
    ensureApplication();
    Package& coded = codedPackage();
    const fs::path manifest = coded.url / "manifest.json";
    double longestCPU = 0;
    int round = 0;
    for (auto _ : bench) {
        auto state = std::make_unique<OrraStudioState>();
        state->openProject(coded.url);
        state->flushAreaWrites();
        state->addCode("Quit after a save " + integer(++round), "");
        state->flushAreaWrites();
        state->toggleCode(state->qualWorkspaceStorage().codes.back().id, OrraQualResponseRef{round % kRows, "comment"});
        const auto manifestBefore = fs::last_write_time(manifest);
        state->saveProject();
        while (fs::last_write_time(manifest) == manifestBefore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // What the edits posted to the window's thread runs first, as the window's loop runs it between the keys.
        QCoreApplication::processEvents();
        bool quits = false;
        orra::bench::reportTurn(bench, orra::bench::longestTurnAcrossWaitsOf([&] { quits = state->confirmQuitting(); }),
                                longestCPU);
        if (!quits) bench.SkipWithError("the quit asked a question");
        if (state->statusMessage() != "Saved.") bench.SkipWithError("the Save did not land before the quit went");
        state.reset();
    }
}

// A package whose dataset has `rows` rows of 12 columns (an id and 11
// small integers), nothing else: the shape of a large measurement file.
struct TallPackage {
    fs::path folder;
    fs::path url;

    explicit TallPackage(std::size_t rows) {
        folder = fs::temp_directory_path() / ("state-take-in-bench-" + integer(rows) + "-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::mt19937_64 random(11);
        std::string csv = "id";
        for (int c = 1; c < 12; ++c) csv += ",m" + integer(c);
        csv += "\n";
        for (std::size_t r = 0; r < rows; ++r) {
            csv += integer(static_cast<long long>(r));
            for (int c = 1; c < 12; ++c) csv += "," + integer(static_cast<long long>(random() % 1000));
            csv += "\n";
        }
        vantrel::Files::writeAtomically(folder / "tall.csv", csv);
        csv = {};
        url = folder / "Tall study.vorra";
        OrraProjectArchive::createEmpty(url, "Tall study");
        OrraProjectDatasetStore::save(vantrel::SpreadsheetImporter::importData(folder / "tall.csv"), url);
        fs::remove(folder / "tall.csv");
    }
    ~TallPackage() { fs::remove_all(folder); }
};

std::size_t rowsFromEnvironment(const char* name, std::size_t otherwise) {
    const char* given = std::getenv(name);
    return given ? static_cast<std::size_t>(std::strtoull(given, nullptr, 10)) : otherwise;
}

// Reopen of the open project of 6,000,000 x 12: read on the worker, then the
// new table compared with the one in hand and the old one let go.
void reopenTallProjectInTheWindow(benchmark::State& bench) {
    ensureApplication();
    TallPackage p(rowsFromEnvironment("ORRA_BENCH_TAKE_IN_ROWS", 6'000'000));
    OrraStudioState state;
    timeReopens(bench, state, p.url, "Tall study");
    bench.counters["rows"] = static_cast<double>(state.dataset().rowCount());
    state.flushAreaWrites();
}

// Another (small) project opened while one of 3,000,000 x 12 is open: the
// large dataset is let go. The large project is opened again, untimed,
// before each iteration.
void letGoOfATallDatasetInTheWindow(benchmark::State& bench) {
    ensureApplication();
    TallPackage p(rowsFromEnvironment("ORRA_BENCH_LET_GO_ROWS", 3'000'000));
    const fs::path small = p.folder / "Small.vorra";
    OrraProjectArchive::createEmpty(small, "Small");
    OrraStudioState state;
    double longestCPU = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        state.openProject(p.url);
        state.flushAreaWrites();
        bench.ResumeTiming();
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(state, [&] { state.openProjectReportingFailure(small); }), longestCPU);
        if (state.statusMessage() != "Opened Small.") bench.SkipWithError("not opened");
        bench.PauseTiming();
        state.flushAreaWrites();
        bench.ResumeTiming();
    }
}

// A package of `rows` rows x 30 continuous measures (bench::writeMeasures)
// whose default scale is not chosen (no quantitative settings):
// measure_1 an outcome, the others scale items that the classifier does not
// pre-select, so every open works the default scale out again.
struct MeasuresPackage {
    fs::path folder;
    fs::path url;

    explicit MeasuresPackage(std::size_t rows) {
        folder = fs::temp_directory_path() / ("state-scale-bench-" + integer(rows) + "-" + integer(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ::bench::writeMeasures(folder / "measures.csv", rows);
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(folder / "measures.csv");
        for (vantrel::DataVariable& variable : dataset.variables)
            applyStrand(&variable == &dataset.variables.front() ? OrraVariableStrand::quantOutcome
                                                                 : OrraVariableStrand::quantItem,
                        variable);
        url = folder / "Measures.vorra";
        OrraProjectArchive::createEmpty(url, "Measures");
        OrraProjectDatasetStore::save(dataset, url);
        fs::remove(folder / "measures.csv");
    }
    ~MeasuresPackage() { fs::remove_all(folder); }
};

// The user's open of that package in a fresh state (rows from
// ORRA_BENCH_SCALE_ROWS, 300,000 by default): timed is the window thread's
// longest turn until the project is taken in, its CPU time the counter
// window_cpu_ms_max; then the first role change after the open (measure_1
// made an item, the default scale chosen again), its CPU time on the window's
// thread the counter role_change_cpu_ms_max.
void openWithoutAChosenScaleInTheWindow(benchmark::State& bench) {
    ensureApplication();
    MeasuresPackage p(rowsFromEnvironment("ORRA_BENCH_SCALE_ROWS", 300'000));
    double longestCPU = 0, roleChangeCPU = 0;
    for (auto _ : bench) {
        auto state = std::make_unique<OrraStudioState>();
        orra::bench::reportTurn(
            bench, orra::bench::longestTurnOf(*state, [&] { state->openProjectReportingFailure(p.url); }), longestCPU);
        if (state->statusMessage() != "Opened Measures.") bench.SkipWithError("not opened");
        bench.PauseTiming();
        const double before = orra::bench::threadCPUSeconds();
        state->setStrand(OrraVariableStrand::quantItem, state->dataset().variables.front().id);
        roleChangeCPU = std::max(roleChangeCPU, orra::bench::threadCPUSeconds() - before);
        state->flushAreaWrites();
        state.reset();
        bench.ResumeTiming();
    }
    bench.counters["role_change_cpu_ms_max"] = roleChangeCPU * 1000;
}

} // namespace

BENCHMARK(openWithoutAChosenScaleInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(reopenTallProjectInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(letGoOfATallDatasetInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(openLargeProject)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(openLargeProjectInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(reopenLargeProjectInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(openACopyInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(saveACopyInTheWindow, wholeInOneTurn, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(saveACopyInTheWindow, windowLongestTurn, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(saveACopyInTheWindow, windowLongestTurnAt200000Codings, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(leaveAfterSaveACopyInTheWindow, waitingAsBefore, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(leaveAfterSaveACopyInTheWindow, windowLongestTurn, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(leaveAfterCodingInTheWindow, oneAnswer, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(leaveAfterCodingInTheWindow, fortyAnswers, 40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(leaveAfterSaveInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(quitAfterSaveInTheWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(saveAfterACodeEdit, saveCall, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(saveAfterACodeEdit, untilWritten, true)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
