// The manual coding screen: the answer list (blank and missing cells skipped,
// "Case <row+1>"), the filter that keeps the selected answer, chips that apply
// and remove codes, the coded count, quote saving and the variable picker, all
// read back from "qual/workspace.json" as written.

#include "QualCodingTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/app/shell/OrraScreenFactory.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "testing/Waiting.hpp"

#include <QComboBox>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace orra::apptest {
namespace qual_coding_screen_tests {

namespace {

// Tests for the manual coding screen. Each test loads a CSV through openWithCSV with the chosen
// text variables, builds an OrraQualCodingView on the shared state, and calls appear() and then
// settle at 1200 by 900 before probing it. The helpers read the list through the response model,
// read the selection through the view's selection model, and click through QTest so events pass
// through the widgets' own mouse handling. Most checks read both the state and the parsed
// workspace file, so each change is shown to reach disk at once.
class CodingScreenTest : public QualScreenTest {
protected:
    // comment: row 2 blank, row 3 missing ("NA"), row 4 with surrounding blanks.
    // note: row 4 blank, row 5 missing ("n/a").
    static constexpr const char* kAnswers = "id,comment,note,score\n"
                                            "1,Loved the friendly staff,short,3\n"
                                            "2,   ,ok,4\n"
                                            "3,NA,fine,2\n"
                                            "4,\"  Parking was hard to find  \",,5\n"
                                            "5,The staff were slow at the desk,n/a,1\n";

    // Reads the display text of every model row in order. Because it asks the model and not the
    // viewport, rows scrolled out of sight are still listed.
    static QStringList rows(OrraQualCodingView& screen) {
        QStringList cases;
        auto* model = screen.responseModel();
        for (int row = 0; row < model->rowCount(); ++row) cases << model->index(row).data().toString();
        return cases;
    }
    // Returns -1 when the list has no selected row. This can differ from selectedResponse(): the
    // pane may keep an answer whose row the filter has hidden.
    static int selectedRow(OrraQualCodingView& screen) {
        const auto selected = screen.responseList()->selectionModel()->selectedRows();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    // Returns the first WorkspaceHeader under the screen, or nullptr. Tests dereference it
    // directly, so they assume the screen has a header.
    static WorkspaceHeader* header(OrraQualCodingView& screen) {
        const auto headers = widgetsOf<WorkspaceHeader>(&screen);
        return headers.empty() ? nullptr : headers.front();
    }
    // Finds the row by its "Case N" label and clicks the centre of its visual rect, so the view
    // selects it as a user click would. ASSERT_GE only returns from this helper; the calling test
    // keeps running.
    static void clickRow(OrraQualCodingView& screen, const QString& caseText) {
        const int row = rows(screen).indexOf(caseText);
        ASSERT_GE(row, 0) << caseText.toStdString();
        auto* list = screen.responseList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen.responseModel()->index(row)).center());
    }
    // Looks for a chip by exact text. When none matches it records a failure and returns nullptr,
    // which click() then rejects.
    static qual::CodeChip* chip(OrraQualCodingView& screen, const QString& name) {
        for (auto* candidate : screen.chips()) {
            if (candidate->text() == name) return candidate;
        }
        ADD_FAILURE() << "no chip " << name.toStdString();
        return nullptr;
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Assumes each CodingFilter value equals the index of its segment in the filter picker. The
    // final assertion checks that the screen actually took the filter.
    static void setFilter(OrraQualCodingView& screen, CodingFilter filter) {
        const int index = static_cast<int>(filter);
        click(screen.filterPicker()->segment(index));
        ASSERT_EQ(screen.filter(), filter);
    }
};

// Uses kAnswers for comment: row 2 is blank and row 3 is "NA", so the list is Cases 1, 4 and 5.
// The count's denominator is also 3.
TEST_F(CodingScreenTest, ListsTheAnswersOfTheVariableByRowAndOpensTheFirst) {
    openWithCSV(kAnswers, {"comment", "note"});
    // Opening the project leaves the state dirty. Clearing the flag here lets the final check show
    // that the screen alone writes nothing.
    state.setDirty(false);
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});

    EXPECT_EQ(rows(screen), (QStringList{"Case 1", "Case 4", "Case 5"}));
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("0 of 3 coded"));
    EXPECT_EQ(screen.variablePicker()->count(), 2);
    EXPECT_EQ(screen.variablePicker()->currentText(), QStringLiteral("comment"));
    ASSERT_TRUE(screen.selectedResponse().has_value());
    // rowIndex is zero-based, so "Case 1" is rowIndex 0. The label adds one.
    EXPECT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{0, "comment"}));
    EXPECT_EQ(selectedRow(screen), 0);
    EXPECT_EQ(header(screen)->titleLabel()->text(), QStringLiteral("Case 1"));
    EXPECT_EQ(header(screen)->subtitleLabel()->text(), QStringLiteral("comment"));

    // A click on a row shows that answer, with its surrounding blanks.
    clickRow(screen, QStringLiteral("Case 4"));
    ASSERT_TRUE(screen.selectedResponse().has_value());
    // "Case 4" maps back to data row index 3.
    EXPECT_EQ(screen.selectedResponse()->rowIndex, 3);
    EXPECT_EQ(header(screen)->titleLabel()->text(), QStringLiteral("Case 4"));
    auto* fullText = screen.findChild<QLabel*>(QStringLiteral("fullText"));
    // The blanks around the answer are kept on display. The plain-text format keeps the answer
    // from being read as markup.
    EXPECT_EQ(fullText->text(), QStringLiteral("  Parking was hard to find  "));
    EXPECT_EQ(fullText->textFormat(), Qt::PlainText);
    // Opening the screen changes nothing in the project.
    EXPECT_FALSE(state.isDirty());
}

TEST_F(CodingScreenTest, ChipClickAppliesAndRemovesTheCodeAndTheFileFollows) {
    openWithCSV(kAnswers, {"comment"});
    state.addCode("Staff", "");
    state.addCode("Parking", "");
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    ASSERT_EQ(screen.chips().size(), 2u);
    EXPECT_EQ(screen.chips()[0]->text(), QStringLiteral("Staff"));
    // The card's tag counts every code in the codebook, here 2.
    EXPECT_EQ(card(&screen, QStringLiteral("Apply codes"))->tagChip()->text(), QStringLiteral("2 in codebook"));

    auto* staff = chip(screen, QStringLiteral("Staff"));
    // The first click applies the code to the selected answer (row 0, comment), and only to that
    // chip.
    click(staff);
    EXPECT_TRUE(state.isCodeApplied(codeID("Staff"), {0, "comment"}));
    EXPECT_TRUE(staff->isApplied());
    EXPECT_FALSE(chip(screen, QStringLiteral("Parking"))->isApplied());
    EXPECT_TRUE(uitest::near(staff->fillColour(), Color::orraStudioIndigo().light()));
    EXPECT_EQ(staff->labelColour(), QColor(Qt::white));
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("1 of 3 coded"));
    {
        // Reading the file back shows one application, holding the code's id and the response
        // reference.
        const auto file = workspaceFile();
        ASSERT_EQ(file.at("applications").size(), 1u);
        const auto& application = file.at("applications").at(0);
        EXPECT_EQ(application.at("codeID"), idText(codeID("Staff")));
        EXPECT_EQ(application.at("response").at("rowIndex"), 0);
        EXPECT_EQ(application.at("response").at("variableName"), "comment");
    }

    // A second click on the same chip removes the application. The applications array becomes
    // empty, while the dirty flag stays set from the first change.
    click(staff);
    EXPECT_FALSE(staff->isApplied());
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("0 of 3 coded"));
    EXPECT_TRUE(workspaceFile().at("applications").empty());
    EXPECT_TRUE(state.isDirty());
    // The chips are the same widgets after both clicks.
    EXPECT_EQ(chip(screen, QStringLiteral("Staff")), staff);
}

// A code named "R&D" is not pressed by Alt+D: the "&" of a name is text.
TEST_F(CodingScreenTest, AnAmpersandInACodeNameTakesNoAltKey) {
    openWithCSV(kAnswers, {"comment"});
    state.addCode("R&D", "");
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    // The window must be active and focused before sending keys. Otherwise Alt+D would reach
    // nothing and the test would pass whatever the chip does.
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen, orra::testing::kWaitLimitMilliseconds));
    auto* code = chip(screen, QStringLiteral("R&D"));
    ASSERT_NE(code, nullptr);
    // If "&D" were read as a mnemonic, Alt+D would focus or press the chip, or apply the code. All
    // three outcomes are checked.
    QTest::keyClick(&screen, Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(code->hasFocus());
    EXPECT_FALSE(code->isDown()) << "Alt+D presses the chip";
    EXPECT_FALSE(state.isCodeApplied(codeID("R&D"), {0, "comment"}));
}

TEST_F(CodingScreenTest, FilterKeepsTheSelectedAnswerWhileItsRowLeavesAndReturns) {
    openWithCSV(kAnswers, {"comment"});
    state.addCode("Staff", "");
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    // Counts model resets, so the test can prove that chip clicks insert and remove single rows
    // rather than rebuilding the model.
    QSignalSpy resets(screen.responseModel(), &QAbstractItemModel::modelReset);

    // Nothing is coded yet, so the uncoded filter still lists all three answers and keeps Case 1
    // selected.
    setFilter(screen, CodingFilter::uncoded);
    EXPECT_EQ(rows(screen), (QStringList{"Case 1", "Case 4", "Case 5"}));
    EXPECT_EQ(selectedRow(screen), 0);

    // Coding the selected answer takes its row out of the list, not out of the pane.
    click(chip(screen, QStringLiteral("Staff")));
    // Case 1 leaves the list and the view has no selected row. The pane, the header and the count
    // still follow the coded answer.
    EXPECT_EQ(rows(screen), (QStringList{"Case 4", "Case 5"}));
    EXPECT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{0, "comment"}));
    EXPECT_EQ(selectedRow(screen), -1);
    EXPECT_EQ(header(screen)->titleLabel()->text(), QStringLiteral("Case 1"));
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("1 of 3 coded"));

    // Removing its last code brings the row back, selected again.
    click(chip(screen, QStringLiteral("Staff")));
    EXPECT_EQ(rows(screen), (QStringList{"Case 1", "Case 4", "Case 5"}));
    EXPECT_EQ(selectedRow(screen), 0);
    // A chip click moves one row; it does not rebuild the list.
    EXPECT_EQ(resets.count(), 0);

    // This third click codes Case 1 again, so the coded filter lists only that case.
    click(chip(screen, QStringLiteral("Staff")));
    setFilter(screen, CodingFilter::coded);
    EXPECT_EQ(rows(screen), (QStringList{"Case 1"}));
    // Case 1 is selected under the coded filter, and it stays the selected response after
    // switching back to all.
    clickRow(screen, QStringLiteral("Case 1"));
    setFilter(screen, CodingFilter::all);
    EXPECT_EQ(rows(screen), (QStringList{"Case 1", "Case 4", "Case 5"}));
    EXPECT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{0, "comment"}));
    // The filter is the screen's own: nothing is written for it.
    EXPECT_EQ(workspaceFile().at("applications").size(), 1u);
}

// The list and the count follow each toggle by the answers it touched, not by
// reading every answer again; whatever the change (toggles of listed answers,
// of blank cells and of the other variable, a deleted code, a workspace
// replaced whole, another variable, another filter), they stay what a fresh
// reading of every answer gives.
TEST_F(CodingScreenTest, TheListAndTheCountStayThoseOfEveryAnswerThroughAnyCodingChange) {
    // Builds 40 rows. The comment is blank when row%7==3 and "NA" when row%11==5; for row 38 the
    // blank test wins. The note is "n/a" when row%5==0, so row 0 has comment "Answer 0" and a
    // missing note.
    std::string csv = "id,comment,note\n";
    for (int row = 0; row < 40; ++row) {
        csv += std::to_string(row + 1) + "," + (row % 7 == 3 ? "" : row % 11 == 5 ? "NA" : "Answer " + std::to_string(row)) +
               "," + (row % 5 == 0 ? "n/a" : "Note " + std::to_string(row)) + "\n";
    }
    openWithCSV(csv, {"comment", "note"});
    for (const char* name : {"A", "B", "C"}) state.addCode(name, "");
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});

    // Recomputes the expected result from scratch. For each answer of the selected variable it
    // counts matching applications. An answer is listed under all; otherwise it is listed when its
    // coded state matches whether the filter is coded. The listed rows, the progress and the label
    // must all equal this.
    auto expectAsIfReadAnew = [&](int step) {
        const auto variable = state.selectedQualVariable();
        ASSERT_TRUE(variable.has_value()) << step;
        std::vector<std::int64_t> listed;
        std::int64_t coded = 0;
        const auto answers = state.qualResponses(variable->name);
        for (const auto& answer : answers) {
            std::int64_t applications = 0;
            for (const auto& application : state.qualWorkspaceStorage().applications)
                applications += application.response == answer;
            coded += applications > 0;
            if (screen.filter() == CodingFilter::all || (applications > 0) == (screen.filter() == CodingFilter::coded))
                listed.push_back(answer.rowIndex);
        }
        EXPECT_EQ(screen.responseModel()->listedRows(), listed) << "step " << step;
        EXPECT_EQ(state.qualCodingProgress(),
                  (OrraStudioState::QualCodingProgress{coded, static_cast<std::int64_t>(answers.size())}))
            << "step " << step;
        EXPECT_EQ(screen.countLabel()->text(),
                  QString::number(coded) + QStringLiteral(" of ") + QString::number(answers.size()) + QStringLiteral(" coded"))
            << "step " << step;
    };

    // A fixed seed makes the 240 steps repeat the same way on every run.
    std::uint32_t seed = 2026;
    auto next = [&seed](std::uint32_t below) {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, so overflow is well
        // defined.
        seed = seed * 1103515245u + 12345u;
        // Drops the low eight bits, whose values cycle quickly in this kind of generator. The
        // modulo then gives 0 to below-1.
        return (seed >> 8) % below;
    };
    // next(40) gives each of cases 0 to 3 one chance in 40. The other 36 of 40 steps toggle a
    // code.
    for (int step = 0; step < 240; ++step) {
        const auto& codes = state.qualWorkspaceStorage().codes;
        // The code list is read again on every step, because case 0 replaces a code. The list is
        // never empty, so next(codes.size()) never takes a zero.
        const vantrel::UUID code = codes[next(static_cast<std::uint32_t>(codes.size()))].id;
        // Rows past the data and blank cells too.
        const OrraQualResponseRef response{next(44), next(3) == 0 ? "note" : "comment"};
        switch (next(40)) {
        // Deleting a code and adding a new one keeps the codebook at three codes, while the
        // deleted code's applications must drop out of the count.
        case 0:
            state.deleteCode(code);
            state.addCode("Code " + std::to_string(step), "");
            break;
        case 1: {
            // Copies the storage, removes its oldest application and installs the copy whole,
            // which tests replacement rather than a single toggle.
            OrraQualWorkspace replaced = state.qualWorkspaceStorage();
            if (!replaced.applications.empty()) replaced.applications.erase(replaced.applications.begin());
            state.setQualWorkspaceStorage(std::move(replaced));
            break;
        }
        case 2: state.setSelectedQualVariableName(next(2) == 0 ? "note" : "comment"); break;
        case 3: setFilter(screen, static_cast<CodingFilter>(next(3))); break;
        default: state.toggleCode(code, response);
        }
        expectAsIfReadAnew(step);
    }
}

TEST_F(CodingScreenTest, AddToQuoteBankSavesTheDraftOrTheWholeAnswerTrimmedWithItsCodes) {
    openWithCSV(kAnswers, {"comment"});
    state.addCode("Parking", "");
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    // Selects Case 4 and applies Parking, so every saved quote should carry that code.
    clickRow(screen, QStringLiteral("Case 4"));
    click(chip(screen, QStringLiteral("Parking")));
    const std::string parking = idText(codeID("Parking"));

    struct Case {
        const char* draft;
        const char* saved; // nullptr: nothing saved
    };
    // An empty draft saves the whole answer trimmed. A draft is saved trimmed. A whitespace-only
    // draft saves nothing, yet the field is still cleared.
    const Case cases[] = {
        {"", "Parking was hard to find"},
        {"  hard to find \n", "hard to find"},
        {" \n\t ", nullptr},
    };
    // Counts only the cases that save, so the third case must leave the quote count at 2.
    std::size_t expectedQuotes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        screen.quoteField()->setPlainText(QString::fromUtf8(c.draft));
        click(visibleButton(&screen, QStringLiteral("Add to quote bank")));
        EXPECT_TRUE(screen.quoteField()->toPlainText().isEmpty());
        const auto quotes = workspaceFile().at("quotes");
        if (c.saved) ++expectedQuotes;
        ASSERT_EQ(quotes.size(), expectedQuotes);
        if (!c.saved) continue;
        // quotes.back() is the newest quote. rowIndex 3 is Case 4.
        const auto& quote = quotes.back();
        EXPECT_EQ(quote.at("text"), c.saved);
        EXPECT_EQ(quote.at("response").at("rowIndex"), 3);
        EXPECT_EQ(quote.at("response").at("variableName"), "comment");
        EXPECT_EQ(quote.at("codeIDs"), nlohmann::json::array({parking}));
        EXPECT_TRUE(quote.at("themeIDs").empty());
    }

    // The codes are those applied at the moment of saving; removing one later
    // leaves the saved quote as it was.
    click(chip(screen, QStringLiteral("Parking")));
    // The first quote still lists Parking after the code is removed from the answer.
    EXPECT_EQ(workspaceFile().at("quotes").at(0).at("codeIDs"), nlohmann::json::array({parking}));

    // The draft belongs to the answer it was typed on: another answer shows
    // its own (none), a change of filter keeps the answer's, and back on its
    // answer it is there again, saved for that answer at the tap.
    screen.quoteField()->setPlainText(QStringLiteral("hard to find"));
    // The draft typed on Case 4 is not shown on Case 5.
    clickRow(screen, QStringLiteral("Case 5"));
    EXPECT_TRUE(screen.quoteField()->toPlainText().isEmpty());
    screen.quoteField()->setPlainText(QStringLiteral("slow at the desk"));
    // Case 5 is uncoded, so it stays listed and selected, and its draft survives the filter
    // change.
    setFilter(screen, CodingFilter::uncoded);
    EXPECT_EQ(screen.quoteField()->toPlainText(), QStringLiteral("slow at the desk"));
    click(visibleButton(&screen, QStringLiteral("Add to quote bank")));
    auto last = workspaceFile().at("quotes").back();
    EXPECT_EQ(last.at("text"), "slow at the desk");
    // rowIndex 4 is Case 5. It had no codes when saved, so codeIDs is empty.
    EXPECT_EQ(last.at("response").at("rowIndex"), 4);
    EXPECT_TRUE(last.at("codeIDs").empty());
    setFilter(screen, CodingFilter::all);
    // Returning to Case 4 restores its own draft, which is then saved against rowIndex 3.
    clickRow(screen, QStringLiteral("Case 4"));
    EXPECT_EQ(screen.quoteField()->toPlainText(), QStringLiteral("hard to find"));
    click(visibleButton(&screen, QStringLiteral("Add to quote bank")));
    last = workspaceFile().at("quotes").back();
    EXPECT_EQ(last.at("text"), "hard to find");
    EXPECT_EQ(last.at("response").at("rowIndex"), 3);
}

TEST_F(CodingScreenTest, VariablePickerStoresTheChoiceClearsThePaneAndKeepsFilterAndTheAnswersDraft) {
    openWithCSV(kAnswers, {"comment", "note"});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    setFilter(screen, CodingFilter::uncoded);
    screen.quoteField()->setPlainText(QStringLiteral("keep me"));

    auto* picker = screen.variablePicker();
    const int note = picker->findText(QStringLiteral("note"));
    ASSERT_GE(note, 0);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted here to act as a user pick.
    picker->setCurrentIndex(note);
    emit picker->activated(note);

    // The picker writes the chosen variable into the workspace file and dirties the state, while
    // the pane's answer is cleared.
    EXPECT_EQ(workspaceFile().at("selectedVariableName"), "note");
    EXPECT_TRUE(state.isDirty());
    EXPECT_FALSE(screen.selectedResponse().has_value());
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Select a response to begin manual coding.")));
    EXPECT_EQ(screen.filter(), CodingFilter::uncoded);
    EXPECT_EQ(screen.quoteField()->toPlainText(), QStringLiteral("keep me"));
    // note: row 4 blank, row 5 "n/a".
    EXPECT_EQ(rows(screen), (QStringList{"Case 1", "Case 2", "Case 3"}));
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("0 of 3 coded"));
    EXPECT_EQ(selectedRow(screen), -1);

    // In note, Case 2 is rowIndex 1. The "keep me" draft belongs to comment row 0, so this field
    // is empty.
    clickRow(screen, QStringLiteral("Case 2"));
    EXPECT_EQ(*screen.selectedResponse(), (OrraQualResponseRef{1, "note"}));
    // The draft stays with the answer it was typed on, in the other field.
    EXPECT_TRUE(screen.quoteField()->toPlainText().isEmpty());
    // Switching back through the state, not the picker, must also reach the screen. Comment Case 1
    // then shows its draft again.
    state.setSelectedQualVariableName("comment");
    clickRow(screen, QStringLiteral("Case 1"));
    EXPECT_EQ(screen.quoteField()->toPlainText(), QStringLiteral("keep me"));
}

TEST_F(CodingScreenTest, WithoutTextVariablesShowsTheHintAndNoAnswers) {
    // With no text variables the picker and the count are hidden, the list is empty and the pane
    // shows its hint.
    openWithCSV("id,score\n1,3\n2,4\n", {});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Assign Qualitative text roles in Variable Roles.")));
    EXPECT_FALSE(screen.variablePicker()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.countLabel()->isVisibleTo(&screen));
    EXPECT_EQ(screen.responseModel()->rowCount(), 0);
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Select a response to begin manual coding.")));
}

TEST_F(CodingScreenTest, AVariableOfOnlyBlankOrMissingAnswersShowsZeroOfZero) {
    // Every cell is "NA", "n/a" or blank, so nothing is listed. Unlike the case with no variables,
    // the count stays visible and reads 0 of 0.
    openWithCSV("id,later\n1,NA\n2,n/a\n3,   \n", {"later"});
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    EXPECT_EQ(screen.variablePicker()->currentText(), QStringLiteral("later"));
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("0 of 0 coded"));
    EXPECT_TRUE(screen.countLabel()->isVisibleTo(&screen));
    EXPECT_EQ(screen.responseModel()->rowCount(), 0);
    EXPECT_FALSE(screen.selectedResponse().has_value());
}

TEST_F(CodingScreenTest, EmptyCodebookOpensTheCodebookAndANewCodeShowsAsAChip) {
    openWithCSV(kAnswers, {"comment"});
    // Moving to the qualThemes step first lets the test show that opening the codebook keeps the
    // active pipeline step.
    state.goToPipelineStep(OrraPipelineStepID::qualThemes);
    const auto step = state.activePipelineStepID();
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    EXPECT_EQ(card(&screen, QStringLiteral("Apply codes"))->tagChip()->text(), QStringLiteral("0 in codebook"));
    EXPECT_TRUE(showsLabel(&screen, QStringLiteral("Codebook is empty")));

    // The button switches the selected screen to the codebook.
    click(visibleButton(&screen, QStringLiteral("Open Codebook")));
    EXPECT_EQ(state.selection(), OrraStudioScreen::qualCodebook);
    EXPECT_EQ(state.activePipelineStepID(), step);

    // A code added elsewhere reaches the open screen at once.
    state.addCode("Staff", "");
    EXPECT_FALSE(showsLabel(&screen, QStringLiteral("Codebook is empty")));
    ASSERT_EQ(screen.chips().size(), 1u);
    EXPECT_EQ(screen.chips()[0]->text(), QStringLiteral("Staff"));
    EXPECT_EQ(card(&screen, QStringLiteral("Apply codes"))->tagChip()->text(), QStringLiteral("1 in codebook"));
}

TEST_F(CodingScreenTest, TheRouterShowsBothScreensAndTheCodingScreenOpensOnTheFirstAnswer) {
    openWithCSV(kAnswers, {"comment"});
    // The factory returns a widget that unique_ptr owns and deletes. The coding view has its first
    // answer selected without appear() or settle being called.
    std::unique_ptr<QWidget> coding(makePipelineScreen(OrraStudioScreen::qualCoding, state));
    auto* view = dynamic_cast<OrraQualCodingView*>(coding.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedResponse(), std::optional<OrraQualResponseRef>(OrraQualResponseRef{0, "comment"}));
    // The same factory builds the codebook screen for the qualCodebook selection.
    std::unique_ptr<QWidget> codebook(makePipelineScreen(OrraStudioScreen::qualCodebook, state));
    EXPECT_NE(dynamic_cast<OrraQualCodebookView*>(codebook.get()), nullptr);
}

} // namespace
}  // namespace qual_coding_screen_tests
} // namespace orra::apptest
