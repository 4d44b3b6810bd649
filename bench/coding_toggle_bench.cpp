// Coding in the native window of a large project: 20,000 participants, three
// open questions answered in several scripts, 150 codes, 60,000 codings and
// 500 quotes. Each iteration is one user action on the coding screen, from
// the click until the window's thread is idle again (the state's edit, the
// screens' refresh, the pending paints and the writer's outcome taken in):
//   chipClick/filter:0|1 - a code chip on a random answer, the list showing
//                          All (0) or Uncoded (1) answers;
//   addQuote             - "Add to quote bank" on a random answer;
//   codebookEdit/screen:0|1|2/kind:0..5 - a codebook edit with the coding
//                          screen, the codebook or the themes in the window:
//                          a code renamed, added, deleted with 0, 100 or
//                          6,000 codings, or linked to a theme (see below);
//   showQuoteBank/quotes:N - the quote bank opened from the coding screen,
//                          holding N quotes (the project's 500, then more
//                          added untimed).
// Answers are chosen between iterations (not timed), and the clicks are
// paced as a person's are (20 ms apart), so the background writer writes
// the qualitative file between them as it does for a user. The counters are
// the window thread's CPU time per action (median, p95, max, from
// CLOCK_THREAD_CPUTIME_ID) and the slowest action's wall time; Google
// Benchmark's own columns are means. Run offscreen: QT_QPA_PLATFORM=offscreen
// (set when unset).

#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "bench/LargeProject.hpp"
#include "bench/NativeWindow.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <random>

namespace {

using namespace orra;
namespace fs = std::filesystem;
using vantrel::numtext::integer;

constexpr int kParticipants = 20'000;
constexpr int kCodes = 150;
constexpr int kCodings = 60'000;
constexpr int kQuotes = 500;
const char* const kQuestions[] = {"q1_open", "q2_open", "q3_open"};

// Words of the answers, in several scripts.
const char* const kWords[] = {"the",   "sessions", "were",   "helpful", "but",    "timing", "was",  "hard",
                              "café",  "übung",    "niño",   "занятия", "помогли", "时间",   "很难",  "مفيد",
                              "ώρα",   "शिक्षक",    "calm",   "staff"};

void writeSurvey(const fs::path& path) {
    std::mt19937_64 random(74);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::string out = "participant,age,group,q1_open,q2_open,q3_open\n";
    for (int r = 0; r < kParticipants; ++r) {
        out += "P" + integer(r) + "," + integer(pick(18, 80)) + "," + "ABC"[pick(0, 2)];
        for (int q = 0; q < 3; ++q) {
            out += ',';
            if (pick(0, 99) < 8) {
                out += pick(0, 1) ? "" : "n/a";
                continue;
            }
            out += '"';
            for (int w = pick(6, 30); w > 0; --w) out += std::string(kWords[pick(0, 19)]) + (w > 1 ? " " : "");
            out += '"';
        }
        out += '\n';
    }
    vantrel::Files::writeAtomically(path, out);
}

bool isAnswer(const vantrel::ImportedDataset& dataset, std::size_t row, std::size_t column) {
    const std::string cell = dataset.rows[row][column].str();
    return !cell.empty() && cell != "n/a";
}

// Codings from the top of the data down, as a researcher works: about 70 % of
// the answers reached carry one to three codes; the rest stay uncoded.
OrraQualWorkspace makeWorkspace(const vantrel::ImportedDataset& dataset) {
    std::mt19937_64 random(7);
    const auto t0 = bench::createdAt();
    OrraQualWorkspace w;
    w.selectedVariableName = kQuestions[0];
    bench::addCodebook(w, random, kCodes, 12);
    auto id = [&random] { return bench::seededID(random); };
    for (std::size_t row = 0; row < dataset.rows.size() && w.applications.size() < std::size_t(kCodings); ++row) {
        for (std::size_t q = 0; q < 3 && w.applications.size() < std::size_t(kCodings); ++q) {
            if (!isAnswer(dataset, row, 3 + q) || random() % 10 < 3) continue;
            const std::size_t first = random() % kCodes;
            for (std::size_t k = 0, n = 1 + random() % 3; k < n && w.applications.size() < std::size_t(kCodings); ++k) {
                w.applications.push_back({id(), {static_cast<std::int64_t>(row), kQuestions[q]},
                                          w.codes[(first + 17 * k) % kCodes].id, std::nullopt,
                                          random() % 10 == 0 ? "Checked with the second coder." : "", t0});
            }
        }
    }
    for (int i = 0; i < kQuotes; ++i)
        w.quotes.push_back({id(), {i * 20, kQuestions[i % 3]}, "The sessions were helpful, says participant " + integer(i * 20),
                            {w.codes[std::size_t(i % kCodes)].id}, {w.themes[std::size_t(i % 12)].id}, "", t0});
    return w;
}

// The native window with the large project open on its coding screen.
struct Studio : bench::NativeWindow {
    fs::path url;
    std::mt19937_64 random{2026};

    Studio() : NativeWindow(1320, 860) {
        const fs::path root = folder.path().toStdString();
        writeSurvey(root / "survey.csv");
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(root / "survey.csv");
        for (auto& variable : dataset.variables) {
            if (variable.name.ends_with("_open")) variable.assignedType = vantrel::VariableKind::textResponse;
        }
        url = root / "Large study.vorra";
        OrraProjectArchive::createEmpty(url, "Large study");
        OrraProjectDatasetStore::save(dataset, url);
        const OrraQualWorkspace workspace = makeWorkspace(dataset);
        if (workspace.applications.size() != std::size_t(kCodings)) std::abort();
        OrraQualWorkspaceStore::save(workspace, url);

        OrraStudioState& state = app->legacyState();
        state.openProject(url);
        state.setStudyDesign(OrraStudyDesign::convergent); // the design whose steps include coding by group
        state.goToPipelineStep(OrraPipelineStepID::themeByGroup);
        state.setSelection(OrraStudioScreen::qualCoding);
        window->show();
        settle();
    }

    OrraQualCodingView& screen() {
        auto* view = window->findChild<OrraQualCodingView*>();
        if (!view) std::abort();
        return *view;
    }

    // A person's pace between two actions: the window idles, the writer works.
    void pause() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }

    // The list shows All (0), Uncoded (1) or Coded (2) answers.
    void filterBy(int filter) {
        screen().filterPicker()->segment(filter)->click();
        settle();
    }

    // Between two actions (not timed): a person's pause, then another answer.
    void nextAnswer() {
        pause();
        selectRandomAnswer();
    }

    // A random answer of the list, shown in the pane (not timed).
    void selectRandomAnswer() {
        OrraQualCodingView& view = screen();
        const int rows = view.responseModel()->rowCount();
        if (rows == 0) return;
        view.selectResponse(view.responseModel()->responseAt(static_cast<int>(random() % std::uint64_t(rows))));
        settle();
    }
};

Studio& studio() {
    static Studio* instance = new Studio; // left to the process's end, as the application is
    return *instance;
}

using bench::milliseconds;

using bench::Timings;

void chipClick(benchmark::State& bench) {
    Studio& s = studio();
    s.filterBy(static_cast<int>(bench.range(0)));
    Timings timings;
    for (auto _ : bench) {
        bench.PauseTiming();
        s.nextAnswer();
        auto chips = s.screen().chips();
        qual::CodeChip* chip = chips[s.random() % chips.size()];
        bench.ResumeTiming();
        timings.time([&] { chip->click(); });
    }
    timings.report(bench);
    bench.counters["codings"] = static_cast<double>(s.app->legacyState().qualWorkspaceStorage().applications.size());
    s.app->legacyState().flushAreaWrites();
}
BENCHMARK(chipClick)->ArgName("filter")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

void addQuote(benchmark::State& bench) {
    Studio& s = studio();
    s.filterBy(0);
    Timings timings;
    for (auto _ : bench) {
        bench.PauseTiming();
        s.nextAnswer();
        QAbstractButton* add = nullptr;
        for (auto* button : s.screen().findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Add to quote bank")) add = button;
        bench.ResumeTiming();
        timings.time([&] { add->click(); });
    }
    timings.report(bench);
    bench.counters["quotes"] = static_cast<double>(s.app->legacyState().qualWorkspaceStorage().quotes.size());
    s.app->legacyState().flushAreaWrites();
}
BENCHMARK(addQuote)->Iterations(200)->Unit(benchmark::kMillisecond);

// A codebook edit with a qualitative screen in the window, each of which
// follows every codebook change: the coding screen (screen 0), the codebook
// (1) or the themes (2). The edit (kind) is a code renamed (0), a code added
// (1), a code deleted that carries no codings (2), 100 codings (3) or 6,000
// codings (4), or a code linked to a theme and unlinked in turn (5, what
// "Save theme" stores). The code deleted is one added before, untimed, with
// its codings on answers spread over the three questions.
void codebookEdit(benchmark::State& bench) {
    Studio& s = studio();
    OrraStudioState& state = s.app->legacyState();
    const OrraStudioScreen screens[] = {OrraStudioScreen::qualCoding, OrraStudioScreen::qualCodebook,
                                        OrraStudioScreen::qualThemes};
    state.setSelection(screens[bench.range(0)]);
    s.settle();
    const std::int64_t kind = bench.range(1);
    const int codingsOfDeleted = kind == 3 ? 100 : kind == 4 ? 6'000 : 0;
    Timings timings;
    int n = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        s.pause();
        ++n;
        const auto& codes = state.qualWorkspaceStorage().codes;
        const vantrel::UUID renamed = codes[std::size_t(n % kCodes)].id;
        std::optional<vantrel::UUID> deleted;
        if (kind >= 2 && kind <= 4) {
            state.addCode("Added " + integer(n), "");
            deleted = state.qualWorkspaceStorage().codes.back().id;
            if (codingsOfDeleted > 0) {
                // Put on in one replacement of the workspace, then one edit
                // so that the writer's copy is in step before the delete.
                OrraQualWorkspace w = state.qualWorkspaceStorage();
                const std::vector<OrraQualResponseRef> answers[] = {
                    state.qualResponses(kQuestions[0]), state.qualResponses(kQuestions[1]), state.qualResponses(kQuestions[2])};
                for (int i = 0; i < codingsOfDeleted; ++i) {
                    const auto& of = answers[i % 3];
                    w.applications.push_back({bench::seededID(s.random), of[std::size_t(i / 3 * 3 + n) % of.size()],
                                              *deleted, std::nullopt, "", bench::createdAt()});
                }
                state.setQualWorkspaceStorage(std::move(w));
                state.updateCode(*deleted, "Added " + integer(n), "With codings.");
            }
            state.flushAreaWrites();
            s.settle();
        }
        const OrraQualTheme& theme = state.qualWorkspaceStorage().themes[std::size_t(n % 12)];
        std::vector<vantrel::UUID> linked = theme.codeIDs;
        if (kind == 5 && std::erase(linked, renamed) == 0) linked.push_back(renamed);
        bench.ResumeTiming();
        switch (kind) {
        case 0: timings.time([&] { state.updateCode(renamed, "Renamed " + integer(n), "A new definition."); }); break;
        case 1: timings.time([&] { state.addCode("Added " + integer(n), ""); }); break;
        case 5: timings.time([&] { state.updateTheme(theme.id, theme.name, theme.memo, linked); }); break;
        default: timings.time([&] { state.deleteCode(*deleted); });
        }
    }
    timings.report(bench);
    bench.counters["codings"] = static_cast<double>(state.qualWorkspaceStorage().applications.size());
    // The codebook goes back to its 150 codes for what follows (not timed).
    while (state.qualWorkspaceStorage().codes.size() > std::size_t(kCodes))
        state.deleteCode(state.qualWorkspaceStorage().codes.back().id);
    state.flushAreaWrites();
    state.setSelection(OrraStudioScreen::qualCoding);
    s.settle();
}
// The coding screen and the codebook with every edit of the codebook; the
// themes with "Save theme" and with a code added (which the screen follows).
BENCHMARK(codebookEdit)->ArgNames({"screen", "kind"})->ArgsProduct({{0, 1}, {0, 1}})->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(codebookEdit)->ArgNames({"screen", "kind"})->ArgsProduct({{0, 1}, {2, 3}})->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(codebookEdit)->ArgNames({"screen", "kind"})->ArgsProduct({{0, 1}, {4}})->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(codebookEdit)->ArgNames({"screen", "kind"})->Args({2, 5})->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(codebookEdit)->ArgNames({"screen", "kind"})->Args({2, 1})->Iterations(10)->Unit(benchmark::kMillisecond);

// The quote bank shown from the coding screen, as the sidebar's row does:
// the screen made, laid out and painted, holding `quotes` quotes.
void showQuoteBank(benchmark::State& bench) {
    Studio& s = studio();
    OrraStudioState& state = s.app->legacyState();
    const auto wanted = static_cast<std::size_t>(bench.range(0));
    if (state.qualWorkspaceStorage().quotes.size() < wanted) {
        OrraQualWorkspace w = state.qualWorkspaceStorage();
        std::mt19937_64 random(85);
        for (std::size_t i = w.quotes.size(); i < wanted; ++i)
            w.quotes.push_back({bench::seededID(random), {std::int64_t(i % kParticipants), kQuestions[i % 3]},
                                "The sessions were helpful, and the timing was hard, says participant " + integer(i),
                                {w.codes[i % kCodes].id}, {w.themes[i % 12].id}, "", bench::createdAt()});
        state.setQualWorkspaceStorage(w);
        state.flushAreaWrites();
        s.settle();
    }
    Timings timings;
    for (auto _ : bench) {
        bench.PauseTiming();
        state.setSelection(OrraStudioScreen::qualCoding);
        s.settle();
        s.pause();
        bench.ResumeTiming();
        timings.time([&] {
            state.setSelection(OrraStudioScreen::qualQuotes);
            s.settle();
        });
    }
    timings.report(bench);
    bench.counters["quotes"] = static_cast<double>(state.qualWorkspaceStorage().quotes.size());
}
BENCHMARK(showQuoteBank)->ArgName("quotes")->Arg(kQuotes)->Arg(5'000)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runOffscreen(argc, argv); }
