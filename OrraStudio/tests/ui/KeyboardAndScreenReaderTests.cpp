// The pipeline's navigation and the kit's controls without a mouse or a
// screen: every control shows where the keyboard is, in both appearances; a
// screen reader hears each control's visible label ("&" as written) and
// whether it is the current or applied one.

#include "PipelineWindowTestSupport.hpp"

#include "OrraStudio/app/qual/QualScreenParts.hpp"
#include "OrraStudio/app/report/OrraReportControls.hpp"
#include "OrraStudio/app/report/OrraReportView.hpp"
#include "OrraStudio/app/setup/OrraDataMapScreen.hpp"
#include "OrraStudio/app/setup/OrraVariableRolesModel.hpp"
#include "OrraStudio/app/start/StartPageComponents.hpp"

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/LineField.hpp"
#include "testing/Waiting.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>

#include <fstream>
#include <set>

namespace keyboard_and_screen_reader_tests {
namespace {

using namespace orra;
using namespace orra::apptest;

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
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

// Focus shows: a start page mode button, a step chip, a sidebar row and a
// design segment each draw differently once they hold the keyboard, in both
// appearances.
TEST_F(NavigationKeysTest, EveryNavigationControlShowsItsFocus) {
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        std::vector<QWidget*> controls = {shell()->stepperBar()->chips()[2], shell()->sidebar()->rows()[1],
                                          shell()->sidebar()->segments()[0]};
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->metaObject()->className());
            shell()->saveButton()->setFocus(Qt::TabFocusReason);
            const QImage before = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            const QImage after = uitest::grabAndSave(*control, QStringLiteral("focus-%1-%2")
                                                                   .arg(QString::fromUtf8(control->metaObject()->className()))
                                                                   .arg(dark ? "dark" : "light"));
            EXPECT_NE(before, after) << "the focus draws";
        }
    }
    // The start page: its mode buttons.
    state.goToPipelineStep(OrraPipelineStepID::start);
    settle();
    QWidget* mode = window.findChild<QWidget*>(QStringLiteral("startMode_open"));
    ASSERT_NE(mode, nullptr);
    for (bool dark : {false, true}) {
        uitest::AppearanceGuard appearance(dark);
        for (QWidget* control : {mode}) {
            window.setFocus();
            const QImage before = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            EXPECT_NE(before, control->grab().toImage()) << control->metaObject()->className();
        }
    }
}

} // namespace
} // namespace keyboard_and_screen_reader_tests
