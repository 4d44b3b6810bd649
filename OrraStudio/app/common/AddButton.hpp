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

#include <QString>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace orra {

class OrraStudioState;

void bindAddButton(OrraStudioState& state, const QString& editor, QLineEdit* name, QAbstractButton* button,
                   std::function<void(const QString& name)> add);

} // namespace orra
