#include "OrraStudio/app/QtAlerts.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace orra {

namespace {

QString q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

bool QtAlerts::confirm(const ConfirmationRequest& request) {
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Orra Studio"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(q(request.message));
    box.setInformativeText(q(request.detail));
    QPushButton* confirmButton = box.addButton(q(request.confirmTitle),
                                               request.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancelButton = box.addButton(q(request.cancelTitle), QMessageBox::RejectRole);
    // Return and Escape both keep things as they are: replacing takes a deliberate click.
    box.setDefaultButton(cancelButton);
    box.setEscapeButton(cancelButton);
    box.exec();
    return box.clickedButton() == confirmButton;
}

ChoiceAnswer QtAlerts::choose(const ChoiceRequest& request) {
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Orra Studio"));
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(q(request.message));
    if (!request.detail.empty()) box.setInformativeText(q(request.detail));
    QPushButton* first = box.addButton(q(request.firstTitle), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(q(request.secondTitle), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(q(request.cancelTitle), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == first) return ChoiceAnswer::first;
    if (box.clickedButton() == second) return ChoiceAnswer::second;
    return ChoiceAnswer::cancel;
}

} // namespace orra
