// The themes screen: adding (a blank name refused, the name trimmed), cards
// whose title follows the name draft and whose tag counts the draft set,
// toggles in codebook order, drafts that survive other themes coming and
// going, "Save theme" keeping the old name for a cleared one, and "Delete" taking
// the theme out of quotes; each change read back from "qual/workspace.json".

#include "QualCodingTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualThemesView.hpp"

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "testing/Waiting.hpp"

namespace qual_themes_screen_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

class ThemesScreenTest : public QualScreenTest {
protected:
    void SetUp() override {
        openWithCSV("id,comment\n1,Loved the mentoring\n2,Timing was hard\n", {"comment"});
        state.addCode("Pacing", "");
        state.addCode("Mentoring", "");
    }
    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
    }
    static void click(QAbstractButton* button) {
        // A check box takes clicks on its box and label only: press near its leading edge.
        const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        settleEvents();
    }
};

TEST_F(ThemesScreenTest, AddingTrimsTheNameRefusesABlankOneAndKeepsOtherCardsDrafts) {
    OrraQualThemesView screen(state);
    uitest::settle(screen, {1000, 900});
    EXPECT_TRUE(screen.noThemesCard()->isVisibleTo(&screen));

    for (const char* blank : {"", "   ", "\t"}) {
        screen.newThemeNameField()->setText(QString::fromUtf8(blank));
        EXPECT_FALSE(screen.addButton()->isEnabled()) << '"' << blank << '"';
    }
    type(screen.newThemeNameField(), QStringLiteral("  Support  "));
    screen.newThemeMemoField()->setPlainText(QStringLiteral(" memo as typed "));
    click(screen.addButton());
    ASSERT_EQ(screen.cards().size(), 1u);
    EXPECT_EQ(screen.newThemeNameField()->text(), QString());
    EXPECT_EQ(screen.newThemeMemoField()->toPlainText(), QString());
    EXPECT_FALSE(screen.noThemesCard()->isVisibleTo(&screen));
    const auto& stored = state.qualWorkspaceStorage().themes.front();
    EXPECT_EQ(stored.name, "Support");
    EXPECT_EQ(stored.memo, " memo as typed ");
    EXPECT_EQ(screen.cards()[0]->card()->titleLabel()->text(), QStringLiteral("Support"));
    EXPECT_EQ(screen.cards()[0]->card()->tagChip()->text(), QStringLiteral("0 codes"));

    // A draft on the first card survives a second theme's arrival.
    ThemeEditorCard* first = screen.cards()[0];
    type(first->nameField(), QStringLiteral("Support (draft)"));
    click(first->toggles()[1]);
    type(screen.newThemeNameField(), QStringLiteral("Pace"));
    click(screen.addButton());
    ASSERT_EQ(screen.cards().size(), 2u);
    EXPECT_EQ(screen.cards()[0], first);
    EXPECT_EQ(first->nameField()->text(), QStringLiteral("Support (draft)"));
    EXPECT_EQ(first->card()->tagChip()->text(), QStringLiteral("1 code"));
    EXPECT_EQ(workspaceFile().at("themes").size(), 2u);
}

// A code's "&" is kept on screen and for a screen reader, not taken as a mnemonic.
TEST_F(ThemesScreenTest, ACodeWithAnAmpersandIsShownAndHeardAsWritten) {
    state.addCode("Pace & timing", "");
    state.addTheme("Support", "");
    OrraQualThemesView screen(state);
    uitest::settle(screen, {1000, 900});
    const auto toggles = screen.cards().at(0)->toggles();
    ASSERT_EQ(toggles.size(), 3u);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toggles[2]);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Pace & timing"));
    uitest::grabAndSave(*toggles[2], QStringLiteral("theme-toggle-ampersand"));
}

TEST_F(ThemesScreenTest, CardTitleTagTogglesAndSave) {
    state.addTheme("Support", "");
    OrraQualThemesView screen(state);
    uitest::settle(screen, {1000, 900});
    ThemeEditorCard* card = screen.cards().at(0);
    ASSERT_EQ(card->toggles().size(), 2u);
    EXPECT_EQ(card->toggles()[0]->text(), QStringLiteral("Pacing")) << "codebook order";
    EXPECT_EQ(card->toggles()[1]->text(), QStringLiteral("Mentoring"));

    // The title follows the draft as typed; "Theme" when empty.
    type(card->nameField(), QStringLiteral("   "));
    EXPECT_EQ(card->card()->titleLabel()->text(), QStringLiteral("   "));
    type(card->nameField(), QString());
    EXPECT_EQ(card->card()->titleLabel()->text(), QStringLiteral("Theme"));

    click(card->toggles()[1]);
    click(card->toggles()[0]);
    EXPECT_EQ(card->card()->tagChip()->text(), QStringLiteral("2 codes"));
    EXPECT_TRUE(state.qualWorkspaceStorage().themes[0].codeIDs.empty()) << "toggles change only the draft";

    // A cleared name would print empty in the joint display and the report:
    // the theme keeps its name, the field shows it again, the codes are saved.
    click(card->saveButton());
    const auto& theme = state.qualWorkspaceStorage().themes[0];
    EXPECT_EQ(theme.name, "Support");
    EXPECT_EQ(card->nameField()->text(), QStringLiteral("Support"));
    EXPECT_EQ(card->card()->titleLabel()->text(), QStringLiteral("Support"));
    EXPECT_EQ(theme.codeIDs, (std::vector<vantrel::UUID>{codeID("Pacing"), codeID("Mentoring")}));
    const auto file = workspaceFile().at("themes").at(0);
    EXPECT_EQ(file.at("name"), "Support");
    EXPECT_EQ(file.at("codeIDs").size(), 2u);

    type(card->nameField(), QStringLiteral("  Support network "));
    click(card->saveButton());
    EXPECT_EQ(state.qualWorkspaceStorage().themes[0].name, "Support network");
}

// A codebook change keeps the toggle of every code that stays, with its
// draft tick: a code added gets one toggle, a renamed code's toggle takes
// the new name, a deleted code's toggle goes; the rest are the same widgets,
// so the change costs the codes it changes, not the codebook.
TEST_F(ThemesScreenTest, ACodebookChangeKeepsTheTogglesOfTheCodesThatStay) {
    state.addTheme("Support", "");
    OrraQualThemesView screen(state);
    uitest::settle(screen, {1000, 900});
    ThemeEditorCard* card = screen.cards().at(0);
    const std::vector<QCheckBox*> before = card->toggles();
    click(before[1]); // Mentoring ticked in the draft only

    state.addCode("Access", "");
    settleEvents();
    ASSERT_EQ(card->toggles().size(), 3u);
    EXPECT_EQ(card->toggles()[0], before[0]);
    EXPECT_EQ(card->toggles()[1], before[1]);
    EXPECT_EQ(card->toggles()[2]->text(), QStringLiteral("Access"));

    state.updateCode(codeID("Pacing"), "Pace", "");
    state.deleteCode(codeID("Access"));
    settleEvents();
    ASSERT_EQ(card->toggles().size(), 2u);
    EXPECT_EQ(card->toggles()[0], before[0]);
    EXPECT_EQ(card->toggles()[0]->text(), QStringLiteral("Pace"));
    EXPECT_EQ(card->toggles()[1], before[1]);
    EXPECT_FALSE(card->toggles()[0]->isChecked());
    EXPECT_TRUE(card->toggles()[1]->isChecked()) << "the draft tick stays";
    EXPECT_EQ(card->card()->tagChip()->text(), QStringLiteral("1 code"));
}

TEST_F(ThemesScreenTest, DeleteStripsTheThemeFromQuotesAndAnEmptyCodebookShowsTheHint) {
    state.addTheme("Support", "");
    const auto themeID = state.qualWorkspaceStorage().themes[0].id;
    ASSERT_TRUE(state.saveQuote({0, "comment"}, ""));
    OrraQualWorkspace workspace = state.qualWorkspaceStorage();
    workspace.quotes[0].themeIDs = {themeID};
    workspace.codes.clear();
    state.setQualWorkspaceStorage(workspace);

    OrraQualThemesView screen(state);
    uitest::settle(screen, {1000, 900});
    ThemeEditorCard* card = screen.cards().at(0);
    EXPECT_TRUE(card->noCodesHint()->isVisibleTo(card));
    EXPECT_TRUE(card->toggles().empty());

    click(card->deleteButton());
    EXPECT_TRUE(state.qualWorkspaceStorage().themes.empty());
    EXPECT_TRUE(state.qualWorkspaceStorage().quotes[0].themeIDs.empty());
    EXPECT_TRUE(workspaceFile().at("quotes").at(0).at("themeIDs").empty());
    settleEvents();
    EXPECT_TRUE(screen.cards().empty());
    EXPECT_TRUE(screen.noThemesCard()->isVisibleTo(&screen));
}

TEST_F(ThemesScreenTest, LooksFinishedInBothAppearances) {
    state.addTheme("Support", "Where mentoring and pace meet");
    state.addTheme("Pace", "");
    for (const bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        OrraQualThemesView screen(state);
        uitest::settle(screen, {1000, 1100});
        const QImage image = uitest::grabAndSave(*screen.page(), dark ? "themes-dark" : "themes-light");
        // The page behind the cards follows the appearance; the cards stay white.
        EXPECT_EQ(isDarkAppearance(screen.palette()), dark);
        const QPoint inCard = screen.cards()[0]->mapTo(screen.page(), QPoint(screen.cards()[0]->width() - 12, 40));
        EXPECT_TRUE(uitest::near(uitest::pixel(image, inCard), Qt::white, 6));
    }
}

// A table too large for the window's thread, with text variables and no
// code: no show of the themes screen reads a row of it there. "Code the
// answers" waits for the answers, read on a worker: hidden while only a text
// column without answers is a text variable, shown once one with answers is.
class LargeThemesTest : public QualScreenTest {
protected:
    void SetUp() override {
        std::string csv = "id,comment,blank\n";
        for (std::size_t row = 0; row < OrraStudioState::kBackgroundAnalysisRows; ++row)
            csv += std::to_string(row) + (row % 4 == 0 ? "," : ",Answer " + std::to_string(row)) + ", n/a\n";
        openWithCSV(csv, {"blank"});
        state.setStrand(OrraVariableStrand::exclude, variableNamed("comment")->id);
    }
    QAbstractButton* codeTheAnswers(QWidget& screen) {
        for (auto* button : screen.findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Code the answers")) return button;
        return nullptr;
    }
    bool answersRead() {
        return orra::testing::waitUntil([&] { return state.qualAnswersOrStart({}); });
    }
};

TEST_F(LargeThemesTest, NoShowReadsTheRowsAndCodeTheAnswersWaitsForThem) {
    const vantrel::TableReads reads;
    {
        OrraQualThemesView first(state);
        uitest::settle(first, {1000, 900});
        ASSERT_NE(codeTheAnswers(first), nullptr);
        EXPECT_FALSE(codeTheAnswers(first)->isVisibleTo(&first)) << "not known yet";
        ASSERT_TRUE(answersRead());
        uitest::settle(first, {1000, 900});
        EXPECT_FALSE(codeTheAnswers(first)->isVisibleTo(&first)) << "no answer to code";

        state.setStrand(OrraVariableStrand::qualText, variableNamed("comment")->id);
        ASSERT_TRUE(answersRead());
        uitest::settle(first, {1000, 900});
        EXPECT_TRUE(codeTheAnswers(first)->isVisibleTo(&first));
    }
    OrraQualThemesView again(state);
    uitest::settle(again, {1000, 900});
    EXPECT_TRUE(codeTheAnswers(again)->isVisibleTo(&again));
    EXPECT_EQ(reads.rows(), 0u) << "rows read on the window's thread";
}

} // namespace
} // namespace qual_themes_screen_tests
