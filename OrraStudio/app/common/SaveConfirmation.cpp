#include "OrraStudio/app/common/SaveConfirmation.hpp"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace orra {

SaveConfirmation::SaveConfirmation(QWidget* parent)
    : KitLabel(QString(), kitFont(12), TextStyle::secondary, parent) {
    setObjectName(QStringLiteral("saveConfirmation"));
    setWordWrap(false);
    hide();
}

void SaveConfirmation::confirm(const QString& text) {
    setText(text);
    show();
}

void SaveConfirmation::clearOnEdits(QWidget* form) {
    const auto clear = [this] { hide(); };
    for (auto* field : form->findChildren<QLineEdit*>()) connect(field, &QLineEdit::textEdited, this, clear);
    // A text area has no signal of the user's own: only changes while the
    // user is in it count, not the screen filling it in.
    for (auto* area : form->findChildren<QPlainTextEdit*>())
        connect(area, &QPlainTextEdit::textChanged, this, [this, area] {
            if (area->hasFocus()) hide();
        });
    for (auto* picker : form->findChildren<QComboBox*>()) connect(picker, &QComboBox::activated, this, clear);
    for (auto* slider : form->findChildren<QAbstractSlider*>())
        connect(slider, &QAbstractSlider::actionTriggered, this, clear);
    for (auto* button : form->findChildren<QAbstractButton*>())
        if (button->isCheckable()) connect(button, &QAbstractButton::clicked, this, clear);
}

QHBoxLayout* SaveConfirmation::rowWith(QAbstractButton* button) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addWidget(this, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

} // namespace orra
