#pragma once

// AI coding suggestions: what an engine proposes for one open-ended response,
// the stored suggestion the researcher later accepts or dismisses, and the
// project's AI switches. Decoding is strict: every key is required.

#include "project-model/qual/OrraQualResponseRef.hpp"

#include "VantrelCore/support/RecordFields.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

// The engine that made a suggestion.
enum class OrraAISuggestionSource {
    local,
    cloud,
};

// The researcher's decision on a suggestion.
enum class OrraAISuggestionStatus {
    pending,
    accepted,
    dismissed,
};

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraAISuggestionSource> {
    static constexpr EnumCase<orra::OrraAISuggestionSource> cases[] = {
        {orra::OrraAISuggestionSource::local, "local"},
        {orra::OrraAISuggestionSource::cloud, "cloud"},
    };
};

template <> struct vantrel::EnumTable<orra::OrraAISuggestionStatus> {
    static constexpr EnumCase<orra::OrraAISuggestionStatus> cases[] = {
        {orra::OrraAISuggestionStatus::pending, "pending"},
        {orra::OrraAISuggestionStatus::accepted, "accepted"},
        {orra::OrraAISuggestionStatus::dismissed, "dismissed"},
    };
};

namespace orra {

// An engine's answer for one response before it is bound to that response.
// It has no file form.
struct OrraQualAISuggestionDraft {
    std::vector<vantrel::UUID> suggestedCodeIDs; // best first
    std::vector<std::string> proposedCodeNames;  // new codes to create; empty from the local engine
    double confidence = 0;                       // a fraction
    std::string rationale;
    std::string semanticHint;
    OrraAISuggestionSource source = OrraAISuggestionSource::local;

    bool operator==(const OrraQualAISuggestionDraft&) const = default;
};

// A suggestion as the project keeps it.
struct OrraQualAISuggestion {
    vantrel::UUID id;
    OrraQualResponseRef response;
    std::vector<vantrel::UUID> suggestedCodeIDs;
    std::vector<std::string> proposedCodeNames;
    double confidence = 0;
    std::string rationale;
    std::string semanticHint;
    OrraAISuggestionSource source = OrraAISuggestionSource::local;
    OrraAISuggestionStatus status = OrraAISuggestionStatus::pending;
    std::chrono::sys_seconds createdAt{};

    // A new pending suggestion for the response: a fresh random id, the draft's
    // fields unchanged and the current time (whole seconds, as stored).
    static OrraQualAISuggestion make(const OrraQualResponseRef& response, const OrraQualAISuggestionDraft& draft);

    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualAISuggestion;
        return std::tuple{required("id", &R::id), required("response", &R::response),
                          required("suggestedCodeIDs", &R::suggestedCodeIDs),
                          required("proposedCodeNames", &R::proposedCodeNames), required("confidence", &R::confidence),
                          required("rationale", &R::rationale), required("semanticHint", &R::semanticHint),
                          required("source", &R::source), required("status", &R::status),
                          required("createdAt", &R::createdAt)};
    }

    // Throws vantrel::json::JSONDecodingError for a missing key, a value of
    // another JSON type, an unknown source or status, or a malformed UUID or date.
    static OrraQualAISuggestion fromJSON(const vantrel::json::Value& value);

    bool operator==(const OrraQualAISuggestion&) const = default;
};

// The project's choices for AI assistance.
struct OrraQualAIProjectSettings {
    bool assistEnabled = false;
    bool preferCloudWhenAvailable = false;

    bool operator==(const OrraQualAIProjectSettings&) const = default;

    // Both flags are required.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraQualAIProjectSettings;
        return std::tuple{required("assistEnabled", &R::assistEnabled),
                          required("preferCloudWhenAvailable", &R::preferCloudWhenAvailable)};
    }
    static OrraQualAIProjectSettings fromJSON(const vantrel::json::Value& value);
};

// One object with all ten keys; the confidence follows the non-finite rule.
nlohmann::json toJSON(const OrraQualAISuggestion& suggestion);

// The suggestions file: a JSON array in list order; one bad element fails all.
nlohmann::json toJSON(const std::vector<OrraQualAISuggestion>& suggestions);
std::vector<OrraQualAISuggestion> qualAISuggestionsFromJSON(const vantrel::json::Value& value);

nlohmann::json toJSON(const OrraQualAIProjectSettings& settings);

} // namespace orra
