#pragma once

// What the window's thread spends on every road into a project, for the
// survey project of ScreenShowTable.hpp (rows × 12 columns, 60,000 codings):
// from the click until the project is taken in, shown, and the workers its
// screen set off are done, its CPU time and the table rows it read. And
// whether it ever waited for a read, a write or a worker: every thread that
// reaches a stop check (the open's worker, the writer, an import's worker)
// is held there while the click runs and the events it posted are taken, so
// a window thread that waited for one would wait for the hold's last resort
// (counted); the open shows as busy meanwhile. The roads are the state's
// public ways into a project: openProject() (the open panel), the start
// page's Recent list (openProjectReportingFailure), a file handed to the
// application (openHandedFile), the open project opened again, an open asked
// for while another reads, going back to a project whose edit waits behind
// its own copy (Save a Copy still writing), Open a Copy of a package another
// window holds, and importNarrixHandoff() of a bundle of the survey's rows.
// The UI tests compare two sizes; the benchmarks run it at millions of rows,
// without the holds, so that a wait shows as the window's longest stall.

#include "OrraStudio/tests/HeldThreads.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"
#include "OrraStudio/tests/ui/ScreenShowTable.hpp"
#include "OrraStudio/tests/ui/WindowThreadCost.hpp"

#include "project-model/package/OrraProjectLock.hpp"

#include "testing/ScriptedFileDialogs.hpp"

#include <array>
#include <map>
#include <optional>

namespace orra::testing {

enum class ProjectRoad { open, recent, handedFile, reopen, openDuringAnOpen, backBehindACopy, openACopy, narrixImport };
inline constexpr std::array kProjectRoads{ProjectRoad::open,
                                          ProjectRoad::recent,
                                          ProjectRoad::handedFile,
                                          ProjectRoad::reopen,
                                          ProjectRoad::openDuringAnOpen,
                                          ProjectRoad::backBehindACopy,
                                          ProjectRoad::openACopy,
                                          ProjectRoad::narrixImport};
inline const char* roadName(ProjectRoad road) {
    switch (road) {
    case ProjectRoad::open: return "open";
    case ProjectRoad::recent: return "Recent";
    case ProjectRoad::handedFile: return "handed file";
    case ProjectRoad::reopen: return "reopen";
    case ProjectRoad::openDuringAnOpen: return "open during an open";
    case ProjectRoad::backBehindACopy: return "back behind a copy";
    case ProjectRoad::openACopy: return "Open a Copy";
    case ProjectRoad::narrixImport: return "Narrix import";
    }
    return "";
}

struct RoadCost {
    WindowThreadCost cost;
    // The open showed as busy (isImporting()) once the click had returned and its events were taken.
    bool shownBusy = false;
    // Holds that ran out: the window's thread waited for held work.
    int waits = 0;
    // The road ended with the project it goes to open; what the status line (or the import's error) said.
    bool opened = false;
    std::string said;
};
using RoadCosts = std::map<ProjectRoad, RoadCost>;

// The CPU sum the growth is judged on: every road, where one road's noise weighs little.
inline CPUGrowth cpuGrowth(const RoadCosts& small, const RoadCosts& large) {
    CPUGrowth sum{"every road"};
    for (const auto& [road, row] : small) {
        sum.small += row.cost.cpuMilliseconds;
        sum.large += large.at(road).cost.cpuMilliseconds;
    }
    return sum;
}

// Runs the table on a new application over its own settings, in `folder`.
class ProjectRoadTable {
public:
    // `holdWork`: every stop check held while a click runs (else the work goes on, as the user's would).
    ProjectRoadTable(const SurveyProject& survey, const std::filesystem::path& folder, bool holdWork = true)
        : survey_(survey), folder_(folder / ("roads " + std::to_string(survey.table.rows.size()))),
          holdWork_(holdWork) {}

    RoadCosts run() {
        std::filesystem::create_directories(folder_);
        const auto small = folder_ / "Small.vorra";
        OrraProjectArchive::createEmpty(small, "Small");
        const auto bundle = writeNarrixBundle();
        auto app = launch();
        OrraStudioState& state = app->legacyState();
        app->window().show();
        settle();
        openAndWait(state, small);
        // The idle reference: the same timer over a second of nothing.
        idle_ = measureWindowThread([] { orra::testing::waitUntil([] { return false; }, 1000); }, [] { return false; });

        RoadCosts costs;
        for (const ProjectRoad road : kProjectRoads) {
            const auto& target = survey_.package;
            std::filesystem::path opens = target;
            const bool fromTarget = road == ProjectRoad::reopen || road == ProjectRoad::backBehindACopy;
            openAndWait(state, fromTarget ? target : small);
            state.flushAreaWrites(); // the lock of the project left goes with its last write
            std::unique_ptr<OrraProjectLock> elsewhere;
            if (road == ProjectRoad::openACopy) {
                // Another window holds it: the user chooses Open a Copy.
                elsewhere = OrraProjectLock::acquire(target, std::chrono::floor<std::chrono::seconds>(
                                                                 std::chrono::system_clock::now()))
                                .lock;
                opens = folder_ / "Survey copy.vorra";
                alerts_->choiceAnswers = {ChoiceAnswer::first};
                dialogs_->saveAnswers = {opens};
            }
            if (road == ProjectRoad::narrixImport) {
                opens = folder_ / "Narrix.vorra";
                dialogs_->openAnswers = {bundle};
                dialogs_->saveAnswers = {opens};
            }
            std::filesystem::remove_all(opens == target ? folder_ / "none" : opens);

            RoadCost& row = costs[road];
            {
                std::optional<HeldThreads> threads;
                if (holdWork_) threads.emplace();
                beforeTheClick(state, road, small, threads);
                row.cost = measureWindowThread(
                    [&] {
                        click(state, road, target);
                        settle();
                        row.shownBusy = state.isImporting();
                        if (threads) threads->releaseAll();
                    },
                    [&] { return state.isImporting() || analysesRunning(state); });
                if (threads) row.waits = threads->expired();
            }
            row.opened = state.projectURL() == opens;
            row.said = state.importError().value_or(state.statusMessage().value_or(""));
            state.flushAreaWrites();
        }
        openAndWait(state, small);
        app.reset();
        return costs;
    }

    // A second of the window doing nothing, measured as a road is (after run()).
    const WindowThreadCost& idle() const { return idle_; }

private:
    static void waitForWorkers(const OrraStudioState& state) {
        settle();
        orra::testing::waitUntil([&] { return !state.isImporting() && !analysesRunning(state); });
        settle();
    }

    static void openAndWait(OrraStudioState& state, const std::filesystem::path& package) {
        if (state.projectURL() != package) state.openProjectReportingFailure(package);
        waitForWorkers(state);
    }

    // What a road does before its click (every stop check held, when `threads` holds them).
    void beforeTheClick(OrraStudioState& state, ProjectRoad road, const std::filesystem::path& small,
                        std::optional<HeldThreads>& threads) {
        const auto heldOrUnderWay = [&] {
            if (threads) orra::testing::waitUntil([&] { return threads->held().size() == 1; });
        };
        if (road == ProjectRoad::openDuringAnOpen) {
            // Another large package, read (held) when the click comes.
            const auto earlier = folder_ / "Survey again.vorra";
            if (!std::filesystem::exists(earlier)) std::filesystem::copy(survey_.package, earlier, std::filesystem::copy_options::recursive);
            state.openProjectReportingFailure(earlier);
            heldOrUnderWay();
        }
        if (road == ProjectRoad::backBehindACopy) {
            // Save a Copy (held on the writer), an edit queued behind it, another project opened.
            const auto copy = folder_ / "Survey saved copy.vorra";
            std::filesystem::remove_all(copy);
            dialogs_->saveAnswers = {copy};
            state.saveProjectCopy();
            heldOrUnderWay();
            state.addCode("Behind the copy " + std::to_string(++edits_), "");
            state.openProjectReportingFailure(small);
        }
    }

    void click(OrraStudioState& state, ProjectRoad road, const std::filesystem::path& target) {
        switch (road) {
        case ProjectRoad::open:
            dialogs_->openAnswers = {target};
            state.openProject();
            return;
        case ProjectRoad::recent:
            // What a row of the start page's Recent list asks for.
            for (const auto& recent : state.recentProjects())
                if (recent == target) state.openProjectReportingFailure(recent);
            return;
        case ProjectRoad::handedFile: state.openHandedFile(target); return;
        case ProjectRoad::reopen:
        case ProjectRoad::openDuringAnOpen:
        case ProjectRoad::backBehindACopy:
        case ProjectRoad::openACopy: state.openProjectReportingFailure(target); return;
        case ProjectRoad::narrixImport: state.importNarrixHandoff(); return;
        }
    }

    // A Narrix hand-off bundle of the survey's rows and 200 codes.
    std::filesystem::path writeNarrixBundle() const {
        const auto bundle = folder_ / "Survey.vqual-handoff";
        std::filesystem::create_directories(bundle / "handoff");
        std::filesystem::create_directories(bundle / "qual");
        std::filesystem::copy_file(survey_.file, bundle / "handoff" / "dataset.csv",
                                   std::filesystem::copy_options::overwrite_existing);
        vantrel::Files::writeAtomically(bundle / "handoff" / "variable-map.json", "[]");
        vantrel::Files::writeAtomically(bundle / "handoff" / "manifest.json",
                                        R"({"handoffVersion": 1, "exportedAt": "2026-01-01T00:00:00Z", )"
                                        R"("narrixVersion": "1.0", "qualProjectTitle": "Survey", "sources": [], )"
                                        R"("codesExported": 200, "themesExported": 0, "quotesExported": 0})");
        std::string codes;
        for (int i = 0; i < 200; ++i)
            codes += std::string(i ? "," : "") + R"({"id": ")" + vantrel::UUID::random().text() +
                     R"(", "name": "Code )" + std::to_string(i) +
                     R"(", "definition": "", "createdAt": "2026-01-01T00:00:00Z"})";
        vantrel::Files::writeAtomically(bundle / "qual" / "workspace.json",
                                        R"({"formatVersion": 1, "codes": [)" + codes +
                                            R"(], "themes": [], "applications": [], "quotes": [], "trustworthiness": {"reflexivityNotes": "", )"
                                            R"("limitationsNotes": "", "negativeCaseNotes": "", "memberChecks": []}, )"
                                            R"("updatedAt": "2026-01-01T00:00:00Z"})");
        return bundle;
    }

    std::unique_ptr<OrraStudioApp> launch() {
        OrraStudioApp::Services services;
        services.alerts = alerts_;
        services.dialogs = dialogs_;
        return launchNativeWindow(settingsFolder_, std::move(services));
    }

    const SurveyProject& survey_;
    std::filesystem::path folder_;
    QTemporaryDir settingsFolder_;
    std::shared_ptr<ScriptedAlerts> alerts_ = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
    const bool holdWork_;
    int edits_ = 0;
    WindowThreadCost idle_;
};

} // namespace orra::testing
