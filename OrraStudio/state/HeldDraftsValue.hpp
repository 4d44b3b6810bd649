#pragma once

// What cards hold that no button of theirs may store yet, kept for every
// package in one data value of the user's settings
// (OrraStudioState::kHeldDraftsKey), which the windows of several processes
// read, merge and write.
//
// A package's entry is found by its place (its path, links followed) and its
// identity (the manifest's creation time and title, which a package keeps
// wherever it is moved or renamed to): a package moved takes in the entry it
// left at a place that no longer holds it, a copy beside the original takes
// nothing, and another project later put at the old place finds no entry
// there. An earlier version's entry, kept under the path alone, is taken in
// by the package at that path.
//
// Each card's text is one value per editor and record. A window writes only
// the texts its cards changed since it read the entry (set, or erased), so it
// never drops the text of a card another window changed meanwhile, nor brings
// back one another window erased: an entry its cards did not hold when it
// read is another window's, and stays as that window left it. What a window
// that opened the project read-only keeps goes into a part of its own and
// never replaces what a writable window keeps. A writable window shows its
// own part and, for a card that has nothing there, what a read-only window
// kept; a read-only window the other way round. A writable window that
// changes a text it shows from the read-only part takes it over: it leaves
// that part.

#include "OrraStudio/state/DraftEditors.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orra {

class SettingsStore;

// Where the open project's held text is kept, taken as it opened.
struct HeldDraftsPlace {
    std::string package;   // the package's path, links followed
    std::string openedAs;  // the path it was opened by (where an earlier version may have kept it)
    std::string created;   // the manifest's creation time, as text
    std::string title;     // the manifest's title
    bool readOnly = false; // the window opened it read-only
    // The entry's name in the value.
    std::string key() const;
};

// What the cards of one project hold, by editor and record.
using HeldDrafts = std::map<DraftEditors::Key, DraftEditors::Fields>;

// A window's change of one card's held text.
struct HeldChange {
    std::optional<DraftEditors::Fields> fields; // absent: erased
    bool readOnly = false;                      // made in a window that opened the project read-only
    bool takesOverReadOnly = false;             // a writable window's change of a text shown from the read-only part
    bool operator==(const HeldChange&) const = default;
};
using HeldChanges = std::map<DraftEditors::Key, HeldChange>;

// What a window shows on a project's cards, and which of those texts it
// shows from the read-only part (a writable window only).
struct HeldView {
    HeldDrafts drafts;
    std::set<DraftEditors::Key> fromReadOnly;
};

class HeldDraftsValue {
public:
    // The value as the settings hold it now; a missing or damaged one holds nothing.
    static HeldDraftsValue read(const SettingsStore& settings);
    // False when the settings refused it.
    [[nodiscard]] bool write(SettingsStore& settings) const;

    // The entries the place takes in besides its own: an earlier version's
    // under its path, and those the same package left at places that no
    // longer hold it (their manifests are read).
    std::vector<std::string> entriesToTakeIn(const HeldDraftsPlace& place) const;
    // What the place's cards show, with the entries taken in and `changes` applied.
    HeldView view(const HeldDraftsPlace& place, const std::vector<std::string>& takenIn,
                  const HeldChanges& changes) const;
    // Makes the place's entry what view() shows, in both parts; the entries taken in go.
    void apply(const HeldDraftsPlace& place, const std::vector<std::string>& takenIn, const HeldChanges& changes);

private:
    struct Parts {
        HeldDrafts writable;
        HeldDrafts readOnly;
    };
    Parts partsOf(const HeldDraftsPlace& place, const std::vector<std::string>& takenIn,
                  const HeldChanges& changes) const;

    nlohmann::json all_ = nlohmann::json::object();
};

} // namespace orra
