#pragma once

// Keyboard access to a row or column of the kit's painted buttons, as a tab
// bar has it: Tab enters the group at its current button (the active step,
// the selected design) and leaves it at the next control; the arrow keys move
// the focus between the buttons, Home and End to the first and last; Space,
// Return and Enter press the focused one, as they press every button. A
// button that takes the focus is scrolled into view in the scroll area that
// holds the group.

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;

namespace orra {

class FocusGroup : public QObject {
public:
    FocusGroup(Qt::Orientation orientation, QObject* parent);

    // The group's buttons in order; the first is current until set.
    void setButtons(std::vector<QAbstractButton*> buttons);
    // The button Tab enters the group at.
    void setCurrent(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Orientation orientation_;
    std::vector<QPointer<QAbstractButton>> buttons_;
};

} // namespace orra
