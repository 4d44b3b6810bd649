// Manual coding in the workspace state: the open-ended answers of the dataset,
// the codebook, coded answers, themes and quotes, the coded-answer index the
// coding screen reads through, and the qualitative file every edit rewrites.

#include "StateTestSupport.hpp"

#include "OrraStudio/tests/AnalysisWorkerGate.hpp"

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/support/WorkerThread.hpp"
#include "testing/Waiting.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orra {
namespace qual_coding_tests {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using vantrel::UUID;
using vantrel::VariableKind;

using Ref = OrraQualResponseRef;

struct SignalCount {
    int count = 0;
    template <typename Signal> SignalCount(OrraStudioState& state, Signal signal) {
        QObject::connect(&state, signal, &state, [this] { ++count; });
    }
};

std::vector<std::int64_t> rowsOf(const std::vector<Ref>& responses) {
    std::vector<std::int64_t> rows;
    for (const auto& response : responses) rows.push_back(response.rowIndex);
    return rows;
}

std::vector<UUID> codeIDsOf(const std::vector<OrraQualCodeApplication>& applications) {
    std::vector<UUID> ids;
    for (const auto& application : applications) ids.push_back(application.codeID);
    return ids;
}

class QualCoding : public testing::OpenStudyTest {
protected:
    // Q5 and Notes are text variables; Score is numeric; Group is a text column
    // of another kind. Row 4 is shorter than the header.
    static vantrel::ImportedDataset dataset() {
        return testing::makeDataset(
            "Survey",
            {{"id", VariableKind::administrative},
             {"Score", VariableKind::outcome},
             {"Q5", VariableKind::textResponse},
             {"Notes", VariableKind::textResponse},
             {"Group", VariableKind::grouping}},
            {
                {"1", "3", "  Loved the mentoring  ", "n/a", "A"},
                {"2", "4", "", "fine", "B"},
                {"3", "5", "N/A", "ok", "A"},
                {"4", "2", "Timing was hard\n", "", "B"},
                {"5"},
                {"6", "1", " \t\n ", "late", "A"},
                {"7", "3", "Peer support helped", "-", "B"},
            });
    }

    void openFixture() { openStudy(dataset()); }

    fs::path workspaceFile() const { return package / "qual" / "workspace.json"; }

    // The file holds the state's workspace (its update time is the time of writing).
    void expectFileMatchesState() {
        OrraQualWorkspace file = written();
        file.updatedAt = state->qualWorkspaceStorage().updatedAt;
        EXPECT_EQ(file, state->qualWorkspaceStorage());
    }

    UUID addCode(const std::string& name) {
        state->addCode(name, "");
        return state->qualWorkspaceStorage().codes.back().id;
    }
};

// Blank and missing cells are no answers; the answers keep their dataset row
// (so case numbers skip rows); the text is the cell as stored.
TEST_F(QualCoding, ResponsesSkipBlankAndMissingCellsAndKeepTheirRows) {
    openFixture();
    EXPECT_THAT(rowsOf(state->qualResponses("Q5")), ElementsAre(0, 3, 6));
    EXPECT_THAT(rowsOf(state->qualResponses("Notes")), ElementsAre(1, 2, 5)); // "n/a", "", short row and "-" skipped
    EXPECT_THAT(rowsOf(state->qualResponses("Group")), ElementsAre(0, 1, 2, 3, 5, 6)); // any column works
    EXPECT_THAT(state->qualResponses("Nope"), IsEmpty());
    for (const auto& response : state->qualResponses("Q5")) EXPECT_EQ(response.variableName, "Q5");

    struct Case {
        Ref response;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0, "Q5"}, "  Loved the mentoring  "}, // untrimmed
        {{3, "Q5"}, "Timing was hard\n"},
        {{4, "Q5"}, ""},                        // short row
        {{7, "Q5"}, ""},                        // past the last row
        {{-1, "Q5"}, ""},
        {{0, "Nope"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.key());
        EXPECT_EQ(state->qualResponseText(c.response), c.text);
    }
}

TEST_F(QualCoding, ADuplicatedHeaderAnswersFromItsFirstColumn) {
    package = makePackage("Dup", "Dup");
    OrraProjectDatasetStore::save(testing::makeDataset("Dup",
                                                       {{"Q", VariableKind::textResponse}, {"Q", VariableKind::textResponse}},
                                                       {{"", "second"}, {"first", "x"}}),
                                  package);
    state = makeState();
    state->openProject(package);
    EXPECT_THAT(rowsOf(state->qualResponses("Q")), ElementsAre(1));
    EXPECT_EQ(state->qualResponseText({1, "Q"}), "first");
}

// The answer list of a column follows the dataset when it changes.
TEST_F(QualCoding, ResponsesFollowAChangedDataset) {
    openFixture();
    EXPECT_THAT(rowsOf(state->qualResponses("Q5")), ElementsAre(0, 3, 6));
    const fs::path other = makePackage("Other", "Other");
    OrraProjectDatasetStore::save(testing::makeDataset("Other", {{"Q5", VariableKind::textResponse}}, {{"x"}, {""}, {"y"}}),
                                  other);
    state->openProject(other);
    EXPECT_THAT(rowsOf(state->qualResponses("Q5")), ElementsAre(0, 2));
}

TEST_F(QualCoding, SelectedVariableAndProgressCountOnlyItsCodedAnswers) {
    openFixture();
    ASSERT_TRUE(state->selectedQualVariable());
    EXPECT_EQ(state->selectedQualVariable()->name, "Q5"); // the first text variable
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{0, 3}));

    const UUID a = addCode("A");
    const UUID b = addCode("B");
    state->toggleCode(a, {0, "Q5"});
    state->toggleCode(b, {0, "Q5"});
    state->toggleCode(a, {1, "Notes"});   // another variable
    state->toggleCode(a, {2, "Q5"});      // a missing cell of Q5: no answer, not counted
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{1, 3}));
    EXPECT_TRUE(state->hasApplications({0, "Q5"}));
    EXPECT_FALSE(state->hasApplications({3, "Q5"}));

    state->setSelectedQualVariableName("Notes");
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{1, 3}));

    // A name that is no text variable, and no name, select nothing.
    for (const std::string name : {"Group", ""}) {
        state->setSelectedQualVariableName(name);
        EXPECT_FALSE(state->selectedQualVariable());
        EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{0, 0}));
    }
    EXPECT_EQ(state->qualWorkspaceStorage().selectedVariableName, std::nullopt); // "" stores none
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(written().selectedVariableName, std::nullopt);
}

TEST_F(QualCoding, CodesAreAddedTrimmedAndABlankNameChangesNothing) {
    openFixture();
    SignalCount changes(*state, &OrraStudioState::qualWorkspaceStorageChanged);
    for (const std::string blank : {"", "   ", " \n\t ", "\u00A0\u2003"}) state->addCode(blank, "ignored");
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(state->isDirty());
    state->flushAreaWrites();
    EXPECT_FALSE(fs::exists(workspaceFile()));

    state->addCode("  Peer support \n", "  Support from\ncolleagues.\n");
    state->addCode("Timing", "");
    state->addCode("Timing", "Same name twice is allowed.");
    EXPECT_EQ(changes.count, 3); // one change per edit
    const auto& codes = state->qualWorkspaceStorage().codes;
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].name, "Peer support");
    EXPECT_EQ(codes[0].definition, "  Support from\ncolleagues.\n");
    EXPECT_EQ(codes[1].name, "Timing");
    EXPECT_EQ(codes[2].name, "Timing");
    EXPECT_NE(codes[1].id, codes[2].id);
    EXPECT_EQ(codes[0].createdAt, std::chrono::floor<std::chrono::seconds>(testing::fixedNow()));
    EXPECT_EQ(state->code(codes[2].id), codes[2]);
    EXPECT_EQ(state->code(UUID::random()), std::nullopt);
    EXPECT_TRUE(state->isDirty());
    expectFileMatchesState();
}

// Renaming a code to a blank name used to store the empty name, and the next
// refresh (any project open) deleted the code with every answer coded with it.
TEST_F(QualCoding, ABlankRenameKeepsTheNameAndTheCodedAnswersSurviveReopening) {
    openFixture();
    state->addCode("Mentoring", "old");
    const UUID id = state->qualWorkspaceStorage().codes[0].id;
    state->toggleCode(id, {0, "Q5"});

    state->updateCode(id, " \n ", "new definition ");
    EXPECT_EQ(state->code(id)->name, "Mentoring");
    EXPECT_EQ(state->code(id)->definition, "new definition ");
    state->updateCode(id, "  Mentor support ", "d");
    EXPECT_EQ(state->code(id)->name, "Mentor support");

    state->flushAreaWrites();
    state.reset(); // its window closed
    auto reopened = makeState();
    reopened->openProject(package);
    ASSERT_TRUE(reopened->code(id));
    EXPECT_EQ(reopened->code(id)->name, "Mentor support");
    EXPECT_TRUE(reopened->isCodeApplied(id, {0, "Q5"}));
}

// Updates and deletions run the edit rule even for an id that names nothing.
TEST_F(QualCoding, EditsOfUnknownIdsStillMarkDirtyAndRewriteTheFile) {
    const UUID nothing = UUID::random();
    const std::vector<std::pair<const char*, std::function<void(OrraStudioState&)>>> edits = {
        {"updateCode", [&](OrraStudioState& s) { s.updateCode(nothing, "x", "y"); }},
        {"deleteCode", [&](OrraStudioState& s) { s.deleteCode(nothing); }},
        {"updateTheme", [&](OrraStudioState& s) { s.updateTheme(nothing, "x", "y", {}); }},
        {"deleteTheme", [&](OrraStudioState& s) { s.deleteTheme(nothing); }},
        {"deleteQuote", [&](OrraStudioState& s) { s.deleteQuote(nothing); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        openFixture();
        const OrraQualWorkspace before = state->qualWorkspaceStorage();
        edit(*state);
        EXPECT_EQ(state->qualWorkspaceStorage(), before);
        EXPECT_TRUE(state->isDirty());
        state->flushAreaWrites();
        EXPECT_TRUE(fs::exists(workspaceFile()));
        state.reset();
        fs::remove_all(package);
    }
}

TEST_F(QualCoding, TogglingAddsThenRemovesOnlyTheFirstMatchingApplication) {
    openFixture();
    const UUID a = addCode("A");
    const UUID b = addCode("B");
    const Ref answer{0, "Q5"};

    state->toggleCode(a, answer);
    ASSERT_EQ(state->qualWorkspaceStorage().applications.size(), 1u);
    const OrraQualCodeApplication& added = state->qualWorkspaceStorage().applications[0];
    EXPECT_EQ(added.response, answer);
    EXPECT_EQ(added.codeID, a);
    EXPECT_EQ(added.excerpt, std::nullopt);
    EXPECT_EQ(added.memo, "");
    EXPECT_TRUE(state->isCodeApplied(a, answer));
    EXPECT_FALSE(state->isCodeApplied(b, answer));
    EXPECT_FALSE(state->isCodeApplied(a, {0, "Notes"})); // same row, other variable
    state->toggleCode(a, answer);
    EXPECT_THAT(state->qualWorkspaceStorage().applications, IsEmpty());
    EXPECT_FALSE(state->isCodeApplied(a, answer));

    // Two identical applications (as a file may hold them): one toggle removes the first only.
    OrraQualWorkspace workspace = state->qualWorkspaceStorage();
    const OrraQualCodeApplication first{UUID::random(), answer, a, std::nullopt, "first", {}};
    const OrraQualCodeApplication other{UUID::random(), answer, b, std::nullopt, "", {}};
    const OrraQualCodeApplication second{UUID::random(), answer, a, std::nullopt, "second", {}};
    workspace.applications = {first, other, second};
    state->setQualWorkspaceStorage(workspace);
    EXPECT_EQ(state->applicationCount(a), 2);
    state->toggleCode(a, answer);
    EXPECT_EQ(state->qualWorkspaceStorage().applications, (std::vector{other, second}));
    EXPECT_EQ(state->applications(answer), (std::vector{other, second}));
    EXPECT_TRUE(state->isCodeApplied(a, answer));
    EXPECT_EQ(state->applicationCount(a), 1);
    expectFileMatchesState();
}

// The coded-answer index answers as a pass over the applications would, after
// any sequence of toggles and after the workspace is replaced from outside.
TEST_F(QualCoding, TheIndexAgreesWithTheApplicationsThroughToggleAndReplacement) {
    openFixture();
    std::vector<UUID> codes;
    for (const char* name : {"A", "B", "C"}) codes.push_back(addCode(name));
    const std::vector<Ref> answers = {{0, "Q5"}, {3, "Q5"}, {6, "Q5"}, {1, "Notes"}};

    auto expectAgreement = [&] {
        const auto& applications = state->qualWorkspaceStorage().applications;
        for (const auto& answer : answers) {
            std::vector<OrraQualCodeApplication> scanned;
            for (const auto& application : applications)
                if (application.response == answer) scanned.push_back(application);
            EXPECT_EQ(state->applications(answer), scanned) << answer.key();
            EXPECT_EQ(state->hasApplications(answer), !scanned.empty()) << answer.key();
            for (const auto& code : codes) {
                const bool applied = std::ranges::any_of(scanned, [&](const auto& x) { return x.codeID == code; });
                EXPECT_EQ(state->isCodeApplied(code, answer), applied) << answer.key();
            }
        }
        for (const auto& code : codes) {
            EXPECT_EQ(state->applicationCount(code),
                      std::ranges::count(applications, code, &OrraQualCodeApplication::codeID));
        }
    };

    // A fixed pseudo-random walk of toggles.
    std::uint32_t seed = 12345;
    for (int step = 0; step < 60; ++step) {
        seed = seed * 1103515245u + 12345u;
        state->toggleCode(codes[(seed >> 8) % codes.size()], answers[(seed >> 16) % answers.size()]);
        if (step % 7 == 0) expectAgreement();
    }
    expectAgreement();

    // Replaced from outside (load, refresh, another screen): read again.
    OrraQualWorkspace replaced = state->qualWorkspaceStorage();
    replaced.applications.erase(replaced.applications.begin());
    replaced.applications.push_back({UUID::random(), answers[3], codes[2], std::nullopt, "", {}});
    state->setQualWorkspaceStorage(replaced);
    expectAgreement();

    // A screen's slot on the change signal already reads the new coding.
    bool seenApplied = false;
    QObject::connect(state.get(), &OrraStudioState::qualWorkspaceStorageChanged, state.get(),
                     [&] { seenApplied = state->isCodeApplied(codes[0], {5, "Notes"}); });
    replaced.applications.push_back({UUID::random(), {5, "Notes"}, codes[0], std::nullopt, "", {}});
    state->setQualWorkspaceStorage(replaced);
    EXPECT_TRUE(seenApplied);
    state->toggleCode(codes[0], {5, "Notes"});
    EXPECT_FALSE(seenApplied);

    // Deleting the code empties its part of the index.
    state->deleteCode(codes[1]);
    codes.erase(codes.begin() + 1);
    expectAgreement();
}

TEST_F(QualCoding, DeletingACodeCascadesThroughAnswersThemesAndQuotes) {
    openFixture();
    const UUID a = addCode("A");
    const UUID b = addCode("B");
    const UUID c = addCode("C");
    state->toggleCode(a, {0, "Q5"});
    state->toggleCode(b, {0, "Q5"});
    state->toggleCode(a, {3, "Q5"});
    state->toggleCode(a, {1, "Notes"});
    state->toggleCode(c, {1, "Notes"});
    EXPECT_EQ(state->applicationCount(a), 3); // across both text variables
    state->addTheme("T", "");
    const UUID theme = state->qualWorkspaceStorage().themes[0].id;
    state->updateTheme(theme, "T", "", {a, b, a, c});
    ASSERT_TRUE(state->saveQuote({0, "Q5"}, ""));
    ASSERT_TRUE(state->saveQuote({1, "Notes"}, "fine"));
    const auto quotesBefore = state->qualWorkspaceStorage().quotes;
    EXPECT_THAT(quotesBefore[0].codeIDs, ElementsAre(a, b));
    EXPECT_THAT(quotesBefore[1].codeIDs, ElementsAre(a, c));

    state->deleteCode(a);
    const auto& workspace = state->qualWorkspaceStorage();
    ASSERT_EQ(workspace.codes.size(), 2u);
    EXPECT_EQ(workspace.codes[0].id, b);
    EXPECT_EQ(workspace.codes[1].id, c);
    EXPECT_THAT(codeIDsOf(workspace.applications), ElementsAre(b, c));
    EXPECT_THAT(workspace.themes[0].codeIDs, ElementsAre(b, c));
    ASSERT_EQ(workspace.quotes.size(), 2u); // quotes stay
    EXPECT_THAT(workspace.quotes[0].codeIDs, ElementsAre(b));
    EXPECT_THAT(workspace.quotes[1].codeIDs, ElementsAre(c));
    EXPECT_EQ(workspace.quotes[1].text, quotesBefore[1].text);
    EXPECT_EQ(state->applicationCount(a), 0);
    EXPECT_FALSE(state->isCodeApplied(a, {0, "Q5"}));
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{1, 3}));
    expectFileMatchesState();

    // The answers a delete uncodes are named to the answer list, which moves
    // only their rows; the coded count moved with them and reads as counted anew.
    state->toggleCode(c, {3, "Q5"});
    state->toggleCode(c, {6, "Q5"});
    ASSERT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{3, 3}));
    const std::uint64_t revision = state->qualCodingRevision();
    state->deleteCode(c);
    const auto changed = state->qualCodingChangesSince(revision);
    ASSERT_TRUE(changed.has_value()) << "the list is made anew for a delete";
    EXPECT_THAT(*changed, UnorderedElementsAre(Ref{1, "Notes"}, Ref{3, "Q5"}, Ref{6, "Q5"}));
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{1, 3}));
}

TEST_F(QualCoding, ThemesAreAddedTrimmedUpdatedWholeAndDeletedFromQuotes) {
    openFixture();
    const UUID a = addCode("A");
    state->setDirty(false);
    state->addTheme("  \n", "memo");
    EXPECT_THAT(state->qualWorkspaceStorage().themes, IsEmpty());
    EXPECT_FALSE(state->isDirty());

    state->addTheme("  Support ", " memo as typed\n");
    state->addTheme("Barriers", "");
    const auto themes = state->qualWorkspaceStorage().themes;
    ASSERT_EQ(themes.size(), 2u);
    EXPECT_EQ(themes[0].name, "Support");
    EXPECT_EQ(themes[0].memo, " memo as typed\n");
    EXPECT_THAT(themes[0].codeIDs, IsEmpty());
    EXPECT_EQ(state->theme(themes[1].id), themes[1]);

    state->updateTheme(themes[0].id, " Peer support ", "m", {a, a});
    EXPECT_EQ(state->theme(themes[0].id)->name, "Peer support");
    EXPECT_THAT(state->theme(themes[0].id)->codeIDs, ElementsAre(a, a));
    state->updateTheme(themes[0].id, "Peer support", "m", {}); // an empty list clears the codes
    EXPECT_THAT(state->theme(themes[0].id)->codeIDs, IsEmpty());

    ASSERT_TRUE(state->saveQuote({0, "Q5"}, ""));
    OrraQualWorkspace workspace = state->qualWorkspaceStorage();
    workspace.quotes[0].themeIDs = {themes[0].id, themes[1].id, themes[0].id};
    state->setQualWorkspaceStorage(workspace);
    state->deleteTheme(themes[0].id);
    ASSERT_EQ(state->qualWorkspaceStorage().themes.size(), 1u);
    EXPECT_EQ(state->qualWorkspaceStorage().themes[0].id, themes[1].id);
    ASSERT_EQ(state->qualWorkspaceStorage().quotes.size(), 1u);
    EXPECT_THAT(state->qualWorkspaceStorage().quotes[0].themeIDs, ElementsAre(themes[1].id));
    expectFileMatchesState();
}

TEST_F(QualCoding, SavingAQuoteTakesTheDraftOrTheWholeAnswerTrimmedWithTheCodesAppliedNow) {
    openFixture();
    const UUID a = addCode("A");
    const UUID b = addCode("B");
    state->toggleCode(b, {0, "Q5"});
    state->toggleCode(a, {0, "Q5"});
    state->setDirty(false);

    struct Case {
        const char* name;
        Ref response;
        std::string draft;
        std::optional<std::string> saved; // absent: nothing saved
        std::vector<UUID> codes;
    };
    const std::vector<Case> cases = {
        {"whole answer", {0, "Q5"}, "", "Loved the mentoring", {b, a}},
        {"draft", {0, "Q5"}, "\n the mentoring ", "the mentoring", {b, a}},
        {"blank draft", {0, "Q5"}, "   ", std::nullopt, {}},
        {"uncoded answer", {3, "Q5"}, "", "Timing was hard", {}},
        {"blank answer", {5, "Q5"}, "", std::nullopt, {}},
        {"row past the data", {40, "Q5"}, "", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = state->qualWorkspaceStorage().quotes.size();
        state->setDirty(false);
        EXPECT_EQ(state->saveQuote(c.response, c.draft), c.saved.has_value());
        const auto& quotes = state->qualWorkspaceStorage().quotes;
        if (!c.saved) {
            EXPECT_EQ(quotes.size(), before);
            EXPECT_FALSE(state->isDirty());
            continue;
        }
        ASSERT_EQ(quotes.size(), before + 1);
        EXPECT_EQ(quotes.back().text, *c.saved);
        EXPECT_EQ(quotes.back().response, c.response);
        EXPECT_EQ(quotes.back().codeIDs, c.codes);
        EXPECT_THAT(quotes.back().themeIDs, IsEmpty());
        EXPECT_EQ(quotes.back().memo, "");
        EXPECT_TRUE(state->isDirty());
    }
    expectFileMatchesState();

    const UUID first = state->qualWorkspaceStorage().quotes[0].id;
    state->deleteQuote(first);
    EXPECT_EQ(state->qualWorkspaceStorage().quotes.size(), 2u);
    EXPECT_NE(state->qualWorkspaceStorage().quotes[0].id, first);
    expectFileMatchesState();
}

TEST_F(QualCoding, WithoutAProjectEditsStayInMemory) {
    state = makeState();
    state->addCode("A", "");
    const UUID a = state->qualWorkspaceStorage().codes[0].id;
    state->toggleCode(a, {0, "Q5"});
    EXPECT_TRUE(state->isCodeApplied(a, {0, "Q5"}));
    EXPECT_TRUE(state->isDirty());
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{0, 0}));
    EXPECT_THAT(state->qualResponses("Q5"), IsEmpty());
    state->flushAreaWrites();
    EXPECT_TRUE(fs::is_empty(root));
}

// A table too large for the window's thread (kBackgroundAnalysisRows rows):
// its answers are read on a worker, in place, while the window's thread
// reads no row; then every read of them (the answers, the progress, the
// coverage, the readiness, whether an answer is one) reads none either and
// gives what a reading of every cell gives. A role change that brings in
// another text column reads only that one; new cells drop what was kept,
// also while the worker is under way; with no thread to start they are read here.
class LargeAnswers : public testing::OpenStudyTest {
protected:
    static constexpr int kRows = static_cast<int>(OrraStudioState::kBackgroundAnalysisRows);

    // comment: a blank, a marker or an answer by turns; note: text, assigned another role.
    static vantrel::ImportedDataset dataset(const std::string& prefix) {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < kRows; ++row)
            rows.push_back({std::to_string(row),
                            row % 3 == 0 ? "" : row % 3 == 1 ? " n/a " : prefix + " answer " + std::to_string(row),
                            row % 2 == 0 ? "a note" : ""});
        return testing::makeDataset("Large", {{"id", VariableKind::administrative},
                                             {"comment", VariableKind::textResponse},
                                             {"note", VariableKind::grouping}},
                                    rows);
    }
    static std::vector<std::int64_t> everyThird(int from) {
        std::vector<std::int64_t> rows;
        for (int row = from; row < kRows; row += 3) rows.push_back(row);
        return rows;
    }
    // What the screen is given: first the word to wait, then, once told, the answers.
    bool answersFromTheWorker() {
        const auto told = std::make_shared<int>(0);
        const vantrel::TableReads reads;
        EXPECT_FALSE(state->qualAnswersOrStart([told] { ++*told; }));
        EXPECT_EQ(reads.rows(), 0u) << "read on the window's thread";
        EXPECT_TRUE(state->isQualAnswersRunning());
        return orra::testing::waitUntil([&] { return *told > 0; }) && state->qualAnswersOrStart({});
    }
};

TEST_F(LargeAnswers, AreReadOnAWorkerAndThenReadNoRowHere) {
    openStudy(dataset("first"));
    const UUID a = [&] {
        state->addCode("A", "");
        return state->qualWorkspaceStorage().codes[0].id;
    }();
    for (int row : {2, 5, 3, 7}) state->toggleCode(a, {row, "comment"}); // 3 and 7 are no answers
    ASSERT_TRUE(answersFromTheWorker());

    const vantrel::TableReads reads;
    EXPECT_EQ(*state->qualAnswerRows("comment"), everyThird(2));
    EXPECT_EQ(state->qualCodingProgress(), (OrraStudioState::QualCodingProgress{2, kRows / 3}));
    EXPECT_EQ(state->qualCodingCoverage().coded, 2);
    EXPECT_EQ(state->qualCodingCoverage().total, kRows / 3);
    EXPECT_TRUE(state->integrationReadiness().qualReady);
    state->toggleCode(a, {8, "comment"});
    EXPECT_EQ(state->qualCodingProgress().coded, 3);
    EXPECT_LE(reads.rows(), 5u) << "at most the cells of the coded answers, which the readiness looks at";

    // A role change: the kept column stays, the new one is read on the worker.
    state->applyStrandToTextVariables(OrraVariableStrand::qualText);
    std::vector<vantrel::UUID> note;
    for (const auto& variable : state->dataset().variables)
        if (variable.name == "note") note.push_back(variable.id);
    state->setStrand(OrraVariableStrand::qualText, note.at(0));
    ASSERT_TRUE(answersFromTheWorker());
    std::vector<std::int64_t> evenRows;
    for (int row = 0; row < kRows; row += 2) evenRows.push_back(row);
    EXPECT_EQ(*state->qualAnswerRows("note"), evenRows);
    EXPECT_EQ(state->qualCodingCoverage().total, kRows / 3 + kRows / 2);
}

// The coding list's filter over kBackgroundAnalysisRows answers passes over
// them on a worker, over the index as it was when it started: a code put on
// meanwhile goes on a copy of the index, and the rows asked for again then
// are those of the codings as they are.
TEST_F(LargeAnswers, TheFilterPassesOverManyAnswersOnAWorkerWhileTheCodingsChange) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < kRows; ++row) rows.push_back({std::to_string(row), "answer " + std::to_string(row), ""});
    openStudy(testing::makeDataset("Large", {{"id", VariableKind::administrative},
                                             {"comment", VariableKind::textResponse},
                                             {"note", VariableKind::grouping}},
                                   rows));
    state->addCode("A", "");
    const UUID a = state->qualWorkspaceStorage().codes[0].id;
    for (int row : {1, 4}) state->toggleCode(a, {row, "comment"});
    ASSERT_TRUE(answersFromTheWorker());

    // As a screen asks: again each time it is told, until the rows are kept.
    const auto filtered = [&] {
        std::shared_ptr<const std::vector<std::int64_t>> rows;
        const auto told = std::make_shared<int>(1);
        EXPECT_TRUE(orra::testing::waitUntil([&] {
            if (*told == 0) return false;
            *told = 0;
            rows = state->qualFilteredAnswerRowsOrStart("comment", true, [told] { ++*told; });
            return rows != nullptr;
        }));
        return rows;
    };
    {
        orra::testing::AnalysisWorkerGate held("start");
        const vantrel::TableReads reads;
        EXPECT_EQ(state->qualFilteredAnswerRowsOrStart("comment", true, {}), nullptr);
        EXPECT_TRUE(state->isQualFilterRunning());
        ASSERT_TRUE(orra::testing::waitUntil([&] { return held.held() > 0; }));
        state->toggleCode(a, {7, "comment"});
        EXPECT_EQ(reads.rows(), 0u);
    }
    const auto coded = filtered();
    ASSERT_NE(coded, nullptr);
    EXPECT_EQ(*coded, (std::vector<std::int64_t>{1, 4, 7}));
    EXPECT_EQ(state->qualFilteredAnswerRowsOrStart("comment", false, {}), nullptr) << "uncoded: on a worker too";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->isQualFilterRunning(); }));
}

TEST_F(LargeAnswers, NewCellsDropWhatWasReadAndWithoutAThreadTheyAreReadHere) {
    openStudy(dataset("first"));
    const auto told = std::make_shared<int>(0);
    ASSERT_FALSE(state->qualAnswersOrStart([told] { ++*told; }));
    // Other cells come in while the worker reads (or before it reads): it stops, and its rows are dropped.
    const fs::path other = makePackage("Other", "Other");
    vantrel::ImportedDataset second = dataset("second");
    second.rows.replaceRow(0, {"0", "the first row answers now", ""});
    OrraProjectDatasetStore::save(second, other);
    state->openProject(other);
    ASSERT_TRUE(orra::testing::waitUntil([&] { return *told > 0 && !state->isQualAnswersRunning(); }));
    ASSERT_TRUE(answersFromTheWorker());
    std::vector<std::int64_t> expected = everyThird(2);
    expected.insert(expected.begin(), 0);
    EXPECT_EQ(*state->qualAnswerRows("comment"), expected);

    const fs::path third = makePackage("Third", "Third");
    OrraProjectDatasetStore::save(second, third);
    auto alone = makeState();
    alone->openProject(third);
    vantrel::WorkerThread::failureSeam().set([](std::string_view) { return true; });
    const bool here = alone->qualAnswersOrStart([] { ADD_FAILURE() << "no worker ran"; });
    vantrel::WorkerThread::failureSeam().set({});
    EXPECT_TRUE(here);
    EXPECT_EQ(*alone->qualAnswerRows("comment"), expected);
}

} // namespace
}  // namespace qual_coding_tests
} // namespace orra
