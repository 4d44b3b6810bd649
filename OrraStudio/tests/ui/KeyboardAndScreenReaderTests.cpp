// The pipeline's navigation and the kit's controls without a mouse or a
// screen: every control shows where the keyboard is, in both appearances; a
// screen reader hears each control's visible label ("&" as written) and
// whether it is the current or applied one.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodingView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/app/report/OrraReportControls.hpp"
#include "OrraStudio/app/report/OrraReportView.hpp"
#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"
#include "OrraStudio/app/shell/OrraPipelineInspector.hpp"
#include "OrraStudio/app/start/OrraStartPage.hpp"
#include "OrraStudio/app/start/StartPageComponents.hpp"
#include "OrraStudio/app/start/StartPageModel.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioComponents.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QTableView>

#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace keyboard_and_screen_reader_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}
// What a failure names: the kind of control and what it shows.
std::string typeName(const QWidget* widget) { return uitest::typeName(*widget); }
std::string describe(QWidget* widget) {
    QString text = accessibleName(widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && text.isEmpty()) text = button->text();
    return typeName(widget) + " \"" + widget->objectName().toStdString() + "\" \"" + text.left(40).toStdString() + "\"";
}
bool accessibleChecked(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face && face->state().checked;
}

class NavigationKeysTest : public PipelineWindowTest {
protected:
    void SetUp() override {
        const auto csv = root() / "answers.csv";
        std::ofstream(csv, std::ios::binary) << "id,score,comment\n1,4,Kind staff\n2,2,Too slow\n";
        state.openProject(makePackage("Study"));
        state.importData(csv);
        state.applyStudyDesign(OrraStudyDesign::convergent);
        state.goToPipelineStep(OrraPipelineStepID::dataMap);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
        settle();
    }
    OrraStudioPipelineShellView* shell() const { return window.findChild<OrraStudioPipelineShellView*>(); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    void press(Qt::Key key) {
        QTest::keyClick(focused(), key);
        settle();
    }
};

// Each chip, row and segment is named by its label as written and checked
// exactly while it is the current one.
TEST_F(NavigationKeysTest, NavigationExposesItsLabelsAndTheCurrentStepAndDesign) {
    state.goToPipelineStep(OrraPipelineStepID::codebookEvidence);
    settle();
    int named = 0;
    for (auto* chip : shell()->stepperBar()->chips()) {
        EXPECT_EQ(accessibleName(chip), qs(chip->step().label));
        EXPECT_EQ(accessibleChecked(chip), chip->step().id == OrraPipelineStepID::codebookEvidence) << chip->step().label;
        named += accessibleName(chip) == QStringLiteral("Codebook & Evidence");
    }
    EXPECT_EQ(named, 1) << "the \"&\" is kept as text";
    for (auto* row : shell()->sidebar()->rows()) {
        EXPECT_EQ(accessibleName(row), qs(row->step().label));
        EXPECT_EQ(accessibleChecked(row), row->step().id == OrraPipelineStepID::codebookEvidence) << row->step().label;
    }
    for (auto* segment : shell()->sidebar()->segments()) {
        EXPECT_EQ(accessibleName(segment), qs(shortLabel(segment->design())));
        EXPECT_EQ(accessibleChecked(segment), segment->design() == OrraStudyDesign::convergent);
    }
    // A click goes to the step; the checked mark follows the state, never the click alone.
    OrraPipelineStepChip* active = shell()->stepperBar()->chips()[3];
    QTest::mouseClick(active, Qt::LeftButton);
    settle();
    EXPECT_TRUE(accessibleChecked(shell()->stepperBar()->chips()[3]));
}

// The footer's buttons, named after the steps around this one, read their
// labels as written: "Codebook & Evidence" keeps its "&" for a screen
// reader, and Alt with the letter after it presses nothing.
TEST_F(NavigationKeysTest, StepButtonsAreNamedByTheirStepAsWritten) {
    const auto steps = OrraPipelineBuilder::steps(OrraStudyDesign::convergent);
    const auto at = std::find_if(steps.begin(), steps.end(),
                                 [](const auto& step) { return step.id == OrraPipelineStepID::codebookEvidence; });
    ASSERT_TRUE(at != steps.end() && at != steps.begin() && at + 1 != steps.end());
    struct Case {
        OrraPipelineStepID step;
        StudioButton* (OrraPipelineFooter::*button)() const;
    };
    for (const Case& c : {Case{(at + 1)->id, &OrraPipelineFooter::backButton}, Case{(at - 1)->id, &OrraPipelineFooter::nextButton}}) {
        state.goToPipelineStep(c.step);
        settle();
        StudioButton* button = (shell()->footer()->*c.button)();
        EXPECT_EQ(button->text(), QStringLiteral("Codebook & Evidence"));
        EXPECT_EQ(accessibleName(button), QStringLiteral("Codebook & Evidence"));
        QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
        settle();
        EXPECT_EQ(state.activePipelineStepID(), c.step) << "Alt+Space moves nothing";
    }
}

// Return presses the focused button as Space does: the start page's mode
// buttons and a recent project's row, and the coding screen's code chips.
TEST_F(NavigationKeysTest, ReturnPressesTheFocusedButtonAsSpaceDoes) {
    state.goToPipelineStep(OrraPipelineStepID::start);
    settle();
    auto* page = dynamic_cast<OrraStartPage*>(window.findChild<QWidget*>(QStringLiteral("OrraStartPage")));
    ASSERT_NE(page, nullptr);
    for (OrraStartMode mode : {OrraStartMode::newProject, OrraStartMode::open, OrraStartMode::importData,
                               OrraStartMode::field, OrraStartMode::home}) {
        SCOPED_TRACE(rawValue(mode).data());
        auto* button = window.findChild<QAbstractButton*>(QStringLiteral("startMode_") + qs(rawValue(mode)));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        EXPECT_EQ(page->mode(), mode);
    }
    auto* recent = window.findChild<QAbstractButton*>(QStringLiteral("startRecentRow"));
    ASSERT_NE(recent, nullptr) << "the open project is a recent one";
    recent->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(page->mode(), OrraStartMode::recent);

    state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
    state.addCode("Kind staff", "");
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    state.setSelection(OrraStudioScreen::qualCoding);
    settle();
    auto* coding = screen<OrraQualCodingView>();
    ASSERT_NE(coding, nullptr);
    ASSERT_EQ(coding->chips().size(), 1u);
    coding->chips().front()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(coding->chips().size(), 1u);
    EXPECT_TRUE(coding->chips().front()->isChecked()) << "the code is applied to the answer";
    coding->chips().front()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Enter);
    EXPECT_FALSE(coding->chips().front()->isChecked()) << "and removed again";
}

// The fields, pickers and steppers of the kit and the screens: named by the
// label they show, the applied code chip checked.
TEST_F(NavigationKeysTest, FieldsPickersStepperButtonsAndCodeChipsHaveNamesAndStates) {
    auto* map = screen<OrraDataMapScreen>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(accessibleName(map->searchField()), QStringLiteral("Search variables"));

    GrowingTextField notes(QStringLiteral("Definition (optional)"), 2, 4);
    EXPECT_EQ(accessibleName(&notes), QStringLiteral("Definition (optional)"));
    std::unique_ptr<QLineEdit> name(makeLineField(QStringLiteral("New code name")));
    EXPECT_EQ(accessibleName(name.get()), QStringLiteral("New code name"));

    OrraStepper stepper(1, 5, [](std::int64_t value) { return QStringLiteral("Quotes per theme: %1").arg(value); });
    stepper.setValue(3);
    EXPECT_EQ(accessibleName(stepper.decrementButton()), QStringLiteral("\u2212 Quotes per theme: 3"));
    EXPECT_EQ(accessibleName(stepper.incrementButton()), QStringLiteral("+ Quotes per theme: 3"));

    qual::CodeChip chip(QStringLiteral("Trust & safety"));
    EXPECT_EQ(accessibleName(&chip), QStringLiteral("Trust & safety"));
    chip.setName(QStringLiteral("R&D"));
    EXPECT_EQ(accessibleName(&chip), QStringLiteral("R&D"));
    EXPECT_FALSE(accessibleChecked(&chip));
    chip.setApplied(true);
    EXPECT_TRUE(accessibleChecked(&chip));
    chip.click();
    EXPECT_TRUE(accessibleChecked(&chip)) << "applied is the screen's to say, not the click's";
}

// Every picker on every screen is named by what it is for, with its choice
// as the value; a Data Map row's strand picker says which variable it sets.
TEST_F(NavigationKeysTest, PickersAreNamedByTheirLabelWithTheChoiceAsTheValue) {
    std::set<QString> heard;
    for (OrraStudioScreen screen : vantrel::allCases<OrraStudioScreen>()) {
        SCOPED_TRACE(std::string(rawValue(screen)));
        state.setSelection(screen);
        settle();
        for (QComboBox* picker : window.findChildren<QComboBox*>()) {
            if (!picker->isVisibleTo(&window)) continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker);
            ASSERT_NE(face, nullptr);
            const QString name = face->text(QAccessible::Name);
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(face->role(), QAccessible::ComboBox);
            EXPECT_EQ(face->text(QAccessible::Value), picker->currentText());
            EXPECT_EQ(face->text(QAccessible::Description), picker->currentText()) << "what Orca reads as the choice";
            EXPECT_FALSE(name.isEmpty());
            EXPECT_NE(name, picker->currentText()) << "named by its choice";
            heard.insert(name + QStringLiteral(" = ") + picker->currentText());
        }
    }
    for (const char* expected : {"Filter = All strands", "Field = comment"})
        EXPECT_EQ(heard.count(QString::fromUtf8(expected)), 1u) << expected;

    // The row's picker, opened from the keyboard; opening and closing it is
    // the accessible action.
    state.setSelection(OrraStudioScreen::variableRoles);
    settle();
    auto* map = screen<OrraDataMapScreen>();
    ASSERT_NE(map, nullptr);
    map->table()->setFocus(Qt::TabFocusReason);
    map->table()->setCurrentIndex(map->model()->index(1, OrraVariableRolesModel::strandColumn));
    QTest::keyClick(map->table(), Qt::Key_F2);
    auto* picker = qobject_cast<QComboBox*>(map->table()->indexWidget(map->table()->currentIndex()));
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Strand of score"));
    EXPECT_EQ(face->text(QAccessible::Value), picker->currentText());
    EXPECT_TRUE(face->state().expanded);
    EXPECT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->object(), picker->view());
    face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_FALSE(face->state().expanded);
}

// Tab from Report reaches the active step's chip, the arrows move along the
// bar and Return goes to the chip's step; Tab on reaches the selected design,
// then the active step's row of the workflow list, where Down and Space go to
// the next step.
TEST_F(NavigationKeysTest, TabEntersEachGroupAtItsCurrentItemAndTheArrowsWalkIt) {
    shell()->reportButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    auto* chip = dynamic_cast<OrraPipelineStepChip*>(focused());
    ASSERT_NE(chip, nullptr) << "Tab reaches the step bar";
    EXPECT_EQ(chip->step().id, OrraPipelineStepID::dataMap);
    press(Qt::Key_Right);
    chip = dynamic_cast<OrraPipelineStepChip*>(focused());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->step().id, OrraPipelineStepID::dataQuality);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataMap) << "moving along goes nowhere";
    press(Qt::Key_Return);
    EXPECT_EQ(state.activePipelineStepID(), OrraPipelineStepID::dataQuality);

    press(Qt::Key_Tab);
    auto* segment = dynamic_cast<OrraDesignSegment*>(focused());
    ASSERT_NE(segment, nullptr) << "Tab leaves the bar for the design switcher";
    EXPECT_EQ(segment->design(), OrraStudyDesign::convergent);
    press(Qt::Key_Tab);
    auto* row = dynamic_cast<OrraPipelineSidebarRow*>(focused());
    ASSERT_NE(row, nullptr) << "Tab leaves the switcher for the workflow list";
    EXPECT_EQ(row->step().id, OrraPipelineStepID::dataQuality);
    press(Qt::Key_Down);
    row = dynamic_cast<OrraPipelineSidebarRow*>(focused());
    ASSERT_NE(row, nullptr);
    const OrraPipelineStepID next = row->step().id;
    EXPECT_NE(next, OrraPipelineStepID::dataQuality);
    press(Qt::Key_Space);
    EXPECT_EQ(state.activePipelineStepID(), next);
}

// The Data Map of the example survey in the window: after every move of the
// current cell the row lies in the page's view, above the footer, so the
// picker F2 opens shows at its row, over no other; the table is named after
// the screen's heading.
class DataMapKeysTest : public PipelineWindowTest {
protected:
    void SetUp() override {
        state.openProject(makePackage("Wellbeing Study"));
        state.importData(orra::testing::sourceRoot() / "examples" / "wellbeing-survey.csv");
        state.goToPipelineStep(OrraPipelineStepID::dataMap);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orra::testing::kWaitLimitMilliseconds));
        settle();
    }
};

TEST_F(DataMapKeysTest, TheCurrentRowStaysInViewAndItsPickerOpensAtIt) {
    auto* map = screen<OrraDataMapScreen>();
    ASSERT_NE(map, nullptr);
    QTableView* table = map->table();
    EXPECT_EQ(accessibleName(table), QStringLiteral("Variable Roles"));
    QScrollArea* page = nullptr;
    for (QWidget* holder = table->parentWidget(); holder && !page; holder = holder->parentWidget())
        page = qobject_cast<QScrollArea*>(holder);
    ASSERT_NE(page, nullptr);
    auto shown = [&](const QWidget* widget, const QRect& rect) {
        return page->viewport()->rect().contains(QRect(widget->mapTo(page->viewport(), rect.topLeft()), rect.size()));
    };
    auto current = [&] { return table->visualRect(table->currentIndex()); };
    const int rows = map->model()->rowCount();
    ASSERT_EQ(rows, 13);

    table->setFocus(Qt::TabFocusReason);
    for (int move = 0; move < rows - 1; ++move) {
        QTest::keyClick(table, Qt::Key_Down);
        SCOPED_TRACE(table->currentIndex().row());
        EXPECT_TRUE(shown(table->viewport(), current()) && table->viewport()->rect().contains(current()));
    }
    QTest::keyClick(table, Qt::Key_F2);
    auto* picker = qobject_cast<QComboBox*>(table->indexWidget(table->currentIndex()));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->view()->isVisible());
    EXPECT_TRUE(shown(picker, picker->rect())) << "the picker shows at its row";
    const QRect list = picker->view()->window()->geometry();
    EXPECT_TRUE(list.intersects(QRect(picker->mapToGlobal(QPoint(0, -2)), picker->size() + QSize(0, 4))))
        << "its list opens at the picker";
    QTest::keyClick(picker->view(), Qt::Key_Escape);
    settle();
    for (int move = 0; move < rows - 1; ++move) {
        QTest::keyClick(table, Qt::Key_Up);
        SCOPED_TRACE(table->currentIndex().row());
        EXPECT_TRUE(shown(table->viewport(), current()) && table->viewport()->rect().contains(current()));
    }
}

// The controls repeated on every row of a list are told apart by what they
// act on: on each screen, the keyboard's controls of one kind and one name
// ("Delete", "Save", "Notes (optional)", "Save item", a code toggle) carry
// descriptions that differ from row to row, each naming its record.
TEST_F(NavigationKeysTest, RepeatedControlsAreDescribedByWhatTheyActOn) {
    state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
    for (const char* code : {"Kind staff", "Waiting", "Parking", "Cost"}) state.addCode(code, "");
    for (const char* finding : {"Staff are kind", "Waits are long"}) state.addMemberCheck(finding);
    for (const char* theme : {"Care", "Access"}) state.addTheme(theme, "");
    for (const char* note : {"Scores and comments agree", "Cost differs"}) state.addConvergenceNote(note);
    auto description = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Description) : QString();
    };
    for (OrraStudioScreen screen : {OrraStudioScreen::qualCodebook, OrraStudioScreen::qualTrustworthiness,
                                    OrraStudioScreen::qualThemes, OrraStudioScreen::integrationRigor,
                                    OrraStudioScreen::integrationConvergence}) {
        SCOPED_TRACE(rawValue(screen));
        state.setSelection(screen);
        settle();
        QWidget* view = shell();
        // The member checks are a section of their own.
        if (auto* section = uitest::findByText<QAbstractButton>(view, QStringLiteral("Member checking"))) {
            section->click();
            settle();
        }
        std::map<std::string, std::vector<QWidget*>> byName;
        for (QWidget* control : view->findChildren<QWidget*>()) {
            // The screen's page (the shell's own footer and sidebar are not the screen's rows); a
            // section the screen keeps hidden counts too.
            bool onPage = false;
            for (QWidget* holder = control->parentWidget(); holder && !onPage; holder = holder->parentWidget())
                onPage = qobject_cast<QScrollArea*>(holder) && holder->objectName().isEmpty() &&
                         !qobject_cast<OrraStudioPipelineShellView*>(holder);
            if (!(control->focusPolicy() & Qt::TabFocus) || !onPage) continue;
            QString name = accessibleName(control);
            if (auto* button = qobject_cast<QAbstractButton*>(control); button && name.isEmpty()) name = button->text();
            if (name.isEmpty()) continue;
            byName[typeName(control) + " " + name.toStdString()].push_back(control);
        }
        int repeated = 0;
        for (const auto& [name, controls] : byName) {
            if (controls.size() < 2) continue;
            ++repeated;
            std::set<QString> descriptions;
            for (QWidget* control : controls) {
                EXPECT_FALSE(description(control).isEmpty()) << name;
                descriptions.insert(description(control));
            }
            EXPECT_EQ(descriptions.size(), controls.size()) << name << " is told apart by its description";
        }
        EXPECT_GT(repeated, 0) << "the screen repeats no control";
    }
    // The codebook's Delete, which removes the code and all its codings at once, names its code.
    state.setSelection(OrraStudioScreen::qualCodebook);
    settle();
    std::set<QString> deletes;
    for (auto* button : shell()->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Delete") && button->isVisibleTo(shell())) deletes.insert(description(button));
    EXPECT_EQ(deletes, (std::set<QString>{QString::fromUtf8("Code \u201CKind staff\u201D"), QString::fromUtf8("Code \u201CWaiting\u201D"),
                                         QString::fromUtf8("Code \u201CParking\u201D"), QString::fromUtf8("Code \u201CCost\u201D")}));
}

// A page that scrolls is a Tab stop (the arrows scroll it), named by its
// heading for a screen reader.
TEST_F(NavigationKeysTest, AScrollingPageIsNamedByItsHeading) {
    state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
    for (int i = 0; i < 14; ++i) state.addCode("Code " + std::to_string(i + 1), "A definition long enough to take a line.");
    state.setSelection(OrraStudioScreen::qualCodebook);
    settle();
    int pages = 0;
    uitest::tabWalk(window, [&](QWidget* stop) {
        if (!qobject_cast<QAbstractScrollArea*>(stop)) return;
        ++pages;
        EXPECT_FALSE(accessibleName(stop).isEmpty()) << describe(stop);
        const auto children = stop->findChildren<QWidget*>();
        if (std::any_of(children.begin(), children.end(), [](QWidget* w) { return dynamic_cast<WorkspaceHeader*>(w); }))
            EXPECT_EQ(accessibleName(stop), QStringLiteral("Codebook"));
    });
    EXPECT_GT(pages, 0) << "the codebook's page does not scroll at this size";
}

// A page whose heading follows the active step is named after it while it
// shows: results to explain opened under the Data Map, then its own step,
// which keeps the screen and retitles it.
TEST_F(NavigationKeysTest, APageIsNamedAfterTheHeadingItShowsNow) {
    state.applyStudyDesign(OrraStudyDesign::explanatory);
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    state.setSelection(OrraStudioScreen::identifyResults);
    settle();
    QWidget* screen = shell()->contentView();
    auto* page = screen->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(accessibleName(page), QStringLiteral("Data Map"));
    state.goToPipelineStep(OrraPipelineStepID::identifyResultsToExplain);
    settle();
    ASSERT_EQ(shell()->contentView(), screen) << "the same screen";
    EXPECT_EQ(accessibleName(page), QStringLiteral("Identify Results to Explain"));
}

// A name or description built from a user's text carries no raw control
// character (a screen reader would speak a BEL, a braille display take an
// escape sequence): codes named with a BEL, a colour and a title sequence
// describe their rows' controls without them, in the tree and in the focus
// event.
TEST_F(NavigationKeysTest, DescriptionsFromAUsersTextCarryNoControlCharacters) {
    state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
    state.addCode("Kind\x07 staff \x1B[31mred", "");
    state.addCode("Wait\x1B]0;title\x07ing", "");
    state.setSelection(OrraStudioScreen::qualCodebook);
    settle();
    const auto hasControl = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    for (QWidget* control : shell()->findChildren<QWidget*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        if (!face) continue;
        EXPECT_FALSE(hasControl(face->text(QAccessible::Name))) << describe(control);
        EXPECT_FALSE(hasControl(face->text(QAccessible::Description))) << describe(control);
    }
    uitest::FocusEvents events;
    std::set<QString> deletes;
    for (auto* button : shell()->findChildren<QAbstractButton*>()) {
        if (button->text() != QStringLiteral("Delete") || !button->isVisibleTo(shell())) continue;
        events.clear();
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_FALSE(events.nodes().empty());
        deletes.insert(events.nodes().back().description);
    }
    EXPECT_EQ(deletes, (std::set<QString>{QString::fromUtf8("Code \u201CKind staff red\u201D"),
                                         QString::fromUtf8("Code \u201CWaiting\u201D")}));
}

// The Workflow list on a 768-pixel screen: the step the arrows, Home or End
// move the keyboard to is scrolled into view.
TEST_F(NavigationKeysTest, TheWorkflowListShowsTheStepTheKeyboardMovesTo) {
    windowSize = {1366, 768};
    settle();
    const auto& rows = shell()->sidebar()->rows();
    ASSERT_GT(rows.size(), 2u);
    QScrollArea* list = nullptr;
    for (QWidget* holder = rows.front()->parentWidget(); holder && !list; holder = holder->parentWidget())
        list = qobject_cast<QScrollArea*>(holder);
    ASSERT_NE(list, nullptr);
    const auto inView = [&](QWidget* row) {
        return list->viewport()->rect().contains(QRect(row->mapTo(list->viewport(), QPoint(0, 0)), row->size()));
    };
    ASSERT_FALSE(std::all_of(rows.begin(), rows.end(), inView)) << "the list does not scroll at this size";
    rows.front()->setFocus(Qt::TabFocusReason);
    settle();
    press(Qt::Key_End);
    EXPECT_EQ(focused(), rows.back());
    EXPECT_TRUE(inView(rows.back())) << "End";
    press(Qt::Key_Home);
    EXPECT_EQ(focused(), rows.front());
    EXPECT_TRUE(inView(rows.front())) << "Home";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        press(Qt::Key_Down);
        ASSERT_EQ(focused(), rows[i]);
        EXPECT_TRUE(inView(rows[i])) << "Down to " << rows[i]->step().label;
    }
}

// Every control that takes the keyboard, found by walking a window with Tab
// in both appearances: focus shows around each at least 3:1 against what
// surrounds it, Tab never stays in one control, and never stops on one that
// cannot be seen. Failures name the control and keep a grab of it.
struct FocusWalk {
    std::vector<std::string> problems;
    std::set<std::string> kinds;
    int controls = 0;

    void operator()(QWidget& top, const QString& where) {
        for (bool dark : {false, true}) {
            uitest::AppearanceGuard appearance(dark);
            std::vector<QPointer<QWidget>> measured;
            if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
            QCoreApplication::processEvents();
            QString trap;
            const std::string place = where.toStdString() + (dark ? " dark: " : " light: ");
            uitest::tabWalk(
                top,
                [&](QWidget* stop) {
                    if (std::any_of(measured.begin(), measured.end(), [&](const auto& seen) { return seen == stop; }))
                        return;
                    measured.emplace_back(stop);
                    kinds.insert(typeName(stop));
                    ++controls;
                    measure(top, *stop, place + describe(stop));
                },
                &trap);
            if (!trap.isEmpty()) problems.push_back(place + "Tab stays in " + trap.toStdString());
        }
    }

    // Grabs the control and what surrounds it focused and unfocused.
    void measure(QWidget& top, QWidget& stop, const std::string& what) {
        const QRect visible = uitest::shownRect(stop, top);
        if (visible.isEmpty()) return problems.push_back(what + " takes Tab unseen");
        const QRect area = visible.adjusted(-6, -6, 6, 6) & top.rect();
        const QImage focused = top.grab(area).toImage();
        stop.clearFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = top.grab(area).toImage();
        stop.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const uitest::FocusLook look = uitest::measureFocus(unfocused, focused, visible.translated(-area.topLeft()));
        if (look.isVisible()) return;
        problems.push_back(what + ": " + std::to_string(look.strongPixels) + " pixels at 3:1 of " +
                           std::to_string(look.perimeter) + ", none along \"" + look.sidesMissing + "\", " +
                           std::to_string(look.againstSurroundings).substr(0, 4) + ":1 against its surroundings, #" +
                           std::to_string(problems.size() + 1));
        focused.save(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/screenshots/focus-failed-%1.png").arg(problems.size()));
    }

    void report() const {
        for (const std::string& problem : problems) ADD_FAILURE() << problem;
    }
};

// The start page in each of its modes, every screen of the pipeline, and the
// field studio's eight screens.
TEST_F(NavigationKeysTest, FocusShowsAtLeastThreeToOneOnEveryControlOfEveryScreen) {
    state.setStrand(OrraVariableStrand::qualText, variableID(state, "comment"));
    state.addCode("Kind staff", "");
    FocusWalk walk;

    const auto walkWindow = [&](const QString& where) { walk(window, where); };
    forEachStartMode(walkWindow);
    state.goToPipelineStep(OrraPipelineStepID::dataMap);
    forEachShellScreen(walkWindow);
    forEachFieldScreen(walkWindow);

    walk.report();
    EXPECT_GT(walk.controls, 100);
    // Among them the navigation's painted controls, whose rings showed before.
    for (const char* kind : {"orra::OrraPipelineStepChip", "orra::OrraPipelineSidebarRow", "orra::OrraDesignSegment",
                             "orra::startpage::SidebarButton", "orra::qual::CodeChip", "orra::StudioButton"})
        EXPECT_EQ(walk.kinds.count(kind), 1u) << kind;
}

// The agreement at the first start: its text, its two links and its buttons,
// and no Tab stop on the page around them, which does nothing of its own.
class AgreementFocusTest : public AppTest {
protected:
    std::unique_ptr<OrraStudioApp> app = launch();
};

TEST_F(AgreementFocusTest, FocusShowsAtLeastThreeToOneOnTheAgreement) {
    OrraStudioWindow& window = app->window();
    ASSERT_TRUE(uitest::showActive(window, {1320, 860}));
    FocusWalk walk;
    walk(window, QStringLiteral("agreement"));
    walk.report();
    EXPECT_EQ(walk.controls, 2 * 5) << "the scrolling text, two links, Quit and I Agree; not the page itself";
}

} // namespace
} // namespace keyboard_and_screen_reader_tests
