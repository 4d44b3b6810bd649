#pragma once

// The records of a field study: the study description, the instrument items
// and open prompts, and per participant case the consent, answers, notes,
// artifacts and recordings, plus the media bytes they refer to by file name.
//
// Equality compares texts by Unicode canonical equivalence, lists in order,
// maps as unordered key-value sets (keys canonically too) and bytes exactly.
//
// A record read from a field package keeps what the package held beyond it
// (`packageKeys`, OrraFieldPackageKeys.hpp), so that a save writes it back.
//
// JSON: keys are the field names; absent optionals are left out; a missing key
// and null both read as absent; unknown keys are ignored; bytes are one
// standard Base64 string. Every record reads strictly except OrraFieldCase,
// which fills defaults for missing or null members. A failure anywhere fails
// the whole read (vantrel::json::JSONDecodingError naming the key path).

#include "project-model/field/OrraFieldPackageKeys.hpp"
#include "project-model/field/OrraMediaBytes.hpp"

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

// A map from an item or prompt identifier to its entry.
template <typename V> using OrraFieldMap = std::map<std::string, V, std::less<>>;

struct OrraFieldStudyInfo {
    std::string title;
    std::string purpose;
    std::string consent;
    bool onDeviceTranscriptionOnly = false;
    std::optional<OrraFieldPackageKeys> packageKeys;

    // The study every new field study starts from.
    static OrraFieldStudyInfo makeDefault();
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldStudyInfo;
        return std::tuple{required("title", &R::title), required("purpose", &R::purpose),
                          required("consent", &R::consent),
                          required("onDeviceTranscriptionOnly", &R::onDeviceTranscriptionOnly),
                          optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldStudyInfo fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldStudyInfo&, const OrraFieldStudyInfo&);
};

struct OrraFieldInstrumentItem {
    std::string id;
    std::string label;
    std::string type;        // "likert", "choice" or "numeric"
    std::string follow;      // the linked qualitative follow-up prompt; blank: not linked
    std::string disposition; // "Explains", "Expands", "Illustrates", "Challenges"
    std::vector<std::string> choices;
    std::optional<OrraFieldPackageKeys> packageKeys;

    // The follow-up prompt is not blank.
    bool isLinked() const;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldInstrumentItem;
        return std::tuple{required("id", &R::id), required("label", &R::label), required("type", &R::type),
                          required("follow", &R::follow), required("disposition", &R::disposition),
                          required("choices", &R::choices), optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldInstrumentItem fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldInstrumentItem&, const OrraFieldInstrumentItem&);
};

struct OrraFieldPrompt {
    std::string id;
    std::string prompt;
    std::string disposition;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldPrompt;
        return std::tuple{required("id", &R::id), required("prompt", &R::prompt),
                          required("disposition", &R::disposition), optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldPrompt fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldPrompt&, const OrraFieldPrompt&);
};

struct OrraFieldConsent {
    bool participate = false;
    bool record = false;
    std::string initials;
    std::string researcher;
    // When the consent was given, as recorded (kept as given, not parsed);
    // absent until a package records it (see VorraFieldArchive::stampedForExport).
    std::optional<std::string> signedAt;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldConsent;
        return std::tuple{required("participate", &R::participate), required("record", &R::record),
                          required("initials", &R::initials), required("researcher", &R::researcher),
                          optional("signedAt", &R::signedAt), optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldConsent fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldConsent&, const OrraFieldConsent&);
};

struct OrraFieldMarker {
    std::string id;
    std::int64_t atMs = 0;
    std::optional<std::string> label;
    std::string createdAt; // kept as given, not parsed
    std::optional<std::string> linkedItemId;
    std::optional<std::string> linkedNoteId;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldMarker;
        return std::tuple{required("id", &R::id), required("atMs", &R::atMs), optional("label", &R::label),
                          required("createdAt", &R::createdAt), optional("linkedItemId", &R::linkedItemId),
                          optional("linkedNoteId", &R::linkedNoteId), optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldMarker fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldMarker&, const OrraFieldMarker&);
};

struct OrraFieldAudioAttachment {
    std::string fileName;
    std::int64_t durationMs = 0;
    std::vector<OrraFieldMarker> markers;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldAudioAttachment;
        return std::tuple{required("fileName", &R::fileName), required("durationMs", &R::durationMs),
                          required("markers", &R::markers), optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldAudioAttachment fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldAudioAttachment&, const OrraFieldAudioAttachment&);
};

struct OrraFieldRating {
    std::string value;
    std::string follow;
    std::string disposition;
    std::optional<OrraFieldAudioAttachment> audioAttachment;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldRating;
        return std::tuple{required("value", &R::value), required("follow", &R::follow),
                          required("disposition", &R::disposition), optional("audioAttachment", &R::audioAttachment),
                          optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldRating fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldRating&, const OrraFieldRating&);
};

// Media bytes as stored: one standard Base64 string.
struct OrraMediaBytesJSON {
    static OrraSharedBytes read(const vantrel::json::Value& value);
    static nlohmann::json toDOM(const OrraSharedBytes& bytes);
};

// A member's name as the package it was read from stored it, where that is
// not how a writer writes its name as read: another writer's bytes (an
// older zip tool's code page, say) and whether they were declared UTF-8.
struct OrraStoredName {
    std::string bytes;
    bool declaredUTF8 = false;
    bool operator==(const OrraStoredName&) const = default;
};

struct OrraFieldMediaFile {
    std::string fileName;
    OrraSharedBytes data; // the file's bytes, in memory or in the package it was read from
    // How its package stored its name (the entry name, folder and all): it
    // goes back so while it is written under the name it was read as.
    std::optional<OrraStoredName> storedName = std::nullopt;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldMediaFile;
        return std::tuple{required("fileName", &R::fileName), coded<OrraMediaBytesJSON>("data", &R::data)};
    }
    static OrraFieldMediaFile fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldMediaFile&, const OrraFieldMediaFile&);
};

// A field note of a case after its first (a tablet records several). The
// studio edits the first note only; these are carried unchanged.
struct OrraFieldNote {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::string body;
    std::optional<std::string> createdAt; // kept as given, not parsed
    std::optional<std::string> drawingFileName;
    std::optional<OrraFieldAudioAttachment> audioAttachment;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldNote;
        return std::tuple{optional("id", &R::id), optional("title", &R::title), required("body", &R::body),
                          optional("createdAt", &R::createdAt), optional("drawingFileName", &R::drawingFileName),
                          optional("audioAttachment", &R::audioAttachment), optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldNote fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldNote&, const OrraFieldNote&);
};

struct OrraFieldArtifact {
    std::string id;
    std::string title;
    std::string kind;
    std::string note;
    std::optional<std::string> fileName;
    std::optional<OrraFieldPackageKeys> packageKeys;

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldArtifact;
        return std::tuple{required("id", &R::id), required("title", &R::title), required("kind", &R::kind),
                          required("note", &R::note), optional("fileName", &R::fileName),
                          optional("packageKeys", &R::packageKeys)};
    }
    static OrraFieldArtifact fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldArtifact&, const OrraFieldArtifact&);
};

struct OrraFieldCase {
    std::string id;
    std::string group;
    std::string site;
    std::string date;
    OrraFieldConsent consent;
    std::string fieldNote;
    std::string exemplarQuote;
    std::string integration;
    std::vector<OrraFieldArtifact> artifacts;
    OrraFieldMap<OrraFieldRating> ratings;                                // by instrument item id
    OrraFieldMap<std::string> openResponses;                              // by prompt id
    OrraFieldMap<OrraFieldAudioAttachment> standaloneQualAudioAttachments; // by prompt id
    std::optional<std::string> fieldNoteID;
    std::optional<std::string> fieldNoteDrawingFileName;
    std::optional<OrraFieldAudioAttachment> fieldNoteAudioAttachment;
    // The first note's title and time as recorded; absent until a package records them.
    std::optional<std::string> fieldNoteTitle;
    std::optional<std::string> fieldNoteCreatedAt;
    // The notes after the first, in order; absent (and left out of the
    // draft) when the case has one note or none.
    std::optional<std::vector<OrraFieldNote>> laterFieldNotes;
    // What the package held beyond this record: in the case's object, in its
    // "metadata" object, in its first field note's object, and in each
    // open-answer object (by prompt id).
    std::optional<OrraFieldPackageKeys> packageKeys;
    std::optional<OrraFieldPackageKeys> metadataKeys;
    std::optional<OrraFieldPackageKeys> fieldNoteKeys;
    std::optional<OrraFieldMap<OrraFieldPackageKeys>> openAnswerKeys;

    // The blank case: the identifier exactly as given, dated today in the
    // short date style of the user's locale, everything else empty or absent.
    static OrraFieldCase makeDefault(std::string id);
    static OrraFieldCase makeDefault(std::string id, std::chrono::system_clock::time_point now);

    // Tolerant: only "id" is required; other members may be missing or null.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraFieldCase;
        return std::tuple{required("id", &R::id), defaulted("group", &R::group), defaulted("site", &R::site),
                          defaulted("date", &R::date), defaulted("consent", &R::consent),
                          defaulted("fieldNote", &R::fieldNote), defaulted("exemplarQuote", &R::exemplarQuote),
                          defaulted("integration", &R::integration), defaulted("artifacts", &R::artifacts),
                          defaulted("ratings", &R::ratings), defaulted("openResponses", &R::openResponses),
                          defaulted("standaloneQualAudioAttachments", &R::standaloneQualAudioAttachments),
                          optional("fieldNoteID", &R::fieldNoteID),
                          optional("fieldNoteDrawingFileName", &R::fieldNoteDrawingFileName),
                          optional("fieldNoteAudioAttachment", &R::fieldNoteAudioAttachment),
                          optional("fieldNoteTitle", &R::fieldNoteTitle),
                          optional("fieldNoteCreatedAt", &R::fieldNoteCreatedAt),
                          optional("laterFieldNotes", &R::laterFieldNotes), optional("packageKeys", &R::packageKeys),
                          optional("metadataKeys", &R::metadataKeys), optional("fieldNoteKeys", &R::fieldNoteKeys),
                          optional("openAnswerKeys", &R::openAnswerKeys)};
    }
    static OrraFieldCase fromJSON(const vantrel::json::Value& value);
    friend bool operator==(const OrraFieldCase&, const OrraFieldCase&);
};

// The entry stored under an identifier, matched by canonical equivalence as
// the maps' equality is; nullptr when there is none.
// Ids are compared as written, on every road that reads a package: a
// composed and a decomposed spelling are two ids.
template <typename V> const V* findEntry(const OrraFieldMap<V>& map, std::string_view key) {
    if (auto it = map.find(key); it != map.end()) return &it->second;
    return nullptr;
}

nlohmann::json toJSON(const OrraFieldStudyInfo& study);
nlohmann::json toJSON(const OrraFieldInstrumentItem& item);
nlohmann::json toJSON(const OrraFieldPrompt& prompt);
nlohmann::json toJSON(const OrraFieldConsent& consent);
nlohmann::json toJSON(const OrraFieldMarker& marker);
nlohmann::json toJSON(const OrraFieldAudioAttachment& attachment);
nlohmann::json toJSON(const OrraFieldRating& rating);
nlohmann::json toJSON(const OrraFieldMediaFile& file);
nlohmann::json toJSON(const OrraFieldNote& note);
nlohmann::json toJSON(const OrraFieldArtifact& artifact);
nlohmann::json toJSON(const OrraFieldCase& fieldCase);

} // namespace orra
