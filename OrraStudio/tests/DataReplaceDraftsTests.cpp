// A data replace takes no typed text to another participant. The drafts
// typed on answers (the quote excerpt) whose answers the new data keeps in
// their rows are stored first, on those answers; the others are named in the
// replace question, and Replace lets them go while Cancel keeps them. The
// table: every road that replaces an open project's data × the new data with
// its rows kept, swapped, reversed, removed and added (a seeded sample on the
// roads that differ only in their panel; and seeded random changes) × both
// answers; then the window's Save and a fresh start, which must find every
// quote's words in its own answer.

#include "ReaderGate.hpp"
#include "StateTestSupport.hpp"

#include "project-model/field/OrraFieldWorkspace.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace data_replace_drafts_tests {
namespace fs = std::filesystem;
using namespace orra;
using namespace orra::testing;
using ::testing::HasSubstr;

namespace {

// The project's answers, each its own participant's, in row order.
const std::vector<std::string> kAnswers = {"Loved the friendly staff", "Parking was hard",
                                           "\u062E\u062F\u0645\u0629 \u0645\u0645\u062A\u0627\u0632\u0629", "Too busy"};

// New data: for each of its rows, the project's row it holds again (that
// participant's answer), or -1 for a participant the project has not seen.
using Rows = std::vector<int>;

struct Change {
    const char* name;
    Rows rows;
};
const Change kChanges[] = {
    {"the same rows", {0, 1, 2, 3}},
    {"two rows swapped", {0, 2, 1, 3}}, // Case 2 now reads another participant's answer
    {"rows reversed", {3, 2, 1, 0}},
    {"the first row removed", {1, 2, 3}},
    {"the last row removed", {0, 1, 2}},
    {"a row added at the end", {0, 1, 2, 3, -1}},
    {"a row added first", {-1, 0, 1, 2, 3}},
};

// The answer of a new data's row: the participant's own, or a new one's.
std::string answerOf(int participant, std::size_t row) {
    return participant >= 0 ? kAnswers[static_cast<std::size_t>(participant)]
                            : "A new answer " + std::to_string(row + 1);
}

// The drafts the tests type: an excerpt on Case 2, and one on Case 4.
struct Typed {
    std::int64_t row;
    std::string text;
};
const Typed kTyped[] = {{1, "Parking was hard"}, {3, "busy"}};

// A card whose drafts are typed on answers, as the coding screen's excerpt
// card is: its drafts stored as quotes of their own answers by its store.
class ExcerptCard {
public:
    ExcerptCard(OrraStudioState& state, std::vector<std::pair<OrraQualResponseRef, std::string>> drafts)
        : drafts_(std::move(drafts)) {
        registration_ = state.drafts().add(
            {.name = "Quote excerpt",
             .hasDraft = [this] { return !drafts_.empty(); },
             .commit =
                 [this, &state] {
                     for (const auto& [answer, text] : std::exchange(drafts_, {})) state.saveQuote(answer, text);
                 },
             .onAnswers = [this] { return drafts_; },
             .letGo = [this](const OrraQualResponseRef& answer) {
                 std::erase_if(drafts_, [&](const auto& draft) { return draft.first == answer; });
             }});
    }
    const std::vector<std::pair<OrraQualResponseRef, std::string>>& drafts() const { return drafts_; }

private:
    std::vector<std::pair<OrraQualResponseRef, std::string>> drafts_;
    DraftEditors::Registration registration_;
};

class DataReplaceDraftsTest : public StateTest {
public:
    // A road that replaces the open project's data: how the project gets its
    // first data, and how new data (rows as given) replaces it.
    struct Road {
        const char* name;
        std::function<void(DataReplaceDraftsTest&, OrraStudioState&, const std::vector<std::string>& answers)> bringIn;
        bool asksWhenDataHeld = false; // asks whenever the project holds data
        bool everyChange = false;      // runs every change of the rows; the others a seeded sample
    };

    static const std::vector<Road>& roads() {
        const auto viaFile = [](auto go) {
            return [go](DataReplaceDraftsTest& test, OrraStudioState& state, const std::vector<std::string>& answers) {
                go(test, state, test.csvWith(answers));
            };
        };
        static const std::vector<Road> all = {
            {"the import panel", viaFile([](DataReplaceDraftsTest& test, OrraStudioState& state, const fs::path& file) {
                 test.dialogs->openAnswers.push_back(file);
                 state.importData();
             })},
            {"the field-package panel",
             viaFile([](DataReplaceDraftsTest& test, OrraStudioState& state, const fs::path& file) {
                 test.dialogs->openAnswers.push_back(file);
                 state.importFieldPackage();
             })},
            {"a dropped file", viaFile([](DataReplaceDraftsTest&, OrraStudioState& state, const fs::path& file) {
                 state.importDataInBackground(file);
             }),
             false, true},
            {"a file read here", viaFile([](DataReplaceDraftsTest&, OrraStudioState& state, const fs::path& file) {
                 state.importData(file);
             })},
            {"a file handed from outside",
             viaFile([](DataReplaceDraftsTest&, OrraStudioState& state, const fs::path& file) {
                 state.openHandedFile(file);
             }),
             true, true},
            {"the field hand-off",
             [](DataReplaceDraftsTest&, OrraStudioState& state, const std::vector<std::string>& answers) {
                 state.setFieldWorkspaceStorage(studyWith(answers));
                 state.handoffFieldStudyToAnalysis();
             },
             true, true},
        };
        return all;
    }

    // A CSV of the answers, one participant a row.
    fs::path csvWith(const std::vector<std::string>& answers) {
        std::string text = "id,comment\n";
        for (std::size_t i = 0; i < answers.size(); ++i) text += std::to_string(i + 1) + ",\"" + answers[i] + "\"\n";
        return write(root / ("data " + std::to_string(++files_) + ".csv"), text);
    }

    // A field study whose cases answered the prompt "comment", one a case.
    static OrraFieldWorkspace studyWith(const std::vector<std::string>& answers) {
        OrraFieldWorkspace study = OrraFieldWorkspace::makeDefault(fixedNow());
        study.prompts = {{"Q1", "comment", "Explains", std::nullopt}};
        study.cases.clear();
        for (std::size_t i = 0; i < answers.size(); ++i) {
            study.cases.push_back(OrraFieldCase::makeDefault("P" + std::to_string(i + 1), fixedNow()));
            study.cases.back().openResponses["Q1"] = answers[i];
        }
        return study;
    }

    // A project holding the answers by the road's own way in.
    std::unique_ptr<OrraStudioState> projectWithAnswers(const Road& road, const std::string& name) {
        auto state = makeState();
        state->openProject(makePackage(name, "Study"));
        road.bringIn(*this, *state, kAnswers);
        EXPECT_TRUE(waitForImport(*state));
        EXPECT_EQ(state->dataset().values("comment"), kAnswers) << state->statusMessage().value_or("");
        alerts->requests.clear();
        return state;
    }

    // Every quote of the project, read by a fresh start, with its words in its own answer.
    std::vector<OrraQualQuote> quotesAfterAFreshStart(std::unique_ptr<OrraStudioState>& state) {
        const fs::path package = *state->projectURL();
        state->flushAreaWrites();
        state.reset();
        auto again = makeState();
        again->openProject(package);
        for (const OrraQualQuote& quote : again->qualWorkspaceStorage().quotes)
            EXPECT_THAT(again->qualResponseText(quote.response), HasSubstr(quote.text))
                << "\"" << quote.text << "\" filed under " << caseLabel(quote.response.rowIndex);
        return again->qualWorkspaceStorage().quotes;
    }

private:
    int files_ = 0;
};

// The window's Save, to its sentence.
void save(OrraStudioState& state) {
    state.saveProject();
    EXPECT_TRUE(waitUntil([&] { return state.statusMessage() == "Saved."; })) << state.statusMessage().value_or("");
}

// Each road × each change answered Replace (the roads that differ from
// another only in their panel: the example's change and a seeded sample of
// two more); Cancel, which changes nothing whatever the rows, on the change
// of the example (two rows swapped).
TEST_F(DataReplaceDraftsTest, EachDraftIsStoredOnItsOwnAnswerOrNamedAndLetGo) {
    int n = 0;
    std::mt19937 sample(1217);
    for (const Road& road : roads()) {
        std::set<const Change*> changes;
        for (const Change& change : kChanges) changes.insert(&change);
        if (!road.everyChange) {
            changes = {&kChanges[1]};
            while (changes.size() < 3) changes.insert(&kChanges[sample() % std::size(kChanges)]);
        }
        for (const Change* sampled : changes)
            for (const bool replace : {true, false}) {
                const Change& change = *sampled;
                if (!replace && &change != &kChanges[1]) continue;
                SCOPED_TRACE(std::string(road.name) + ", " + change.name + (replace ? ", Replace" : ", Cancel"));
                auto state = projectWithAnswers(road, "Study " + std::to_string(++n));
                std::vector<std::pair<OrraQualResponseRef, std::string>> typed;
                for (const Typed& t : kTyped) typed.emplace_back(OrraQualResponseRef{t.row, "comment"}, t.text);
                ExcerptCard card(*state, typed);

                std::vector<std::string> answers;
                for (std::size_t row = 0; row < change.rows.size(); ++row) answers.push_back(answerOf(change.rows[row], row));
                // A draft's answer is kept when its participant is still in its row.
                const auto kept = [&](const Typed& t) {
                    return static_cast<std::size_t>(t.row) < change.rows.size() && change.rows[t.row] == t.row;
                };
                const bool anyLetGo = !std::ranges::all_of(kTyped, kept);
                alerts->answers = {replace};
                road.bringIn(*this, *state, answers);
                ASSERT_TRUE(waitForImport(*state));

                const bool asked = anyLetGo || road.asksWhenDataHeld;
                ASSERT_EQ(alerts->requests.size(), asked ? 1u : 0u);
                if (asked) {
                    const std::string sentence = ScriptedAlerts::sentence(alerts->requests[0]);
                    for (const Typed& t : kTyped)
                        EXPECT_EQ(sentence.find("(\u201C" + t.text + "\u201D)") != std::string::npos, !kept(t))
                            << "the question names what it lets go, and only that: " << sentence;
                }
                const bool replaced = replace || !asked;
                EXPECT_EQ(state->dataset().values("comment"), replaced ? answers : kAnswers);
                // What the card still holds: nothing once replaced; every draft after Cancel.
                EXPECT_EQ(card.drafts().empty(), replaced);

                save(*state);
                std::vector<std::string> expected;
                for (const Typed& t : kTyped)
                    if (!replaced || kept(t)) expected.push_back(t.text);
                std::vector<std::string> quoted;
                for (const OrraQualQuote& quote : quotesAfterAFreshStart(state)) quoted.push_back(quote.text);
                EXPECT_EQ(quoted, expected);
                alerts->requests.clear();
            }
    }
}

// Ordinary work at random: new data with rows shuffled, removed and added,
// and excerpts typed on answers anywhere; each is stored on its own answer
// or named in the question and let go, never filed under another.
TEST_F(DataReplaceDraftsTest, SeededChangesOfTheRowsFileNoExcerptUnderAnotherParticipant) {
    const Road& dropped = roads()[2];
    ASSERT_STREQ(dropped.name, "a dropped file");
    std::mt19937 random(20261217);
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto state = projectWithAnswers(dropped, "Random " + std::to_string(run));
        // The new rows: the project's, shuffled, some dropped, some new ones put in.
        Rows rows{0, 1, 2, 3};
        std::shuffle(rows.begin(), rows.end(), random);
        rows.resize(2 + random() % 3);
        for (int added = random() % 3; added > 0; --added)
            rows.insert(rows.begin() + static_cast<long>(random() % (rows.size() + 1)), -1);
        std::vector<std::string> answers;
        for (std::size_t row = 0; row < rows.size(); ++row) answers.push_back(answerOf(rows[row], row));
        // Excerpts on some of the answers: the first word, or the whole answer.
        std::vector<std::pair<OrraQualResponseRef, std::string>> typed;
        for (std::int64_t row = 0; row < 4; ++row) {
            const std::string& answer = kAnswers[static_cast<std::size_t>(row)];
            if (random() % 2 == 0)
                typed.emplace_back(OrraQualResponseRef{row, "comment"},
                                   random() % 2 == 0 ? answer : answer.substr(0, answer.find(' ')));
        }
        if (typed.empty()) typed.emplace_back(OrraQualResponseRef{0, "comment"}, "Loved");
        ExcerptCard card(*state, typed);
        alerts->answers = {true};
        state->importDataInBackground(csvWith(answers));
        ASSERT_TRUE(waitForImport(*state));
        ASSERT_EQ(state->dataset().values("comment"), answers);
        EXPECT_TRUE(card.drafts().empty());
        const std::string sentence = alerts->requests.empty() ? "" : ScriptedAlerts::sentence(alerts->requests[0]);
        save(*state);
        const auto quotes = quotesAfterAFreshStart(state);
        for (const auto& [answer, text] : typed) {
            const bool quoted = std::ranges::any_of(quotes, [&](const OrraQualQuote& q) { return q.text == text; });
            const bool named = sentence.find(caseLabel(answer.rowIndex) + " of comment") != std::string::npos;
            EXPECT_NE(quoted, named) << "\"" << text << "\" on " << caseLabel(answer.rowIndex)
                                     << " is stored or named as let go, one of them: " << sentence;
        }
        alerts->requests.clear();
    }
}

// An excerpt typed while the file is read, after the question about the
// coded answers: asked about once the file is read, when it lands on another
// participant's answer; stored first, without a second question, when not.
TEST_F(DataReplaceDraftsTest, AnExcerptTypedWhileTheFileIsReadIsAskedAboutWhenItsAnswerGoes) {
    for (const bool answerGoes : {true, false}) {
        SCOPED_TRACE(answerGoes ? "its answer goes" : "its answer stays");
        ReaderGate gate;
        auto state = makeState(gate.reader());
        state->openProject(makePackage(answerGoes ? "Goes" : "Stays", "Study"));
        state->importData(csvWith(kAnswers));
        codeAnswer(*state, "Access", 1);
        alerts->requests.clear();

        gate.close();
        alerts->answers = {true, true};
        const Change& change = answerGoes ? kChanges[1] : kChanges[5];
        std::vector<std::string> answers;
        for (std::size_t row = 0; row < change.rows.size(); ++row) answers.push_back(answerOf(change.rows[row], row));
        state->importDataInBackground(csvWith(answers));
        ASSERT_EQ(alerts->requests.size(), 1u) << "the coded answer is asked about before the read";
        ASSERT_TRUE(waitUntil([&] { return gate.hasWaiter(); }));
        ExcerptCard card(*state, {{OrraQualResponseRef{1, "comment"}, "Parking was hard"}});
        gate.open();
        ASSERT_TRUE(waitForImport(*state));

        ASSERT_EQ(alerts->requests.size(), answerGoes ? 2u : 1u);
        if (answerGoes) {
            EXPECT_EQ(ScriptedAlerts::sentence(alerts->requests[1]),
                      "Replace the data of Study? Its 1 coded answer and 0 quotes stay tied to row numbers and may no "
                      "longer match their answers. Replace lets go of the quote excerpt typed on Case 2 of comment "
                      "(\u201CParking was hard\u201D), which is not stored yet: the new data does not hold its answer "
                      "in that row. Cancel keeps it.");
        }
        EXPECT_EQ(state->dataset().values("comment"), answers);
        const auto& quotes = state->qualWorkspaceStorage().quotes;
        ASSERT_EQ(quotes.size(), answerGoes ? 0u : 1u);
        if (!answerGoes) {
            EXPECT_EQ(quotes[0].response, (OrraQualResponseRef{1, "comment"}));
            // The codes applied to its answer when it was stored, before the data went.
            EXPECT_EQ(quotes[0].codeIDs.size(), 1u);
        }
    }
}

// The question's words: each draft by its case, field and first words (one
// line, cut with an ellipsis, a right-to-left text isolated), grouped by the
// card it was typed on, with the coded answers and quotes first.
TEST(DataReplaceQuestion, NamesEachDraftItLetsGo) {
    using Draft = DraftEditors::AnswerDraft;
    const std::string arabic = "\u062E\u062F\u0645\u0629 \u0645\u0645\u062A\u0627\u0632\u0629";
    struct Row {
        const char* name;
        std::size_t coded, quotes;
        std::vector<Draft> drafts;
        std::string detail;
    };
    const Row rows[] = {
        {"one excerpt", 0, 0, {{"Quote excerpt", {1, "comment"}, "Parking was hard"}},
         "Replace lets go of the quote excerpt typed on Case 2 of comment (\u201CParking was hard\u201D), which is not "
         "stored yet: the new data does not hold its answer in that row. Cancel keeps it."},
        {"two, with codes and quotes", 3, 1,
         {{"Quote excerpt", {1, "comment"}, "Parking was hard"}, {"Quote excerpt", {6, "visit"}, "  the nurse\n"}},
         "Its 3 coded answers and 1 quote stay tied to row numbers and may no longer match their answers. Replace lets "
         "go of the quote excerpts typed on Case 2 of comment (\u201CParking was hard\u201D) and Case 7 of visit "
         "(\u201Cthe nurse\u201D), which are not stored yet: the new data does not hold their answers in those rows. "
         "Cancel keeps them."},
        {"long words on two lines", 0, 0,
         {{"Quote excerpt", {0, "comment"}, "The staff were friendly and the rooms\nwere clean and quiet all week"}},
         "Replace lets go of the quote excerpt typed on Case 1 of comment (\u201CThe staff were friendly and the "
         "rooms we\u2026\u201D), which is not stored yet: the new data does not hold its answer in that row. Cancel "
         "keeps it."},
        {"right-to-left words and field", 0, 0, {{"Quote excerpt", {2, arabic}, arabic}},
         "Replace lets go of the quote excerpt typed on Case 3 of \u2068" + arabic + "\u2069 (\u201C\u2068" + arabic +
             "\u2069\u201D), which is not stored yet: the new data does not hold its answer in that row. Cancel keeps "
             "it."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ConfirmationRequest request =
            OrraStudioState::replaceDataConfirmation("Study", row.coded, row.quotes, row.drafts);
        EXPECT_EQ(request.message, "Replace the data of Study?");
        EXPECT_EQ(request.detail, row.detail);
        EXPECT_EQ(request.confirmTitle, "Replace");
        EXPECT_EQ(request.cancelTitle, "Cancel");
    }
}

} // namespace
} // namespace data_replace_drafts_tests
