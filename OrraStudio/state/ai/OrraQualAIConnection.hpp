#pragma once

// Where cloud suggestions are sent: the API key from the Secret Service, the
// base URL and the model from the user settings. Read afresh for every
// suggestion; nothing in the application writes them.

#include "project-model/settings/SettingsStore.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orra {

struct OrraQualAIConnectionSettings {
    std::string apiKey;  // as stored; empty when there is none
    std::string baseURL; // without the operation path
    std::string model;

    bool operator==(const OrraQualAIConnectionSettings&) const = default;
};

namespace OrraKeychainStore {

// The keyring item with the attributes service "com.vantrel.orrastudio.v6"
// and account "ai-api-key" (as `secret-tool store … service com.vantrel.orrastudio.v6
// account ai-api-key` stores it), through OrraKeychainStore::getText. Absent
// when there is no such item, the service cannot be reached or refuses, or the
// secret is not valid UTF-8. Never trimmed, never logged, no fallback store.
std::optional<std::string> loadAPIKey();

inline constexpr std::string_view kService = "com.vantrel.orrastudio.v6";
inline constexpr std::string_view kAccount = "ai-api-key";

} // namespace OrraKeychainStore

namespace OrraQualAIUserSettings {

inline constexpr std::string_view kBaseURLKey = "orrastudio.v6.ai.baseURL";
inline constexpr std::string_view kModelKey = "orrastudio.v6.ai.model";
inline constexpr std::string_view kDefaultBaseURL = "https://api.openai.com/v1";
inline constexpr std::string_view kDefaultModel = "gpt-4o-mini";

// The key from loadAPIKey (empty when absent), the base URL and the model from
// the settings or their defaults. Stored texts are taken as they are: not
// trimmed, and an empty stored text stays empty.
OrraQualAIConnectionSettings loadConnection(const SettingsStore& settings,
                                            const std::function<std::optional<std::string>()>& loadAPIKey);

} // namespace OrraQualAIUserSettings

} // namespace orra
