// Reading the API key from the Secret Service. These run only under
// run-with-keyring.sh (a private gnome-keyring in its own D-Bus session),
// which stores an item, sets ORRA_KEYRING_PHASE and runs them once per phase.

#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"

#include "project-model/settings/InMemorySettingsStore.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orra {
namespace secret_service_keychain_tests {

namespace {

TEST(SecretServiceKeychain, LoadsTheStoredKeyUnchangedOrNothing) {
    const char* phase = std::getenv("ORRA_KEYRING_PHASE");
    if (phase == nullptr) GTEST_SKIP() << "runs under run-with-keyring.sh (ctest SecretServiceKeychain)";

    const std::string which(phase);
    if (which == "stored") {
        const char* expected = std::getenv("ORRA_KEYRING_EXPECTED_KEY");
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(OrraKeychainStore::loadAPIKey(), std::optional<std::string>(expected));
        // The connection takes it as it is, untrimmed.
        InMemorySettingsStore settings;
        EXPECT_EQ(OrraQualAIUserSettings::loadConnection(settings, OrraKeychainStore::loadAPIKey).apiKey, expected);
    } else {
        ASSERT_EQ(which, "absent");
        EXPECT_EQ(OrraKeychainStore::loadAPIKey(), std::nullopt);
        InMemorySettingsStore settings;
        EXPECT_EQ(OrraQualAIUserSettings::loadConnection(settings, OrraKeychainStore::loadAPIKey).apiKey, "");
    }
}

} // namespace
}  // namespace secret_service_keychain_tests
} // namespace orra
