/*
 * Implements Alerts with blocking message boxes. confirm returns true only when its confirm button
 * was the one clicked. choose maps the clicked button to a ChoiceAnswer. Both boxes use plain-text
 * format, so the message is never read as markup, and exec runs a modal loop until the box closes.
 */
#include "OrraStudio/app/QtAlerts.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace orra {

bool QtAlerts::confirm(const ConfirmationRequest& request) {
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Orra Studio"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(request.message));
    box.setInformativeText(qs(request.detail));
    QPushButton* confirmButton = box.addButton(qs(request.confirmTitle),
                                               request.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancelButton = box.addButton(qs(request.cancelTitle), QMessageBox::RejectRole);
    // Return and Escape both keep things as they are: replacing takes a deliberate click.
    box.setDefaultButton(cancelButton);
    box.setEscapeButton(cancelButton);
    box.exec();
    // Closing the box any other way leaves clickedButton different from confirmButton, so the
    // result is false.
    return box.clickedButton() == confirmButton;
}

ChoiceAnswer QtAlerts::choose(const ChoiceRequest& request) {
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Orra Studio"));
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(request.message));
    // Unlike confirm, an empty detail leaves no informative text.
    if (!request.detail.empty()) box.setInformativeText(qs(request.detail));
    QPushButton* first = box.addButton(qs(request.firstTitle), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(qs(request.secondTitle), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(qs(request.cancelTitle), QMessageBox::RejectRole);
    // Here Return takes the first choice, whereas confirm defaults to cancel.
    box.setDefaultButton(first);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == first) return ChoiceAnswer::first;
    if (box.clickedButton() == second) return ChoiceAnswer::second;
    // Escape, the cancel button and closing the box all end here.
    return ChoiceAnswer::cancel;
}

} // namespace orra
