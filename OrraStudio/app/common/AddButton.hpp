#pragma once

// The add button under a name field (a code, a theme, a member check, a step
// record): enabled while the name holds more than white space. A click (or
// Return in the name field while the button is enabled) hands
// `add` the name as typed, empties the field and puts the keyboard back in it
// for the next entry. Left on the button, which the emptied name disables, the
// focus would pass on down the Tab chain to an existing entry's field, its
// text selected for the next letters to replace. A name typed and not yet
// added is a draft of the card (`editor`, listCardDraft): the window's Save
// and every road out add it as the button does.
//
// A card that adds a text with the name (`added`: a code's definition, a
// theme's memo) lists its whole form, and `line` says "Unsaved changes"
// while either field holds something typed. Such a card may also refuse a
// name another record has (`taken`: a code's, a theme's), its button disabled
// and the hint shown while the name is one. What no button may add (a text
// typed under a blank name, a name taken) is held with the project (the name
// as typed with it) and shown again, still unsaved, when the card is made
// again.

#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace orra {

class KitLabel;
class OrraStudioState;
class SaveConfirmation;

// A name the card's button refuses though it is not blank: one another
// record of the kind has. The name field carries the kind (kDraftNamesProperty).
struct TakenNames {
    QString kind;                                   // "code", "theme"
    std::function<bool(const QString& name)> taken; // another record has the name
    KitLabel* hint = nullptr;                       // "Another code has this name.", shown while it does
};
// The hint under a name field for a kind of record, hidden until a name is taken.
KitLabel* makeTakenNameHint(const QString& kind, QWidget* parent);
// Marks the field with its kind and shows the hint while its name is taken;
// whether it is.
bool showTakenName(const TakenNames& names, QLineEdit* name);

struct AddedText {
    QWidget* form = nullptr;
    QPlainTextEdit* text = nullptr;
    SaveConfirmation* line = nullptr;
    std::optional<TakenNames> taken = std::nullopt;
};

void bindAddButton(OrraStudioState& state, const QString& editor, QLineEdit* name, QAbstractButton* button,
                   std::function<void(const QString& name)> add, std::optional<AddedText> added = std::nullopt);

} // namespace orra
