#include "project-model/field/OrraFieldRecords.hpp"

#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/LocaleDate.hpp"

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>

namespace orra {

using vantrel::json::Value;

namespace {

bool same(const std::string& a, const std::string& b) { return vantrel::text::canonicallyEqual(a, b); }

bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

bool same(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return same(x, y); });
}

template <typename V> bool sameEntry(const V& a, const V& b) {
    if constexpr (std::is_same_v<V, std::string>) return same(a, b);
    else return a == b;
}

// Unordered key-value sets: every entry of one has an equal entry under an
// equivalent key in the other, and neither has more entries.
template <typename V> bool sameMap(const OrraFieldMap<V>& a, const OrraFieldMap<V>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, entry] : a) {
        const V* other = findEntry(b, key);
        if (!other || !sameEntry(entry, *other)) return false;
    }
    return true;
}

template <typename R> std::vector<R> readList(const Value& array) {
    std::vector<R> records;
    const std::size_t count = array.size();
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) records.push_back(R::fromJSON(array.element(i)));
    return records;
}

template <typename R> nlohmann::json writeList(const std::vector<R>& records) {
    nlohmann::json array = nlohmann::json::array();
    for (const R& record : records) array.push_back(toJSON(record));
    return array;
}

template <typename V, typename Read> OrraFieldMap<V> readMap(const Value& object, Read read) {
    OrraFieldMap<V> map;
    for (auto& [key, member] : object.members()) map.insert_or_assign(key, read(member));
    return map;
}

template <typename V, typename Write> nlohmann::json writeMap(const OrraFieldMap<V>& map, Write write) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, entry] : map) object[key] = write(entry);
    return object;
}

void putOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& text) {
    if (text) object[key] = *text;
}

// Tolerant members of a case: missing or null give the default, anything
// present is read strictly.
std::string textOrEmpty(const Value& object, std::string_view key) {
    return object.optionalString(key).value_or(std::string());
}

} // namespace

// MARK: Study

OrraFieldStudyInfo OrraFieldStudyInfo::makeDefault() {
    return {"Untitled Mixed Methods Study", "Describe the study purpose before field collection begins.",
            "Participation is voluntary. You may skip any question or stop at any time.", true};
}

OrraFieldStudyInfo OrraFieldStudyInfo::fromJSON(const Value& value) {
    value.requireObject();
    return {value.requireString("title"), value.requireString("purpose"), value.requireString("consent"),
            value.requireBool("onDeviceTranscriptionOnly")};
}

bool operator==(const OrraFieldStudyInfo& a, const OrraFieldStudyInfo& b) {
    return same(a.title, b.title) && same(a.purpose, b.purpose) && same(a.consent, b.consent) &&
           a.onDeviceTranscriptionOnly == b.onDeviceTranscriptionOnly;
}

nlohmann::json toJSON(const OrraFieldStudyInfo& study) {
    return {{"title", study.title},
            {"purpose", study.purpose},
            {"consent", study.consent},
            {"onDeviceTranscriptionOnly", study.onDeviceTranscriptionOnly}};
}

// MARK: Instrument item

bool OrraFieldInstrumentItem::isLinked() const { return !vantrel::text::trimmedView(follow).empty(); }

OrraFieldInstrumentItem OrraFieldInstrumentItem::fromJSON(const Value& value) {
    value.requireObject();
    return {value.requireString("id"),     value.requireString("label"),       value.requireString("type"),
            value.requireString("follow"), value.requireString("disposition"), value.requireStrings("choices")};
}

bool operator==(const OrraFieldInstrumentItem& a, const OrraFieldInstrumentItem& b) {
    return same(a.id, b.id) && same(a.label, b.label) && same(a.type, b.type) && same(a.follow, b.follow) &&
           same(a.disposition, b.disposition) && same(a.choices, b.choices);
}

nlohmann::json toJSON(const OrraFieldInstrumentItem& item) {
    return {{"id", item.id},
            {"label", item.label},
            {"type", item.type},
            {"follow", item.follow},
            {"disposition", item.disposition},
            {"choices", item.choices}};
}

// MARK: Prompt

OrraFieldPrompt OrraFieldPrompt::fromJSON(const Value& value) {
    value.requireObject();
    return {value.requireString("id"), value.requireString("prompt"), value.requireString("disposition")};
}

bool operator==(const OrraFieldPrompt& a, const OrraFieldPrompt& b) {
    return same(a.id, b.id) && same(a.prompt, b.prompt) && same(a.disposition, b.disposition);
}

nlohmann::json toJSON(const OrraFieldPrompt& prompt) {
    return {{"id", prompt.id}, {"prompt", prompt.prompt}, {"disposition", prompt.disposition}};
}

// MARK: Consent

OrraFieldConsent OrraFieldConsent::fromJSON(const Value& value) {
    value.requireObject();
    return {value.requireBool("participate"), value.requireBool("record"), value.requireString("initials"),
            value.requireString("researcher")};
}

bool operator==(const OrraFieldConsent& a, const OrraFieldConsent& b) {
    return a.participate == b.participate && a.record == b.record && same(a.initials, b.initials) &&
           same(a.researcher, b.researcher);
}

nlohmann::json toJSON(const OrraFieldConsent& consent) {
    return {{"participate", consent.participate},
            {"record", consent.record},
            {"initials", consent.initials},
            {"researcher", consent.researcher}};
}

// MARK: Marker

OrraFieldMarker OrraFieldMarker::fromJSON(const Value& value) {
    value.requireObject();
    OrraFieldMarker marker;
    marker.id = value.requireString("id");
    marker.atMs = value.requireInt("atMs");
    marker.label = value.optionalString("label");
    marker.createdAt = value.requireString("createdAt");
    marker.linkedItemId = value.optionalString("linkedItemId");
    marker.linkedNoteId = value.optionalString("linkedNoteId");
    return marker;
}

bool operator==(const OrraFieldMarker& a, const OrraFieldMarker& b) {
    return same(a.id, b.id) && a.atMs == b.atMs && same(a.label, b.label) && same(a.createdAt, b.createdAt) &&
           same(a.linkedItemId, b.linkedItemId) && same(a.linkedNoteId, b.linkedNoteId);
}

nlohmann::json toJSON(const OrraFieldMarker& marker) {
    nlohmann::json object = {{"id", marker.id}, {"atMs", marker.atMs}, {"createdAt", marker.createdAt}};
    putOptional(object, "label", marker.label);
    putOptional(object, "linkedItemId", marker.linkedItemId);
    putOptional(object, "linkedNoteId", marker.linkedNoteId);
    return object;
}

// MARK: Audio attachment

OrraFieldAudioAttachment OrraFieldAudioAttachment::fromJSON(const Value& value) {
    value.requireObject();
    return {value.requireString("fileName"), value.requireInt("durationMs"),
            readList<OrraFieldMarker>(value.require("markers"))};
}

bool operator==(const OrraFieldAudioAttachment& a, const OrraFieldAudioAttachment& b) {
    return same(a.fileName, b.fileName) && a.durationMs == b.durationMs && a.markers == b.markers;
}

nlohmann::json toJSON(const OrraFieldAudioAttachment& attachment) {
    return {{"fileName", attachment.fileName},
            {"durationMs", attachment.durationMs},
            {"markers", writeList(attachment.markers)}};
}

// MARK: Rating

OrraFieldRating OrraFieldRating::fromJSON(const Value& value) {
    value.requireObject();
    OrraFieldRating rating{value.requireString("value"), value.requireString("follow"),
                           value.requireString("disposition"), std::nullopt};
    if (auto attachment = value.optional("audioAttachment"))
        rating.audioAttachment = OrraFieldAudioAttachment::fromJSON(*attachment);
    return rating;
}

bool operator==(const OrraFieldRating& a, const OrraFieldRating& b) {
    return same(a.value, b.value) && same(a.follow, b.follow) && same(a.disposition, b.disposition) &&
           a.audioAttachment == b.audioAttachment;
}

nlohmann::json toJSON(const OrraFieldRating& rating) {
    nlohmann::json object = {{"value", rating.value}, {"follow", rating.follow}, {"disposition", rating.disposition}};
    if (rating.audioAttachment) object["audioAttachment"] = toJSON(*rating.audioAttachment);
    return object;
}

// MARK: Media file

OrraSharedBytes::OrraSharedBytes(std::string bytes)
    : bytes_(bytes.empty() ? nullptr : std::make_shared<const std::string>(std::move(bytes))) {}
OrraSharedBytes::OrraSharedBytes(std::string_view bytes) : OrraSharedBytes(std::string(bytes)) {}
OrraSharedBytes::OrraSharedBytes(const char* bytes) : OrraSharedBytes(std::string(bytes)) {}

OrraFieldMediaFile OrraFieldMediaFile::fromJSON(const Value& value) {
    value.requireObject();
    std::string fileName = value.requireString("fileName");
    const Value data = value.require("data");
    std::optional<std::string> bytes = vantrel::base64::decode(data.asString());
    if (!bytes) data.fail("is not valid Base64");
    return {std::move(fileName), std::move(*bytes)};
}

bool operator==(const OrraFieldMediaFile& a, const OrraFieldMediaFile& b) {
    return same(a.fileName, b.fileName) && a.data == b.data;
}

nlohmann::json toJSON(const OrraFieldMediaFile& file) {
    return {{"fileName", file.fileName}, {"data", vantrel::base64::encode(file.data.view())}};
}

// MARK: Artifact

OrraFieldArtifact OrraFieldArtifact::fromJSON(const Value& value) {
    value.requireObject();
    return {value.requireString("id"), value.requireString("title"), value.requireString("kind"),
            value.requireString("note"), value.optionalString("fileName")};
}

bool operator==(const OrraFieldArtifact& a, const OrraFieldArtifact& b) {
    return same(a.id, b.id) && same(a.title, b.title) && same(a.kind, b.kind) && same(a.note, b.note) &&
           same(a.fileName, b.fileName);
}

nlohmann::json toJSON(const OrraFieldArtifact& artifact) {
    nlohmann::json object = {
        {"id", artifact.id}, {"title", artifact.title}, {"kind", artifact.kind}, {"note", artifact.note}};
    putOptional(object, "fileName", artifact.fileName);
    return object;
}

// MARK: Case

OrraFieldCase OrraFieldCase::makeDefault(std::string id) {
    return makeDefault(std::move(id), std::chrono::system_clock::now());
}

OrraFieldCase OrraFieldCase::makeDefault(std::string id, std::chrono::system_clock::time_point now) {
    OrraFieldCase fieldCase;
    fieldCase.id = std::move(id);
    fieldCase.date = vantrel::LocaleDate::shortDate(vantrel::LocaleDate::localDay(now));
    return fieldCase;
}

OrraFieldCase OrraFieldCase::fromJSON(const Value& value) {
    value.requireObject();
    OrraFieldCase fieldCase;
    fieldCase.id = value.requireString("id");
    fieldCase.group = textOrEmpty(value, "group");
    fieldCase.site = textOrEmpty(value, "site");
    fieldCase.date = textOrEmpty(value, "date");
    if (auto consent = value.optional("consent")) fieldCase.consent = OrraFieldConsent::fromJSON(*consent);
    fieldCase.fieldNote = textOrEmpty(value, "fieldNote");
    fieldCase.exemplarQuote = textOrEmpty(value, "exemplarQuote");
    fieldCase.integration = textOrEmpty(value, "integration");
    if (auto artifacts = value.optional("artifacts")) fieldCase.artifacts = readList<OrraFieldArtifact>(*artifacts);
    if (auto ratings = value.optional("ratings"))
        fieldCase.ratings = readMap<OrraFieldRating>(*ratings, [](const Value& v) { return OrraFieldRating::fromJSON(v); });
    if (auto responses = value.optional("openResponses"))
        fieldCase.openResponses = readMap<std::string>(*responses, [](const Value& v) { return v.asString(); });
    if (auto attachments = value.optional("standaloneQualAudioAttachments"))
        fieldCase.standaloneQualAudioAttachments = readMap<OrraFieldAudioAttachment>(
            *attachments, [](const Value& v) { return OrraFieldAudioAttachment::fromJSON(v); });
    fieldCase.fieldNoteID = value.optionalString("fieldNoteID");
    fieldCase.fieldNoteDrawingFileName = value.optionalString("fieldNoteDrawingFileName");
    if (auto attachment = value.optional("fieldNoteAudioAttachment"))
        fieldCase.fieldNoteAudioAttachment = OrraFieldAudioAttachment::fromJSON(*attachment);
    return fieldCase;
}

bool operator==(const OrraFieldCase& a, const OrraFieldCase& b) {
    return same(a.id, b.id) && same(a.group, b.group) && same(a.site, b.site) && same(a.date, b.date) &&
           a.consent == b.consent && same(a.fieldNote, b.fieldNote) && same(a.exemplarQuote, b.exemplarQuote) &&
           same(a.integration, b.integration) && a.artifacts == b.artifacts && sameMap(a.ratings, b.ratings) &&
           sameMap(a.openResponses, b.openResponses) &&
           sameMap(a.standaloneQualAudioAttachments, b.standaloneQualAudioAttachments) &&
           same(a.fieldNoteID, b.fieldNoteID) && same(a.fieldNoteDrawingFileName, b.fieldNoteDrawingFileName) &&
           a.fieldNoteAudioAttachment == b.fieldNoteAudioAttachment;
}

nlohmann::json toJSON(const OrraFieldCase& fieldCase) {
    nlohmann::json object = {
        {"id", fieldCase.id},
        {"group", fieldCase.group},
        {"site", fieldCase.site},
        {"date", fieldCase.date},
        {"consent", toJSON(fieldCase.consent)},
        {"fieldNote", fieldCase.fieldNote},
        {"exemplarQuote", fieldCase.exemplarQuote},
        {"integration", fieldCase.integration},
        {"artifacts", writeList(fieldCase.artifacts)},
        {"ratings", writeMap(fieldCase.ratings, [](const OrraFieldRating& r) { return toJSON(r); })},
        {"openResponses", writeMap(fieldCase.openResponses, [](const std::string& t) { return nlohmann::json(t); })},
        {"standaloneQualAudioAttachments",
         writeMap(fieldCase.standaloneQualAudioAttachments, [](const OrraFieldAudioAttachment& a) { return toJSON(a); })},
    };
    putOptional(object, "fieldNoteID", fieldCase.fieldNoteID);
    putOptional(object, "fieldNoteDrawingFileName", fieldCase.fieldNoteDrawingFileName);
    if (fieldCase.fieldNoteAudioAttachment) object["fieldNoteAudioAttachment"] = toJSON(*fieldCase.fieldNoteAudioAttachment);
    return object;
}

} // namespace orra
