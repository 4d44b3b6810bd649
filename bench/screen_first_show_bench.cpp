// The first show of the setup and reliability screens in the native window
// (1320 × 860, offscreen), on the two shapes whose figures grew with the
// data: a wide file (2,000 Likert items × 1,000 rows, every item a scale
// candidate) and a long, sparse one (300,000 rows: an id, 8 Likert items,
// a group, an answer, and 24 columns empty but in the last row). Each
// iteration opens the project in a new window on its Start step (untimed),
// then shows one screen: timed is the window thread's longest turn from the
// click until its workers are done and their figures shown, in wall time and
// CPU time (the counter). The Data Map's scroll step (a page down) and its
// role change (a late column between text and excluded) are timed
// per action, on the long file and on a mixed one (150,000 rows: an id, 6
// continuous scores that make no default scale, 4 open-ended answers of
// about 80 characters, 4 categories of 3,000 labels, and 120 columns empty
// but in the last row). Files are written once (fixed seed). The
// qualitative screens (Codebook, Trustworthiness, Themes) show on the shared
// large project (bench/LargeProject.hpp: 50,000 rows, 200 codes, 20 themes,
// 60,000 codings, 500 quotes), and BM_TrustworthinessEdit times a code's
// rename and a coding toggled with the trustworthiness screen (its audit
// trail) in view, per edit.

#include "bench/LargeProject.hpp"
#include "bench/NativeWindow.hpp"
#include "bench/WindowThreadTurns.hpp"

#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;

constexpr int kWideItems = 2'000;
constexpr int kWideRows = 1'000;
constexpr int kLongRows = 300'000;
constexpr int kLateColumns = 24;
constexpr int kMixedRows = 150'000;
constexpr int kMixedLateColumns = 120;

void writeWide(const fs::path& path) {
    std::mt19937_64 random(90);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::string out = "id";
    for (int i = 1; i <= kWideItems; ++i) out += ",item_" + integer(i);
    out += "\n";
    for (int r = 0; r < kWideRows; ++r) {
        out += "R" + integer(r);
        const int trait = pick(1, 5);
        for (int i = 0; i < kWideItems; ++i) out += "," + integer(std::clamp(trait + pick(-1, 1), 1, 5));
        out += "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

void writeLong(const fs::path& path) {
    std::mt19937_64 random(91);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::string out = "id";
    for (int i = 1; i <= 8; ++i) out += ",q" + integer(i);
    out += ",group,comment";
    for (int i = 1; i <= kLateColumns; ++i) out += ",late_" + integer(i);
    out += "\n";
    for (int r = 0; r < kLongRows; ++r) {
        out += "R" + integer(r);
        const int trait = pick(1, 5);
        for (int i = 0; i < 8; ++i) out += pick(0, 19) == 0 ? std::string(",") : "," + integer(std::clamp(trait + pick(-1, 1), 1, 5));
        out += std::string(",") + "ABCD"[pick(0, 3)];
        out += pick(0, 2) == 0 ? std::string(",") : ",an answer about the sessions " + integer(r % 97);
        for (int i = 1; i <= kLateColumns; ++i)
            out += r + 1 < kLongRows ? std::string(",") : i % 2 ? ",the only text " + integer(i) : "," + integer(i);
        out += "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

void writeMixed(const fs::path& path) {
    std::mt19937_64 random(92);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::string out = "id";
    for (int i = 1; i <= 6; ++i) out += ",score_" + integer(i);
    for (int i = 1; i <= 4; ++i) out += ",answer_" + integer(i);
    for (int i = 1; i <= 4; ++i) out += ",category_" + integer(i);
    for (int i = 1; i <= kMixedLateColumns; ++i) out += ",late_" + integer(i);
    out += "\n";
    for (int r = 0; r < kMixedRows; ++r) {
        out += "M" + integer(r);
        for (int i = 0; i < 6; ++i) out += "," + integer(pick(0, 100'000)) + "." + integer(pick(0, 9));
        for (int i = 0; i < 4; ++i)
            out += pick(0, 4) == 0 ? std::string(",")
                                   : ",\"Answer " + integer(r) + " about the sessions, the staff and what helped, item " +
                                         integer(pick(0, 1'000'000)) + "\"";
        for (int i = 0; i < 4; ++i) out += ",label " + integer(pick(0, 2'999));
        for (int i = 1; i <= kMixedLateColumns; ++i)
            out += r + 1 < kMixedRows ? std::string(",") : i % 2 ? ",the only text " + integer(i) : "," + integer(i);
        out += "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

// The qualitative project, made once: the survey with "comment" and
// "feedback" as text, and the 60,000 codings.
struct CodedProject {
    QTemporaryDir folder;
    fs::path package;
    CodedProject() : package(make(folder.path().toStdString())) {}

    static fs::path make(const fs::path& root) {
        ::bench::writeSurvey(root / "survey.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(root / "survey.csv");
        for (auto& variable : dataset.variables)
            if (variable.name == "comment" || variable.name == "feedback")
                variable.assignType(vantrel::VariableKind::textResponse);
        const fs::path package = root / "Coded.vorra";
        OrraProjectArchive::createEmpty(package, "Coded");
        OrraProjectDatasetStore::save(dataset, package);
        OrraQualWorkspaceStore::save(::bench::makeQualWorkspace(), package);
        return package;
    }
};

const fs::path& codedProject() {
    static CodedProject* once = new CodedProject;
    return once->package;
}

// The three projects, imported once.
struct Projects {
    QTemporaryDir folder;
    fs::path wide, sparse, mixed;

    static fs::path imported(const fs::path& csv, const fs::path& package, const std::string& title) {
        ::bench::NativeWindow window(1320, 860);
        OrraStudioState& state = window.app->legacyState();
        OrraProjectArchive::createEmpty(package, title);
        state.openProject(package);
        state.importDataInBackground(csv);
        while (state.isImporting()) QCoreApplication::processEvents();
        state.flushAreaWrites();
        return package;
    }

    Projects() {
        const fs::path root = folder.path().toStdString();
        writeWide(root / "wide.csv");
        writeLong(root / "long.csv");
        writeMixed(root / "mixed.csv");
        wide = imported(root / "wide.csv", root / "Wide.vorra", "Wide");
        sparse = imported(root / "long.csv", root / "Sparse.vorra", "Sparse");
        mixed = imported(root / "mixed.csv", root / "Mixed.vorra", "Mixed");
    }
};

Projects& projects() {
    static Projects* once = new Projects;
    return *once;
}

// A new window with the project open on its Start step, settled.
std::unique_ptr<::bench::NativeWindow> openedOnStart(const fs::path& package) {
    auto window = std::make_unique<::bench::NativeWindow>(1320, 860);
    OrraStudioState& state = window->app->legacyState();
    state.openProjectReportingFailure(package);
    while (state.isImporting()) QCoreApplication::processEvents();
    state.flushAreaWrites();
    state.goToPipelineStep(OrraPipelineStepID::start);
    window->window->show();
    ::bench::NativeWindow::settle();
    return window;
}

// Any worker whose figures a screen waits for (those a build lacks count as idle).
bool working(const OrraStudioState& state) {
    const auto also = [](const auto& s) {
        if constexpr (requires { s.isMissingSummaryRunning(); s.isReliabilityRunning(); })
            return s.isMissingSummaryRunning() || s.isReliabilityRunning();
        return false;
    };
    const auto samples = [](const auto& s) {
        if constexpr (requires { s.isSampleValuesRunning(); }) return s.isSampleValuesRunning();
        return false;
    };
    return state.isImporting() || state.isDescriptivesRunning() || state.isGroupComparisonRunning() || also(state) ||
           samples(state);
}

enum Screen { overview, dataMap, dataQuality, reliability, codebook, trustworthiness, themes };

void show(OrraStudioState& state, Screen screen) {
    switch (screen) {
    case overview: state.goToPipelineStep(OrraPipelineStepID::overview); break;
    case dataMap: state.goToPipelineStep(OrraPipelineStepID::dataMap); break;
    case dataQuality: state.goToPipelineStep(OrraPipelineStepID::dataQuality); break;
    case reliability: state.setSelection(OrraStudioScreen::quantReliability); break;
    case codebook: state.goToPipelineStep(OrraPipelineStepID::codebookEvidence); break;
    case trustworthiness: state.goToPipelineStep(OrraPipelineStepID::trustworthiness); break;
    case themes: state.goToPipelineStep(OrraPipelineStepID::qualThemes); break;
    }
}

const fs::path& project(std::int64_t which) {
    return which == 0 ? projects().wide : which == 1 ? projects().sparse : which == 2 ? projects().mixed : codedProject();
}

// state.range(0): the project (0 wide, 1 sparse, 2 mixed, 3 coded); state.range(1): the screen.
void BM_FirstShow(benchmark::State& run) {
    const fs::path& package = project(run.range(0));
    const auto screen = static_cast<Screen>(run.range(1));
    double longestCPU = 0;
    double longestWall = 0;
    for (auto _ : run) {
        run.PauseTiming();
        auto window = openedOnStart(package);
        OrraStudioState& state = window->app->legacyState();
        run.ResumeTiming();
        const orra::bench::LongestTurn turn = orra::bench::longestTurnOf(
            state,
            [&] {
                show(state, screen);
                window->window->repaint();
            },
            [&] { return working(state); });
        orra::bench::reportTurn(run, turn, longestCPU);
        run.counters["codings"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
        run.counters["widgets"] = static_cast<double>(window->window->findChildren<QWidget*>().size());
        longestWall = std::max(longestWall, turn.wall);
        run.counters["window_wall_ms_max"] = longestWall * 1000;
        run.PauseTiming();
        window.reset();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShow)
    ->ArgsProduct({{0, 1, 2}, {overview, dataMap, dataQuality, reliability}})
    ->ArgsProduct({{3}, {codebook, trustworthiness, themes}})
    ->ArgNames({"project", "screen"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Times `edit(1)`, `edit(2)`, … one per iteration on the window's thread, the
// window repainted; untimed between them, the writes and what they set off.
template <typename Edit> void timeEdits(benchmark::State& run, ::bench::NativeWindow& window, Edit edit) {
    OrraStudioState& state = window.app->legacyState();
    ::bench::Timings timings;
    int count = 0;
    for (auto _ : run) {
        timings.time([&] {
            edit(++count);
            window.window->repaint();
        });
        run.PauseTiming();
        state.flushAreaWrites();
        ::bench::NativeWindow::settle();
        run.ResumeTiming();
    }
    timings.report(run);
}

// The trustworthiness screen in view (its audit trail) on the coded project:
// range(0) 0 renames a code, 1 toggles a code on an answer; timed per edit.
void BM_TrustworthinessEdit(benchmark::State& run) {
    auto window = openedOnStart(codedProject());
    OrraStudioState& state = window->app->legacyState();
    state.goToPipelineStep(OrraPipelineStepID::trustworthiness);
    ::bench::NativeWindow::settle();
    const vantrel::UUID code = state.qualWorkspaceStorage().codes.front().id;
    const OrraQualResponseRef answer{7, "comment"};
    timeEdits(run, *window, [&](int edit) {
        if (run.range(0) == 0)
            state.updateCode(code, "Code renamed " + integer(edit), "A definition.");
        else
            state.toggleCode(code, answer);
    });
    run.counters["codings"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
}
BENCHMARK(BM_TrustworthinessEdit)->Arg(0)->Arg(1)->ArgName("toggle")->Unit(benchmark::kMillisecond)->Iterations(12);

// The Data Map: range(0) 0 scrolls a page at a time, 1 moves late_1 between
// text and excluded; range(1) the project (1 sparse, 2 mixed).
void BM_DataMapAction(benchmark::State& run) {
    auto window = openedOnStart(project(run.range(1)));
    OrraStudioState& state = window->app->legacyState();
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    while (working(state)) QCoreApplication::processEvents();
    ::bench::NativeWindow::settle();
    auto* map = window->window->findChild<OrraDataMapScreen*>();
    if (!map) {
        run.SkipWithError("no Data Map");
        return;
    }
    QScrollBar* bar = map->table()->verticalScrollBar();
    vantrel::UUID lateText;
    for (const auto& variable : state.dataset().variables)
        if (variable.name == "late_1") lateText = variable.id;
    timeEdits(run, *window, [&](int edit) {
        if (run.range(0) == 0)
            bar->setValue(bar->value() >= bar->maximum() ? bar->minimum() : bar->value() + bar->pageStep());
        else
            state.setStrand(edit % 2 ? OrraVariableStrand::exclude : OrraVariableStrand::qualText, lateText);
    });
}
BENCHMARK(BM_DataMapAction)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"roleChange", "project"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

} // namespace

int main(int argc, char** argv) { return ::bench::runOffscreen(argc, argv); }
