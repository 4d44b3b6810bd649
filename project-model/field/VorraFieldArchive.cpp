#include "project-model/field/VorraFieldArchive.hpp"

#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/StoredZipWriter.hpp"

#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <unistd.h>

namespace orra {

using Json = nlohmann::json;
using Zip = vantrel::ZipArchiveReader;

VorraFieldArchiveError VorraFieldArchiveError::writeFailed(std::string reason) {
    VorraFieldArchiveError error(Case::writeFailed, "Could not save field package: " + reason);
    error.reason_ = std::move(reason);
    return error;
}

VorraFieldArchiveError VorraFieldArchiveError::damagedPackage(const std::string& detail) {
    return VorraFieldArchiveError(Case::damagedPackage, "This field package could not be opened. " + detail);
}

VorraFieldArchiveError VorraFieldArchiveError::unreadablePackage() {
    return VorraFieldArchiveError(Case::unreadablePackage, "This file is not a valid Vantrel Orra Zarav Adazer package.");
}

namespace VorraFieldArchive {
namespace {

constexpr std::string_view kManifestName = "manifest.json";
constexpr std::string_view kUntitledStudy = "Untitled mixed methods field study";
constexpr std::string_view kUntitledArtifact = "Field artifact";
constexpr std::string_view kUntitledNote = "Field note";

// ---------------------------------------------------------------- writing

// The folders of a package's media, in the order a reference looks in them
// when its own kind's folder does not hold the file; then the package's root.
constexpr std::string_view kAudioFolder = "audio/";
constexpr std::string_view kDrawingFolder = "pencil-notes/";
constexpr std::string_view kArtifactFolder = "artifacts/";
constexpr std::string_view kOtherMediaFolder = "media/"; // files no case refers to
constexpr std::array<std::string_view, 4> kMediaFolders = {kAudioFolder, kDrawingFolder, kArtifactFolder,
                                                           kOtherMediaFolder};

// The folder a media file keeps when it came from a package under a folder's
// name ("artifacts/P001.png"); absent for a bare name or any other path.
std::optional<std::string_view> keptFolder(std::string_view fileName) {
    for (std::string_view folder : kMediaFolders)
        if (fileName.starts_with(folder) && fileName.size() > folder.size() &&
            fileName.find('/', folder.size()) == std::string_view::npos)
            return folder;
    return std::nullopt;
}

// The notes of a case after its first; none when it records none.
const std::vector<OrraFieldNote>& laterNotes(const OrraFieldCase& fieldCase) {
    static const std::vector<OrraFieldNote> kNone;
    return fieldCase.laterFieldNotes ? *fieldCase.laterFieldNotes : kNone;
}

// Every media reference of a case: the recordings of answers, of open answers
// and of the field note, the note's drawing, the later notes' recordings and
// drawings, the artifacts' files; each with the folder its kind keeps.
template <typename Visit> void forEachMediaReference(const OrraFieldCase& fieldCase, Visit&& visit) {
    for (const auto& [id, rating] : fieldCase.ratings)
        if (rating.audioAttachment) visit(rating.audioAttachment->fileName, kAudioFolder);
    for (const auto& [id, audio] : fieldCase.standaloneQualAudioAttachments) visit(audio.fileName, kAudioFolder);
    if (fieldCase.fieldNoteAudioAttachment) visit(fieldCase.fieldNoteAudioAttachment->fileName, kAudioFolder);
    if (fieldCase.fieldNoteDrawingFileName) visit(*fieldCase.fieldNoteDrawingFileName, kDrawingFolder);
    for (const OrraFieldNote& note : laterNotes(fieldCase)) {
        if (note.audioAttachment) visit(note.audioAttachment->fileName, kAudioFolder);
        if (note.drawingFileName) visit(*note.drawingFileName, kDrawingFolder);
    }
    for (const OrraFieldArtifact& artifact : fieldCase.artifacts)
        if (artifact.fileName) visit(*artifact.fileName, kArtifactFolder);
}

// Where a workspace's media go in a package: each file in its folder under a
// name no other file of the package has, and the name each case reference
// is written with, so that every reference points at its own file.
class MediaPlan {
public:
    explicit MediaPlan(const OrraFieldWorkspace& workspace) : media_(workspace.mediaFiles) {
        for (std::size_t i = 0; i < media_.size(); ++i) {
            const std::string_view name = media_[i].fileName;
            if (!isSafeMediaName(bareName(name))) continue;
            byName_.try_emplace(name, i);
            byBareName_.try_emplace(bareName(name), i);
        }
        // A file goes to the folder of the last reference that reaches it;
        // one that came from a package keeps the folder it was read from.
        std::vector<std::optional<std::string_view>> folders(media_.size());
        for (const OrraFieldCase& fieldCase : workspace.cases)
            forEachMediaReference(fieldCase, [&](const std::string& fileName, std::string_view folder) {
                if (const std::optional<std::size_t> file = find(fileName, folder)) folders[*file] = folder;
            });
        std::vector<std::string> wanted(media_.size());
        for (std::size_t i = 0; i < media_.size(); ++i) {
            const std::string_view name = media_[i].fileName;
            if (!isSafeMediaName(bareName(name))) continue;
            const std::string_view folder =
                !folders[i] ? kOtherMediaFolder : keptFolder(name).value_or(*folders[i]);
            wanted[i] = std::string(folder) + std::string(bareName(name));
        }
        // A name another file took first is numbered, never to a name a
        // later file wants as it is.
        const std::set<std::string, std::less<>> wantedNames(wanted.begin(), wanted.end());
        std::set<std::string, std::less<>> taken;
        entries_.resize(media_.size());
        for (std::size_t i = 0; i < media_.size(); ++i)
            if (!wanted[i].empty()) entries_[i] = uniqueName(wanted[i], taken, wantedNames);
    }

    // Whether a file of the workspace is the one a reference names.
    bool holds(std::string_view fileName, std::string_view folder) const { return find(fileName, folder).has_value(); }

    // Each media file's entry name in the package; empty for a file under a
    // name that is never written.
    const std::vector<std::string>& entryNames() const { return entries_; }

    // The bare name a reference of the kind kept in `folder` is written with:
    // that of its file's entry, or its own when no file of the workspace has it.
    std::string written(std::string_view fileName, std::string_view folder) const {
        const std::optional<std::size_t> file = find(fileName, folder);
        return std::string(bareName(file ? std::string_view(entries_[*file]) : fileName));
    }

private:
    // The file a reference names: the one of exactly its name, else the one
    // read from the reference's folder under its bare name, else the first of
    // its bare name.
    std::optional<std::size_t> find(std::string_view fileName, std::string_view folder) const {
        if (fileName.empty()) return std::nullopt;
        if (auto it = byName_.find(fileName); it != byName_.end()) return it->second;
        const std::string_view bare = bareName(fileName);
        if (auto it = byName_.find(std::string(folder) + std::string(bare)); it != byName_.end()) return it->second;
        if (auto it = byBareName_.find(bare); it != byBareName_.end()) return it->second;
        return std::nullopt;
    }

    const std::vector<OrraFieldMediaFile>& media_;
    std::map<std::string_view, std::size_t, std::less<>> byName_;
    std::map<std::string_view, std::size_t, std::less<>> byBareName_;
    std::vector<std::string> entries_;
};

std::optional<std::int64_t> wholeNumber(std::string_view v) {
    std::string_view digits = v;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    if (v.front() == '+') v.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (error != std::errc() || end != v.data() + v.size()) return std::nullopt; // beyond 64 bits
    return value;
}

// A finite number as JSON: whole values below 2^53 as integers (7, not 7.0).
Json numberJSON(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) return static_cast<std::int64_t>(value);
    return value;
}

struct TypedAnswer {
    Json likert = nullptr;
    Json numeric = nullptr;
    Json choice = nullptr;
};

// A numeric answer as JSON: a number only when that number holds every digit
// typed. An integer within 64 bits is written as that integer; another
// decimal literal as its double when the double's shortest text names the
// same value ("3.50" as 3.5). Anything else, infinities, not-a-number and
// literals with more digits than a double keeps (9007199254740993.5,
// 123456789012345678901) among them, stays the answer's text.
Json numericJSON(const std::string& v) {
    const std::string_view trimmed = vantrel::text::trimmedView(v);
    if (std::optional<std::int64_t> whole = wholeNumber(trimmed)) return *whole;
    const std::optional<std::string> value = vantrel::numtext::decimalValue(trimmed);
    if (!value) return v;
    const std::optional<double> number = vantrel::parseNumber(trimmed);
    if (!number || !std::isfinite(*number) || vantrel::numtext::decimalValue(vantrel::numtext::shortest(*number)) != value) return v;
    return numberJSON(*number);
}

TypedAnswer typedAnswer(const std::string& v, const std::string& type) {
    TypedAnswer answer;
    if (v.empty()) return answer;
    if (type == "likert") {
        if (std::optional<std::int64_t> whole = wholeNumber(v)) answer.likert = *whole;
        else answer.likert = v;
    } else if (type == "numeric") {
        answer.numeric = numericJSON(v);
    } else if (type == "choice") {
        answer.choice = v;
    }
    return answer;
}

Json textArray(const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) array.push_back(text);
    return array;
}

Json audioObject(const OrraFieldAudioAttachment& audio, const MediaPlan& media) {
    Json markers = Json::array();
    for (const OrraFieldMarker& marker : audio.markers) {
        Json object = {{"id", marker.id}, {"atMs", marker.atMs}, {"createdAt", marker.createdAt}};
        if (marker.label) object["label"] = *marker.label;
        if (marker.linkedItemId) object["linkedItemId"] = *marker.linkedItemId;
        if (marker.linkedNoteId) object["linkedNoteId"] = *marker.linkedNoteId;
        markers.push_back(std::move(object));
    }
    return {{"fileName", media.written(audio.fileName, kAudioFolder)},
            {"durationMs", audio.durationMs},
            {"markers", std::move(markers)}};
}

// The records below are those of a study stamped for its export (see
// stampedForExport): every time and note id written is recorded by then.

Json consentObject(const OrraFieldConsent& consent) {
    Json object = {{"agreedToParticipate", consent.participate},
                   {"agreedToRecord", consent.record},
                   {"participantInitials", clean(consent.initials)},
                   {"researcherName", clean(consent.researcher)}};
    if (consent.participate && consent.signedAt) object["signedAt"] = *consent.signedAt;
    return object;
}

Json quantResponseObject(const OrraFieldInstrumentItem& item, const OrraFieldRating& rating, const MediaPlan& media) {
    const TypedAnswer answer = typedAnswer(rating.value, item.type);
    Json object = {{"id", item.id},
                   {"itemText", item.label},
                   {"inputType", item.type},
                   {"choices", textArray(item.choices)},
                   {"linkedPrompt", item.follow},
                   {"linkedResponse", clean(rating.follow)},
                   {"disposition", rating.disposition.empty() ? item.disposition : rating.disposition},
                   {"likertValue", answer.likert},
                   {"numericValue", answer.numeric},
                   {"choiceValue", answer.choice}};
    if (rating.audioAttachment) object["audioAttachment"] = audioObject(*rating.audioAttachment, media);
    return object;
}

// Whether the case's first note is written: it has content, or notes follow it.
bool writesFirstNote(const OrraFieldCase& fieldCase) {
    return !clean(fieldCase.fieldNote).empty() || fieldCase.fieldNoteDrawingFileName ||
           fieldCase.fieldNoteAudioAttachment || !laterNotes(fieldCase).empty();
}

Json noteObject(const OrraFieldNote& note, const MediaPlan& media) {
    Json object = {{"id", note.id.value_or("")},
                   {"title", note.title.value_or(std::string(kUntitledNote))},
                   {"body", clean(note.body)},
                   {"createdAt", note.createdAt.value_or("")}};
    if (note.drawingFileName) object["drawingFileName"] = media.written(*note.drawingFileName, kDrawingFolder);
    if (note.audioAttachment) object["audioAttachment"] = audioObject(*note.audioAttachment, media);
    return object;
}

Json fieldNotesArray(const OrraFieldCase& fieldCase, const MediaPlan& media) {
    Json notes = Json::array();
    if (writesFirstNote(fieldCase))
        notes.push_back(noteObject({fieldCase.fieldNoteID, fieldCase.fieldNoteTitle, fieldCase.fieldNote,
                                    fieldCase.fieldNoteCreatedAt, fieldCase.fieldNoteDrawingFileName,
                                    fieldCase.fieldNoteAudioAttachment},
                                   media));
    for (const OrraFieldNote& note : laterNotes(fieldCase)) notes.push_back(noteObject(note, media));
    return notes;
}

Json artifactObject(const OrraFieldArtifact& artifact, const MediaPlan& media) {
    Json object = {{"id", artifact.id},
                   {"title", clean(artifact.title).empty() ? std::string(kUntitledArtifact) : artifact.title},
                   {"kind", artifact.kind},
                   {"note", clean(artifact.note)}};
    if (artifact.fileName) object["fileName"] = media.written(*artifact.fileName, kArtifactFolder);
    return object;
}

Json caseObject(const OrraFieldWorkspace& workspace, const OrraFieldCase& fieldCase, const MediaPlan& media) {
    static const OrraFieldRating kNoRating;
    Json responses = Json::array();
    for (const OrraFieldInstrumentItem& item : workspace.instrument) {
        const OrraFieldRating* rating = findEntry(fieldCase.ratings, item.id);
        responses.push_back(quantResponseObject(item, rating ? *rating : kNoRating, media));
    }
    Json openAnswers = Json::array();
    for (const OrraFieldPrompt& prompt : workspace.prompts) {
        const std::string* response = findEntry(fieldCase.openResponses, prompt.id);
        Json object = {{"id", prompt.id},
                       {"prompt", prompt.prompt},
                       {"response", response ? clean(*response) : std::string()},
                       {"disposition", prompt.disposition}};
        if (const OrraFieldAudioAttachment* audio = findEntry(fieldCase.standaloneQualAudioAttachments, prompt.id))
            object["audioAttachment"] = audioObject(*audio, media);
        openAnswers.push_back(std::move(object));
    }
    Json artifacts = Json::array();
    for (const OrraFieldArtifact& artifact : fieldCase.artifacts) artifacts.push_back(artifactObject(artifact, media));
    return {{"metadata",
             {{"participantID", clean(fieldCase.id)},
              {"groupRole", clean(fieldCase.group)},
              {"siteLocation", clean(fieldCase.site)},
              {"sessionDate", clean(fieldCase.date)}}},
            {"consent", consentObject(fieldCase.consent)},
            {"quantResponses", std::move(responses)},
            {"standaloneQual", std::move(openAnswers)},
            {"fieldNotes", fieldNotesArray(fieldCase, media)},
            {"artifacts", std::move(artifacts)},
            {"integrationSummary", clean(fieldCase.integration)},
            {"exemplarQuote", clean(fieldCase.exemplarQuote)}};
}

// ---------------------------------------------------------------- reading

constexpr std::string_view kUntitledReadStudy = "Untitled Mixed Methods Study";
constexpr std::string_view kDefaultPurpose = "Describe the study purpose before field collection begins.";
constexpr std::string_view kDefaultConsent =
    "Participation is voluntary. You may skip any question or stop at any time.";

// A member of an object; null when absent or when `object` is no object.
template <typename JsonT> JsonT* member(JsonT& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* textMember(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::string textOr(const Json& object, std::string_view key, std::string_view fallback) {
    const std::string* text = textMember(object, key);
    return text ? *text : std::string(fallback);
}

// A case's detail: a text, or a number another writer put there (a
// participant 1001) as its digits, as the dataset import reads it.
std::string metadataText(const Json& metadata, std::string_view key) {
    const Json* value = member(metadata, key);
    if (value && value->is_number()) return vantrel::json::numberCellText(*value);
    return textOr(metadata, key, "");
}

std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    if (const std::string* text = textMember(object, key)) return *text;
    return std::nullopt;
}

bool flagOr(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A JSON number truncated towards zero; absent for any other value. Numbers
// beyond the 64-bit range are held at its ends.
std::optional<std::int64_t> truncatedInteger(const Json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const std::uint64_t n = value->get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(n);
    }
    const double d = value->get<double>();
    if (std::isnan(d)) return std::nullopt;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

// The elements of an array that are objects, each with its position; none
// when the value is not an array.
template <typename JsonT, typename F> void forEachObject(JsonT* array, F&& visit) {
    if (!array || !array->is_array()) return;
    std::size_t position = 0;
    for (JsonT& element : *array) {
        if (element.is_object()) visit(element, position);
        ++position;
    }
}

std::vector<std::string> textList(const Json* array) {
    std::vector<std::string> texts;
    if (!array || !array->is_array()) return texts;
    for (const Json& element : *array)
        if (element.is_string()) texts.push_back(element.get<std::string>());
    return texts;
}

std::string answerText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return vantrel::json::numberCellText(value);
    return value.dump(-1, ' ', false, Json::error_handler_t::replace); // another writer's array or object
}

std::optional<OrraFieldAudioAttachment> audioAttachment(const Json* value) {
    if (!value) return std::nullopt;
    const std::string* fileName = textMember(*value, "fileName");
    if (!fileName) return std::nullopt;
    OrraFieldAudioAttachment audio;
    audio.fileName = std::string(bareName(*fileName));
    audio.durationMs = truncatedInteger(member(*value, "durationMs")).value_or(0);
    forEachObject(member(*value, "markers"), [&](const Json& marker, std::size_t) {
        const std::string* id = textMember(marker, "id");
        const std::optional<std::int64_t> atMs = truncatedInteger(member(marker, "atMs"));
        const std::string* createdAt = textMember(marker, "createdAt");
        if (!id || !atMs || !createdAt) return;
        audio.markers.push_back({*id, *atMs, optionalText(marker, "label"), *createdAt,
                                 optionalText(marker, "linkedItemId"), optionalText(marker, "linkedNoteId")});
    });
    return audio;
}

std::string defaultCaseID(std::size_t position) {
    std::string number = std::to_string(position + 1);
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return "P" + number;
}

const std::string* typeOfItem(const std::vector<OrraFieldInstrumentItem>& instrument, const std::string& id) {
    for (const OrraFieldInstrumentItem& item : instrument)
        if (item.id == id) return &item.type;
    return nullptr;
}

OrraFieldCase parseCase(const Json& object, std::size_t position, const std::vector<OrraFieldInstrumentItem>& instrument) {
    static const Json kEmptyObject = Json::object();
    const Json* metadataValue = member(object, "metadata");
    const Json& metadata = metadataValue && metadataValue->is_object() ? *metadataValue : kEmptyObject;
    const Json* consentValue = member(object, "consent");
    const Json& consent = consentValue && consentValue->is_object() ? *consentValue : kEmptyObject;

    OrraFieldCase fieldCase;
    fieldCase.id = clean(metadataText(metadata, "participantID"));
    if (fieldCase.id.empty()) fieldCase.id = defaultCaseID(position);
    fieldCase.group = metadataText(metadata, "groupRole");
    fieldCase.site = metadataText(metadata, "siteLocation");
    fieldCase.date = metadataText(metadata, "sessionDate");
    fieldCase.consent.participate = flagOr(consent, "agreedToParticipate");
    fieldCase.consent.record = flagOr(consent, "agreedToRecord");
    fieldCase.consent.initials = textOr(consent, "participantInitials", "");
    fieldCase.consent.researcher = textOr(consent, "researcherName", "");
    fieldCase.consent.signedAt = optionalText(consent, "signedAt");

    forEachObject(member(object, "quantResponses"), [&](const Json& response, std::size_t) {
        const std::string* id = textMember(response, "id");
        if (!id) return;
        const std::string* type = typeOfItem(instrument, *id);
        if (!type) type = textMember(response, "inputType");
        const std::string t = type ? *type : "likert";
        const char* key = t == "likert" ? "likertValue" : t == "numeric" ? "numericValue" : t == "choice" ? "choiceValue" : nullptr;
        OrraFieldRating rating;
        if (const Json* value = key ? member(response, key) : nullptr; value && !value->is_null())
            rating.value = answerText(*value);
        rating.follow = textOr(response, "linkedResponse", "");
        rating.disposition = textOr(response, "disposition", "");
        rating.audioAttachment = audioAttachment(member(response, "audioAttachment"));
        fieldCase.ratings[*id] = std::move(rating);
    });
    forEachObject(member(object, "standaloneQual"), [&](const Json& answer, std::size_t) {
        const std::string* id = textMember(answer, "id");
        if (!id) return;
        fieldCase.openResponses[*id] = textOr(answer, "response", "");
        if (auto audio = audioAttachment(member(answer, "audioAttachment")))
            fieldCase.standaloneQualAudioAttachments[*id] = std::move(*audio);
    });
    // The first note fills the case's note; every later one is kept as it is.
    bool noteRead = false;
    forEachObject(member(object, "fieldNotes"), [&](const Json& note, std::size_t) {
        if (!std::exchange(noteRead, true)) {
            fieldCase.fieldNote = textOr(note, "body", "");
            fieldCase.fieldNoteID = optionalText(note, "id");
            fieldCase.fieldNoteDrawingFileName = optionalText(note, "drawingFileName");
            fieldCase.fieldNoteAudioAttachment = audioAttachment(member(note, "audioAttachment"));
            fieldCase.fieldNoteTitle = optionalText(note, "title");
            fieldCase.fieldNoteCreatedAt = optionalText(note, "createdAt");
            return;
        }
        if (!fieldCase.laterFieldNotes) fieldCase.laterFieldNotes.emplace();
        fieldCase.laterFieldNotes->push_back({optionalText(note, "id"), optionalText(note, "title"),
                                             textOr(note, "body", ""), optionalText(note, "createdAt"),
                                             optionalText(note, "drawingFileName"),
                                             audioAttachment(member(note, "audioAttachment"))});
    });
    fieldCase.exemplarQuote = textOr(object, "exemplarQuote", "");
    fieldCase.integration = textOr(object, "integrationSummary", "");
    forEachObject(member(object, "artifacts"), [&](const Json& artifact, std::size_t) {
        fieldCase.artifacts.push_back({textOr(artifact, "id", vantrel::UUID::random().text()),
                                       textOr(artifact, "title", kUntitledArtifact), textOr(artifact, "kind", "File"),
                                       textOr(artifact, "note", ""), optionalText(artifact, "fileName")});
    });
    return fieldCase;
}

OrraFieldWorkspace workspaceFrom(const Json& root) {
    OrraFieldWorkspace workspace;
    workspace.formatVersion = 1;
    const Json* study = member(root, "study");
    const bool hasStudy = study && study->is_object();
    static const Json kEmptyObject = Json::object();
    const Json& studyObject = hasStudy ? *study : kEmptyObject;
    workspace.study.title = textOr(studyObject, "title", kUntitledReadStudy);
    workspace.study.purpose = textOr(studyObject, "purpose", hasStudy ? "" : kDefaultPurpose);
    workspace.study.consent = textOr(studyObject, "consentDraft", kDefaultConsent);
    workspace.study.onDeviceTranscriptionOnly = true;

    forEachObject(member(root, "quantInstrument"), [&](const Json& item, std::size_t) {
        workspace.instrument.push_back({textOr(item, "id", vantrel::UUID::random().text()), textOr(item, "itemText", ""),
                                        textOr(item, "inputType", "likert"), textOr(item, "linkedPrompt", ""),
                                        textOr(item, "defaultDisposition", "Explains"),
                                        textList(member(item, "choices"))});
    });
    forEachObject(member(root, "qualInstrument"), [&](const Json& prompt, std::size_t) {
        workspace.prompts.push_back({textOr(prompt, "id", vantrel::UUID::random().text()), textOr(prompt, "prompt", ""),
                                     textOr(prompt, "defaultDisposition", "Expands")});
    });
    forEachObject(member(root, "cases"), [&](const Json& fieldCase, std::size_t position) {
        workspace.cases.push_back(parseCase(fieldCase, position, workspace.instrument));
    });
    workspace.activeCaseIndex = -1;
    workspace.updatedAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    return workspace;
}

// A media file a case refers to: its bare name and the folder that keeps its
// kind (recordings in audio/, drawings in pencil-notes/, artifacts in artifacts/).
struct MediaReference {
    std::string name;
    std::string_view folder;
    bool operator<(const MediaReference& other) const {
        return std::tie(name, folder) < std::tie(other.name, other.folder);
    }
};

// Every media reference of the manifest's cases, in walk order: the text
// that names the file, with the folder its kind keeps.
template <typename JsonT, typename Visit> void forEachReferenceIn(JsonT& root, Visit&& visit) {
    const auto named = [&](JsonT& owner, std::string_view key, std::string_view folder) {
        if (JsonT* name = member(owner, key); name && name->is_string()) visit(*name, folder);
    };
    const auto recording = [&](JsonT& owner) {
        if (JsonT* audio = member(owner, "audioAttachment")) named(*audio, "fileName", kAudioFolder);
    };
    forEachObject(member(root, "cases"), [&](JsonT& fieldCase, std::size_t) {
        forEachObject(member(fieldCase, "quantResponses"), [&](JsonT& response, std::size_t) { recording(response); });
        forEachObject(member(fieldCase, "standaloneQual"), [&](JsonT& answer, std::size_t) { recording(answer); });
        forEachObject(member(fieldCase, "fieldNotes"), [&](JsonT& note, std::size_t) {
            named(note, "drawingFileName", kDrawingFolder);
            recording(note);
        });
        forEachObject(member(fieldCase, "artifacts"),
                      [&](JsonT& artifact, std::size_t) { named(artifact, "fileName", kArtifactFolder); });
    });
}

// Every media file the cases refer to, first occurrence kept, in walk order.
std::vector<MediaReference> referencedMedia(const Json& root) {
    std::vector<MediaReference> references;
    std::set<MediaReference> seen;
    forEachReferenceIn(root, [&](const Json& fileName, std::string_view folder) {
        MediaReference reference{std::string(bareName(fileName.get_ref<const std::string&>())), folder};
        if (seen.insert(reference).second) references.push_back(std::move(reference));
    });
    return references;
}

// The entry a reference finds: in its kind's folder, else in the other media
// folders and the root, in that order; an empty entry counts as missing.
const Zip::Entry* mediaEntry(const Zip::Directory& package, const MediaReference& reference) {
    const auto found = [&](std::string_view folder) -> const Zip::Entry* {
        const Zip::Entry* entry = package.find(std::string(folder) + reference.name);
        return entry && (entry->method == 0 ? entry->compressedSize : entry->uncompressedSize) > 0 ? entry : nullptr;
    };
    if (const Zip::Entry* own = found(reference.folder)) return own;
    for (std::string_view folder : kMediaFolders)
        if (folder != reference.folder)
            if (const Zip::Entry* entry = found(folder)) return entry;
    return found("");
}

// Members that share one name (another writer's, or this writer's before it
// kept names apart) are kept apart: the k-th reference that finds such a
// name reads the k-th member of it, under a new name of its own that the
// reference takes in the manifest; references past the last member read the
// first. Returns which member each new name reads.
std::map<std::string, const Zip::Entry*, std::less<>> keepSameNamedMembersApart(const Zip::Directory& package,
                                                                                 Json& root) {
    std::unordered_map<std::string_view, std::size_t> uses;
    for (const Zip::Entry& entry : package.entries()) ++uses[entry.name];
    std::unordered_map<std::string_view, std::vector<const Zip::Entry*>> sameName;
    for (const Zip::Entry& entry : package.entries())
        if (uses[entry.name] > 1) sameName[entry.name].push_back(&entry);
    std::map<std::string, const Zip::Entry*, std::less<>> renamed;
    if (sameName.empty()) return renamed;

    std::set<std::string, std::less<>> namesInUse;
    for (const Zip::Entry& entry : package.entries()) namesInUse.emplace(bareName(entry.name));
    forEachReferenceIn(root, [&](const Json& fileName, std::string_view) {
        namesInUse.emplace(bareName(fileName.get_ref<const std::string&>()));
    });
    std::map<const Zip::Entry*, std::size_t> claims;
    forEachReferenceIn(root, [&](Json& fileName, std::string_view folder) {
        const MediaReference reference{std::string(bareName(fileName.get_ref<const std::string&>())), folder};
        if (!isSafeMediaName(reference.name)) return;
        const Zip::Entry* found = mediaEntry(package, reference);
        const auto members = found ? sameName.find(found->name) : sameName.end();
        if (members == sameName.end()) return;
        const std::size_t k = claims[found]++;
        if (k == 0 || k >= members->second.size()) return;
        std::string name = uniqueName(reference.name, namesInUse);
        renamed.emplace(name, members->second[k]);
        fileName = std::move(name);
    });
    return renamed;
}

// The media the references find, each entry once, in walk order. A file is
// known by its bare name, unless another file found has that name too: then
// by its name in the package, so that both are kept and written back apart.
void loadMedia(Zip::Directory& package, const Json& root,
               const std::map<std::string, const Zip::Entry*, std::less<>>& renamed, OrraFieldWorkspace& workspace) {
    std::vector<const Zip::Entry*> entries;
    std::vector<std::string> names; // a new name given by keepSameNamedMembersApart, else empty
    std::set<const Zip::Entry*> taken;
    std::map<std::string_view, int> namesakes;
    for (const MediaReference& reference : referencedMedia(root)) {
        if (!isSafeMediaName(reference.name)) continue;
        const auto own = renamed.find(reference.name);
        const Zip::Entry* entry = own != renamed.end() ? own->second : mediaEntry(package, reference);
        if (!entry || !taken.insert(entry).second) continue;
        entries.push_back(entry);
        names.push_back(own != renamed.end() ? reference.name : std::string());
        if (own == renamed.end()) ++namesakes[bareName(entry->name)];
    }
    // All media together are read within an import's ZIP budget, in the
    // order they lie in the package, and kept in the order of the walk.
    Zip::ReadBudget budget(package.archiveSize());
    for (const Zip::Entry* entry : entries) budget.charge(*entry);
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a]->localHeaderOffset < entries[b]->localHeaderOffset;
    });
    // Files share buffers of about 1 MiB, filled in package order (a larger
    // file has one of its own): no allocation per file, and buffers small
    // enough to be taken again from the heap after a study is closed.
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    const auto declared = [](const Zip::Entry& entry) {
        return static_cast<std::size_t>(entry.method == 0 ? entry.compressedSize : entry.uncompressedSize);
    };
    std::vector<OrraSharedBytes> data(entries.size());
    std::shared_ptr<char[]> block;
    std::size_t used = 0, room = 0;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t i = order[at];
        const std::size_t size = declared(*entries[i]);
        if (size > room - used) {
            // The next block holds this file and those after it that fit.
            room = size;
            for (std::size_t next = at + 1; next < order.size() && room < kBlock; ++next) {
                const std::size_t more = declared(*entries[order[next]]);
                if (room + more > kBlock) break;
                room += more;
            }
            block = std::make_shared_for_overwrite<char[]>(std::max<std::size_t>(room, 1));
            used = 0;
        }
        char* const slot = block.get() + used;
        std::size_t filled = 0;
        package.read(*entries[i], [&](std::string_view piece) {
            // The reader checks the size it declared; never write past the slot.
            if (piece.size() > size - filled)
                throw Zip::ZipError::corruptArchive("Entry " + entries[i]->name + " is longer than it declares.");
            std::memcpy(slot + filled, piece.data(), piece.size());
            filled += piece.size();
            return true;
        });
        if (filled != size)
            throw Zip::ZipError::corruptArchive("Entry " + entries[i]->name + " is shorter than it declares.");
        data[i] = OrraSharedBytes(block, std::string_view(slot, size));
        used += size;
    }
    workspace.mediaFiles.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view bare = bareName(entries[i]->name);
        std::string name = !names[i].empty()        ? std::move(names[i])
                           : namesakes[bare] > 1    ? entries[i]->name
                                                    : std::string(bare);
        workspace.mediaFiles.push_back({std::move(name), std::move(data[i])});
    }
}

} // namespace

std::string clean(std::string_view text) { return vantrel::text::trimmed(text); }

std::string_view bareName(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

bool isSafeMediaName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string uniqueName(std::string_view name, std::set<std::string, std::less<>>& taken,
                       const std::set<std::string, std::less<>>& reserved) {
    std::string unique(name);
    if (taken.count(unique)) {
        // The number goes before the extension of the last path component.
        const std::size_t slash = name.rfind('/');
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot <= start) dot = name.size();
        for (int n = 2; taken.count(unique) || reserved.count(unique); ++n)
            unique = std::string(name.substr(0, dot)) + "-" + std::to_string(n) + std::string(name.substr(dot));
    }
    taken.insert(unique);
    return unique;
}

namespace {

Json manifestObject(const OrraFieldWorkspace& workspace, const std::string& exportedAt, const MediaPlan& media) {
    Json instrument = Json::array();
    for (const OrraFieldInstrumentItem& item : workspace.instrument)
        instrument.push_back({{"id", item.id},
                              {"itemText", item.label},
                              {"inputType", item.type},
                              {"choices", textArray(item.choices)},
                              {"linkedPrompt", item.follow},
                              {"defaultDisposition", item.disposition}});
    Json prompts = Json::array();
    for (const OrraFieldPrompt& prompt : workspace.prompts)
        prompts.push_back({{"id", prompt.id}, {"prompt", prompt.prompt}, {"defaultDisposition", prompt.disposition}});
    Json cases = Json::array();
    for (const OrraFieldCase& fieldCase : workspace.cases) cases.push_back(caseObject(workspace, fieldCase, media));
    const OrraFieldStudyInfo& study = workspace.study;
    return {{"format", "vantrel.vorrafield"},
            {"version", 2},
            {"exportedAt", exportedAt},
            {"study",
             {{"title", clean(study.title).empty() ? std::string(kUntitledStudy) : study.title},
              {"purpose", study.purpose},
              {"consentDraft", study.consent}}},
            {"quantInstrument", std::move(instrument)},
            {"qualInstrument", std::move(prompts)},
            {"cases", std::move(cases)}};
}

} // namespace

bool stampForExport(OrraFieldWorkspace& workspace, const std::string& exportedAt) {
    bool stamped = false;
    const auto stamp = [&](std::optional<std::string>& field, const auto& make) {
        if (field) return;
        field = make();
        stamped = true;
    };
    const auto atExport = [&] { return exportedAt; };
    const auto newID = [] { return vantrel::UUID::random().text(); };
    for (OrraFieldCase& fieldCase : workspace.cases) {
        if (fieldCase.consent.participate) stamp(fieldCase.consent.signedAt, atExport);
        if (writesFirstNote(fieldCase)) {
            stamp(fieldCase.fieldNoteID, newID);
            stamp(fieldCase.fieldNoteCreatedAt, atExport);
        }
        if (!fieldCase.laterFieldNotes) continue;
        for (OrraFieldNote& note : *fieldCase.laterFieldNotes) {
            stamp(note.id, newID);
            stamp(note.createdAt, atExport);
        }
    }
    return stamped;
}

OrraFieldWorkspace stampedForExport(OrraFieldWorkspace workspace, const std::string& exportedAt) {
    stampForExport(workspace, exportedAt);
    return workspace;
}

bool carryExportStamps(const OrraFieldCase& stamped, OrraFieldCase& fieldCase) {
    bool carried = false;
    const auto carry = [&](const std::optional<std::string>& from, std::optional<std::string>& to, bool written) {
        if (to || !from || !written) return;
        to = from;
        carried = true;
    };
    carry(stamped.consent.signedAt, fieldCase.consent.signedAt, fieldCase.consent.participate);
    const bool firstNote = writesFirstNote(fieldCase);
    carry(stamped.fieldNoteID, fieldCase.fieldNoteID, firstNote);
    carry(stamped.fieldNoteCreatedAt, fieldCase.fieldNoteCreatedAt, firstNote);
    if (stamped.laterFieldNotes && fieldCase.laterFieldNotes) {
        const std::size_t both = std::min(stamped.laterFieldNotes->size(), fieldCase.laterFieldNotes->size());
        for (std::size_t i = 0; i < both; ++i) {
            carry((*stamped.laterFieldNotes)[i].id, (*fieldCase.laterFieldNotes)[i].id, true);
            carry((*stamped.laterFieldNotes)[i].createdAt, (*fieldCase.laterFieldNotes)[i].createdAt, true);
        }
    }
    return carried;
}

Json manifest(const OrraFieldWorkspace& workspace, const std::string& exportedAt) {
    const OrraFieldWorkspace stamped = stampedForExport(workspace, exportedAt);
    return manifestObject(stamped, exportedAt, MediaPlan(stamped));
}

namespace {

constexpr std::string_view kTooLarge = "The package is too large for its format (at most 65,535 files, 4 GB in all).";

// The package's entries: the manifest, whose bytes go to `manifestBytes`
// (they must outlive the entries), then the media, their bytes shared with
// the workspace.
std::vector<OrraZipArchive::Entry> packageEntries(const OrraFieldWorkspace& workspace, const std::string& exportedAt,
                                                  std::string& manifestBytes) {
    const MediaPlan media(workspace);
    try {
        manifestBytes = manifestObject(stampedForExport(workspace, exportedAt), exportedAt, media).dump(2);
    } catch (const Json::exception&) {
        throw VorraFieldArchiveError::writeFailed("Could not encode manifest."); // a text that is not UTF-8
    }

    std::vector<OrraZipArchive::Entry> entries;
    entries.reserve(workspace.mediaFiles.size() + 1);
    entries.push_back({std::string(kManifestName), manifestBytes});
    for (std::size_t i = 0; i < workspace.mediaFiles.size(); ++i)
        if (const std::string& name = media.entryNames()[i]; !name.empty())
            entries.push_back({name, workspace.mediaFiles[i].data});
    return entries;
}

std::function<void(std::string_view)>& workProbe() {
    static std::function<void(std::string_view)> probe;
    return probe;
}

void probeWork(std::string_view work) {
    if (workProbe()) workProbe()(work);
}

std::string exportTimeNow() {
    return vantrel::ISODate::text(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

} // namespace

void writePackage(const OrraFieldWorkspace& workspace, const std::filesystem::path& to) {
    probeWork("write");
    std::string manifestBytes;
    const std::vector<OrraZipArchive::Entry> entries = packageEntries(workspace, exportTimeNow(), manifestBytes);
    // The media bytes go from the workspace straight to the file, each
    // checksummed just before it is written.
    bool fits = false;
    try {
        fits = OrraZipArchive::writeStored(to, entries);
    } catch (const vantrel::FileWriteError& error) {
        throw VorraFieldArchiveError::writeFailed(error.what());
    }
    if (!fits) throw VorraFieldArchiveError::writeFailed(std::string(kTooLarge));
}

void setWorkProbeForTesting(std::function<void(std::string_view work)> probe) { workProbe() = std::move(probe); }

bool samePackageContent(const OrraFieldWorkspace& a, const OrraFieldWorkspace& b) {
    probeWork("compare");
    try {
        std::string manifestA, manifestB;
        const std::vector<OrraZipArchive::Entry> entriesA = packageEntries(a, "", manifestA);
        const std::vector<OrraZipArchive::Entry> entriesB = packageEntries(b, "", manifestB);
        return std::equal(entriesA.begin(), entriesA.end(), entriesB.begin(), entriesB.end(),
                          [](const OrraZipArchive::Entry& x, const OrraZipArchive::Entry& y) {
                              return x.name == y.name && x.data == y.data;
                          });
    } catch (const VorraFieldArchiveError&) {
        return false; // a study that cannot be written is in no package
    }
}

std::vector<std::string> missingMedia(const OrraFieldWorkspace& workspace) {
    const MediaPlan media(workspace);
    std::vector<std::string> missing;
    std::set<std::string, std::less<>> named;
    for (const OrraFieldCase& fieldCase : workspace.cases)
        forEachMediaReference(fieldCase, [&](const std::string& fileName, std::string_view folder) {
            if (fileName.empty() || media.holds(fileName, folder)) return;
            if (named.emplace(bareName(fileName)).second) missing.emplace_back(bareName(fileName));
        });
    return missing;
}

std::string packageBytes(const OrraFieldWorkspace& workspace, const std::string& exportedAt) {
    std::string manifestBytes;
    std::optional<std::string> bytes = OrraZipArchive::packStored(packageEntries(workspace, exportedAt, manifestBytes));
    if (!bytes) throw VorraFieldArchiveError::writeFailed(std::string(kTooLarge));
    return std::move(*bytes);
}

namespace {

OrraFieldWorkspace readPackageFrom(const std::function<Zip::Directory()>& open) {
    try {
        Zip::Directory package = open();
        const std::optional<std::string> manifestBytes = vantrel::VorraFieldReader::manifestBytes(package);
        if (!manifestBytes) throw VorraFieldArchiveError::unreadablePackage();
        // Integers past the 64-bit range keep their digits, as in the dataset import.
        Json root = vantrel::json::parseKeepingNumberDigits(*manifestBytes, "field package manifest");
        if (!root.is_object()) throw VorraFieldArchiveError::unreadablePackage();
        const auto renamed = keepSameNamedMembersApart(package, root);
        OrraFieldWorkspace workspace = workspaceFrom(root);
        loadMedia(package, root, renamed, workspace);
        return workspace;
    } catch (const Zip::ZipError& error) {
        if (error.errorCase() == Zip::ZipError::Case::notAZipFile) throw VorraFieldArchiveError::unreadablePackage();
        throw VorraFieldArchiveError::damagedPackage(error.what());
    }
}

} // namespace

OrraFieldWorkspace readPackage(const std::filesystem::path& from) {
    // What a save killed midway left beside the package goes now, not at the
    // next save only; a save still running keeps its temporary.
    vantrel::Files::removeStaleTemporariesOf(from);
    const vantrel::Files::RegularFileReader file(from);
    return readPackageFrom([&] { return Zip::Directory(file); });
}

OrraFieldWorkspace readPackageBytes(std::string_view bytes) {
    return readPackageFrom([&] { return Zip::Directory(bytes); });
}

std::optional<vantrel::ImportedDataset> importedDataset(const OrraFieldWorkspace& workspace) {
    // The cases are all in the manifest: a package of it alone, in memory,
    // is what the import reads; no media file is written anywhere.
    try {
        const std::string exportedAt = exportTimeNow();
        const std::string manifestBytes =
            manifestObject(stampedForExport(workspace, exportedAt), exportedAt, MediaPlan(workspace)).dump(2);
        const std::optional<std::string> package = OrraZipArchive::packStored({{std::string(kManifestName), manifestBytes}});
        if (!package) return std::nullopt;
        vantrel::ImportedDataset dataset = vantrel::StatPackageImporter::importVorraField(*package, "handoff");
        if (dataset.rowCount() == 0 || dataset.columnCount() == 0) return std::nullopt;
        return dataset;
    } catch (const std::exception&) {
        return std::nullopt; // a text that is not UTF-8, or no case with an answer
    }
}

} // namespace VorraFieldArchive
} // namespace orra
