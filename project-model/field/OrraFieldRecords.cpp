/*
 * Reads, writes and compares the field study's records, from study info and instrument items down
 * to whole cases. Each fromJSON goes through vantrel::json::readRecord and each toJSON through
 * vantrel::json::recordToDOM, so the field list those helpers use for a type decides what is read
 * and written. Each operator== is hand-written: texts compare through the local `same` overloads
 * rather than byte for byte, keyed maps compare without regard to order, and nested records and
 * OrraFieldPackageKeys compare through their own operator==.
 */
#include "project-model/field/OrraFieldRecords.hpp"

#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/LocaleDate.hpp"

#include "VantrelCore/support/RecordDOM.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace orra {

using vantrel::json::Value;

namespace {

// Every text comparison in the equality operators below ends here, so two texts that
// vantrel::text::canonicallyEqual accepts count as equal even when their bytes differ.
bool same(const std::string& a, const std::string& b) { return vantrel::text::canonicallyEqual(a, b); }

bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // An absent text never equals a present one, even an empty one: nullopt against "" gives
    // false, and two nullopts give true.
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

bool same(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // The four-iterator std::equal also checks length, so ["a"] against ["a", "b"] is false even
    // though the shared prefix matches; order matters.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return same(x, y); });
}

template <typename V> bool sameEntry(const V& a, const V& b) {
    // The comparison is chosen at compile time. String entries use canonical text equality, and
    // any other entry type (a rating, an audio attachment) uses its own operator==.
    if constexpr (std::is_same_v<V, std::string>) return same(a, b);
    else return a == b;
}

// Unordered key-value sets: every entry of one has an equal entry under an
// equivalent key in the other, and neither has more entries.
template <typename V> bool sameMap(const OrraFieldMap<V>& a, const OrraFieldMap<V>& b) {
    // Only a's entries are looked up in b, so the size check is what catches b holding extra
    // entries.
    if (a.size() != b.size()) return false;
    for (const auto& [key, entry] : a) {
        // An exact lookup is tried first. Only when findEntry gives null does the loop scan all of
        // b for a key that `same` accepts, stopping at the first match, so a map whose keys differ
        // only in that sense still costs one linear scan per entry.
        const V* other = findEntry(b, key);
        for (auto it = b.begin(); !other && it != b.end(); ++it)
            if (same(it->first, key)) other = &it->second;
        // A key with no equivalent in b, or a matching key whose entry differs, ends the
        // comparison at once.
        if (!other || !sameEntry(entry, *other)) return false;
    }
    return true;
}

} // namespace

// MARK: Study

OrraFieldStudyInfo OrraFieldStudyInfo::makeDefault() {
    // Placeholder texts for a new study, with the trailing true setting onDeviceTranscriptionOnly.
    // The braced values fill members in declaration order, so reordering the struct's fields
    // changes where each value lands.
    return {"Untitled Mixed Methods Study", "Describe the study purpose before field collection begins.",
            "Participation is voluntary. You may skip any question or stop at any time.", true};
}

OrraFieldStudyInfo OrraFieldStudyInfo::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldStudyInfo>(value);
}

bool operator==(const OrraFieldStudyInfo& a, const OrraFieldStudyInfo& b) {
    // Kept package keys take part in equality: two studies with identical visible fields but
    // different content kept from a package compare unequal.
    return same(a.title, b.title) && same(a.purpose, b.purpose) && same(a.consent, b.consent) &&
           a.onDeviceTranscriptionOnly == b.onDeviceTranscriptionOnly && a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldStudyInfo& study) { return vantrel::json::recordToDOM(study); }

// MARK: Instrument item

bool OrraFieldInstrumentItem::isLinked() const { return !vantrel::text::trimmedView(follow).empty(); }

OrraFieldInstrumentItem OrraFieldInstrumentItem::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldInstrumentItem>(value);
}

bool operator==(const OrraFieldInstrumentItem& a, const OrraFieldInstrumentItem& b) {
    // The choices list compares element by element in order through the vector overload of `same`.
    return same(a.id, b.id) && same(a.label, b.label) && same(a.type, b.type) && same(a.follow, b.follow) &&
           same(a.disposition, b.disposition) && same(a.choices, b.choices) && a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldInstrumentItem& item) { return vantrel::json::recordToDOM(item); }

// MARK: Prompt

OrraFieldPrompt OrraFieldPrompt::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldPrompt>(value);
}

bool operator==(const OrraFieldPrompt& a, const OrraFieldPrompt& b) {
    return same(a.id, b.id) && same(a.prompt, b.prompt) && same(a.disposition, b.disposition) &&
           a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldPrompt& prompt) { return vantrel::json::recordToDOM(prompt); }

// MARK: Consent

OrraFieldConsent OrraFieldConsent::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldConsent>(value);
}

bool operator==(const OrraFieldConsent& a, const OrraFieldConsent& b) {
    // participate and record compare with plain ==, while initials, researcher and signedAt go
    // through canonical text equality.
    return a.participate == b.participate && a.record == b.record && same(a.initials, b.initials) &&
           same(a.researcher, b.researcher) && same(a.signedAt, b.signedAt) && a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldConsent& consent) { return vantrel::json::recordToDOM(consent); }

// MARK: Marker

OrraFieldMarker OrraFieldMarker::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldMarker>(value);
}

bool operator==(const OrraFieldMarker& a, const OrraFieldMarker& b) {
    // atMs compares exactly; every other field except packageKeys uses the text rules.
    return same(a.id, b.id) && a.atMs == b.atMs && same(a.label, b.label) && same(a.createdAt, b.createdAt) &&
           same(a.linkedItemId, b.linkedItemId) && same(a.linkedNoteId, b.linkedNoteId) && a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldMarker& marker) { return vantrel::json::recordToDOM(marker); }

// MARK: Audio attachment

OrraFieldAudioAttachment OrraFieldAudioAttachment::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldAudioAttachment>(value);
}

bool operator==(const OrraFieldAudioAttachment& a, const OrraFieldAudioAttachment& b) {
    // markers compare as a vector, in order, each through OrraFieldMarker's operator==.
    return same(a.fileName, b.fileName) && a.durationMs == b.durationMs && a.markers == b.markers &&
           a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldAudioAttachment& attachment) { return vantrel::json::recordToDOM(attachment); }

// MARK: Rating

OrraFieldRating OrraFieldRating::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldRating>(value);
}

bool operator==(const OrraFieldRating& a, const OrraFieldRating& b) {
    return same(a.value, b.value) && same(a.follow, b.follow) && same(a.disposition, b.disposition) &&
           a.audioAttachment == b.audioAttachment && a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldRating& rating) { return vantrel::json::recordToDOM(rating); }

// MARK: Media file

OrraSharedBytes OrraMediaBytesJSON::read(const Value& value) {
    // Text that is not valid Base64 is reported through value.fail, with the reader's context for
    // this value.
    std::optional<std::string> bytes = vantrel::base64::decode(value.asString());
    if (!bytes) value.fail("is not valid Base64");
    return std::move(*bytes);
}

nlohmann::json OrraMediaBytesJSON::toDOM(const OrraSharedBytes& bytes) {
    // The whole media file is read into memory and then encoded, and the Base64 text grows by a
    // third: 3 bytes become 4 characters, so 300 KB of audio becomes about 400 KB of JSON text.
    OrraMediaReader reader;
    return vantrel::base64::encode(reader.readAll(bytes));
}

OrraFieldMediaFile OrraFieldMediaFile::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldMediaFile>(value);
}

bool operator==(const OrraFieldMediaFile& a, const OrraFieldMediaFile& b) {
    // Unlike the other records, a media file compares by file name, bytes and stored name only,
    // with no package keys.
    return same(a.fileName, b.fileName) && a.data == b.data && a.storedName == b.storedName;
}

nlohmann::json toJSON(const OrraFieldMediaFile& file) { return vantrel::json::recordToDOM(file); }

// MARK: Field note

OrraFieldNote OrraFieldNote::fromJSON(const Value& value) { return vantrel::json::readRecord<OrraFieldNote>(value); }

bool operator==(const OrraFieldNote& a, const OrraFieldNote& b) {
    return same(a.id, b.id) && same(a.title, b.title) && same(a.body, b.body) && same(a.createdAt, b.createdAt) &&
           same(a.drawingFileName, b.drawingFileName) && a.audioAttachment == b.audioAttachment &&
           a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldNote& note) { return vantrel::json::recordToDOM(note); }

// MARK: Artifact

OrraFieldArtifact OrraFieldArtifact::fromJSON(const Value& value) {
    return vantrel::json::readRecord<OrraFieldArtifact>(value);
}

bool operator==(const OrraFieldArtifact& a, const OrraFieldArtifact& b) {
    return same(a.id, b.id) && same(a.title, b.title) && same(a.kind, b.kind) && same(a.note, b.note) &&
           same(a.fileName, b.fileName) && a.packageKeys == b.packageKeys;
}

nlohmann::json toJSON(const OrraFieldArtifact& artifact) { return vantrel::json::recordToDOM(artifact); }

// MARK: Case

OrraFieldCase OrraFieldCase::makeDefault(std::string id) {
    // Passes the current system time to the overload that takes an explicit instant.
    return makeDefault(std::move(id), std::chrono::system_clock::now());
}

OrraFieldCase OrraFieldCase::makeDefault(std::string id, std::chrono::system_clock::time_point now) {
    OrraFieldCase fieldCase;
    fieldCase.id = std::move(id);
    // The instant is turned into the local calendar day before it is formatted, so the stored date
    // follows the machine's time zone and locale, not UTC.
    fieldCase.date = vantrel::LocaleDate::shortDate(vantrel::LocaleDate::localDay(now));
    return fieldCase;
}

OrraFieldCase OrraFieldCase::fromJSON(const Value& value) { return vantrel::json::readRecord<OrraFieldCase>(value); }

bool operator==(const OrraFieldCase& a, const OrraFieldCase& b) {
    // ratings, openResponses and standaloneQualAudioAttachments compare as unordered maps through
    // sameMap, while artifacts and laterFieldNotes compare as ordered vectors. The four key sets
    // (package, metadata, field note and open answer) must all match too.
    return same(a.id, b.id) && same(a.group, b.group) && same(a.site, b.site) && same(a.date, b.date) &&
           a.consent == b.consent && same(a.fieldNote, b.fieldNote) && same(a.exemplarQuote, b.exemplarQuote) &&
           same(a.integration, b.integration) && a.artifacts == b.artifacts && sameMap(a.ratings, b.ratings) &&
           sameMap(a.openResponses, b.openResponses) &&
           sameMap(a.standaloneQualAudioAttachments, b.standaloneQualAudioAttachments) &&
           same(a.fieldNoteID, b.fieldNoteID) && same(a.fieldNoteDrawingFileName, b.fieldNoteDrawingFileName) &&
           a.fieldNoteAudioAttachment == b.fieldNoteAudioAttachment && same(a.fieldNoteTitle, b.fieldNoteTitle) &&
           same(a.fieldNoteCreatedAt, b.fieldNoteCreatedAt) && a.laterFieldNotes == b.laterFieldNotes &&
           a.packageKeys == b.packageKeys && a.metadataKeys == b.metadataKeys && a.fieldNoteKeys == b.fieldNoteKeys &&
           a.openAnswerKeys == b.openAnswerKeys;
}

// Serialization goes through recordToDOM like every other record here, so only the fields that
// helper knows for OrraFieldCase are written.
nlohmann::json toJSON(const OrraFieldCase& fieldCase) { return vantrel::json::recordToDOM(fieldCase); }

} // namespace orra
