#include "OrraStudio/state/OrraStudioState.hpp"

#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"
#include "OrraStudio/state/ai/OrraQualAIError.hpp"
#include "OrraStudio/state/ai/OrraQualCloudAIService.hpp"

#include "VantrelCore/support/Text.hpp"
#include "project-model/ai/OrraQualLocalSuggestEngine.hpp"

#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include <QPointer>

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

namespace orra {

namespace {

constexpr int kMaximumLocalSuggestions = 3;

} // namespace

void OrraStudioState::setQualAIProjectSettings(OrraQualAIProjectSettings settings) {
    const OrraQualAIProjectSettings before = qualAIProjectSettingsStorage_;
    setQualAIProjectSettingsStorage(settings);
    // An answer may be sent, and sent to the cloud, only while its switch is
    // on: what was asked before it went off is not kept.
    if ((before.assistEnabled && !settings.assistEnabled) ||
        (before.preferCloudWhenAvailable && !settings.preferCloudWhenAvailable)) {
        endQualAIRequests();
    }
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

bool OrraStudioState::isCurrent(const QualAIRequest& request) const {
    return request.generation == qualAIRequestGeneration_ && request.project == projectURL_ &&
           qualAIProjectSettingsStorage_.assistEnabled && qualResponseText(request.response) == request.responseText;
}

void OrraStudioState::endQualAIRequests() {
    ++qualAIRequestGeneration_;
    if (!isQualAIWorking_) return;
    setQualAIWorking(false);
    setQualAIStatusMessage(std::nullopt);
}

void OrraStudioState::suggestForResponse(const OrraQualResponseRef& response) {
    if (!qualAIProjectSettingsStorage_.assistEnabled) {
        setQualAIStatusMessage(std::string(OrraQualAIError::assistDisabled().what()), response);
        return;
    }
    std::string text = qualResponseText(response);
    if (text.empty()) return;
    const QualAIRequest request{projectURL_, qualAIRequestGeneration_, response, std::move(text)};
    setQualAIWorking(true);
    setQualAIStatusMessage("Generating suggestions…", response);

    // The engine: the cloud with a key when the project prefers it, else
    // local. The key is read only when the cloud may be used, so that a
    // switched-off service raises no keyring prompt.
    if (qualAIProjectSettingsStorage_.preferCloudWhenAvailable) {
        const auto& keyLoader = services_.loadAIAPIKey;
        OrraQualAIConnectionSettings connection = OrraQualAIUserSettings::loadConnection(
            settings(),
            keyLoader ? keyLoader : std::function<std::optional<std::string>()>(&OrraKeychainStore::loadAPIKey));
        // The keyring may have kept the event loop turning while it answered.
        if (!isCurrent(request)) {
            finishSuggestion(request, std::nullopt, {});
            return;
        }
        if (!vantrel::text::trimmedView(connection.apiKey).empty()) {
            if (!qualAINetworkAccess_) qualAINetworkAccess_ = new OrraNetworkAccess(this);
            QPointer<OrraStudioState> self(this);
            OrraQualCloudAIService::suggest(
                *static_cast<OrraNetworkAccess*>(qualAINetworkAccess_), request.responseText,
                qualWorkspaceStorage_.codes, std::move(connection),
                [self, request](OrraQualCloudAIService::Outcome outcome) {
                    if (!self) return; // the state went away while the request ran
                    if (auto* draft = std::get_if<OrraQualAISuggestionDraft>(&outcome)) {
                        self->finishSuggestion(request, std::move(*draft), {});
                    } else {
                        self->finishSuggestion(request, std::nullopt, std::get<std::string>(outcome));
                    }
                });
            return;
        }
    }
    if (auto draft = OrraQualLocalSuggestEngine::suggest(request.responseText, qualWorkspaceStorage_.codes,
                                                         kMaximumLocalSuggestions)) {
        finishSuggestion(request, std::move(draft), {});
    } else {
        finishSuggestion(request, std::nullopt,
                         OrraQualLocalSuggestEngine::whyNoSuggestion(request.responseText, qualWorkspaceStorage_.codes));
    }
}

// A new pending suggestion stamped by the state's clock.
static OrraQualAISuggestion newSuggestion(const OrraQualResponseRef& response, const OrraQualAISuggestionDraft& draft,
                                          std::chrono::sys_seconds now) {
    OrraQualAISuggestion suggestion = OrraQualAISuggestion::make(response, draft);
    suggestion.createdAt = now;
    return suggestion;
}

void OrraStudioState::finishSuggestion(const QualAIRequest& request, std::optional<OrraQualAISuggestionDraft> draft,
                                       const std::string& failure) {
    const OrraQualResponseRef& response = request.response;
    if (!isCurrent(request)) {
        // Made for another project, under switches since turned off, or for
        // an answer that reads differently now: nothing of it is kept, and no
        // engine runs on that text against this codebook. A request of this
        // generation still ends its own wait.
        if (request.generation == qualAIRequestGeneration_) {
            if (qualAIStatusResponse_ == response) setQualAIStatusMessage(std::nullopt);
            setQualAIWorking(false);
        }
        return;
    }
    if (draft) {
        const bool cloud = draft->source == OrraAISuggestionSource::cloud;
        upsertSuggestion(newSuggestion(response, *draft, nowSeconds()));
        setQualAIStatusMessage(cloud ? "Cloud suggestion ready for review." : "Local suggestion ready for review.",
                               response);
    } else if (auto local = OrraQualLocalSuggestEngine::suggest(request.responseText, qualWorkspaceStorage_.codes,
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

    if (addProposedCodes) {
        for (const auto& proposed : suggestion.proposedCodeNames) {
            const std::string name = vantrel::text::trimmed(proposed);
            if (name.empty() || codeNamed(name)) continue;
            addCode(name, "");
        }
    }
    if (refreshQualDefaults()) persistQualWorkspaceIfNeeded();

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
