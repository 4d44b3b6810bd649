#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"

#include "VantrelCore/support/Text.hpp"

#include <libsecret/secret.h>

namespace orra {

namespace {

// Items are matched by their two attributes only, whatever schema name the
// tool that stored them recorded.
const SecretSchema* apiKeySchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.vantrel.orrastudio.v6.APIKey";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

} // namespace

std::optional<std::string> OrraKeychainStore::loadAPIKey() {
    const std::string service(kService);
    const std::string account(kAccount);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(apiKeySchema(), nullptr, &error, "service",
                                                            service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) {
        // The message may name the service's state but never the secret; it is not logged either way.
        g_error_free(error);
        if (value != nullptr) secret_value_unref(value);
        return std::nullopt;
    }
    if (value == nullptr) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> key;
    if (bytes != nullptr) {
        std::string text(bytes, length);
        if (vantrel::text::isValidUTF8(text)) key = std::move(text);
    }
    secret_value_unref(value);
    return key;
}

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
