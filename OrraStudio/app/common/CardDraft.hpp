#pragma once

// A card's draft, listed with the state's drafts (OrraStudioState::drafts())
// for as long as its form lives: the window's Save and every road out of the
// screen or the project store it with a click on the card's own button (when
// the button may be clicked). The form carries the editor's name in the
// property kDraftEditorProperty, by which a test finds the editors listed.

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace orra {

class OrraStudioState;

inline constexpr char kDraftEditorProperty[] = "draftEditor";

void listCardDraft(QWidget* form, OrraStudioState& state, const QString& editor, std::function<bool()> hasDraft,
                   QAbstractButton* button);

} // namespace orra
