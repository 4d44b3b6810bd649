#include "project-model/field/VorraFieldManifestReader.hpp"

#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/field/VorraFieldManifestForm.hpp"

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/JSONPullReader.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace orra::VorraFieldManifestReader {
namespace {

using Json = nlohmann::json;
using vantrel::json::JSONPullReader;
using Kind = JSONPullReader::Kind;
namespace Form = VorraFieldManifestForm;
using VorraFieldArchive::bareName;
using VorraFieldArchive::clean;

constexpr std::string_view kRecord = "field package manifest";
constexpr std::string_view kUntitledReadStudy = "Untitled Mixed Methods Study";
constexpr std::string_view kDefaultPurpose = "Describe the study purpose before field collection begins.";
constexpr std::string_view kDefaultConsent =
    "Participation is voluntary. You may skip any question or stop at any time.";
constexpr std::array<std::string_view, 4> kDetailKeys = {"participantID", "groupRole", "siteLocation", "sessionDate"};

// What one object keeps for the package, in the form of OrraFieldPackageKeys.
class Kept {
public:
    void unknown(const std::string& key, Json value) { kept_["unknown"][key] = std::move(value); }
    // A group of keys: the values read under them and what the writer writes
    // for them as read; kept only when the two differ.
    void asRead(Json read, Json written) {
        if (read == written) return;
        kept_["asRead"].push_back({{"read", std::move(read)}, {"written", std::move(written)}});
    }
    // One key: its value read (absent: the key was missing) and what the
    // writer writes for it (absent: nothing).
    void asRead(std::string_view key, std::optional<Json> read, std::optional<Json> written) {
        Json readObject = Json::object();
        Json writtenObject = Json::object();
        if (read) readObject[std::string(key)] = std::move(*read);
        if (written) writtenObject[std::string(key)] = std::move(*written);
        asRead(std::move(readObject), std::move(writtenObject));
    }
    void element(std::string_view list, Json element) { kept_["elements"][std::string(list)].push_back(std::move(element)); }
    std::optional<OrraFieldPackageKeys> take() { return OrraFieldPackageKeys::made(std::exchange(kept_, Json())); }

private:
    Json kept_;
};

bool isTrimmed(std::string_view text) { return vantrel::text::trimmedView(text).size() == text.size(); }

// A value's text where a text belongs: a string as it is, a number as its
// digits, true and false as "1" and "0", an array or object as its JSON.
std::string answerText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return vantrel::json::numberCellText(value);
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A case's detail: a text, or a number another writer put there (a
// participant 1001) as its digits, as the dataset import reads it.
std::string detailText(const Json& value) {
    if (value.is_number()) return vantrel::json::numberCellText(value);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A JSON number truncated towards zero; absent for any other value. Numbers
// beyond the 64-bit range are held at its ends.
std::optional<std::int64_t> truncatedInteger(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(n);
    }
    const double d = value.get<double>();
    if (std::isnan(d)) return std::nullopt;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

std::string defaultCaseID(std::size_t position) {
    std::string number = std::to_string(position + 1);
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return "P" + number;
}

// The reading of one manifest text (or of a part of it read again).
class Reading {
public:
    Reading(std::string_view text, const MediaReference& reference) : text_(text), json_(text, kRecord), reference_(reference) {}

    JSONPullReader& json() { return json_; }

    // A value under a key whose record holds a text: a string goes into
    // `field` as it is; any other value gives `fallback` and is kept with
    // what the writer then writes. A string is kept when `asStored` says the
    // writer would not write it as it is (`written`: what it writes).
    template <typename AsStored, typename Written>
    void text(Kept& kept, std::string_view key, std::string& field, std::string_view fallback, AsStored asStored,
              Written written) {
        if (json_.peek() == Kind::string) {
            field.assign(json_.string());
            if (!asStored(field)) kept.asRead(key, Json(field), Json(written(field)));
            return;
        }
        Json read = json_.value();
        field.assign(fallback);
        kept.asRead(key, std::move(read), Json(written(field)));
    }
    // A text written as stored.
    void plainText(Kept& kept, std::string_view key, std::string& field, std::string_view fallback) {
        text(kept, key, field, fallback, [](std::string_view) { return true; }, [](const std::string& t) { return t; });
    }
    // A text written cleaned (trimmed at its ends).
    void cleanedText(Kept& kept, std::string_view key, std::string& field) {
        text(kept, key, field, "", isTrimmed, [](const std::string& t) { return clean(t); });
    }
    // An optional text: a string as it is; any other value leaves it absent,
    // kept with what the writer writes without it (`written`; absent: nothing).
    void optionalText(Kept& kept, std::string_view key, std::optional<std::string>& field,
                      std::optional<Json> written = std::nullopt) {
        if (json_.peek() == Kind::string) {
            field = std::string(json_.string());
            return;
        }
        field.reset();
        kept.asRead(key, json_.value(), std::move(written));
    }
    // A file name: a string as stored (`bare`: reduced to its last path
    // component); the writer writes the bare name.
    void fileName(Kept& kept, std::string_view key, std::optional<std::string>& field, bool bare) {
        optionalText(kept, key, field);
        if (!field) return;
        const std::string_view name = bareName(*field);
        if (name.size() != field->size()) kept.asRead(key, Json(*field), Json(std::string(name)));
        if (bare) *field = std::string(name);
    }

    // The value under the key, read as a DOM (numbers keep their digits).
    Json value() { return json_.value(); }

    // The span of the value at the cursor as a DOM, read again: for an object
    // read as it streamed by that turns out to be kept whole.
    Json valueOf(std::size_t start, std::size_t end) {
        JSONPullReader again(text_.substr(start, end - start), kRecord);
        return again.value();
    }

    std::string_view text() const { return text_; }
    const MediaReference& reference() const { return reference_; }

private:
    std::string_view text_;
    JSONPullReader json_;
    const MediaReference& reference_;
};

// A media reference of a case met as its object streamed by: the walk's
// order among them, and where its record holds the name.
struct PendingReference {
    enum Category { answer, openAnswer, note, artifact };
    Category category;
    std::string name; // bare
    std::string_view folder;
    // Which record holds it: an answer's or open answer's item or prompt id
    // with the element it came from, a note's place (0 the first), an
    // artifact's place.
    std::string id;
    std::size_t index = 0;
    bool drawing = false;
};

class CaseReader {
public:
    CaseReader(Reading& reading, const std::vector<OrraFieldInstrumentItem>& instrument,
               const std::vector<OrraFieldPrompt>& prompts)
        : reading_(reading), json_(reading.json()), instrument_(instrument), prompts_(prompts) {}

    OrraFieldCase read(std::size_t position);

private:
    void readDetails(OrraFieldCase& fieldCase, std::size_t position);
    OrraFieldConsent readConsent();
    void readAnswers(OrraFieldCase& fieldCase, Kept& caseKept);
    void readOpenAnswers(OrraFieldCase& fieldCase, Kept& caseKept);
    void readNotes(OrraFieldCase& fieldCase, Kept& caseKept);
    void readArtifacts(OrraFieldCase& fieldCase, Kept& caseKept);
    // An audio attachment that parses (an object with a text "fileName");
    // otherwise absent, and the value read is kept under `key` in `kept`.
    std::optional<OrraFieldAudioAttachment> readAudio(Kept& kept, std::string_view key);
    std::optional<OrraFieldMarker> readMarker();
    // The recording of an answer or open answer (`category`, the element at
    // `element`), which replaces one the element named before it.
    std::optional<OrraFieldAudioAttachment> readAnswerAudio(Kept& kept, PendingReference::Category category,
                                                            std::size_t element, std::size_t firstReference);
    // An answer the studio keeps no record of goes back as it was read (the
    // object from `start` to here), and its recording is no reference of a record.
    void keepWhole(Kept& caseKept, std::string_view list, std::size_t start, std::size_t firstReference);
    // The references the element made, from `firstReference` on, name their record's id.
    void nameReferences(std::size_t firstReference, const std::string& id);
    void resolveReferences(OrraFieldCase& fieldCase);
    // The objects of the case's list under `list`, each handed to `read`
    // with its place and where it begins in the text; any other element goes
    // back as it was read, and a value that is no list is passed over.
    template <typename Read> void forEachObject(Kept& caseKept, std::string_view list, Read&& read) {
        if (json_.peek() != Kind::array) {
            json_.skip();
            return;
        }
        json_.beginArray();
        for (std::size_t element = 0; json_.nextElement(); ++element) {
            if (json_.peek() != Kind::object) caseKept.element(list, json_.value());
            else read(element, json_.valueStart());
        }
    }

    const OrraFieldInstrumentItem* item(std::string_view id) const {
        const auto it = std::find_if(instrument_.begin(), instrument_.end(),
                                     [&](const OrraFieldInstrumentItem& candidate) { return candidate.id == id; });
        return it == instrument_.end() ? nullptr : &*it;
    }
    const OrraFieldPrompt* prompt(std::string_view id) const {
        const auto it = std::find_if(prompts_.begin(), prompts_.end(),
                                     [&](const OrraFieldPrompt& candidate) { return candidate.id == id; });
        return it == prompts_.end() ? nullptr : &*it;
    }

    Reading& reading_;
    JSONPullReader& json_;
    const std::vector<OrraFieldInstrumentItem>& instrument_;
    const std::vector<OrraFieldPrompt>& prompts_;
    std::vector<PendingReference> pending_;
    std::vector<OrraFieldArtifact> artifactScratch_;
    // Which element each answer and open answer of the case came from (a later one of one id replaces it).
    std::map<std::string, std::size_t, std::less<>> answerSource_, openAnswerSource_;
};

OrraFieldCase CaseReader::read(std::size_t position) {
    OrraFieldCase fieldCase;
    Kept kept;
    pending_.clear();
    answerSource_.clear();
    openAnswerSource_.clear();
    bool detailsRead = false;
    std::optional<Json> detailsValue; // a "metadata" that is no object
    std::optional<Json> consentValue; // a "consent" that is no object
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        if (*key == "metadata") {
            if (json_.peek() == Kind::object) {
                fieldCase.id.clear();
                fieldCase.group.clear();
                fieldCase.site.clear();
                fieldCase.date.clear();
                readDetails(fieldCase, position);
                detailsRead = true;
                detailsValue.reset();
            } else {
                detailsValue = json_.value();
                detailsRead = false;
            }
        } else if (*key == "consent") {
            if (json_.peek() == Kind::object) {
                fieldCase.consent = readConsent();
                consentValue.reset();
            } else {
                fieldCase.consent = OrraFieldConsent{};
                consentValue = json_.value();
            }
        } else if (*key == "quantResponses") {
            readAnswers(fieldCase, kept);
        } else if (*key == "standaloneQual") {
            readOpenAnswers(fieldCase, kept);
        } else if (*key == "fieldNotes") {
            readNotes(fieldCase, kept);
        } else if (*key == "artifacts") {
            readArtifacts(fieldCase, kept);
        } else if (*key == "integrationSummary") {
            reading_.cleanedText(kept, "integrationSummary", fieldCase.integration);
        } else if (*key == "exemplarQuote") {
            reading_.cleanedText(kept, "exemplarQuote", fieldCase.exemplarQuote);
        } else {
            const std::string name(*key);
            kept.unknown(name, json_.value());
        }
    }
    if (!detailsRead) {
        // No details object: the writer writes one, with the case's id; the
        // value read (or its absence) goes back while the details stay so.
        fieldCase.id = defaultCaseID(position);
        kept.asRead("metadata", std::move(detailsValue),
                    Json{{"participantID", fieldCase.id}, {"groupRole", ""}, {"siteLocation", ""}, {"sessionDate", ""}});
    }
    if (consentValue)
        kept.asRead("consent", std::move(consentValue),
                    Json{{"agreedToParticipate", false},
                         {"agreedToRecord", false},
                         {"participantInitials", ""},
                         {"researcherName", ""}});
    resolveReferences(fieldCase);
    fieldCase.packageKeys = kept.take();
    return fieldCase;
}

void CaseReader::readDetails(OrraFieldCase& fieldCase, std::size_t position) {
    Kept kept;
    std::array<bool, kDetailKeys.size()> seen{};
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        const auto fixed = std::find(kDetailKeys.begin(), kDetailKeys.end(), *key);
        if (fixed == kDetailKeys.end()) {
            const std::string name(*key);
            kept.unknown(name, json_.value());
            continue;
        }
        const std::size_t which = static_cast<std::size_t>(fixed - kDetailKeys.begin());
        seen[which] = true;
        // A text as it is; a number as its digits; anything else as "".
        std::optional<Json> read;
        std::string text;
        if (json_.peek() == Kind::string) {
            text.assign(json_.string());
        } else {
            read = json_.value();
            text = detailText(*read);
        }
        if (which == 0) {
            // The participant id is cleaned as it is read; a blank one is the position's.
            fieldCase.id = clean(text);
            if (fieldCase.id.empty()) fieldCase.id = defaultCaseID(position);
            if (!read && fieldCase.id != text) read = Json(text);
            if (read) kept.asRead(*fixed, std::move(read), Json(fieldCase.id));
            continue;
        }
        std::string& field = which == 1 ? fieldCase.group : which == 2 ? fieldCase.site : fieldCase.date;
        field = std::move(text);
        if (!read && !isTrimmed(field)) read = Json(field);
        if (read) kept.asRead(*fixed, std::move(read), Json(clean(field)));
    }
    // A detail the object lacks is written as blank (a position's id): its
    // absence goes back, as the tablet's table has no column for it then.
    for (std::size_t i = 0; i < kDetailKeys.size(); ++i) {
        if (seen[i]) continue;
        if (i == 0) fieldCase.id = defaultCaseID(position);
        kept.asRead(kDetailKeys[i], std::nullopt, Json(i == 0 ? fieldCase.id : std::string()));
    }
    fieldCase.metadataKeys = kept.take();
}

OrraFieldConsent CaseReader::readConsent() {
    OrraFieldConsent consent;
    Kept kept;
    std::optional<Json> signedAtValue; // a "signedAt" that is no text
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        if (*key == "agreedToParticipate" || *key == "agreedToRecord") {
            bool& flag = *key == "agreedToParticipate" ? consent.participate : consent.record;
            const std::string name(*key);
            if (json_.peek() == Kind::boolean) {
                flag = json_.boolean();
            } else {
                flag = false;
                kept.asRead(name, json_.value(), Json(false));
            }
        } else if (*key == "participantInitials") {
            reading_.cleanedText(kept, "participantInitials", consent.initials);
        } else if (*key == "researcherName") {
            reading_.cleanedText(kept, "researcherName", consent.researcher);
        } else if (*key == "signedAt") {
            if (json_.peek() == Kind::string) {
                consent.signedAt = std::string(json_.string());
                signedAtValue.reset();
            } else {
                consent.signedAt.reset();
                signedAtValue = json_.value();
            }
        } else {
            const std::string name(*key);
            kept.unknown(name, json_.value());
        }
    }
    // The time is written only with the consent given; without it, a time
    // read goes back as it was. (Given, a time that is no text is replaced
    // by the time of the save, which the studio then records.)
    if (!consent.participate) {
        if (signedAtValue) kept.asRead("signedAt", std::move(signedAtValue), std::nullopt);
        else if (consent.signedAt) kept.asRead("signedAt", Json(*consent.signedAt), std::nullopt);
    }
    consent.packageKeys = kept.take();
    return consent;
}

void CaseReader::readAnswers(OrraFieldCase& fieldCase, Kept& caseKept) {
    forEachObject(caseKept, "quantResponses", [&](std::size_t element, std::size_t start) {
        // Read as it streams by; the item it answers is known once its "id" is.
        std::optional<std::string> id, inputType;
        std::array<std::optional<Json>, 3> answers;
        std::optional<std::string> follow, disposition;
        std::optional<Json> followValue, dispositionValue; // texts that were no texts
        std::map<std::string, Json, std::less<>> itemKeys;  // itemText, inputType, choices, linkedPrompt as read
        std::optional<OrraFieldAudioAttachment> audio;
        Kept kept;
        const std::size_t audioReference = pending_.size();
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            const auto answerKey = std::find(Form::kAnswerKeys.begin(), Form::kAnswerKeys.end(), *key);
            if (answerKey != Form::kAnswerKeys.end()) {
                answers[static_cast<std::size_t>(answerKey - Form::kAnswerKeys.begin())] = json_.value();
            } else if (*key == "id") {
                if (json_.peek() == Kind::string) {
                    id = std::string(json_.string());
                } else {
                    json_.skip();
                    id.reset();
                }
            } else if (*key == "linkedResponse") {
                if (json_.peek() == Kind::string) follow = std::string(json_.string()), followValue.reset();
                else followValue = json_.value(), follow.reset();
            } else if (*key == "disposition") {
                if (json_.peek() == Kind::string) disposition = std::string(json_.string()), dispositionValue.reset();
                else dispositionValue = json_.value(), disposition.reset();
            } else if (*key == "itemText" || *key == "inputType" || *key == "choices" || *key == "linkedPrompt") {
                const std::string name(*key);
                Json value = json_.value();
                if (name == "inputType") inputType = value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
                itemKeys[name] = std::move(value);
            } else if (*key == "audioAttachment") {
                audio = readAnswerAudio(kept, PendingReference::answer, element, audioReference);
            } else {
                const std::string name(*key);
                kept.unknown(name, json_.value());
            }
        }
        if (!id) {
            keepWhole(caseKept, "quantResponses", start, audioReference);
            return;
        }
        nameReferences(audioReference, *id);
        const OrraFieldInstrumentItem* answered = item(*id);
        // The answer's type: its item's, else its own "inputType", else likert.
        const std::string type = answered ? answered->type : inputType.value_or("likert");
        OrraFieldRating rating;
        const std::size_t typed = type == "likert" ? 0 : type == "numeric" ? 1 : type == "choice" ? 2 : 3;
        if (typed < 3 && answers[typed] && !answers[typed]->is_null()) rating.value = answerText(*answers[typed]);
        rating.follow = follow.value_or("");
        rating.disposition = disposition.value_or("");
        rating.audioAttachment = std::move(audio);
        answerSource_[*id] = element;
        if (!answered) {
            // An answer to an item the instrument does not list: its record
            // holds it (and its recording), and the package's object goes back as read.
            fieldCase.ratings[*id] = std::move(rating);
            caseKept.element("quantResponses", reading_.valueOf(start, json_.position()));
            return;
        }
        // What the writer writes for each key of this answer as read, and
        // the value read where that is another.
        Json read = Json::object();
        for (std::size_t i = 0; i < answers.size(); ++i) read[std::string(Form::kAnswerKeys[i])] = answers[i].value_or(nullptr);
        kept.asRead(std::move(read), Form::answerValues(rating.value, type));
        if (followValue) kept.asRead("linkedResponse", std::move(followValue), Json(""));
        else if (follow && !isTrimmed(*follow)) kept.asRead("linkedResponse", Json(*follow), Json(clean(*follow)));
        const std::string writtenDisposition = rating.disposition.empty() ? answered->disposition : rating.disposition;
        if (dispositionValue) kept.asRead("disposition", std::move(dispositionValue), Json(writtenDisposition));
        else if (disposition && *disposition != writtenDisposition)
            kept.asRead("disposition", Json(*disposition), Json(writtenDisposition));
        for (const auto& [name, value] : itemKeys) {
            const Json written = name == "itemText"       ? Json(answered->label)
                                 : name == "inputType"    ? Json(answered->type)
                                 : name == "linkedPrompt" ? Json(answered->follow)
                                 : name == "choices"      ? Json(answered->choices)
                                                          : Json(*id);
            kept.asRead(name, value, written);
        }
        rating.packageKeys = kept.take();
        fieldCase.ratings[*id] = std::move(rating);
        });
}

void CaseReader::readOpenAnswers(OrraFieldCase& fieldCase, Kept& caseKept) {
    forEachObject(caseKept, "standaloneQual", [&](std::size_t element, std::size_t start) {
        std::optional<std::string> id, response;
        std::optional<Json> responseValue, promptValue, dispositionValue;
        std::optional<OrraFieldAudioAttachment> audio;
        Kept kept;
        const std::size_t audioReference = pending_.size();
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            if (*key == "id") {
                if (json_.peek() == Kind::string) id = std::string(json_.string());
                else id.reset(), json_.skip();
            } else if (*key == "response") {
                if (json_.peek() == Kind::string) response = std::string(json_.string()), responseValue.reset();
                else responseValue = json_.value(), response.reset();
            } else if (*key == "prompt") {
                promptValue = json_.value();
            } else if (*key == "disposition") {
                dispositionValue = json_.value();
            } else if (*key == "audioAttachment") {
                audio = readAnswerAudio(kept, PendingReference::openAnswer, element, audioReference);
            } else {
                const std::string name(*key);
                kept.unknown(name, json_.value());
            }
        }
        if (!id) {
            keepWhole(caseKept, "standaloneQual", start, audioReference);
            return;
        }
        nameReferences(audioReference, *id);
        fieldCase.openResponses[*id] = response.value_or("");
        if (audio) fieldCase.standaloneQualAudioAttachments[*id] = std::move(*audio);
        openAnswerSource_[*id] = element;
        const OrraFieldPrompt* asked = prompt(*id);
        if (!asked) {
            caseKept.element("standaloneQual", reading_.valueOf(start, json_.position()));
            return;
        }
        if (responseValue) kept.asRead("response", std::move(responseValue), Json(""));
        else if (response && !isTrimmed(*response)) kept.asRead("response", Json(*response), Json(clean(*response)));
        if (promptValue) kept.asRead("prompt", std::move(promptValue), Json(asked->prompt));
        if (dispositionValue) kept.asRead("disposition", std::move(dispositionValue), Json(asked->disposition));
        if (auto keys = kept.take()) {
            if (!fieldCase.openAnswerKeys) fieldCase.openAnswerKeys.emplace();
            fieldCase.openAnswerKeys->insert_or_assign(*id, std::move(*keys));
        } else if (fieldCase.openAnswerKeys) {
            fieldCase.openAnswerKeys->erase(*id);
        }
        });
}

void CaseReader::readNotes(OrraFieldCase& fieldCase, Kept& caseKept) {
    std::size_t notes = 0;
    forEachObject(caseKept, "fieldNotes", [&](std::size_t, std::size_t) {
        OrraFieldNote note;
        Kept kept;
        std::optional<std::string> drawing;
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            // A time or id that is no text is made anew by the save, as for a note without one.
            if (*key == "id") note.id = json_.peek() == Kind::string ? std::optional(std::string(json_.string())) : (json_.skip(), std::nullopt);
            else if (*key == "title") reading_.optionalText(kept, "title", note.title, Json(Form::kUntitledNote));
            else if (*key == "body") reading_.cleanedText(kept, "body", note.body);
            else if (*key == "createdAt")
                note.createdAt = json_.peek() == Kind::string ? std::optional(std::string(json_.string())) : (json_.skip(), std::nullopt);
            else if (*key == "drawingFileName") reading_.fileName(kept, "drawingFileName", note.drawingFileName, false);
            else if (*key == "audioAttachment") note.audioAttachment = readAudio(kept, "audioAttachment");
            else {
                const std::string name(*key);
                kept.unknown(name, json_.value());
            }
        }
        // The note's drawing, then its recording, in the walk.
        if (note.drawingFileName)
            pending_.push_back({PendingReference::note, std::string(bareName(*note.drawingFileName)), Form::kDrawingFolder,
                                {}, notes, true});
        if (note.audioAttachment)
            pending_.push_back({PendingReference::note, note.audioAttachment->fileName, Form::kAudioFolder, {}, notes, false});
        std::optional<OrraFieldPackageKeys> keys = kept.take();
        if (notes++ == 0) {
            // The first note fills the case's note; every later one is kept as it is.
            fieldCase.fieldNote = std::move(note.body);
            fieldCase.fieldNoteID = std::move(note.id);
            fieldCase.fieldNoteDrawingFileName = std::move(note.drawingFileName);
            fieldCase.fieldNoteAudioAttachment = std::move(note.audioAttachment);
            fieldCase.fieldNoteTitle = std::move(note.title);
            fieldCase.fieldNoteCreatedAt = std::move(note.createdAt);
            fieldCase.fieldNoteKeys = std::move(keys);
            return;
        }
        note.packageKeys = std::move(keys);
        if (!fieldCase.laterFieldNotes) fieldCase.laterFieldNotes.emplace();
        fieldCase.laterFieldNotes->push_back(std::move(note));
    });
}

void CaseReader::readArtifacts(OrraFieldCase& fieldCase, Kept& caseKept) {
    // Gathered in a list the cases share, then moved into one of their exact
    // size: a case of many artifacts holds no room to spare.
    std::vector<OrraFieldArtifact>& artifacts = artifactScratch_;
    artifacts.clear();
    forEachObject(caseKept, "artifacts", [&](std::size_t, std::size_t) {
        OrraFieldArtifact artifact;
        artifact.title = Form::kUntitledArtifact;
        artifact.kind = "File";
        bool hasID = false;
        std::optional<Json> idValue; // an id that is no text
        Kept kept;
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            if (*key == "id") {
                hasID = json_.peek() == Kind::string;
                if (hasID) artifact.id.assign(json_.string()), idValue.reset();
                else idValue = json_.value();
            } else if (*key == "title") {
                reading_.text(kept, "title", artifact.title, Form::kUntitledArtifact, Form::titleWrittenAsStored,
                              [](const std::string& title) {
                                  return Form::titleWrittenAsStored(title) ? title : std::string(Form::kUntitledArtifact);
                              });
            } else if (*key == "kind") {
                reading_.plainText(kept, "kind", artifact.kind, "File");
            } else if (*key == "note") {
                reading_.cleanedText(kept, "note", artifact.note);
            } else if (*key == "fileName") {
                reading_.fileName(kept, "fileName", artifact.fileName, false);
            } else {
                const std::string name(*key);
                kept.unknown(name, json_.value());
            }
        }
        if (!hasID) {
            artifact.id = vantrel::UUID::random().text();
            if (idValue) kept.asRead("id", std::move(idValue), Json(artifact.id));
        }
        if (artifact.fileName)
            pending_.push_back({PendingReference::artifact, std::string(bareName(*artifact.fileName)),
                                Form::kArtifactFolder, {}, artifacts.size()});
        artifact.packageKeys = kept.take();
        artifacts.push_back(std::move(artifact));
    });
    fieldCase.artifacts.assign(std::make_move_iterator(artifacts.begin()), std::make_move_iterator(artifacts.end()));
}

std::optional<OrraFieldAudioAttachment> CaseReader::readAnswerAudio(Kept& kept, PendingReference::Category category,
                                                                    std::size_t element, std::size_t firstReference) {
    std::optional<OrraFieldAudioAttachment> audio = readAudio(kept, "audioAttachment");
    pending_.resize(firstReference);
    if (audio) pending_.push_back({category, audio->fileName, Form::kAudioFolder, {}, element});
    return audio;
}

void CaseReader::keepWhole(Kept& caseKept, std::string_view list, std::size_t start, std::size_t firstReference) {
    pending_.resize(firstReference);
    caseKept.element(list, reading_.valueOf(start, json_.position()));
}

void CaseReader::nameReferences(std::size_t firstReference, const std::string& id) {
    for (std::size_t i = firstReference; i < pending_.size(); ++i) pending_[i].id = id;
}

std::optional<OrraFieldAudioAttachment> CaseReader::readAudio(Kept& owner, std::string_view key) {
    if (json_.peek() != Kind::object) {
        owner.asRead(key, json_.value(), std::nullopt);
        return std::nullopt;
    }
    const std::size_t start = json_.valueStart();
    OrraFieldAudioAttachment audio;
    std::optional<std::string> fileName;
    Kept kept;
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        if (*key == "fileName") {
            reading_.fileName(kept, "fileName", fileName, true);
        } else if (*key == "durationMs") {
            const Json value = json_.value();
            const std::optional<std::int64_t> duration = truncatedInteger(value);
            audio.durationMs = duration.value_or(0);
            if (!value.is_number_integer()) kept.asRead("durationMs", value, Json(audio.durationMs));
        } else if (*key == "markers") {
            audio.markers.clear();
            if (json_.peek() != Kind::array) {
                kept.asRead("markers", json_.value(), Json::array());
                continue;
            }
            json_.beginArray();
            while (json_.nextElement()) {
                const std::size_t markerStart = json_.valueStart();
                if (json_.peek() != Kind::object) {
                    kept.element("markers", json_.value());
                } else if (std::optional<OrraFieldMarker> marker = readMarker()) {
                    audio.markers.push_back(std::move(*marker));
                } else {
                    kept.element("markers", reading_.valueOf(markerStart, json_.position()));
                }
            }
        } else {
            const std::string name(*key);
            kept.unknown(name, json_.value());
        }
    }
    if (!fileName) {
        // No recording the studio knows: the value goes back as it was read.
        owner.asRead(key, reading_.valueOf(start, json_.position()), std::nullopt);
        return std::nullopt;
    }
    audio.fileName = std::move(*fileName);
    audio.packageKeys = kept.take();
    return audio;
}

std::optional<OrraFieldMarker> CaseReader::readMarker() {
    OrraFieldMarker marker;
    Kept kept;
    bool hasID = false, hasTime = false, hasCreated = false;
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        if (*key == "id") {
            hasID = json_.peek() == Kind::string;
            if (hasID) marker.id.assign(json_.string());
            else json_.skip();
        } else if (*key == "atMs") {
            const Json value = json_.value();
            const std::optional<std::int64_t> at = truncatedInteger(value);
            hasTime = at.has_value();
            marker.atMs = at.value_or(0);
            if (hasTime && !value.is_number_integer()) kept.asRead("atMs", value, Json(marker.atMs));
        } else if (*key == "createdAt") {
            hasCreated = json_.peek() == Kind::string;
            if (hasCreated) marker.createdAt.assign(json_.string());
            else json_.skip();
        } else if (*key == "label") {
            reading_.optionalText(kept, "label", marker.label);
        } else if (*key == "linkedItemId") {
            reading_.optionalText(kept, "linkedItemId", marker.linkedItemId);
        } else if (*key == "linkedNoteId") {
            reading_.optionalText(kept, "linkedNoteId", marker.linkedNoteId);
        } else {
            const std::string name(*key);
            kept.unknown(name, json_.value());
        }
    }
    if (!hasID || !hasTime || !hasCreated) return std::nullopt;
    marker.packageKeys = kept.take();
    return marker;
}

void CaseReader::resolveReferences(OrraFieldCase& fieldCase) {
    // The walk's order: answers' recordings, open answers' recordings, each
    // note's drawing and recording, the artifacts' files.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PendingReference& a, const PendingReference& b) { return a.category < b.category; });
    for (PendingReference& reference : pending_) {
        std::string name = reading_.reference()(reference.name, reference.folder);
        if (name == reference.name) continue;
        // The reference takes its new name, when its record is the one it came from.
        switch (reference.category) {
        case PendingReference::answer:
            if (answerSource_[reference.id] == reference.index)
                if (auto it = fieldCase.ratings.find(reference.id); it != fieldCase.ratings.end() && it->second.audioAttachment)
                    it->second.audioAttachment->fileName = std::move(name);
            break;
        case PendingReference::openAnswer:
            if (openAnswerSource_[reference.id] == reference.index)
                if (auto it = fieldCase.standaloneQualAudioAttachments.find(reference.id);
                    it != fieldCase.standaloneQualAudioAttachments.end())
                    it->second.fileName = std::move(name);
            break;
        case PendingReference::note: {
            std::optional<std::string>* drawing = &fieldCase.fieldNoteDrawingFileName;
            std::optional<OrraFieldAudioAttachment>* audio = &fieldCase.fieldNoteAudioAttachment;
            if (reference.index > 0) {
                OrraFieldNote& note = (*fieldCase.laterFieldNotes)[reference.index - 1];
                drawing = &note.drawingFileName;
                audio = &note.audioAttachment;
            }
            if (reference.drawing && *drawing) **drawing = std::move(name);
            else if (!reference.drawing && *audio) (*audio)->fileName = std::move(name);
            break;
        }
        case PendingReference::artifact: fieldCase.artifacts[reference.index].fileName = std::move(name); break;
        }
    }
}

OrraFieldStudyInfo readStudy(Reading& reading) {
    JSONPullReader& json = reading.json();
    OrraFieldStudyInfo study{std::string(kUntitledReadStudy), "", std::string(kDefaultConsent), true};
    Kept kept;
    json.beginObject();
    while (const auto key = json.nextKey()) {
        if (*key == "title")
            reading.text(kept, "title", study.title, kUntitledReadStudy, Form::titleWrittenAsStored, [](const std::string& title) {
                return Form::titleWrittenAsStored(title) ? title : std::string(Form::kUntitledStudy);
            });
        else if (*key == "purpose") reading.plainText(kept, "purpose", study.purpose, "");
        else if (*key == "consentDraft") reading.plainText(kept, "consentDraft", study.consent, kDefaultConsent);
        else {
            const std::string name(*key);
            kept.unknown(name, json.value());
        }
    }
    study.packageKeys = kept.take();
    return study;
}

// An item's or prompt's id: a text as it is; anything else, or none, gives
// a new one, which the package is written with from then on (answers in the
// studio are kept under it, and must find their item again).
bool readID(JSONPullReader& json, std::string& id) {
    if (json.peek() != Kind::string) {
        json.skip();
        return false;
    }
    id.assign(json.string());
    return true;
}

OrraFieldInstrumentItem readItem(Reading& reading) {
    JSONPullReader& json = reading.json();
    OrraFieldInstrumentItem item{"", "", "likert", "", "Explains", {}};
    Kept kept;
    bool hasID = false;
    json.beginObject();
    while (const auto key = json.nextKey()) {
        if (*key == "id") {
            hasID = readID(json, item.id);
        } else if (*key == "itemText") {
            reading.plainText(kept, "itemText", item.label, "");
        } else if (*key == "inputType") {
            reading.plainText(kept, "inputType", item.type, "likert");
        } else if (*key == "linkedPrompt") {
            reading.plainText(kept, "linkedPrompt", item.follow, "");
        } else if (*key == "defaultDisposition") {
            reading.plainText(kept, "defaultDisposition", item.disposition, "Explains");
        } else if (*key == "choices") {
            // The texts among its elements; anything else goes back as read.
            Json choices = json.value();
            item.choices.clear();
            bool allTexts = choices.is_array();
            if (choices.is_array())
                for (const Json& choice : choices) {
                    if (choice.is_string()) item.choices.push_back(choice.get<std::string>());
                    else allTexts = false;
                }
            if (!allTexts) kept.asRead("choices", std::move(choices), Json(item.choices));
        } else {
            const std::string name(*key);
            kept.unknown(name, json.value());
        }
    }
    if (!hasID) item.id = vantrel::UUID::random().text();
    item.packageKeys = kept.take();
    return item;
}

OrraFieldPrompt readPrompt(Reading& reading) {
    JSONPullReader& json = reading.json();
    OrraFieldPrompt prompt{"", "", "Expands"};
    Kept kept;
    bool hasID = false;
    json.beginObject();
    while (const auto key = json.nextKey()) {
        if (*key == "id") {
            hasID = readID(json, prompt.id);
        } else if (*key == "prompt") {
            reading.plainText(kept, "prompt", prompt.prompt, "");
        } else if (*key == "defaultDisposition") {
            reading.plainText(kept, "defaultDisposition", prompt.disposition, "Expands");
        } else {
            const std::string name(*key);
            kept.unknown(name, json.value());
        }
    }
    if (!hasID) prompt.id = vantrel::UUID::random().text();
    prompt.packageKeys = kept.take();
    return prompt;
}

// The objects of a list, each read by `read`; the other elements go back as read.
template <typename T, typename Read>
std::vector<T> readList(Reading& reading, std::vector<Json>& others, Read&& read) {
    JSONPullReader& json = reading.json();
    std::vector<T> list;
    others.clear();
    if (json.peek() != Kind::array) {
        json.skip();
        return list;
    }
    json.beginArray();
    while (json.nextElement()) {
        if (json.peek() == Kind::object) list.push_back(read(reading));
        else others.push_back(json.value());
    }
    return list;
}

} // namespace

OrraFieldWorkspace read(std::string_view manifest, const MediaReference& reference) {
    Reading reading(manifest, reference);
    JSONPullReader& json = reading.json();
    if (json.peek() != Kind::object) {
        json.skip();
        json.end();
        throw VorraFieldArchiveError::unreadablePackage();
    }
    OrraFieldWorkspace workspace;
    workspace.formatVersion = 1;
    workspace.study = {std::string(kUntitledReadStudy), std::string(kDefaultPurpose), std::string(kDefaultConsent), true};
    Kept kept;
    std::optional<Json> studyValue; // a "study" that is no object
    std::vector<Json> otherItems, otherPrompts;
    std::optional<std::pair<std::size_t, std::size_t>> cases;
    // The top level first; the cases, which come before the instrument in a
    // package's sorted keys, once the items their answers answer are known.
    json.beginObject();
    while (const auto key = json.nextKey()) {
        if (*key == "study") {
            if (json.peek() == Kind::object) {
                workspace.study = readStudy(reading);
                studyValue.reset();
            } else {
                workspace.study = {std::string(kUntitledReadStudy), std::string(kDefaultPurpose),
                                   std::string(kDefaultConsent), true};
                studyValue = json.value();
            }
        } else if (*key == "quantInstrument") {
            workspace.instrument = readList<OrraFieldInstrumentItem>(reading, otherItems, readItem);
        } else if (*key == "qualInstrument") {
            workspace.prompts = readList<OrraFieldPrompt>(reading, otherPrompts, readPrompt);
        } else if (*key == "cases") {
            const std::size_t start = json.valueStart();
            json.skip();
            cases = {start, json.position()};
        } else if (*key == "format" || *key == "version" || *key == "exportedAt") {
            json.skip(); // written anew by every save
        } else {
            const std::string name(*key);
            kept.unknown(name, json.value());
        }
    }
    json.end();
    if (studyValue)
        kept.asRead("study", std::move(studyValue),
                    Json{{"title", std::string(kUntitledReadStudy)},
                         {"purpose", std::string(kDefaultPurpose)},
                         {"consentDraft", std::string(kDefaultConsent)}});
    for (Json& item : otherItems) kept.element("quantInstrument", std::move(item));
    for (Json& prompt : otherPrompts) kept.element("qualInstrument", std::move(prompt));

    if (cases) {
        Reading casesReading(manifest.substr(cases->first, cases->second - cases->first), reference);
        JSONPullReader& list = casesReading.json();
        if (list.peek() == Kind::array) {
            CaseReader reader(casesReading, workspace.instrument, workspace.prompts);
            list.beginArray();
            for (std::size_t position = 0; list.nextElement(); ++position) {
                // Another value among the cases is no case, on either road to
                // analysis; it is not kept, so that no case moves (a case
                // without an id takes its position's).
                if (list.peek() == Kind::object) workspace.cases.push_back(reader.read(position));
                else list.skip();
            }
        } else {
            list.skip();
        }
        list.end();
    }
    workspace.activeCaseIndex = -1;
    workspace.updatedAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    workspace.packageKeys = kept.take();
    return workspace;
}

} // namespace orra::VorraFieldManifestReader
