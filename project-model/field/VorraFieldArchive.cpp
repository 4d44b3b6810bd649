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
#include "VantrelCore/support/PrivateFolder.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include <fcntl.h>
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

// ---------------------------------------------------------------- writing

bool isASCIISpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Text that clean() returns unchanged, decided without the regular expression:
// ASCII, no white space but single inner spaces.
bool isAlreadyClean(std::string_view text) {
    if (text.empty()) return true;
    if (text.front() == ' ' || text.back() == ' ') return false;
    bool previousSpace = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || c < 0x20 || (isASCIISpace(c) && c != ' ')) return false;
        if (c == ' ' && previousSpace) return false;
        previousSpace = c == ' ';
    }
    return true;
}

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

// A decimal floating-point literal: sign, digits with an optional fraction,
// optional exponent (hexadecimal forms and the words are not).
bool isDecimalLiteral(std::string_view v) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        return i - start;
    };
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < v.size() && v[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == v.size();
}

// A numeric answer as JSON: a number only when that number holds every digit
// typed. An integer within 64 bits is written as that integer; another
// decimal literal as its double when the double's shortest text names the
// same value ("3.50" as 3.5). Anything else, infinities, not-a-number and
// literals with more digits than a double keeps (9007199254740993.5,
// 123456789012345678901) among them, stays the answer's text.
Json numericJSON(const std::string& v) {
    const std::string_view trimmed = vantrel::text::trimmedView(v);
    if (std::optional<std::int64_t> whole = wholeNumber(trimmed)) return *whole;
    const std::optional<std::string> value = decimalValue(trimmed);
    if (!value) return v;
    const std::optional<double> number = vantrel::parseNumber(trimmed);
    if (!number || !std::isfinite(*number) || decimalValue(vantrel::numtext::shortest(*number)) != value) return v;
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

Json audioObject(const OrraFieldAudioAttachment& audio) {
    Json markers = Json::array();
    for (const OrraFieldMarker& marker : audio.markers) {
        Json object = {{"id", marker.id}, {"atMs", marker.atMs}, {"createdAt", marker.createdAt}};
        if (marker.label) object["label"] = *marker.label;
        if (marker.linkedItemId) object["linkedItemId"] = *marker.linkedItemId;
        if (marker.linkedNoteId) object["linkedNoteId"] = *marker.linkedNoteId;
        markers.push_back(std::move(object));
    }
    return {{"fileName", std::string(bareName(audio.fileName))},
            {"durationMs", audio.durationMs},
            {"markers", std::move(markers)}};
}

Json consentObject(const OrraFieldConsent& consent, const std::string& signedAt) {
    Json object = {{"agreedToParticipate", consent.participate},
                   {"agreedToRecord", consent.record},
                   {"participantInitials", clean(consent.initials)},
                   {"researcherName", clean(consent.researcher)}};
    if (consent.participate) object["signedAt"] = signedAt;
    return object;
}

Json quantResponseObject(const OrraFieldInstrumentItem& item, const OrraFieldRating& rating) {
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
    if (rating.audioAttachment) object["audioAttachment"] = audioObject(*rating.audioAttachment);
    return object;
}

Json fieldNotesArray(const OrraFieldCase& fieldCase, const std::string& createdAt) {
    Json notes = Json::array();
    if (clean(fieldCase.fieldNote).empty() && !fieldCase.fieldNoteDrawingFileName &&
        !fieldCase.fieldNoteAudioAttachment)
        return notes;
    Json note = {{"id", fieldCase.fieldNoteID ? *fieldCase.fieldNoteID : vantrel::UUID::random().text()},
                 {"title", "Field note"},
                 {"body", fieldCase.fieldNote},
                 {"createdAt", createdAt}};
    if (fieldCase.fieldNoteDrawingFileName)
        note["drawingFileName"] = std::string(bareName(*fieldCase.fieldNoteDrawingFileName));
    if (fieldCase.fieldNoteAudioAttachment) note["audioAttachment"] = audioObject(*fieldCase.fieldNoteAudioAttachment);
    notes.push_back(std::move(note));
    return notes;
}

Json artifactObject(const OrraFieldArtifact& artifact) {
    Json object = {{"id", artifact.id},
                   {"title", clean(artifact.title).empty() ? std::string(kUntitledArtifact) : artifact.title},
                   {"kind", artifact.kind},
                   {"note", clean(artifact.note)}};
    if (artifact.fileName) object["fileName"] = std::string(bareName(*artifact.fileName));
    return object;
}

Json caseObject(const OrraFieldWorkspace& workspace, const OrraFieldCase& fieldCase, const std::string& exportedAt) {
    static const OrraFieldRating kNoRating;
    Json responses = Json::array();
    for (const OrraFieldInstrumentItem& item : workspace.instrument) {
        const OrraFieldRating* rating = findEntry(fieldCase.ratings, item.id);
        responses.push_back(quantResponseObject(item, rating ? *rating : kNoRating));
    }
    Json openAnswers = Json::array();
    for (const OrraFieldPrompt& prompt : workspace.prompts) {
        const std::string* response = findEntry(fieldCase.openResponses, prompt.id);
        Json object = {{"id", prompt.id},
                       {"prompt", prompt.prompt},
                       {"response", response ? clean(*response) : std::string()},
                       {"disposition", prompt.disposition}};
        if (const OrraFieldAudioAttachment* audio = findEntry(fieldCase.standaloneQualAudioAttachments, prompt.id))
            object["audioAttachment"] = audioObject(*audio);
        openAnswers.push_back(std::move(object));
    }
    Json artifacts = Json::array();
    for (const OrraFieldArtifact& artifact : fieldCase.artifacts) artifacts.push_back(artifactObject(artifact));
    return {{"metadata",
             {{"participantID", clean(fieldCase.id)},
              {"groupRole", clean(fieldCase.group)},
              {"siteLocation", clean(fieldCase.site)},
              {"sessionDate", clean(fieldCase.date)}}},
            {"consent", consentObject(fieldCase.consent, exportedAt)},
            {"quantResponses", std::move(responses)},
            {"standaloneQual", std::move(openAnswers)},
            {"fieldNotes", fieldNotesArray(fieldCase, exportedAt)},
            {"artifacts", std::move(artifacts)},
            {"integrationSummary", clean(fieldCase.integration)},
            {"exemplarQuote", clean(fieldCase.exemplarQuote)}};
}

// Bare file name -> folder; the last reference in the walk decides.
std::map<std::string, std::string, std::less<>> mediaFolderMap(const OrraFieldWorkspace& workspace) {
    std::map<std::string, std::string, std::less<>> folders;
    const auto refer = [&folders](const std::string& fileName, const char* folder) {
        if (!fileName.empty()) folders[std::string(bareName(fileName))] = folder;
    };
    for (const OrraFieldCase& fieldCase : workspace.cases) {
        for (const auto& [id, rating] : fieldCase.ratings)
            if (rating.audioAttachment) refer(rating.audioAttachment->fileName, "audio/");
        for (const auto& [id, audio] : fieldCase.standaloneQualAudioAttachments) refer(audio.fileName, "audio/");
        if (fieldCase.fieldNoteAudioAttachment) refer(fieldCase.fieldNoteAudioAttachment->fileName, "audio/");
        if (fieldCase.fieldNoteDrawingFileName) refer(*fieldCase.fieldNoteDrawingFileName, "pencil-notes/");
        for (const OrraFieldArtifact& artifact : fieldCase.artifacts)
            if (artifact.fileName) refer(*artifact.fileName, "artifacts/");
    }
    return folders;
}

// ---------------------------------------------------------------- reading

constexpr std::string_view kUntitledReadStudy = "Untitled Mixed Methods Study";
constexpr std::string_view kDefaultPurpose = "Describe the study purpose before field collection begins.";
constexpr std::string_view kDefaultConsent =
    "Participation is voluntary. You may skip any question or stop at any time.";

const Json* member(const Json& object, std::string_view key) {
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
template <typename F> void forEachObject(const Json* array, F&& visit) {
    if (!array || !array->is_array()) return;
    std::size_t position = 0;
    for (const Json& element : *array) {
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
    bool noteRead = false;
    forEachObject(member(object, "fieldNotes"), [&](const Json& note, std::size_t) {
        if (std::exchange(noteRead, true)) return;
        fieldCase.fieldNote = textOr(note, "body", "");
        fieldCase.fieldNoteID = optionalText(note, "id");
        fieldCase.fieldNoteDrawingFileName = optionalText(note, "drawingFileName");
        fieldCase.fieldNoteAudioAttachment = audioAttachment(member(note, "audioAttachment"));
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
    if (workspace.cases.empty()) workspace.cases.push_back(OrraFieldCase::makeDefault("P001"));
    workspace.activeCaseIndex = -1;
    workspace.updatedAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    return workspace;
}

// The folders of a package's media, in the order a reference looks in them
// when its own kind's folder does not hold the file; then the package's root.
constexpr std::array<std::string_view, 4> kMediaFolders = {"audio/", "pencil-notes/", "artifacts/", "media/"};

// A media file a case refers to: its bare name and the folder that keeps its
// kind (recordings in audio/, drawings in pencil-notes/, artifacts in artifacts/).
struct MediaReference {
    std::string name;
    std::string_view folder;
    bool operator<(const MediaReference& other) const {
        return std::tie(name, folder) < std::tie(other.name, other.folder);
    }
};

// Every media file the cases refer to, first occurrence kept, in walk order.
std::vector<MediaReference> referencedMedia(const Json& root) {
    std::vector<MediaReference> references;
    std::set<MediaReference> seen;
    const auto add = [&](const std::string* fileName, std::string_view folder) {
        if (!fileName) return;
        MediaReference reference{std::string(bareName(*fileName)), folder};
        if (seen.insert(reference).second) references.push_back(std::move(reference));
    };
    const auto addAudio = [&](const Json& owner) {
        if (const Json* audio = member(owner, "audioAttachment")) add(textMember(*audio, "fileName"), kMediaFolders[0]);
    };
    forEachObject(member(root, "cases"), [&](const Json& fieldCase, std::size_t) {
        forEachObject(member(fieldCase, "quantResponses"), [&](const Json& response, std::size_t) { addAudio(response); });
        forEachObject(member(fieldCase, "standaloneQual"), [&](const Json& answer, std::size_t) { addAudio(answer); });
        forEachObject(member(fieldCase, "fieldNotes"), [&](const Json& note, std::size_t) {
            add(textMember(note, "drawingFileName"), kMediaFolders[1]);
            addAudio(note);
        });
        forEachObject(member(fieldCase, "artifacts"),
                      [&](const Json& artifact, std::size_t) { add(textMember(artifact, "fileName"), kMediaFolders[2]); });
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

// The media the references find, each entry once, in walk order. A file is
// known by its bare name, unless another file found has that name too: then
// by its name in the package, so that both are kept and written back apart.
void loadMedia(Zip::Directory& package, const Json& root, OrraFieldWorkspace& workspace) {
    std::vector<const Zip::Entry*> entries;
    std::set<const Zip::Entry*> taken;
    std::map<std::string_view, int> namesakes;
    for (const MediaReference& reference : referencedMedia(root)) {
        if (!isSafeMediaName(reference.name)) continue;
        const Zip::Entry* entry = mediaEntry(package, reference);
        if (!entry || !taken.insert(entry).second) continue;
        entries.push_back(entry);
        ++namesakes[bareName(entry->name)];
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
    std::vector<std::string> data(entries.size());
    for (const std::size_t i : order) data[i] = package.data(*entries[i]);
    workspace.mediaFiles.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view bare = bareName(entries[i]->name);
        workspace.mediaFiles.push_back(
            {std::string(namesakes[bare] > 1 ? std::string_view(entries[i]->name) : bare), std::move(data[i])});
    }
}

// The folder a media file keeps when it came from a package under a folder's
// name ("artifacts/P001.png"); absent for a bare name or any other path.
std::optional<std::string_view> keptFolder(std::string_view fileName) {
    for (std::string_view folder : kMediaFolders)
        if (fileName.starts_with(folder) && fileName.size() > folder.size() &&
            fileName.find('/', folder.size()) == std::string_view::npos)
            return folder;
    return std::nullopt;
}

} // namespace

std::string clean(std::string_view text) {
    if (isAlreadyClean(text)) return std::string(text);
    static const vantrel::text::Regex whiteSpaceRun("\\s+");
    return vantrel::text::trimmed(whiteSpaceRun.replaceAll(text, " "));
}

std::string_view bareName(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

bool isSafeMediaName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> decimalValue(std::string_view literal) {
    if (!isDecimalLiteral(literal)) return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    bool negative = false;
    if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
    std::string digits;
    std::int64_t exponent = 0;
    for (; i < literal.size() && isDigit(literal[i]); ++i) digits.push_back(literal[i]);
    if (i < literal.size() && literal[i] == '.')
        for (++i; i < literal.size() && isDigit(literal[i]); ++i, --exponent) digits.push_back(literal[i]);
    if (i < literal.size()) { // the exponent; held near 10^12, far beyond any double's
        bool below = false;
        if (literal[++i] == '+' || literal[i] == '-') below = literal[i++] == '-';
        std::int64_t written = 0;
        for (; i < literal.size(); ++i)
            if (written < 1'000'000'000'000) written = written * 10 + (literal[i] - '0');
        exponent += below ? -written : written;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) return "0";
    for (; digits.back() == '0'; ++exponent) digits.pop_back();
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

Json manifest(const OrraFieldWorkspace& workspace, const std::string& exportedAt) {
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
    for (const OrraFieldCase& fieldCase : workspace.cases) cases.push_back(caseObject(workspace, fieldCase, exportedAt));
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

namespace {

constexpr std::string_view kTooLarge = "The package is too large for its format (at most 65,535 files, 4 GB in all).";

// The package's entries: the manifest, whose bytes go to `manifestBytes`
// (they must outlive the entries), then the media, their bytes shared with
// the workspace.
std::vector<OrraZipArchive::Entry> packageEntries(const OrraFieldWorkspace& workspace, const std::string& exportedAt,
                                                  std::string& manifestBytes) {
    try {
        manifestBytes = manifest(workspace, exportedAt).dump(2);
    } catch (const Json::exception&) {
        throw VorraFieldArchiveError::writeFailed("Could not encode manifest."); // a text that is not UTF-8
    }

    const auto folders = mediaFolderMap(workspace);
    std::vector<OrraZipArchive::Entry> entries;
    entries.reserve(workspace.mediaFiles.size() + 1);
    entries.push_back({std::string(kManifestName), manifestBytes});
    for (const OrraFieldMediaFile& file : workspace.mediaFiles) {
        const std::string_view name = bareName(file.fileName);
        if (!isSafeMediaName(name)) continue;
        const auto folder = folders.find(name);
        const std::optional<std::string_view> kept = keptFolder(file.fileName);
        const std::string_view written = folder == folders.end() ? std::string_view("media/")
                                         : kept                  ? *kept
                                                                 : std::string_view(folder->second);
        entries.push_back({std::string(written) + std::string(name), file.data});
    }
    return entries;
}

std::string exportTimeNow() {
    return vantrel::ISODate::text(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

} // namespace

void writePackage(const OrraFieldWorkspace& workspace, const std::filesystem::path& to) {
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
        const Json root = vantrel::json::parseKeepingIntegerDigits(*manifestBytes, "field package manifest");
        if (!root.is_object()) throw VorraFieldArchiveError::unreadablePackage();
        OrraFieldWorkspace workspace = workspaceFrom(root);
        loadMedia(package, root, workspace);
        return workspace;
    } catch (const Zip::ZipError& error) {
        if (error.errorCase() == Zip::ZipError::Case::notAZipFile) throw VorraFieldArchiveError::unreadablePackage();
        throw VorraFieldArchiveError::damagedPackage(error.what());
    }
}

} // namespace

OrraFieldWorkspace readPackage(const std::filesystem::path& from) {
    const vantrel::Files::RegularFileReader file(from);
    return readPackageFrom([&] { return Zip::Directory(file); });
}

OrraFieldWorkspace readPackageBytes(std::string_view bytes) {
    return readPackageFrom([&] { return Zip::Directory(bytes); });
}

std::optional<vantrel::ImportedDataset> importedDataset(const OrraFieldWorkspace& workspace) {
    // A fresh name in the run's private folder, never the shared temporary
    // folder, created exclusively and readable by the user alone; the atomic
    // write that replaces it keeps that mode.
    std::filesystem::path path;
    try {
        path = vantrel::PrivateFolder::path() /
               ("handoff-" + vantrel::UUID::random().text() + "." + std::string(packageExtension));
    } catch (const vantrel::FileWriteError&) {
        return std::nullopt;
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return std::nullopt;
    ::close(descriptor);

    std::optional<vantrel::ImportedDataset> dataset;
    try {
        writePackage(workspace, path);
        dataset = vantrel::StatPackageImporter::importVorraField(path);
        if (dataset->rowCount() == 0 || dataset->columnCount() == 0) dataset.reset();
    } catch (const std::exception&) {
        dataset.reset();
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return dataset;
}

} // namespace VorraFieldArchive
} // namespace orra
