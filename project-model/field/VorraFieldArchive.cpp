#include "project-model/field/VorraFieldArchive.hpp"

#include "project-model/field/OrraZipArchive.hpp"
#include "project-model/field/StoredZipWriter.hpp"
#include "project-model/field/VorraFieldManifestForm.hpp"
#include "project-model/field/VorraFieldManifestReader.hpp"

#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/TestProbe.hpp"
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
#include <limits>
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

VorraFieldArchiveError VorraFieldArchiveError::refused(const vantrel::FieldPackageRefusal& refusal) {
    return VorraFieldArchiveError(refusal.refusalCase() == vantrel::FieldPackageRefusal::Case::damaged ? Case::damagedPackage
                                                                                                       : Case::unreadablePackage,
                                  refusal.what());
}

namespace VorraFieldArchive {
namespace {

using namespace VorraFieldManifestForm;

// ---------------------------------------------------------------- writing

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

Json textArray(const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) array.push_back(text);
    return array;
}

bool leftUnstated(const std::optional<OrraFieldPackageKeys>& kept, std::string_view key) {
    return kept && kept->leftUnstated(key);
}

// A text written trimmed; while the record holds it untrimmed (as a package
// had it), that value goes beside it for the kept values to compare with
// (OrraFieldPackageKeys), and never into the package.
void putCleaned(Json& object, const char* key, const std::string& value) {
    std::string written = clean(value);
    if (written.size() != value.size()) object[OrraFieldPackageKeys::heldKey(key)] = value;
    object[key] = std::move(written);
}

// What the package the record was read from held beyond it, put back.
void writeKept(const std::optional<OrraFieldPackageKeys>& kept, Json& object) {
    OrraFieldPackageKeys::writeInto(kept ? &*kept : nullptr, object);
}

Json audioObject(const OrraFieldAudioAttachment& audio, const MediaPlan& media) {
    Json markers = Json::array();
    for (const OrraFieldMarker& marker : audio.markers) {
        Json object = {{"id", marker.id}, {"atMs", marker.atMs}, {"createdAt", marker.createdAt}};
        if (marker.label) object["label"] = *marker.label;
        if (marker.linkedItemId) object["linkedItemId"] = *marker.linkedItemId;
        if (marker.linkedNoteId) object["linkedNoteId"] = *marker.linkedNoteId;
        writeKept(marker.packageKeys, object);
        markers.push_back(std::move(object));
    }
    Json object = {{"fileName", media.written(audio.fileName, kAudioFolder)},
                   {"durationMs", audio.durationMs},
                   {"markers", std::move(markers)}};
    writeKept(audio.packageKeys, object);
    return object;
}

// The records below are those of a study stamped for its export (see
// stampedForExport): every time and note id written is recorded by then.

Json consentObject(const OrraFieldConsent& consent) {
    Json object = {{"agreedToParticipate", consent.participate}, {"agreedToRecord", consent.record}};
    putCleaned(object, "participantInitials", consent.initials);
    putCleaned(object, "researcherName", consent.researcher);
    if (consent.participate && consent.signedAt) object["signedAt"] = *consent.signedAt;
    writeKept(consent.packageKeys, object);
    return object;
}

Json quantResponseObject(const OrraFieldInstrumentItem& item, const OrraFieldRating& rating, const MediaPlan& media) {
    Json object = answerValues(rating.value, item.type);
    object["id"] = item.id;
    object["itemText"] = item.label;
    object["inputType"] = item.type;
    object["choices"] = textArray(item.choices);
    object["linkedPrompt"] = item.follow;
    putCleaned(object, "linkedResponse", rating.follow);
    object["disposition"] = rating.disposition.empty() ? item.disposition : rating.disposition;
    if (rating.audioAttachment) object["audioAttachment"] = audioObject(*rating.audioAttachment, media);
    writeKept(rating.packageKeys, object);
    return object;
}

Json openAnswerObject(const OrraFieldPrompt& prompt, const std::string& response, const OrraFieldAudioAttachment* audio,
                      const OrraFieldPackageKeys* kept, const MediaPlan& media) {
    Json object = {{"id", prompt.id}, {"prompt", prompt.prompt}, {"disposition", prompt.disposition}};
    putCleaned(object, "response", response);
    if (audio) object["audioAttachment"] = audioObject(*audio, media);
    OrraFieldPackageKeys::writeInto(kept, object);
    return object;
}

// Whether the case's first note is written: it has content, notes follow
// it, or a package held it (a note titled and not yet written included: read
// from a package, a note has its title or keeps the lack of one).
bool writesFirstNote(const OrraFieldCase& fieldCase) {
    return !clean(fieldCase.fieldNote).empty() || fieldCase.fieldNoteDrawingFileName ||
           fieldCase.fieldNoteAudioAttachment || !laterNotes(fieldCase).empty() || fieldCase.fieldNoteKeys ||
           fieldCase.fieldNoteTitle;
}

Json noteObject(const OrraFieldNote& note, const MediaPlan& media) {
    Json object = {{"id", note.id.value_or("")},
                   {"title", note.title.value_or(std::string(kUntitledNote))},
                   {"createdAt", note.createdAt.value_or("")}};
    putCleaned(object, "body", note.body);
    if (note.drawingFileName) object["drawingFileName"] = media.written(*note.drawingFileName, kDrawingFolder);
    if (note.audioAttachment) object["audioAttachment"] = audioObject(*note.audioAttachment, media);
    writeKept(note.packageKeys, object);
    return object;
}

Json fieldNotesArray(const OrraFieldCase& fieldCase, const MediaPlan& media) {
    Json notes = Json::array();
    if (writesFirstNote(fieldCase))
        notes.push_back(noteObject({fieldCase.fieldNoteID, fieldCase.fieldNoteTitle, fieldCase.fieldNote,
                                    fieldCase.fieldNoteCreatedAt, fieldCase.fieldNoteDrawingFileName,
                                    fieldCase.fieldNoteAudioAttachment, fieldCase.fieldNoteKeys},
                                   media));
    for (const OrraFieldNote& note : laterNotes(fieldCase)) notes.push_back(noteObject(note, media));
    return notes;
}

Json artifactObject(const OrraFieldArtifact& artifact, const MediaPlan& media) {
    Json object = {{"id", artifact.id},
                   {"title", titleWrittenAsStored(artifact.title) ? artifact.title : std::string(kUntitledArtifact)},
                   {"kind", artifact.kind}};
    putCleaned(object, "note", artifact.note);
    if (artifact.fileName) object["fileName"] = media.written(*artifact.fileName, kArtifactFolder);
    writeKept(artifact.packageKeys, object);
    return object;
}

// Which records of a list are the first of their id: a case holds one
// answer per id, so items or prompts sharing an id (1 and "1" are one id)
// get it written once, under the first of them.
template <typename Record> std::vector<bool> firstOfTheirIDs(const std::vector<Record>& list) {
    std::vector<bool> first(list.size());
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < list.size(); ++i) first[i] = seen.insert(list[i].id).second;
    return first;
}

// The answers' objects of a case are written for these items and prompts.
// The items and prompts read with the study mark those a case's list held no answer to.
struct AnsweredRecords {
    std::vector<bool> items, prompts;
    OrraFieldPackageKeys::IDs askedItems, askedPrompts;
    explicit AnsweredRecords(const OrraFieldWorkspace& workspace)
        : items(firstOfTheirIDs(workspace.instrument)), prompts(firstOfTheirIDs(workspace.prompts)),
          askedItems(OrraFieldPackageKeys::askedAsRead(keysOf(workspace.packageKeys), "quantResponses")),
          askedPrompts(OrraFieldPackageKeys::askedAsRead(keysOf(workspace.packageKeys), "standaloneQual")) {}
    static const OrraFieldPackageKeys* keysOf(const std::optional<OrraFieldPackageKeys>& keys) {
        return keys ? &*keys : nullptr;
    }
};

Json caseObject(const OrraFieldWorkspace& workspace, const OrraFieldCase& fieldCase, const MediaPlan& media,
               const AnsweredRecords& answered) {
    static const OrraFieldRating kNoRating;
    const OrraFieldPackageKeys* kept = AnsweredRecords::keysOf(fieldCase.packageKeys);
    const OrraFieldPackageKeys::Unanswered unansweredItem(answered.askedItems, kept, "quantResponses");
    const OrraFieldPackageKeys::Unanswered unansweredPrompt(answered.askedPrompts, kept, "standaloneQual");
    Json responses = Json::array();
    for (std::size_t i = 0; i < workspace.instrument.size(); ++i) {
        if (!answered.items[i]) continue;
        const OrraFieldInstrumentItem& item = workspace.instrument[i];
        const OrraFieldRating* rating = findEntry(fieldCase.ratings, item.id);
        if (!rating && unansweredItem(item.id)) continue;
        responses.push_back(quantResponseObject(item, rating ? *rating : kNoRating, media));
    }
    Json openAnswers = Json::array();
    for (std::size_t i = 0; i < workspace.prompts.size(); ++i) {
        if (!answered.prompts[i]) continue;
        const OrraFieldPrompt& prompt = workspace.prompts[i];
        const std::string* response = findEntry(fieldCase.openResponses, prompt.id);
        if (!response && unansweredPrompt(prompt.id)) continue;
        const OrraFieldPackageKeys* answerKept =
            fieldCase.openAnswerKeys ? findEntry(*fieldCase.openAnswerKeys, prompt.id) : nullptr;
        openAnswers.push_back(openAnswerObject(prompt, response ? *response : std::string(),
                                               findEntry(fieldCase.standaloneQualAudioAttachments, prompt.id), answerKept,
                                               media));
    }
    Json artifacts = Json::array();
    for (const OrraFieldArtifact& artifact : fieldCase.artifacts) artifacts.push_back(artifactObject(artifact, media));
    Json details = Json::object();
    putCleaned(details, "participantID", fieldCase.id);
    putCleaned(details, "groupRole", fieldCase.group);
    putCleaned(details, "siteLocation", fieldCase.site);
    putCleaned(details, "sessionDate", fieldCase.date);
    writeKept(fieldCase.metadataKeys, details);
    Json object = {{"metadata", std::move(details)},
                   {"consent", consentObject(fieldCase.consent)},
                   {"quantResponses", std::move(responses)},
                   {"standaloneQual", std::move(openAnswers)},
                   {"fieldNotes", fieldNotesArray(fieldCase, media)},
                   {"artifacts", std::move(artifacts)}};
    putCleaned(object, "integrationSummary", fieldCase.integration);
    putCleaned(object, "exemplarQuote", fieldCase.exemplarQuote);
    writeKept(fieldCase.packageKeys, object);
    // A list of answers the case lacked stays left out while it holds none.
    for (const char* list : {"quantResponses", "standaloneQual"})
        if (object[list].empty() && leftUnstated(fieldCase.packageKeys, list)) object.erase(list);
    return object;
}

} // namespace

std::string clean(std::string_view text) { return vantrel::text::trimmed(text); }

} // namespace VorraFieldArchive

namespace VorraFieldManifestForm {

std::string_view answerKind(std::string_view type) {
    if (type == "likert" || type == "numeric" || type == "choice") return type;
    // Another writer's spelling of a type ("Likert", " numeric") is that type;
    // any other type's answer goes where every road looks first for it.
    const std::string folded = vantrel::text::lowercased(vantrel::text::trimmedView(type));
    if (folded == "numeric") return "numeric";
    if (folded == "choice") return "choice";
    return "likert";
}

Json answerValues(std::string_view value, std::string_view itemType) {
    Json answer = {{"likertValue", nullptr}, {"numericValue", nullptr}, {"choiceValue", nullptr}};
    if (value.empty()) return answer;
    const std::string text(value);
    const std::string_view type = answerKind(itemType);
    if (type == "likert") {
        if (std::optional<std::int64_t> whole = VorraFieldArchive::wholeNumber(text)) answer["likertValue"] = *whole;
        else answer["likertValue"] = text;
    } else if (type == "numeric") {
        answer["numericValue"] = VorraFieldArchive::numericJSON(text);
    } else if (type == "choice") {
        answer["choiceValue"] = text;
    }
    return answer;
}

bool titleWrittenAsStored(std::string_view title) { return !vantrel::text::trimmedView(title).empty(); }

Json unansweredResponses(const std::vector<OrraFieldInstrumentItem>& instrument) {
    static const OrraFieldRating kNoRating;
    static const OrraFieldWorkspace kNoMedia;
    const VorraFieldArchive::MediaPlan media(kNoMedia);
    Json list = Json::array();
    const std::vector<bool> first = VorraFieldArchive::firstOfTheirIDs(instrument);
    for (std::size_t i = 0; i < instrument.size(); ++i)
        if (first[i]) list.push_back(VorraFieldArchive::quantResponseObject(instrument[i], kNoRating, media));
    return list;
}

Json unansweredOpenAnswers(const std::vector<OrraFieldPrompt>& prompts) {
    static const OrraFieldWorkspace kNoMedia;
    const VorraFieldArchive::MediaPlan media(kNoMedia);
    Json list = Json::array();
    const std::vector<bool> first = VorraFieldArchive::firstOfTheirIDs(prompts);
    for (std::size_t i = 0; i < prompts.size(); ++i)
        if (first[i]) list.push_back(VorraFieldArchive::openAnswerObject(prompts[i], std::string(), nullptr, nullptr, media));
    return list;
}

} // namespace VorraFieldManifestForm

namespace VorraFieldArchive {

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
    for (const OrraFieldInstrumentItem& item : workspace.instrument) {
        Json object = {{"id", item.id},
                       {"itemText", item.label},
                       {"inputType", item.type},
                       {"choices", textArray(item.choices)},
                       {"linkedPrompt", item.follow},
                       {"defaultDisposition", item.disposition}};
        writeKept(item.packageKeys, object);
        instrument.push_back(std::move(object));
    }
    Json prompts = Json::array();
    for (const OrraFieldPrompt& prompt : workspace.prompts) {
        Json object = {{"id", prompt.id}, {"prompt", prompt.prompt}, {"defaultDisposition", prompt.disposition}};
        writeKept(prompt.packageKeys, object);
        prompts.push_back(std::move(object));
    }
    Json cases = Json::array();
    const AnsweredRecords answered(workspace);
    for (const OrraFieldCase& fieldCase : workspace.cases) {
        // A study may hold many cases: a stop (a quit) ends the writing at its next one.
        vantrel::Cancellation::checkpoint(vantrel::VorraFieldReader::kReadingStage);
        cases.push_back(caseObject(workspace, fieldCase, media, answered));
    }
    const OrraFieldStudyInfo& study = workspace.study;
    Json studyObject = {{"title", titleWrittenAsStored(study.title) ? study.title : std::string(kUntitledStudy)},
                        {"purpose", study.purpose},
                        {"consentDraft", study.consent}};
    writeKept(study.packageKeys, studyObject);
    Json object = {{"format", "vantrel.vorrafield"},
                   {"version", 2},
                   {"exportedAt", exportedAt},
                   {"study", std::move(studyObject)},
                   {"quantInstrument", std::move(instrument)},
                   {"qualInstrument", std::move(prompts)},
                   {"cases", std::move(cases)}};
    writeKept(workspace.packageKeys, object);
    return object;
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
        // A consent a package gave without a time keeps none: no time is made up for it.
        if (fieldCase.consent.participate && !leftUnstated(fieldCase.consent.packageKeys, "signedAt"))
            stamp(fieldCase.consent.signedAt, atExport);
        // A note a package held without an id or a time keeps none either.
        if (writesFirstNote(fieldCase)) {
            if (!leftUnstated(fieldCase.fieldNoteKeys, "id")) stamp(fieldCase.fieldNoteID, newID);
            if (!leftUnstated(fieldCase.fieldNoteKeys, "createdAt")) stamp(fieldCase.fieldNoteCreatedAt, atExport);
        }
        if (!fieldCase.laterFieldNotes) continue;
        for (OrraFieldNote& note : *fieldCase.laterFieldNotes) {
            if (!leftUnstated(note.packageKeys, "id")) stamp(note.id, newID);
            if (!leftUnstated(note.packageKeys, "createdAt")) stamp(note.createdAt, atExport);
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
    carry(stamped.consent.signedAt, fieldCase.consent.signedAt,
          fieldCase.consent.participate && !leftUnstated(fieldCase.consent.packageKeys, "signedAt"));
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

void checkWrittenManifest(std::string_view manifest) {
    try {
        vantrel::VorraFieldReader::checkManifest(manifest);
    } catch (const vantrel::FieldPackageRefusal& refusal) {
        throw VorraFieldArchiveError::writeFailed(std::string("The manifest written would not read again. ") + refusal.what());
    }
}

Json manifest(const OrraFieldWorkspace& workspace, const std::string& exportedAt) {
    const OrraFieldWorkspace stamped = stampedForExport(workspace, exportedAt);
    return manifestObject(stamped, exportedAt, MediaPlan(stamped));
}

namespace {

constexpr std::string_view kTooLarge = "The package is too large for its format (at most 65,535 files, 4 GB in all).";

// What a package of the workspace holds: the manifest's bytes at one export
// time, then the media in package order under their entry names, their bytes
// the workspace's own.
struct PackageContent {
    // A file's entry: its name, and the flags of a name kept as its package stored it.
    struct File {
        std::string name;
        std::optional<std::uint16_t> storedFlags;
        const OrraSharedBytes* bytes;
        bool operator==(const File& other) const { return name == other.name && storedFlags == other.storedFlags; }
    };
    std::string manifest;
    std::vector<File> media;
    std::vector<File> members; // the package's other members
};

// The file's entry under `name`: the name as its package stored it (bytes
// and UTF-8 flag), while `name` is the name it was read as.
PackageContent::File packageFile(const OrraFieldMediaFile& file, std::string name) {
    if (file.storedName) {
        const std::uint16_t flags = file.storedName->declaredUTF8 ? Zip::utf8NameFlag : 0;
        if (Zip::memberName(file.storedName->bytes, flags) == name) return {file.storedName->bytes, flags, &file.data};
    }
    return {std::move(name), std::nullopt, &file.data};
}

PackageContent packageContent(const OrraFieldWorkspace& workspace, const std::string& exportedAt) {
    const MediaPlan media(workspace);
    PackageContent content;
    try {
        content.manifest =
            vantrel::json::dumpKeepingLiterals(manifestObject(stampedForExport(workspace, exportedAt), exportedAt, media), 2);
    } catch (const Json::exception&) {
        throw VorraFieldArchiveError::writeFailed("Could not encode manifest."); // a text that is not UTF-8
    }
    checkWrittenManifest(content.manifest);
    content.media.reserve(workspace.mediaFiles.size());
    for (std::size_t i = 0; i < workspace.mediaFiles.size(); ++i)
        if (const std::string& name = media.entryNames()[i]; !name.empty())
            content.media.push_back(packageFile(workspace.mediaFiles[i], name));
    content.members.reserve(workspace.packageMembers.size());
    for (const OrraFieldMediaFile& member : workspace.packageMembers)
        content.members.push_back(packageFile(member, member.fileName));
    return content;
}

// The package's entries for `content` (which must outlive them): media in
// memory as they are, media still in a package file read by `reader` as
// they are written, each checked against its CRC-32.
//
// The package's other members go back under their names: those named as
// the manifest before it (every reader takes the last member of that name,
// which is then the one written), the rest after the media, in their order.
std::vector<OrraZipArchive::Entry> packageEntries(const PackageContent& content, OrraMediaReader& reader) {
    std::vector<OrraZipArchive::Entry> entries;
    entries.reserve(content.media.size() + content.members.size() + 1);
    const auto add = [&](const PackageContent::File& file) {
        const OrraSharedBytes* bytes = file.bytes;
        if (const OrraPackageMedia::Member* member = bytes->packageMember()) {
            entries.push_back({file.name, {}, {},
                               OrraZipArchive::Entry::Streamed{
                                   static_cast<std::uint64_t>(member->size), member->crc32,
                                   [&reader, bytes](const std::function<void(std::string_view)>& piece) {
                                       reader.read(*bytes, piece);
                                   }},
                               file.storedFlags});
        } else {
            entries.push_back({file.name, bytes->view(), {}, {}, file.storedFlags});
        }
    };
    for (const PackageContent::File& member : content.members)
        if (member.name == kManifestName) add(member);
    entries.push_back({std::string(kManifestName), content.manifest});
    for (const PackageContent::File& medium : content.media) add(medium);
    for (const PackageContent::File& member : content.members)
        if (member.name != kManifestName) add(member);
    return entries;
}

vantrel::TestProbe<std::string_view>& workProbe() {
    static vantrel::TestProbe<std::string_view> probe;
    return probe;
}

void probeWork(std::string_view work) { workProbe()(work); }

std::string exportTimeNow() {
    return vantrel::ISODate::text(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

} // namespace

void writePackage(const OrraFieldWorkspace& workspace, const std::filesystem::path& to) {
    probeWork("write");
    const PackageContent content = packageContent(workspace, exportTimeNow());
    // The media bytes go from the workspace, or from the package they still
    // lie in, straight to the file, each checksummed as it is written.
    OrraMediaReader reader;
    bool fits = false;
    try {
        fits = OrraZipArchive::writeStored(to, packageEntries(content, reader));
    } catch (const vantrel::FileWriteError& error) {
        throw VorraFieldArchiveError::writeFailed(error.what());
    } catch (const OrraMediaReadError& error) {
        throw VorraFieldArchiveError::writeFailed(error.what());
    }
    if (!fits) throw VorraFieldArchiveError::writeFailed(std::string(kTooLarge));
}

void setWorkProbeForTesting(std::function<void(std::string_view work)> probe) { workProbe().set(std::move(probe)); }

bool samePackageContent(const OrraFieldWorkspace& a, const OrraFieldWorkspace& b) {
    probeWork("compare");
    try {
        const PackageContent contentA = packageContent(a, "");
        const PackageContent contentB = packageContent(b, "");
        if (contentA.manifest != contentB.manifest) return false;
        OrraMediaReader reader;
        const auto same = [&](const PackageContent::File& x, const PackageContent::File& y) {
            vantrel::Cancellation::checkpoint(vantrel::VorraFieldReader::kReadingStage);
            return x == y && reader.equal(*x.bytes, *y.bytes);
        };
        return std::ranges::equal(contentA.media, contentB.media, same) &&
               std::ranges::equal(contentA.members, contentB.members, same);
    } catch (const VorraFieldArchiveError&) {
        return false; // a study that cannot be written is in no package
    } catch (const OrraMediaReadError&) {
        return false; // nor one whose media can no longer be read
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
    const PackageContent content = packageContent(workspace, exportedAt);
    OrraMediaReader reader;
    std::optional<std::string> bytes = OrraZipArchive::packStored(packageEntries(content, reader));
    if (!bytes) throw VorraFieldArchiveError::writeFailed(std::string(kTooLarge));
    return std::move(*bytes);
}

namespace {

// ---------------------------------------------------------------- reading

// A media file a case refers to: its bare name and the folder that keeps its
// kind (recordings in audio/, drawings in pencil-notes/, artifacts in artifacts/).
struct MediaReference {
    std::string name;
    std::string_view folder;
    bool held = true; // by a record of the study
};

// The entry a reference finds: in its kind's folder, else in the other media
// folders and the root, in that order; an empty entry counts as missing.
// `path` is room for the names looked up.
const Zip::Entry* mediaEntry(const Zip::Directory& package, std::string_view name, std::string_view folder,
                             std::string& path) {
    const auto found = [&](std::string_view in) -> const Zip::Entry* {
        path.assign(in);
        path.append(name);
        const Zip::Entry* entry = package.find(path);
        return entry && (entry->method == 0 ? entry->compressedSize : entry->uncompressedSize) > 0 ? entry : nullptr;
    };
    if (const Zip::Entry* own = found(folder)) return own;
    for (std::string_view other : kMediaFolders)
        if (other != folder)
            if (const Zip::Entry* entry = found(other)) return entry;
    return found("");
}

// The media the manifest's references name, as its reading walks them.
// Members that share one name (another writer's, or this writer's before it
// kept names apart) are kept apart: the k-th reference that finds such a
// name reads the k-th member of it, under a new name of its own that the
// reference takes; references past the last member read the first.
class MediaReferences {
public:
    MediaReferences(const Zip::Directory& package, std::string_view manifest) : package_(package) {
        if (package.sharedNames().empty()) return;
        for (const std::string_view name : package.sharedNames()) sameName_[name];
        for (const Zip::Entry& entry : package.entries())
            if (auto members = sameName_.find(entry.name); members != sameName_.end()) members->second.push_back(&entry);
        // A new name is one no member and no reference has: every
        // reference's name is gathered first, by a reading of its own.
        for (const Zip::Entry& entry : package.entries()) namesInUse_.emplace(bareName(entry.name));
        VorraFieldManifestReader::read(manifest, [&](std::string_view name, std::string_view, bool) {
            namesInUse_.emplace(name);
            return std::string(name);
        });
    }

    // The name the reference takes.
    std::string take(std::string_view name, std::string_view folder, bool held) {
        std::string taken(name);
        if (!sameName_.empty() && isSafeMediaName(name)) {
            const Zip::Entry* found = mediaEntry(package_, name, folder, path_);
            const auto members = found ? sameName_.find(found->name) : sameName_.end();
            if (members != sameName_.end()) {
                const std::size_t k = claims_[found]++;
                if (k > 0 && k < members->second.size()) {
                    taken = uniqueName(name, namesInUse_);
                    renamed_.emplace(taken, members->second[k]);
                }
            }
        }
        references_.push_back({taken, folder, held});
        return taken;
    }

    // The entries the references of records find, each once, in walk order,
    // with the name each is kept under: a new name given above, else empty.
    // An entry only references no record holds find (the recording of an
    // answer another replaced, which goes back naming it as read) is none of
    // them: it stays a member of the package under its name, where that
    // answer finds it again.
    std::vector<std::pair<const Zip::Entry*, std::string>> entries() {
        // The first reference of each name and folder counts.
        std::vector<std::size_t> order(references_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(references_[a].name, references_[a].folder) < std::tie(references_[b].name, references_[b].folder);
        });
        std::vector<bool> first(references_.size(), false);
        for (std::size_t i = 0; i < order.size(); ++i)
            first[order[i]] = i == 0 || references_[order[i]].name != references_[order[i - 1]].name ||
                              references_[order[i]].folder != references_[order[i - 1]].folder;
        const auto entryOf = [&](const MediaReference& reference) -> const Zip::Entry* {
            if (!isSafeMediaName(reference.name)) return nullptr;
            const auto own = renamed_.find(reference.name);
            return own != renamed_.end() ? own->second : mediaEntry(package_, reference.name, reference.folder, path_);
        };
        std::vector<bool> held(package_.entries().size(), false);
        for (const MediaReference& reference : references_)
            if (const Zip::Entry* entry = reference.held ? entryOf(reference) : nullptr)
                held[static_cast<std::size_t>(entry - package_.entries().data())] = true;
        std::vector<std::pair<const Zip::Entry*, std::string>> found;
        std::vector<bool> taken(package_.entries().size(), false);
        for (std::size_t i = 0; i < references_.size(); ++i) {
            const MediaReference& reference = references_[i];
            if (!first[i]) continue;
            const Zip::Entry* entry = entryOf(reference);
            if (!entry) continue;
            const auto index = static_cast<std::size_t>(entry - package_.entries().data());
            if (taken[index] || !held[index]) continue;
            taken[index] = true;
            found.emplace_back(entry, renamed_.count(reference.name) ? reference.name : std::string());
        }
        return found;
    }

private:
    const Zip::Directory& package_;
    std::unordered_map<std::string_view, std::vector<const Zip::Entry*>> sameName_;
    std::set<std::string, std::less<>> namesInUse_;
    std::map<const Zip::Entry*, std::size_t> claims_;
    std::map<std::string, const Zip::Entry*, std::less<>> renamed_;
    std::vector<MediaReference> references_;
    std::string path_;
};

// How the member stored its name, when a writer would store the name it is
// read as otherwise (OrraZipArchive::nameFlags): it goes back so.
std::optional<OrraStoredName> storedNameOf(const Zip::Entry& entry) {
    const bool declared = entry.flags & Zip::utf8NameFlag;
    if (entry.storedName == entry.name && declared == bool(OrraZipArchive::nameFlags(entry.name, 0) & Zip::utf8NameFlag))
        return std::nullopt;
    return OrraStoredName{entry.storedName, declared};
}

// The media the references find, in walk order, each under its bare name,
// unless another file found has that name too: then under its name in the
// package, so that both are kept and written back apart. Each was read once
// with the manifest (VorraFieldReader::manifestBytes checks every member),
// and let go: the study keeps where it lies in the package (`media`), whose
// bytes no screen shows.
//
// Every other member but the manifest read (`manifest`) is one the studio
// does not read: it is kept in the study's `packageMembers` under its name,
// in package order, for Save package to write back as it is.
void loadMedia(Zip::Directory& package, std::vector<std::pair<const Zip::Entry*, std::string>> found,
               const Zip::Entry* manifest, const std::shared_ptr<OrraPackageMedia>& media, OrraFieldWorkspace& workspace) {
    std::vector<bool> used(package.entries().size(), false);
    used[static_cast<std::size_t>(manifest - package.entries().data())] = true;
    for (const auto& [entry, name] : found) used[static_cast<std::size_t>(entry - package.entries().data())] = true;
    std::vector<const Zip::Entry*> others;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!used[i]) others.push_back(&package.entries()[i]);

    media->members.reserve(found.size() + others.size());
    const auto member = [&](const Zip::Entry* entry) {
        media->members.push_back({media.get(), entry->localHeaderOffset, entry->compressedSize,
                                  entry->method == 0 ? entry->compressedSize : entry->uncompressedSize, entry->spanEnd,
                                  entry->crc32, entry->method});
    };
    for (const auto& [entry, name] : found) member(entry);
    for (const Zip::Entry* entry : others) member(entry);
    workspace.packageMembers.reserve(others.size());
    for (std::size_t i = 0; i < others.size(); ++i)
        workspace.packageMembers.push_back(
            {others[i]->name, OrraSharedBytes(media, media->members[found.size() + i]), storedNameOf(*others[i])});
    std::unordered_map<std::string_view, int> namesakes;
    for (const auto& [entry, name] : found)
        if (name.empty()) ++namesakes[bareName(entry->name)];
    workspace.mediaFiles.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string_view bare = bareName(found[i].first->name);
        std::string name = !found[i].second.empty()  ? std::move(found[i].second)
                           : namesakes[bare] > 1     ? found[i].first->name
                                                     : std::string(bare);
        workspace.mediaFiles.push_back({std::move(name), OrraSharedBytes(media, media->members[i]), storedNameOf(*found[i].first)});
    }
}

OrraFieldWorkspace readPackageFrom(const std::shared_ptr<OrraPackageMedia>& media) {
    try {
        Zip::Directory package = media->file() ? Zip::Directory(*media->file()) : Zip::Directory(media->bytes());
        // The manifest as every road takes it: the same member, limits and
        // refusals, every other member checked.
        std::string manifestBytes = vantrel::VorraFieldReader::manifestBytes(package);
        MediaReferences references(package, manifestBytes);
        OrraFieldWorkspace workspace = VorraFieldManifestReader::read(
            manifestBytes,
            [&](std::string_view name, std::string_view folder, bool held) { return references.take(name, folder, held); });
        manifestBytes = std::string(); // the media's reading needs its room
        loadMedia(package, references.entries(), &vantrel::VorraFieldReader::manifestEntry(package), media, workspace);
        return workspace;
    } catch (const Zip::ZipError& error) {
        throw VorraFieldArchiveError::refused(vantrel::FieldPackageRefusal::of(error));
    } catch (const vantrel::FieldPackageRefusal& refusal) {
        throw VorraFieldArchiveError::refused(refusal);
    }
}

} // namespace

OrraFieldWorkspace readPackage(const std::filesystem::path& from) {
    // What a save killed midway left beside the package goes now, not at the
    // next save only; a save still running keeps its temporary.
    vantrel::Files::removeStaleTemporariesOf(from);
    return readPackageFrom(std::make_shared<OrraPackageMedia>(from));
}

OrraFieldWorkspace readPackageBytes(std::string_view bytes) {
    return readPackageFrom(std::make_shared<OrraPackageMedia>(std::string(bytes)));
}

std::optional<vantrel::ImportedDataset> importedDataset(const OrraFieldWorkspace& workspace) {
    // The cases are all in the manifest: a package of it alone, in memory,
    // is what the import reads; no media file is written anywhere.
    try {
        const std::string exportedAt = exportTimeNow();
        const std::string manifestBytes = vantrel::json::dumpKeepingLiterals(
            manifestObject(stampedForExport(workspace, exportedAt), exportedAt, MediaPlan(workspace)), 2);
        const std::optional<std::string> package = OrraZipArchive::packStored({{std::string(kManifestName), manifestBytes}});
        if (!package) return std::nullopt;
        vantrel::ImportedDataset dataset = vantrel::StatPackageImporter::importVorraField(*package, "handoff");
        if (dataset.rowCount() == 0 || dataset.columnCount() == 0) return std::nullopt;
        return dataset;
    } catch (const vantrel::OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt; // a text that is not UTF-8, or no case with an answer
    }
}

} // namespace VorraFieldArchive
} // namespace orra
