#pragma once

// What the window's thread spends on every screen the pipeline shell shows,
// for a survey of a given number of rows: 12 columns (an id, a site, age,
// score, hours, six Likert items that no scale was chosen from, and one
// open-ended answer, four in five answered), 60,000 codings of 200 codes,
// 20 themes and 500 quotes. Each screen of OrraStudioScreen's table (so a
// screen added later joins in) is
// - shown first, once new cells came in (an import, the caches cold);
// - shown again;
// - shown while an import reads its file, and the import taken in with it
//   in view (the adoption then moves to the overview, as after any import);
// - shown while the user's open of another large package reads it.
// Each show is measured on the window's thread from the selection until the
// workers it set off are done and what they made is shown: its CPU time, the
// table rows it read (vantrel::TableReads), the most rows an item view of the
// window then holds, the codings it indexed and the steps of file writes it
// made there. Then the operations a screen offers after its show (kOperations:
// the coding list's filters, a joint display built and refreshed, the report
// exported, an open taken in under the codebook) are measured the same way.
// The UI tests compare two sizes, a part of the screens each; the
// benchmarks run it whole at millions of rows.

#include "OrraStudio/tests/HeldStoppableWork.hpp"
#include "OrraStudio/tests/ui/WindowThreadCost.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include "OrraStudio/app/OrraStudioApp.hpp"
#include "OrraStudio/app/OrraStudioWindow.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/VariableRoles.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include "testing/Waiting.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orra::testing {

// The window thread's spending on one show (WindowThreadCost.hpp).
using ShowCost = WindowThreadCost;

enum class Show { first, again, duringImport, takenIn, duringOpen };
inline constexpr std::array kShows{Show::first, Show::again, Show::duringImport, Show::takenIn, Show::duringOpen};
inline const char* showName(Show show) {
    switch (show) {
    case Show::first: return "first";
    case Show::again: return "again";
    case Show::duringImport: return "during an import";
    case Show::takenIn: return "import taken in";
    case Show::duringOpen: return "during an open";
    }
    return "";
}

using ShowCosts = std::map<OrraStudioScreen, std::array<ShowCost, kShows.size()>>;

// What a screen offers after its show, each run with its screen in view.
enum class Operation { filterCoded, filterUncoded, filterAll, jointBuilt, jointRefreshed, reportExported, openTakenIn };
inline constexpr std::array kOperations{Operation::filterCoded,    Operation::filterUncoded,
                                        Operation::filterAll,      Operation::jointBuilt,
                                        Operation::jointRefreshed, Operation::reportExported,
                                        Operation::openTakenIn};
inline const char* operationName(Operation operation) {
    switch (operation) {
    case Operation::filterCoded: return "filter: coded";
    case Operation::filterUncoded: return "filter: uncoded";
    case Operation::filterAll: return "filter: all";
    case Operation::jointBuilt: return "joint display built";
    case Operation::jointRefreshed: return "joint display refreshed";
    case Operation::reportExported: return "report exported";
    case Operation::openTakenIn: return "open taken in (codebook)";
    }
    return "";
}
using OperationCosts = std::map<Operation, ShowCost>;

// The CPU sums the growth is judged on: each kind of show over every screen,
// and the operations but the open's take-in (its package is the same at both
// sizes; the operations are fewer and smaller, and so is their noise).
inline std::vector<CPUGrowth> cpuGrowth(const ShowCosts& small, const OperationCosts& smallOperations,
                                        const ShowCosts& large, const OperationCosts& largeOperations) {
    std::vector<CPUGrowth> sums;
    for (std::size_t at = 0; at < kShows.size(); ++at) {
        CPUGrowth sum{std::string(showName(kShows[at])) + " over every screen"};
        for (const auto& [screen, costs] : small) {
            sum.small += costs[at].cpuMilliseconds;
            sum.large += large.at(screen)[at].cpuMilliseconds;
        }
        sums.push_back(sum);
    }
    CPUGrowth operations{"every operation", 0, 0, 60};
    for (const auto& [operation, cost] : smallOperations) {
        if (operation == Operation::openTakenIn) continue;
        operations.small += cost.cpuMilliseconds;
        operations.large += largeOperations.at(operation).cpuMilliseconds;
    }
    sums.push_back(operations);
    return sums;
}

// The survey project of `rows` rows, made once in `folder`, and its table as
// read, for the imports.
struct SurveyProject {
    std::filesystem::path package;
    std::filesystem::path file; // what the imports name (their reader hands out the table)
    vantrel::ImportedDataset table;

    SurveyProject(const std::filesystem::path& folder, int rows) {
        using vantrel::numtext::integer;
        std::uint64_t seed = 12345;
        const auto next = [&seed](int n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
        };
        std::string csv = "id,site,age,score,hours,q1,q2,q3,q4,q5,q6,comment\n";
        for (int r = 0; r < rows; ++r) {
            csv += "R" + integer(r) + ",S" + integer(next(5)) + "," + integer(18 + next(60)) + "," +
                   integer(next(100)) + "." + integer(next(10)) + "," + integer(next(12)) + "." + integer(next(10));
            const int trait = 1 + next(5);
            for (int i = 0; i < 6; ++i) csv += "," + integer(std::clamp(trait + next(3) - 1, 1, 5));
            csv += next(5) == 0 ? std::string(",") : ",An answer about the sessions and the staff " + integer(r);
            csv += "\n";
        }
        file = folder / ("survey-" + integer(rows) + ".csv");
        vantrel::Files::writeAtomically(file, csv);
        table = vantrel::SpreadsheetImporter::importData(file);
        VariableRoles::applyStrandRule(table.variables, VariableRoles::inferredRule);

        package = folder / ("Survey " + integer(rows) + ".vorra");
        OrraProjectArchive::createEmpty(package, "Survey " + integer(rows));
        OrraProjectDatasetStore::save(table, package);
        OrraQualWorkspaceStore::save(codings(rows), package);
    }

    // 200 codes, 20 themes of ten codes, 60,000 codings spread over the rows
    // (a row coded at most once with a code), 500 quotes.
    static OrraQualWorkspace codings(int rows) {
        using vantrel::numtext::integer;
        OrraQualWorkspace workspace;
        workspace.selectedVariableName = "comment";
        const auto at = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        for (int i = 0; i < 200; ++i) workspace.codes.push_back({vantrel::UUID::random(), "Code " + integer(i), "", at});
        for (int t = 0; t < 20; ++t) {
            OrraQualTheme theme{vantrel::UUID::random(), "Theme " + integer(t), "", {}, at};
            for (int c = 0; c < 10; ++c) theme.codeIDs.push_back(workspace.codes[std::size_t(t * 10 + c)].id);
            workspace.themes.push_back(std::move(theme));
        }
        for (int i = 0; i < 60'000; ++i)
            workspace.applications.push_back({vantrel::UUID::random(),
                                              {i % rows, "comment"},
                                              workspace.codes[std::size_t((i % 200 + i / rows) % 200)].id,
                                              std::nullopt,
                                              "",
                                              at});
        for (int i = 0; i < 500; ++i)
            workspace.quotes.push_back({vantrel::UUID::random(),
                                        {i % rows, "comment"},
                                        "A quote " + integer(i),
                                        {workspace.codes[std::size_t(i % 200)].id},
                                        {workspace.themes[std::size_t(i % 20)].id},
                                        "",
                                        at});
        return workspace;
    }
};

// Every screen of OrraStudioScreen's table.
inline std::vector<OrraStudioScreen> everyScreen() {
    std::vector<OrraStudioScreen> screens;
    for (const auto& entry : vantrel::EnumTable<OrraStudioScreen>::cases) screens.push_back(entry.value);
    return screens;
}

// Runs the table on a new application over its own settings.
class ScreenShowTable {
public:
    enum class Operations { run, leftOut };

    // `other`: a large package (read on the open's worker) opened while the
    // screens show. `screens` and `operations`: a part of the table, so that
    // it can be run in parts side by side.
    ScreenShowTable(const SurveyProject& survey, std::filesystem::path other,
                    std::vector<OrraStudioScreen> screens = everyScreen(), Operations operations = Operations::run)
        : survey_(survey), other_(std::move(other)), screens_(std::move(screens)), runsOperations_(operations) {}

    ShowCosts run() {
        auto app = launch();
        OrraStudioState& state = app->legacyState();
        app->window().show();
        settle();
        state.openProject(survey_.package);
        park(*app);
        // The idle reference: the same timer over a second of nothing.
        idle_ = measure(*app, [] { orra::testing::waitUntil([] { return false; }, 1000); });

        ShowCosts costs;
        for (const OrraStudioScreen screen : screens_) {
            auto& row = costs[screen];
            // New cells: nothing is kept for them yet.
            importAndTakeIn(*app);
            park(*app, screen);
            row[index(Show::first)] = measure(*app, [&] { state.setSelection(screen); });
            park(*app, screen);
            row[index(Show::again)] = measure(*app, [&] { state.setSelection(screen); });
            park(*app, screen);
            {
                const std::lock_guard lock(gate_->mutex);
                gate_->open = false;
            }
            alerts_->answers.push_back(true); // "Replace the data of …?": the codings stay tied to rows
            state.importDataInBackground(survey_.file);
            waitUntil([&] { return gate_->waiting(); });
            row[index(Show::duringImport)] =
                measure(*app, [&] { state.setSelection(screen); }, Waits::forWorkersButTheImport);
            row[index(Show::takenIn)] = measure(*app, [&] { gate_->release(); });
        }

        if (runsOperations_ == Operations::run) runOperations(*app);

        // One open, held at its first stop check while every screen shows,
        // then let go to its end (its busy cursor goes with it) under the
        // codebook. Nothing else may be held there.
        state.flushAreaWrites();
        park(*app);
        {
            HeldStoppableWork held;
            state.openProjectReportingFailure(other_);
            waitUntil([&] { return held.entered(); });
            for (const OrraStudioScreen screen : screens_) {
                park(*app, screen, Waits::forWorkersButTheImport);
                costs[screen][index(Show::duringOpen)] =
                    measure(*app, [&] { state.setSelection(screen); }, Waits::forWorkersButTheImport);
            }
            show(*app, OrraStudioScreen::qualCodebook, Waits::forWorkersButTheImport);
            const ShowCost takenIn = measure(*app, [&] { held.release(); });
            if (runsOperations_ == Operations::run) operations_[Operation::openTakenIn] = takenIn;
        }
        app.reset();
        return costs;
    }

    // The operations after their screens' shows (after run()).
    const OperationCosts& operations() const { return operations_; }

    static constexpr std::size_t index(Show show) { return static_cast<std::size_t>(show); }
    // A second of the open project's window doing nothing, measured as a show is (after run()).
    const ShowCost& idle() const { return idle_; }

private:
    enum class Waits { forEveryWorker, forWorkersButTheImport };

    // Holds the imports' reader until released.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        int waiters = 0;
        void pass() {
            std::unique_lock lock(mutex);
            ++waiters;
            changed.wait(lock, [this] { return open; });
            --waiters;
        }
        bool waiting() {
            const std::lock_guard lock(mutex);
            return waiters > 0;
        }
        void release() {
            {
                const std::lock_guard lock(mutex);
                open = true;
            }
            changed.notify_all();
        }
    };

    std::unique_ptr<OrraStudioApp> launch() {
        OrraStudioApp::Services services;
        services.alerts = alerts_;
        // The survey's table as read, under new variable ids, so that each
        // import brings new cells in: what was kept for the last ones goes.
        services.readDataset = [gate = gate_, table = &survey_.table](const std::filesystem::path&) {
            gate->pass();
            vantrel::ImportedDataset read = *table;
            for (auto& variable : read.variables) variable.id = vantrel::UUID::random();
            return read;
        };
        return launchNativeWindow(folder_, std::move(services));
    }

    // Every operation but the open's take-in (run with the open), on the survey's project.
    void runOperations(OrraStudioApp& app) {
        OrraStudioState& state = app.legacyState();
        importAndTakeIn(app);
        show(app, OrraStudioScreen::qualCoding);
        auto* coding = app.window().findChild<OrraQualCodingView*>();
        const auto filter = [&](CodingFilter to) {
            const auto cases = vantrel::allCases<CodingFilter>();
            const auto at = std::find(cases.begin(), cases.end(), to) - cases.begin();
            return [coding, at] { coding->filterPicker()->segment(static_cast<int>(at))->click(); };
        };
        operations_[Operation::filterCoded] = measure(app, filter(CodingFilter::coded));
        operations_[Operation::filterUncoded] = measure(app, filter(CodingFilter::uncoded));
        operations_[Operation::filterAll] = measure(app, filter(CodingFilter::all));

        show(app, OrraStudioScreen::integrationJoint);
        std::vector<vantrel::UUID> themes;
        for (const auto& theme : state.qualWorkspaceStorage().themes) themes.push_back(theme.id);
        operations_[Operation::jointBuilt] =
            measure(app, [&] { state.buildJointDisplay("Sites", "site", "score", themes); });
        const auto built = state.selectedJointDisplay();
        operations_[Operation::jointRefreshed] = measure(app, [&] {
            if (built) state.regenerateJointDisplay(built->id);
        });

        show(app, OrraStudioScreen::report);
        operations_[Operation::reportExported] = measure(app, [&] {
            bool done = false;
            state.exportReport(std::filesystem::path(folder_.filePath(QStringLiteral("report.txt")).toStdString()),
                               [&](const std::optional<std::string>&) { done = true; });
            waitUntil([&] { return done; });
        });
    }

    // The screen in view, every worker done.
    void show(OrraStudioApp& app, OrraStudioScreen screen, Waits waits = Waits::forEveryWorker) {
        app.legacyState().setSelection(screen);
        settle();
        waitUntil([&] { return !working(app.legacyState(), waits); });
        settle();
    }

    static bool working(const OrraStudioState& state, Waits waits) {
        return (waits == Waits::forEveryWorker && state.isImporting()) || analysesRunning(state);
    }

    static void waitUntil(const std::function<bool()>& condition) { orra::testing::waitUntil(condition); }

    // The most rows a shown item view of the window holds.
    static int rowsHeld(OrraStudioApp& app) {
        int most = 0;
        for (const auto* view : app.window().findChildren<QAbstractItemView*>())
            if (view->isVisible() && view->model()) most = std::max(most, view->model()->rowCount(view->rootIndex()));
        return most;
    }

    // The window thread from `act` until the workers are done and what they made is shown.
    static ShowCost measure(OrraStudioApp& app, const std::function<void()>& act, Waits waits = Waits::forEveryWorker) {
        ShowCost cost = measureWindowThread(act, [&] { return working(app.legacyState(), waits); });
        cost.rowsHeld = rowsHeld(app);
        return cost;
    }

    // A screen that reads nothing of the data, shown between the shows
    // (not the one about to be shown), every worker done.
    void park(OrraStudioApp& app, std::optional<OrraStudioScreen> next = std::nullopt,
              Waits waits = Waits::forEveryWorker) {
        OrraStudioState& state = app.legacyState();
        state.goToPipelineStep(next == OrraStudioScreen::evidenceStrength ? OrraPipelineStepID::contextualLens
                                                                           : OrraPipelineStepID::evidenceStrength);
        settle();
        waitUntil([&] { return !working(state, waits); });
        settle();
    }

    void importAndTakeIn(OrraStudioApp& app) {
        alerts_->answers.push_back(true);
        app.legacyState().importDataInBackground(survey_.file);
        waitUntil([&] { return !working(app.legacyState(), Waits::forEveryWorker); });
        settle();
    }

    const SurveyProject& survey_;
    std::filesystem::path other_;
    std::vector<OrraStudioScreen> screens_;
    Operations runsOperations_;
    QTemporaryDir folder_;
    std::shared_ptr<ScriptedAlerts> alerts_ = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    ShowCost idle_;
    OperationCosts operations_;
};

} // namespace orra::testing
