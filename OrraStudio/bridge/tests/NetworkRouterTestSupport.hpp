/*
 * Test fixture that points both AI provider hosts and the survey root at one stub server, then
 * builds a router over them. Setup and teardown both do nothing unless the keyring phase is
 * "reachable". run posts a command, waits for its single reply and returns it. value expects that
 * reply to succeed; message expects it to fail.
 */
#pragma once

// A router whose AI providers and survey cloud are one stub HTTP server, run
// only under run-bridge-keychain.sh (a private keyring), and a way to await
// one command's answer. The AI and survey items are cleared after each test.

#include "BridgeTestSupport.hpp"
#include "PageRequest.hpp"

#include "OrraStudio/bridge/OrraBridgeKeychain.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/tests/StubHTTPServer.hpp"
#include "testing/Waiting.hpp"

#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace orra::testing {

class NetworkRouterTest : public BridgeTest {
protected:
    void SetUp() override {
        // The skip comes before BridgeTest::SetUp, so TearDown checks the same phase and returns
        // early rather than tearing down state that was never set up.
        if (!inReachablePhase()) GTEST_SKIP() << "runs under run-bridge-keychain.sh (ctest BridgeKeychain)";
        BridgeTest::SetUp();
        // An empty path yields the server's root URL, so every AI request reaches the stub.
        const std::string host = server.url(QString()).toStdString();
        ::setenv("ORRA_OPENAI_API_HOST", host.c_str(), 1);
        ::setenv("ORRA_ANTHROPIC_API_HOST", host.c_str(), 1);
        OrraDesktopBridgeRouter::Services services;
        services.surveyServerRoot = QUrl(server.url(QStringLiteral("/root/")));
        // The host variables are set before the router is built, so anything it reads while being
        // constructed already sees the stub.
        router = std::make_unique<OrraDesktopBridgeRouter>(std::move(services));
    }
    void TearDown() override {
        if (!inReachablePhase()) return;
        // The router is destroyed before the variables and keychain items it may use are removed.
        router.reset();
        ::unsetenv("ORRA_OPENAI_API_HOST");
        ::unsetenv("ORRA_ANTHROPIC_API_HOST");
        for (std::string_view account : {OrraBridgeKeychain::kAIConfigAccount, OrraBridgeKeychain::kOpenAIKeyAccount,
                                         OrraBridgeKeychain::kAnthropicKeyAccount})
            OrraBridgeKeychain::remove(OrraBridgeKeychain::kAIService, account);
        OrraBridgeKeychain::remove(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount);
        BridgeTest::TearDown();
    }
    static bool inReachablePhase() {
        const char* phase = std::getenv("ORRA_KEYRING_PHASE");
        // Only the exact value "reachable" runs the tests; an unset variable or any other value
        // skips them.
        return phase != nullptr && std::string(phase) == "reachable";
    }

    // One command posted as the page posts it (PageRequest.hpp), its answer awaited.
    template <class... Values>
    BridgeOutcome run(const std::string& command, std::string_view args = "{}", const Values&... values) {
        std::optional<BridgeOutcome> outcome;
        // Replies are counted so that a second answer to one command fails the test.
        int replies = 0;
        postToRouter(*router, command, args, {nlohmann::json(values)...}, [&](BridgeOutcome answer) {
            ++replies;
            outcome = std::move(answer);
        });
        EXPECT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); })) << command;
        EXPECT_EQ(replies, 1) << command;
        // If no answer comes, the result is a rejected outcome rather than an exception, so
        // callers' checks fail plainly.
        return outcome.value_or(BridgeOutcome::rejected("(no answer)"));
    }
    template <class... Values>
    nlohmann::json value(const std::string& command, std::string_view args = "{}", const Values&... values) {
        const BridgeOutcome outcome = run(command, args, values...);
        EXPECT_TRUE(outcome.ok) << command << " " << args << ": " << outcome.message;
        return outcome.value;
    }
    template <class... Values>
    std::string message(const std::string& command, std::string_view args = "{}", const Values&... values) {
        const BridgeOutcome outcome = run(command, args, values...);
        EXPECT_FALSE(outcome.ok) << command << " " << args;
        return outcome.message;
    }

    StubHTTPServer server;
    std::unique_ptr<OrraDesktopBridgeRouter> router;
};

} // namespace orra::testing
