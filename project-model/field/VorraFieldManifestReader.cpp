#include "project-model/field/VorraFieldManifestReader.hpp"

#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/field/VorraFieldManifestForm.hpp"

#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/JSONPullReader.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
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
constexpr std::array<std::string_view, 4> kDetailKeys = {"participantID", "groupRole", "siteLocation", "sessionDate"};

// What one object keeps for the package, in the form of OrraFieldPackageKeys.
class Kept {
public:
    void unknown(const std::string& key, Json value) { kept_["unknown"][key] = std::move(value); }
    // A group of keys: the values read under them and what the writer writes
    // for them as read; kept only when the two differ.
    void asRead(Json read, Json written) {
        // Numbers read are held as their literals: the same text is the same value.
        if (read == written || vantrel::json::dumpKeepingLiterals(read) == vantrel::json::dumpKeepingLiterals(written)) return;
        kept_["asRead"].push_back({{"read", std::move(read)}, {"written", std::move(written)}});
    }
    // A text read untrimmed, which the writer writes trimmed: it goes back
    // while the record holds it as read.
    void asReadText(std::string_view key, const std::string& read) {
        const std::string name(key);
        kept_["asRead"].push_back(
            {{"read", {{name, read}}}, {"written", {{name, clean(read)}}}, {"held", {{name, read}}}});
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
    // An element a later one of the same id replaced: it goes back before the
    // record's own. The place the answer of `id` took in the list's order is its.
    void before(std::string_view list, Json element, const std::string& id) {
        const std::string name(list);
        if (kept_.contains("order") && kept_["order"].contains(name)) {
            Json& order = kept_["order"][name];
            const Json tag(id);
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                if (*it == tag) {
                    *it = Json::array({2, partLength("before", list)});
                    break;
                }
        }
        kept_["before"][name].push_back(std::move(element));
    }
    // The list's order as read, one tag per element: 0 the writer's next
    // record, 1 the next element kept, [2, j] the j-th kept as replaced, a
    // text the answer of that id (OrraFieldPackageKeys).
    void inOrder(std::string_view list, Json tag) { kept_["order"][std::string(list)].push_back(std::move(tag)); }
    std::size_t orderLength(std::string_view list) const { return partLength("order", list); }
    std::size_t elementCount(std::string_view list) const { return partLength("elements", list); }
    // The order left out where the writer writes the list in it anyway: the
    // replaced first, then its own records by `rank`, then the kept elements.
    template <typename Rank> void dropOrderWhereWritten(std::string_view list, Rank&& rank) {
        const std::string name(list);
        if (!kept_.contains("order") || !kept_["order"].contains(name)) return;
        Json& order = kept_["order"][name];
        std::vector<Json> own;
        std::size_t before = 0, elements = 0;
        for (const Json& tag : order) {
            if (tag.is_array()) ++before;
            else if (tag == Json(1)) ++elements;
            else own.push_back(tag);
        }
        std::vector<std::pair<std::size_t, Json*>> ranked;
        ranked.reserve(own.size());
        for (Json& tag : own) ranked.emplace_back(rank(tag), &tag);
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Json> sorted;
        sorted.reserve(own.size());
        for (const auto& [place, tag] : ranked) sorted.push_back(std::move(*tag));
        own = std::move(sorted);
        Json written = Json::array();
        for (std::size_t j = 0; j < before; ++j) written.push_back(Json::array({2, j}));
        for (Json& tag : own) written.push_back(std::move(tag));
        for (std::size_t j = 0; j < elements; ++j) written.push_back(1);
        if (written != order) return;
        kept_["order"].erase(name);
        if (kept_["order"].empty()) kept_.erase("order");
    }
    // An element no record holds, back at its place in the list.
    void placed(std::string_view list, std::size_t place, Json element) {
        kept_["placed"][std::string(list)].push_back(Json::array({place, std::move(element)}));
    }
    // What was kept of a key met again in the same object: the later one holds.
    void forget(std::string_view key) {
        const std::string name(key);
        for (const char* part : {"elements", "before", "placed", "unknown", "order", "lacking"})
            if (kept_.contains(part)) kept_[part].erase(name);
        if (!kept_.contains("asRead")) return;
        Json& groups = kept_["asRead"];
        for (auto it = groups.begin(); it != groups.end();)
            it = (*it)["read"].contains(name) || (*it)["written"].contains(name) ? groups.erase(it) : it + 1;
    }
    // A key the object lacked that the writer must not make up a value for.
    void unstated(std::string_view key) { kept_["unstated"].push_back(std::string(key)); }
    // A key the object lacked for which the writer writes a value of its own
    // (`digest`: OrraFieldPackageKeys::writtenDigest of it): it goes back
    // lacking while the writer still writes that value. Only the digest is
    // kept: an answer lacking its item's text costs no copy of the text.
    void lacking(std::string_view key, const std::string& digest) { kept_["lacking"][std::string(key)] = digest; }
    // An item or prompt the case's list held no answer to: none is written for it.
    // The ids a case's list held answers to, read as a list (or missing):
    // the items and prompts read with the study (`asked`) that it held none
    // to get none written while the case holds none. Kept so, the answers
    // kept grow with the answers read, not with cases times items.
    template <typename Records> void answered(std::string_view list, const Records& records) {
        Json& ids = kept_["answered"][std::string(list)];
        ids = Json::array();
        for (const auto& [id, record] : records) ids.push_back(id);
    }
    // The ids of the study's items or prompts as read, for the lists `list` of its cases.
    template <typename Records> void asked(std::string_view list, const Records& records) {
        Json& ids = kept_["asked"][std::string(list)];
        ids = Json::array();
        for (const auto& record : records) ids.push_back(record.id);
    }
    std::optional<OrraFieldPackageKeys> take() { return OrraFieldPackageKeys::made(std::exchange(kept_, Json())); }

private:
    std::size_t partLength(const char* part, std::string_view list) const {
        const auto of = kept_.find(part);
        if (of == kept_.end()) return 0;
        const auto it = of->find(std::string(list));
        return it == of->end() ? 0 : it->size();
    }
    Json kept_;
};

const std::string& emptyTextDigest() {
    static const std::string digest = OrraFieldPackageKeys::writtenDigest(Json(""));
    return digest;
}

bool isTrimmed(std::string_view text) { return vantrel::text::trimmedView(text).size() == text.size(); }

// A value's text where a text belongs: a string as it is, a number as its
// digits, true and false as "1" and "0", an array or object as its JSON.
std::string answerText(const Json& value) {
    if (const std::optional<std::string_view> literal = vantrel::json::keptLiteral(value)) return std::string(*literal);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return vantrel::json::numberCellText(value);
    return vantrel::json::dumpKeepingLiterals(value); // as the tablet import writes it
}

// A case's detail: a text, or a number another writer put there (a
// participant 1001) as its digits, as the dataset import reads it.
std::string detailText(const Json& value) {
    if (const std::optional<std::string_view> literal = vantrel::json::keptLiteral(value)) return std::string(*literal);
    if (value.is_number()) return vantrel::json::numberCellText(value);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A JSON number truncated towards zero; absent for any other value. Numbers
// beyond the 64-bit range are held at its ends.
std::optional<std::int64_t> truncatedInteger(const Json& kept) {
    const Json value = vantrel::json::numberOfLiteral(kept);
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

std::string defaultCaseID(std::size_t position) { return vantrel::VorraFieldReader::positionalCaseID(position); }

// An item's, prompt's or answer's id as the package wrote it: a text as it
// is, a number as its literal, so that answers naming item 1 find it (the
// number goes back as the number it was); absent for anything else.
std::optional<std::string> readID(JSONPullReader& json, Kept& kept) {
    if (json.peek() == Kind::string) return std::string(json.string());
    if (json.peek() == Kind::number) {
        Json number = json.valueKeepingLiterals();
        std::string text = answerText(number);
        kept.asRead("id", std::move(number), Json(text));
        return text;
    }
    json.skip();
    return std::nullopt;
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
        Json read = json_.valueKeepingLiterals();
        field.assign(fallback);
        kept.asRead(key, std::move(read), Json(written(field)));
    }
    // A text written as stored.
    void plainText(Kept& kept, std::string_view key, std::string& field, std::string_view fallback) {
        text(kept, key, field, fallback, [](std::string_view) { return true; }, [](const std::string& t) { return t; });
    }
    // A text written cleaned (trimmed at its ends).
    void cleanedText(Kept& kept, std::string_view key, std::string& field) {
        if (json_.peek() == Kind::string) {
            field.assign(json_.string());
            if (!isTrimmed(field)) kept.asReadText(key, field);
            return;
        }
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
        kept.asRead(key, json_.valueKeepingLiterals(), std::move(written));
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
    Json value() { return json_.valueKeepingLiterals(); }

    // The span of the value at the cursor as a DOM, read again: for an object
    // read as it streamed by that turns out to be kept whole.
    Json valueOf(std::size_t start, std::size_t end) {
        JSONPullReader again(text_.substr(start, end - start), kRecord);
        return again.valueKeepingLiterals();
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
        : reading_(reading), json_(reading.json()), instrument_(instrument), prompts_(prompts) {
        for (const OrraFieldInstrumentItem& listed : instrument_) items_.try_emplace(listed.id, &listed);
        for (const OrraFieldPrompt& listed : prompts_) promptsByID_.try_emplace(listed.id, &listed);
    }

    OrraFieldCase read(std::size_t position);
    // Whether a case read left an item (0) or a prompt (1) unanswered.
    bool leftUnanswered(std::size_t list) const { return leftUnanswered_[list]; }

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
            // Not read (answers written as an object, say): it goes back as
            // it was while the case holds none of the list's records.
            caseKept.asRead(list, json_.valueKeepingLiterals(), writtenWithout(list));
            return;
        }
        // Every element takes its place in the order read (Kept::inOrder):
        // `read` names an answer's id itself; a record of its own else.
        json_.beginArray();
        for (std::size_t element = 0; json_.nextElement(); ++element) {
            vantrel::Cancellation::checkpoint(vantrel::VorraFieldReader::kReadingStage);
            const std::size_t tags = caseKept.orderLength(list), elements = caseKept.elementCount(list);
            if (json_.peek() != Kind::object) caseKept.element(list, json_.valueKeepingLiterals());
            else read(element, json_.valueStart());
            if (caseKept.elementCount(list) > elements) caseKept.inOrder(list, 1);
            else if (caseKept.orderLength(list) == tags) caseKept.inOrder(list, 0);
        }
    }

    // What the writer writes under a case's key when the case holds nothing of it.
    Json writtenWithout(std::string_view key) const {
        if (key == "quantResponses") return Form::unansweredResponses(instrument_);
        if (key == "standaloneQual") return Form::unansweredOpenAnswers(prompts_);
        if (key == "fieldNotes" || key == "artifacts") return Json::array();
        if (key == "consent")
            return Json{{"agreedToParticipate", false}, {"agreedToRecord", false}, {"participantInitials", ""},
                        {"researcherName", ""}};
        return Json(""); // integrationSummary, exemplarQuote
    }
    // A key met again in the case: what the earlier one gave goes.
    void forgetList(OrraFieldCase& fieldCase, Kept& caseKept, std::string_view key);

    // The first item or prompt of the id, found without a walk of the instrument.
    const OrraFieldInstrumentItem* item(std::string_view id) const {
        const auto it = items_.find(id);
        return it == items_.end() ? nullptr : it->second;
    }
    const OrraFieldPrompt* prompt(std::string_view id) const {
        const auto it = promptsByID_.find(id);
        return it == promptsByID_.end() ? nullptr : it->second;
    }
    // What the writer writes for an answer under the key `name` (itemText,
    // inputType, linkedPrompt, choices, disposition) from its item, as its
    // digest: made once an item.
    const std::string& itemDigest(const OrraFieldInstrumentItem& answered, std::size_t name) {
        auto& digests = itemDigests_[&answered];
        if (digests[name].empty()) {
            const Json written = name == 0   ? Json(answered.label)
                                 : name == 1 ? Json(answered.type)
                                 : name == 2 ? Json(answered.follow)
                                 : name == 3 ? Json(answered.choices)
                                             : Json(answered.disposition);
            digests[name] = OrraFieldPackageKeys::writtenDigest(written);
        }
        return digests[name];
    }

    Reading& reading_;
    JSONPullReader& json_;
    const std::vector<OrraFieldInstrumentItem>& instrument_;
    const std::vector<OrraFieldPrompt>& prompts_;
    std::unordered_map<std::string_view, const OrraFieldInstrumentItem*> items_;
    std::unordered_map<std::string_view, const OrraFieldPrompt*> promptsByID_;
    std::unordered_map<const OrraFieldInstrumentItem*, std::array<std::string, 5>> itemDigests_;
    std::array<bool, 2> leftUnanswered_{};
    // Whether the records held answer fewer than all of the ids asked.
    template <typename Records, typename Asked> static bool heldFewer(const Records& records, const Asked& asked) {
        std::size_t held = 0;
        for (const auto& [id, record] : records) held += asked.count(id);
        return held < asked.size();
    }
    std::vector<PendingReference> pending_;
    std::vector<OrraFieldArtifact> artifactScratch_;
    // Which element each answer and open answer of the case came from (a later one of one id replaces it).
    std::map<std::string, std::size_t, std::less<>> answerSource_, openAnswerSource_;
    // Where in the text the answer and open answer of each id lie.
    using Spans = std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>>;
    Spans answerSpans_, openAnswerSpans_;
    // An answer replaced by a later one of its id goes back as it was read,
    // before the record's own, so that the later one still holds.
    void keepReplaced(Kept& caseKept, std::string_view list, Spans& spans, const std::string& id,
                      std::pair<std::size_t, std::size_t> span) {
        span.second = json_.position();
        const auto [it, first] = spans.try_emplace(id, span);
        if (first) return;
        caseKept.before(list, reading_.valueOf(it->second.first, it->second.second), id);
        it->second = span;
    }
};

OrraFieldCase CaseReader::read(std::size_t position) {
    OrraFieldCase fieldCase;
    Kept kept;
    pending_.clear();
    answerSource_.clear();
    openAnswerSource_.clear();
    answerSpans_.clear();
    openAnswerSpans_.clear();
    bool detailsRead = false;
    std::optional<Json> detailsValue; // a "metadata" that is no object
    std::optional<Json> consentValue; // a "consent" that is no object
    std::set<std::string, std::less<>> seen;
    bool answersListed = false, openAnswersListed = false; // read as lists
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        // A key met twice: the later one holds, as every JSON reader takes it.
        if (!seen.emplace(*key).second) forgetList(fieldCase, kept, *key);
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
                // A later "metadata" holds: nothing of an earlier object stays.
                fieldCase.group.clear();
                fieldCase.site.clear();
                fieldCase.date.clear();
                fieldCase.metadataKeys.reset();
                detailsValue = json_.valueKeepingLiterals();
                detailsRead = false;
            }
        } else if (*key == "consent") {
            if (json_.peek() == Kind::object) {
                fieldCase.consent = readConsent();
                consentValue.reset();
            } else {
                fieldCase.consent = OrraFieldConsent{};
                consentValue = json_.valueKeepingLiterals();
            }
        } else if (*key == "quantResponses") {
            answersListed = json_.peek() == Kind::array;
            readAnswers(fieldCase, kept);
        } else if (*key == "standaloneQual") {
            openAnswersListed = json_.peek() == Kind::array;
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
            kept.unknown(name, json_.valueKeepingLiterals());
        }
    }
    if (!detailsRead) {
        // No details object: the writer writes one, with the case's id; the
        // value read (or its absence) goes back while the details stay so.
        fieldCase.id = defaultCaseID(position);
        kept.asRead("metadata", std::move(detailsValue),
                    Json{{"participantID", fieldCase.id}, {"groupRole", ""}, {"siteLocation", ""}, {"sessionDate", ""}});
    }
    if (consentValue) kept.asRead("consent", std::move(consentValue), writtenWithout("consent"));
    // A key the case lacks goes back lacking while the case holds nothing of
    // it. A list of answers it lacks is one that held no answer (each item
    // and prompt marked so below), left out while it stays empty: what the
    // writer would write for it grows with the instrument, and is not kept.
    for (const std::string_view key : {"consent", "fieldNotes", "artifacts", "integrationSummary", "exemplarQuote"})
        if (!seen.count(key)) kept.asRead(key, std::nullopt, writtenWithout(key));
    for (auto [key, listed] : {std::pair{"quantResponses", &answersListed}, std::pair{"standaloneQual", &openAnswersListed}})
        if (!seen.count(key)) {
            kept.unstated(key);
            *listed = true;
        }
    // The writer writes an answer for every item and prompt of the
    // instrument; those the case's list held none of stay unwritten while
    // the case holds none.
    if (answersListed && heldFewer(fieldCase.ratings, items_)) {
        kept.answered("quantResponses", fieldCase.ratings);
        leftUnanswered_[0] = true;
    }
    if (openAnswersListed && heldFewer(fieldCase.openResponses, promptsByID_)) {
        kept.answered("standaloneQual", fieldCase.openResponses);
        leftUnanswered_[1] = true;
    }
    resolveReferences(fieldCase);
    // Each list's order is kept where the writer would write it otherwise:
    // answers in the instrument's order, the rest as read.
    const auto placeIn = [](const auto& records, const auto& byID) {
        return [&records, &byID](const Json& tag) {
            if (!tag.is_string()) return records.size();
            const auto it = byID.find(std::string_view(tag.get_ref<const std::string&>()));
            return it == byID.end() ? records.size() : static_cast<std::size_t>(it->second - records.data());
        };
    };
    kept.dropOrderWhereWritten("quantResponses", placeIn(instrument_, items_));
    kept.dropOrderWhereWritten("standaloneQual", placeIn(prompts_, promptsByID_));
    for (const std::string_view list : {"fieldNotes", "artifacts"})
        kept.dropOrderWhereWritten(list, [](const Json&) { return 0; });
    fieldCase.packageKeys = kept.take();
    return fieldCase;
}

void CaseReader::forgetList(OrraFieldCase& fieldCase, Kept& caseKept, std::string_view key) {
    caseKept.forget(key);
    const auto dropReferences = [&](PendingReference::Category category) {
        std::erase_if(pending_, [&](const PendingReference& reference) { return reference.category == category; });
    };
    if (key == "quantResponses") {
        fieldCase.ratings.clear();
        answerSource_.clear();
        answerSpans_.clear();
        dropReferences(PendingReference::answer);
    } else if (key == "standaloneQual") {
        fieldCase.openResponses.clear();
        fieldCase.standaloneQualAudioAttachments.clear();
        fieldCase.openAnswerKeys.reset();
        openAnswerSource_.clear();
        openAnswerSpans_.clear();
        dropReferences(PendingReference::openAnswer);
    } else if (key == "fieldNotes") {
        fieldCase.fieldNote.clear();
        fieldCase.fieldNoteID.reset();
        fieldCase.fieldNoteDrawingFileName.reset();
        fieldCase.fieldNoteAudioAttachment.reset();
        fieldCase.fieldNoteTitle.reset();
        fieldCase.fieldNoteCreatedAt.reset();
        fieldCase.fieldNoteKeys.reset();
        fieldCase.laterFieldNotes.reset();
        dropReferences(PendingReference::note);
    } else if (key == "artifacts") {
        fieldCase.artifacts.clear();
        dropReferences(PendingReference::artifact);
    }
}

void CaseReader::readDetails(OrraFieldCase& fieldCase, std::size_t position) {
    Kept kept;
    std::array<bool, kDetailKeys.size()> seen{};
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        const auto fixed = std::find(kDetailKeys.begin(), kDetailKeys.end(), *key);
        if (fixed == kDetailKeys.end()) {
            const std::string name(*key);
            kept.unknown(name, json_.valueKeepingLiterals());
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
            read = json_.valueKeepingLiterals();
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
        if (read) kept.asRead(*fixed, std::move(read), Json(clean(field)));
        else if (!isTrimmed(field)) kept.asReadText(*fixed, field);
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
    bool participate = false, record = false, initials = false, researcher = false;
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        if (*key == "agreedToParticipate" || *key == "agreedToRecord") {
            const bool participating = *key == "agreedToParticipate";
            bool& flag = participating ? consent.participate : consent.record;
            (participating ? participate : record) = true;
            const std::string name(*key);
            kept.forget(name);
            if (json_.peek() == Kind::boolean) {
                flag = json_.boolean();
            } else {
                flag = false;
                kept.asRead(name, json_.valueKeepingLiterals(), Json(false));
            }
        } else if (*key == "participantInitials") {
            initials = true;
            kept.forget("participantInitials");
            reading_.cleanedText(kept, "participantInitials", consent.initials);
        } else if (*key == "researcherName") {
            researcher = true;
            kept.forget("researcherName");
            reading_.cleanedText(kept, "researcherName", consent.researcher);
        } else if (*key == "signedAt") {
            if (json_.peek() == Kind::string) {
                consent.signedAt = std::string(json_.string());
                signedAtValue.reset();
            } else {
                consent.signedAt.reset();
                signedAtValue = json_.valueKeepingLiterals();
            }
        } else {
            const std::string name(*key);
            kept.unknown(name, json_.valueKeepingLiterals());
        }
    }
    // A key the consent lacks goes back lacking while the consent holds what
    // the writer writes for it then: nothing is written that the participant
    // never gave.
    if (!participate) kept.asRead("agreedToParticipate", std::nullopt, Json(false));
    if (!record) kept.asRead("agreedToRecord", std::nullopt, Json(false));
    if (!initials) kept.asRead("participantInitials", std::nullopt, Json(""));
    if (!researcher) kept.asRead("researcherName", std::nullopt, Json(""));
    // The time is written only with the consent given; without it, a time
    // read goes back as it was. A consent given without a time (or with one
    // that is no text) keeps none: the save records no time of its own for it.
    if (!consent.signedAt) {
        if (signedAtValue) kept.asRead("signedAt", std::move(signedAtValue), std::nullopt);
        if (consent.participate) kept.unstated("signedAt");
    } else if (!consent.participate) {
        kept.asRead("signedAt", Json(*consent.signedAt), std::nullopt);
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
        std::set<std::string, std::less<>> present;
        const std::size_t audioReference = pending_.size();
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
            present.emplace(*key);
            const auto answerKey = std::find(Form::kAnswerKeys.begin(), Form::kAnswerKeys.end(), *key);
            if (answerKey != Form::kAnswerKeys.end()) {
                answers[static_cast<std::size_t>(answerKey - Form::kAnswerKeys.begin())] = json_.valueKeepingLiterals();
            } else if (*key == "id") {
                kept.forget("id");
                id = readID(json_, kept);
            } else if (*key == "linkedResponse") {
                if (json_.peek() == Kind::string) follow = std::string(json_.string()), followValue.reset();
                else followValue = json_.valueKeepingLiterals(), follow.reset();
            } else if (*key == "disposition") {
                if (json_.peek() == Kind::string) disposition = std::string(json_.string()), dispositionValue.reset();
                else dispositionValue = json_.valueKeepingLiterals(), disposition.reset();
            } else if (*key == "itemText" || *key == "inputType" || *key == "choices" || *key == "linkedPrompt") {
                const std::string name(*key);
                Json value = json_.valueKeepingLiterals();
                if (name == "inputType") inputType = value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
                itemKeys[name] = std::move(value);
            } else if (*key == "audioAttachment") {
                audio = readAnswerAudio(kept, PendingReference::answer, element, audioReference);
            } else {
                const std::string name(*key);
                kept.unknown(name, json_.valueKeepingLiterals());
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
        // The value under the type's key, else the first given under another
        // (a numeric item answered under "likertValue"), as every road reads it.
        const std::size_t typed = type == "likert" ? 0 : type == "numeric" ? 1 : type == "choice" ? 2 : 3;
        const auto given = [&](std::size_t i) { return i < 3 && answers[i] && !answers[i]->is_null(); };
        std::size_t chosen = given(typed) ? typed : 3;
        for (std::size_t i = 0; i < 3 && chosen == 3; ++i)
            if (given(i)) chosen = i;
        if (chosen < 3) rating.value = answerText(*answers[chosen]);
        rating.follow = follow.value_or("");
        rating.disposition = disposition.value_or("");
        rating.audioAttachment = std::move(audio);
        answerSource_[*id] = element;
        if (!answered) {
            // An answer to an item the instrument does not list: its record
            // holds it (and its recording), and the package's object goes back
            // as read, once: every such element is kept in its order, a later
            // one of its id included, so none is also kept as replaced.
            fieldCase.ratings[*id] = std::move(rating);
            caseKept.element("quantResponses", reading_.valueOf(start, json_.position()));
            return;
        }
        keepReplaced(caseKept, "quantResponses", answerSpans_, *id, {start, 0});
        caseKept.inOrder("quantResponses", Json(*id));
        // What the writer writes for each key of this answer as read, and
        // the value read where that is another.
        // A value key the answer lacks goes back lacking.
        Json read = Json::object();
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (answers[i]) read[std::string(Form::kAnswerKeys[i])] = *answers[i];
        kept.asRead(std::move(read), Form::answerValues(rating.value, type));
        if (followValue) kept.asRead("linkedResponse", std::move(followValue), Json(""));
        else if (follow && !isTrimmed(*follow)) kept.asReadText("linkedResponse", *follow);
        else if (!present.count("linkedResponse")) kept.lacking("linkedResponse", emptyTextDigest());
        const std::string writtenDisposition = rating.disposition.empty() ? answered->disposition : rating.disposition;
        if (dispositionValue) kept.asRead("disposition", std::move(dispositionValue), Json(writtenDisposition));
        else if (disposition && *disposition != writtenDisposition)
            kept.asRead("disposition", Json(*disposition), Json(writtenDisposition));
        else if (!present.count("disposition")) kept.lacking("disposition", itemDigest(*answered, 4));
        constexpr std::array<const char*, 4> kItemKeys = {"itemText", "inputType", "linkedPrompt", "choices"};
        for (std::size_t k = 0; k < kItemKeys.size(); ++k) {
            const auto it = itemKeys.find(kItemKeys[k]);
            if (it == itemKeys.end()) {
                kept.lacking(kItemKeys[k], itemDigest(*answered, k));
                continue;
            }
            const Json written = k == 0 ? Json(answered->label)
                                 : k == 1 ? Json(answered->type)
                                 : k == 2 ? Json(answered->follow)
                                          : Json(answered->choices);
            kept.asRead(kItemKeys[k], std::optional<Json>(it->second), written);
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
            kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
            if (*key == "response") response.reset(), responseValue.reset();
            if (*key == "id") {
                kept.forget("id");
                id = readID(json_, kept);
            } else if (*key == "response") {
                if (json_.peek() == Kind::string) response = std::string(json_.string()), responseValue.reset();
                else responseValue = json_.valueKeepingLiterals(), response.reset();
            } else if (*key == "prompt") {
                promptValue = json_.valueKeepingLiterals();
            } else if (*key == "disposition") {
                dispositionValue = json_.valueKeepingLiterals();
            } else if (*key == "audioAttachment") {
                audio = readAnswerAudio(kept, PendingReference::openAnswer, element, audioReference);
            } else {
                const std::string name(*key);
                kept.unknown(name, json_.valueKeepingLiterals());
            }
        }
        if (!id) {
            keepWhole(caseKept, "standaloneQual", start, audioReference);
            return;
        }
        nameReferences(audioReference, *id);
        fieldCase.openResponses[*id] = response.value_or("");
        if (audio) fieldCase.standaloneQualAudioAttachments[*id] = std::move(*audio);
        else fieldCase.standaloneQualAudioAttachments.erase(*id);
        openAnswerSource_[*id] = element;
        const OrraFieldPrompt* asked = prompt(*id);
        if (!asked) {
            // Kept whole, in order, each element once (as an unlisted answer above).
            caseKept.element("standaloneQual", reading_.valueOf(start, json_.position()));
            return;
        }
        keepReplaced(caseKept, "standaloneQual", openAnswerSpans_, *id, {start, 0});
        caseKept.inOrder("standaloneQual", Json(*id));
        if (responseValue) kept.asRead("response", std::move(responseValue), Json(""));
        else if (response && !isTrimmed(*response)) kept.asReadText("response", *response);
        else if (!response) kept.asRead("response", std::nullopt, Json("")); // lacking, it goes back lacking
        kept.asRead("prompt", std::move(promptValue), Json(asked->prompt));
        kept.asRead("disposition", std::move(dispositionValue), Json(asked->disposition));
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
        std::optional<Json> idValue, createdValue; // an id or time that is no text
        std::set<std::string, std::less<>> present;
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
            present.emplace(*key);
            if (*key == "id") {
                note.id.reset(), idValue.reset();
                if (json_.peek() == Kind::string) note.id = std::string(json_.string());
                else idValue = json_.valueKeepingLiterals();
            } else if (*key == "title") {
                reading_.optionalText(kept, "title", note.title, Json(Form::kUntitledNote));
            } else if (*key == "body") {
                reading_.cleanedText(kept, "body", note.body);
            } else if (*key == "createdAt") {
                note.createdAt.reset(), createdValue.reset();
                if (json_.peek() == Kind::string) note.createdAt = std::string(json_.string());
                else createdValue = json_.valueKeepingLiterals();
            } else if (*key == "drawingFileName") {
                reading_.fileName(kept, "drawingFileName", note.drawingFileName, false);
            } else if (*key == "audioAttachment") {
                note.audioAttachment = readAudio(kept, "audioAttachment");
            } else {
                const std::string name(*key);
                kept.unknown(name, json_.valueKeepingLiterals());
            }
        }
        // A note the package held without an id or a time (or with one that
        // is no text) keeps it so: the save makes up neither for it. A key it
        // lacks goes back lacking while the note holds what the writer writes
        // for it then.
        for (const auto& [key, value] : {std::pair{"id", &idValue}, std::pair{"createdAt", &createdValue}}) {
            if ((std::string_view(key) == "id" ? note.id : note.createdAt)) continue;
            kept.unstated(key);
            kept.asRead(key, std::move(*value), Json(""));
        }
        if (!present.count("title")) kept.asRead("title", std::nullopt, Json(Form::kUntitledNote));
        if (!present.count("body")) kept.asRead("body", std::nullopt, Json(""));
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
        std::set<std::string, std::less<>> present;
        json_.beginObject();
        while (const auto key = json_.nextKey()) {
            kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
            present.emplace(*key);
            if (*key == "id") {
                hasID = json_.peek() == Kind::string;
                if (hasID) artifact.id.assign(json_.string()), idValue.reset();
                else idValue = json_.valueKeepingLiterals();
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
                kept.unknown(name, json_.valueKeepingLiterals());
            }
        }
        if (!hasID) {
            // Lacking, or no text: it goes back so while the artifact keeps the id made for it.
            artifact.id = vantrel::UUID::random().text();
            kept.asRead("id", std::move(idValue), Json(artifact.id));
        }
        for (const auto& [key, written] : {std::pair{"title", Form::kUntitledArtifact}, std::pair{"kind", std::string_view("File")},
                                           std::pair{"note", std::string_view()}})
            if (!present.count(key)) kept.asRead(key, std::nullopt, Json(std::string(written)));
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
        owner.asRead(key, json_.valueKeepingLiterals(), std::nullopt);
        return std::nullopt;
    }
    const std::size_t start = json_.valueStart();
    OrraFieldAudioAttachment audio;
    std::optional<std::string> fileName;
    Kept kept;
    bool hasDuration = false, hasMarkers = false;
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        if (*key == "fileName") {
            reading_.fileName(kept, "fileName", fileName, true);
        } else if (*key == "durationMs") {
            hasDuration = true;
            Json value = json_.valueKeepingLiterals();
            const std::optional<std::int64_t> duration = truncatedInteger(value);
            audio.durationMs = duration.value_or(0);
            // A number past the 64-bit range, or a fraction, goes back as written.
            kept.asRead("durationMs", std::move(value), Json(audio.durationMs));
        } else if (*key == "markers") {
            hasMarkers = true;
            audio.markers.clear();
            if (json_.peek() != Kind::array) {
                kept.asRead("markers", json_.valueKeepingLiterals(), Json::array());
                continue;
            }
            json_.beginArray();
            while (json_.nextElement()) {
                const std::size_t markerStart = json_.valueStart();
                if (json_.peek() != Kind::object) {
                    kept.element("markers", json_.valueKeepingLiterals());
                    kept.inOrder("markers", 1);
                } else if (std::optional<OrraFieldMarker> marker = readMarker()) {
                    audio.markers.push_back(std::move(*marker));
                    kept.inOrder("markers", 0);
                } else {
                    kept.element("markers", reading_.valueOf(markerStart, json_.position()));
                    kept.inOrder("markers", 1);
                }
            }
        } else {
            const std::string name(*key);
            kept.unknown(name, json_.valueKeepingLiterals());
        }
    }
    if (!fileName) {
        // No recording the studio knows: the value goes back as it was read.
        owner.asRead(key, reading_.valueOf(start, json_.position()), std::nullopt);
        return std::nullopt;
    }
    audio.fileName = std::move(*fileName);
    // A key the recording lacks goes back lacking while it holds what the writer writes then.
    if (!hasDuration) kept.asRead("durationMs", std::nullopt, Json(0));
    if (!hasMarkers) kept.asRead("markers", std::nullopt, Json::array());
    kept.dropOrderWhereWritten("markers", [](const Json&) { return 0; });
    audio.packageKeys = kept.take();
    return audio;
}

std::optional<OrraFieldMarker> CaseReader::readMarker() {
    OrraFieldMarker marker;
    Kept kept;
    bool hasID = false, hasTime = false, hasCreated = false;
    json_.beginObject();
    while (const auto key = json_.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        if (*key == "id") {
            hasID = json_.peek() == Kind::string;
            if (hasID) marker.id.assign(json_.string());
            else json_.skip();
        } else if (*key == "atMs") {
            const Json value = json_.valueKeepingLiterals();
            const std::optional<std::int64_t> at = truncatedInteger(value);
            hasTime = at.has_value();
            marker.atMs = at.value_or(0);
            if (hasTime) kept.asRead("atMs", value, Json(marker.atMs));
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
            kept.unknown(name, json_.valueKeepingLiterals());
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
        // A recording of an answer a later one of its id replaced is no record's: its
        // answer goes back as it was read, naming the file as it did.
        const bool held = reference.category == PendingReference::answer       ? answerSource_[reference.id] == reference.index
                          : reference.category == PendingReference::openAnswer ? openAnswerSource_[reference.id] == reference.index
                                                                               : true;
        std::string name = reading_.reference()(reference.name, reference.folder, held);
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
    // A study that states no consent has none: no default is shown as the
    // consent its participants saw, nor written into its package.
    OrraFieldStudyInfo study{std::string(kUntitledReadStudy), "", "", true};
    Kept kept;
    bool hasTitle = false, hasPurpose = false, hasConsent = false;
    json.beginObject();
    while (const auto key = json.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        if (*key == "title") {
            kept.forget("title");
            hasTitle = true;
            reading.text(kept, "title", study.title, kUntitledReadStudy, Form::titleWrittenAsStored, [](const std::string& title) {
                return Form::titleWrittenAsStored(title) ? title : std::string(Form::kUntitledStudy);
            });
        } else if (*key == "purpose") {
            kept.forget("purpose");
            hasPurpose = true;
            reading.plainText(kept, "purpose", study.purpose, "");
        } else if (*key == "consentDraft") {
            kept.forget("consentDraft");
            hasConsent = true;
            reading.plainText(kept, "consentDraft", study.consent, "");
        } else {
            const std::string name(*key);
            kept.unknown(name, json.valueKeepingLiterals());
        }
    }
    // A key the study lacks goes back lacking while it holds what it was read as.
    if (!hasTitle) kept.asRead("title", std::nullopt, Json(study.title));
    if (!hasPurpose) kept.asRead("purpose", std::nullopt, Json(""));
    if (!hasConsent) kept.asRead("consentDraft", std::nullopt, Json(""));
    study.packageKeys = kept.take();
    return study;
}

// An item without an id can hold no answer: it is no item of the study,
// and goes back as it was read.
std::optional<OrraFieldInstrumentItem> readItem(Reading& reading) {
    JSONPullReader& json = reading.json();
    OrraFieldInstrumentItem item{"", "", "likert", "", "Explains", {}};
    Kept kept;
    std::optional<std::string> id;
    std::set<std::string, std::less<>> present;
    json.beginObject();
    while (const auto key = json.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        present.emplace(*key);
        if (*key == "id") {
            kept.forget("id");
            id = readID(json, kept);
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
            Json choices = json.valueKeepingLiterals();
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
            kept.unknown(name, json.valueKeepingLiterals());
        }
    }
    if (!id) return std::nullopt;
    // A key the item lacks goes back lacking while the item holds what the writer writes for it then.
    for (const auto& [key, written] : {std::pair{"itemText", Json("")}, std::pair{"inputType", Json("likert")},
                                       std::pair{"choices", Json::array()}, std::pair{"linkedPrompt", Json("")},
                                       std::pair{"defaultDisposition", Json("Explains")}})
        if (!present.count(key)) kept.asRead(key, std::nullopt, written);
    item.id = std::move(*id);
    item.packageKeys = kept.take();
    return item;
}

// A prompt without an id, likewise.
std::optional<OrraFieldPrompt> readPrompt(Reading& reading) {
    JSONPullReader& json = reading.json();
    OrraFieldPrompt prompt{"", "", "Expands"};
    Kept kept;
    std::optional<std::string> id;
    std::set<std::string, std::less<>> present;
    json.beginObject();
    while (const auto key = json.nextKey()) {
        kept.forget(*key); // a key met again: what the earlier one left goes, the later one holds
        present.emplace(*key);
        if (*key == "id") {
            kept.forget("id");
            id = readID(json, kept);
        } else if (*key == "prompt") {
            reading.plainText(kept, "prompt", prompt.prompt, "");
        } else if (*key == "defaultDisposition") {
            reading.plainText(kept, "defaultDisposition", prompt.disposition, "Expands");
        } else {
            const std::string name(*key);
            kept.unknown(name, json.valueKeepingLiterals());
        }
    }
    if (!id) return std::nullopt;
    for (const auto& [key, written] : {std::pair{"prompt", Json("")}, std::pair{"defaultDisposition", Json("Expands")}})
        if (!present.count(key)) kept.asRead(key, std::nullopt, written);
    prompt.id = std::move(*id);
    prompt.packageKeys = kept.take();
    return prompt;
}

// The records of a list, each read by `read`; every other element goes back
// as read, at its place.
template <typename T, typename Read>
std::vector<T> readList(Reading& reading, std::vector<std::pair<std::size_t, Json>>& others, Read&& read) {
    JSONPullReader& json = reading.json();
    std::vector<T> list;
    others.clear();
    if (json.peek() != Kind::array) {
        json.skip();
        return list;
    }
    json.beginArray();
    for (std::size_t place = 0; json.nextElement(); ++place) {
        vantrel::Cancellation::checkpoint(vantrel::VorraFieldReader::kReadingStage);
        const std::size_t start = json.valueStart();
        if (json.peek() != Kind::object) {
            others.emplace_back(place, json.valueKeepingLiterals());
        } else if (std::optional<T> record = read(reading)) {
            list.push_back(std::move(*record));
        } else {
            others.emplace_back(place, reading.valueOf(start, json.position()));
        }
    }
    return list;
}

} // namespace

namespace {
OrraFieldWorkspace readManifest(std::string_view manifest, const MediaReference& reference);
} // namespace

OrraFieldWorkspace read(std::string_view text, const MediaReference& reference) {
    // The refusals are the tablet import's (VorraFieldReader::manifestValue):
    // the same byte order mark passed over, the same parse.
    try {
        return readManifest(vantrel::VorraFieldReader::withoutByteOrderMark(text), reference);
    } catch (const vantrel::json::JSONDecodingError&) {
        throw vantrel::FieldPackageRefusal::notJSON();
    }
}

namespace {

OrraFieldWorkspace readManifest(std::string_view manifest, const MediaReference& reference) {
    Reading reading(manifest, reference);
    JSONPullReader& json = reading.json();
    if (json.peek() != Kind::object) {
        json.skip();
        json.end();
        throw vantrel::FieldPackageRefusal::notAnObject();
    }
    OrraFieldWorkspace workspace;
    workspace.formatVersion = 1;
    workspace.study = {std::string(kUntitledReadStudy), std::string(kDefaultPurpose), "", true};
    Kept kept;
    std::set<std::string, std::less<>> seen;
    std::optional<Json> studyValue; // a "study" that is no object
    std::vector<std::pair<std::size_t, Json>> otherItems, otherPrompts;
    std::optional<std::pair<std::size_t, std::size_t>> cases;
    // The top level first; the cases, which come before the instrument in a
    // package's sorted keys, once the items their answers answer are known.
    json.beginObject();
    while (const auto key = json.nextKey()) {
        // A key met twice: the later one holds, as every JSON reader takes it.
        if (!seen.emplace(*key).second) kept.forget(*key);
        if (*key == "study") {
            if (json.peek() == Kind::object) {
                workspace.study = readStudy(reading);
                studyValue.reset();
            } else {
                workspace.study = {std::string(kUntitledReadStudy), std::string(kDefaultPurpose), "", true};
                studyValue = json.valueKeepingLiterals();
            }
        } else if (*key == "quantInstrument" || *key == "qualInstrument") {
            const bool items = *key == "quantInstrument";
            if (json.peek() != Kind::array) {
                // No list: it goes back as it was while the study holds none of its records.
                const std::string name(*key);
                if (items) workspace.instrument.clear();
                else workspace.prompts.clear();
                (items ? otherItems : otherPrompts).clear();
                kept.asRead(name, json.valueKeepingLiterals(), Json::array());
            } else if (items) {
                workspace.instrument = readList<OrraFieldInstrumentItem>(reading, otherItems, readItem);
            } else {
                workspace.prompts = readList<OrraFieldPrompt>(reading, otherPrompts, readPrompt);
            }
        } else if (*key == "cases") {
            const std::size_t start = json.valueStart();
            json.skip();
            cases = {start, json.position()};
        } else if (*key == "format" || *key == "version" || *key == "exportedAt") {
            json.skip(); // written anew by every save
        } else {
            const std::string name(*key);
            kept.unknown(name, json.valueKeepingLiterals());
        }
    }
    json.end();
    if (studyValue || !seen.count("study"))
        kept.asRead("study", std::move(studyValue),
                    Json{{"title", std::string(kUntitledReadStudy)}, {"purpose", std::string(kDefaultPurpose)}, {"consentDraft", ""}});
    // A list the package lacks goes back lacking while the study holds none of its records.
    for (const std::string_view key : {"quantInstrument", "qualInstrument", "cases"})
        if (!seen.count(key)) kept.asRead(key, std::nullopt, Json::array());
    for (auto& [place, item] : otherItems) kept.placed("quantInstrument", place, std::move(item));
    for (auto& [place, prompt] : otherPrompts) kept.placed("qualInstrument", place, std::move(prompt));

    if (cases) {
        Reading casesReading(manifest.substr(cases->first, cases->second - cases->first), reference);
        JSONPullReader& list = casesReading.json();
        if (list.peek() == Kind::array) {
            CaseReader reader(casesReading, workspace.instrument, workspace.prompts);
            list.beginArray();
            for (std::size_t place = 0; list.nextElement(); ++place) {
                // Another value among the cases (a tablet's note that a
                // participant withdrew) is no case, on every road to analysis;
                // it goes back at its place. A case without an id takes its
                // position's among the cases.
                if (list.peek() == Kind::object) workspace.cases.push_back(reader.read(place));
                else kept.placed("cases", place, list.valueKeepingLiterals());
            }
            // The items and prompts as read, against which cases' lists tell those they held no answer to.
            if (reader.leftUnanswered(0)) kept.asked("quantResponses", workspace.instrument);
            if (reader.leftUnanswered(1)) kept.asked("standaloneQual", workspace.prompts);
        } else {
            kept.asRead("cases", list.valueKeepingLiterals(), Json::array()); // no list: back as it was
        }
        list.end();
    }
    workspace.activeCaseIndex = -1;
    workspace.updatedAt = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    workspace.packageKeys = kept.take();
    return workspace;
}

} // namespace
} // namespace orra::VorraFieldManifestReader
