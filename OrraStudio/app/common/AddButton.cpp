#include "OrraStudio/app/common/AddButton.hpp"

#include "OrraStudio/app/common/CardDraft.hpp"
#include "OrraStudio/app/common/SaveConfirmation.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/Text.hpp"
#include "VantrelUI/kit/KitText.hpp"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace orra {

namespace {

bool isBlank(const QString& typed) { return vantrel::text::trimmedView(typed.toStdString()).empty(); }

} // namespace

KitLabel* makeTakenNameHint(const QString& kind, QWidget* parent) {
    auto* hint = new KitLabel(QStringLiteral("Another ") + kind + QStringLiteral(" has this name."), kitFont(12),
                              TextStyle::secondary, parent);
    hint->setObjectName(QStringLiteral("takenNameHint"));
    hint->hide();
    return hint;
}

bool showTakenName(const TakenNames& names, QLineEdit* name) {
    name->setProperty(kDraftNamesProperty, names.kind);
    const bool taken = !isBlank(name->text()) && names.taken(name->text());
    if (names.hint) names.hint->setVisible(taken);
    return taken;
}

void bindAddButton(OrraStudioState& state, const QString& editor, QLineEdit* name, QAbstractButton* button,
                   std::function<void(const QString& name)> add, std::optional<AddedText> added) {
    const std::optional<TakenNames> taken = added ? added->taken : std::nullopt;
    // Blank as the state sees it: it trims what it stores the same way.
    const auto update = [name, button, taken] {
        const bool refused = taken && showTakenName(*taken, name);
        button->setEnabled(!isBlank(name->text()) && !refused);
    };
    QObject::connect(name, &QLineEdit::textChanged, button, update);
    // A record added, renamed or deleted elsewhere may take the name or free it.
    if (taken) QObject::connect(&state, &OrraStudioState::qualWorkspaceStorageChanged, button, update);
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
        listCardDraft(name, state, {.editor = editor, .hasDraft = [button] { return button->isEnabled(); }, .button = button});
        return;
    }
    QPlainTextEdit* area = added->text;
    const auto typed = [name, area] { return !isBlank(name->text()) || !isBlank(area->toPlainText()); };
    name->setProperty(kDraftNameProperty, true);
    listCardDraft(added->form, state,
                  {.editor = editor,
                   .hasDraft = typed,
                   .button = button,
                   .held = [name, area, button, typed]() -> std::optional<DraftEditors::Fields> {
                       // Left once the button has added what it may: a text without a
                       // name, or a name it refuses.
                       if (!typed() || button->isEnabled()) return std::nullopt;
                       return DraftEditors::Fields{{"name", name->text().toStdString()},
                                                   {"text", area->toPlainText().toStdString()}};
                   }});
    if (const DraftEditors::Fields* held = state.drafts().heldBy({editor.toStdString(), {}})) {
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
