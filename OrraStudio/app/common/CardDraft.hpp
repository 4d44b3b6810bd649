#pragma once

// A card's draft, listed with the state's drafts (OrraStudioState::drafts())
// for as long as its form lives: the window's Save and every road out of the
// screen or the project store it with a click on the card's own button (when
// the button may be clicked; no button: no road stores it), or with the
// card's own store for a draft that belongs to a record the card no longer
// shows. What the card holds then that the button may not store (`held`: its
// fields as typed) the state keeps with the project, by the card and the
// record it edits, for the card made again to show (DraftEditors::heldBy).
// The form carries the editor's name in the property kDraftEditorProperty, by
// which a test finds the editors listed; a field whose blank text keeps the
// button from storing (an add card's name) carries kDraftNameProperty; a
// field whose text the button refuses when another record has it carries
// kDraftNamesProperty, its value the kind of record ("code", "theme").
// A control whose choice changes what the screen's cards edit (another
// answer, field or display) carries kDraftSelectionProperty. The form carries
// the key of the record its draft is for in kDraftRecordProperty (a card
// whose record follows a selection sets it anew as the selection changes).
// A card whose drafts are typed on answers says which (`onAnswers`) and lets
// one go when the data under it is replaced (`letGo`).

#include "OrraStudio/state/DraftEditors.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QWidget;

namespace orra {

class OrraStudioState;

inline constexpr char kDraftEditorProperty[] = "draftEditor";
inline constexpr char kDraftNameProperty[] = "draftName";
inline constexpr char kDraftNamesProperty[] = "draftNames";
inline constexpr char kDraftSelectionProperty[] = "draftSelection";
inline constexpr char kDraftRecordProperty[] = "draftRecord";

struct CardDraft {
    QString editor;                 // the registry's name: "Code", "Add code"
    std::string record;             // the record the card edits; empty: a card of its own
    std::function<bool()> hasDraft; // typed text not stored (blank is none)
    QAbstractButton* button = nullptr;  // stores the draft when clicked, if enabled
    std::function<void()> commit = {};  // in place of the button: the card's own store
    std::function<std::optional<DraftEditors::Fields>()> held = {};
    // A card whose drafts are typed on answers (dataset rows): them, and how one is let go.
    std::function<std::vector<std::pair<OrraQualResponseRef, std::string>>()> onAnswers = {};
    std::function<void(const OrraQualResponseRef&)> letGo = {};
};

void listCardDraft(QWidget* form, OrraStudioState& state, CardDraft draft);

} // namespace orra
