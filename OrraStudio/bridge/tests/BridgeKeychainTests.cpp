// The bridge's keychain against a real Secret Service. These run only under
// run-bridge-keychain.sh (a private gnome-keyring in its own D-Bus session),
// which sets ORRA_KEYRING_PHASE to "reachable" or "unreachable".

#include "PageRequest.hpp"

#include "OrraStudio/bridge/OrraBridgeKeychain.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "testing/Waiting.hpp"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <tuple>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace bridge_keychain_tests {

namespace {

using namespace orra;

bool inPhase(const char* wanted) {
    const char* phase = std::getenv("ORRA_KEYRING_PHASE");
    return phase != nullptr && std::string(phase) == wanted;
}

// secret-tool's view of the store: the looked-up value, and how many items the address has.
std::string secretToolLookup(std::string_view service, std::string_view account) {
    QProcess tool;
    tool.start("secret-tool", {"lookup", "service", QString::fromUtf8(service.data(), service.size()), "account",
                               QString::fromUtf8(account.data(), account.size())});
    tool.waitForFinished(-1);
    return tool.readAllStandardOutput().toStdString();
}

void secretToolStore(std::string_view service, std::string_view account, const QByteArray& secret) {
    QProcess tool;
    tool.start("secret-tool", {"store", "--label=Orra Studio test item", "service",
                               QString::fromUtf8(service.data(), service.size()), "account",
                               QString::fromUtf8(account.data(), account.size())});
    tool.write(secret);
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(-1));
    ASSERT_EQ(tool.exitCode(), 0);
}

int secretToolItemCount(std::string_view service, std::string_view account) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("secret-tool", {"search", "--all", "service", QString::fromUtf8(service.data(), service.size()),
                               "account", QString::fromUtf8(account.data(), account.size())});
    tool.waitForFinished(-1);
    int count = 0;
    for (const QByteArray& line : tool.readAll().split('\n'))
        if (line.startsWith('[')) ++count;
    return count;
}

std::set<std::filesystem::path> filesUnder(const char* variable) {
    std::set<std::filesystem::path> files;
    const char* root = std::getenv(variable);
    std::error_code error;
    if (root == nullptr || !std::filesystem::exists(root, error)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) files.insert(entry.path());
    return files;
}

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST(BridgeKeychain, SetsReplacesReadsAndDeletesItems) {
    if (!inPhase("reachable")) GTEST_SKIP() << "runs under run-bridge-keychain.sh (ctest BridgeKeychain)";
    using namespace OrraBridgeKeychain;

    // An item written by another tool is replaced in place, not duplicated.
    secretToolStore(kSurveyService, kSurveyTokenAccount, "token-from-secret-tool");
    EXPECT_EQ(get(kSurveyService, kSurveyTokenAccount), "token-from-secret-tool");
    set(kSurveyService, kSurveyTokenAccount, "token-2");
    EXPECT_EQ(secretToolLookup(kSurveyService, kSurveyTokenAccount), "token-2");
    EXPECT_EQ(secretToolItemCount(kSurveyService, kSurveyTokenAccount), 1);

    // A new item, then a second set of it: one item, the last value.
    EXPECT_EQ(get(kAIService, kOpenAIKeyAccount), std::nullopt);
    set(kAIService, kOpenAIKeyAccount, "sk-first");
    set(kAIService, kOpenAIKeyAccount, "sk-s\xC3\xA9" "cond");
    EXPECT_EQ(getText(kAIService, kOpenAIKeyAccount), "sk-s\xC3\xA9" "cond");
    EXPECT_EQ(secretToolLookup(kAIService, kOpenAIKeyAccount), "sk-s\xC3\xA9" "cond");
    EXPECT_EQ(secretToolItemCount(kAIService, kOpenAIKeyAccount), 1);
    // Items are told apart by service and account.
    EXPECT_EQ(get(kAIService, kAnthropicKeyAccount), std::nullopt);
    EXPECT_EQ(get("com.vantrel.orra-studio.other", kOpenAIKeyAccount), std::nullopt);

    // Bytes that are not UTF-8 come back as bytes, but are no text.
    set(kAIService, kAIConfigAccount, std::string("\xFF\xFE{}", 4));
    EXPECT_EQ(get(kAIService, kAIConfigAccount), std::string("\xFF\xFE{}", 4));
    EXPECT_EQ(getText(kAIService, kAIConfigAccount), std::nullopt);

    remove(kAIService, kOpenAIKeyAccount);
    EXPECT_EQ(get(kAIService, kOpenAIKeyAccount), std::nullopt);
    EXPECT_EQ(secretToolItemCount(kAIService, kOpenAIKeyAccount), 0);
    // Deleting what is not there succeeds.
    EXPECT_NO_THROW(remove(kAIService, kOpenAIKeyAccount));
    EXPECT_NO_THROW(remove("com.vantrel.orra-studio.never", "written"));
    remove(kSurveyService, kSurveyTokenAccount);
    remove(kAIService, kAIConfigAccount);
}

TEST(BridgeKeychain, WithoutASecretServiceNothingIsWrittenAnywhere) {
    if (!inPhase("unreachable")) GTEST_SKIP() << "runs under run-bridge-keychain.sh (ctest BridgeKeychain)";
    using namespace OrraBridgeKeychain;
    const auto before = std::make_tuple(filesUnder("HOME"), filesUnder("XDG_DATA_HOME"), filesUnder("XDG_CONFIG_HOME"));

    EXPECT_EQ(get(kSurveyService, kSurveyTokenAccount), std::nullopt);
    const std::string written = failureOf([] { set(kAIService, kOpenAIKeyAccount, "sk-nowhere"); });
    EXPECT_TRUE(written.starts_with("Sidecar failed: Keychain write failed (")) << written;
    EXPECT_TRUE(written.ends_with(")")) << written;
    const std::string deleted = failureOf([] { remove(kSurveyService, kSurveyTokenAccount); });
    EXPECT_TRUE(deleted.starts_with("Sidecar failed: Keychain delete failed (")) << deleted;
    // Signing out of the survey cloud reports it.
    OrraDesktopBridgeRouter router{{}};
    std::optional<BridgeOutcome> logout;
    orra::testing::postToRouter(router, "survey_logout", "{}", {}, [&logout](BridgeOutcome answer) { logout = std::move(answer); });
    // Answered from the event loop: the keyring is asked off the window's thread.
    ASSERT_TRUE(orra::testing::waitUntil([&logout] { return logout.has_value(); }));
    EXPECT_FALSE(logout->ok);
    EXPECT_EQ(logout->message, deleted);

    // No plain-text fallback: the user's folders are as they were.
    EXPECT_EQ(std::make_tuple(filesUnder("HOME"), filesUnder("XDG_DATA_HOME"), filesUnder("XDG_CONFIG_HOME")), before);
}

} // namespace
} // namespace bridge_keychain_tests
