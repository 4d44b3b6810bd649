#include "OrraStudio/app/common/AddButton.hpp"

#include "OrraStudio/app/common/CardDraft.hpp"

#include "VantrelCore/support/Text.hpp"

#include <QAbstractButton>
#include <QLineEdit>

namespace orra {

void bindAddButton(OrraStudioState& state, const QString& editor, QLineEdit* name, QAbstractButton* button,
                   std::function<void(const QString& name)> add) {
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
    // A name the add would take is the draft; the field empties as it adds.
    listCardDraft(name, state, editor, [button] { return button->isEnabled(); }, button);
}

} // namespace orra
