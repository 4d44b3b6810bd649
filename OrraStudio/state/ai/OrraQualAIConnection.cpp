#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"

#include "OrraStudio/keychain/OrraKeychainStore.hpp"

namespace orra {

std::optional<std::string> OrraKeychainStore::loadAPIKey() { return getText(kService, kAccount); }

OrraQualAIConnectionSettings OrraQualAIUserSettings::loadConnection(
    const SettingsStore& settings, const std::function<std::optional<std::string>()>& loadAPIKey) {
    OrraQualAIConnectionSettings connection;
    if (loadAPIKey)
        if (std::optional<std::string> key = loadAPIKey()) connection.apiKey = std::move(*key);
    connection.baseURL = settings.readText(kBaseURLKey).value_or(std::string(kDefaultBaseURL));
    connection.model = settings.readText(kModelKey).value_or(std::string(kDefaultModel));
    return connection;
}

} // namespace orra
