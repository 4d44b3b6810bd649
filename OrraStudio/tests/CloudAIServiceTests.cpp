// The cloud suggestion service against a local stub server: the exact request
// it sends, how each kind of reply becomes a draft or a sentence, and the
// addresses it refuses before anything is sent.

#include "OrraStudio/tests/SecretEchoes.hpp"
#include "OrraStudio/tests/StubHTTPServer.hpp"

#include "OrraStudio/network/NetworkFailure.hpp"
#include "OrraStudio/network/ServiceText.hpp"
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "OrraStudio/state/ai/OrraQualCloudAIService.hpp"

#include "project-model/settings/InMemorySettingsStore.hpp"
#include "testing/RefusingPort.hpp"
#include "testing/Waiting.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTest>

#include <nlohmann/json.hpp>

#include "VantrelCore/support/Text.hpp"

#include <memory>
#include <random>
#include <optional>
#include <string>
#include <vector>

namespace orra {
namespace cloud_ai_service_tests {

namespace {

using testing::StubHTTPServer;
namespace Service = OrraQualCloudAIService;

const std::string kSystemMessage =
    "You assist qualitative researchers. Suggest codes ONLY from the provided codebook, or propose new code names if "
    "nothing fits.\nReturn strict JSON: "
    "{\"codeNames\":[],\"proposedCodes\":[],\"confidence\":0.0,\"rationale\":\"\",\"semanticHint\":\"\"}\n"
    "confidence is 0-1. Do not auto-claim certainty. Remind the researcher to verify.";

const vantrel::UUID kWorkload = *vantrel::UUID::fromText("11111111-1111-4111-8111-111111111111");
const vantrel::UUID kWorkloadLower = *vantrel::UUID::fromText("22222222-2222-4222-8222-222222222222");
const vantrel::UUID kTeamSupport = *vantrel::UUID::fromText("33333333-3333-4333-8333-333333333333");
const vantrel::UUID kEquipe = *vantrel::UUID::fromText("44444444-4444-4444-8444-444444444444");

// Two names equal after lower-casing (the first keeps the index entry), a
// definition with quotes, one with a line break, and a non-ASCII name.
std::vector<OrraQualCode> codebook() {
    return {
        {kWorkload, "Workload", "Hours, \"pressure\" and deadlines", {}},
        {kWorkloadLower, "workload", "", {}},
        {kTeamSupport, "Team support", "Help from\ncolleagues", {}},
        {kEquipe, "ÉQUIPE", "Équipe / team", {}},
    };
}

// The codebook payload of codebook(), made by
//   python3 -c 'import json; print(json.dumps([{"name":"Workload","definition":"Hours, \"pressure\" and deadlines"},
//     {"name":"workload","definition":""},{"name":"Team support","definition":"Help from\ncolleagues"},
//     {"name":"ÉQUIPE","definition":"Équipe / team"}], separators=(",",":"), ensure_ascii=False))'
const std::string kCodebookPayload =
    R"([{"name":"Workload","definition":"Hours, \"pressure\" and deadlines"},{"name":"workload","definition":""},)"
    R"({"name":"Team support","definition":"Help from\ncolleagues"},{"name":"ÉQUIPE","definition":"Équipe / team"}])";

// A chat-completions reply whose first choice carries the content text.
QByteArray replyWithContent(const std::string& content) {
    const nlohmann::json reply = {
        {"id", "chatcmpl-1"},
        {"choices", nlohmann::json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}})},
    };
    return QByteArray::fromStdString(reply.dump());
}

const std::string kValidContent =
    R"({"codeNames":["WORKLOAD","team support"," Team support","Missing","workload","équipe"],)"
    R"("proposedCodes":[" New idea ","new idea",""],"confidence":1.7,"rationale":"Mentions hours.",)"
    R"("semanticHint":"Check the deadlines.","extra":true})";

class CloudAIServiceTest : public ::testing::Test {
protected:
    CloudAIServiceTest() {
        if (QCoreApplication::instance() == nullptr) application_ = std::make_unique<QCoreApplication>(argc_, argv_);
        manager_ = std::make_unique<OrraNetworkAccess>();
        stub_ = std::make_unique<StubHTTPServer>();
    }
    ~CloudAIServiceTest() override {
        stub_.reset();
        manager_.reset();
        QCoreApplication::processEvents();
    }

    OrraQualAIConnectionSettings settingsFor(const QString& baseURL) const {
        return {" \tsk-test-123\n ", baseURL.toStdString(), "gpt-test"};
    }

    // Runs one suggestion to its end and checks that the callback came once,
    // after suggest had returned.
    Service::Outcome suggestAndWait(const std::string& text, const std::vector<OrraQualCode>& codes,
                                    const OrraQualAIConnectionSettings& settings) {
        int calls = 0;
        std::optional<Service::Outcome> outcome;
        Service::suggest(*manager_, text, codes, settings, [&](Service::Outcome result) {
            ++calls;
            outcome = std::move(result);
        });
        EXPECT_EQ(calls, 0) << "the outcome was reported inside suggest";
        EXPECT_TRUE(orra::testing::waitUntil([&] { return calls > 0; }));
        // Once the reply is gone, nothing can report a second time.
        EXPECT_TRUE(orra::testing::waitUntil([&] { return manager_->findChildren<QNetworkReply*>().isEmpty(); }));
        EXPECT_EQ(calls, 1);
        return outcome.value_or(Service::Outcome(std::string("<no outcome>")));
    }

    static std::string failureText(const Service::Outcome& outcome) {
        if (const auto* text = std::get_if<std::string>(&outcome)) return *text;
        return "<a draft>";
    }

    std::unique_ptr<StubHTTPServer> stub_;
    std::unique_ptr<OrraNetworkAccess> manager_;

private:
    int argc_ = 1;
    char name_[6] = "tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

TEST_F(CloudAIServiceTest, SendsTheExactRequestWhateverSlashesEndTheBaseURL) {
    const std::string text = "  Too many deadlines.\nNo help at all. ";
    for (const QString& path : {QStringLiteral("/v1"), QStringLiteral("/v1/"), QStringLiteral("/v1//")}) {
        SCOPED_TRACE(path.toStdString());
        stub_->enqueueJSON(200, replyWithContent(kValidContent));
        const std::size_t before = stub_->requests().size();
        const Service::Outcome outcome = suggestAndWait(text, codebook(), settingsFor(stub_->url(path)));
        EXPECT_TRUE(std::holds_alternative<OrraQualAISuggestionDraft>(outcome)) << failureText(outcome);
        ASSERT_EQ(stub_->requests().size(), before + 1);

        const StubHTTPServer::Request& request = stub_->requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/chat/completions");
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-test-123"));
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));

        const auto body = nlohmann::ordered_json::parse(request.body.toStdString());
        EXPECT_EQ(body.dump(), request.body.toStdString()) << "the body is not compact JSON";
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body.size(), 4u);
        EXPECT_EQ(body.at("model"), "gpt-test");
        EXPECT_TRUE(body.at("temperature").is_number_float());
        EXPECT_EQ(body.at("temperature").get<double>(), 0.2);
        EXPECT_EQ(body.at("response_format"), nlohmann::ordered_json({{"type", "json_object"}}));
        const auto& messages = body.at("messages");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], nlohmann::ordered_json({{"role", "system"}, {"content", kSystemMessage}}));
        EXPECT_EQ(messages[1], nlohmann::ordered_json({{"role", "user"},
                                                       {"content", "Codebook: " + kCodebookPayload + "\nResponse: " + text}}));
    }
}

TEST_F(CloudAIServiceTest, AnEmptyCodebookSendsAnEmptyArray) {
    stub_->enqueueJSON(200, replyWithContent(kValidContent));
    suggestAndWait("Fine.", {}, settingsFor(stub_->url()));
    ASSERT_EQ(stub_->requests().size(), 1u);
    const auto body = nlohmann::json::parse(stub_->requests()[0].body.toStdString());
    EXPECT_EQ(body.at("messages").at(1).at("content"), "Codebook: []\nResponse: Fine.");
}

TEST_F(CloudAIServiceTest, TheRequestTimesOutAfterSixtySeconds) {
    const Service::Request request = Service::makeRequest("x", codebook(), settingsFor(stub_->url()));
    EXPECT_EQ(request.request.transferTimeout(), 60'000);
}

struct ReplyCase {
    const char* name;
    int status;
    QByteArray body;
    std::optional<OrraQualAISuggestionDraft> draft; // expected draft, or
    std::string failure;                            // the expected sentence
};

OrraQualAISuggestionDraft cloudDraft(std::vector<vantrel::UUID> ids, std::vector<std::string> proposed,
                                     double confidence) {
    return {std::move(ids), std::move(proposed), confidence, "Mentions hours.", "Check the deadlines.",
            OrraAISuggestionSource::cloud};
}

std::string withConfidence(const std::string& number) {
    return R"({"codeNames":[],"proposedCodes":[],"confidence":)" + number +
           R"(,"rationale":"Mentions hours.","semanticHint":"Check the deadlines."})";
}

TEST_F(CloudAIServiceTest, EachCannedReplyBecomesItsDraftOrSentence) {
    const std::string address = "127.0.0.1:" + std::to_string(stub_->port());
    const std::string service = "The AI service at " + address;
    const std::string invalid = service + " answered, but the AI response could not be parsed. Try again or use local assist.";
    const std::vector<ReplyCase> cases = {
        // Names matched ignoring case but not blanks, unknown names dropped,
        // repeats kept, the first of two equal lower-cased names wins;
        // proposed names untouched; confidence clamped.
        {"valid", 200, replyWithContent(kValidContent),
         cloudDraft({kWorkload, kTeamSupport, kWorkload, kEquipe}, {" New idea ", "new idea", ""}, 1.0), ""},
        {"negative confidence", 200, replyWithContent(withConfidence("-0.2")), cloudDraft({}, {}, 0.0), ""},
        {"confidence inside the range", 201, replyWithContent(withConfidence("0.35")), cloudDraft({}, {}, 0.35), ""},
        {"missing semanticHint", 200,
         replyWithContent(R"({"codeNames":[],"proposedCodes":[],"confidence":0.5,"rationale":"r"})"), std::nullopt,
         "The suggestion of the AI service at " + address + " could not be read: the key \"semanticHint\" is missing."},
        {"HTTP 500 with a body that is not UTF-8", 500, QByteArray("\xff\xfe oops \xc3", 8), std::nullopt,
         service + " answered with an error (HTTP 500)."},
        // Only a JSON error message's text is quoted, without its controls; any other body not at all.
        {"HTTP 503 with a text body", 503, "Service busy", std::nullopt,
         service + " answered with an error (HTTP 503)."},
        {"HTTP 500 with an HTML page, an escape code, a bell and a traceback", 500,
         "<html><body>\x1b[31mInternal Server Error\x07\nTraceback (most recent call last):\n  File \"app.py\"</body></html>",
         std::nullopt, service + " answered with an error (HTTP 500)."},
        {"HTTP 400 with a JSON error message holding controls", 400,
         R"({"error":{"message":"Bad \u001b[31mrequest\u0007\n  \u202eagain","type":"invalid_request_error"}})",
         std::nullopt, service + " answered with an error (HTTP 400). It said: Bad request again"},
        {"HTTP 429 with a long JSON message", 429, QByteArray(R"({"message":")") + QByteArray(1000, 'x') + QByteArray(R"("})"),
         std::nullopt, service + " answered with an error (HTTP 429). It said: " + std::string(400, 'x')},
        {"no choices", 200, R"({"id":"chatcmpl-1","object":"chat.completion"})", std::nullopt, invalid},
        {"not JSON", 200, "<html>Bad gateway</html>", std::nullopt,
         "The reply of the AI service at " + address + " could not be read: it is not valid JSON."},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        stub_->enqueueJSON(c.status, c.body);
        const Service::Outcome outcome = suggestAndWait("Too many deadlines.", codebook(), settingsFor(stub_->url()));
        if (c.draft) {
            const auto* draft = std::get_if<OrraQualAISuggestionDraft>(&outcome);
            ASSERT_NE(draft, nullptr) << failureText(outcome);
            EXPECT_EQ(*draft, *c.draft);
        } else {
            EXPECT_EQ(failureText(outcome), c.failure);
        }
    }
    EXPECT_EQ(stub_->requests().size(), cases.size());
}

// Reply shapes the stub table leaves out, read directly.
TEST(CloudAIServiceReply, MalformedShapesFailAsTheirKindOfError) {
    const std::string invalid =
        "The AI service at api.openai.com answered, but the AI response could not be parsed. Try again or use local assist.";
    const std::string decoding = "The suggestion of the AI service at api.openai.com could not be read: ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"([1,2])", invalid},
        {R"({"choices":[]})", invalid},
        {R"({"choices":{"message":{"content":"{}"}}})", invalid},
        {R"({"choices":["text"]})", invalid},
        {R"({"choices":[{"text":"{}"}]})", invalid},
        {R"({"choices":[{"message":"hello"}]})", invalid},
        {R"({"choices":[{"message":{"role":"assistant"}}]})", invalid},
        {R"({"choices":[{"message":{"content":null}}]})", invalid},
        {R"({"choices":[{"message":{"content":42}}]})", invalid},
        {replyWithContent("Sure! Here are some codes.").toStdString(), decoding + "it is not valid JSON."},
        {replyWithContent("[]").toStdString(), decoding + "the top level must be an object."},
        {replyWithContent(R"({"codeNames":"Workload","proposedCodes":[],"confidence":0.5,"rationale":"","semanticHint":""})")
             .toStdString(),
         decoding + "\"codeNames\" must be an array."},
        // The file convention's non-finite strings are no confidence here.
        {replyWithContent(R"({"codeNames":[],"proposedCodes":[],"confidence":"NaN","rationale":"","semanticHint":""})")
             .toStdString(),
         decoding + "\"confidence\" must be a number."},
        {replyWithContent(R"({"codeNames":[],"proposedCodes":[],"confidence":null,"rationale":"","semanticHint":""})")
             .toStdString(),
         decoding + "\"confidence\" must be a number."},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        try {
            Service::readReply(200, QByteArray::fromStdString(body), codebook(), QUrl("https://api.openai.com/v1"));
            ADD_FAILURE() << "read as a draft";
        } catch (const OrraQualAIError& error) {
            EXPECT_EQ(error.errorCase(), OrraQualAIError::Case::invalidResponse);
            EXPECT_EQ(error.what(), expected);
        } catch (const vantrel::json::JSONDecodingError& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

TEST(CloudAIServiceReply, StatusOutsideTheSuccessRangeCarriesStatusAndBody) {
    for (const int status : {199, 300, 404}) {
        try {
            Service::readReply(status, "{\"error\":\"no\"}", {}, QUrl("https://api.openai.com/v1/chat/completions"));
            ADD_FAILURE() << status << " read as a draft";
        } catch (const OrraQualAIError& error) {
            EXPECT_EQ(error.errorCase(), OrraQualAIError::Case::httpError);
            EXPECT_EQ(error.statusCode(), status);
            EXPECT_EQ(error.detail(), "{\"error\":\"no\"}");
            EXPECT_TRUE(std::string(error.what()).starts_with("The AI service at api.openai.com answered with "))
                << error.what();
        }
    }
}

struct RefusalCase {
    std::string apiKey;
    std::string baseURL;
    OrraQualAIError::Case expected;
    std::string sentence;
};

TEST(CloudAIServiceRequest, RefusesBlankKeysBadAddressesAndUnencryptedRemoteHosts) {
    const std::string noKey = "Add an API key in AI Assist settings to use cloud suggestions.";
    const std::string insecure = "AI base URL must use HTTPS unless it points to this computer: ";
    const std::string noScheme = "AI base URL must start with https:// (or http:// for this computer): ";
    using enum OrraQualAIError::Case;
    const std::vector<RefusalCase> cases = {
        {"", "https://api.openai.com/v1", missingAPIKey, noKey},
        {" \t\n\r\u2003", "https://api.openai.com/v1", missingAPIKey, noKey},
        {"\n", "http://api.example.com/v1", missingAPIKey, noKey}, // the key is checked first
        // An address that is no web address says what is wrong with it, never that a reply was unreadable.
        {"sk", "", invalidBaseURL, "AI base URL is empty. Set it to the service's address, such as https://api.openai.com/v1."},
        {"sk", " //", invalidBaseURL, "AI base URL is empty. Set it to the service's address, such as https://api.openai.com/v1."},
        {"sk", "not a url", invalidBaseURL, noScheme + "not a url"},
        {"sk", "api.openai.com/v1", invalidBaseURL, noScheme + "api.openai.com/v1"},
        {"sk", "https//api.openai.com/v1", invalidBaseURL, noScheme + "https//api.openai.com/v1"},
        {"sk", "https:/api.openai.com/v1", invalidBaseURL, noScheme + "https:/api.openai.com/v1"},
        {"sk", "localhost:8080/v1", invalidBaseURL, noScheme + "localhost:8080/v1"},
        {"sk", "me:pw@api.openai.com/v1", invalidBaseURL, noScheme + "api.openai.com/v1"},
        {"sk", "https:///v1", invalidBaseURL, "AI base URL names no host: https:///v1"},
        {"sk", " https://api.openai.com/v1", invalidBaseURL,
         "AI base URL has a blank at its start or end: \u201C https://api.openai.com/v1\u201D"},
        {"sk", "https://api.open ai.com/v1", invalidBaseURL, "AI base URL is not a valid web address: https://api.open ai.com/v1"},
        {"sk", "https://user:pw@api.openai.com:99999/v1", invalidBaseURL,
         "AI base URL is not a valid web address: https://api.openai.com:99999/v1"},
        {"sk-secret-key", "https://api.openai.com:99999/v1?key=sk-secret-key", invalidBaseURL,
         "AI base URL is not a valid web address: https://api.openai.com:99999/v1?key=[hidden]"},
        {"sk-secret-key", "http://api.example.com/v1?key=sk-secret-key", insecureBaseURL,
         insecure + "http://api.example.com/v1?key=[hidden]"},
        {"sk", "http://api.example.com/v1", insecureBaseURL, insecure + "http://api.example.com/v1"},
        {"sk", "HTTP://API.EXAMPLE.COM/v1/", insecureBaseURL, insecure + "http://api.example.com/v1"},
        {"sk", "http://user:secret@api.example.com/v1", insecureBaseURL, insecure + "http://api.example.com/v1"},
        {"sk", "http://localhost.example.com/v1", insecureBaseURL, insecure + "http://localhost.example.com/v1"},
        {"sk", "http://127.0.0.1.example.com/v1", insecureBaseURL, insecure + "http://127.0.0.1.example.com/v1"},
        {"sk", "http://0.0.0.0:8080/v1", insecureBaseURL, insecure + "http://0.0.0.0:8080/v1"},
        {"sk", "ftp://files.example.com/v1", insecureBaseURL, insecure + "ftp://files.example.com/v1"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.baseURL + " key [" + c.apiKey + "]");
        try {
            Service::makeRequest("text", codebook(), {c.apiKey, c.baseURL, "m"});
            ADD_FAILURE() << "request built";
        } catch (const OrraQualAIError& error) {
            EXPECT_EQ(error.errorCase(), c.expected);
            EXPECT_EQ(error.what(), c.sentence);
        }
    }

    // HTTPS anywhere, and plain HTTP to this computer, are accepted.
    for (const std::string base : {"https://api.openai.com/v1", "HTTPS://api.openai.com", "http://localhost:8080/v1",
                                   "http://LocalHost/v1", "http://127.0.0.1:9/v1", "http://127.8.9.10/v1",
                                   "http://[::1]:8080/v1"}) {
        SCOPED_TRACE(base);
        EXPECT_NO_THROW(Service::makeRequest("text", codebook(), {"sk", base, "m"}));
    }
}

TEST_F(CloudAIServiceTest, RefusalsAreReportedLaterAndSendNothing) {
    stub_->enqueueJSON(200, replyWithContent(kValidContent));
    // A blank key, even towards a reachable server.
    EXPECT_EQ(failureText(suggestAndWait("text", codebook(), {" \n ", stub_->url().toStdString(), "m"})),
              "Add an API key in AI Assist settings to use cloud suggestions.");
    // 0.0.0.0 is no loopback address, yet on Linux it would reach the stub:
    // a request that got through would show up there.
    const std::string open = "http://0.0.0.0:" + std::to_string(stub_->port()) + "/v1";
    EXPECT_EQ(failureText(suggestAndWait("text", codebook(), {"sk-test", open, "m"})),
              "AI base URL must use HTTPS unless it points to this computer: " + open);
    EXPECT_TRUE(stub_->requests().empty());
}

TEST_F(CloudAIServiceTest, TransportFailuresSaySoWithTheAddress) {
    const orra::testing::RefusingPort closed;
    const QString refused = QStringLiteral("http://127.0.0.1:") + QString::number(closed.port()) + "/v1";
    EXPECT_EQ(failureText(suggestAndWait("text", codebook(), settingsFor(refused))),
              "The AI service at 127.0.0.1:" + std::to_string(closed.port()) +
                  " refused the connection: nothing is listening there, or it is not running.");
}

TEST_F(CloudAIServiceTest, RedirectsAreNotFollowedWithTheKey) {
    stub_->enqueue({302, {{"Location", stub_->url("/elsewhere/chat/completions").toUtf8()}}, "moved"});
    stub_->enqueueJSON(200, replyWithContent(kValidContent));
    EXPECT_EQ(failureText(suggestAndWait("text", codebook(), settingsFor(stub_->url()))),
              "The AI service at 127.0.0.1:" + std::to_string(stub_->port()) +
                  " answered with a redirect (HTTP 302), which is not followed.");
    EXPECT_EQ(stub_->requests().size(), 1u);
}

TEST_F(CloudAIServiceTest, AnOversizedReplyIsAbandonedAndSaidSo) {
    QByteArray huge(20 * 1024 * 1024, ' ');
    huge.prepend(replyWithContent(kValidContent));
    stub_->enqueueJSON(200, huge);
    EXPECT_EQ(failureText(suggestAndWait("text", codebook(), settingsFor(stub_->url()))),
              "The AI service at 127.0.0.1:" + std::to_string(stub_->port()) +
                  " sent a reply of more than 16 MB, more than this program reads; it was not read.");
}

// A service or proxy that quotes the request's key back in its error: the
// sentence says what it said, with no run of four characters of the key in
// any of its forms.
TEST_F(CloudAIServiceTest, AReplyQuotingTheKeyShowsNoneOfIt) {
    namespace Echoes = testing::secret_echoes;
    const std::string service = "The AI service at 127.0.0.1:" + std::to_string(stub_->port());
    for (const Echoes::Echo& echo : Echoes::echoes()) {
        SCOPED_TRACE(echo.name);
        stub_->enqueueJSON(401, QByteArray::fromStdString(echo.body));
        const std::string sentence = failureText(
            suggestAndWait("text", codebook(), {" " + Echoes::kSecret + "\n", stub_->url().toStdString(), "m"}));
        EXPECT_EQ(sentence, service + " answered with an error (HTTP 401). It said: " + echo.said);
        EXPECT_EQ(Echoes::leakIn(sentence), "");
    }
}

TEST(CloudAIConnectionSettings, KeyFromTheKeychainAddressAndModelFromSettingsAsStored) {
    InMemorySettingsStore settings;
    const OrraQualAIConnectionSettings defaults =
        OrraQualAIUserSettings::loadConnection(settings, [] { return std::optional<std::string>(); });
    EXPECT_EQ(defaults, (OrraQualAIConnectionSettings{"", "https://api.openai.com/v1", "gpt-4o-mini"}));

    ASSERT_TRUE(settings.writeText("orrastudio.v6.ai.baseURL", " http://127.0.0.1:8080/v1/ "));
    ASSERT_TRUE(settings.writeText("orrastudio.v6.ai.model", ""));
    const OrraQualAIConnectionSettings stored =
        OrraQualAIUserSettings::loadConnection(settings, [] { return std::optional<std::string>(" sk-1\n"); });
    EXPECT_EQ(stored, (OrraQualAIConnectionSettings{" sk-1\n", " http://127.0.0.1:8080/v1/ ", ""}));

    // Data under a text key is not the text.
    ASSERT_TRUE(settings.writeData("orrastudio.v6.ai.model", "gpt-x"));
    EXPECT_EQ(OrraQualAIUserSettings::loadConnection(settings, {}).model, "gpt-4o-mini");
}

// Over random bodies (bytes of every value, markup, JSON error messages of
// random text), what a sentence quotes of a reply is valid UTF-8 without a
// control character or direction control, at most 400 characters, and
// nothing unless the body is a JSON error message.
TEST(NetworkFailureQuote, AReplyIsQuotedOnlyAsTheCleanTextOfAJSONErrorMessage) {
    std::mt19937 random(4);
    auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)));
        return text;
    };
    const std::vector<std::string> pieces = {"a", " ", "\x1b[31m", "\x07", "\n", "\r", "\t", "\u0085", "\u202e", "\u7814",
                                             "<b>", "\U0001F600", "\x7f"};
    for (int n = 0; n < 300; ++n) {
        std::string message;
        const int length = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < length; ++i) message += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        const nlohmann::json shapes[] = {{{"error", {{"message", message}}}}, {{"error", message}}, {{"message", message}},
                                         {{"detail", message}}};
        const std::string bodies[] = {randomText(static_cast<std::size_t>(length)), "<html><pre>" + message + "</pre></html>",
                                      message, shapes[n % 4].dump()};
        for (std::size_t b = 0; b < std::size(bodies); ++b) {
            const std::string quoted = NetworkFailure::quotedReply(bodies[b]);
            SCOPED_TRACE(bodies[b]);
            EXPECT_TRUE(vantrel::text::isValidUTF8(quoted));
            std::size_t characters = 0;
            for (std::size_t i = 0; i < quoted.size(); ++characters) {
                const char32_t c = vantrel::text::decodeUTF8(quoted, i);
                EXPECT_FALSE(vantrel::text::isControl(c) || vantrel::text::isDirectionControl(c)) << static_cast<int>(c);
            }
            EXPECT_LE(characters, 400u);
            if (b < 3 && !nlohmann::json::accept(bodies[b])) EXPECT_EQ(quoted, "");
            if (b == 3) EXPECT_EQ(quoted, NetworkFailure::quotedText(message));
        }
    }
}

// The one rule for a service's texts: one line or paragraphs, nothing that
// would show raw or reorder what follows, the key hidden by a run of eight of
// its characters, so that its shared prefix does not hide ordinary words.
TEST(ServiceTextRule, KeepsTheTextWithoutWhatWouldShowRaw) {
    const std::string key = "sk-proj-Ab3+/x9Z_q~7.Lm=KEYtail";
    struct Case {
        std::string raw;
        std::string line;
        std::string paragraphs;
    };
    const Case cases[] = {
        {"Belong\x1b[31ming\x07", "Belonging", "Belonging"},
        {"\u202Egnp.exe \u2066x\u2069", "gnp.exe x", "gnp.exe x"},
        {"Two\u2028lines", "Two lines", "Two\nlines"},
        {"One  \r\n  two\u2029\tthree", "One two three", "One  \n  two\n three"},
        {"zero\u200Bwidth\uFEFF \u200D\U0001F469", "zerowidth \u200D\U0001F469", "zerowidth \u200D\U0001F469"},
        {"Key " + key + ", a cut one sk-proj-Ab3+/x9 and a project", "Key [hidden], a cut one [hidden] and a project",
         "Key [hidden], a cut one [hidden] and a project"},
        {std::string("bad \xff byte"), "bad \uFFFD byte", "bad \uFFFD byte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServiceText::line(c.raw, {key}), c.line) << c.raw;
        EXPECT_EQ(ServiceText::paragraphs(c.raw, {key}), c.paragraphs) << c.raw;
    }
}

TEST(NetworkFailureSecrets, EachEchoOfASecretIsQuotedWithoutIt) {
    namespace Echoes = testing::secret_echoes;
    for (const Echoes::Echo& echo : Echoes::echoes()) {
        SCOPED_TRACE(echo.name);
        const std::string quoted = NetworkFailure::quotedReply(echo.body, {Echoes::kSecret});
        EXPECT_EQ(quoted, echo.said);
        EXPECT_EQ(Echoes::leakIn(quoted), "");
    }
    // Without the secret the reply is quoted as it stands; a short secret counts only whole.
    EXPECT_EQ(NetworkFailure::quotedReply(R"({"error":"bad key sk-1234"})"), "bad key sk-1234");
    EXPECT_EQ(NetworkFailure::withoutSecrets("abc abcd xabcx", {"abc"}), "[hidden] [hidden]d x[hidden]x");
    EXPECT_EQ(NetworkFailure::withoutSecrets("tok tokens", {"tokenvalue"}), "tok [hidden]s");
    EXPECT_EQ(NetworkFailure::withoutSecrets("Clé: é€ab€c", {"é€ab€cd"}), "Clé: [hidden]");
}

// Over random secrets and texts that hold pieces of them (whole, cut, in the
// middle, URL-encoded), nothing of four characters of a secret is left, and
// the text between the pieces is kept.
TEST(NetworkFailureSecrets, NoRunOfFourCharactersOfARandomSecretIsLeft) {
    std::mt19937 random(11);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.~+/=";
    auto pick = [&](std::size_t low, std::size_t high) { return std::uniform_int_distribution<std::size_t>(low, high)(random); };
    for (int n = 0; n < 200; ++n) {
        std::string secret;
        for (std::size_t i = pick(8, 60); i > 0; --i) secret += alphabet[pick(0, alphabet.size() - 1)];
        std::string text;
        for (std::size_t part = pick(1, 6); part > 0; --part) {
            text += " said: ";
            const std::size_t from = pick(0, secret.size() - 4);
            std::string piece = secret.substr(from, pick(4, secret.size() - from));
            if (pick(0, 3) == 0) piece = QUrl::toPercentEncoding(QString::fromStdString(piece)).toStdString();
            text += piece;
        }
        SCOPED_TRACE(secret + " in " + text);
        const std::string shown = NetworkFailure::withoutSecrets(text, {secret});
        for (std::size_t at = 0; at + 4 <= secret.size(); ++at)
            EXPECT_EQ(shown.find(secret.substr(at, 4)), std::string::npos) << secret.substr(at, 4) << " in " << shown;
        EXPECT_NE(shown.find(" said: "), std::string::npos);
    }
}

TEST(CloudAIErrors, EachCaseHasItsSentence) {
    const std::vector<std::pair<OrraQualAIError, std::string>> cases = {
        {OrraQualAIError::keychainFailed(-25300), "Could not store API key securely."},
        {OrraQualAIError::httpError(429, R"({"error":"Rate limit"})", QUrl("https://api.openai.com/v1/chat/completions")),
         "The AI service at api.openai.com answered with an error (HTTP 429). It said: Rate limit"},
        {OrraQualAIError::httpError(500, "", QUrl("http://127.0.0.1:8080/v1/chat/completions")),
         "The AI service at 127.0.0.1:8080 answered with an error (HTTP 500)."},
        {OrraQualAIError::missingAPIKey(), "Add an API key in AI Assist settings to use cloud suggestions."},
        {OrraQualAIError::invalidResponse(), "AI response could not be parsed. Try again or use local assist."},
        {OrraQualAIError::assistDisabled(), "AI assist is turned off for this project."},
    };
    for (const auto& [error, sentence] : cases) EXPECT_EQ(error.what(), sentence);
}

} // namespace
}  // namespace cloud_ai_service_tests
} // namespace orra
