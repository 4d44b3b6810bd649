// The cards' drafts: stored at every road out, and what no button may store
// yet kept with its project.

#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

namespace orra {

namespace {

using Held = std::map<std::string, DraftEditors::Fields>;

// Every project's kept entry as the settings hold it; a damaged value keeps nothing.
nlohmann::json storedHeldDrafts(const SettingsStore& settings) {
    const auto stored = settings.readText(OrraStudioState::kHeldDraftsKey);
    if (!stored) return nlohmann::json::object();
    try {
        nlohmann::json all = vantrel::json::parse(*stored, "held drafts", 4);
        if (all.is_object()) return all;
    } catch (const std::exception&) {
        // nothing kept
    }
    return nlohmann::json::object();
}

nlohmann::json heldJSON(const Held& held) {
    nlohmann::json editors = nlohmann::json::object();
    for (const auto& [editor, fields] : held) editors[editor] = fields;
    return editors;
}

Held heldFromJSON(const nlohmann::json& editors) {
    Held held;
    if (!editors.is_object()) return held;
    for (const auto& [editor, fields] : editors.items()) {
        if (!fields.is_object()) continue;
        DraftEditors::Fields kept;
        for (const auto& [field, text] : fields.items())
            if (text.is_string()) kept[field] = text.get<std::string>();
        held[editor] = std::move(kept);
    }
    return held;
}

} // namespace

void OrraStudioState::storeDrafts() {
    drafts_.commitAll();
    keepHeldDrafts();
}

void OrraStudioState::keepHeldDrafts() {
    if (!projectURL_) return;
    const std::string project = projectURL_->string();
    const Held& held = drafts_.held();
    const auto kept = heldDrafts_.find(project);
    if (kept != heldDrafts_.end() ? kept->second == held : held.empty()) return;
    heldDrafts_[project] = held;
    // On the background writer, as the project's step is: the settings file is
    // synced to disk. Each write reads every project's entry as it is then, and
    // a quit runs it before the window goes.
    areaWriter_->enqueueTask(
        std::string(kHeldDraftsWriteKeyPrefix) + project,
        [this, settings = services_.settings, project, editors = heldJSON(held)]() -> std::function<void()> {
            bool written = false;
            {
                const auto hold = settings->holdValues();
                nlohmann::json all = storedHeldDrafts(*settings);
                if (editors.empty()) all.erase(project);
                else all[project] = editors;
                written = settings->writeText(kHeldDraftsKey, all.dump());
            }
            if (written) return {};
            return [this] {
                setStatusMessage("Could not keep the unsaved changes that cannot be stored yet: the settings "
                                 "could not be written.");
            };
        });
}

std::map<std::string, DraftEditors::Fields> OrraStudioState::heldDraftsOf(const std::filesystem::path& url) {
    const std::string project = url.string();
    if (const auto kept = heldDrafts_.find(project); kept != heldDrafts_.end()) return kept->second;
    const nlohmann::json all = storedHeldDrafts(settings());
    const auto entry = all.find(project);
    Held held = entry == all.end() ? Held{} : heldFromJSON(*entry);
    heldDrafts_[project] = held;
    return held;
}

std::string OrraStudioState::savedSentence() const {
    const Held& held = drafts_.held();
    if (held.empty()) return "Saved.";
    std::vector<std::string_view> cards;
    for (const auto& [editor, fields] : held) cards.push_back(editor);
    return "Saved all but the unsaved changes in " + vantrel::text::joinedList(cards) + ", which cannot be stored yet: they stay on " +
           (held.size() == 1 ? "its card." : "their cards.");
}

} // namespace orra
