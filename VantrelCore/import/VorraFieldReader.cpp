#include "VantrelCore/import/VorraFieldReader.hpp"

#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/JSONPullReader.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace vantrel {

namespace {

using Json = nlohmann::json;

// Absent and null give the empty text; a number its literal as written;
// nested values their JSON text.
std::string stringify(const Json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
    if (const std::optional<std::string_view> literal = json::keptLiteral(*value)) return std::string(*literal);
    if (value->is_number()) return json::numberCellText(*value);
    return json::dumpKeepingLiterals(*value);
}

// An item's, prompt's or answer's id as the package wrote it: a string, or
// a number's literal ("1" names item 1); absent for anything else.
std::optional<std::string> idOf(const Json& record) {
    const Json* id = json::member(record, "id");
    if (!id) return std::nullopt;
    if (id->is_string()) return id->get<std::string>();
    if (json::keptLiteral(*id) || id->is_number()) return stringify(id);
    return std::nullopt;
}

// The case fields the workspace writes, in the order they lead the table.
constexpr std::array<std::string_view, 4> kFixedMetadataOrder = {"participantID", "groupRole", "siteLocation",
                                                                 "sessionDate"};

std::size_t fixedPlace(const std::string& key) {
    auto it = std::find(kFixedMetadataOrder.begin(), kFixedMetadataOrder.end(), key);
    return static_cast<std::size_t>(it - kFixedMetadataOrder.begin()); // size() when outside the fixed order
}

// Fixed fields first in their order; the rest keep their first-met order.
bool metadataKeyPrecedes(const std::string& a, const std::string& b) {
    const std::size_t pa = fixedPlace(a);
    if (pa == kFixedMetadataOrder.size()) return false;
    return pa < fixedPlace(b);
}

// One column of the table: where its cells come from, the id of the case
// detail, item or prompt, its name (empty until named) and an item's text.
struct Column {
    enum Source { detail, rating, followUp, openAnswer };
    Source source;
    std::string id;
    std::string name;
    std::optional<std::string> label = std::nullopt;
    std::string type = "likert"; // an item's input type
};

// The follow-up column of a linked item: the item's linked prompt is not blank.
void addFollowUp(std::vector<Column>& followUps, const std::string& itemID, const std::string* linkedPrompt) {
    if (linkedPrompt && !text::trimmedView(*linkedPrompt).empty())
        followUps.push_back({Column::followUp, itemID, *linkedPrompt});
}

void addPrompt(std::vector<Column>& prompts, const std::string& id, const std::string* prompt) {
    prompts.push_back({Column::openAnswer, id, prompt && !text::trimmedView(*prompt).empty() ? *prompt : std::string()});
}

// The answer a response carries: the value under its item's type's key,
// else the first that is not null in this order.
const Json* answerValue(const Json& response, std::string_view type) {
    const char* typed = type == "numeric" ? "numericValue" : type == "choice" ? "choiceValue" : "likertValue";
    if (const Json* v = json::member(response, typed); v && !v->is_null()) return v;
    for (const char* key : {"likertValue", "numericValue", "choiceValue"})
        if (const Json* v = json::member(response, key); v && !v->is_null()) return v;
    return nullptr;
}

// Adds "1 item without an id was left out", "2 items ... were left out" to
// the notes; nothing when the count is 0.
void noteCount(std::vector<std::string>& notes, std::size_t count, std::string_view one, std::string_view many,
               std::string_view rest) {
    if (count == 0) return;
    notes.push_back(std::to_string(count) + " " + std::string(count == 1 ? one : many) + (count == 1 ? " was " : " were ") +
                    std::string(rest));
}

} // namespace

namespace {

// A size in megabytes with one decimal ("19.8 MB").
std::string megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes * 10 + 500'000) / 1'000'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

} // namespace

FieldPackageRefusal FieldPackageRefusal::notAZipFile() {
    return {Case::notAZipFile, "This file is not a field package: it is not a ZIP archive."};
}

FieldPackageRefusal FieldPackageRefusal::noManifest() {
    return {Case::noManifest, "This file is not a field package: it holds no manifest.json."};
}

FieldPackageRefusal FieldPackageRefusal::damaged(const ZipArchiveReader::ZipError& error) {
    return {Case::damaged, "This field package could not be read. " + std::string(error.what())};
}

FieldPackageRefusal FieldPackageRefusal::manifestTooLarge(std::uint64_t size, std::uint64_t limit) {
    return {Case::manifestTooLarge, "This field package's manifest.json holds " + megabytes(size) + ", more than the " +
                                        megabytes(limit) + " a package of its size may hold."};
}

FieldPackageRefusal FieldPackageRefusal::notJSON() {
    return {Case::notJSON, "This field package's manifest.json is not valid JSON."};
}

FieldPackageRefusal FieldPackageRefusal::notAnObject() {
    return {Case::notAnObject, "This field package's manifest.json holds no field study: it is not a JSON object."};
}

FieldPackageRefusal FieldPackageRefusal::of(const ZipArchiveReader::ZipError& error) {
    return error.errorCase() == ZipArchiveReader::ZipError::Case::notAZipFile ? notAZipFile() : damaged(error);
}

namespace {

// The budget's fixed part is divided by this in a test (scaleBudgetForTesting).
std::atomic<std::uint64_t> budgetDivisor{1};

} // namespace

void VorraFieldReader::scaleBudgetForTesting(std::uint64_t divisor) { budgetDivisor = std::max<std::uint64_t>(divisor, 1); }

std::uint64_t VorraFieldReader::manifestMemoryBudget(std::uint64_t archiveSize) {
    // A real study's manifest deflates some 60- to 80-fold and its reading
    // counts some 10 to 15 times its text, about 1,000 bytes a byte of the
    // package: 9,000 cases of 40 answers (1.5 MB) count 1,475 MB and are
    // read, as is a tablet's sparse study of 20,000 cases of 60 answers
    // (309 MB of text in 3.96 MB, counted 2.8 GB), while a crafted package,
    // deflated a thousandfold and more, is refused at well under a gigabyte.
    return (std::uint64_t{512} << 20) / budgetDivisor.load() + 1024 * archiveSize;
}

namespace {

// A heap block of `bytes` as the allocator hands it out: with its header,
// in steps of 16 bytes, at least 32.
constexpr std::uint64_t block(std::uint64_t bytes) {
    return std::max<std::uint64_t>(32, (bytes + 8 + 15) & ~std::uint64_t{15});
}
// What the parsed form (the DOM of the tablet import and the bridge) gives
// each piece of the text, beside the text itself.
constexpr std::uint64_t kValueSlot = 16;                      // a value in its list or member, or the top
constexpr std::uint64_t kTextHolder = block(32);              // a text's string
constexpr std::uint64_t kListHolder = block(24);              // a list's elements
constexpr std::uint64_t kObjectHolder = block(48);            // an object's members
constexpr std::uint64_t kMemberNode = block(80) - kValueSlot; // a member's node and key beside its value
constexpr std::uint64_t kLiteralHolder = block(40);           // a number kept as written
// A text's characters beyond what its string holds in place.
constexpr std::uint64_t characters(std::uint64_t length) { return length > 15 ? block(length + 1) : 0; }
// What the field studio's records of a study give an object, measured on
// each manifest shape (bench/field-packages/field_package_memory.py, the
// larger of Open package and the draft read back at the next start, which
// holds the records beside the parsed form of the draft): a case
// some 9 to 11 KB, even empty; an item or prompt some 1.6 KB; an object inside a
// case (an answer, note, artifact, marker) some 3.7 KB with two keys or none,
// each of its keys up to ten some 340 bytes less, for what the studio keeps
// of a key the object lacks (an answer of all ten keys some 1 KB). Objects
// elsewhere (a tablet's log beside the cases) are kept as parsed.
constexpr std::uint64_t kStudioCase = 12 << 10;
constexpr std::uint64_t kStudioItem = 2 << 10;
constexpr std::uint64_t kStudioNestedRecord = 4608;
constexpr std::uint64_t kStudioKeyHeld = 340;
constexpr std::uint8_t kStudioKeysHeld = 10;
// An object inside a case counted at its least (every key it may hold at
// less cost present); what its missing keys cost is added when it closes, so
// the count never falls as the text goes on.
constexpr std::uint64_t kStudioNestedLeast = kStudioNestedRecord - kStudioKeysHeld * kStudioKeyHeld;

bool numberCharacter(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The keys of the top object that name the cases and the instrument are
// compared by their first bytes; a longer key is neither.
constexpr std::size_t kKeyHead = 16;

// The count of manifestMemory, taken over the text in pieces of any size as
// it is inflated (a text, number or word may run across pieces), kept
// nowhere. The count never falls as the text goes on, so a beginning whose
// count passes the budget tells that the whole would: counting stops there.
// It is checked against the budget after each value, key and bracket, which
// the text alone places, so the point it stops at (and the sentence that
// names it) does not depend on how the text came in pieces.
class MemoryCount {
public:
    explicit MemoryCount(std::uint64_t budget) : budget_(budget) {}

    // Counts `piece`, the text's next bytes; false once the count has passed
    // the budget (the rest is not counted).
    bool add(std::string_view piece) {
        if (passed_) return false;
        const char* at = piece.data();
        const char* const end = at + piece.size();
        const auto position = [&] { return counted_ + static_cast<std::uint64_t>(at - piece.data()); };
        while (at < end) {
            if (mode_ == Mode::text) {
                at = textOn(at, end);
                if (mode_ == Mode::text) break; // the text goes on in the next piece
                ++at;                           // its closing quote
                if (!within(position())) break;
                continue;
            }
            if (mode_ == Mode::number) {
                for (; at < end && numberCharacter(*at); ++at) {
                    ++tokenLength_;
                    whole_ = whole_ && *at != '.' && *at != 'e' && *at != 'E';
                }
                if (at == end) break;
                endNumber();
                if (!within(position())) break;
                continue;
            }
            if (mode_ == Mode::word) {
                while (at < end && *at >= 'a' && *at <= 'z') ++at;
                if (at == end) break;
                mode_ = Mode::between;
                continue;
            }
            const char c = *at;
            if (c == '"') {
                mode_ = Mode::text;
                tokenLength_ = 0;
                textEscaped_ = escapeNext_ = false;
                head_.clear();
                ++at;
                continue;
            }
            if (c == '{' || c == '[') {
                // A manifest may run to gigabytes: a stop ends the count at its next record.
                if (c == '{') Cancellation::checkpoint(VorraFieldReader::kReadingStage);
                value();
                parsed_ += c == '{' ? kObjectHolder : kListHolder;
                std::uint8_t held = 0;
                if (c == '{' && inObject_.size() == 2 && !inObject_[1]) {
                    studio_ += (inCases_ ? kStudioCase : 0) + (inInstrument_ ? kStudioItem : 0);
                } else if (c == '{' && inObject_.size() >= 3 && inCases_) {
                    studio_ += kStudioNestedLeast;
                    held = kStudioKeysHeld;
                }
                inObject_.push_back(c == '{');
                keysHeld_.push_back(held);
                keyNext_ = c == '{';
            } else if (c == '}' || c == ']') {
                if (!inObject_.empty()) close();
                keyNext_ = false;
            } else if (c == ',') {
                keyNext_ = !inObject_.empty() && inObject_.back();
                ++at;
                continue;
            } else if (numberCharacter(c)) {
                // A whole number of up to 18 digits is held in its slot; any
                // other is kept as written.
                mode_ = Mode::number;
                tokenLength_ = 0;
                whole_ = true;
                continue;
            } else if (c == 't' || c == 'f' || c == 'n') {
                value();
                mode_ = Mode::word;
                ++at;
                if (!within(position())) break;
                continue;
            } else {
                ++at; // white space, a colon, or a byte no JSON text has there
                continue;
            }
            ++at;
            if (!within(position())) break;
        }
        counted_ += static_cast<std::uint64_t>(at - piece.data());
        return !passed_;
    }

    // The end of the text: what is still open counted as closed there. False
    // when the whole count passes the budget.
    bool finish() {
        if (passed_) return false;
        if (mode_ == Mode::text) endText();
        else if (mode_ == Mode::number) endNumber();
        mode_ = Mode::between;
        while (!inObject_.empty()) close();
        return within(counted_);
    }

    // The text, and the larger of its parsed form (counted at half as much
    // again as its pieces, which a draft's reading of a study kept as parsed,
    // a log say, measured up to a third more than) and the studio's records:
    // no road holds both. The tablet import and the bridge read the parsed
    // form, Open package and the draft the studio's records (the draft beside
    // the parsed form of what the studio writes, which its records' measures
    // include).
    std::uint64_t total() const { return totalAt(counted_); }

    // The refusal of a manifest of `size` bytes whose count passed the
    // budget: the limit named is the size a manifest as dense as the part
    // counted may have within the budget.
    FieldPackageRefusal refusal(std::uint64_t size) const {
        return FieldPackageRefusal::manifestTooLarge(
            size, static_cast<std::uint64_t>(static_cast<long double>(passedAt_) * budget_ / passedCount_));
    }

private:
    enum class Mode { between, text, number, word };

    std::uint64_t totalAt(std::uint64_t textBytes) const {
        return textBytes + std::max(parsed_ + parsed_ / 2, studio_);
    }

    // Whether the count up to `textBytes` of text keeps within the budget;
    // the first place it does not is kept for the sentence.
    bool within(std::uint64_t textBytes) {
        const std::uint64_t total = totalAt(textBytes);
        if (total <= budget_) return true;
        passed_ = true;
        passedAt_ = std::max<std::uint64_t>(textBytes, 1);
        passedCount_ = total;
        return false;
    }

    // A value begins: its slot, and room its list may have grown to past it.
    void value() { parsed_ += !inObject_.empty() && !inObject_.back() ? 2 * kValueSlot : kValueSlot; }

    // Scans a text's characters up to its closing quote (`at` then names
    // it, the text counted) or the piece's end.
    const char* textOn(const char* at, const char* end) {
        const char* const start = at;
        if (escapeNext_ && at < end) {
            escapeNext_ = false;
            ++at;
        }
        while (at < end && *at != '"') {
            if (*at == '\\') {
                textEscaped_ = true;
                if (at + 1 == end) {
                    escapeNext_ = true;
                    ++at;
                    break;
                }
                at += 2;
            } else {
                ++at;
            }
        }
        const auto scanned = static_cast<std::size_t>(std::min(at, end) - start);
        if (head_.size() < kKeyHead) head_.append(start, std::min(scanned, kKeyHead - head_.size()));
        tokenLength_ += scanned;
        if (at < end) endText();
        return std::min(at, end);
    }

    void endText() {
        mode_ = Mode::between;
        const std::string_view head = tokenLength_ <= kKeyHead ? std::string_view(head_) : std::string_view();
        if (keyNext_) {
            parsed_ += kMemberNode + characters(tokenLength_);
            keyNext_ = false;
            if (inObject_.size() == 1) {
                inCases_ = textEscaped_ || head == "cases";
                inInstrument_ = textEscaped_ || head == "quantInstrument" || head == "qualInstrument";
            } else if (!keysHeld_.empty() && keysHeld_.back() > 0) {
                --keysHeld_.back();
            }
        } else {
            value();
            parsed_ += kTextHolder + characters(tokenLength_);
        }
    }

    void endNumber() {
        mode_ = Mode::between;
        value();
        if (!whole_ || tokenLength_ > 18) parsed_ += kLiteralHolder + block(tokenLength_);
    }

    // A list or object closes: an object inside a case adds what the studio
    // keeps of the keys it lacked.
    void close() {
        studio_ += keysHeld_.back() * kStudioKeyHeld;
        inObject_.pop_back();
        keysHeld_.pop_back();
    }

    std::uint64_t budget_;
    std::uint64_t counted_ = 0; // bytes of text counted before the piece
    std::uint64_t parsed_ = 0, studio_ = 0;
    bool passed_ = false;
    std::uint64_t passedAt_ = 0, passedCount_ = 0;
    // The lists and objects open where the scan is; for each object inside
    // a case, the keys it may still hold at less cost (else 0).
    std::vector<bool> inObject_;
    std::vector<std::uint8_t> keysHeld_;
    bool keyNext_ = false; // the next text is a member's key
    // The top object's member being scanned: its cases, or its instrument's
    // items or prompts (a key written with escapes may be either).
    bool inCases_ = false, inInstrument_ = false;
    // The token under way across pieces: a text (its first bytes kept, for
    // a key of the top object), a number, or a word (true, false, null).
    Mode mode_ = Mode::between;
    std::uint64_t tokenLength_ = 0;
    bool whole_ = true, textEscaped_ = false, escapeNext_ = false;
    std::string head_;
};

} // namespace

std::uint64_t VorraFieldReader::manifestMemory(std::string_view text) {
    MemoryCount count(std::numeric_limits<std::uint64_t>::max());
    count.add(text);
    count.finish();
    return count.total();
}

const ZipArchiveReader::Entry& VorraFieldReader::manifestEntry(const ZipArchiveReader::Directory& package) {
    const std::vector<ZipArchiveReader::Entry>& entries = package.entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->name == "manifest.json") return *it;
    throw FieldPackageRefusal::noManifest();
}

std::string VorraFieldReader::manifestBytes(ZipArchiveReader::Directory& package) {
    const ZipArchiveReader::Entry& entry = manifestEntry(package);
    const std::uint64_t memoryBudget = manifestMemoryBudget(package.archiveSize());
    const auto declared = static_cast<std::uint64_t>(entry.method == 0 ? entry.compressedSize : entry.uncompressedSize);
    // Every road holds the text: one said to pass the budget is refused unread.
    if (declared > memoryBudget) throw FieldPackageRefusal::manifestTooLarge(declared, memoryBudget);
    // Counted as it inflates and kept nowhere: a manifest whose reading
    // would pass the budget is refused before any of it is held. One that
    // keeps within it, found whole at its stated size, is read again into a
    // text of that size.
    MemoryCount count(memoryBudget);
    std::string manifest;
    try {
        package.read(entry, [&](std::string_view piece) { return count.add(piece); });
        if (!count.finish()) throw count.refusal(declared);
        manifest.reserve(static_cast<std::size_t>(declared));
        package.read(entry, [&](std::string_view piece) {
            manifest.append(piece);
            return true;
        });
    } catch (const ZipArchiveReader::ZipError& error) {
        throw FieldPackageRefusal::damaged(error);
    }
    // Every other member read and let go, in package order, all within one budget.
    try {
        std::vector<const ZipArchiveReader::Entry*> others;
        others.reserve(package.entries().size());
        for (const ZipArchiveReader::Entry& other : package.entries())
            if (&other != &entry) others.push_back(&other);
        ZipArchiveReader::ReadBudget budget(package.archiveSize());
        for (const ZipArchiveReader::Entry* other : others) budget.charge(*other);
        std::sort(others.begin(), others.end(), [](const ZipArchiveReader::Entry* a, const ZipArchiveReader::Entry* b) {
            return a->localHeaderOffset < b->localHeaderOffset;
        });
        for (const ZipArchiveReader::Entry* other : others) {
            Cancellation::checkpoint(kReadingStage);
            package.read(*other, [](std::string_view) { return true; });
        }
    } catch (const ZipArchiveReader::ZipError& error) {
        throw FieldPackageRefusal::damaged(error);
    }
    return manifest;
}

std::string_view VorraFieldReader::withoutByteOrderMark(std::string_view manifest) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return manifest.starts_with(kMark) ? manifest.substr(kMark.size()) : manifest;
}

Json VorraFieldReader::manifestValue(std::string_view manifest) {
    Json root;
    try {
        json::JSONPullReader reader(withoutByteOrderMark(manifest), "field package manifest");
        root = reader.valueKeepingLiterals();
        reader.end();
    } catch (const json::JSONDecodingError&) {
        throw FieldPackageRefusal::notJSON();
    }
    if (!root.is_object()) throw FieldPackageRefusal::notAnObject();
    return root;
}

void VorraFieldReader::checkManifest(std::string_view manifest) {
    // Within the budget of any package that holds it stored, which is larger still.
    MemoryCount count(manifestMemoryBudget(manifest.size()));
    if (!count.add(manifest) || !count.finish()) throw count.refusal(manifest.size());
    bool object = false;
    try {
        json::JSONPullReader reader(withoutByteOrderMark(manifest), "field package manifest");
        object = reader.peek() == json::JSONPullReader::Kind::object;
        reader.skip();
        reader.end();
    } catch (const json::JSONDecodingError&) {
        throw FieldPackageRefusal::notJSON();
    }
    if (!object) throw FieldPackageRefusal::notAnObject();
}

std::string VorraFieldReader::positionalCaseID(std::size_t place) {
    std::string number = std::to_string(place + 1);
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return "P" + number;
}

VorraFieldPackage VorraFieldReader::read(std::string_view bytes) {
    std::string manifest;
    try {
        ZipArchiveReader::Directory package(bytes);
        manifest = manifestBytes(package);
    } catch (const ZipArchiveReader::ZipError& error) {
        throw FieldPackageRefusal::of(error);
    }
    const Json root = manifestValue(manifest);
    manifest = std::string(); // the table's reading needs its room
    return readManifest(root, bytes.size());
}

VorraFieldPackage VorraFieldReader::readManifest(const Json& root, std::uint64_t packageSize) {
    VorraFieldPackage package;
    if (const Json* study = json::member(root, "study"))
        if (const std::string* title = json::stringMember(*study, "title")) package.title = *title;

    // The columns after the case details: one per instrument item (its
    // rating), one per linked follow-up and one per open prompt (their
    // answers' text), each named by its text, or by its id when it has none.
    // An item or prompt without an id can hold no answer: it is no column,
    // and the notes say so.
    std::vector<Column> items, followUps, prompts;
    std::size_t itemsLeftOut = 0, promptsLeftOut = 0;
    if (const Json* instrument = json::member(root, "quantInstrument"); instrument && instrument->is_array())
        for (const Json& item : *instrument) {
            const std::optional<std::string> id = item.is_object() ? idOf(item) : std::nullopt;
            if (!id) {
                ++itemsLeftOut;
                continue;
            }
            const std::string* text = json::stringMember(item, "itemText");
            const std::string* type = json::stringMember(item, "inputType");
            const bool hasText = text && !text->empty();
            items.push_back({Column::rating, *id, hasText ? *text : std::string(),
                             hasText ? std::optional<std::string>(*text) : std::nullopt, type ? *type : "likert"});
            addFollowUp(followUps, *id, json::stringMember(item, "linkedPrompt"));
        }
    if (const Json* qualitative = json::member(root, "qualInstrument"); qualitative && qualitative->is_array())
        for (const Json& prompt : *qualitative) {
            if (const std::optional<std::string> id = prompt.is_object() ? idOf(prompt) : std::nullopt)
                addPrompt(prompts, *id, json::stringMember(prompt, "prompt"));
            else
                ++promptsLeftOut;
        }
    noteCount(package.notes, itemsLeftOut, "item without an id", "items without an id",
              "left out of the instrument: no answer can name it.");
    noteCount(package.notes, promptsLeftOut, "prompt without an id", "prompts without an id",
              "left out: no answer can name it.");

    static const Json emptyArray = Json::array();
    const Json* casesValue = json::member(root, "cases");
    const Json& cases = casesValue && casesValue->is_array() ? *casesValue : emptyArray;
    if (cases.empty()) {
        // The instrument's item texts still label the items, as for a package with cases.
        for (const Column& item : items)
            if (item.label) package.labels.try_emplace(item.name.empty() ? item.id : item.name, *item.label);
        package.notes.push_back("This field package has no cases to import.");
        return package;
    }

    std::vector<std::string> metadataKeys;
    std::set<std::string> seenKeys;
    for (const Json& fieldCase : cases)
        if (const Json* metadata = json::member(fieldCase, "metadata"); metadata && metadata->is_object())
            for (const auto& [key, value] : metadata->items())
                if (seenKeys.insert(key).second) metadataKeys.push_back(key);
    std::stable_sort(metadataKeys.begin(), metadataKeys.end(), metadataKeyPrecedes);

    // Without an instrument, the items, follow-ups and prompts come from the
    // answers, in the order of their first appearance.
    if (items.empty()) {
        std::set<std::string> seenItems;
        for (const Json& fieldCase : cases)
            if (const Json* responses = json::member(fieldCase, "quantResponses"); responses && responses->is_array())
                for (const Json& response : *responses) {
                    const std::optional<std::string> id = response.is_object() ? idOf(response) : std::nullopt;
                    if (!id || !seenItems.insert(*id).second) continue;
                    const std::string* text = json::stringMember(response, "itemText");
                    const std::string* type = json::stringMember(response, "inputType");
                    items.push_back({Column::rating, *id, text && !text->empty() ? *text : std::string(),
                                     text ? std::optional<std::string>(*text) : std::nullopt,
                                     type ? *type : "likert"});
                    addFollowUp(followUps, *id, json::stringMember(response, "linkedPrompt"));
                }
    }
    if (prompts.empty()) {
        std::set<std::string> seenPrompts;
        for (const Json& fieldCase : cases)
            if (const Json* answers = json::member(fieldCase, "standaloneQual"); answers && answers->is_array())
                for (const Json& answer : *answers)
                    if (const std::optional<std::string> id = answer.is_object() ? idOf(answer) : std::nullopt;
                        id && seenPrompts.insert(*id).second)
                        addPrompt(prompts, *id, json::stringMember(answer, "prompt"));
    }

    std::vector<Column> columns;
    for (const std::string& key : metadataKeys) columns.push_back({Column::detail, key, key});
    for (std::vector<Column>* group : {&items, &followUps, &prompts})
        for (Column& column : *group) {
            if (column.name.empty()) column.name = column.id;
            columns.push_back(std::move(column));
        }
    for (const Column& column : columns) {
        package.headers.push_back(column.name);
        if (column.label) package.labels.try_emplace(column.name, *column.label);
    }
    // Every case gets a cell for every column; those it does not state are
    // padding, which must fit what the package's size allows.
    const auto rowCount = static_cast<std::int64_t>(cases.size());
    const auto columnCount = static_cast<std::int64_t>(package.headers.size());
    checkTableSize(rowCount, columnCount);
    // A response states its rating, and its follow-up when that has a column.
    std::set<std::string, std::less<>> followedItems;
    for (const Column& column : followUps) followedItems.insert(column.id);
    std::int64_t stated = 0;
    for (const Json& fieldCase : cases) {
        if (const Json* metadata = json::member(fieldCase, "metadata"); metadata && metadata->is_object())
            stated += static_cast<std::int64_t>(metadata->size());
        if (const Json* responses = json::member(fieldCase, "quantResponses"); responses && responses->is_array())
            for (const Json& response : *responses) {
                const std::optional<std::string> id = response.is_object() ? idOf(response) : std::nullopt;
                stated += id && followedItems.count(*id) ? 2 : 1;
            }
        if (const Json* answers = json::member(fieldCase, "standaloneQual"); answers && answers->is_array())
            stated += static_cast<std::int64_t>(answers->size());
    }
    checkPadding(rowCount, columnCount, rowCount * columnCount - std::min(stated, rowCount * columnCount),
                 static_cast<std::int64_t>(packageSize));

    // The answers' columns hold text to code; the group field groups. Keyed by
    // the names the import gives the columns, which makes them unique.
    const std::vector<std::string> names = ImportReadinessBuilder::normalizedHeaders(package.headers).headers;
    package.roles["groupRole"] = "grouping";
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].source == Column::followUp || columns[i].source == Column::openAnswer)
            package.roles[names[i]] = "text_response";

    package.rows.reserve(cases.size());
    std::size_t notCases = 0, listsNotRead = 0, answersReplaced = 0, answersLeftOut = 0;
    std::vector<std::string> detailsNotRead; // the studio's names of those cases
    std::set<std::string, std::less<>> answerable, askable;
    for (const Column& column : columns)
        if (column.source == Column::rating) answerable.insert(column.id);
        else if (column.source == Column::openAnswer) askable.insert(column.id);
    for (std::size_t place = 0; place < cases.size(); ++place) {
        const Json& fieldCase = cases[place];
        // Only a case is a row: another value among the cases is none, as the
        // field studio reads the package.
        if (!fieldCase.is_object()) {
            ++notCases;
            continue;
        }
        const Json* metadata = json::member(fieldCase, "metadata");
        // Details that are no object (a text "R-17", say) give no cell: said in the notes.
        if (metadata && !metadata->is_null() && !metadata->is_object())
            detailsNotRead.push_back(positionalCaseID(place));
        // Later answers to the same item or prompt replace earlier ones.
        std::map<std::string, const Json*, std::less<>> answers, openAnswers;
        const auto gather = [&](const char* key, std::map<std::string, const Json*, std::less<>>& byID,
                                const std::set<std::string, std::less<>>& asked) {
            const Json* list = json::member(fieldCase, key);
            if (!list || list->is_null()) return;
            if (!list->is_array()) {
                ++listsNotRead;
                return;
            }
            for (const Json& answer : *list) {
                const std::optional<std::string> id = answer.is_object() ? idOf(answer) : std::nullopt;
                if (!id || !asked.count(*id)) ++answersLeftOut;
                else if (!byID.insert_or_assign(*id, &answer).second) ++answersReplaced;
            }
        };
        gather("quantResponses", answers, answerable);
        gather("standaloneQual", openAnswers, askable);
        const auto answerTo = [](const std::map<std::string, const Json*, std::less<>>& byID, const std::string& id) {
            const auto it = byID.find(id);
            return it == byID.end() ? nullptr : it->second;
        };

        Row row;
        row.reserve(columns.size());
        bool answered = false;
        for (const Column& column : columns) {
            switch (column.source) {
            case Column::detail:
                row.push_back(metadata && metadata->is_object() ? stringify(json::member(*metadata, column.id)) : std::string());
                break;
            case Column::rating: {
                const Json* answer = answerTo(answers, column.id);
                row.push_back(answer ? stringify(answerValue(*answer, column.type)) : std::string());
                break;
            }
            case Column::followUp: {
                const Json* answer = answerTo(answers, column.id);
                row.push_back(answer ? stringify(json::member(*answer, "linkedResponse")) : std::string());
                break;
            }
            case Column::openAnswer: {
                const Json* answer = answerTo(openAnswers, column.id);
                row.push_back(answer ? stringify(json::member(*answer, "response")) : std::string());
                break;
            }
            }
            answered = answered || (column.source != Column::detail && !row.back().empty());
        }
        // A case with nothing answered (a new study's blank case, say) is no
        // participant of the data: its details alone make no row.
        if (answered) package.rows.push_back(std::move(row));
    }
    noteCount(package.notes, notCases, "entry of the cases list", "entries of the cases list",
              "left out: only an object is a case (not a text, a number or a list).");
    noteCount(package.notes, listsNotRead, "case whose answers are no list", "cases whose answers are no list",
              "read without those answers.");
    // The studio shows such a case, with its answers, by its place: the note
    // names it so, for the row without a participant ID that stands for it.
    if (!detailsNotRead.empty()) {
        constexpr std::size_t kNamed = 10;
        std::string named = detailsNotRead.size() == 1 ? " (the field studio shows it as " : " (the field studio shows them as ";
        for (std::size_t i = 0; i < std::min(detailsNotRead.size(), kNamed); ++i) named += (i ? ", " : "") + detailsNotRead[i];
        named += detailsNotRead.size() > kNamed ? ", …)." : ").";
        noteCount(package.notes, detailsNotRead.size(), "case whose details (\"metadata\") are no object",
                  "cases whose details (\"metadata\") are no object",
                  "read without them: a text, a number or a list there is no participant ID" + named);
    }
    noteCount(package.notes, answersReplaced, "answer", "answers",
              "replaced by a later answer to the same item or prompt in its case.");
    noteCount(package.notes, answersLeftOut, "answer", "answers",
              "left out: it names no item or prompt of the instrument.");
    return package;
}

} // namespace vantrel
