// The kit's keyboard conventions on plain widgets: Return and Enter press
// every kind of focused button as Space does; a control its layout squeezes
// below its least size, and a scroll area with nothing to scroll, leave the
// Tab chain and come back once whole or scrollable.

#include "VantrelUI/kit/StudioButtons.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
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

} // namespace
} // namespace keyboard_access_tests
} // namespace orra
