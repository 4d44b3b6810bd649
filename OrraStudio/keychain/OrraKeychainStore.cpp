#include "OrraStudio/keychain/OrraKeychainStore.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Text.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace orra::OrraKeychainStore {

namespace {

// Matches by the two attributes only (see the header).
const SecretSchema* itemSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.vantrel.orrastudio.Item";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePointer = std::unique_ptr<SecretValue, ValueUnref>;

[[noreturn]] void fail(std::string_view what, const ErrorPointer& error) {
    const int code = error ? error->code : 0;
    throw OrraV6ShellError::sidecarFailed(std::string(what) + " (" + std::to_string(code) + ")");
}

} // namespace

std::optional<std::string> get(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* rawError = nullptr;
    ValuePointer value(secret_password_lookup_binary_sync(itemSchema(), nullptr, &rawError, "service",
                                                          serviceText.c_str(), "account", accountText.c_str(),
                                                          nullptr));
    // The message may name the service's state but never the secret; it is not logged either way.
    const ErrorPointer error(rawError);
    if (error || !value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (bytes == nullptr) return std::nullopt;
    return std::string(bytes, length);
}

std::optional<std::string> getText(std::string_view service, std::string_view account) {
    std::optional<std::string> value = get(service, account);
    if (value && !vantrel::text::isValidUTF8(*value)) return std::nullopt;
    return value;
}

void set(std::string_view service, std::string_view account, std::string_view data) {
    const bool existed = get(service, account).has_value();
    const std::string serviceText(service);
    const std::string accountText(account);
    ValuePointer value(secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream"));
    // Stored without a schema, as secret-tool stores: a schema would add an
    // "xdg:schema" attribute, and the item would no longer replace one that
    // has only the two attributes.
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
        g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(serviceText.c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(accountText.c_str()));
    GError* rawError = nullptr;
    // The store replaces the item with the same attributes in the default
    // (login) collection, keeping one item per address.
    const gboolean stored = secret_service_store_sync(nullptr, nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                      accountText.c_str(), value.get(), nullptr, &rawError);
    const ErrorPointer error(rawError);
    if (stored && !error) return;
    fail(existed ? "Keychain update failed" : "Keychain write failed", error);
}

void remove(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* rawError = nullptr;
    // False without an error means there was nothing to delete.
    secret_password_clear_sync(itemSchema(), nullptr, &rawError, "service", serviceText.c_str(), "account",
                               accountText.c_str(), nullptr);
    const ErrorPointer error(rawError);
    if (error) fail("Keychain delete failed", error);
}

} // namespace orra::OrraKeychainStore
