#include "VantrelUI/kit/FocusGroup.hpp"

#include "VantrelUI/kit/KeyboardAccess.hpp"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>

namespace orra {

FocusGroup::FocusGroup(Qt::Orientation orientation, QObject* parent) : QObject(parent), orientation_(orientation) {}

namespace {

// The Tab stop before the group in its window's Tab chain, outside the group.
QWidget* tabStopBefore(const std::vector<QPointer<QAbstractButton>>& group) {
    QWidget* first = nullptr;
    for (const auto& button : group)
        if (button) {
            first = button;
            break;
        }
    if (!first) return nullptr;
    for (QWidget* widget = first->previousInFocusChain(); widget && widget != first;
         widget = widget->previousInFocusChain()) {
        const bool inGroup = std::any_of(group.begin(), group.end(), [&](const auto& b) { return b == widget; });
        if (!inGroup && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) return widget;
    }
    return nullptr;
}

} // namespace

void FocusGroup::setButtons(std::vector<QAbstractButton*> buttons) {
    // Buttons made to replace others (another design's steps) would sit at the
    // end of the window's Tab chain; they take the place of the ones they
    // replace. All are Tab stops while they are chained.
    QWidget* before = tabStopBefore(buttons_);
    for (const auto& button : buttons_)
        if (button) button->removeEventFilter(this);
    buttons_.assign(buttons.begin(), buttons.end());
    for (const auto& button : buttons_) {
        button->installEventFilter(this);
        if (!before) continue;
        setTabStop(*button, true);
        QWidget::setTabOrder(before, button);
        before = button;
    }
    setCurrent(buttons.empty() ? nullptr : buttons.front());
}

void FocusGroup::setCurrent(QAbstractButton* current) {
    // Only the current button is a Tab stop; the arrows reach the others.
    for (const auto& button : buttons_) {
        if (button) setTabStop(*button, button == current);
    }
}

bool FocusGroup::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button) return false;
    if (event->type() == QEvent::FocusIn) {
        setCurrent(button);
        // The arrows, Home and End reach buttons scrolled out of sight (a long
        // step list on a small screen): the list shows the one with the keyboard.
        for (QWidget* holder = button->parentWidget(); holder; holder = holder->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(holder);
            if (area && area->widget() && area->widget()->isAncestorOf(button)) {
                area->ensureWidgetVisible(button, 0, 0);
                break;
            }
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const auto at = std::find(buttons_.begin(), buttons_.end(), button);
    if (at == buttons_.end()) return false;
    const auto index = static_cast<int>(at - buttons_.begin());
    const int last = static_cast<int>(buttons_.size()) - 1;
    const bool across = orientation_ == Qt::Horizontal;
    int target = -1;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!across) return false;
        target = index + (key->key() == Qt::Key_Right ? 1 : -1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (across) return false;
        target = index + (key->key() == Qt::Key_Down ? 1 : -1);
        break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    default: return false;
    }
    if (target >= 0 && target <= last && buttons_[static_cast<std::size_t>(target)]) {
        buttons_[static_cast<std::size_t>(target)]->setFocus(Qt::TabFocusReason);
    }
    return true;
}

} // namespace orra
