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
// while either field holds something typed. Text typed while the name is
// blank, which no button may add, is held with the project (the name as
// typed with it) and shown again, still unsaved, when the card is made again.

#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace orra {

class OrraStudioState;
class SaveConfirmation;

struct AddedText {
    QWidget* form = nullptr;
    QPlainTextEdit* text = nullptr;
    SaveConfirmation* line = nullptr;
};

void bindAddButton(OrraStudioState& state, const QString& editor, QLineEdit* name, QAbstractButton* button,
                   std::function<void(const QString& name)> add, std::optional<AddedText> added = std::nullopt);

} // namespace orra
