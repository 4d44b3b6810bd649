#include "OrraStudio/state/HeldDraftsValue.hpp"

#include "OrraStudio/state/OrraStudioState.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSON.hpp"

namespace orra {

namespace {

// A package's entry: {"package", "created", "title", "drafts", "readOnlyDrafts"}.
constexpr char kPackage[] = "package";
constexpr char kCreated[] = "created";
constexpr char kTitle[] = "title";
constexpr char kDrafts[] = "drafts";
constexpr char kReadOnlyDrafts[] = "readOnlyDrafts";
// The value, an entry, its list, a draft, its fields.
constexpr std::size_t kDepth = 5;

// Names and texts from any path: a byte that is not UTF-8 is written as U+FFFD.
std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string textOf(const nlohmann::json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An entry of this version (an earlier version's is a list of drafts, or an
// object of fields by editor).
bool isPackageEntry(const nlohmann::json& entry) { return entry.is_object() && entry.contains(kPackage); }

DraftEditors::Fields fieldsFromJSON(const nlohmann::json& fields) {
    DraftEditors::Fields kept;
    if (!fields.is_object()) return kept;
    for (const auto& [field, text] : fields.items())
        if (text.is_string()) kept[field] = text.get<std::string>();
    return kept;
}

// One object per draft, with the editor, the record it was typed on and its fields.
nlohmann::json listJSON(const HeldDrafts& held) {
    nlohmann::json drafts = nlohmann::json::array();
    for (const auto& [key, fields] : held)
        drafts.push_back({{"editor", key.editor}, {"record", key.record}, {"fields", fields}});
    return drafts;
}

HeldDrafts listFromJSON(const nlohmann::json& list) {
    HeldDrafts held;
    if (list.is_array()) {
        for (const nlohmann::json& draft : list) {
            if (!draft.is_object()) continue;
            const auto editor = draft.find("editor");
            const auto record = draft.find("record");
            const auto fields = draft.find("fields");
            if (editor == draft.end() || !editor->is_string() || fields == draft.end() || !fields->is_object()) continue;
            held[{editor->get<std::string>(),
                  record != draft.end() && record->is_string() ? record->get<std::string>() : std::string()}] =
                fieldsFromJSON(*fields);
        }
    } else if (list.is_object()) {
        // An earlier version's entry: the fields by editor, each a card of its own.
        for (const auto& [editor, fields] : list.items())
            if (fields.is_object()) held[{editor, std::string()}] = fieldsFromJSON(fields);
    }
    return held;
}

// Whether the package at `package` is the one of that creation time and title.
bool holdsThePackage(const std::string& package, const std::string& created, const std::string& title) {
    try {
        const OrraProjectManifest manifest = OrraProjectArchive::loadManifest(package);
        return vantrel::ISODate::text(manifest.createdAt) == created && manifest.title == title;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string HeldDraftsPlace::key() const { return dumped(nlohmann::json::array({created, title, package})); }

HeldDraftsValue HeldDraftsValue::read(const SettingsStore& settings) {
    HeldDraftsValue value;
    auto stored = settings.readData(OrraStudioState::kHeldDraftsKey);
    // An earlier version kept the value as a text.
    if (!stored) stored = settings.readText(OrraStudioState::kHeldDraftsKey);
    if (!stored) return value;
    try {
        nlohmann::json all = vantrel::json::parse(*stored, "held drafts", kDepth + 1);
        if (all.is_object()) value.all_ = std::move(all);
    } catch (const std::exception&) {
        // A damaged value keeps nothing.
    }
    return value;
}

bool HeldDraftsValue::write(SettingsStore& settings) const {
    return settings.writeData(OrraStudioState::kHeldDraftsKey, dumped(all_));
}

std::vector<std::string> HeldDraftsValue::entriesToTakeIn(const HeldDraftsPlace& place) const {
    std::vector<std::string> taken;
    // An earlier version's, under the path alone (no entry of this version is named so).
    for (const std::string& path : {place.package, place.openedAs})
        if (!path.empty() && all_.contains(path) && std::ranges::find(taken, path) == taken.end()) taken.push_back(path);
    const std::string own = place.key();
    for (const auto& [key, entry] : all_.items()) {
        if (key == own || !isPackageEntry(entry) || textOf(entry, kCreated) != place.created ||
            textOf(entry, kTitle) != place.title)
            continue;
        const std::string package = textOf(entry, kPackage);
        if (package != place.package && !holdsThePackage(package, place.created, place.title)) taken.push_back(key);
    }
    return taken;
}

HeldDraftsValue::Parts HeldDraftsValue::partsOf(const HeldDraftsPlace& place, const std::vector<std::string>& takenIn,
                                                const HeldChanges& changes) const {
    Parts parts;
    // The place's own entry first; what the others kept fills the cards it has nothing for.
    const auto takeIn = [&](const nlohmann::json& entry) {
        const bool ours = isPackageEntry(entry);
        for (auto& [key, fields] : listFromJSON(ours ? entry.value(kDrafts, nlohmann::json()) : entry))
            parts.writable.emplace(key, std::move(fields));
        if (ours)
            for (auto& [key, fields] : listFromJSON(entry.value(kReadOnlyDrafts, nlohmann::json())))
                parts.readOnly.emplace(key, std::move(fields));
    };
    if (const auto own = all_.find(place.key()); own != all_.end()) takeIn(*own);
    for (const std::string& key : takenIn)
        if (const auto entry = all_.find(key); entry != all_.end()) takeIn(*entry);
    for (const auto& [key, change] : changes) {
        HeldDrafts& part = change.readOnly ? parts.readOnly : parts.writable;
        if (change.fields) part[key] = *change.fields;
        else part.erase(key);
        if (change.takesOverReadOnly) parts.readOnly.erase(key);
    }
    return parts;
}

HeldView HeldDraftsValue::view(const HeldDraftsPlace& place, const std::vector<std::string>& takenIn,
                               const HeldChanges& changes) const {
    const Parts parts = partsOf(place, takenIn, changes);
    HeldView view;
    view.drafts = place.readOnly ? parts.readOnly : parts.writable;
    for (const auto& [key, fields] : place.readOnly ? parts.writable : parts.readOnly)
        if (view.drafts.emplace(key, fields).second && !place.readOnly) view.fromReadOnly.insert(key);
    return view;
}

void HeldDraftsValue::apply(const HeldDraftsPlace& place, const std::vector<std::string>& takenIn,
                            const HeldChanges& changes) {
    const Parts parts = partsOf(place, takenIn, changes);
    for (const std::string& key : takenIn) all_.erase(key);
    if (parts.writable.empty() && parts.readOnly.empty()) {
        all_.erase(place.key());
        return;
    }
    nlohmann::json entry = {{kPackage, place.package}, {kCreated, place.created}, {kTitle, place.title}};
    if (!parts.writable.empty()) entry[kDrafts] = listJSON(parts.writable);
    if (!parts.readOnly.empty()) entry[kReadOnlyDrafts] = listJSON(parts.readOnly);
    all_[place.key()] = std::move(entry);
}

} // namespace orra
