#pragma once

// The editors that keep what the user types as a draft until a button of
// their own stores it (a card's Save). Each registers while it is shown. The
// state stores every draft, as its own button would, before the window's
// Save and before every road out of the screen or the project (another
// step or screen, another project, the field studio, a quit), so nothing
// typed is dropped, nor told "Saved." while it is not stored.
//
// A draft belongs to the record it was typed on: an editor of one record (a
// code's row, a theme's card) says which (`record`), and its store goes to
// that record alone. An editor whose draft may follow a selection (the quote
// excerpt of the answer shown) stores each draft for the record it was typed
// on, whatever is shown when the road comes.
//
// What a button cannot store (an add card's text while its name is blank or
// taken, a display builder not generated, a row renamed to a name another
// record has) is held: the state keeps it for the open project, by editor and
// record, across screens and sessions, and the card takes it back when it is
// made again, still a draft.
//
// A draft typed on an answer (a cell of the dataset: the excerpt typed on
// Case 2 of a field) says so (`onAnswers`): a new dataset may hold another
// participant's words in that row, so before it replaces the data the state
// lets go of the drafts whose answers it does not keep (as the user agreed)
// and stores the others first, on their answers (settleOnAnswers).

#include "project-model/qual/OrraQualResponseRef.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orra {

class DraftEditors {
public:
    // An editor's fields by name, as typed.
    using Fields = std::map<std::string, std::string>;

    // Whose draft: the editor's name and the key of the record it edits
    // (empty for a card of its own: an add card, the display builder).
    struct Key {
        std::string editor;
        std::string record;
        auto operator<=>(const Key&) const = default;
    };

    struct Editor {
        std::string name;               // what the editor is: "Theme", "Credibility notes"
        std::string record;             // the record it edits; empty: a card of its own
        std::function<bool()> hasDraft; // it holds typed text not stored (an emptied or blank field is none)
        std::function<void()> commit;   // stores the draft as the editor's own button does; empty: no road stores it
        // What the editor holds after commit() that no button of its may store
        // now, when anything; empty: it never holds anything.
        std::function<std::optional<Fields>()> held;
        // The drafts it holds typed on answers, each with its answer, as
        // typed; empty: its drafts belong to no row (a code, a card of its own).
        std::function<std::vector<std::pair<OrraQualResponseRef, std::string>>()> onAnswers = {};
        // Lets go of the draft typed on that answer (the data under it is replaced).
        std::function<void(const OrraQualResponseRef&)> letGo = {};
    };

    // A draft typed on an answer: its editor's name, the row and field it
    // was typed on, and its text as typed.
    struct AnswerDraft {
        std::string editor;
        OrraQualResponseRef answer;
        std::string text;
        bool operator==(const AnswerDraft&) const = default;
    };

    // An editor's place in the list, until the handle goes (with its editor).
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept = default;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration();

    private:
        friend class DraftEditors;
        struct List;
        Registration(std::weak_ptr<List> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
        std::weak_ptr<List> list_;
        std::uint64_t id_ = 0;
    };

    DraftEditors();

    [[nodiscard]] Registration add(Editor editor);

    // The editors listed now, in the order they registered, those of a
    // project left included, with what a road does with their drafts; a test walks them.
    struct Listed {
        std::string name;
        std::string record;
        bool stores = false; // commit() stores its draft
        bool holds = false;  // it may hold what no button of its may store
        bool onAnswers = false; // its drafts are typed on answers (dataset rows)
    };
    std::vector<Listed> listed() const;
    // The editors of the open project that hold a draft.
    std::vector<std::string> namesWithDrafts() const;
    // What the open project's editors leave unstored, by editor name, once
    // in order: what is held, and any draft an editor shown still has.
    std::vector<std::string> namesUnstored() const;
    // Stores every draft of the open project's editors, in the order they
    // registered; an editor that goes meanwhile is passed over. A store that
    // leads to another call stores nothing more. Then takes what each editor
    // shown holds (held()); true when that changed.
    bool commitAll();
    // The drafts of the open project's editors typed on answers, in the
    // order the editors registered.
    std::vector<AnswerDraft> onAnswers() const;
    // Before the dataset is replaced: lets go of the drafts given, each by
    // its editor, then stores the other drafts of the editors whose drafts
    // are typed on answers, each on its answer while the dataset still holds it.
    void settleOnAnswers(const std::vector<AnswerDraft>& letGo);
    // The open project changes: the editors listed now belong to the one
    // left, and store nothing more (their screens are about to go); nothing is held.
    void detachAll();

    // What the open project's editors hold: those shown as of the last
    // commitAll(), and those kept from before (setHeld) whose editors have
    // not been shown since.
    const std::map<Key, Fields>& held() const { return held_; }
    // What the editor held for that record, for the editor made again to show; null: nothing.
    const Fields* heldBy(const Key& key) const;
    // The record is gone (deleted by the user): what was held for it goes too.
    void forget(const Key& key);
    // What the open project's editors held when it was last left.
    void setHeld(std::map<Key, Fields> held) { held_ = std::move(held); }

private:
    std::shared_ptr<Registration::List> list_;
    std::map<Key, Fields> held_;
};

} // namespace orra
