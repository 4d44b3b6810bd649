// How the qualitative workspace reaches its file: every coding edit (a code
// applied or removed, a quote, the codebook, themes, the trustworthiness
// record, the variable picker) changes the state's workspace in place,
// copying none of what it leaves alone, and returns before its write is done;
// the background writer writes the workspace as it was at that edit, while
// the state goes on editing. A run of edits racing the writer, a save, and a
// window killed at any moment lose nothing that was written, and never leave
// a file that is not one of the workspaces the window held.

#include "AnotherAccount.hpp"
#include "StateTestSupport.hpp"

#include "project-model/qual/OrraQualWorkspaceStore.hpp"
#include "testing/StoppedChild.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orra {
namespace qual_workspace_writes_tests {

namespace {

namespace fs = std::filesystem;
using vantrel::UUID;
using vantrel::VariableKind;
using Ref = OrraQualResponseRef;

// Holds the writes of every thread but the test's at their first step: the
// n-th write to arrive goes on once the test has let n writes through.
class WriteTurnstile {
public:
    WriteTurnstile() : test_(std::this_thread::get_id()) {
        vantrel::Files::setWriteFailureInjectionForTesting([this](std::string_view step) {
            if (step == "open" && std::this_thread::get_id() != test_) pass();
            return false;
        });
    }
    ~WriteTurnstile() {
        letAllThrough();
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }
    WriteTurnstile(const WriteTurnstile&) = delete;
    WriteTurnstile& operator=(const WriteTurnstile&) = delete;

    // Whether the n-th write has arrived (and waits there, unless let through).
    bool waitForArrival(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_ >= n; });
    }
    void letThrough(int n) {
        {
            std::lock_guard lock(mutex_);
            allowed_ = n;
        }
        changed_.notify_all();
    }
    void letAllThrough() { letThrough(INT_MAX); }

private:
    void pass() {
        std::unique_lock lock(mutex_);
        const int me = ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return allowed_ >= me; });
    }

    std::thread::id test_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int allowed_ = 0;
};

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file the state's workspace makes when written at the fixed clock's time.
std::string fileOf(const OrraQualWorkspace& workspace) {
    OrraQualWorkspace stamped = workspace;
    stamped.updatedAt = std::chrono::floor<std::chrono::seconds>(testing::fixedNow());
    return OrraQualWorkspaceJSON::encode(stamped);
}

class QualWorkspaceWrites : public testing::OpenStudyTest {
public:
    UUID codeA, codeB, codeC, theme, quote;

protected:

    // Two text variables with four answers each; three codes on five
    // answers, a theme and a quote, all written.
    void openCodedStudy() {
        openStudy(testing::makeDataset("Survey", {{"id", VariableKind::administrative},
                                                  {"Q1", VariableKind::textResponse},
                                                  {"Q2", VariableKind::textResponse}},
                                       {{"1", "Calm sessions", "Too long"},
                                        {"2", "Helpful staff", "Parking was hard"},
                                        {"3", "Timing was hard", "Fine"},
                                        {"4", "Peer support", "n/a"},
                                        {"5", "Café staff were kind", "Très bien"}}));
        for (const char* name : {"Rest", "Support", "Timing"}) state->addCode(name, "What it means.");
        const auto& codes = state->qualWorkspaceStorage().codes;
        codeA = codes[0].id;
        codeB = codes[1].id;
        codeC = codes[2].id;
        state->toggleCode(codeA, {0, "Q1"});
        state->toggleCode(codeB, {0, "Q1"});
        state->toggleCode(codeB, {1, "Q1"});
        state->toggleCode(codeC, {2, "Q2"});
        state->toggleCode(codeA, {4, "Q1"});
        state->addTheme("Wellbeing", "");
        theme = state->qualWorkspaceStorage().themes[0].id;
        state->updateTheme(theme, "Wellbeing", "Rest and support.", {codeA, codeB});
        ASSERT_TRUE(state->saveQuote({1, "Q1"}, ""));
        quote = state->qualWorkspaceStorage().quotes[0].id;
        state->flushAreaWrites();
    }

    fs::path workspaceFile() const { return package / "qual" / "workspace.json"; }
};

// One edit of each kind. `appends` names the list the edit may grow (and so
// move); every other list of the workspace stays where it was: nothing that
// the edit leaves alone is copied.
struct EditCase {
    const char* name;
    const char* appends; // "codes", "themes", "applications", "quotes" or ""
    std::function<void(OrraStudioState&, const QualWorkspaceWrites&)> edit;
};

} // namespace

// Each edit returns while its write waits on the writer; the file the writer
// then writes is the workspace as it was at that edit, although the state has
// changed its workspace again meanwhile; the next write brings the rest.
TEST_F(QualWorkspaceWrites, EachEditChangesTheWorkspaceInPlaceAndTheWriterWritesItAsItWasThen) {
    const std::vector<EditCase> cases = {
        {"apply a code", "applications", [](auto& s, auto& t) { s.toggleCode(t.codeC, {3, "Q1"}); }},
        {"remove a code", "", [](auto& s, auto& t) { s.toggleCode(t.codeB, {0, "Q1"}); }},
        {"add a quote", "quotes", [](auto& s, auto&) { ASSERT_TRUE(s.saveQuote({0, "Q1"}, "Calm")); }},
        {"delete a quote", "", [](auto& s, auto& t) { s.deleteQuote(t.quote); }},
        {"add a code", "codes", [](auto& s, auto&) { s.addCode("Parking", ""); }},
        {"rename a code", "", [](auto& s, auto& t) { s.updateCode(t.codeA, "Rest and calm", "Renamed."); }},
        {"delete a code", "", [](auto& s, auto& t) { s.deleteCode(t.codeB); }},
        {"add a theme", "themes", [](auto& s, auto&) { s.addTheme("Access", ""); }},
        {"update a theme", "", [](auto& s, auto& t) { s.updateTheme(t.theme, "Care", "", {t.codeC}); }},
        {"delete a theme", "", [](auto& s, auto& t) { s.deleteTheme(t.theme); }},
        {"add a member check", "", [](auto& s, auto&) { s.addMemberCheck("Participants agreed."); }},
        {"choose the variable", "", [](auto& s, auto&) { s.setSelectedQualVariableName("Q2"); }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        openCodedStudy();
        const OrraQualWorkspace& workspace = state->qualWorkspaceStorage();
        const std::map<std::string, const void*> before = {{"codes", workspace.codes.data()},
                                                           {"themes", workspace.themes.data()},
                                                           {"applications", workspace.applications.data()},
                                                           {"quotes", workspace.quotes.data()}};
        const std::string fileBefore = fileText(workspaceFile());
        {
            WriteTurnstile turnstile;
            c.edit(*state, *this);
            ASSERT_TRUE(turnstile.waitForArrival(1)) << "the edit's write did not start";
            EXPECT_EQ(fileText(workspaceFile()), fileBefore) << "the edit waited for its write";
            const std::map<std::string, const void*> after = {{"codes", workspace.codes.data()},
                                                              {"themes", workspace.themes.data()},
                                                              {"applications", workspace.applications.data()},
                                                              {"quotes", workspace.quotes.data()}};
            for (const auto& [list, data] : before) {
                if (list != c.appends) EXPECT_EQ(after.at(list), data) << "the " << list << " were copied";
            }
            const std::string atTheEdit = fileOf(workspace);

            // The state goes on while the writer holds the edit's write.
            state->toggleCode(codeA, {1, "Q2"});
            ASSERT_TRUE(state->saveQuote({2, "Q1"}, "Timing"));
            state->updateCode(codeC, "Late starts", "");
            turnstile.letThrough(1);
            ASSERT_TRUE(turnstile.waitForArrival(2));
            EXPECT_EQ(fileText(workspaceFile()), atTheEdit);
            turnstile.letAllThrough();
            state->flushAreaWrites();
        }
        EXPECT_EQ(fileText(workspaceFile()), fileOf(state->qualWorkspaceStorage()));
        EXPECT_FALSE(state->statusMessage().has_value() && state->statusMessage()->starts_with("Could not"));
        state.reset();
        fs::remove_all(package);
    }
}

// A long run of edits of every kind, made as fast as the state takes them
// while the writer writes (and once a save), ends with the state's workspace
// in the file; the project reopens to it.
TEST_F(QualWorkspaceWrites, ARunOfEditsRacingTheWriterEndsWithTheWorkspaceOnDisk) {
    openCodedStudy();
    std::uint32_t seed = 74;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int step = 0; step < 600; ++step) {
        const auto& codes = state->qualWorkspaceStorage().codes;
        const UUID code = codes[next(static_cast<std::uint32_t>(codes.size()))].id;
        const Ref answer{next(5), next(2) == 0 ? "Q1" : "Q2"};
        switch (next(20)) {
        case 0: state->saveQuote(answer, ""); break;
        case 1: state->addCode("Code " + std::to_string(step), ""); break;
        case 2: state->updateCode(code, "Renamed " + std::to_string(step), "At step " + std::to_string(step)); break;
        case 3:
            if (codes.size() > 3) state->deleteCode(code);
            break;
        case 4: state->updateTheme(theme, "Wellbeing", "", {code}); break;
        case 5:
            if (const auto& quotes = state->qualWorkspaceStorage().quotes; !quotes.empty())
                state->deleteQuote(quotes[next(static_cast<std::uint32_t>(quotes.size()))].id);
            break;
        case 6: state->refreshQualDefaults(); break;
        default: state->toggleCode(code, answer);
        }
        if (step == 300) state->saveProject();
    }
    state->flushAreaWrites();
    EXPECT_EQ(fileText(workspaceFile()), fileOf(state->qualWorkspaceStorage()));
    state->saveProject();
    state->flushAreaWrites();
    EXPECT_EQ(state->statusMessage(), "Saved.");

    const OrraQualWorkspace held = state->qualWorkspaceStorage();
    state.reset(); // its window closed
    auto reopened = makeState();
    reopened->openProject(package);
    OrraQualWorkspace loaded = reopened->qualWorkspaceStorage();
    loaded.updatedAt = held.updatedAt;
    EXPECT_EQ(loaded, held);
}

namespace {

// Every reference of the workspace names a record it holds: no coding or
// quote on a code that went, no quote on a theme that went.
void expectWhole(const OrraQualWorkspace& workspace) {
    std::set<UUID> codes, themes;
    for (const auto& code : workspace.codes) codes.insert(code.id);
    for (const auto& theme : workspace.themes) themes.insert(theme.id);
    for (const auto& application : workspace.applications)
        EXPECT_TRUE(codes.contains(application.codeID)) << "a coding on a deleted code";
    for (const auto& theme : workspace.themes)
        for (const auto& id : theme.codeIDs) EXPECT_TRUE(codes.contains(id)) << "a theme links a deleted code";
    for (const auto& quote : workspace.quotes) {
        for (const auto& id : quote.codeIDs) EXPECT_TRUE(codes.contains(id)) << "a quote names a deleted code";
        for (const auto& id : quote.themeIDs) EXPECT_TRUE(themes.contains(id)) << "a quote names a deleted theme";
    }
}

// What the screens read (use counts, coded answers, each answer's codings,
// the coded count, the coverage), each equal to a count made anew over the
// state's workspace.
void expectReadsEqualARecount(const OrraStudioState& state, const std::vector<Ref>& answers) {
    const OrraQualWorkspace& workspace = state.qualWorkspaceStorage();
    for (const auto& code : workspace.codes) {
        EXPECT_EQ(state.applicationCount(code.id),
                  std::ranges::count(workspace.applications, code.id, &OrraQualCodeApplication::codeID))
            << code.name;
    }
    std::int64_t codedOfSelected = 0, totalOfSelected = 0, coded = 0;
    for (const Ref& answer : answers) {
        std::vector<OrraQualCodeApplication> of;
        for (const auto& application : workspace.applications)
            if (application.response == answer) of.push_back(application);
        EXPECT_EQ(state.applications(answer), of) << answer.key();
        EXPECT_EQ(state.hasApplications(answer), !of.empty()) << answer.key();
        for (const auto& code : workspace.codes)
            EXPECT_EQ(state.isCodeApplied(code.id, answer), std::ranges::count(of, code.id, &OrraQualCodeApplication::codeID) > 0);
        coded += !of.empty();
        if (answer.variableName == workspace.selectedVariableName) {
            ++totalOfSelected;
            codedOfSelected += !of.empty();
        }
    }
    EXPECT_EQ(state.qualCodingProgress().coded, codedOfSelected);
    EXPECT_EQ(state.qualCodingProgress().total, totalOfSelected);
    EXPECT_EQ(state.qualCodingCoverage().coded, coded);
    EXPECT_EQ(state.qualCodingCoverage().total, static_cast<std::int64_t>(answers.size()));
}

} // namespace

// A seeded run of codebook and coding edits (codes added, renamed, deleted
// with or without codings, codes put on and taken off answers, themes linked
// and deleted, quotes, the variable picker, the re-validation), the screens
// reading after every edit so that their counts move with the edits rather
// than being made anew: every read equals a count made anew over the
// workspace, and the workspace stays whole. After the first edit of each
// kind the window closes; the file it leaves is whole and is the workspace
// it held, and the reopened project goes on from there.
TEST_F(QualWorkspaceWrites, EveryCountAfterARandomRunOfEditsEqualsACountMadeAnewAndEachStopLeavesAWholeFile) {
    openCodedStudy();
    const std::vector<Ref> answers = {{0, "Q1"}, {1, "Q1"}, {2, "Q1"}, {3, "Q1"}, {4, "Q1"},
                                      {0, "Q2"}, {1, "Q2"}, {2, "Q2"}, {4, "Q2"}};
    std::mt19937 random(2026);
    auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % std::max<std::size_t>(n, 1)); };
    std::set<int> stoppedAfter;
    for (int step = 0; step < 400; ++step) {
        const auto& workspace = state->qualWorkspaceStorage();
        const auto& codes = workspace.codes;
        const std::optional<UUID> code = codes.empty() ? std::nullopt : std::optional(codes[below(codes.size())].id);
        const Ref answer = answers[below(answers.size())];
        const int kind = static_cast<int>(below(12));
        SCOPED_TRACE("step " + std::to_string(step) + ", edit " + std::to_string(kind));
        switch (kind) {
        case 0: state->addCode("Code " + std::to_string(step), ""); break;
        case 1:
            if (code) state->updateCode(*code, "Renamed " + std::to_string(step), "");
            break;
        case 2: {
            // The code with the most codings, so that deletes take codings with them.
            if (codes.empty()) break;
            const auto most = std::ranges::max_element(codes, {}, [&](const OrraQualCode& c) { return state->applicationCount(c.id); });
            state->deleteCode(most->id);
            break;
        }
        case 3:
            if (code) state->deleteCode(*code);
            break;
        case 4:
            if (!workspace.themes.empty() && code)
                state->updateTheme(workspace.themes[below(workspace.themes.size())].id, "Theme", "", {*code});
            break;
        case 5:
            if (random() % 2) state->addTheme("Theme " + std::to_string(step), "");
            else if (!workspace.themes.empty()) state->deleteTheme(workspace.themes[below(workspace.themes.size())].id);
            break;
        case 6:
            if (random() % 2) state->saveQuote(answer, "");
            else if (!workspace.quotes.empty()) state->deleteQuote(workspace.quotes[below(workspace.quotes.size())].id);
            break;
        case 7: state->setSelectedQualVariableName(random() % 2 ? "Q1" : "Q2"); break;
        case 8: state->refreshQualDefaults(); break;
        default:
            if (code) state->toggleCode(*code, answer);
        }
        expectReadsEqualARecount(*state, answers);
        expectWhole(state->qualWorkspaceStorage());
        if (!stoppedAfter.insert(kind).second) continue;

        // The window closes after the first edit of this kind, its writes under way.
        const OrraQualWorkspace held = state->qualWorkspaceStorage();
        state.reset();
        const OrraQualWorkspace saved = OrraQualWorkspaceJSON::decode(fileText(workspaceFile()));
        expectWhole(saved);
        EXPECT_EQ(fileText(workspaceFile()), fileOf(held)) << "the close did not leave the workspace it held";
        state = makeState();
        state->openProject(package);
        expectReadsEqualARecount(*state, answers);
    }
    EXPECT_EQ(stoppedAfter.size(), 12u);
    state->flushAreaWrites();
    EXPECT_EQ(fileText(workspaceFile()), fileOf(state->qualWorkspaceStorage()));
}

// A window killed at any moment leaves a whole file that is one of the
// workspaces it held, never older than what its last save wrote; nothing a
// save wrote is lost. The window lives in a child process that notes the
// file each of its edits makes, saves half way, edits on and is killed while
// its writes are under way.
TEST_F(QualWorkspaceWrites, AKilledWindowLeavesTheFileOfOneOfItsEditsAndNothingSavedIsLost) {
    if (!testing::AnotherAccount::childMayStartThreads())
        GTEST_SKIP() << "the window's writer thread cannot start in a forked child here";
    openCodedStudy();
    const std::string opened = fileText(workspaceFile());
    state.reset();
    const fs::path noted = root / "noted";
    fs::create_directories(noted);

    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        const auto window = testing::forkStoppedChild([&](int ready) {
            auto child = makeState();
            child->openProject(package);
            const auto& codes = child->qualWorkspaceStorage().codes;
            int edits = 0;
            auto note = [&] {
                std::ofstream(noted / std::to_string(edits++), std::ios::binary) << fileOf(child->qualWorkspaceStorage());
            };
            note();
            for (int step = 0; step < 120; ++step) {
                const Ref answer{step % 5, step % 3 == 0 ? "Q2" : "Q1"};
                if (step % 17 == 0) child->saveQuote(answer, "");
                else child->toggleCode(codes[static_cast<std::size_t>(step * 7 + run) % codes.size()].id, answer);
                note();
                if (step == 59) {
                    child->saveProject();
                    child->flushAreaWrites();
                    const char saved = child->statusMessage() == "Saved." ? 's' : 'f';
                    std::ofstream(noted / "saved", std::ios::binary) << edits - 1;
                    if (saved != 's') (void)::write(ready, &saved, 1);
                }
            }
            const char going = 'g';
            (void)::write(ready, &going, 1); // killed while its last writes are under way
            testing::waitToBeKilled();
        });
        ASSERT_GT(window.pid, 0);
        ::kill(window.pid, SIGKILL);
        ::waitpid(window.pid, nullptr, 0);
        ASSERT_EQ(window.said, 'g');

        const std::string file = fileText(workspaceFile());
        const int saved = std::stoi(fileText(noted / "saved"));
        int matched = -1;
        for (int edit = 0; fs::exists(noted / std::to_string(edit)); ++edit) {
            if (fileText(noted / std::to_string(edit)) == file) matched = edit;
        }
        EXPECT_GE(matched, saved) << "the file is none of the window's workspaces since its save";
        ASSERT_NO_THROW(OrraQualWorkspaceJSON::decode(file));
        fs::remove_all(noted);
        fs::create_directories(noted);
    }
    // The next window opens what the last one left, and the lock is its own.
    auto next = makeState();
    next->openProject(package);
    EXPECT_NE(fileText(workspaceFile()), opened);
    EXPECT_TRUE(next->statusMessage()->starts_with("Opened Study.")) << *next->statusMessage();
}

} // namespace qual_workspace_writes_tests
} // namespace orra
