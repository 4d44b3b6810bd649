/*
 * Binds an engine's draft to a response as a new pending suggestion, and converts suggestions,
 * suggestion lists and the project's AI settings to and from JSON. Each conversion goes through
 * the `jsonFields` table declared with its type, so key names and required keys are defined only
 * there.
 */
#include "project-model/ai/OrraQualAISuggestion.hpp"

#include "VantrelCore/support/RecordDOM.hpp"

namespace orra {

OrraQualAISuggestion OrraQualAISuggestion::make(const OrraQualResponseRef& response,
                                                const OrraQualAISuggestionDraft& draft) {
    // Two calls with the same draft differ in `id`, so they never compare equal.
    return OrraQualAISuggestion{
        .id = vantrel::UUID::random(),
        .response = response,
        .suggestedCodeIDs = draft.suggestedCodeIDs,
        .proposedCodeNames = draft.proposedCodeNames,
        .confidence = draft.confidence,
        .rationale = draft.rationale,
        .semanticHint = draft.semanticHint,
        .source = draft.source,
        .status = OrraAISuggestionStatus::pending,
        .createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()),
    };
}

nlohmann::json toJSON(const OrraQualAISuggestion& suggestion) { return vantrel::json::recordToDOM(suggestion); }

OrraQualAISuggestion OrraQualAISuggestion::fromJSON(const vantrel::json::Value& value) {
    // Decodes through `jsonFields`, so every listed key must be present.
    return vantrel::json::readRecord<OrraQualAISuggestion>(value);
}

nlohmann::json toJSON(const std::vector<OrraQualAISuggestion>& suggestions) {
    return vantrel::json::valueToDOM(suggestions);
}

std::vector<OrraQualAISuggestion> qualAISuggestionsFromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readValue<std::vector<OrraQualAISuggestion>>(value);
}

nlohmann::json toJSON(const OrraQualAIProjectSettings& settings) { return vantrel::json::recordToDOM(settings); }

OrraQualAIProjectSettings OrraQualAIProjectSettings::fromJSON(const vantrel::json::Value& value) {
    return vantrel::json::readRecord<OrraQualAIProjectSettings>(value);
}

} // namespace orra
