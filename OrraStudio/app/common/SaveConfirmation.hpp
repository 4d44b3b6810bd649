#pragma once

// The short line beside a save button that says the save happened ("Saved.").
// It goes as soon as the user edits what it saved, so it never vouches for a
// newer draft.

#include "VantrelUI/kit/KitText.hpp"

class QAbstractButton;
class QHBoxLayout;

namespace orra {

class SaveConfirmation : public KitLabel {
public:
    static QString savedText() { return QStringLiteral("Saved."); }

    explicit SaveConfirmation(QWidget* parent = nullptr);

    // Shows the text until the next edit.
    void confirm(const QString& text = savedText());
    // Hides on the user's edits of the text fields, pickers, sliders and
    // switches in `form` (those it holds now).
    void clearOnEdits(QWidget* form);
    // The button with this line after it, leading-aligned, as one row.
    QHBoxLayout* rowWith(QAbstractButton* button);
};

} // namespace orra
