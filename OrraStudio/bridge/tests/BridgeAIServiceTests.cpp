// The AI provider bridge: its request rules, its reply extractors, and (under
// run-bridge-keychain.sh) the connection kept in the keyring and the requests
// sent to a stub provider.

#include "NetworkRouterTestSupport.hpp"

#include "OrraStudio/bridge/OrraAIBridgeService.hpp"
#include "OrraStudio/tests/ForeignListener.hpp"
#include "OrraStudio/tests/SecretEchoes.hpp"

#include "pellix/protocol/GenerationPrompt.hpp"

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QNetworkInterface>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bridge_ai_service_tests {

namespace {

using namespace orra;
using nlohmann::json;

TEST(BridgeAI, MaxTokensTakeTheIntegerPartWithinBounds) {
    // As the page's request carries them.
    const std::pair<std::string_view, int> cases[] = {
        {R"({"max_tokens": 50})", 120},   {R"({"max_tokens": 5000})", 2000}, {R"({"max_tokens": 750.9})", 750},
        {R"({"max_tokens": "x"})", 700},  {R"({})", 700},                    {R"({"max_tokens": 120})", 120},
        {R"({"max_tokens": -3})", 120},   {R"({"max_tokens": 1e300})", 2000},
        {R"({"max_tokens": 18446744073709551615})", 2000}, {R"({"max_tokens": null})", 700},
    };
    for (const auto& [request, tokens] : cases)
        EXPECT_EQ(OrraAIBridgeService::maxTokens(orra::testing::pageRequest("ai_generate", request).args), tokens) << request;
}

TEST(BridgeAI, ExtractorsJoinTheTrimmedTextPieces) {
    const std::pair<const char*, std::optional<std::string>> openAI[] = {
        {R"({"output_text":"  done \n"})", "done"},
        {R"({"output_text":"  ","output":[{"content":[{"text":" a "},{"text":7},{"text":""}]},5,{"content":[{"text":"b"}]}]})",
         "a\n\nb"},
        {R"({"output":[{"content":"no"},{"content":[{"type":"x"}]}]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& [reply, text] : openAI) EXPECT_EQ(OrraAIBridgeService::extractOpenAIText(json::parse(reply)), text) << reply;

    const std::pair<const char*, std::optional<std::string>> anthropic[] = {
        {R"({"content":[{"type":"text","text":" one "},{"type":"tool_use","text":"no"},{"type":"text","text":"two"}]})",
         "one\n\ntwo"},
        {R"({"content":[{"type":"text","text":"  "},{"text":"untyped"}]})", std::nullopt},
        {R"({"content":{"type":"text","text":"not an array"}})", std::nullopt},
    };
    for (const auto& [reply, text] : anthropic)
        EXPECT_EQ(OrraAIBridgeService::extractAnthropicText(json::parse(reply)), text) << reply;
}

// The connection and the cloud requests, against the private keyring and a
// stub provider. Pellix is absent from the test's resources.
using BridgeAIKeyring = orra::testing::NetworkRouterTest;

const json kApplePellixMissing = {{"connected", false}, {"available", false}, {"provider", "apple"},
                                  {"model", "Apple Intelligence"}, {"reason", "The pellix helper was not found. The build puts it as \"apple/pellix\" in the resources folder, \"../share/orra-studio\" from the program's folder; build Orra Studio again."},
                                  {"requires_key", false}};

TEST_F(BridgeAIKeyring, SavesClearsAndReportsTheConnection) {
    EXPECT_EQ(value("ai_status"), kApplePellixMissing);

    // Provider spellings and default models.
    EXPECT_EQ(value("ai_save_connection", R"({"provider": " Apple Intelligence ", "apiKey": "ignored"})"),
              kApplePellixMissing);
    EXPECT_EQ(OrraBridgeKeychain::get(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kAIConfigAccount),
              R"({"provider":"apple","model":"Apple Intelligence"})");
    EXPECT_EQ(OrraBridgeKeychain::get(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kOpenAIKeyAccount), std::nullopt);

    const json openAI = value("ai_save_connection", R"({"provider": "OpenAI", "api_key": "  sk-1 \n", "model": "  "})");
    EXPECT_EQ(openAI, (json{{"connected", true}, {"available", true}, {"provider", "openai"}, {"model", "gpt-5-mini"},
                            {"reason", nullptr}, {"requires_key", true}}));
    EXPECT_EQ(OrraBridgeKeychain::get(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kOpenAIKeyAccount), "sk-1");
    EXPECT_EQ(value("ai_save_connection", R"({"provider": "anthropic", "apiKey": "ak"})")["model"],
              "claude-sonnet-4-20250514");
    EXPECT_EQ(value("ai_save_connection", R"({"provider": "openai", "apiKey": "k", "model": " gpt-x "})")["model"],
              "gpt-x");

    // Refusals store nothing.
    EXPECT_EQ(message("ai_save_connection", R"({"provider": "anthropic", "apiKey": " \t"})"),
              "Sidecar failed: API key is required.");
    EXPECT_EQ(message("ai_save_connection", R"({"provider": " Gemini", "apiKey": "k"})"),
              "Sidecar failed: Unsupported AI provider:  Gemini");
    EXPECT_EQ(value("ai_status")["model"], "gpt-x");

    // A record whose key is gone, or not UTF-8.
    OrraBridgeKeychain::set(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kOpenAIKeyAccount, "\xFF\xFE");
    const json missingKey = value("ai_status");
    EXPECT_EQ(missingKey["connected"], false);
    EXPECT_EQ(missingKey["reason"], "Provider key is not saved.");
    EXPECT_EQ(message("ai_generate", R"({"prompt": "hi"})"), "Sidecar failed: ai_not_connected");

    // A stored provider this version does not know.
    OrraBridgeKeychain::set(OrraBridgeKeychain::kAIService, OrraBridgeKeychain::kAIConfigAccount,
                            R"({"provider":"mistral","model":"m"})");
    EXPECT_EQ(value("ai_status")["reason"], "Provider key is not saved.");
    EXPECT_EQ(message("ai_generate"), "Sidecar failed: Unsupported AI provider: mistral");

    EXPECT_EQ(value("ai_clear_connection"), kApplePellixMissing);
    for (std::string_view account : {OrraBridgeKeychain::kAIConfigAccount, OrraBridgeKeychain::kOpenAIKeyAccount,
                                     OrraBridgeKeychain::kAnthropicKeyAccount})
        EXPECT_EQ(OrraBridgeKeychain::get(OrraBridgeKeychain::kAIService, account), std::nullopt) << account;
    EXPECT_EQ(message("ai_generate"), "The pellix helper was not found. The build puts it as \"apple/pellix\" in the resources folder, \"../share/orra-studio\" from the program's folder; build Orra Studio again.");
}

TEST_F(BridgeAIKeyring, CloudRequestsCarryTheProvidersPathsHeadersAndBodies) {
    value("ai_save_connection", R"({"provider": "openai", "apiKey": "sk-open", "model": "gpt-t"})");
    server.enqueueJSON(200, R"({"output":[{"content":[{"text":" Drafted. "}]}]})");
    EXPECT_EQ(value("ai_generate",
                    R"({"request": {"task": " Summarise ", "prompt": "p", "context": " c ", "max_tokens": 750.9}})"),
              (json{{"provider", "openai"}, {"model", "gpt-t"}, {"text", "Drafted."}}));
    const std::string instructions(pellix::kGenerationInstructions);
    {
        const auto& request = server.requests().back();
        EXPECT_EQ(request.path, "/v1/responses");
        EXPECT_EQ(request.header("Authorization"), "Bearer sk-open");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        const nlohmann::ordered_json expected{
            {"model", "gpt-t"},
            {"store", false},
            {"max_output_tokens", 750},
            {"input", {{{"role", "developer"}, {"content", instructions}},
                       {{"role", "user"}, {"content", "Task:\nSummarise\n\nUser request:\np\n\nVantrel workspace context:\nc"}}}}};
        EXPECT_EQ(request.body.toStdString(), expected.dump());
    }

    // A failure status: the service, its address, the status and the first 400 characters of the JSON
    // error message's text, without its controls.
    const std::string at = " at 127.0.0.1:" + std::to_string(server.port());
    const std::string body = std::string(1000, 'e') + std::string(1000, 'f');
    server.enqueue({401, {}, QByteArray::fromStdString(nlohmann::json{{"error", {{"message", "\x1b[1m" + body}}}}.dump())});
    EXPECT_EQ(message("ai_generate", R"({"prompt": "p"})"),
              "Sidecar failed: The OpenAI service" + at + " answered with an error (HTTP 401). It said: " + body.substr(0, 400));
    server.enqueue({401, {}, QByteArray::fromStdString(body)});
    EXPECT_EQ(message("ai_generate", R"({"prompt": "p"})"),
              "Sidecar failed: The OpenAI service" + at + " answered with an error (HTTP 401).");
    server.enqueueJSON(200, R"({"output_text":"  "})");
    EXPECT_EQ(message("ai_generate"),
              "Sidecar failed: The OpenAI service" + at + " answered, but the OpenAI response did not include text.");
    for (const char* reply : {R"({"output_text":)", "invalid", ""}) {
        server.enqueueJSON(200, reply);
        EXPECT_EQ(message("ai_generate"), "Sidecar failed: The OpenAI service" + at + " answered with something other than JSON.");
    }

    value("ai_save_connection", R"({"provider": "anthropic", "apiKey": "ak-1"})");
    server.enqueueJSON(200, R"({"content":[{"type":"text","text":"Yes."}]})");
    EXPECT_EQ(value("ai_generate", R"({"prompt": "q", "max_tokens": 50})")["text"], "Yes.");
    {
        const auto& request = server.requests().back();
        EXPECT_EQ(request.path, "/v1/messages");
        EXPECT_EQ(request.header("x-api-key"), "ak-1");
        EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
        const nlohmann::ordered_json expected{
            {"model", "claude-sonnet-4-20250514"},
            {"max_tokens", 120},
            {"system", instructions},
            {"messages", {{{"role", "user"}, {"content", "Task:\ngenerate\n\nUser request:\nq"}}}}};
        EXPECT_EQ(request.body.toStdString(), expected.dump());
    }
    server.enqueue({500, {{"Content-Type", "text/html"}}, "<html>down</html>"});
    EXPECT_EQ(message("ai_generate", R"({"max_tokens": 5000})"),
              "Sidecar failed: The Anthropic service" + at + " answered with an error (HTTP 500).");
    EXPECT_TRUE(server.requests().back().body.contains(R"("max_tokens":2000)"));
}

// A provider (or a proxy before it) that quotes the key back in its error,
// in any form: the sentence shows none of it, whether the key went as a
// bearer (OpenAI) or in "x-api-key" (Anthropic). A reply too large to read is
// said with the service and its address.
TEST_F(BridgeAIKeyring, AReplyQuotingTheKeyShowsNoneOfIt) {
    namespace Echoes = orra::testing::secret_echoes;
    const std::string at = " at 127.0.0.1:" + std::to_string(server.port());
    for (const auto& [provider, service] : {std::pair<const char*, std::string>{"openai", "Sidecar failed: The OpenAI service"},
                                            {"anthropic", "Sidecar failed: The Anthropic service"}}) {
        value("ai_save_connection", R"({"provider": $1, "apiKey": $2})", provider, Echoes::kSecret);
        for (const Echoes::Echo& echo : Echoes::echoes()) {
            SCOPED_TRACE(std::string(provider) + ": " + echo.name);
            server.enqueueJSON(401, QByteArray::fromStdString(echo.body));
            const std::string failure = message("ai_generate", R"({"prompt": "p"})");
            EXPECT_EQ(failure, service + at + " answered with an error (HTTP 401). It said: " + echo.said);
            EXPECT_EQ(Echoes::leakIn(failure), "");
        }
        server.enqueueJSON(200, QByteArray(20 * 1024 * 1024, ' ').prepend("{\"output_text\":\"x\""));
        EXPECT_EQ(message("ai_generate", R"({"prompt": "p"})"),
                  service + at + " sent a reply of more than 16 MB, more than this program reads; it was not read.");
    }
}

// A reply that succeeds reaches the page clean: the generated text keeps its
// paragraphs but no escape code, bell, direction override or line separator,
// and no piece of the key; a reply with no text left names the service and
// its address.
TEST_F(BridgeAIKeyring, ASuccessfulReplyReachesThePageClean) {
    namespace Echoes = orra::testing::secret_echoes;
    const std::string at = " at 127.0.0.1:" + std::to_string(server.port());
    struct Case {
        const char* name;
        std::string text;      // what the provider sends as its text
        std::string generated; // what the page gets, or empty: the sentence
    };
    const std::vector<Case> cases = {
        {"escape codes and a bell", "\x1b[31mRed\x1b[0m alert\x07", "Red alert"},
        {"a right-to-left override", "Open \u202Etxt.exe", "Open txt.exe"},
        {"line and paragraph separators", "One\u2028two\u2029\r\nthree", "One\ntwo\n\nthree"},
        {"the request's own key", "Your key is " + Echoes::kSecret + ".", "Your key is [hidden]."},
        {"nothing but controls", "\x1b[0m\x07\u202E", ""},
    };
    for (const auto& [provider, service] : {std::pair<const char*, std::string>{"openai", "OpenAI"}, {"anthropic", "Anthropic"}}) {
        value("ai_save_connection", R"({"provider": $1, "apiKey": $2})", provider, Echoes::kSecret);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(provider) + ": " + c.name);
            const json reply = std::string(provider) == "openai"
                                   ? json{{"output_text", c.text}}
                                   : json{{"content", json::array({json{{"type", "text"}, {"text", c.text}}})}};
            server.enqueueJSON(200, QByteArray::fromStdString(reply.dump()));
            if (c.generated.empty()) {
                EXPECT_EQ(message("ai_generate", R"({"prompt": "p"})"),
                          "Sidecar failed: The " + service + " service" + at + " answered, but the " + service +
                              " response did not include text.");
                continue;
            }
            const std::string text = value("ai_generate", R"({"prompt": "p"})")["text"];
            EXPECT_EQ(text, c.generated);
            EXPECT_EQ(Echoes::leakIn(text), "");
        }
        server.enqueueJSON(200, std::string(provider) == "openai" ? R"({"output":[]})" : R"({"content":[]})");
        EXPECT_EQ(message("ai_generate", R"({"prompt": "p"})"),
                  "Sidecar failed: The " + service + " service" + at + " answered, but the " + service +
                      " response did not include text.");
    }
}

// A key, a prompt or the survey cloud's token goes over plain http to this
// computer only to a program of the user's own: another account's listener,
// however it is bound, whichever name of this computer the host gives, and
// whether it listened before the request or starts listening at the moment
// the application connects, is refused with a sentence naming the port and
// is sent nothing. (The survey cloud's requests go through the same client
// as the providers', so they share the table.)
TEST_F(BridgeAIKeyring, NoKeyPromptOrTokenGoesToAnotherAccountsProgram) {
    using orra::testing::ForeignListener;
    if (!orra::testing::AnotherAccount::switches()) GTEST_SKIP() << "needs a second account (the tests run as root)";
    struct Case {
        const char* bound;
        const char* host;
    };
    const std::vector<Case> cases{{"127.0.0.1", "127.0.0.1"}, {"0.0.0.0", "localhost"}, {"::", "127.0.0.1"}, {"::1", "[::1]"}};
    struct Command {
        const char* provider; // the AI connection saved first, if any
        const char* name;
        const char* args;
    };
    const std::vector<Command> commands{
        {"openai", "ai_generate", R"({"prompt": "what participant 7 said"})"},
        {"anthropic", "ai_generate", R"({"prompt": "what participant 7 said"})"},
        {nullptr, "survey_status", "{}"},
        {nullptr, "survey_list", "{}"},
        {nullptr, "survey_responses", R"({"surveyId": 3})"},
    };
    OrraBridgeKeychain::set(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount, "tok-private");
    for (const Case& c : cases) {
        for (const ForeignListener::Start start : ForeignListener::kStarts) {
            for (const Command& command : commands) {
                SCOPED_TRACE(std::string(c.bound) + " asked as " + c.host + ", " + ForeignListener::name(start) + ": " +
                             command.name + " " + (command.provider ? command.provider : ""));
                ForeignListener theirs(c.bound, start);
                ASSERT_NE(theirs.port(), 0);
                const std::string port = std::to_string(theirs.port());
                const std::string host = std::string("http://") + c.host + ":" + port;
                ::setenv("ORRA_OPENAI_API_HOST", host.c_str(), 1);
                ::setenv("ORRA_ANTHROPIC_API_HOST", host.c_str(), 1);
                OrraDesktopBridgeRouter::Services services;
                services.surveyServerRoot = QUrl(QString::fromStdString(host + "/root/"));
                router = std::make_unique<OrraDesktopBridgeRouter>(std::move(services));
                if (command.provider)
                    value("ai_save_connection", R"({"provider": $1, "apiKey": "sk-private"})", command.provider);
                EXPECT_EQ(message(command.name, command.args),
                          "Sidecar failed: Another account's program is listening on port " + port +
                              " of this computer, so nothing was sent to it.");
                if (start == ForeignListener::Start::before) {
                    EXPECT_FALSE(theirs.connected());
                } else {
                    EXPECT_TRUE(theirs.listening()) << "the request never came to connect";
                }
                EXPECT_EQ(theirs.bytesReceived(), 0u);
            }
        }
    }
}

// An address the rule refuses (plain http to anything but a loopback
// spelling: this computer's host name or network address, 0.0.0.0, the
// rooted "localhost.", another computer) is refused with the coding screen's
// sentence, and neither it nor the provider's public host gets anything. The
// stub listens on 127.0.0.1, where 0.0.0.0 and this computer's own names
// would reach it.
TEST_F(BridgeAIKeyring, AnAddressTheRuleRefusesIsRefusedNeverReplaced) {
    const QString port = QString::number(server.port());
    std::vector<QString> hosts{QStringLiteral("0.0.0.0"), QStringLiteral("localhost."), QStringLiteral("192.0.2.7"),
                               QHostInfo::localHostName().toLower()};
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            hosts.push_back(address.toString());
            break;
        }
    }
    for (const QString& host : hosts) {
        for (const char* provider : {"openai", "anthropic"}) {
            const std::string address = ("http://" + host + ":" + port).toStdString();
            SCOPED_TRACE(address + " " + provider);
            const std::string withUser = "http://reader:secret@" + host.toStdString() + ":" + port.toStdString();
            ::setenv("ORRA_OPENAI_API_HOST", withUser.c_str(), 1);
            ::setenv("ORRA_ANTHROPIC_API_HOST", withUser.c_str(), 1);
            router = std::make_unique<OrraDesktopBridgeRouter>(OrraDesktopBridgeRouter::Services{});
            value("ai_save_connection", R"({"provider": $1, "apiKey": "sk-private"})", provider);
            EXPECT_EQ(message("ai_generate", R"({"prompt": "what participant 7 said"})"),
                      "AI base URL must use HTTPS unless it points to this computer: " + address);
        }
    }
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(BridgeAIKeyring, OnDeviceGenerationGoesThroughTheRealPellix) {
    useBuiltPellix();
    const json unavailable{{"connected", false}, {"available", false}, {"provider", "apple"},
                           {"model", "Apple Intelligence"}, {"reason", "deviceNotEligible"}, {"requires_key", false}};
    EXPECT_EQ(value("ai_status"), unavailable);
    EXPECT_EQ(value("ai_save_connection", R"({"provider": "apple_intelligence"})"), unavailable);
    EXPECT_EQ(message("ai_generate", R"({"prompt": "Summarise", "max_tokens": 5000})"),
              "Sidecar failed: Apple Intelligence unavailable: deviceNotEligible");
    EXPECT_EQ(server.requests().size(), 0u);
}

} // namespace
} // namespace bridge_ai_service_tests
