#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"
#include "OrraStudio/state/ai/OrraQualAIError.hpp"
#include "OrraStudio/state/ai/OrraQualCloudAIService.hpp"

#include "VantrelCore/support/Text.hpp"
#include "project-model/ai/OrraQualLocalSuggestEngine.hpp"

#include <QNetworkAccessManager>
#include <QPointer>

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

namespace orra {

namespace {

constexpr int kMaximumLocalSuggestions = 3;

// Whole-string comparison ignoring letter case (and canonical spelling).
std::string caseKey(std::string_view name) { return vantrel::text::lowercased(vantrel::text::nfc(name)); }

} // namespace

void OrraStudioState::setQualAIProjectSettings(OrraQualAIProjectSettings settings) {
    setQualAIProjectSettingsStorage(settings);
    setDirty(true);
    persistQualAIDataIfNeeded();
}

std::vector<OrraQualAISuggestion> OrraStudioState::pendingSuggestions(const OrraQualResponseRef& response) const {
    std::vector<OrraQualAISuggestion> result;
    for (const auto& suggestion : qualAISuggestionsStorage_) {
        if (suggestion.status == OrraAISuggestionStatus::pending && suggestion.response == response) {
            result.push_back(suggestion);
        }
    }
    return result;
}

void OrraStudioState::suggestForResponse(const OrraQualResponseRef& response) {
    if (!qualAIProjectSettingsStorage_.assistEnabled) {
        setQualAIStatusMessage(std::string(OrraQualAIError::assistDisabled().what()), response);
        return;
    }
    std::string text = qualResponseText(response);
    if (text.empty()) return;
    setQualAIWorking(true);
    setQualAIStatusMessage("Generating suggestions…", response);

    // The engine: the cloud with a key when the project prefers it, else local.
    const std::vector<OrraQualCode> codes = qualWorkspaceStorage_.codes;
    const auto& keyLoader = services_.loadAIAPIKey;
    OrraQualAIConnectionSettings connection = OrraQualAIUserSettings::loadConnection(
        settings(), keyLoader ? keyLoader : std::function<std::optional<std::string>()>(&OrraKeychainStore::loadAPIKey));
    if (!vantrel::text::trimmedView(connection.apiKey).empty() &&
        qualAIProjectSettingsStorage_.preferCloudWhenAvailable) {
        if (!qualAINetworkAccess_) qualAINetworkAccess_ = new QNetworkAccessManager(this);
        QPointer<OrraStudioState> self(this);
        OrraQualCloudAIService::suggest(
            *static_cast<QNetworkAccessManager*>(qualAINetworkAccess_), text, codes, std::move(connection),
            [self, response, text](OrraQualCloudAIService::Outcome outcome) {
                if (!self) return; // the state went away while the request ran
                if (auto* draft = std::get_if<OrraQualAISuggestionDraft>(&outcome)) {
                    self->finishSuggestion(response, text, std::move(*draft), {});
                } else {
                    self->finishSuggestion(response, text, std::nullopt, std::get<std::string>(outcome));
                }
            });
        return;
    }
    if (auto draft = OrraQualLocalSuggestEngine::suggest(text, codes, kMaximumLocalSuggestions)) {
        finishSuggestion(response, text, std::move(draft), {});
    } else {
        finishSuggestion(response, text, std::nullopt, OrraQualAIError::invalidResponse().what());
    }
}

// A new pending suggestion stamped by the state's clock.
static OrraQualAISuggestion newSuggestion(const OrraQualResponseRef& response, const OrraQualAISuggestionDraft& draft,
                                          std::chrono::sys_seconds now) {
    OrraQualAISuggestion suggestion = OrraQualAISuggestion::make(response, draft);
    suggestion.createdAt = now;
    return suggestion;
}

void OrraStudioState::finishSuggestion(const OrraQualResponseRef& response, const std::string& responseText,
                                       std::optional<OrraQualAISuggestionDraft> draft, const std::string& failure) {
    if (draft) {
        const bool cloud = draft->source == OrraAISuggestionSource::cloud;
        upsertSuggestion(newSuggestion(response, *draft, nowSeconds()));
        setQualAIStatusMessage(cloud ? "Cloud suggestion ready for review." : "Local suggestion ready for review.",
                               response);
    } else if (auto local = OrraQualLocalSuggestEngine::suggest(responseText, qualWorkspaceStorage_.codes,
                                                                 kMaximumLocalSuggestions)) {
        upsertSuggestion(newSuggestion(response, *local, nowSeconds()));
        setQualAIStatusMessage("Cloud unavailable — local suggestion ready. (" + failure + ")", response);
    } else {
        setQualAIStatusMessage(failure, response);
    }
    setQualAIWorking(false);
}

void OrraStudioState::upsertSuggestion(OrraQualAISuggestion suggestion) {
    std::vector<OrraQualAISuggestion> suggestions = qualAISuggestionsStorage_;
    std::erase_if(suggestions, [&](const OrraQualAISuggestion& stored) {
        return stored.status == OrraAISuggestionStatus::pending && stored.response == suggestion.response;
    });
    suggestions.push_back(std::move(suggestion));
    setQualAISuggestionsStorage(std::move(suggestions));
    setDirty(true);
    persistQualAIDataIfNeeded();
}

void OrraStudioState::acceptSuggestion(const vantrel::UUID& id, bool addProposedCodes) {
    const auto stored = std::ranges::find(qualAISuggestionsStorage_, id, &OrraQualAISuggestion::id);
    if (stored == qualAISuggestionsStorage_.end()) return;
    const OrraQualAISuggestion suggestion = *stored;

    auto codeNamed = [this](std::string_view name) -> std::optional<vantrel::UUID> {
        const std::string key = caseKey(name);
        for (const auto& code : qualWorkspaceStorage_.codes) {
            if (caseKey(code.name) == key) return code.id;
        }
        return std::nullopt;
    };

    if (addProposedCodes) {
        for (const auto& proposed : suggestion.proposedCodeNames) {
            const std::string name = vantrel::text::trimmed(proposed);
            if (name.empty() || codeNamed(name)) continue;
            addCode(name, "");
        }
    }
    refreshQualDefaults();

    std::vector<vantrel::UUID> toApply = suggestion.suggestedCodeIDs;
    for (const auto& proposed : suggestion.proposedCodeNames) {
        const std::string name = vantrel::text::trimmed(proposed);
        if (name.empty()) continue;
        if (auto id = codeNamed(name)) toApply.push_back(*id);
    }
    std::set<vantrel::UUID> seen;
    for (const auto& codeID : toApply) {
        if (!seen.insert(codeID).second) continue;
        // An id whose code was deleted since the suggestion was made is not
        // applied: it would leave an application of no code.
        if (!code(codeID)) continue;
        if (!isCodeApplied(codeID, suggestion.response)) toggleCode(codeID, suggestion.response);
    }
    updateSuggestionStatus(id, OrraAISuggestionStatus::accepted);
    setQualAIStatusMessage("Accepted suggestion — codes applied by you.", suggestion.response);
}

void OrraStudioState::updateSuggestionStatus(const vantrel::UUID& id, OrraAISuggestionStatus status) {
    std::vector<OrraQualAISuggestion> suggestions = qualAISuggestionsStorage_;
    const auto found = std::ranges::find(suggestions, id, &OrraQualAISuggestion::id);
    if (found == suggestions.end()) return;
    found->status = status;
    setQualAISuggestionsStorage(std::move(suggestions));
    setDirty(true);
    persistQualAIDataIfNeeded();
}

} // namespace orra
