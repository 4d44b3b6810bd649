#include "OrraStudio/app/common/AddButton.hpp"

#include "VantrelCore/support/Text.hpp"

#include <QAbstractButton>
#include <QLineEdit>

namespace orra {

void bindAddButton(QLineEdit* name, QAbstractButton* button, std::function<void(const QString& name)> add) {
    // Blank as the state sees it: it trims what it stores the same way.
    const auto update = [name, button] {
        button->setEnabled(!vantrel::text::trimmedView(name->text().toStdString()).empty());
    };
    QObject::connect(name, &QLineEdit::textChanged, button, update);
    // Return in the name field adds as the button does; with a blank name
    // (the button disabled) it adds nothing.
    QObject::connect(name, &QLineEdit::returnPressed, button, [button] {
        if (button->isEnabled()) button->click();
    });
    QObject::connect(button, &QAbstractButton::clicked, name, [name, add = std::move(add)] {
        const QString typed = name->text();
        name->setFocus(Qt::OtherFocusReason);
        name->clear();
        add(typed);
    });
    update();
}

} // namespace orra
