#include "project-model/field/OrraFieldPackageKeys.hpp"

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/JSONPullReader.hpp"

#include <algorithm>

namespace orra {

namespace {

constexpr const char* kUnknown = "unknown";
constexpr const char* kAsRead = "asRead";
constexpr const char* kElements = "elements";
constexpr const char* kBefore = "before";
constexpr const char* kPlaced = "placed";
constexpr const char* kUnstated = "unstated";
constexpr const char* kUnanswered = "unanswered";
constexpr const char* kOrder = "order";
constexpr const char* kLacking = "lacking";
constexpr const char* kAnswered = "answered";
constexpr const char* kAsked = "asked";

// A member of an object; null when missing.
const nlohmann::json* memberOf(const nlohmann::json& object, const std::string& key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Two values the same as written: a number kept as its literal (a draft
// reads back every number so, what the writer made included) is the number
// its text spells, so 7 and the literal "7" are one value, 12.5 and "12.50" two.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
    return a == b || vantrel::json::dumpKeepingLiterals(a) == vantrel::json::dumpKeepingLiterals(b);
}

bool sameMember(const nlohmann::json* a, const nlohmann::json* b) { return a ? b && sameValue(*a, *b) : !b; }

// An answer's id as its text: a number as its literal, as the reader names it.
std::string idText(const nlohmann::json& object) {
    const nlohmann::json* id = memberOf(object, "id");
    if (!id) return {};
    if (const std::optional<std::string_view> literal = vantrel::json::keptLiteral(*id)) return std::string(*literal);
    return id->is_string() ? id->get<std::string>() : id->dump();
}

// The list as the writer made it (the replaced kept first, `before` of them,
// then its own records, then `elements` kept) put in the order read: each
// tag takes its element (see the reader's Kept::inOrder); what no tag takes
// (a record the study added since) follows in the writer's order.
nlohmann::json inOrderRead(nlohmann::json& list, std::size_t before, std::size_t elements, const nlohmann::json& order) {
    if (!list.is_array() || before + elements > list.size()) return std::move(list);
    const std::size_t ownEnd = list.size() - elements;
    std::vector<bool> taken(list.size(), false);
    nlohmann::json out = nlohmann::json::array();
    const auto take = [&](std::size_t at) {
        if (at >= list.size() || taken[at]) return;
        taken[at] = true;
        out.push_back(std::move(list[at]));
    };
    std::size_t nextOwn = before, nextElement = ownEnd;
    for (const nlohmann::json& tag : order) {
        if (tag.is_array() && tag.size() == 2 && tag[1].is_number_integer() && tag[1].get<std::int64_t>() >= 0) {
            if (const auto j = static_cast<std::size_t>(tag[1].get<std::int64_t>()); j < before) take(j);
        } else if (tag == nlohmann::json(1)) {
            take(nextElement++);
        } else if (tag == nlohmann::json(0)) {
            while (nextOwn < ownEnd && taken[nextOwn]) ++nextOwn;
            take(nextOwn);
        } else if (tag.is_string()) {
            for (std::size_t at = before; at < ownEnd; ++at)
                if (!taken[at] && idText(list[at]) == tag.get_ref<const std::string&>()) {
                    take(at);
                    break;
                }
        }
    }
    for (std::size_t at = 0; at < list.size(); ++at) take(at);
    return out;
}

} // namespace

std::optional<OrraFieldPackageKeys> OrraFieldPackageKeys::made(nlohmann::json kept) {
    if (kept.is_null() || kept.empty()) return std::nullopt;
    return OrraFieldPackageKeys(std::make_shared<const nlohmann::json>(std::move(kept)));
}

bool OrraFieldPackageKeys::leftUnstated(std::string_view key) const {
    const nlohmann::json* keys = kept_ ? memberOf(*kept_, kUnstated) : nullptr;
    return keys && std::find(keys->begin(), keys->end(), nlohmann::json(key)) != keys->end();
}

namespace {

// The ids kept under `part` for the list `list`; null when none are.
const nlohmann::json* idsOf(const OrraFieldPackageKeys* keys, const std::shared_ptr<const nlohmann::json>& kept,
                            const char* part, std::string_view list) {
    const nlohmann::json* lists = keys && kept ? memberOf(*kept, part) : nullptr;
    return lists ? memberOf(*lists, std::string(list)) : nullptr;
}

void addIDs(const nlohmann::json* ids, std::unordered_set<std::string_view>& into) {
    if (ids)
        for (const nlohmann::json& id : *ids)
            if (id.is_string()) into.insert(id.get_ref<const std::string&>());
}

} // namespace

OrraFieldPackageKeys::IDs OrraFieldPackageKeys::askedAsRead(const OrraFieldPackageKeys* study, std::string_view list) {
    IDs asked;
    addIDs(idsOf(study, study ? study->kept_ : nullptr, kAsked, list), asked);
    return asked;
}

OrraFieldPackageKeys::Unanswered::Unanswered(const IDs& asked, const OrraFieldPackageKeys* record, std::string_view list)
    : asked_(asked) {
    addIDs(idsOf(record, record ? record->kept_ : nullptr, kUnanswered, list), unanswered_);
    const nlohmann::json* answered = idsOf(record, record ? record->kept_ : nullptr, kAnswered, list);
    listed_ = answered != nullptr;
    addIDs(answered, answered_);
}

bool OrraFieldPackageKeys::Unanswered::operator()(const std::string& id) const {
    if (unanswered_.count(id)) return true;
    return listed_ && asked_.count(id) && !answered_.count(id);
}

std::string OrraFieldPackageKeys::writtenDigest(const nlohmann::json& value) {
    // FNV-1a over the value's text as written, in hexadecimal.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : vantrel::json::dumpKeepingLiterals(value)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string digest(16, '0');
    for (std::size_t i = 0; i < 16; ++i) digest[15 - i] = kDigits[(hash >> (4 * i)) & 0xF];
    return digest;
}

std::string OrraFieldPackageKeys::heldKey(std::string_view key) { return std::string("\0held:", 6).append(key); }

void OrraFieldPackageKeys::writeInto(const OrraFieldPackageKeys* keys, nlohmann::json& object) {
    if (!object.is_object()) return;
    // The record's own values beside the texts written trimmed: compared
    // with below, never written.
    nlohmann::json held = nlohmann::json::object();
    for (auto it = object.begin(); it != object.end();) {
        if (it.key().starts_with(std::string_view("\0held:", 6))) {
            held[it.key().substr(6)] = *it;
            it = object.erase(it);
        } else {
            ++it;
        }
    }
    if (!keys || !keys->kept_) return;
    const nlohmann::json* kept = keys->kept_.get();
    if (const nlohmann::json* groups = memberOf(*kept, kAsRead)) {
        for (const nlohmann::json& group : *groups) {
            const nlohmann::json& read = group["read"];
            const nlohmann::json& written = group["written"];
            // Every key of the group still written as it was written for the
            // values read, and a text written trimmed still the value read.
            bool unchanged = true;
            for (const nlohmann::json* side : {&read, &written})
                for (const auto& [key, value] : side->items())
                    unchanged = unchanged && sameMember(memberOf(object, key), memberOf(written, key));
            if (const nlohmann::json* values = memberOf(group, "held"))
                for (const auto& [key, value] : values->items())
                    unchanged = unchanged && sameMember(memberOf(held, key), &value);
            if (!unchanged) continue;
            for (const auto& [key, value] : written.items()) object.erase(key);
            for (const auto& [key, value] : read.items()) object[key] = value;
        }
    }
    if (const nlohmann::json* lacking = memberOf(*kept, kLacking))
        for (const auto& [key, digest] : lacking->items())
            if (const auto it = object.find(key); it != object.end() && digest.is_string() &&
                                                  writtenDigest(*it) == digest.get_ref<const std::string&>())
                object.erase(it);
    if (const nlohmann::json* unknown = memberOf(*kept, kUnknown))
        for (const auto& [key, value] : unknown->items())
            if (!object.contains(key)) object[key] = value;
    if (const nlohmann::json* elements = memberOf(*kept, kElements))
        for (const auto& [key, list] : elements->items()) {
            nlohmann::json& into = object[key];
            if (into.is_null()) into = nlohmann::json::array();
            if (!into.is_array()) continue;
            for (const nlohmann::json& element : list) into.push_back(element);
        }
    // Elements a later one of their id replaced go before the record's own.
    if (const nlohmann::json* before = memberOf(*kept, kBefore))
        for (const auto& [key, list] : before->items()) {
            nlohmann::json& into = object[key];
            if (into.is_null()) into = nlohmann::json::array();
            if (!into.is_array()) continue;
            into.insert(into.begin(), list.begin(), list.end());
        }
    // Each list in the order read, the records' own among what was kept.
    if (const nlohmann::json* orders = memberOf(*kept, kOrder))
        for (const auto& entry : orders->items()) {
            // Named, not bound: clang before 16 lets no lambda capture a structured binding.
            const std::string& key = entry.key();
            const nlohmann::json& order = entry.value();
            const auto count = [&](const char* part) {
                const nlohmann::json* lists = memberOf(*kept, part);
                const nlohmann::json* list = lists ? memberOf(*lists, key) : nullptr;
                return list ? list->size() : std::size_t{0};
            };
            if (nlohmann::json* into = object.contains(key) ? &object[key] : nullptr)
                *into = inOrderRead(*into, count(kBefore), count(kElements), order);
        }
    // Elements no record holds go back at their places, in order.
    if (const nlohmann::json* placed = memberOf(*kept, kPlaced))
        for (const auto& [key, list] : placed->items()) {
            nlohmann::json& into = object[key];
            if (into.is_null()) into = nlohmann::json::array();
            if (!into.is_array()) continue;
            for (const nlohmann::json& entry : list) {
                const std::size_t place = std::min(entry[0].get<std::size_t>(), into.size());
                into.insert(into.begin() + static_cast<std::ptrdiff_t>(place), entry[1]);
            }
        }
}

namespace {

// Earlier drafts held a kept number literal as the object
// {"\u0000literal": "<text>"}: such an object is read as the literal.
nlohmann::json withLiteralsOfEarlierDrafts(const nlohmann::json& value) {
    if (value.is_object() && value.size() == 1) {
        const auto it = value.find(std::string("\0literal", 8));
        if (it != value.end() && it->is_string()) {
            nlohmann::json literal = vantrel::json::numberKeepingLiteral(it->get_ref<const std::string&>());
            if (vantrel::json::keptLiteral(literal) || literal.is_number()) return literal;
        }
    }
    if (!value.is_object() && !value.is_array()) return value;
    nlohmann::json copy = value.is_object() ? nlohmann::json::object() : nlohmann::json::array();
    if (value.is_object())
        for (const auto& [key, member] : value.items()) copy[key] = withLiteralsOfEarlierDrafts(member);
    else
        for (const nlohmann::json& element : value) copy.push_back(withLiteralsOfEarlierDrafts(element));
    return copy;
}

} // namespace

OrraFieldPackageKeys OrraFieldPackageKeys::fromJSON(const vantrel::json::Value& value) {
    nlohmann::json kept;
    if (value.json().is_string()) {
        // The draft holds the set as one JSON text, numbers as their literals:
        // a text of the package stays a text inside it, whatever it spells.
        const std::string& text = value.json().get_ref<const std::string&>();
        vantrel::json::JSONPullReader reader(text, "field draft");
        kept = reader.valueKeepingLiterals();
        reader.end();
    } else {
        value.requireObject();
        kept = withLiteralsOfEarlierDrafts(value.json());
    }
    if (!kept.is_object()) throw vantrel::json::JSONDecodingError::wrongType("field draft", "packageKeys", "an object");
    const vantrel::json::Value checked(kept, "field draft");
    if (const auto unknown = checked.optional(kUnknown)) unknown->requireObject();
    if (const auto groups = checked.optional(kAsRead)) {
        groups->requireArray();
        for (std::size_t i = 0; i < groups->size(); ++i) {
            const vantrel::json::Value group = groups->element(i);
            group.require("read").requireObject();
            group.require("written").requireObject();
        }
    }
    for (const char* part : {kElements, kBefore, kOrder})
        if (const auto elements = checked.optional(part)) {
            elements->requireObject();
            for (const auto& [key, list] : elements->members()) list.requireArray();
        }
    if (const auto placed = checked.optional(kPlaced)) {
        placed->requireObject();
        for (const auto& [key, list] : placed->members()) {
            list.requireArray();
            for (std::size_t i = 0; i < list.size(); ++i) {
                const vantrel::json::Value entry = list.element(i);
                entry.requireArray();
                if (entry.size() != 2 || !entry.json()[0].is_number_integer() || entry.json()[0].get<std::int64_t>() < 0)
                    throw vantrel::json::JSONDecodingError::wrongType("field draft", "placed", "[place, element] pairs");
            }
        }
    }
    if (const auto keys = checked.optional(kUnstated)) keys->asStrings();
    if (const auto lacking = checked.optional(kLacking)) {
        lacking->requireObject();
        for (const auto& [key, digest] : lacking->members()) digest.asString();
    }
    for (const char* part : {kUnanswered, kAnswered, kAsked})
        if (const auto lists = checked.optional(part)) {
            lists->requireObject();
            for (const auto& [key, ids] : lists->members()) ids.asStrings();
        }
    for (auto it = kept.begin(); it != kept.end();)
        it = it.key() == kUnknown || it.key() == kAsRead || it.key() == kElements || it.key() == kBefore ||
                     it.key() == kPlaced || it.key() == kUnstated || it.key() == kUnanswered || it.key() == kOrder ||
                     it.key() == kLacking || it.key() == kAnswered || it.key() == kAsked
                 ? std::next(it)
                 : kept.erase(it);
    return OrraFieldPackageKeys(std::make_shared<const nlohmann::json>(std::move(kept)));
}

nlohmann::json toJSON(const OrraFieldPackageKeys& keys) {
    return vantrel::json::dumpKeepingLiterals(keys.kept_ ? *keys.kept_ : nlohmann::json::object());
}

bool operator==(const OrraFieldPackageKeys& a, const OrraFieldPackageKeys& b) {
    if (a.kept_ == b.kept_) return true;
    return a.kept_ && b.kept_ && *a.kept_ == *b.kept_;
}

} // namespace orra
