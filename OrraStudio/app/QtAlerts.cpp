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

} // namespace orra
