// AI code suggestions in the workspace state: the choice between the cloud
// service and the local engine, the status line and the working flag, the
// fallback when the cloud fails (against a local stub server), one pending
// suggestion per answer, and accepting or dismissing a suggestion.

#include "ForeignListener.hpp"
#include "StateTestSupport.hpp"
#include "SecretEchoes.hpp"
#include "StubHTTPServer.hpp"

#include "OrraStudio/state/ai/OrraQualAIConnection.hpp"
#include "OrraStudio/state/ai/OrraQualCloudAIService.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"
#include "testing/Waiting.hpp"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orra {
namespace qual_ai_suggestion_tests {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using vantrel::UUID;
using vantrel::VariableKind;

using Ref = OrraQualResponseRef;

const std::string kGenerating = "Generating suggestions…";
const std::string kLocalReady = "Local suggestion ready for review.";
const std::string kCloudReady = "Cloud suggestion ready for review.";
const std::string kUnparsed = "AI response could not be parsed. Try again or use local assist.";
const std::string kEmptyCodebook = "The codebook has no codes yet, so local assist has nothing to suggest.";
const std::string kNoWord = "This answer has no word local assist can match: it matches words of three or more letters, "
                            "other than common words such as \u201Cthe\u201D and \u201Cwith\u201D.";
const std::string kNoSharedWord = "No code in the codebook shares a word with this answer.";
const std::string kAccepted = "Accepted suggestion — codes applied by you.";

class QualAISuggestions : public testing::StateTest {
protected:
    std::unique_ptr<QCoreApplication> application;
    std::optional<std::string> apiKey;
    int keyReads = 0; // how often the state asked for the key
    fs::path package;
    std::unique_ptr<OrraStudioState> state;
    UUID mentoring, timing;

    void SetUp() override {
        StateTest::SetUp();
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tests";
            static char* argv[] = {name, nullptr};
            application = std::make_unique<QCoreApplication>(argc, argv);
        }
    }

    // The key comes from the test, never from the desktop's Secret Service.
    std::unique_ptr<OrraStudioState> makeKeyedState() {
        return std::make_unique<OrraStudioState>(
            OrraStudioState::Services{settings, dialogs, testing::fixedNow, [this] {
                ++keyReads;
                return apiKey;
            }});
    }

    // Answers in Q5; a codebook of two codes the local engine can match.
    void openFixture(OrraQualAIProjectSettings ai = {true, true}) {
        package = makePackage("Study", "Study");
        OrraProjectDatasetStore::save(
            testing::makeDataset("Survey", {{"Q5", VariableKind::textResponse}},
                                 {{"I loved the mentoring sessions"}, {"Zebras dance quietly"}, {""}, {"   "},
                                  {"we are not for it"}}),
            package);
        OrraQualAISuggestionStore::saveSettings(ai, package);
        state = makeKeyedState();
        state->openProject(package);
        state->addCode("Mentoring", "Support from a mentor during sessions.");
        state->addCode("Timing", "When things happened.");
        mentoring = state->qualWorkspaceStorage().codes[0].id;
        timing = state->qualWorkspaceStorage().codes[1].id;
        state->setDirty(false);
    }

    // Waits for the writes of the open fixture and removes it.
    void closeFixture() {
        state->flushAreaWrites();
        state.reset();
        fs::remove_all(package);
    }

    // A second study beside the fixture's: one answer in Q5 that the local
    // engine matches with a code named "Mentoring", and the given AI switches.
    fs::path makeOtherStudy(OrraQualAIProjectSettings ai) {
        const fs::path other = makePackage("Other", "Other");
        OrraProjectDatasetStore::save(
            testing::makeDataset("Other survey", {{"Q5", VariableKind::textResponse}}, {{"I loved the mentoring sessions"}}),
            other);
        OrraQualAISuggestionStore::saveSettings(ai, other);
        return other;
    }

    // Runs the event loop until the state has handled `count` cloud replies
    // in all (their outcome is handled as the reply finishes).
    void awaitCloudReplies(int count) {
        auto* network = state->findChild<QNetworkAccessManager*>();
        ASSERT_NE(network, nullptr);
        if (!repliesSeen_) {
            repliesSeen_ = std::make_shared<int>(0);
            QObject::connect(network, &QNetworkAccessManager::finished, [seen = repliesSeen_] { ++*seen; });
        }
        ASSERT_TRUE(orra::testing::waitUntil([&] { return *repliesSeen_ >= count; }));
    }
    std::shared_ptr<int> repliesSeen_;

    void pointCloudTo(const QString& baseURL) {
        ASSERT_TRUE(settings->writeText(OrraQualAIUserSettings::kBaseURLKey, baseURL.toStdString()));
    }

    void suggestAndWait(const Ref& response) {
        state->suggestForResponse(response);
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->isQualAIWorking(); }));
    }

    std::vector<OrraQualAISuggestion> writtenSuggestions() {
        state->flushAreaWrites();
        return OrraQualAISuggestionStore::loadSuggestions(package).value_or(std::vector<OrraQualAISuggestion>{});
    }

    // A suggestion stored directly, as loading would give it.
    UUID store(OrraQualAISuggestion suggestion) {
        auto all = state->qualAISuggestionsStorage();
        suggestion.id = UUID::random();
        all.push_back(suggestion);
        state->setQualAISuggestionsStorage(all);
        return suggestion.id;
    }
};

TEST_F(QualAISuggestions, AssistOffOrAnEmptyAnswerMakesNoSuggestion) {
    openFixture({false, true});
    state->suggestForResponse({0, "Q5"});
    EXPECT_EQ(state->qualAIStatusMessage(), "AI assist is turned off for this project.");
    EXPECT_FALSE(state->isQualAIWorking());
    EXPECT_THAT(state->qualAISuggestionsStorage(), IsEmpty());

    closeFixture();
    openFixture();
    state->setQualAIStatusMessage("before");
    int workingChanges = 0;
    QObject::connect(state.get(), &OrraStudioState::isQualAIWorkingChanged, [&] { ++workingChanges; });
    state->suggestForResponse({2, "Q5"});  // empty cell
    state->suggestForResponse({40, "Q5"}); // no such row
    EXPECT_EQ(state->qualAIStatusMessage(), "before");
    EXPECT_EQ(workingChanges, 0);
    EXPECT_FALSE(state->isDirty());

    // Blanks are text: the engine runs and finds nothing.
    state->suggestForResponse({3, "Q5"});
    EXPECT_EQ(state->qualAIStatusMessage(), kNoWord);
    EXPECT_EQ(workingChanges, 2);
}

// Without a key (or with one and the cloud not preferred) the local engine
// answers; the status passes through "Generating suggestions…".
TEST_F(QualAISuggestions, TheLocalEngineAnswersWithoutAKeyOrWhenTheCloudIsNotPreferred) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        bool preferCloud;
    };
    for (const Case& c : {Case{"no key", std::nullopt, true}, Case{"blank key", " \n\t", true},
                          Case{"cloud not preferred", "sk-test", false}}) {
        SCOPED_TRACE(c.name);
        apiKey = c.key;
        openFixture({true, c.preferCloud});
        pointCloudTo("https://unreachable.invalid/v1"); // never asked
        std::vector<std::string> statuses;
        QObject::connect(state.get(), &OrraStudioState::qualAIStatusMessageChanged,
                         [&] { statuses.push_back(state->qualAIStatusMessage().value_or("")); });

        state->suggestForResponse({0, "Q5"});
        EXPECT_FALSE(state->isQualAIWorking());
        EXPECT_THAT(statuses, ElementsAre(kGenerating, kLocalReady));
        const auto pending = state->pendingSuggestions({0, "Q5"});
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].source, OrraAISuggestionSource::local);
        EXPECT_THAT(pending[0].suggestedCodeIDs, ElementsAre(mentoring));
        EXPECT_TRUE(state->isDirty());
        EXPECT_EQ(writtenSuggestions(), state->qualAISuggestionsStorage());

        // No code shares a word with the answer: nothing is stored.
        state->suggestForResponse({1, "Q5"});
        EXPECT_EQ(state->qualAIStatusMessage(), kNoSharedWord);
        EXPECT_EQ(state->qualAISuggestionsStorage().size(), 1u);
        closeFixture();
    }
}

// Each reason a suggestion ends without one has its own sentence: the local
// engine's (an empty codebook, an answer without a word it matches, no code
// sharing a word), an address that is no web address (no request is made),
// a reply too large to read, a key the service quotes back. None says a
// reply could not be parsed when no service was asked.
TEST_F(QualAISuggestions, EachCauseOfNoSuggestionHasItsOwnSentence) {
    namespace Echoes = testing::secret_echoes;
    testing::StubHTTPServer server;
    const std::string at = "The AI service at 127.0.0.1:" + std::to_string(server.port());
    const std::string noScheme = "AI base URL must start with https:// (or http:// for this computer): ";
    struct Case {
        const char* name;
        std::optional<std::string> key;
        QString baseURL;
        std::optional<testing::StubHTTPServer::Reply> reply;
        bool codes;
        int row;
        std::string status;
        bool stored; // a local suggestion stands in
    };
    const QByteArray huge = QByteArray(20 * 1024 * 1024, 'x').prepend("{\"choices\":\"");
    const std::vector<Case> cases = {
        {"default settings, empty codebook", std::nullopt, {}, {}, false, 0, kEmptyCodebook, false},
        {"no shared word", std::nullopt, {}, {}, true, 1, kNoSharedWord, false},
        {"only blanks", std::nullopt, {}, {}, true, 3, kNoWord, false},
        {"only short and common words", std::nullopt, {}, {}, true, 4, kNoWord, false},
        {"base URL without a scheme", "sk-test", "api.openai.com/v1", {}, true, 1, noScheme + "api.openai.com/v1", false},
        {"base URL with a typo, a local match", "sk-test", "https//api.openai.com/v1", {}, true, 0,
         "Cloud unavailable — local suggestion ready. (" + noScheme + "https//api.openai.com/v1)", true},
        {"a reply of 20 MB", "sk-test", server.url(), testing::StubHTTPServer::Reply{200, {}, huge}, true, 1,
         at + " sent a reply of more than 16 MB, more than this program reads; it was not read.", false},
        {"the key quoted back", Echoes::kSecret, server.url(),
         testing::StubHTTPServer::Reply{401, {}, QByteArray::fromStdString(Echoes::echoes()[0].body)}, true, 1,
         at + " answered with an error (HTTP 401). It said: " + Echoes::echoes()[0].said, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apiKey = c.key;
        openFixture();
        if (!c.codes)
            while (!state->qualWorkspaceStorage().codes.empty()) state->deleteCode(state->qualWorkspaceStorage().codes[0].id);
        if (!c.baseURL.isEmpty()) pointCloudTo(c.baseURL);
        if (c.reply) server.enqueue(*c.reply);
        const std::size_t asked = server.requests().size();
        suggestAndWait({c.row, "Q5"});
        EXPECT_EQ(state->qualAIStatusMessage(), c.status);
        EXPECT_EQ(Echoes::leakIn(state->qualAIStatusMessage().value_or("")), "");
        EXPECT_EQ(state->pendingSuggestions({c.row, "Q5"}).size(), c.stored ? 1u : 0u);
        EXPECT_EQ(server.requests().size(), asked + (c.reply ? 1 : 0));
        closeFixture();
    }
}

// One canned reply per case from a local server: the cloud draft is stored,
// or the local engine stands in and the status names the failure.
TEST_F(QualAISuggestions, EachCloudReplyEndsInItsStatusAndStoredSuggestion) {
    const QByteArray valid = R"({"choices":[{"message":{"role":"assistant","content":)"
                             R"("{\"codeNames\":[\"timing\",\"Nope\"],\"proposedCodes\":[\"Peer support\"],)"
                             R"(\"confidence\":0.7,\"rationale\":\"r\",\"semanticHint\":\"h\"}"}}]})";
    const QByteArray missingMember = R"({"choices":[{"message":{"content":)"
                                     R"("{\"codeNames\":[],\"proposedCodes\":[],\"confidence\":0.5,\"rationale\":\"r\"}"}}]})";
    const QByteArray notUTF8("\xff\xfe\x80 broken", 10);
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<std::string> description; // absent: the cloud draft is stored
    };
    const std::vector<Case> cases = {
        {"valid", 200, valid, std::nullopt},
        {"missing member", 200, missingMember, ""},
        {"HTTP 500, not UTF-8", 500, notUTF8, "The AI service at {address} answered with an error (HTTP 500)."},
        {"no choices", 200, R"({"id":"x"})", "The AI service at {address} answered, but the " + kUnparsed},
        {"not JSON", 200, "<html>oops</html>", ""},
    };
    apiKey = "  sk-test\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFixture();
        testing::StubHTTPServer server;
        server.enqueue({c.status, {{"Content-Type", "application/json"}}, c.body});
        pointCloudTo(server.url("/v1/"));

        state->suggestForResponse({0, "Q5"});
        EXPECT_TRUE(state->isQualAIWorking()); // the reply arrives later, through the event loop
        EXPECT_EQ(state->qualAIStatusMessage(), kGenerating);
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !state->isQualAIWorking(); }));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].path, "/v1/chat/completions");
        EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-test");

        const auto pending = state->pendingSuggestions({0, "Q5"});
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].createdAt, std::chrono::floor<std::chrono::seconds>(testing::fixedNow()));
        if (!c.description) {
            EXPECT_EQ(state->qualAIStatusMessage(), kCloudReady);
            EXPECT_EQ(pending[0].source, OrraAISuggestionSource::cloud);
            EXPECT_THAT(pending[0].suggestedCodeIDs, ElementsAre(timing));
            EXPECT_THAT(pending[0].proposedCodeNames, ElementsAre("Peer support"));
            EXPECT_EQ(pending[0].semanticHint, "h");
        } else {
            std::string description = *c.description;
            if (const std::size_t at = description.find("{address}"); at != std::string::npos)
                description.replace(at, 9, "127.0.0.1:" + std::to_string(server.port()));
            if (description.empty()) {
                // A decoding failure: its description as the service reads the same bytes.
                try {
                    OrraQualCloudAIService::readReply(c.status, c.body, state->qualWorkspaceStorage().codes,
                                                      server.url("/v1/chat/completions"));
                    ADD_FAILURE() << "the reply was read";
                } catch (const std::exception& error) {
                    description = error.what();
                }
                EXPECT_FALSE(description.empty());
            }
            EXPECT_EQ(state->qualAIStatusMessage(), "Cloud unavailable — local suggestion ready. (" + description + ")");
            EXPECT_EQ(pending[0].source, OrraAISuggestionSource::local);
            EXPECT_THAT(pending[0].suggestedCodeIDs, ElementsAre(mentoring));
        }
        EXPECT_EQ(writtenSuggestions(), state->qualAISuggestionsStorage());
        closeFixture();
    }
}

// A reply that succeeds is no more trusted than one that fails: what its
// suggestion holds (escape codes and a bell, a direction override, a line
// separator, the request's own key) reaches neither the code that Accept
// makes nor the card's text, and a reply with nothing to use is said naming
// the service and its address.
TEST_F(QualAISuggestions, ASuccessfulReplyReachesTheCodebookAndTheCardClean) {
    namespace Echoes = testing::secret_echoes;
    const std::string key = Echoes::kSecret;
    const auto withContent = [](const nlohmann::json& content) {
        nlohmann::json message = {{"role", "assistant"}, {"content", content}};
        nlohmann::json choice = {{"message", message}};
        return QByteArray::fromStdString(nlohmann::json{{"choices", nlohmann::json::array({choice})}}.dump());
    };
    const auto suggesting = [&](const std::string& name, const std::string& rationale) {
        const nlohmann::json suggestion = {{"codeNames", nlohmann::json::array()},
                                           {"proposedCodes", nlohmann::json::array({name})},
                                           {"confidence", 0.5},
                                           {"rationale", rationale},
                                           {"semanticHint", rationale}};
        return withContent(suggestion.dump());
    };
    struct Case {
        const char* name;
        QByteArray body;
        std::string code;      // the code Accept makes, or
        std::string rationale; // the card's rationale and hint, or
        std::string status;    // the sentence, "{address}" for the service's address
    };
    const std::vector<Case> cases = {
        {"escape codes and a bell", suggesting("Belong\x1b[31ming\x07", "\x1b[1mBold\x1b[0m claim\x07"), "Belonging",
         "Bold claim", ""},
        {"a right-to-left override", suggesting("\u202Egnp.exe", "Ends in \u202Etxt.exe"), "gnp.exe", "Ends in txt.exe", ""},
        {"line and paragraph separators", suggesting("Two\u2028lines", "First\u2028second\u2029third"), "Two lines",
         "First\nsecond\nthird", ""},
        {"the request's own key", suggesting("Key " + key, "Sent with Bearer " + key + "."), "Key [hidden]",
         "Sent with Bearer [hidden].", ""},
        {"an empty choices list", R"({"choices":[]})", "", "",
         "The AI service at {address} answered, but the " + kUnparsed},
        {"a reply with no text", withContent(nullptr), "", "", "The AI service at {address} answered, but the " + kUnparsed},
        {"a reply with empty text", withContent(""), "", "",
         "The suggestion of the AI service at {address} could not be read: it is not valid JSON."},
    };
    // Nothing raw: no control, direction control or line separator, no piece of the key.
    const auto clean = [](const std::string& text, bool lines) {
        for (std::size_t at = 0; at < text.size();) {
            const char32_t c = vantrel::text::decodeUTF8(text, at);
            if ((vantrel::text::isControl(c) && !(lines && c == U'\n')) || vantrel::text::isDirectionControl(c) ||
                c == U'\u2028' || c == U'\u2029')
                return false;
        }
        return Echoes::leakIn(text).empty();
    };
    apiKey = key;
    testing::StubHTTPServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFixture();
        pointCloudTo(server.url("/v1"));
        server.enqueue({200, {{"Content-Type", "application/json"}}, c.body});
        suggestAndWait({1, "Q5"}); // no local match: the cloud's outcome alone
        const auto pending = state->pendingSuggestions({1, "Q5"});
        if (!c.status.empty()) {
            std::string status = c.status;
            status.replace(status.find("{address}"), 9, "127.0.0.1:" + std::to_string(server.port()));
            EXPECT_EQ(state->qualAIStatusMessage(), status);
            EXPECT_THAT(pending, IsEmpty());
            closeFixture();
            continue;
        }
        EXPECT_EQ(state->qualAIStatusMessage(), kCloudReady);
        ASSERT_EQ(pending.size(), 1u);
        // The card shows the proposed names, the hint and the rationale.
        EXPECT_THAT(pending[0].proposedCodeNames, ElementsAre(c.code));
        EXPECT_EQ(pending[0].rationale, c.rationale);
        EXPECT_EQ(pending[0].semanticHint, c.rationale);
        EXPECT_TRUE(clean(pending[0].proposedCodeNames[0], false));
        EXPECT_TRUE(clean(pending[0].rationale, true));

        state->acceptSuggestion(pending[0].id, true);
        const auto& codes = state->qualWorkspaceStorage().codes;
        ASSERT_EQ(codes.size(), 3u);
        EXPECT_EQ(codes.back().name, c.code);
        EXPECT_TRUE(clean(codes.back().name, false));
        EXPECT_TRUE(state->isCodeApplied(codes.back().id, {1, "Q5"}));
        // The record written holds the same.
        const auto written = writtenSuggestions();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].rationale, c.rationale);
        closeFixture();
    }
}

// When the cloud fails and the local engine finds nothing, the status is the
// failure alone; an address that would send the key in clear text is refused
// before anything is sent.
TEST_F(QualAISuggestions, ACloudFailureWithoutALocalMatchLeavesOnlyTheDescription) {
    apiKey = "sk-test";
    openFixture();
    testing::StubHTTPServer server;
    server.enqueue({500, {}, R"({"error":{"message":"overloaded"}})"});
    pointCloudTo(server.url());
    suggestAndWait({1, "Q5"});
    EXPECT_EQ(state->qualAIStatusMessage(), "The AI service at 127.0.0.1:" + std::to_string(server.port()) +
                                                " answered with an error (HTTP 500). It said: overloaded");
    EXPECT_THAT(state->qualAISuggestionsStorage(), IsEmpty());
    EXPECT_FALSE(state->isDirty());

    pointCloudTo("http://example.com/v1");
    std::string refusal;
    try {
        OrraQualCloudAIService::makeRequest("x", {}, {"sk-test", "http://example.com/v1", "m"});
    } catch (const OrraQualAIError& error) {
        EXPECT_EQ(error.errorCase(), OrraQualAIError::Case::insecureBaseURL);
        refusal = error.what();
    }
    suggestAndWait({0, "Q5"});
    EXPECT_EQ(state->qualAIStatusMessage(), "Cloud unavailable — local suggestion ready. (" + refusal + ")");
    EXPECT_EQ(state->pendingSuggestions({0, "Q5"}).at(0).source, OrraAISuggestionSource::local);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Plain http to this computer where another account's program takes the
// connection (a local model server of another user, however it is bound,
// listening before the request or starting to at the moment the application
// connects) is refused before the key or the answer's text is sent, with a
// sentence naming the port.
TEST_F(QualAISuggestions, NoKeyOrAnswerGoesToAnotherAccountsListener) {
    using testing::ForeignListener;
    if (!testing::AnotherAccount::switches()) GTEST_SKIP() << "needs a second account (the tests run as root)";
    apiKey = "sk-test";
    openFixture();
    struct Case {
        const char* bound;
        const char* host;
    };
    for (const Case& c : {Case{"127.0.0.1", "localhost"}, Case{"::", "127.0.0.1"}}) {
        for (const ForeignListener::Start start : ForeignListener::kStarts) {
            SCOPED_TRACE(std::string(c.bound) + ", " + ForeignListener::name(start));
            ForeignListener theirs(c.bound, start);
            ASSERT_NE(theirs.port(), 0);
            const std::string port = std::to_string(theirs.port());
            pointCloudTo(QStringLiteral("http://%1:%2/v1").arg(QLatin1String(c.host), QString::fromStdString(port)));
            suggestAndWait({1, "Q5"});
            EXPECT_EQ(state->qualAIStatusMessage(),
                      "Another account's program is listening on port " + port + " of this computer, so nothing was sent to it.");
            if (start == ForeignListener::Start::before) {
                EXPECT_FALSE(theirs.connected());
            } else {
                EXPECT_TRUE(theirs.listening()) << "the request never came to connect";
            }
            EXPECT_EQ(theirs.bytesReceived(), 0u);
        }
    }
}

// Two requests for one answer under way at once: both finish, each clears the
// flag, and the one that finishes last is the pending suggestion.
TEST_F(QualAISuggestions, OverlappingRequestsForOneAnswerLeaveOnePendingSuggestion) {
    apiKey = "sk-test";
    openFixture();
    testing::StubHTTPServer server;
    server.enqueueJSON(200, R"({"choices":[{"message":{"content":)"
                            R"("{\"codeNames\":[\"Timing\"],\"proposedCodes\":[],\"confidence\":0.4,)"
                            R"(\"rationale\":\"\",\"semanticHint\":\"\"}"}}]})");
    server.enqueue({500, {}, "busy"});
    pointCloudTo(server.url());
    int stored = 0;
    QObject::connect(state.get(), &OrraStudioState::qualAISuggestionsStorageChanged, [&] { ++stored; });
    state->suggestForResponse({0, "Q5"});
    state->suggestForResponse({0, "Q5"});
    ASSERT_TRUE(orra::testing::waitUntil([&] { return stored == 2; }));
    EXPECT_FALSE(state->isQualAIWorking());
    ASSERT_EQ(state->qualAISuggestionsStorage().size(), 1u);
    EXPECT_EQ(state->pendingSuggestions({0, "Q5"}).size(), 1u);
}

TEST_F(QualAISuggestions, AStateThatGoesAwayWhileItsRequestRunsDropsTheOutcome) {
    apiKey = "sk-test";
    openFixture();
    testing::StubHTTPServer server;
    server.enqueue({500, {}, "late"});
    server.holdReplies();
    pointCloudTo(server.url());
    state->suggestForResponse({0, "Q5"});
    // The request has reached the server, which keeps its reply back.
    ASSERT_TRUE(orra::testing::waitUntil([&] { return server.requests().size() == 1; }));
    state->flushAreaWrites();
    state.reset();
    // The late reply goes out; every connection is over before the check.
    server.releaseHeld();
    ASSERT_TRUE(orra::testing::waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_FALSE(fs::exists(package / "qual" / "ai-suggestions.json")); // no outcome reached a state or a file
}

const QByteArray kCloudDraft = R"({"choices":[{"message":{"content":)"
                               R"("{\"codeNames\":[\"Mentoring\"],\"proposedCodes\":[\"Peer support\"],)"
                               R"(\"confidence\":0.9,\"rationale\":\"r\",\"semanticHint\":\"h\"}"}}]})";

// A cloud reply that arrives after the user opened another project belongs to
// no open project: neither its draft nor the local engine's stand-in (run on
// the first project's text against the second's codebook) reaches a project,
// whatever the second project's switches say.
TEST_F(QualAISuggestions, ACloudReplyIsKeptOnlyByTheProjectThatAskedForIt) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        OrraQualAIProjectSettings otherProject;
    };
    for (const Case& c : {Case{"a draft, the other project's assist off", 200, kCloudDraft, {false, true}},
                          Case{"a failure, the other project's assist on", 500, "overloaded", {true, true}}}) {
        SCOPED_TRACE(c.name);
        apiKey = "sk-test";
        openFixture();
        testing::StubHTTPServer server;
        server.enqueue({c.status, {{"Content-Type", "application/json"}}, c.body});
        server.holdReplies();
        pointCloudTo(server.url());
        state->suggestForResponse({0, "Q5"});
        ASSERT_TRUE(orra::testing::waitUntil([&] { return server.requests().size() == 1; }));

        const fs::path other = makeOtherStudy(c.otherProject);
        state->openProject(other);
        state->addCode("Mentoring", "");
        EXPECT_FALSE(state->isQualAIWorking());
        EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);

        server.releaseHeld();
        awaitCloudReplies(1);
        EXPECT_THAT(state->qualAISuggestionsStorage(), IsEmpty());
        EXPECT_FALSE(state->isQualAIWorking());
        EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);
        state->flushAreaWrites();
        EXPECT_THAT(OrraQualAISuggestionStore::loadSuggestions(other).value_or(std::vector<OrraQualAISuggestion>{}),
                    IsEmpty());
        EXPECT_THAT(OrraQualAISuggestionStore::loadSuggestions(package).value_or(std::vector<OrraQualAISuggestion>{}),
                    IsEmpty());
        state.reset();
        repliesSeen_.reset();
        fs::remove_all(other);
        fs::remove_all(package);
    }
}

// Switching assist or the cloud off ends what was asked under the old
// switches: the reply that comes later is dropped, the wait ends at once.
TEST_F(QualAISuggestions, AReplyThatArrivesAfterASwitchWentOffIsDropped) {
    struct Case {
        const char* name;
        OrraQualAIProjectSettings after;
    };
    for (const Case& c : {Case{"assist off", {false, true}}, Case{"cloud off", {true, false}}}) {
        SCOPED_TRACE(c.name);
        apiKey = "sk-test";
        openFixture();
        testing::StubHTTPServer server;
        server.enqueueJSON(200, kCloudDraft);
        server.enqueue({500, {}, R"({"error":{"message":"overloaded"}})"});
        server.holdReplies();
        pointCloudTo(server.url());
        state->suggestForResponse({0, "Q5"});
        ASSERT_TRUE(orra::testing::waitUntil([&] { return server.requests().size() == 1; }));

        state->setQualAIProjectSettings(c.after);
        EXPECT_FALSE(state->isQualAIWorking());
        EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);
        server.releaseHeld();
        awaitCloudReplies(1);
        EXPECT_THAT(state->qualAISuggestionsStorage(), IsEmpty());
        EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);
        EXPECT_THAT(writtenSuggestions(), IsEmpty());

        // Switched on again, the next request is answered as usual.
        state->setQualAIProjectSettings({true, true});
        pointCloudTo(server.url());
        state->suggestForResponse({0, "Q5"});
        awaitCloudReplies(2);
        EXPECT_EQ(state->qualAIStatusMessage(),
                  "Cloud unavailable — local suggestion ready. (The AI service at 127.0.0.1:" +
                      std::to_string(server.port()) + " answered with an error (HTTP 500). It said: overloaded)");
        EXPECT_EQ(state->pendingSuggestions({0, "Q5"}).size(), 1u);
        repliesSeen_.reset();
        closeFixture();
    }
}

// The status line speaks of the project on screen: opening or creating
// another one clears it.
TEST_F(QualAISuggestions, OpeningOrCreatingAProjectClearsTheAIStatusLine) {
    openFixture();
    state->suggestForResponse({0, "Q5"});
    ASSERT_EQ(state->qualAIStatusMessage(), kLocalReady);
    state->openProject(makeOtherStudy({true, true}));
    EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);
    EXPECT_EQ(state->qualAIStatusResponse(), std::nullopt);

    state->suggestForResponse({0, "Q5"});
    ASSERT_EQ(state->qualAIStatusMessage(), kEmptyCodebook);
    dialogs->saveAnswers.push_back(root / "Created.vorra");
    state->newProject();
    ASSERT_EQ(state->projectURL(), root / "Created.vorra");
    EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);
}

// With the cloud switched off (or assist off) the key is never read: a
// keyring prompt for a service the user turned off cannot appear.
TEST_F(QualAISuggestions, TheKeyIsReadOnlyWhenTheCloudMayBeUsed) {
    struct Case {
        const char* name;
        OrraQualAIProjectSettings ai;
        int keyReads;
    };
    apiKey = std::nullopt;
    for (const Case& c : {Case{"cloud off", {true, false}, 0}, Case{"assist off", {false, true}, 0},
                          Case{"cloud on", {true, true}, 1}}) {
        SCOPED_TRACE(c.name);
        openFixture(c.ai);
        keyReads = 0;
        state->suggestForResponse({0, "Q5"});
        EXPECT_EQ(keyReads, c.keyReads);
        closeFixture();
    }
}

TEST_F(QualAISuggestions, ANewSuggestionReplacesOnlyThePendingOneOfItsAnswer) {
    openFixture();
    const UUID accepted = store({.response = {0, "Q5"}, .status = OrraAISuggestionStatus::accepted});
    const UUID otherAnswer = store({.response = {1, "Q5"}});
    const UUID sameRowOtherColumn = store({.response = {0, "Notes"}});
    state->suggestForResponse({0, "Q5"});
    const UUID first = state->pendingSuggestions({0, "Q5"}).at(0).id;
    state->suggestForResponse({0, "Q5"});

    std::vector<UUID> ids;
    for (const auto& s : state->qualAISuggestionsStorage()) ids.push_back(s.id);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_THAT(std::vector(ids.begin(), ids.end() - 1), ElementsAre(accepted, otherAnswer, sameRowOtherColumn));
    EXPECT_NE(ids.back(), first);
    EXPECT_EQ(state->pendingSuggestions({0, "Q5"}).size(), 1u);
    EXPECT_EQ(state->pendingSuggestions({0, "Q5"})[0].id, ids.back());
}

TEST_F(QualAISuggestions, AcceptingAddsProposedCodesOnceAndAppliesWithoutRemoving) {
    openFixture();
    const Ref answer{0, "Q5"};
    state->toggleCode(timing, answer); // already applied: stays applied
    const UUID id = store({.response = answer,
                           .suggestedCodeIDs = {timing, mentoring, mentoring},
                           .proposedCodeNames = {"  peer Support ", "PEER SUPPORT", " ", "mentoring"}});
    state->acceptSuggestion(id, true);

    const auto& codes = state->qualWorkspaceStorage().codes;
    ASSERT_EQ(codes.size(), 3u); // one new code, named as first proposed, trimmed
    EXPECT_EQ(codes[2].name, "peer Support");
    EXPECT_EQ(codes[2].definition, "");
    EXPECT_THAT(
        [&] {
            std::vector<UUID> ids;
            for (const auto& a : state->applications(answer)) ids.push_back(a.codeID);
            return ids;
        }(),
        UnorderedElementsAre(timing, mentoring, codes[2].id));
    EXPECT_EQ(state->qualWorkspaceStorage().applications.size(), 3u);
    EXPECT_EQ(state->qualAISuggestionsStorage().back().status, OrraAISuggestionStatus::accepted);
    EXPECT_THAT(state->pendingSuggestions(answer), IsEmpty());
    EXPECT_EQ(state->qualAIStatusMessage(), kAccepted);
    EXPECT_EQ(writtenSuggestions(), state->qualAISuggestionsStorage());
    EXPECT_EQ(OrraQualWorkspaceStore::load(package)->applications.size(), 3u);
}

TEST_F(QualAISuggestions, AcceptingWithoutAddingStillAppliesExistingNamesAndSkipsGoneCodes) {
    openFixture();
    const Ref answer{1, "Q5"};
    const UUID gone = UUID::random(); // a code deleted after the suggestion was made
    const UUID id = store({.response = answer, .suggestedCodeIDs = {gone}, .proposedCodeNames = {"TIMING", "New one"}});
    state->acceptSuggestion(id, false);
    EXPECT_EQ(state->qualWorkspaceStorage().codes.size(), 2u);
    ASSERT_EQ(state->applications(answer).size(), 1u);
    EXPECT_EQ(state->applications(answer)[0].codeID, timing);
    EXPECT_FALSE(state->isCodeApplied(gone, answer));
}

TEST_F(QualAISuggestions, AcceptingAnAppliedSuggestionChangesNoCodingAndAnUnknownIdNothing) {
    openFixture();
    const Ref answer{0, "Q5"};
    state->toggleCode(mentoring, answer);
    const UUID id = store({.response = answer, .suggestedCodeIDs = {mentoring}});
    const auto coded = state->qualWorkspaceStorage().applications;
    state->acceptSuggestion(id, false);
    EXPECT_EQ(state->qualWorkspaceStorage().applications, coded);
    EXPECT_EQ(state->qualAISuggestionsStorage().back().status, OrraAISuggestionStatus::accepted);
    EXPECT_EQ(state->qualAIStatusMessage(), kAccepted);

    state->setQualAIStatusMessage(std::nullopt);
    state->setDirty(false);
    const auto suggestions = state->qualAISuggestionsStorage();
    state->acceptSuggestion(UUID::random(), true);
    state->updateSuggestionStatus(UUID::random(), OrraAISuggestionStatus::dismissed);
    EXPECT_EQ(state->qualAISuggestionsStorage(), suggestions);
    EXPECT_EQ(state->qualAIStatusMessage(), std::nullopt);
    EXPECT_FALSE(state->isDirty());
}

TEST_F(QualAISuggestions, DismissingChangesNoCodingAndLeavesNothingPending) {
    openFixture();
    const Ref answer{0, "Q5"};
    state->suggestForResponse(answer);
    const UUID id = state->pendingSuggestions(answer).at(0).id;
    const auto workspace = state->qualWorkspaceStorage();
    state->setDirty(false);
    state->updateSuggestionStatus(id, OrraAISuggestionStatus::dismissed);
    EXPECT_EQ(state->qualWorkspaceStorage(), workspace);
    EXPECT_THAT(state->pendingSuggestions(answer), IsEmpty());
    EXPECT_TRUE(state->isDirty());
    ASSERT_EQ(writtenSuggestions().size(), 1u);
    EXPECT_EQ(writtenSuggestions()[0].status, OrraAISuggestionStatus::dismissed);
}

// An unreadable suggestions file is kept aside at open; the next suggestion
// writes the new list alone and the damaged bytes survive.
TEST_F(QualAISuggestions, AnUnreadableSuggestionsFileIsKeptAsideAndTheNextSuggestionWritesOnlyTheNewList) {
    package = makePackage("Damaged", "Damaged");
    OrraProjectDatasetStore::save(testing::makeDataset("S", {{"Q5", VariableKind::textResponse}}, {{"mentoring"}}), package);
    const fs::path file = package / "qual" / "ai-suggestions.json";
    fs::create_directories(file.parent_path());
    vantrel::Files::writeAtomically(file, "[{\"id\": 3}]");
    state = makeKeyedState();
    state->openProject(package);
    EXPECT_THAT(state->qualAISuggestionsStorage(), IsEmpty());
    state->addCode("Mentoring", "");
    state->suggestForResponse({0, "Q5"});
    ASSERT_EQ(writtenSuggestions().size(), 1u);
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("ai-suggestions.unreadable-")) {
            keptAside = vantrel::Files::readAll(entry.path()) == "[{\"id\": 3}]";
        }
    }
    EXPECT_TRUE(keptAside);
}

} // namespace
}  // namespace qual_ai_suggestion_tests
} // namespace orra
