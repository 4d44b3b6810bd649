#pragma once

// A card's draft, listed with the state's drafts (OrraStudioState::drafts())
// for as long as its form lives: the window's Save and every road out of the
// screen or the project store it with a click on the card's own button (when
// the button may be clicked; no button: no road stores it). What the card
// holds then that the button may not store (`held`: its fields as typed) the
// state keeps with the project, for the card made again to show
// (DraftEditors::heldBy). The form carries the editor's name in the property
// kDraftEditorProperty, by which a test finds the editors listed; a field
// whose blank text keeps the button from storing (an add card's name)
// carries kDraftNameProperty.

#include "OrraStudio/state/DraftEditors.hpp"

#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;

namespace orra {

class OrraStudioState;

inline constexpr char kDraftEditorProperty[] = "draftEditor";
inline constexpr char kDraftNameProperty[] = "draftName";

void listCardDraft(QWidget* form, OrraStudioState& state, const QString& editor, std::function<bool()> hasDraft,
                   QAbstractButton* button, std::function<std::optional<DraftEditors::Fields>()> held = {});

} // namespace orra
