// The field studio: the shell's sidebar, bars and case picker, the bound
// fields of the screens (each keystroke saves the draft, a field being typed
// in is never overwritten), the collection inputs, the integrate figures, and
// the whole road from a new field study to an analysis project.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/field/OrraFieldInstrumentView.hpp"
#include "OrraStudio/app/field/OrraFieldStudioShellView.hpp"
#include "OrraStudio/app/start/OrraStartPage.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"
#include "testing/LargeFieldStudy.hpp"
#include "testing/TestData.hpp"
#include "testing/ui/UiTestSupport.hpp"
#include "testing/Waiting.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <optional>

namespace orra::apptest {
namespace field_studio_screen_tests {

namespace {

using uitest::findByText;

class FieldStudioTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app = launchAccepted();
    OrraStudioState& state = app->legacyState();
    std::unique_ptr<OrraStudioShellView> router = std::make_unique<OrraStudioShellView>(state);

    OrraFieldStudioShellView* shell() { return dynamic_cast<OrraFieldStudioShellView*>(router->currentView()); }

    // A new study, or (fresh false) the study the test set, in an active window.
    void openStudio(bool fresh = true) {
        if (fresh) state.startNewFieldStudy();
        else state.setFieldStudioActive(true);
        router->resize(1280, 900);
        router->show();
        router->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(router.get(), orra::testing::kWaitLimitMilliseconds));
        ASSERT_NE(shell(), nullptr);
    }

    template <typename T> T* named(const QString& name) { return router->findChild<T*>(name); }
    QPushButton* button(const QString& text) { return findByText<QPushButton>(router.get(), text); }
    QLineEdit* line(const QString& placeholder) {
        for (auto* field : router->findChildren<QLineEdit*>())
            if (field->placeholderText() == placeholder && field->isVisibleTo(router.get())) return field;
        return nullptr;
    }
    QPlainTextEdit* text(const QString& placeholder) {
        for (auto* field : router->findChildren<QPlainTextEdit*>())
            if (field->placeholderText() == placeholder && field->isVisibleTo(router.get())) return field;
        return nullptr;
    }
    OrraSwitch* toggle(const QString& label) { return findByText<OrraSwitch>(router.get(), label); }
    // Keys go where the focus is, as they would for a user: a field laid out
    // again while typing keeps receiving them.
    static void typeInto(QWidget* field, const QString& keys) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        for (const QChar key : keys) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : field;
            QTest::keyClicks(target, QString(key));
            QCoreApplication::processEvents();
        }
    }
    void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        b->click();
        QCoreApplication::processEvents();
    }
    void go(OrraFieldScreen screen) {
        state.setFieldScreen(screen);
        QCoreApplication::processEvents();
    }
    std::optional<OrraFieldWorkspace> draft() {
        state.flushAreaWrites();
        if (!settings()->readData(OrraFieldWorkspaceStore::draftKey)) return std::nullopt;
        return OrraFieldWorkspaceStore::loadDraft(*settings());
    }
    bool shown(const QString& name) {
        auto* widget = named<QWidget>(name);
        return widget && widget->isVisibleTo(router.get());
    }
    // Runs the events until a package being opened has been read and taken in.
    bool finishedOpening() { return orra::testing::waitUntil([&] { return !state.isImporting(); }); }
};

TEST_F(FieldStudioTest, SidebarAndBarsFollowTheScreen) {
    openStudio();
    struct Row {
        OrraFieldScreen screen;
        bool hero, caseBar, addCase;
    };
    const Row rows[] = {{OrraFieldScreen::instrument, false, false, false}, {OrraFieldScreen::cases, true, true, true},
                        {OrraFieldScreen::consent, true, true, false},      {OrraFieldScreen::collect, true, true, false},
                        {OrraFieldScreen::fieldNotes, true, true, false},   {OrraFieldScreen::artifacts, true, true, false},
                        {OrraFieldScreen::integrate, true, true, false},    {OrraFieldScreen::analyze, true, false, false}};
    for (const Row& row : rows) {
        // The sidebar row chooses the screen.
        auto* entry = named<QWidget>(QString("fieldScreen:") + QString::fromUtf8(rawValue(row.screen).data()));
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton);
        QCoreApplication::processEvents();
        SCOPED_TRACE(rawValue(row.screen).data());
        EXPECT_EQ(state.fieldScreen(), row.screen);
        EXPECT_EQ(button("Back to studies") != nullptr && button("Back to studies")->isVisibleTo(router.get()), row.hero);
        EXPECT_EQ(shown("casePicker"), row.caseBar);
        EXPECT_EQ(button("+ Add case")->isVisibleTo(router.get()), row.addCase);
    }
    // The study button leads back to the instrument; one case reads "1 case".
    EXPECT_NE(findByText<KitLabel>(router.get(), "1 case"), nullptr);
    EXPECT_NE(findByText<KitLabel>(router.get(), "1 total"), nullptr);
    QTest::mouseClick(named<QWidget>("studyButton"), Qt::LeftButton);
    EXPECT_EQ(state.fieldScreen(), OrraFieldScreen::instrument);
    EXPECT_EQ(*state.fieldStatusMessage(), OrraStudioState::kFieldDraftNotice);
    EXPECT_TRUE(shown("fieldStatusBanner"));
}

TEST_F(FieldStudioTest, ThePickerSnapsBackFromSelectACase) {
    openStudio();
    go(OrraFieldScreen::cases);
    auto* picker = named<QComboBox>("casePicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), "Select a case");
    click(button("+ Add case"));
    EXPECT_EQ(picker->currentText(), "P002");
    EXPECT_NE(findByText<KitLabel>(router.get(), "2 cases"), nullptr);

    // Choosing "Select a case" is refused and the picker shows the active case again.
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.fieldWorkspaceStorage().activeCaseIndex, 1);
    EXPECT_EQ(picker->currentText(), "P002");
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.fieldWorkspaceStorage().activeCaseIndex, 0);
}

TEST_F(FieldStudioTest, EachKeystrokeSavesTheDraftAndATypedChoicesTextStays) {
    openStudio();
    QLineEdit* title = line("Study title");
    ASSERT_NE(title, nullptr);
    title->selectAll();
    typeInto(title, "Harbour");
    EXPECT_EQ(state.fieldWorkspaceStorage().study.title, "Harbour");
    EXPECT_EQ(title->text(), "Harbour");
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->study.title, "Harbour");
    EXPECT_FALSE(state.isDirty());

    click(button("Add Likert item"));
    state.addFieldInstrumentItem("choice");
    QCoreApplication::processEvents();
    const std::string choiceID = state.fieldWorkspaceStorage().instrument[1].id;
    QLineEdit* choices = line("Choices (comma-separated)");
    ASSERT_NE(choices, nullptr);
    typeInto(choices, "red, green, , blue,  ,");
    EXPECT_EQ(choices->text(), "red, green, , blue,  ,"); // the field being typed in keeps its text
    EXPECT_EQ(state.fieldWorkspaceStorage().instrument[1].choices, (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(draft()->instrument[1].choices, (std::vector<std::string>{"red", "green", "blue"}));
    // Away from the field, it shows the stored list.
    title->setFocus();
    state.addFieldPrompt();
    QCoreApplication::processEvents();
    EXPECT_EQ(line("Choices (comma-separated)")->text(), "red, green, blue");

    // A linked follow-up typed into the item keeps its focus while the pill appears.
    QPlainTextEdit* follow = text("Linked follow-up prompt (optional)");
    ASSERT_NE(follow, nullptr);
    typeInto(follow, "Why?");
    EXPECT_EQ(state.fieldWorkspaceStorage().instrument[0].follow, "Why?");
    EXPECT_NE(findByText<KitLabel>(router.get(), "LINKED"), nullptr);
    EXPECT_EQ(text("Linked follow-up prompt (optional)")->toPlainText(), "Why?");
}

TEST_F(FieldStudioTest, ChoiceParsing) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"red, green, , blue,   ", {"red", "green", "blue"}},
        {" , ,, ", {}},
        {"a,a", {"a", "a"}},
        {"\tone\n,two", {"one", "two"}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(OrraFieldInstrumentView::parseChoices(input), expected) << input;
}

TEST_F(FieldStudioTest, CollectInputsAndTheirValues) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.instrument = {{"L", "Trust", "likert", "Why?", "Explains", {}}, {"C", "Role", "choice", "", "Explains", {"Lead", "Crew"}},
                    {"X", "", "Likert", "", "Explains", {}}};
    w.cases[0].ratings["L"] = {"03", "", "", std::nullopt};
    w.activeCaseIndex = 0;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);
    go(OrraFieldScreen::collect);
    ASSERT_NE(findByText<KitLabel>(router.get(), "Collect · P001"), nullptr);
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(named<QPushButton>(QString("rating:L:%1").arg(n))->isChecked()) << n;
    EXPECT_EQ(line("Value")->placeholderText(), "Value"); // "Likert" with a capital is no Likert item
    EXPECT_NE(findByText<KitLabel>(router.get(), "Untitled Likert item"), nullptr);
    EXPECT_EQ(named<QComboBox>("rating:C:choice")->currentText(), "Select…");
    EXPECT_NE(text("Linked explanation"), nullptr) << "any stored value shows the linked explanation";

    click(named<QPushButton>("rating:L:3"));
    EXPECT_EQ(findEntry(state.fieldWorkspaceStorage().cases[0].ratings, "L")->value, "3");
    EXPECT_TRUE(named<QPushButton>("rating:L:3")->isChecked());
    ASSERT_NE(text("Linked explanation"), nullptr);
    typeInto(text("Linked explanation"), "Good team");
    EXPECT_EQ(findEntry(state.fieldWorkspaceStorage().cases[0].ratings, "L")->follow, "Good team");
    EXPECT_NE(findByText<KitLabel>(router.get(), "1/3"), nullptr); // quant answered
    EXPECT_NE(findByText<KitLabel>(router.get(), "1/1"), nullptr); // linked follow-ups

    auto* picker = named<QComboBox>("rating:C:choice");
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    EXPECT_EQ(findEntry(state.fieldWorkspaceStorage().cases[0].ratings, "C")->value, "Crew");
}

// The wheel over every picker and text area of the eight screens and the
// case bar, the keyboard elsewhere: no answer, item or case changes, the
// draft stays as it was, and the page scrolls. With the keyboard on it a
// picker takes the wheel, and the answer picked is kept at once.
TEST_F(FieldStudioTest, AWheelPassingOverTheFieldScreensChangesNothing) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.instrument = {{"L", "Trust", "likert", "Why?", "Explains", {}},
                    {"C", "Role", "choice", "", "Explains", {"Lead", "Crew"}},
                    {"S", "Shift", "choice", "", "", {"Day", "Night", "Both"}}};
    w.cases.push_back(w.cases[0]);
    w.cases[1].id = "P002";
    w.cases[0].ratings["C"] = {"Lead", "", "", std::nullopt};
    w.activeCaseIndex = 0;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);
    router->resize(1180, 640); // short enough for the screens to scroll
    QCoreApplication::processEvents();
    const OrraFieldWorkspace before = state.fieldWorkspaceStorage();
    const std::optional<OrraFieldWorkspace> draftBefore = draft();
    int pagesScrolled = 0;
    int controlsPassed = 0;
    for (const OrraFieldScreen screen : vantrel::allCases<OrraFieldScreen>()) {
        SCOPED_TRACE(rawValue(screen));
        go(screen);
        std::vector<QPointer<QWidget>> controls;
        for (QWidget* control : uitest::wheelControls(*shell())) controls.emplace_back(control);
        for (const QPointer<QWidget>& control : controls) {
            if (!control) {
                ADD_FAILURE() << "the screen was made anew by the wheel";
                break;
            }
            SCOPED_TRACE(control->accessibleName().toStdString());
            QScrollArea* page = uitest::pageAround(control);
            if (page) page->ensureWidgetVisible(control, 0, page->viewport()->height() / 3);
            QCoreApplication::processEvents();
            QScrollBar* bar = page ? page->verticalScrollBar() : nullptr;
            const int notches = bar && bar->value() < bar->maximum() ? -1 : 1;
            const bool pageMoves = bar && bar->maximum() > bar->minimum();
            const int from = bar ? bar->value() : 0;
            const QString value = uitest::shownValue(control);
            auto* area = qobject_cast<QPlainTextEdit*>(control.data());
            QWidget* part = area ? area->viewport() : control.data();
            uitest::turnWheel(*part, part->rect().center(), notches);
            if (!control) continue;
            EXPECT_EQ(uitest::shownValue(control), value);
            EXPECT_FALSE(control->hasFocus());
            if (pageMoves) {
                EXPECT_NE(bar->value(), from) << "the page did not scroll";
                ++pagesScrolled;
            }
            ++controlsPassed;
        }
    }
    // The two choice pickers, the case picker, the notes and answers.
    EXPECT_GE(controlsPassed, 3);
    EXPECT_GT(pagesScrolled, 0);
    EXPECT_TRUE(state.fieldWorkspaceStorage() == before) << "a field record changed by the wheel";
    EXPECT_TRUE(draft() == draftBefore) << "the draft changed by the wheel";

    go(OrraFieldScreen::collect);
    auto* picker = named<QComboBox>("rating:C:choice");
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->currentText(), "Lead");
    if (QScrollArea* page = uitest::pageAround(picker)) page->ensureWidgetVisible(picker);
    picker->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(picker->hasFocus());
    uitest::turnWheel(*picker, picker->rect().center(), -1);
    EXPECT_EQ(picker->currentText(), "Crew");
    EXPECT_EQ(findEntry(state.fieldWorkspaceStorage().cases[0].ratings, "C")->value, "Crew");
    ASSERT_TRUE(draft());
    EXPECT_EQ(findEntry(draft()->cases[0].ratings, "C")->value, "Crew");
}

// Every answer control tells a screen reader which question it answers: its
// accessible name or description holds the question's text.
TEST_F(FieldStudioTest, EveryAnswerControlIsDescribedByItsQuestion) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.prompts = {{"Q", "What keeps you here?", "Expands"}};
    w.instrument = {{"L", "Trust in the crew", "likert", "Why that rating?", "Explains", {}},
                    {"C", "Role on the boat", "choice", "", "Explains", {"Lead", "Crew"}},
                    {"N", "Years at sea", "numeric", "", "Explains", {}}};
    w.cases[0].ratings["L"] = {"4", "", "", std::nullopt};
    w.activeCaseIndex = 0;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);
    go(OrraFieldScreen::collect);
    const std::pair<QString, QString> answers[] = {
        {"response:Q", "What keeps you here?"},    {"rating:L:1", "Trust in the crew"},
        {"rating:L:3", "Trust in the crew"},       {"rating:L:5", "Trust in the crew"},
        {"rating:L:follow", "Why that rating?"},   {"rating:C:choice", "Role on the boat"},
        {"rating:N:value", "Years at sea"},
    };
    for (const auto& [name, question] : answers) {
        auto* control = named<QWidget>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        const QString heard = face->text(QAccessible::Name) + QLatin1Char('\n') + face->text(QAccessible::Description);
        EXPECT_TRUE(heard.contains(question)) << name.toStdString() << " is heard as " << heard.toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named<QWidget>("rating:L:4"))->text(QAccessible::Name), "4")
        << "the number stays the button's name";
}

// Return on an add button leaves the keyboard on what it added: the new
// question's text, the new item's wording, the new case's first field.
TEST_F(FieldStudioTest, AfterAnAddTheKeyboardIsOnTheNewRecord) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.cases.clear();
    w.activeCaseIndex = -1;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);
    go(OrraFieldScreen::instrument);
    auto press = [&](const QString& text) {
        QAbstractButton* add = button(text);
        if (!add) add = findByText<QAbstractButton>(router.get(), text);
        ASSERT_NE(add, nullptr) << text.toStdString();
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    for (int round = 0; round < 2; ++round) {
        press(QStringLiteral("Add qualitative"));
        EXPECT_EQ(focusedName(), qs("prompt:" + state.fieldWorkspaceStorage().prompts.back().id + ":text"));
        press(QStringLiteral("Add Likert item"));
        EXPECT_EQ(focusedName(), qs("item:" + state.fieldWorkspaceStorage().instrument.back().id + ":label"));
    }
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Trust"));
    EXPECT_EQ(state.fieldWorkspaceStorage().instrument.back().label, "Trust") << "typing goes into the new item";

    go(OrraFieldScreen::cases);
    press(QStringLiteral("+ Add a new case"));
    ASSERT_EQ(state.fieldWorkspaceStorage().cases.size(), 1u);
    EXPECT_EQ(focusedName(), QStringLiteral("caseGroup"));
}

TEST_F(FieldStudioTest, ArtifactsAndIntegrateFigures) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.study.title = "";
    w.instrument = {{"L", "Trust", "likert", "Why?", "Explains", {}}};
    w.cases = {OrraFieldCase::makeDefault("P001"), OrraFieldCase::makeDefault("P002")};
    w.cases[0].ratings["L"] = {"4", "Good team", "", std::nullopt};
    w.cases[1].ratings["L"] = {"5", "", "", std::nullopt};
    w.cases[0].artifacts = {{"A", "Classroom wall", "Photo", "", std::nullopt}, {"B", "Plan", "", "", std::nullopt}};
    w.activeCaseIndex = 0;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);

    go(OrraFieldScreen::artifacts);
    EXPECT_NE(findByText<KitLabel>(router.get(), "Photo: Classroom wall"), nullptr);
    EXPECT_NE(findByText<KitLabel>(router.get(), ": Plan"), nullptr);
    ASSERT_NE(button("Add artifact"), nullptr);
    EXPECT_FALSE(button("Add artifact")->isEnabled());

    go(OrraFieldScreen::integrate);
    EXPECT_NE(findByText<KitLabel>(router.get(), "1 row"), nullptr);
    EXPECT_NE(findByText<KitLabel>(router.get(), " - Field Integration Starters"), nullptr);
    EXPECT_NE(findByText<KitLabel>(router.get(), "2 field cases, 1 linked quant/qual row"), nullptr);
}

// The road a researcher takes: a new field study, its instrument, three
// cases with consent and answers, the package saved and opened again, then
// the hand-off into a new analysis project.
TEST_F(FieldStudioTest, FromANewFieldStudyToAnAnalysisProject) {
    ASSERT_NE(dynamic_cast<OrraStartPage*>(router->currentView()), nullptr);
    openStudio(); // what the start page's "New Field Study" calls
    ASSERT_NE(shell(), nullptr);
    EXPECT_EQ(state.fieldScreen(), OrraFieldScreen::instrument);

    line("Study title")->selectAll();
    typeInto(line("Study title"), "Harbour Crews");
    typeInto(text("Purpose"), "Why crews stay.");
    click(button("Add Likert item"));
    typeInto(text("Item wording"), "Trust in the crew");
    typeInto(text("Linked follow-up prompt (optional)"), "Why?");
    click(button("Add qualitative"));
    typeInto(text("Qualitative question"), "What keeps you here?");
    click(button("Next: Cases →"));
    EXPECT_EQ(state.fieldScreen(), OrraFieldScreen::cases);

    for (int i = 0; i < 3; ++i) {
        if (i == 0) {
            auto* picker = named<QComboBox>("casePicker");
            picker->setCurrentIndex(1);
            emit picker->activated(1);
        } else {
            click(button("+ Add case"));
        }
        QCoreApplication::processEvents();
        typeInto(line("Group / role"), i == 0 ? "Lead" : "Crew");
        go(OrraFieldScreen::consent);
        click(toggle("Agreed to participate"));
        typeInto(line("Participant initials"), QString("P%1").arg(i));
        go(OrraFieldScreen::collect);
        click(named<QPushButton>(QString::fromStdString("rating:" + state.fieldWorkspaceStorage().instrument[0].id + ":") +
                                 QString::number(3 + i)));
        typeInto(text("Linked explanation"), "Good team");
        typeInto(text("Response"), "The people.");
        go(OrraFieldScreen::cases);
    }
    const OrraFieldWorkspace collected = state.fieldWorkspaceStorage();
    ASSERT_EQ(collected.cases.size(), 3u);
    for (const OrraFieldCase& c : collected.cases) EXPECT_TRUE(c.consent.participate) << c.id;
    EXPECT_EQ(collected.linkedJointRowCount(), 3);

    dialogs->saveAnswers = {root() / "harbour"};
    click(button("Save package"));
    ASSERT_TRUE(finishedOpening()); // the package is written on a worker
    EXPECT_EQ(state.fieldStatusMessage(), "Saved package: harbour.vorrafield");
    state.startNewFieldStudy(); // Cancel: the study stays
    dialogs->openAnswers = {root() / "harbour.vorrafield"};
    click(button("Open package"));
    ASSERT_TRUE(finishedOpening());
    EXPECT_TRUE(alerts->choiceRequests.size() == 1u) << "the saved study is replaced without a question";
    EXPECT_EQ(state.fieldStatusMessage(), "Opened package: harbour.vorrafield");
    EXPECT_EQ(state.fieldWorkspaceStorage().cases.size(), 3u);
    EXPECT_EQ(state.fieldWorkspaceStorage().study.title, "Harbour Crews");

    go(OrraFieldScreen::analyze);
    dialogs->saveAnswers = {root() / "harbour-analysis"};
    click(button("Continue to analysis →"));
    ASSERT_TRUE(finishedOpening()); // the dataset is built on a worker
    EXPECT_FALSE(state.isFieldStudioActive());
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::overview);
    EXPECT_EQ(state.dataset().rowCount(), 3u);
    EXPECT_EQ(state.statusMessage(), "Field study linked — 3 cases ready in the Explanatory pipeline.");
    EXPECT_EQ(router->position(), OrraStudioShellView::Position::pipelineShell);
}

// Work no package holds is never replaced without asking: "Open package"
// asks as "New Field Study" does, and "Continue to analysis →" asks before
// the open project's data is replaced.
TEST_F(FieldStudioTest, WorkInProgressIsReplacedOnlyWhenTheUserSaysSo) {
    OrraFieldWorkspace crews = OrraFieldWorkspace::makeDefault(fixedNow());
    crews.study.title = "Harbour Crews";
    crews.instrument = {{"I1", "Trust", "likert", "", "Explains", {}}};
    crews.cases[0].ratings["I1"] = {"4", "", "", std::nullopt};
    VorraFieldArchive::writePackage(crews, root() / "crews.vorrafield");

    openStudio();
    line("Study title")->selectAll();
    typeInto(line("Study title"), "Unsaved study");
    go(OrraFieldScreen::cases);
    dialogs->openAnswers = {root() / "crews.vorrafield", root() / "crews.vorrafield"};
    alerts->choiceAnswers = {ChoiceAnswer::first}; // Continue
    click(button("Open package"));
    ASSERT_TRUE(finishedOpening());
    ASSERT_EQ(alerts->choiceRequests.size(), 1u);
    EXPECT_EQ(alerts->choiceRequests[0].message, "Continue the field study in progress or open crews.vorrafield?");
    EXPECT_EQ(alerts->choiceRequests[0].secondTitle, "Open crews.vorrafield");
    EXPECT_EQ(state.fieldWorkspaceStorage().study.title, "Unsaved study");
    EXPECT_EQ(state.fieldScreen(), OrraFieldScreen::cases);

    alerts->choiceAnswers = {ChoiceAnswer::second}; // Open crews.vorrafield
    click(button("Open package"));
    ASSERT_TRUE(finishedOpening());
    EXPECT_EQ(alerts->choiceRequests.size(), 2u);
    EXPECT_EQ(state.fieldStatusMessage(), "Opened package: crews.vorrafield");
    ASSERT_TRUE(orra::testing::waitUntil([&] { return line("Study title") != nullptr; })); // the instrument screen
    EXPECT_EQ(line("Study title")->text(), "Harbour Crews");

    const std::filesystem::path project = makePackage("Wave");
    vantrel::Files::writeAtomically(root() / "wave.csv", "score\n1\n2\n");
    OrraProjectDatasetStore::save(vantrel::SpreadsheetImporter::importData(root() / "wave.csv"), project);
    state.openProject(project);
    state.setFieldStudioActive(true);
    go(OrraFieldScreen::analyze);
    click(button("Continue to analysis →")); // Cancel
    ASSERT_TRUE(finishedOpening()); // the dataset is built on a worker
    ASSERT_EQ(alerts->requests.size(), 1u);
    EXPECT_EQ(alerts->requests[0].message, "Replace the data of Wave?");
    EXPECT_TRUE(state.isFieldStudioActive());
    EXPECT_EQ(OrraProjectDatasetStore::load(project)->rowCount(), 2u);
    alerts->answers = {true};
    click(button("Continue to analysis →"));
    ASSERT_TRUE(finishedOpening()); // the dataset is built on a worker
    EXPECT_FALSE(state.isFieldStudioActive());
    state.flushAreaWrites();
    EXPECT_EQ(OrraProjectDatasetStore::load(project)->rowCount(), 1u);
}

// Packages written by Python's zipfile (project-model/tests/data/field/
// packages, make-study-packages.py). What the studio leaves out or fails is
// said in red, what it did in green; a numeric answer that is no number is
// marked while typed and kept as typed.
TEST_F(FieldStudioTest, WhatIsLeftOutOrFailsIsSaidInTheColourOfAFailure) {
    const std::filesystem::path packages = orra::testing::modelTestData() / "field" / "packages";
    const auto bannerIs = [&](const char* what) {
        QWidget* box = named<QWidget>("fieldStatusBanner")->parentWidget();
        uitest::settle(*router, QSize(1280, 900));
        const QColor fill = uitest::pixel(uitest::grabAndSave(*box, QString("field-banner-%1").arg(what)), QPoint(3, 3));
        const QColor text = named<KitLabel>("fieldStatusBanner")->palette().color(QPalette::WindowText);
        return std::string(fill.red() > fill.green() && text.red() > text.green() ? "red" : "") +
               (fill.green() > fill.red() && text.green() > text.red() ? "green" : "");
    };
    openStudio();
    go(OrraFieldScreen::cases);
    dialogs->openAnswers = {packages / "python-no-cases.vorrafield"};
    click(button("Open package"));
    ASSERT_TRUE(finishedOpening());
    EXPECT_EQ(state.fieldStatusMessage(), "Opened package: python-no-cases.vorrafield");
    EXPECT_EQ(bannerIs("opened"), "green");
    go(OrraFieldScreen::analyze);
    click(button("Continue to analysis \u2192"));
    ASSERT_TRUE(finishedOpening()); // the dataset is built on a worker
    EXPECT_EQ(state.fieldStatusMessage(), "Add at least one case with data before continuing to analysis.");
    EXPECT_EQ(bannerIs("no-cases"), "red");

    // The artifact's file site-plan.pdf is not in the archive.
    dialogs->openAnswers = {packages / "python-study.vorrafield"};
    alerts->choiceAnswers = {ChoiceAnswer::second};
    click(button("Open package"));
    ASSERT_TRUE(finishedOpening());
    EXPECT_EQ(state.fieldStatusMessage(),
              "Opened package: python-study.vorrafield. 1 media file the study names is missing: site-plan.pdf.");
    EXPECT_EQ(bannerIs("missing-media"), "red");

    state.selectFieldCase(0);
    go(OrraFieldScreen::collect);
    QLineEdit* years = named<QLineEdit>("rating:N1:value");
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->text(), "12");
    EXPECT_FALSE(shown("rating:N1:notANumber"));
    years->selectAll();
    typeInto(years, "abc");
    EXPECT_EQ(findEntry(state.fieldWorkspaceStorage().cases[0].ratings, "N1")->value, "abc"); // kept as typed
    ASSERT_TRUE(shown("rating:N1:notANumber"));
    uitest::settle(*router, QSize(1366, 768));
    for (QWidget* up = years->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(named<QWidget>("rating:N1:notANumber"));
    uitest::grabAndSave(*router, "field-collect-not-a-number");
    years->selectAll();
    typeInto(years, "-2.5e1");
    EXPECT_FALSE(shown("rating:N1:notANumber"));
}

// A package of many media files is read off the window's thread: the click
// returns while the package is still being read, and the window takes the
// events that came before the read's end. A timer tick queued before the
// click is taken while the open is still running (its end is queued behind
// it), so the check holds however loaded the machine is.
TEST_F(FieldStudioTest, TheWindowTakesEventsWhileALargePackageOpens) {
    constexpr std::size_t kMedia = 12000;
    VorraFieldArchive::writePackage(orra::testing::manyMediaFieldStudy(kMedia, 400), root() / "photos.vorrafield");
    openStudio();
    go(OrraFieldScreen::cases);
    dialogs->openAnswers = {root() / "photos.vorrafield"};

    std::optional<bool> tickedWhileOpening;
    QTimer::singleShot(0, router.get(), [&] { tickedWhileOpening = state.isImporting(); });
    click(button("Open package"));
    EXPECT_TRUE(state.isImporting()) << "the click returned only once the package was read";
    ASSERT_TRUE(orra::testing::waitUntil([&] { return tickedWhileOpening.has_value(); }));
    EXPECT_TRUE(*tickedWhileOpening) << "the window took no event until the package was read";
    ASSERT_TRUE(finishedOpening());
    EXPECT_EQ(state.fieldWorkspaceStorage().mediaFiles.size(), kMedia);
    EXPECT_EQ(state.fieldStatusMessage(), "Opened package: photos.vorrafield");
}

TEST_F(FieldStudioTest, EveryScreenLightAndDark) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.study.title = "Harbour Crews";
    w.instrument = {{"L", "Trust in the crew", "likert", "Why?", "Explains", {}},
                    {"C", "Role", "choice", "", "Expands", {"Lead", "Crew"}}};
    w.prompts = {{"Q", "What keeps you here?", "Expands"}};
    w.cases[0].ratings["L"] = {"4", "Good team", "", std::nullopt};
    w.cases[0].artifacts = {{"A", "Harbour map", "Photo", "", std::nullopt}};
    w.activeCaseIndex = 0;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        for (OrraFieldScreen screen : vantrel::allCases<OrraFieldScreen>()) {
            go(screen);
            uitest::settle(*router, QSize(1280, 900));
            const QImage image = uitest::grabAndSave(
                *router, QString("field-%1-%2").arg(QString::fromUtf8(rawValue(screen).data()), dark ? "dark" : "light"));
            // The content area is drawn, not left blank.
            EXPECT_FALSE(image.isNull());
            EXPECT_NE(shell()->content(), nullptr);
        }
    }
}

// The whole studio by keyboard: Tab enters the screen list at the screen in
// view (the study button before it), the arrows walk the list without
// opening, Return and Space open; the study button leads back to the
// instrument. On each screen Tab reaches every control it shows.
TEST_F(FieldStudioTest, EveryScreenIsReachedAndWorkedFromTheKeyboard) {
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(fixedNow());
    w.instrument = {{"L", "Trust in the crew", "likert", "Why?", "Explains", {}},
                    {"C", "Role", "choice", "", "Expands", {"Lead", "Crew"}}};
    w.prompts = {{"Q", "What keeps you here?", "Expands"}};
    w.activeCaseIndex = 0;
    state.setFieldWorkspaceStorage(w);
    openStudio(false);
    state.setFieldScreen(OrraFieldScreen::instrument);
    QCoreApplication::processEvents();
    auto focused = [] { return QApplication::focusWidget(); };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused() ? focused() : router.get(), key, modifiers);
        QCoreApplication::processEvents();
    };
    auto row = [&](OrraFieldScreen screen) {
        return named<QAbstractButton>(QString("fieldScreen:") + QString::fromUtf8(rawValue(screen).data()));
    };

    if (focused()) focused()->clearFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), named<QWidget>("studyButton")) << "Tab starts at the study button, not "
                                                         << (focused() ? focused()->metaObject()->className() : "")
                                                         << " " << (focused() ? focused()->objectName().toStdString() : "");
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), row(OrraFieldScreen::instrument)) << "then the screen in view";
    // Down to each next screen, opened by Return and Space in turn.
    const auto screens = vantrel::allCases<OrraFieldScreen>();
    for (std::size_t i = 1; i < screens.size(); ++i) {
        SCOPED_TRACE(rawValue(screens[i]).data());
        press(Qt::Key_Down);
        ASSERT_EQ(focused(), row(screens[i]));
        EXPECT_EQ(state.fieldScreen(), screens[i - 1]) << "walking opens nothing";
        press(i % 2 ? Qt::Key_Return : Qt::Key_Space);
        EXPECT_EQ(state.fieldScreen(), screens[i]);
        EXPECT_TRUE(row(screens[i])->isChecked());
    }
    // Back to the instrument by the list and by the study button; Tab re-enters at the screen in view.
    press(Qt::Key_Home);
    press(Qt::Key_Return);
    EXPECT_EQ(state.fieldScreen(), OrraFieldScreen::instrument);
    state.setFieldScreen(OrraFieldScreen::cases);
    QCoreApplication::processEvents();
    row(OrraFieldScreen::cases)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Backtab);
    ASSERT_EQ(focused(), named<QWidget>("studyButton"));
    press(Qt::Key_Return);
    EXPECT_EQ(state.fieldScreen(), OrraFieldScreen::instrument);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), row(OrraFieldScreen::instrument));

    // Every control each screen shows is a Tab stop; the other screens' rows are reached by the arrows.
    for (OrraFieldScreen screen : screens) {
        SCOPED_TRACE(rawValue(screen).data());
        go(screen);
        if (focused()) focused()->clearFocus();
        const std::vector<QWidget*> stops = uitest::tabWalk(*router);
        int controls = 0;
        for (QWidget* control : router->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                                   qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QComboBox*>(control);
            if (!isControl || !control->isVisibleTo(router.get()) || !control->isEnabled()) continue;
            if (control->objectName().startsWith("fieldScreen:") && control != row(screen)) continue;
            ++controls;
            EXPECT_NE(std::find(stops.begin(), stops.end(), control), stops.end())
                << control->metaObject()->className() << " " << control->objectName().toStdString() << " "
                << control->accessibleName().toStdString();
        }
        EXPECT_GE(controls, 5);
    }
}

// Run by hand (--gtest_also_run_disabled_tests): a keystroke in the field
// notes of a large study, from the key to the repainted screen, without and
// with 200 MB of media.
TEST_F(FieldStudioTest, DISABLED_MeasureKeystrokeOnLargeStudy) {
    for (const bool withMedia : {false, true}) {
        OrraFieldWorkspace study = orra::testing::largeFieldStudy(withMedia);
        study.activeCaseIndex = 0;
        state.setFieldWorkspaceStorage(std::move(study));
        openStudio(false);
        go(OrraFieldScreen::fieldNotes);
        auto* note = named<QPlainTextEdit>("fieldNote");
        ASSERT_NE(note, nullptr);
        note->setFocus();
        note->moveCursor(QTextCursor::End);
        QElapsedTimer timer;
        qint64 worst = 0;
        qint64 total = 0;
        const QString typed = QStringLiteral("harbour");
        for (const QChar key : typed) {
            timer.restart();
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
            QCoreApplication::processEvents();
            router->repaint();
            const qint64 elapsed = timer.elapsed();
            worst = std::max(worst, elapsed);
            total += elapsed;
        }
        std::printf("[ measure  ] field note keystroke, 300 cases x 40 items%s: mean %lld ms, worst %lld ms over %lld keys\n",
                    withMedia ? ", 200 MB of media" : "", static_cast<long long>(total / typed.size()),
                    static_cast<long long>(worst), static_cast<long long>(typed.size()));
        EXPECT_TRUE(state.fieldWorkspaceStorage().cases[0].fieldNote.ends_with("harbour"));
    }
}

} // namespace
}  // namespace field_studio_screen_tests
} // namespace orra::apptest
