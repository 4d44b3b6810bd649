// The cards' drafts: stored at every road out, and what no button may store
// yet kept with its project.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

namespace orra {

namespace {

using Held = OrraStudioState::HeldDrafts;

// Every project's kept entry as the settings hold it, read from the settings
// file as it is now (a data value: no copy of an earlier read); a value an
// earlier version kept as a text is read as well. A damaged value keeps nothing.
nlohmann::json storedHeldDrafts(const SettingsStore& settings) {
    auto stored = settings.readData(OrraStudioState::kHeldDraftsKey);
    if (!stored) stored = settings.readText(OrraStudioState::kHeldDraftsKey);
    if (!stored) return nlohmann::json::object();
    try {
        nlohmann::json all = vantrel::json::parse(*stored, "held drafts", 5);
        if (all.is_object()) return all;
    } catch (const std::exception&) {
        // nothing kept
    }
    return nlohmann::json::object();
}

// A project's entry: one object per draft, with the editor, the record it
// was typed on and its fields.
nlohmann::json heldJSON(const Held& held) {
    nlohmann::json drafts = nlohmann::json::array();
    for (const auto& [key, fields] : held)
        drafts.push_back({{"editor", key.editor}, {"record", key.record}, {"fields", fields}});
    return drafts;
}

DraftEditors::Fields fieldsFromJSON(const nlohmann::json& fields) {
    DraftEditors::Fields kept;
    if (!fields.is_object()) return kept;
    for (const auto& [field, text] : fields.items())
        if (text.is_string()) kept[field] = text.get<std::string>();
    return kept;
}

Held heldFromJSON(const nlohmann::json& entry) {
    Held held;
    if (entry.is_array()) {
        for (const nlohmann::json& draft : entry) {
            if (!draft.is_object()) continue;
            const auto editor = draft.find("editor");
            const auto record = draft.find("record");
            const auto fields = draft.find("fields");
            if (editor == draft.end() || !editor->is_string() || fields == draft.end() || !fields->is_object()) continue;
            held[{editor->get<std::string>(),
                  record != draft.end() && record->is_string() ? record->get<std::string>() : std::string()}] =
                fieldsFromJSON(*fields);
        }
    } else if (entry.is_object()) {
        // An earlier version's entry: the fields by editor, each a card of its own.
        for (const auto& [editor, fields] : entry.items())
            if (fields.is_object()) held[{editor, std::string()}] = fieldsFromJSON(fields);
    }
    return held;
}

} // namespace

std::string OrraStudioState::heldDraftsName(const std::filesystem::path& url) {
    std::error_code error;
    std::filesystem::path followed = std::filesystem::canonical(url, error);
    if (error) followed = std::filesystem::weakly_canonical(url, error);
    return (error ? url : followed).string();
}

void OrraStudioState::storeDrafts() {
    drafts_.commitAll();
    keepHeldDrafts();
}

void OrraStudioState::keepHeldDrafts(OrraAreaWriter::Length length) {
    if (!projectURL_) return;
    const std::string& project = heldDraftsProject_;
    const Held& held = drafts_.held();
    const auto kept = heldDrafts_.find(project);
    const bool same = kept != heldDrafts_.end() ? kept->second == held : held.empty();
    if (same && !heldDraftsNotKept_.contains(project)) return;
    heldDrafts_[project] = held;
    // An earlier version kept the entry under the path the project was opened by.
    writeHeldDrafts(project, projectURL_->string(), length);
}

void OrraStudioState::writeHeldDrafts(const std::string& project, const std::string& formerName,
                                      OrraAreaWriter::Length length) {
    const std::uint64_t version = nextWriteVersion();
    heldDraftsAsked_[project] = version;
    // On the background writer, as the project's step is: the settings file is
    // synced to disk. Each write reads every project's entry as the file holds
    // it then, under the settings' hold, so another process's entries stay;
    // a quit runs it before the window goes.
    areaWriter_->enqueueTask(
        std::string(kHeldDraftsWriteKeyPrefix) + project,
        [this, settings = services_.settings, project, formerName, version,
         editors = heldJSON(heldDrafts_[project])]() -> std::function<void()> {
            bool written = false;
            {
                const auto hold = settings->holdValues();
                nlohmann::json all = storedHeldDrafts(*settings);
                if (formerName != project) all.erase(formerName);
                if (editors.empty()) all.erase(project);
                else all[project] = editors;
                written = settings->writeData(kHeldDraftsKey, all.dump());
            }
            return [this, project, version, written] {
                // An older write's outcome says nothing of the newest.
                if (heldDraftsAsked_[project] != version) return;
                if (written) {
                    heldDraftsNotKept_.erase(project);
                    return;
                }
                heldDraftsNotKept_.insert(project);
                setStatusMessage(std::string(kHeldDraftsNotKept));
            };
        },
        length);
}

OrraStudioState::HeldDrafts OrraStudioState::heldDraftsOf(const std::filesystem::path& url) {
    const std::string project = heldDraftsName(url);
    if (const auto kept = heldDrafts_.find(project); kept != heldDrafts_.end()) return kept->second;
    const nlohmann::json all = storedHeldDrafts(settings());
    auto entry = all.find(project);
    if (entry == all.end()) entry = all.find(url.string()); // kept by an earlier version under the path opened
    Held held = entry == all.end() ? Held{} : heldFromJSON(*entry);
    heldDrafts_[project] = held;
    return held;
}

std::string OrraStudioState::savedSentence() const {
    const std::vector<std::string> cards = drafts_.namesUnstored();
    std::string sentence = "Saved.";
    if (!cards.empty()) {
        std::vector<std::string_view> names(cards.begin(), cards.end());
        sentence = "Saved all but the unsaved changes in " + vantrel::text::joinedList(names) +
                   ", which cannot be stored yet: they stay on " + (cards.size() == 1 ? "its card." : "their cards.");
    }
    // The settings still hold what the cards held before, or nothing: said until a write lands.
    if (heldDraftsNotKept_.contains(heldDraftsProject_)) sentence += " " + std::string(kHeldDraftsNotKept);
    return sentence;
}

bool OrraStudioState::keepHeldDraftsAtQuit() {
    // Written to their end, as every write of the quit is; one that failed is tried once more.
    const auto writeAgain = [this] {
        for (const std::string& project : std::set(heldDraftsNotKept_))
            writeHeldDrafts(project, project, OrraAreaWriter::Length::bounded);
        landAreaWrites();
    };
    landAreaWrites();
    if (heldDraftsNotKept_.empty()) return true;
    writeAgain();
    if (heldDraftsNotKept_.empty()) return true;
    std::vector<std::string> cards;
    for (const std::string& project : heldDraftsNotKept_)
        for (const auto& [key, fields] : heldDrafts_[project])
            if (std::ranges::find(cards, key.editor) == cards.end()) cards.push_back(key.editor);
    std::vector<std::string_view> names(cards.begin(), cards.end());
    ChoiceRequest request;
    if (names.empty()) {
        // The cards were emptied: the settings still hold what they held before, shown again at the next start.
        request.message = "The unsaved changes erased from the cards are still kept for the next start.";
        request.detail = "The settings could not be written: the next start shows those changes on their cards "
                         "again. Try again to remove them, or quit anyway.";
        request.secondTitle = "Quit Anyway";
    } else {
        request.message = "The unsaved changes in " + vantrel::text::joinedList(names) +
                          " are not kept for the next start.";
        request.detail = "They cannot be stored in the project yet, and the settings could not be written: the next "
                         "start shows them no more. Try again to keep them, or discard them.";
        request.secondTitle = "Discard";
    }
    request.firstTitle = "Try Again";
    // Tried once more; a failure keeps the window, its sentence shown.
    return finishOrQuitWithout(WindowQuestion::heldDraftsNotKept, std::move(request), [&] {
        writeAgain();
        return heldDraftsNotKept_.empty();
    });
}

} // namespace orra
