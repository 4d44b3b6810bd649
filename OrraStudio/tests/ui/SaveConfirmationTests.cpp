// Every save button of the qualitative and integration screens says that the
// save happened ("Saved." beside it) and, once the user edits again, that the
// edit is not saved yet ("Unsaved changes"); the coding screen's "Add to quote bank" says how many quotes the bank
// now holds, or that nothing was saved.

#include "QualCodingTestSupport.hpp"

#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/app/integration/OrraEvidenceStrengthView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationConvergenceView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationRigorView.hpp"
#include "OrraStudio/app/integration/OrraQualSamplingView.hpp"
#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/OrraQualResponseListModel.hpp"
#include "OrraStudio/app/qual/OrraQualThemesView.hpp"
#include "OrraStudio/app/qual/OrraQualTrustworthinessView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace orra::apptest {
namespace save_confirmation_tests {

namespace {

class SaveConfirmationTest : public QualScreenTest {
protected:
    void SetUp() override {
        openWithCSV("id,comment\n1,Loved the friendly staff\n2,Parking was hard\n3,Too busy\n", {"comment"});
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settleEvents();
    }
    // The confirmation that goes with a button: the one in the same container.
    static SaveConfirmation* confirmationBeside(QAbstractButton* button) {
        return dynamic_cast<SaveConfirmation*>(button->parentWidget()->findChild<QLabel*>(
            QStringLiteral("saveConfirmation"), Qt::FindDirectChildrenOnly));
    }
};

// One case per screen: how it is made, the save button's text, where the user edits.
struct Case {
    const char* name;
    std::function<std::unique_ptr<QWidget>(OrraStudioState&)> make;
    const char* button;
};

// A screen that loads its drafts when it appears, as the shell shows it.
template <typename Screen> std::unique_ptr<QWidget> appeared(OrraStudioState& state) {
    auto screen = std::make_unique<Screen>(state);
    screen->appear();
    return screen;
}

std::unique_ptr<QWidget> trustworthinessAt(OrraStudioState& state, OrraQualTrustworthinessSection section) {
    auto screen = std::make_unique<OrraQualTrustworthinessView>(state);
    screen->appear();
    screen->showSection(section);
    return screen;
}

TEST_F(SaveConfirmationTest, EverySaveSaysSoUntilTheNextEdit) {
    const Case cases[] = {
        {"codebook row",
         [](OrraStudioState& state) -> std::unique_ptr<QWidget> {
             state.addCode("Staff", "");
             return std::make_unique<OrraQualCodebookView>(state);
         },
         "Save"},
        {"theme card",
         [](OrraStudioState& state) -> std::unique_ptr<QWidget> {
             state.addTheme("Support", "");
             return std::make_unique<OrraQualThemesView>(state);
         },
         "Save theme"},
        {"member check",
         [](OrraStudioState& state) {
             state.addMemberCheck("Peers matter");
             return trustworthinessAt(state, OrraQualTrustworthinessSection::member);
         },
         "Save"},
        {"credibility notes",
         [](OrraStudioState& state) { return trustworthinessAt(state, OrraQualTrustworthinessSection::credibility); },
         "Save credibility notes"},
        {"convergence note",
         [](OrraStudioState& state) -> std::unique_ptr<QWidget> {
             state.addConvergenceNote("Workload explains stress");
             return std::make_unique<OrraIntegrationConvergenceView>(state);
         },
         "Save"},
        {"rigor item", appeared<OrraIntegrationRigorView>,
         "Save item"},
        {"integration narrative", appeared<OrraIntegrationRigorView>,
         "Save narrative"},
        {"sampling plan", appeared<OrraQualSamplingView>,
         "Save sampling plan"},
        {"strength review", appeared<OrraEvidenceStrengthView>,
         "Save strength review"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> screen = c.make(state);
        uitest::settle(*screen, {1100, 1400});
        QAbstractButton* save = visibleButton(screen.get(), QString::fromUtf8(c.button));
        ASSERT_NE(save, nullptr);
        SaveConfirmation* confirmation = confirmationBeside(save);
        ASSERT_NE(confirmation, nullptr);
        EXPECT_FALSE(confirmation->isVisibleTo(screen.get())) << "nothing said before a save";

        click(save);
        EXPECT_TRUE(confirmation->isVisibleTo(screen.get()));
        EXPECT_EQ(confirmation->text(), QStringLiteral("Saved."));
        // Beside its button, on the same line.
        EXPECT_LT(std::abs(confirmation->mapTo(screen.get(), confirmation->rect().center()).y() -
                           save->mapTo(screen.get(), save->rect().center()).y()),
                  save->height());

        // Typing in the saved form says it is not saved yet.
        QWidget* field = save->parentWidget()->findChild<QLineEdit*>();
        if (!field || !field->isVisibleTo(screen.get())) field = save->parentWidget()->findChild<QPlainTextEdit*>();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("x"));
        settleEvents();
        EXPECT_TRUE(confirmation->isVisibleTo(screen.get()));
        EXPECT_EQ(confirmation->text(), SaveConfirmation::unsavedText());
    }
}

TEST_F(SaveConfirmationTest, AddToQuoteBankSaysTheBanksNewSizeOrThatNothingWasSaved) {
    OrraQualCodingView screen(state);
    screen.appear();
    uitest::settle(screen, {1200, 900});
    QAbstractButton* add = visibleButton(&screen, QStringLiteral("Add to quote bank"));
    ASSERT_NE(add, nullptr);
    SaveConfirmation* confirmation = confirmationBeside(add);
    ASSERT_NE(confirmation, nullptr);

    click(add);
    EXPECT_TRUE(confirmation->isVisibleTo(&screen));
    EXPECT_EQ(confirmation->text(), QStringLiteral("Added to the quote bank (1 quote)."));
    screen.quoteField()->setFocus();
    QTest::keyClicks(screen.quoteField(), QStringLiteral("friendly staff"));
    EXPECT_EQ(confirmation->text(), SaveConfirmation::unsavedText()) << "a new excerpt is not saved yet";
    click(add);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Added to the quote bank (2 quotes)."));
    EXPECT_EQ(state.qualWorkspaceStorage().quotes.size(), 2u);
    uitest::grabAndSave(screen, QStringLiteral("qual-coding-quote-saved"));

    // Spaces only: nothing is saved, and the line says so rather than nothing.
    QTest::keyClicks(screen.quoteField(), QStringLiteral("   "));
    click(add);
    EXPECT_TRUE(confirmation->isVisibleTo(&screen));
    EXPECT_EQ(confirmation->text(), QStringLiteral("Nothing saved: the excerpt is blank."));
    EXPECT_EQ(state.qualWorkspaceStorage().quotes.size(), 2u);

    // It spoke of the answer on screen; another answer shows none.
    click(add);
    screen.selectResponse(OrraQualResponseRef{1, "comment"});
    EXPECT_FALSE(confirmation->isVisibleTo(&screen));
}

} // namespace
} // namespace save_confirmation_tests
} // namespace orra::apptest
