#pragma once

// The short line beside a card's save button. It says the save happened
// ("Saved."), and once the user edits what the card holds, that the edit is
// not stored yet ("Unsaved changes"), so it never vouches for a newer draft.
// It also lists the card's draft with the state (listCardDraft): the
// window's Save and every road out of the screen or the project store it
// first, with a click on the card's own button. The card's button comes
// whole into the page's view (above the window's bottom bar) whenever it
// takes the focus, however it does: Tab, a mnemonic, a screen reader.

#include "OrraStudio/state/DraftEditors.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QHBoxLayout;

namespace orra {

class OrraStudioState;

class SaveConfirmation : public KitLabel {
public:
    static QString savedText() { return QStringLiteral("Saved."); }
    static QString unsavedText() { return QStringLiteral("Unsaved changes"); }

    explicit SaveConfirmation(QWidget* parent = nullptr);

    // Shows the text until the next edit; the card holds no draft now.
    void confirm(const QString& text = savedText());
    // The user's edits of the text fields, pickers, sliders and switches in
    // `form` (those it holds now) make a draft: marked here, and stored by
    // a click on `save` when the state asks (listed as `editor`, for the
    // record `record` when the card edits one of several). A card whose
    // button may refuse the draft (a name another record has) says what it
    // then holds (`held`), which the state keeps for the card made again.
    void keepDraftOf(QWidget* form, OrraStudioState& state, const QString& editor, QAbstractButton* save,
                     std::string record = {}, std::function<std::optional<DraftEditors::Fields>()> held = {});
    // Brings the card's button whole into the page's view whenever it takes
    // the focus (keepDraftOf does this for its `save`).
    void bringIntoViewOnFocus(QAbstractButton* button);
    // An edit the form's own controls do not tell of (a control made later).
    void markDraft();
    // For a card that tells itself whether it holds a draft (an add card, the
    // display builder, listed by listCardDraft): "Unsaved changes" while
    // `holds`, nothing otherwise.
    void showDraftOf(QWidget* form, bool holds);
    bool hasDraft() const { return hasDraft_; }
    // The form keepDraftOf() was given.
    QWidget* form() const { return form_; }
    // The confirmation goes (it spoke of something no longer shown); the mark of a draft stays.
    void withdraw();
    // The button with this line after it, leading-aligned, as one row.
    QHBoxLayout* rowWith(QAbstractButton* button);

private:
    // Scrolls the page so the card's button shows whole.
    void bringButtonIntoView();

    bool hasDraft_ = false;
    QPointer<QAbstractButton> save_;
    QPointer<QWidget> form_;
};

} // namespace orra
