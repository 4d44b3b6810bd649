#include "OrraStudio/app/common/AddButton.hpp"

#include "OrraStudio/app/common/CardDraft.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/Text.hpp"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace orra {

void bindAddButton(OrraStudioState& state, const QString& editor, QLineEdit* name, QAbstractButton* button,
                   std::function<void(const QString& name)> add, std::optional<AddedText> added) {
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
    if (!added) {
        // A name the add would take is the draft; the field empties as it adds.
        listCardDraft(name, state, editor, [button] { return button->isEnabled(); }, button);
        return;
    }
    const auto blank = [](const QString& typed) { return vantrel::text::trimmedView(typed.toStdString()).empty(); };
    QPlainTextEdit* area = added->text;
    const auto typed = [name, area, blank] { return !blank(name->text()) || !blank(area->toPlainText()); };
    name->setProperty(kDraftNameProperty, true);
    listCardDraft(added->form, state, editor, typed, button,
                  [name, area, blank]() -> std::optional<DraftEditors::Fields> {
                      // Left once the button has added what it may: a text without a name.
                      if (blank(area->toPlainText())) return std::nullopt;
                      return DraftEditors::Fields{{"name", name->text().toStdString()},
                                                  {"text", area->toPlainText().toStdString()}};
                  });
    if (const DraftEditors::Fields* held = state.drafts().heldBy(editor.toStdString())) {
        const auto field = [held](const char* key) {
            const auto found = held->find(key);
            return found == held->end() ? QString() : QString::fromStdString(found->second);
        };
        name->setText(field("name"));
        area->setPlainText(field("text"));
    }
    const auto show = [line = added->line, form = added->form, typed] { line->showDraftOf(form, typed()); };
    QObject::connect(name, &QLineEdit::textChanged, added->line, show);
    QObject::connect(area, &QPlainTextEdit::textChanged, added->line, show);
    QObject::connect(button, &QAbstractButton::clicked, added->line, show); // after the add emptied both
    show();
}

} // namespace orra
