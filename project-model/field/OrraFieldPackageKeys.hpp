#pragma once

// What one object of a field package held beyond the study's record of it,
// kept so that a package opened and saved again holds what it held:
// - the keys the studio does not read (a case detail "age", a tablet's own
//   keys), each with its value as read;
// - the keys it reads whose value the writer would not write back as read (a
//   number where a text goes, spaces around a text, an answer under another
//   type's key, a file named with its folder), in groups written together,
//   each with the values read and what the writer writes for them as read,
//   and for a text written trimmed, the record's value as read ("held");
// - elements of its lists that no record of the study holds (answers to
//   items the instrument does not list), in order; those a later element of
//   the same id replaced (written before the record's own, so the later one
//   still holds); and those that are no record at all (a text among the
//   cases, an item without an id), each with its place in the list;
// - the keys it lacked that the writer must make up no value for, and the
//   items and prompts its answer lists held no answer to;
// - the order of each of its lists where the writer would write it in
//   another (answers in the instrument's order, kept elements last): a tag
//   per element read, so that a package saved again lists every element
//   where it was read.
// writeInto puts them into the object the writer made for the record: a
// group goes back as read only while the writer still writes for it what it
// wrote as read, so a value changed in the studio is written as the studio
// writes it; an unknown key only where the writer wrote none; kept elements
// after the record's own, or in the order read where one is kept (a tag: 0 the
// writer's next record, 1 the next kept element, [2, j] the j-th kept as
// replaced, a text the answer of that id). Copies share what they keep.
//
// A record keeps it as
// {"unknown": {key: value}, "asRead": [{"read": {...}, "written": {...}, "held": {...}}],
//  "elements": {key: [element, ...]}, "before": {key: [element, ...]},
//  "placed": {key: [[place, element], ...]}, "unstated": [key, ...],
//  "unanswered": {key: [id, ...]}, "order": {key: [tag, ...]},
//  "lacking": {key: digest}, "answered": {key: [id, ...]}, "asked": {key: [id, ...]}}, each part
// left out when empty,
// numbers as vantrel::json::numberKeepingLiteral holds them (a type no text
// of a package can spell). The draft holds that object as one JSON text
// with the literals written as read (earlier drafts: the object itself).

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace orra {

class OrraFieldPackageKeys {
public:
    // The set a package reader gathered, in the form above; absent when empty.
    static std::optional<OrraFieldPackageKeys> made(nlohmann::json kept);

    // Puts what was kept (none: nothing) into the object the writer made,
    // and takes out the record's own values the writer put beside it.
    static void writeInto(const OrraFieldPackageKeys* kept, nlohmann::json& object);
    void writeInto(nlohmann::json& object) const { writeInto(this, object); }

    // Whether the object lacked `key` and the writer must make up no value
    // for it (a consent given without a time of signing).
    bool leftUnstated(std::string_view key) const;
    // Which items or prompts the list `list` of a case held no answer to:
    // the writer writes none for them while the case holds none. `study` is
    // the study's own set. Made once for a case, answered in constant time.
    // `asked`: the study's items or prompts as read (askedAsRead), made once.
    using IDs = std::unordered_set<std::string_view>;
    static IDs askedAsRead(const OrraFieldPackageKeys* study, std::string_view list);
    class Unanswered {
    public:
        Unanswered(const IDs& asked, const OrraFieldPackageKeys* record, std::string_view list);
        bool operator()(const std::string& id) const;

    private:
        const IDs& asked_;
        IDs unanswered_, answered_; // as earlier drafts keep them, and as now
        bool listed_ = false;
    };

    // The key under which the writer puts, beside a text it writes trimmed,
    // the record's own untrimmed value: a group of values read as a trimmed
    // text's goes back only while the record still holds that value (an
    // edit that trims it lands).
    static std::string heldKey(std::string_view key);
    // The digest a lacking key keeps of the value the writer wrote for it as
    // read: a key lacking so goes back lacking while the writer's value for
    // it has that digest.
    static std::string writtenDigest(const nlohmann::json& value);

    static OrraFieldPackageKeys fromJSON(const vantrel::json::Value& value);
    friend nlohmann::json toJSON(const OrraFieldPackageKeys& keys);
    friend bool operator==(const OrraFieldPackageKeys& a, const OrraFieldPackageKeys& b);

private:
    explicit OrraFieldPackageKeys(std::shared_ptr<const nlohmann::json> kept) : kept_(std::move(kept)) {}
    std::shared_ptr<const nlohmann::json> kept_;
};

} // namespace orra
