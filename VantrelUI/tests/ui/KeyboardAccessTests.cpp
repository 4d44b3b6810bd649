// The kit's keyboard conventions on plain widgets: Return and Enter press
// every kind of focused button as Space does; a control its layout squeezes
// below its least size, and a scroll area with nothing to scroll, leave the
// Tab chain and come back once whole or scrollable; a picker, spin box or
// slider takes the wheel only with the keyboard on it, and the page around
// it scrolls otherwise.

#include "VantrelUI/kit/StudioButtons.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <vector>
#include <memory>

namespace orra {
namespace keyboard_access_tests {

namespace {

// A button that draws itself, as the screens' chips and rows do.
class PaintedButton : public QAbstractButton {
public:
    explicit PaintedButton(bool checkable) {
        setCheckable(checkable);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(80, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

struct Window {
    QWidget top;
    QVBoxLayout* column = new QVBoxLayout(&top);
    Window() {
        top.resize(300, 300);
        top.show();
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top, orra::testing::kWaitLimitMilliseconds));
    }
    std::vector<QWidget*> stops() {
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        return uitest::tabWalk(top);
    }
};

TEST(KeyboardAccess, ReturnAndEnterPressEveryKindOfFocusedButtonAsSpaceDoes) {
    struct Case {
        const char* kind;
        std::function<QAbstractButton*()> make;
    };
    const Case cases[] = {
        {"push button", [] { return new QPushButton(QStringLiteral("Go")); }},
        {"kit button", [] { return new StudioButton(QStringLiteral("Go"), ButtonStyle::bordered); }},
        {"painted button", [] { return new PaintedButton(false); }},
        {"painted toggle", [] { return new PaintedButton(true); }},
        {"check box", [] { return new QCheckBox(QStringLiteral("Go")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Window window;
        QAbstractButton* button = c.make();
        window.column->addWidget(button);
        int pressed = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
        QCoreApplication::processEvents();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button);
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(button, key);
        EXPECT_EQ(pressed, 3);
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        button->setEnabled(false);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(pressed, 3) << "not with a modifier, not while disabled";
    }
}

TEST(KeyboardAccess, ASqueezedControlLeavesTheTabChainUntilItIsWholeAgain) {
    Window window;
    auto* field = new QLineEdit;
    auto* holder = new QWidget;
    auto* inside = new QVBoxLayout(holder);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* button = new StudioButton(QStringLiteral("Next"), ButtonStyle::borderedProminent);
    inside->addWidget(button);
    window.column->addWidget(field);
    window.column->addWidget(holder);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.stops(), (std::vector<QWidget*>{field, button}));

    holder->setFixedHeight(0); // a column too short for the button
    QCoreApplication::processEvents();
    ASSERT_LT(button->height(), button->minimumSizeHint().height());
    EXPECT_EQ(window.stops(), (std::vector<QWidget*>{field}));

    holder->setFixedHeight(QWIDGETSIZE_MAX);
    holder->setMinimumHeight(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.stops(), (std::vector<QWidget*>{field, button}));
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus) << "with the policy it asked for";
}

TEST(KeyboardAccess, AScrollAreaIsATabStopOnlyWhileItHasSomethingToScroll) {
    Window window;
    auto* area = new QScrollArea;
    auto* page = new QWidget;
    page->setMinimumHeight(50);
    area->setWidget(page);
    area->setWidgetResizable(true);
    window.column->addWidget(area);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.stops().empty()) << "a page that fits gives Tab nothing to do";

    page->setMinimumHeight(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.stops(), (std::vector<QWidget*>{area})) << "its arrows scroll it";
    EXPECT_EQ(area->focusPolicy(), Qt::StrongFocus);
}

// A control on a page of a scroll area, with room above and below it for
// the page to scroll either way, the page scrolled to show it in the middle.
struct Page {
    Window window;
    QScrollArea* area = new QScrollArea;
    explicit Page(QWidget* control) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addSpacing(600);
        column->addWidget(control);
        column->addSpacing(600);
        area->setWidget(page);
        area->setWidgetResizable(true);
        window.column->addWidget(area);
        QCoreApplication::processEvents();
        area->ensureWidgetVisible(control, 0, 100);
        QCoreApplication::processEvents();
    }
    int scrolled() const { return area->verticalScrollBar()->value(); }
};

// A control whose value the wheel steps, at the middle of its range.
template <typename Control> QWidget* midway(Control* control) {
    control->setRange(0, 10);
    control->setValue(5);
    return control;
}

// The controls whose value the wheel steps.
struct WheelControl {
    const char* kind;
    std::function<QWidget*()> make;
};

const std::vector<WheelControl>& steppedControls() {
    static const std::vector<WheelControl> all = {
        {"picker",
         [] {
             auto* picker = new QComboBox;
             picker->addItems({QStringLiteral("Confirmed"), QStringLiteral("Revised"), QStringLiteral("Mixed")});
             picker->setCurrentIndex(1);
             return picker;
         }},
        {"spin box", [] { return midway(new QSpinBox); }},
        {"decimal spin box", [] { return midway(new QDoubleSpinBox); }},
        {"date", [] { return new QDateEdit(QDate(2026, 3, 4)); }},
        {"slider", [] { return midway(new QSlider(Qt::Horizontal)); }},
        {"upright slider", [] { return midway(new QSlider(Qt::Vertical)); }},
    };
    return all;
}

TEST(KeyboardAccess, AControlTakesTheWheelOnlyWithTheKeyboardAndOtherwiseThePageScrolls) {
    for (const WheelControl& c : steppedControls()) {
        SCOPED_TRACE(c.kind);
        QWidget* control = c.make();
        Page page(control);
        const QString value = uitest::shownValue(control);
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << "Tab and a click still give it the keyboard";

        // Without the keyboard, either way: the value stays, the page scrolls, the focus stays where it was.
        for (const int notches : {-1, 1}) {
            const int before = page.scrolled();
            uitest::turnWheel(*control, control->rect().center(), notches);
            EXPECT_EQ(uitest::shownValue(control), value);
            EXPECT_FALSE(control->hasFocus());
            EXPECT_NE(page.scrolled(), before) << notches;
        }

        // With it: the value steps and the page stays.
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const int before = page.scrolled();
        uitest::turnWheel(*control, control->rect().center(), -1);
        EXPECT_NE(uitest::shownValue(control), value);
        EXPECT_EQ(page.scrolled(), before);
    }
}

TEST(KeyboardAccess, AControlWithoutTheKeyboardKeepsItsValueOutsideAPageAndAfterASqueeze) {
    for (const WheelControl& c : steppedControls()) {
        SCOPED_TRACE(c.kind);
        // Outside any page the turn goes nowhere.
        {
            Window window;
            QWidget* control = c.make();
            window.column->addWidget(control);
            QCoreApplication::processEvents();
            const QString value = uitest::shownValue(control);
            uitest::turnWheel(*control, control->rect().center(), -1);
            EXPECT_EQ(uitest::shownValue(control), value);
            EXPECT_FALSE(control->hasFocus());
        }
        // Squeezed as it first shows (out of the Tab chain), then whole: its
        // own policy comes back without the wheel's part.
        Window window;
        QWidget* control = c.make();
        auto* holder = new QWidget;
        auto* inside = new QVBoxLayout(holder);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(control);
        holder->setFixedHeight(0);
        window.column->addWidget(holder);
        QCoreApplication::processEvents();
        holder->setFixedHeight(QWIDGETSIZE_MAX);
        holder->setMinimumHeight(0);
        QCoreApplication::processEvents();
        ASSERT_GE(control->height(), control->minimumSizeHint().height());
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
        const QString value = uitest::shownValue(control);
        uitest::turnWheel(*control, control->rect().center(), -1);
        EXPECT_EQ(uitest::shownValue(control), value);
        EXPECT_FALSE(control->hasFocus());
    }
}

// A page's scroll bar scrolls under the wheel whatever has the keyboard.
TEST(KeyboardAccess, APagesScrollBarTakesTheWheelWithoutTheKeyboard) {
    auto* field = new QLineEdit;
    Page page(field);
    field->setFocus(Qt::TabFocusReason);
    QScrollBar* bar = page.area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const int before = page.scrolled();
    uitest::turnWheel(*bar, bar->rect().center(), -1);
    EXPECT_GT(page.scrolled(), before);
    EXPECT_TRUE(field->hasFocus());
}

} // namespace
} // namespace keyboard_access_tests
} // namespace orra
