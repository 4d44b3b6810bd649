// Seeded random sequences of ordinary operations through the workspace state,
// with no test hook: imports over coded data (Replace), codings, role
// changes, saves, opens of the other project and back (each leave answered
// Discard or Cancel at random), flushes and short pauses, so the writer's
// replies come in whatever order the machine gives. After each sequence the
// quit is asked for: one that asks nothing must leave on disk what the window
// held: its rows, its codings and every variable's role. Then each project's
// files are read: every coding on disk must sit on
// an answer the window showed it on (a code is named after the row and the
// file it was made on, and every file's answers name their row and file, so a
// coding made on one file's answers and written against another's shows).
//
// Each leave taken is followed until what it handed on has landed: the left
// project's files then differ from what the window held at the click only in
// what its question named (the dataset's rows and roles, the codings), and
// not at all when it asked nothing.
//
// Counters: seeds run, operations, leaves, and the three faults, which must
// be 0: runs ending with a coding on another answer, runs whose quit asked
// nothing while the disk lacked an edit, and leaves that let go more than
// their question named. Run with the seeds as its argument
// (300 by default).

#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/tests/ScriptedAlerts.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "testing/ScriptedFileDialogs.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace orra;
namespace fs = std::filesystem;

// A survey whose answers name their row and file.
fs::path survey(const fs::path& folder, int rows) {
    const fs::path csv = folder / ("survey-" + std::to_string(rows) + ".csv");
    if (fs::exists(csv)) return csv;
    std::ofstream out(csv, std::ios::binary);
    out << "id,age,comment\n";
    for (int r = 0; r < rows; ++r) out << r << ',' << 20 + r % 40 << ",Answer " << r << " of " << rows << "\n";
    return csv;
}

// A project's codings as "code on answer", each code named "row of rows" as made.
std::set<std::string> codingsOf(const vantrel::ImportedDataset& data, const OrraQualWorkspace& qual) {
    std::set<std::string> codings;
    const auto column = data.columnIndex("comment");
    for (const auto& application : qual.applications) {
        const auto named = std::ranges::find(qual.codes, application.codeID, &OrraQualCode::id);
        const auto row = static_cast<std::size_t>(application.response.rowIndex);
        const std::string answer =
            column && row < data.rowCount() ? std::string(data.rows[row][*column]) : std::string("no answer");
        codings.insert((named != qual.codes.end() ? named->name : std::string("?")) + " on " + answer);
    }
    return codings;
}

// Every variable's role, as "name: role".
std::vector<std::string> rolesOf(const vantrel::ImportedDataset& data) {
    std::vector<std::string> roles;
    for (const auto& variable : data.variables)
        roles.push_back(variable.name + ": " + std::to_string(static_cast<int>(variable.assignedType)));
    return roles;
}

// What the quit compares: a project's rows, its codings and its roles.
struct Held {
    std::size_t rows = 0;
    std::set<std::string> codings;
    std::vector<std::string> roles;
    bool operator==(const Held&) const = default;
};

Held heldBy(const vantrel::ImportedDataset& dataset, const OrraQualWorkspace& qual) {
    return {dataset.rowCount(), codingsOf(dataset, qual), rolesOf(dataset)};
}

// A project's codings as "code@row", whatever answers the rows hold.
std::set<std::string> codesOnRows(const OrraQualWorkspace& qual) {
    std::set<std::string> codings;
    for (const auto& application : qual.applications) {
        const auto named = std::ranges::find(qual.codes, application.codeID, &OrraQualCode::id);
        codings.insert((named != qual.codes.end() ? named->name : std::string("?")) + "@" +
                       std::to_string(application.response.rowIndex));
    }
    return codings;
}

OrraQualWorkspace qualOnDisk(const fs::path& project) {
    const auto qual = OrraQualWorkspaceStore::load(project);
    return qual ? *qual : OrraQualWorkspace{};
}

Held onDisk(const fs::path& project) {
    const auto data = OrraProjectDatasetStore::load(project);
    const auto qual = OrraQualWorkspaceStore::load(project);
    const vantrel::ImportedDataset dataset = data ? *data : OrraStudioState::emptyDataset();
    return heldBy(dataset, qual ? *qual : OrraQualWorkspace{});
}


void randomOperations(benchmark::State& bench) {
    int argc = 1;
    char name[] = "random_operations_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const auto seeds = static_cast<int>(bench.range(0));
    std::int64_t operations = 0, leaves = 0, onAnotherAnswer = 0, unsavedUnasked = 0, quitsThatAsked = 0,
                 namedLess = 0;
    const fs::path root = fs::temp_directory_path() / ("random-operations-bench-" + std::to_string(::getpid()));
    // ORRA_WRITE_JITTER holds each file's write and rename up to that many
    // milliseconds at random, so the writer's replies meet the window's
    // operations in orders a quiet machine rarely gives.
    if (const char* jitter = std::getenv("ORRA_WRITE_JITTER"); jitter && std::atoi(jitter) > 0)
        vantrel::Files::setWriteFailureInjectionForTesting([most = std::atoi(jitter)](std::string_view step) {
            thread_local std::mt19937 delays(std::random_device{}());
            if (step == "write" || step == "rename")
                std::this_thread::sleep_for(std::chrono::microseconds(delays() % (1000u * static_cast<unsigned>(most))));
            return false;
        });
    for (auto _ : bench) {
        // ORRA_SEED runs that seed alone, its operations told as they run.
        const char* only = std::getenv("ORRA_SEED");
        for (int seed = only ? std::atoi(only) : 1; seed <= (only ? std::atoi(only) : seeds); ++seed) {
            // Each operation is told as it runs under ORRA_SEED, and kept to be told with a fault.
            std::string operationsRun;
            const auto told = [&](const std::string& what) {
                if (only) std::fprintf(stderr, "%s\n", what.c_str());
                operationsRun += "  " + what + "\n";
            };
            std::mt19937 random(static_cast<unsigned>(seed));
            const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
            const fs::path place = root / std::to_string(seed);
            fs::remove_all(place);
            fs::create_directories(place);
            const fs::path projects[] = {place / "A.vorra", place / "B.vorra"};
            for (const fs::path& project : projects) OrraProjectArchive::createEmpty(project, project.stem().string());
            auto alerts = std::make_shared<testing::ScriptedAlerts>();
            auto dialogs = std::make_shared<testing::ScriptedFileDialogs>();
            auto state = std::make_unique<OrraStudioState>(OrraStudioState::Services{
                .settings = std::make_shared<InMemorySettingsStore>(), .dialogs = dialogs, .alerts = alerts});
            state->openProject(projects[0]);
            // Every coding the window showed, on the answer it showed it on, by project.
            std::map<fs::path, std::set<std::string>> shown;
            const auto settle = [&] {
                while (state->isImporting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            };
            for (int step = 0, steps = 12 + pick(20); step < steps; ++step, ++operations) {
                const int operation = pick(7);
                told("operation " + std::to_string(operation) + " in " + state->projectURL()->filename().string() +
                     ", " + std::to_string(state->dataset().rowCount()) + " rows");
                switch (operation) {
                case 0: // a file imported over what the project holds
                    alerts->answers = {true};
                    state->importData(survey(place, pick(2) ? 40 : 12));
                    settle();
                    break;
                case 1:
                case 2: { // a coding, named after the row and the file it is made on
                    const std::size_t rows = state->dataset().rowCount();
                    if (rows == 0) break;
                    const auto row = static_cast<std::int64_t>(pick(static_cast<int>(rows)));
                    const std::string code = std::to_string(row) + " of " + std::to_string(rows);
                    const auto named = [&] {
                        return std::ranges::find(state->qualWorkspaceStorage().codes, code, &OrraQualCode::name);
                    };
                    if (named() == state->qualWorkspaceStorage().codes.end()) state->addCode(code, "");
                    if (named() != state->qualWorkspaceStorage().codes.end())
                        state->toggleCode(named()->id, OrraQualResponseRef{row, "comment"});
                    break;
                }
                case 3: { // a role change
                    const auto& variables = state->dataset().variables;
                    const auto age = std::ranges::find(variables, "age", &vantrel::DataVariable::name);
                    if (age != variables.end())
                        state->setStrand(pick(2) ? OrraVariableStrand::exclude : OrraVariableStrand::quantOutcome,
                                         age->id);
                    break;
                }
                case 4: state->saveProject(); break;
                case 5: { // the other project, the leave answered Discard or Cancel
                    const fs::path left = *state->projectURL();
                    const fs::path other = left == projects[0] ? projects[1] : projects[0];
                    alerts->choiceAnswers = {pick(2) ? ChoiceAnswer::second : ChoiceAnswer::cancel};
                    told(std::string("  leave answered ") +
                         (alerts->choiceAnswers.front() == ChoiceAnswer::second ? "Discard" : "Cancel"));
                    const Held atTheLeave = heldBy(state->dataset(), state->qualWorkspaceStorage());
                    const std::set<std::string> codesAtTheLeave = codesOnRows(state->qualWorkspaceStorage());
                    const std::size_t before = alerts->choiceRequests.size();
                    state->openProjectReportingFailure(other);
                    const std::string said =
                        alerts->choiceRequests.size() > before ? alerts->choiceRequests.back().detail : "";
                    if (!said.empty()) told("  asked: " + said);
                    settle();
                    alerts->choiceAnswers.clear();
                    ++leaves;
                    if (state->projectURL() == left) break;
                    // Left: once what it handed on has landed, its files differ
                    // from the window only where the question named them.
                    state->flushAreaWrites();
                    const Held found = onDisk(left);
                    const auto unnamed = [&](std::string_view name) { return said.find(name) == std::string::npos; };
                    if (((found.rows != atTheLeave.rows || found.roles != atTheLeave.roles) && unnamed("the dataset")) ||
                        (codesOnRows(qualOnDisk(left)) != codesAtTheLeave && unnamed("the qualitative workspace"))) {
                        ++namedLess;
                        std::fprintf(stderr, "seed %d: leaving %s let go what its question did not name (%s); it ran:\n%s",
                                     seed, left.filename().c_str(), said.empty() ? "nothing asked" : said.c_str(),
                                     operationsRun.c_str());
                    }
                    break;
                }
                case 6: // a moment for the writer, or none
                    if (pick(2)) state->flushAreaWrites();
                    std::this_thread::sleep_for(std::chrono::milliseconds(pick(4)));
                    QCoreApplication::processEvents();
                    break;
                }
                if (state->projectURL())
                    shown[*state->projectURL()].merge(codingsOf(state->dataset(), state->qualWorkspaceStorage()));
            }
            // The quit: one that asks nothing leaves on disk what the window holds.
            const fs::path open = *state->projectURL();
            const std::size_t asked = alerts->choiceRequests.size();
            alerts->choiceAnswers.clear();
            if (state->confirmQuitting() && alerts->choiceRequests.size() == asked) {
                const Held held = heldBy(state->dataset(), state->qualWorkspaceStorage());
                state.reset();
                if (const Held found = onDisk(open); found != held) {
                    ++unsavedUnasked;
                    std::fprintf(stderr, "seed %d: the quit asked nothing while the disk lacked %s; it ran:\n%s", seed,
                                 found.rows != held.rows || found.codings != held.codings ? "an edit" : "a role",
                                 operationsRun.c_str());
                }
            } else {
                ++quitsThatAsked;
                state.reset();
            }
            bool misplaced = false;
            for (const fs::path& project : projects)
                for (const std::string& coding : onDisk(project).codings)
                    if (!shown[project].contains(coding)) {
                        misplaced = true;
                        std::fprintf(stderr, "seed %d: %s holds the coding %s, which the window never showed\n", seed,
                                     project.filename().c_str(), coding.c_str());
                    }
            if (misplaced) {
                ++onAnotherAnswer;
                std::fprintf(stderr, "seed %d ran (A.vorra holds %zu rows, B.vorra %zu):\n%s", seed,
                             onDisk(projects[0]).rows, onDisk(projects[1]).rows, operationsRun.c_str());
            }
            fs::remove_all(place);
        }
    }
    fs::remove_all(root);
    bench.counters["seeds"] = seeds;
    bench.counters["operations"] = static_cast<double>(operations);
    bench.counters["leaves"] = static_cast<double>(leaves);
    bench.counters["quits_that_asked"] = static_cast<double>(quitsThatAsked);
    bench.counters["runs_with_a_coding_on_another_answer"] = static_cast<double>(onAnotherAnswer);
    bench.counters["runs_with_an_edit_unsaved_unasked"] = static_cast<double>(unsavedUnasked);
    bench.counters["leaves_letting_go_more_than_named"] = static_cast<double>(namedLess);
}

BENCHMARK(randomOperations)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
