// The AI assist card of the coding screen and its suggestion cards: "Suggest
// codes" with assist on and no key gives a local card; the card's header,
// lines and buttons; Accept applies codes (never removing one) and Dismiss
// changes no coding; assist off hides button and cards; the working flag
// disables the button on every answer; the AI status line under the button
// tells what each suggestion came to, a failed one included.

#include "QualCodingTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/QualAISuggestionCard.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"

#include "VantrelUI/kit/StudioComponents.hpp"
#include "testing/RefusingPort.hpp"
#include "testing/Waiting.hpp"

#include <QTest>

#include <fstream>

namespace orra::apptest {
namespace qual_coding_suggestion_tests {

namespace {

class SuggestionScreenTest : public QualScreenTest {
protected:
    static constexpr const char* kAnswers = "id,comment\n"
                                            "1,Loved the friendly staff at the front desk\n"
                                            "2,Parking was hard to find\n"
                                            "3,\n"
                                            "4,Nothing else to say\n";

    void SetUp() override {
        openWithCSV(kAnswers, {"comment"});
        state.addCode("Staff", "friendly helpful staff desk");
        state.addCode("Parking", "car park parking");
    }

    // A pending suggestion stored as the state keeps it.
    OrraQualAISuggestion pending(OrraQualResponseRef response, std::vector<vantrel::UUID> codes,
                                 std::vector<std::string> proposed = {}, double confidence = 0.5) {
        OrraQualAISuggestionDraft draft;
        draft.suggestedCodeIDs = std::move(codes);
        draft.proposedCodeNames = std::move(proposed);
        draft.confidence = confidence;
        draft.rationale = "Shares words with the code.";
        draft.semanticHint = "staff, desk";
        auto suggestion = OrraQualAISuggestion::make(response, draft);
        auto all = state.qualAISuggestionsStorage();
        all.push_back(suggestion);
        state.setQualAISuggestionsStorage(all);
        return suggestion;
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settleEvents();
    }
    // "qual/ai-settings.json" of the open package, after every pending write.
    nlohmann::json aiSettingsFile() {
        state.flushAreaWrites();
        std::ifstream in(*state.projectURL() / "qual" / "ai-settings.json");
        return nlohmann::json::parse(in);
    }
    static inline const QString kAssistOff = QStringLiteral(
        "AI assist is off for this project. Turn on \u201CAI assist for this project\u201D above to get code suggestions.");
};

TEST_F(SuggestionScreenTest, SuggestCodesGivesALocalCardAndAcceptAppliesItsCodesWithoutRemovingAny) {
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    ASSERT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{0, "comment"}));
    // Coded by hand before: accepting must leave it applied.
    state.toggleCode(codeID("Parking"), {0, "comment"});

    ASSERT_EQ(screen.suggestButton()->text(), QStringLiteral("Suggest codes"));
    EXPECT_FALSE(screen.aiStatusLabel()->isVisibleTo(&screen)) << "nothing to say yet";
    click(screen.suggestButton());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isQualAIWorking() && !screen.suggestionCards().empty(); }));
    EXPECT_EQ(state.qualAIStatusMessage(), std::optional<std::string>("Local suggestion ready for review."));
    EXPECT_EQ(screen.aiStatusLabel()->text(), QStringLiteral("Local suggestion ready for review."));

    ASSERT_EQ(screen.suggestionCards().size(), 1u);
    auto* card = screen.suggestionCards()[0];
    EXPECT_EQ(card->badge()->text(), QStringLiteral("Local"));
    EXPECT_EQ(card->caseLabel(), nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{1,3}% confidence$"))
                    .match(card->confidenceLabel()->text())
                    .hasMatch())
        << card->confidenceLabel()->text().toStdString();
    EXPECT_EQ(card->suggestedLabel()->text(), QStringLiteral("Suggested: Staff"));
    EXPECT_FALSE(card->proposedLabel()->isVisibleTo(card));
    EXPECT_EQ(card->hintLine()->titleLabel()->text(), QStringLiteral("Hint"));
    EXPECT_TRUE(card->isVisibleTo(&screen));
    // The "Suggest codes" asks write the AI files, not the coding.
    EXPECT_EQ(workspaceFile().at("applications").size(), 1u);

    click(card->acceptButton());
    EXPECT_TRUE(state.isCodeApplied(codeID("Staff"), {0, "comment"}));
    EXPECT_TRUE(state.isCodeApplied(codeID("Parking"), {0, "comment"}));
    EXPECT_EQ(state.qualAIStatusMessage(), std::optional<std::string>("Accepted suggestion \u2014 codes applied by you."));
    EXPECT_EQ(screen.aiStatusLabel()->text(), QStringLiteral("Accepted suggestion \u2014 codes applied by you."));
    EXPECT_TRUE(screen.suggestionCards().empty());
    EXPECT_EQ(workspaceFile().at("applications").size(), 2u);
    for (auto* chip : screen.chips()) EXPECT_TRUE(chip->isApplied()) << chip->text().toStdString();
}

TEST_F(SuggestionScreenTest, ASuggestionThatFindsNothingSaysSoUnderTheButton) {
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    // "Nothing else to say" shares no word with any code: the local engine finds nothing.
    screen.selectResponse(OrraQualResponseRef{3, "comment"});
    click(screen.suggestButton());
    ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isQualAIWorking(); }));
    settleEvents();
    EXPECT_TRUE(screen.suggestionCards().empty());
    QLabel* line = screen.aiStatusLabel();
    EXPECT_TRUE(line->isVisibleTo(&screen));
    EXPECT_EQ(line->text(), QStringLiteral("No code in the codebook shares a word with this answer."));
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    // Under the button, inside the AI assist card.
    const QPoint button = screen.suggestButton()->mapTo(&screen, QPoint(0, screen.suggestButton()->height()));
    EXPECT_GE(line->mapTo(&screen, QPoint(0, 0)).y(), button.y());

    // While a suggestion is made the line says so.
    state.setQualAIStatusMessage("Generating suggestions\u2026");
    EXPECT_EQ(line->text(), QStringLiteral("Generating suggestions\u2026"));
}

// "Accepted suggestion — codes applied by you." used to stay when the
// researcher moved on, as if it spoke of the next answer.
TEST_F(SuggestionScreenTest, TheStatusLineSpeaksOnlyOfTheAnswerOnScreen) {
    pending({0, "comment"}, {codeID("Staff")});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    ASSERT_EQ(screen.suggestionCards().size(), 1u);
    click(screen.suggestionCards()[0]->acceptButton());
    const QString accepted = QStringLiteral("Accepted suggestion \u2014 codes applied by you.");
    EXPECT_TRUE(screen.aiStatusLabel()->isVisibleTo(&screen));
    EXPECT_EQ(screen.aiStatusLabel()->text(), accepted);

    // Another answer, clicked in the list: nothing was said about it.
    auto* list = screen.responseList();
    auto clickRow = [&](int row) {
        const QModelIndex index = screen.responseModel()->index(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        settleEvents();
    };
    clickRow(1);
    ASSERT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{1, "comment"}));
    EXPECT_FALSE(screen.aiStatusLabel()->isVisibleTo(&screen));

    // Back on the first answer, its own message is there again.
    clickRow(0);
    EXPECT_TRUE(screen.aiStatusLabel()->isVisibleTo(&screen));
    EXPECT_EQ(screen.aiStatusLabel()->text(), accepted);
}

TEST_F(SuggestionScreenTest, DismissChangesNoCodingAndSetsItsStatusText) {
    const auto suggestion = pending({1, "comment"}, {codeID("Parking")});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    // The card belongs to its answer only.
    EXPECT_TRUE(screen.suggestionCards().empty());
    screen.selectResponse(OrraQualResponseRef{1, "comment"});
    ASSERT_EQ(screen.suggestionCards().size(), 1u);

    click(screen.suggestionCards()[0]->dismissButton());
    EXPECT_TRUE(screen.suggestionCards().empty());
    EXPECT_FALSE(state.hasApplications({1, "comment"}));
    EXPECT_EQ(state.qualAIStatusMessage(), std::optional<std::string>("Suggestion dismissed. Human coding unchanged."));
    ASSERT_EQ(state.qualAISuggestionsStorage().size(), 1u);
    EXPECT_EQ(state.qualAISuggestionsStorage()[0].id, suggestion.id);
    EXPECT_EQ(state.qualAISuggestionsStorage()[0].status, OrraAISuggestionStatus::dismissed);
}

TEST_F(SuggestionScreenTest, CardShowsSourceConfidenceCodesProposalsHintAndRationale) {
    // Confidence text: Python's "%.0f%% confidence" % (c * 100) for each c.
    struct Case {
        double confidence;
        const char* text;
    };
    const Case cases[] = {{0, "0% confidence"},     {0.5, "50% confidence"},   {1, "100% confidence"},
                          {0.125, "12% confidence"}, {0.675, "68% confidence"}, {0.995, "100% confidence"},
                          {0.005, "0% confidence"}};
    for (const auto& c : cases) EXPECT_EQ(QualAISuggestionCard::confidenceText(c.confidence), QString::fromUtf8(c.text));
    EXPECT_EQ(QualAISuggestionCard::sourceText(OrraAISuggestionSource::cloud), QStringLiteral("Cloud"));

    // A deleted code is left out of "Suggested:"; with none left the line goes.
    const auto gone = vantrel::UUID::random();
    auto suggestion = pending({4 - 1, "comment"}, {gone, codeID("Parking"), codeID("Staff")}, {"Noise", "Waiting"}, 0.8);
    suggestion.semanticHint.clear();
    suggestion.source = OrraAISuggestionSource::cloud;
    QualAISuggestionCard card(state, suggestion, true);
    EXPECT_EQ(card.caseLabel()->text(), QStringLiteral("Case 4"));
    EXPECT_EQ(card.badge()->text(), QStringLiteral("Cloud"));
    EXPECT_EQ(card.confidenceLabel()->text(), QStringLiteral("80% confidence"));
    EXPECT_EQ(card.suggestedLabel()->text(), QStringLiteral("Suggested: Parking, Staff"));
    EXPECT_EQ(card.proposedLabel()->text(), QStringLiteral("Proposed new: Noise, Waiting"));
    EXPECT_TRUE(card.proposedLabel()->isVisibleTo(&card));
    // An empty hint still shows the "Hint" line.
    EXPECT_TRUE(card.hintLine()->isVisibleTo(&card));
    EXPECT_TRUE(card.hintLine()->detailLabel()->text().isEmpty());
    EXPECT_EQ(card.rationaleLabel()->text(), QStringLiteral("Shares words with the code."));
    EXPECT_EQ(card.rationaleLabel()->textFormat(), Qt::PlainText);

    state.deleteCode(codeID("Parking"));
    state.deleteCode(codeID("Staff"));
    card.refresh();
    EXPECT_FALSE(card.suggestedLabel()->isVisibleTo(&card));
    EXPECT_TRUE(card.acceptButton()->isVisibleTo(&card));
    EXPECT_TRUE(card.dismissButton()->isVisibleTo(&card));
}

TEST_F(SuggestionScreenTest, AcceptCreatesProposedCodesOnceIgnoringCase) {
    pending({0, "comment"}, {}, {" Waiting time ", "waiting TIME", "STAFF"});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    ASSERT_EQ(screen.suggestionCards().size(), 1u);
    click(screen.suggestionCards()[0]->acceptButton());

    const auto& codes = state.qualWorkspaceStorage().codes;
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[2].name, "Waiting time");
    EXPECT_TRUE(state.isCodeApplied(codes[2].id, {0, "comment"}));
    EXPECT_TRUE(state.isCodeApplied(codeID("Staff"), {0, "comment"}));
    EXPECT_EQ(state.applications({0, "comment"}).size(), 2u);
    // The new code shows as an applied chip at once.
    ASSERT_EQ(screen.chips().size(), 3u);
    EXPECT_EQ(screen.chips()[2]->text(), QStringLiteral("Waiting time"));
    EXPECT_TRUE(screen.chips()[2]->isApplied());
}

TEST_F(SuggestionScreenTest, AssistOffHidesTheButtonAndThePendingCards) {
    pending({0, "comment"}, {codeID("Staff")});
    state.setQualAIProjectSettingsStorage({false, true});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    EXPECT_TRUE(showsLabel(&screen, kAssistOff));
    EXPECT_EQ(visibleButton(&screen, QStringLiteral("Suggest codes")), nullptr);
    EXPECT_TRUE(screen.suggestionCards().empty());

    state.setQualAIProjectSettingsStorage({true, true});
    EXPECT_NE(visibleButton(&screen, QStringLiteral("Suggest codes")), nullptr);
    EXPECT_EQ(screen.suggestionCards().size(), 1u);
}

// A researcher whose ethics approval forbids sending answers out switches
// assist off on the card; the project keeps it, and switching it on again
// brings the button back.
TEST_F(SuggestionScreenTest, TheCardsSwitchesTurnAssistOffAndOnAndTheProjectKeepsThem) {
    {
        OrraQualCodingView screen(state);
        screen.appear();
        uitest::settle(screen, {1200, 900});
        QAbstractButton* assist = visibleButton(&screen, QStringLiteral("AI assist for this project"));
        QAbstractButton* cloud = visibleButton(&screen, QStringLiteral("Use the cloud service when a key is set"));
        ASSERT_NE(assist, nullptr);
        ASSERT_NE(cloud, nullptr);
        EXPECT_TRUE(assist->isChecked());
        EXPECT_TRUE(cloud->isChecked());

        click(assist);
        EXPECT_FALSE(state.qualAIProjectSettingsStorage().assistEnabled);
        EXPECT_TRUE(state.isDirty());
        EXPECT_EQ(aiSettingsFile(), (nlohmann::json{{"assistEnabled", false}, {"preferCloudWhenAvailable", true}}));
        EXPECT_EQ(visibleButton(&screen, QStringLiteral("Suggest codes")), nullptr);
        EXPECT_TRUE(showsLabel(&screen, kAssistOff));
        EXPECT_FALSE(cloud->isEnabled()) << "nothing is sent while assist is off";
        uitest::grabAndSave(screen, QStringLiteral("qual-coding-assist-off"));
    }

    // Read back when the project opens again.
    state.openProject(*state.projectURL());
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    QAbstractButton* assist = visibleButton(&screen, QStringLiteral("AI assist for this project"));
    ASSERT_NE(assist, nullptr);
    EXPECT_FALSE(assist->isChecked());
    EXPECT_TRUE(showsLabel(&screen, kAssistOff));

    click(assist);
    EXPECT_TRUE(state.qualAIProjectSettingsStorage().assistEnabled);
    EXPECT_EQ(aiSettingsFile(), (nlohmann::json{{"assistEnabled", true}, {"preferCloudWhenAvailable", true}}));
    EXPECT_NE(visibleButton(&screen, QStringLiteral("Suggest codes")), nullptr);
}

// With a stored key the cloud is asked only while the project's switch allows it.
TEST_F(SuggestionScreenTest, TheCloudSwitchKeepsAnswersOnThisComputer) {
    auto store = settings();
    // A loopback address where nothing listens: a cloud request fails at once.
    const orra::testing::RefusingPort closed;
    ASSERT_TRUE(store->writeText(std::string(OrraQualAIUserSettings::kBaseURLKey),
                                 "http://127.0.0.1:" + std::to_string(closed.port()) + "/v1"));
    OrraStudioState keyed(OrraStudioState::Services{store, dialogs, fixedNow,
                                                    [] { return std::optional<std::string>("sk-test"); }, alerts});
    state.flushAreaWrites(); // the codebook, for the second state to read
    // Another window while the first still has the project: opened read-only.
    alerts->choiceAnswers = {ChoiceAnswer::second};
    keyed.openProject(*state.projectURL());
    OrraQualCodingView screen(keyed);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    ASSERT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{0, "comment"}));

    struct Case {
        bool cloudOn;
        std::string statusStart;
    };
    for (const Case& c : {Case{true, "Cloud unavailable \u2014 local suggestion ready. ("},
                          Case{false, "Local suggestion ready for review."}}) {
        SCOPED_TRACE(c.cloudOn);
        QAbstractButton* cloud = visibleButton(&screen, QStringLiteral("Use the cloud service when a key is set"));
        ASSERT_NE(cloud, nullptr);
        if (cloud->isChecked() != c.cloudOn) click(cloud);
        EXPECT_EQ(keyed.qualAIProjectSettingsStorage().preferCloudWhenAvailable, c.cloudOn);
        click(screen.suggestButton());
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !keyed.isQualAIWorking(); }));
        ASSERT_TRUE(keyed.qualAIStatusMessage());
        EXPECT_TRUE(keyed.qualAIStatusMessage()->starts_with(c.statusStart)) << *keyed.qualAIStatusMessage();
    }
}

TEST_F(SuggestionScreenTest, WhileASuggestionIsMadeTheButtonIsDisabledOnEveryAnswer) {
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    state.setQualAIWorking(true);
    for (const auto& response : {OrraQualResponseRef{0, "comment"}, OrraQualResponseRef{3, "comment"}}) {
        screen.selectResponse(response);
        EXPECT_EQ(screen.suggestButton()->text(), QStringLiteral("Suggesting\u2026"));
        EXPECT_FALSE(screen.suggestButton()->isEnabled());
    }
    state.setQualAIWorking(false);
    EXPECT_EQ(screen.suggestButton()->text(), QStringLiteral("Suggest codes"));
    EXPECT_TRUE(screen.suggestButton()->isEnabled());
}

} // namespace
}  // namespace qual_coding_suggestion_tests
} // namespace orra::apptest
