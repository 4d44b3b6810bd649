#include "VantrelUI/kit/KeyboardAccess.hpp"

#include "VantrelUI/kit/FocusRing.hpp"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace orra {

namespace {

// The focus policy a control asked for, while it is held out of the Tab chain.
const char* const kOwnPolicy = "orraOwnFocusPolicy";
// Set on a scroll area once its bars are followed.
const char* const kFollowed = "orraScrollFollowed";

bool holds(const QLayout& layout, const QWidget& widget) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->widget() == &widget) return true;
        if (const QLayout* inner = item->layout(); inner && holds(*inner, widget)) return true;
    }
    return false;
}

// The least size the widget can be shown at: its explicit minimum, else the
// minimum it recommends (a button's text and frame, a field's few characters).
QSize leastSize(const QWidget& widget) {
    const QSize recommended = widget.minimumSizeHint();
    const int width = widget.minimumWidth() > 0 ? widget.minimumWidth() : recommended.width();
    // A text that wraps takes the height its width asks for; its hint says nothing of that.
    const int height = widget.hasHeightForWidth() ? 0
                       : widget.minimumHeight() > 0 ? widget.minimumHeight()
                                                     : recommended.height();
    return QSize(width, height).boundedTo(widget.maximumSize());
}

// Laid out by its parent's layout at less than its minimum.
bool isSqueezed(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    if (widget.isWindow() || !parent || !parent->layout() || !holds(*parent->layout(), widget)) return false;
    const QSize minimum = leastSize(widget);
    return widget.width() < minimum.width() || widget.height() < minimum.height();
}

// A page's scroll area that has nothing to scroll does nothing: the arrows
// move nothing and Tab reaches whatever it holds. Item views and text fields
// are controls of their own.
bool isIdleScrollArea(const QWidget& widget) {
    const auto* area = qobject_cast<const QScrollArea*>(&widget);
    return area && area->verticalScrollBar()->maximum() <= 0 && area->horizontalScrollBar()->maximum() <= 0;
}

// Holds a Tab stop out of the chain while it is squeezed or idle, and puts it
// back with the policy it asked for once it is whole and has work again.
void review(QWidget& widget) {
    const QVariant own = widget.property(kOwnPolicy);
    const auto wanted = own.isValid() ? static_cast<Qt::FocusPolicy>(own.toInt()) : widget.focusPolicy();
    const bool out = (wanted & Qt::TabFocus) && (isSqueezed(widget) || isIdleScrollArea(widget));
    if (out && !own.isValid()) {
        widget.setProperty(kOwnPolicy, static_cast<int>(wanted));
        widget.setFocusPolicy(Qt::NoFocus);
    } else if (!out && own.isValid()) {
        widget.setProperty(kOwnPolicy, QVariant());
        widget.setFocusPolicy(wanted);
    }
}

// A control whose value the wheel steps: a picker, a spin box, a slider. A
// scroll bar only scrolls, and keeps the wheel whatever has the focus.
bool stepsByWheel(const QObject& object) {
    return qobject_cast<const QComboBox*>(&object) || qobject_cast<const QAbstractSpinBox*>(&object) ||
           (qobject_cast<const QAbstractSlider*>(&object) && !qobject_cast<const QScrollBar*>(&object));
}

// The policy without its wheel part: a wheel turn gives such a control no
// focus, so it never takes the wheel by the same turn that passes over it.
Qt::FocusPolicy withoutWheelFocus(int policy) {
    constexpr int wheelPart = Qt::WheelFocus & ~Qt::StrongFocus;
    return static_cast<Qt::FocusPolicy>(policy & ~wheelPart);
}

// Taken when the control is first polished, before it shows: before any
// squeeze takes it out of the Tab chain (review), whose own policy is then
// this one.
void takeWheelFocusAway(QWidget& control) {
    if (control.focusPolicy() != withoutWheelFocus(control.focusPolicy()))
        control.setFocusPolicy(withoutWheelFocus(control.focusPolicy()));
}

bool isReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !(key.modifiers() & ~Qt::KeypadModifier);
}

class KeyboardConventions : public QObject {
public:
    KeyboardConventions() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A plain QAbstractButton takes Space only; Return presses it too.
            auto* button = qobject_cast<QAbstractButton*>(watched);
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!button || button != QApplication::focusWidget() || !button->isEnabled() || !isReturn(*key) ||
                qobject_cast<QDialog*>(button->window()))
                return false;
            if (!key->isAutoRepeat()) button->click();
            return true;
        }
        case QEvent::Wheel:
            // A control without the keyboard focus takes no wheel: the turn
            // goes on to its parents as if it had no control under it, and
            // the page around it scrolls. One with the focus steps its
            // value, as the platform's own dialogs do.
            if (stepsByWheel(*watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::Resize:
            if (watched->isWidgetType()) review(*static_cast<QWidget*>(watched));
            return false;
        case QEvent::Polish:
            if (stepsByWheel(*watched)) takeWheelFocusAway(*static_cast<QWidget*>(watched));
            // A scroll area learns whether it can scroll when its bars' range changes.
            if (auto* area = qobject_cast<QScrollArea*>(watched); area && !area->property(kFollowed).isValid()) {
                area->setProperty(kFollowed, true);
                for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                    connect(bar, &QScrollBar::rangeChanged, area, [area] { review(*area); });
                review(*area);
            }
            return false;
        default: return false;
        }
    }
};

} // namespace

void installKeyboardAccess() {
    static QPointer<QObject> conventions;
    if (conventions) return;
    conventions = new KeyboardConventions;
    installFocusIndicator();
}

void setTabStop(QWidget& control, bool stop) {
    const Qt::FocusPolicy policy = stop ? Qt::TabFocus : Qt::NoFocus;
    if (control.property(kOwnPolicy).isValid()) control.setProperty(kOwnPolicy, static_cast<int>(policy));
    else control.setFocusPolicy(policy);
    review(control);
}

} // namespace orra
