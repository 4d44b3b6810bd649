#include "project-model/ai/OrraQualAISuggestion.hpp"

#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/JSONDOM.hpp"

namespace orra {

namespace {

nlohmann::json uuidArray(const std::vector<vantrel::UUID>& ids) {
    nlohmann::json array = nlohmann::json::array();
    for (const vantrel::UUID& id : ids) array.push_back(id.text());
    return array;
}

std::vector<vantrel::UUID> uuidsFrom(const vantrel::json::Value& array) {
    array.requireArray();
    std::vector<vantrel::UUID> ids;
    const std::size_t count = array.size();
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(array.element(i).asUUID());
    return ids;
}

} // namespace

OrraQualAISuggestion OrraQualAISuggestion::make(const OrraQualResponseRef& response,
                                                const OrraQualAISuggestionDraft& draft) {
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

nlohmann::json toJSON(const OrraQualAISuggestion& suggestion) {
    nlohmann::json object = nlohmann::json::object();
    object["confidence"] = vantrel::json::numberToJSON(suggestion.confidence);
    object["createdAt"] = vantrel::ISODate::text(suggestion.createdAt);
    object["id"] = suggestion.id.text();
    object["proposedCodeNames"] = suggestion.proposedCodeNames;
    object["rationale"] = suggestion.rationale;
    object["response"] = toJSON(suggestion.response);
    object["semanticHint"] = suggestion.semanticHint;
    object["source"] = std::string(rawValue(suggestion.source));
    object["status"] = std::string(rawValue(suggestion.status));
    object["suggestedCodeIDs"] = uuidArray(suggestion.suggestedCodeIDs);
    return object;
}

OrraQualAISuggestion OrraQualAISuggestion::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    OrraQualAISuggestion suggestion;
    suggestion.id = value.requireUUID("id");
    suggestion.response = OrraQualResponseRef::fromJSON(value.require("response"));
    suggestion.suggestedCodeIDs = uuidsFrom(value.require("suggestedCodeIDs"));
    suggestion.proposedCodeNames = value.requireStrings("proposedCodeNames");
    suggestion.confidence = value.requireNumber("confidence");
    suggestion.rationale = value.requireString("rationale");
    suggestion.semanticHint = value.requireString("semanticHint");
    suggestion.source = value.requireEnum<OrraAISuggestionSource>("source");
    suggestion.status = value.requireEnum<OrraAISuggestionStatus>("status");
    suggestion.createdAt = value.requireDate("createdAt");
    return suggestion;
}

nlohmann::json toJSON(const std::vector<OrraQualAISuggestion>& suggestions) {
    nlohmann::json array = nlohmann::json::array();
    for (const OrraQualAISuggestion& suggestion : suggestions) array.push_back(toJSON(suggestion));
    return array;
}

std::vector<OrraQualAISuggestion> qualAISuggestionsFromJSON(const vantrel::json::Value& value) {
    value.requireArray();
    std::vector<OrraQualAISuggestion> suggestions;
    const std::size_t count = value.size();
    suggestions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) suggestions.push_back(OrraQualAISuggestion::fromJSON(value.element(i)));
    return suggestions;
}

nlohmann::json toJSON(const OrraQualAIProjectSettings& settings) {
    return nlohmann::json{{"assistEnabled", settings.assistEnabled},
                          {"preferCloudWhenAvailable", settings.preferCloudWhenAvailable}};
}

OrraQualAIProjectSettings OrraQualAIProjectSettings::fromJSON(const vantrel::json::Value& value) {
    value.requireObject();
    return OrraQualAIProjectSettings{
        .assistEnabled = value.requireBool("assistEnabled"),
        .preferCloudWhenAvailable = value.requireBool("preferCloudWhenAvailable"),
    };
}

} // namespace orra
