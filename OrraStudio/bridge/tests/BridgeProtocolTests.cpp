// The page bridge's request reading and the literals its answers carry.

#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include <gtest/gtest.h>

namespace bridge_protocol_tests {

using namespace orra;
using nlohmann::json;

struct RequestCase {
    const char* name;
    std::string message;
    bool accepted;
    json args; // when accepted
};

class BridgeRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(BridgeRequests, OnlyWellFormedRequestsWithTheRunsTokenAreTaken) {
    const auto& param = GetParam();
    auto request = BridgeProtocol::parseRequest(param.message, "run-token");
    ASSERT_EQ(request.has_value(), param.accepted);
    if (!request) return;
    EXPECT_EQ(request->id, "a'1");
    EXPECT_EQ(request->command, "read_text_file");
    EXPECT_EQ(request->args, param.args);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeRequests,
    ::testing::Values(
        RequestCase{"full", R"({"id":"a'1","command":"read_text_file","args":{"path":"/x"},"token":"run-token"})", true,
                    json{{"path", "/x"}}},
        RequestCase{"noArgs", R"({"id":"a'1","command":"read_text_file","token":"run-token"})", true, json::object()},
        RequestCase{"arrayArgs", R"({"id":"a'1","command":"read_text_file","args":[1],"token":"run-token"})", true,
                    json::object()},
        RequestCase{"numericId", R"({"id":7,"command":"read_text_file","token":"run-token"})", false, {}},
        RequestCase{"noCommand", R"({"id":"a'1","token":"run-token"})", false, {}},
        RequestCase{"noToken", R"({"id":"a'1","command":"read_text_file"})", false, {}},
        RequestCase{"wrongToken", R"({"id":"a'1","command":"read_text_file","token":"run-tokeN"})", false, {}},
        RequestCase{"tokenNotText", R"({"id":"a'1","command":"read_text_file","token":true})", false, {}},
        RequestCase{"array", R"(["a'1","read_text_file"])", false, {}},
        RequestCase{"notJSON", "{\"id\":", false, {}},
        RequestCase{"deep", std::string(100000, '[') + std::string(100000, ']'), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A request too large to run is still answered: its id is read, without the
// arguments, and it comes back refused with a sentence naming the limit.
// Without the run's token, or without a string id, it is dropped as any other.
TEST(BridgeRequestLimit, ARequestOverTheLimitIsRefusedNotDropped) {
    // Each message: its start, 64 MB of x, its end.
    struct Case {
        const char* label;
        const char* start;
        const char* end;
        bool answered;
    };
    const Case cases[] = {
        {"token after the arguments", R"({"id":"a'1","command":"export_text_file","args":{"path":"/x","contents":")",
         R"(","nested":[{"id":"inner","token":"inner"}]},"token":"run-token"})", true},
        {"token first", R"({"token":"run-token","args":[")", R"("],"id":"a'1","command":"export_text_file"})", true},
        {"escapes in the strings", R"({ "id" : "a\u00271", "command":"export_text_file", "args": {"a": "\"}{[", "b": [1, {"c": "]"}]}, "p": ")",
         R"(", "\u0074oken": "run-\u0074oken" })", true},
        {"wrong token", R"({"id":"a'1","command":"export_text_file","args":")", R"(","token":"run-tokeN"})", false},
        {"token only inside the arguments", R"({"id":"a'1","command":"export_text_file","args":{"token":"run-token","p":")",
         R"("}})", false},
        {"numeric id", R"({"id":7,"command":"export_text_file","args":")", R"(","token":"run-token"})", false},
        {"not JSON", R"({"id":"a'1","command":"export_text_file","token":"run-token","args":")", "", false},
        {"an array", R"([{"id":"a'1","command":"export_text_file","token":"run-token"},")", R"("])", false},
    };
    std::string message;
    for (const Case& c : cases) {
        message.assign(c.start).append(BridgeProtocol::maximumRequestBytes, 'x').append(c.end);
        const auto request = BridgeProtocol::parseRequest(message, "run-token");
        ASSERT_EQ(request.has_value(), c.answered) << c.label;
        if (!request) continue;
        EXPECT_EQ(request->id, "a'1") << c.label;
        EXPECT_EQ(request->command, "export_text_file") << c.label;
        EXPECT_EQ(request->args, json::object()) << c.label;
        EXPECT_EQ(request->refusal, "Request is larger than 64 MB.") << c.label;
    }
}

// Every request that names its id is answered: a text cut inside a
// character (what a page's JSON.stringify writes for a lone surrogate)
// reaches its command with U+FFFD in place of the cut half, as answers carry
// invalid text; a message that is no JSON text is refused in a sentence.
TEST(BridgeRequestTexts, ALoneSurrogateBecomesAReplacementAndBrokenTextARefusal) {
    struct Case {
        const char* label;
        std::string escaped; // the title's text inside its JSON string
        std::string title;   // what the command receives
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<Case> cases{
        {"high half at the end", R"(Great group \ud83d)", "Great group " + replacement},
        {"low half alone", R"(\udc00x)", replacement + "x"},
        {"a pair", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"high before a pair", R"(\ud83d\ud83d\ude00)", replacement + "\xF0\x9F\x98\x80"},
        {"upper-case digits", R"(\uD83Dz)", replacement + "z"},
        {"an escaped backslash before u", R"(\\ud83d)", "\\ud83d"},
        {"a quote then a lone half", R"(\"\ud800)", "\"" + replacement},
    };
    for (const Case& c : cases) {
        const std::string message =
            R"({"id":"a'1","command":"project_save","args":{"title":")" + c.escaped + R"("},"token":"run-token"})";
        const auto request = BridgeProtocol::parseRequest(message, "run-token");
        ASSERT_TRUE(request.has_value()) << c.label;
        EXPECT_FALSE(request->refusal.has_value()) << c.label << ": " << request->refusal.value_or("");
        EXPECT_EQ(request->args, json({{"title", c.title}})) << c.label;
    }
    const std::string broken = R"({"id":"a'1","command":"project_save","args":{"t":tru},"token":"run-token"})";
    const auto refused = BridgeProtocol::parseRequest(broken, "run-token");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->id, "a'1");
    EXPECT_EQ(refused->refusal, "The request is not JSON text: it goes wrong at byte 53.");
    // Without the run's token nothing is answered, broken or not.
    EXPECT_FALSE(BridgeProtocol::parseRequest(broken, "other-token").has_value());
}

// A large request comes as a handle over the channel, its text left with the
// page's server: the request run is the text's own only when it is the one
// the handle names, with the run's token; anything else is refused, never
// dropped, under the handle's id.
TEST(BridgeUploadedRequests, TheTextRunsOnlyAsTheRequestItsHandleNames) {
    const auto handle = BridgeProtocol::parseRequest(
        R"({"id":"a'1","command":"project_save","token":"run-token","upload":"0123456789abcdef0123456789abcdef"})",
        "run-token");
    ASSERT_TRUE(handle && handle->upload);
    EXPECT_EQ(*handle->upload, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(handle->args, json::object());
    const std::string unreadable(BridgeProtocol::unreadableUploadMessage);
    struct Case {
        const char* label;
        std::optional<std::string> text;
        std::optional<std::string> refusal; // none: run with its title
        std::string title;
    };
    const std::vector<Case> cases{
        {"the request", R"({"id":"a'1","command":"project_save","args":{"title":"x"},"token":"run-token"})", std::nullopt,
         "x"},
        {"a lone surrogate", R"({"id":"a'1","command":"project_save","args":{"title":"x\ud83d"},"token":"run-token"})",
         std::nullopt, "x\xEF\xBF\xBD"},
        {"not found", std::nullopt, unreadable, ""},
        {"another id", R"({"id":"b","command":"project_save","args":{"title":"x"},"token":"run-token"})", unreadable, ""},
        {"another command", R"({"id":"a'1","command":"export_text_file","args":{},"token":"run-token"})", unreadable, ""},
        {"another token", R"({"id":"a'1","command":"project_save","args":{},"token":"other"})", unreadable, ""},
        {"a handle again", R"({"id":"a'1","command":"project_save","token":"run-token","upload":"x"})", unreadable, ""},
        {"an announcement", R"({"id":"a'1","command":"project_save","token":"run-token","announce":"x"})", unreadable, ""},
        {"a withdrawal", R"({"id":"a'1","command":"project_save","token":"run-token","withdrawn":true})", unreadable, ""},
        {"a close's end", R"({"id":"a'1","command":"project_save","token":"run-token","closed":"m"})", unreadable, ""},
        {"no JSON text", R"({"id":"a'1","command":"project_save","args":{"t":tru},"token":"run-token"})",
         "The request is not JSON text: it goes wrong at byte 53.", ""},
        {"empty", "", unreadable, ""},
    };
    for (const Case& c : cases) {
        const BridgeProtocol::Request taken = BridgeProtocol::takenUpload(*handle, c.text, "run-token");
        EXPECT_EQ(taken.id, "a'1") << c.label;
        EXPECT_EQ(taken.command, "project_save") << c.label;
        EXPECT_FALSE(taken.upload) << c.label;
        EXPECT_EQ(taken.refusal, c.refusal) << c.label;
        EXPECT_EQ(taken.args, (c.refusal ? json::object() : json{{"title", c.title}})) << c.label;
    }
}

// Before a large request's text leaves for the page's server, the page
// announces it; its handle says when the server refused the text as too
// large. How a message begins tells its id and command as it arrives, from
// its first characters alone, and only when it begins so.
TEST(BridgeUploadedRequests, AnnouncementsHandlesAndHeadingsAreReadAsThePageWritesThem) {
    const auto announced = BridgeProtocol::parseRequest(
        R"({"id":"a'1","command":"project_save","token":"run-token","announce":"0123456789abcdef0123456789abcdef"})",
        "run-token");
    ASSERT_TRUE(announced && announced->announced);
    EXPECT_EQ(*announced->announced, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(announced->upload || announced->refusal);
    EXPECT_FALSE(BridgeProtocol::parseRequest(R"({"id":"a'1","command":"project_save","token":"other","announce":"x"})",
                                              "run-token"));
    struct HandleCase {
        const char* oversized;
        bool refused;
    };
    for (const HandleCase& c : {HandleCase{"true", true}, HandleCase{"false", false}, HandleCase{"\"true\"", false}}) {
        const auto handle = BridgeProtocol::parseRequest(
            std::string(R"({"id":"a'1","command":"project_save","token":"run-token","upload":"x","oversized":)") +
                c.oversized + "}",
            "run-token");
        ASSERT_TRUE(handle && handle->upload) << c.oversized;
        EXPECT_EQ(handle->refusal, c.refused ? std::optional<std::string>(std::string(BridgeProtocol::oversizedRequestMessage))
                                             : std::nullopt)
            << c.oversized;
    }

    const std::string request = R"({"id":"a'1","command":"project_save","args":{"path":"/x"},"token":"run-token"})";
    struct HeadingCase {
        const char* label;
        std::string start;
        bool known;
    };
    const std::vector<HeadingCase> cases{
        {"a request", request, true},
        {"its first characters", request.substr(0, request.find("args")), true},
        {"cut inside the command", request.substr(0, request.find("save")), false},
        {"an announcement", R"({ "id" : "a'1" , "command" : "project_save", "token":"t","announce":"x"})", true},
        {"escapes", R"({"id":"a'1","command":"project_save"})", true},
        {"the command first", R"({"command":"project_save","id":"a'1"})", true},
        {"arguments first", R"({"args":{},"id":"a'1","command":"project_save"})", false},
        {"an id that is a number", R"({"id":7,"command":"project_save"})", false},
        {"an array", R"(["a'1","project_save"])", false},
        {"empty", "", false},
    };
    for (const HeadingCase& c : cases) {
        const std::optional<BridgeProtocol::Heading> heading = BridgeProtocol::heading(c.start);
        ASSERT_EQ(heading.has_value(), c.known) << c.label;
        if (!heading) continue;
        EXPECT_EQ(heading->id, "a'1") << c.label;
        EXPECT_EQ(heading->command, "project_save") << c.label;
    }
}

// A write the page announced as it called it and then did not send is
// withdrawn; the close's end carries the mark it was asked for. Both only
// with the run's token, and neither carries anything to run.
TEST(BridgeUploadedRequests, WithdrawalsAndTheClosesEndAreReadAsThePageWritesThem) {
    struct Case {
        const char* label;
        std::string text;
        bool taken;
        bool withdrawn;
        std::optional<std::string> closed;
    };
    const std::vector<Case> cases{
        {"a withdrawal", R"({"id":"a'1","command":"project_save","token":"run-token","withdrawn":true})", true, true, {}},
        {"withdrawn: false", R"({"id":"a'1","command":"project_save","token":"run-token","withdrawn":false,"args":{"a":1}})",
         true, false, {}},
        {"the close's end", R"({"id":"","command":"","token":"run-token","closed":"f00d"})", true, false, "f00d"},
        {"the close's end without its mark", R"({"id":"","command":"","token":"run-token","closed":7})", true, false, ""},
        {"another token", R"({"id":"","command":"","token":"other","closed":"f00d"})", false, false, {}},
    };
    for (const Case& c : cases) {
        const auto read = BridgeProtocol::parseRequest(c.text, "run-token");
        ASSERT_EQ(read.has_value(), c.taken) << c.label;
        if (!read) continue;
        EXPECT_EQ(read->withdrawn, c.withdrawn) << c.label;
        EXPECT_EQ(read->closed, c.closed) << c.label;
        if (c.withdrawn || c.closed) EXPECT_EQ(read->args, json::object()) << c.label;
        EXPECT_FALSE(read->announced || read->upload || read->refusal) << c.label;
    }
}

// The page's bridge announces, as each is called, exactly the commands the
// router's table marks as writing a file the user chose.
TEST(BridgeScript, AnnouncesTheRoutersWritingCommandsAsTheyAreCalled) {
    const std::string script = BridgeProtocol::bridgeScript("http://127.0.0.1:8123", "t", "");
    const std::string marker = "writes = ";
    const std::size_t at = script.find(marker);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = script.find(';', at);
    const json writes = json::parse(script.substr(at + marker.size(), end - at - marker.size()));
    json expected = json::object();
    for (const std::string_view command : OrraDesktopBridgeRouter::commandNames())
        if (OrraDesktopBridgeRouter::writesUserFile(command)) expected[std::string(command)] = true;
    EXPECT_EQ(writes, expected);
    for (const char* command : {"project_save", "export_text_file", "export_binary_file", "write_field_lab_package",
                                "export_pdf_native"})
        EXPECT_TRUE(writes.contains(command)) << command;
    // Into the program's own folders: no file of the user's.
    for (const char* command : {"extract_field_artifacts", "write_temp_csv", "report_preview", "recent_add"})
        EXPECT_FALSE(writes.contains(command)) << command;
}

TEST(BridgeLiterals, TextsBreakingAQuotedLiteralSurviveAsJSON) {
    const std::string hostile = "it's \\ \"q\"\nline\r\n\xE2\x80\xA8sep </script>";
    const std::string literal = BridgeProtocol::jsLiteral(hostile);
    // No raw line break of any kind: the script stays one statement.
    for (const char* raw : {"\n", "\r", "\xE2\x80\xA8"}) EXPECT_EQ(literal.find(raw), std::string::npos) << literal;
    EXPECT_EQ(json::parse(literal), hostile);

    // Answers are JSON text the page parses: any id and value come back as sent.
    const std::string crafted = "x'); alert(1); ('";
    EXPECT_EQ(json::parse(BridgeProtocol::answerMessage(crafted, true, json{{"ok", true}, {"n", 3.5}}, "ignored")),
              (json{{"id", crafted}, {"ok", true}, {"value", {{"ok", true}, {"n", 3.5}}}}));
    EXPECT_EQ(json::parse(BridgeProtocol::answerMessage("1", false, 7, "a\xFF")),
              (json{{"id", "1"}, {"ok", false}, {"message", "a\xEF\xBF\xBD"}}));
    EXPECT_EQ(json::parse(BridgeProtocol::answerMessage("2", true, json(json::value_t::discarded), "")),
              (json{{"id", "2"}, {"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(BridgeProtocol::emitScript("orra-open-project-path", "a\\b'c\nd"),
              "window.__orraDesktopEmit && window.__orraDesktopEmit(\"orra-open-project-path\", \"a\\\\b'c\\nd\");");
    // Bytes that are not UTF-8 are replaced rather than failing the answer.
    EXPECT_EQ(json::parse(BridgeProtocol::jsLiteral(std::string("a\xFF"))), "a\xEF\xBF\xBD");
    EXPECT_EQ(BridgeProtocol::jsLiteral(json(nullptr)), "null");
    EXPECT_EQ(BridgeProtocol::jsLiteral(json(json::value_t::discarded)), "null");
}

// Whatever a failure quotes, the page gets a bounded message, cut where a
// character starts.
TEST(BridgeLiterals, FailureMessagesAreBounded) {
    std::string quoted = "The file says: ";
    while (quoted.size() < 5000) quoted += "\xC3\xA9t\xC3\xA9 ";
    const json answer = json::parse(BridgeProtocol::answerMessage("1", false, nullptr, quoted));
    const std::string message = answer["message"];
    EXPECT_EQ(message.substr(0, 999), quoted.substr(0, 999));
    EXPECT_EQ(message, quoted.substr(0, 999) + "\u2026"); // byte 999 begins the two bytes of an é
    const std::string sentence = "Missing path";
    EXPECT_EQ(json::parse(BridgeProtocol::answerMessage("2", false, nullptr, sentence))["message"], sentence);
}

TEST(BridgeScript, InstallsOnlyForItsOriginAndCarriesTheTokenAsLiterals) {
    const std::string script = BridgeProtocol::bridgeScript("http://127.0.0.1:8123", "t'k", "var QWebChannel;");
    EXPECT_NE(script.find("window.location.origin !== \"http://127.0.0.1:8123\""), std::string::npos);
    EXPECT_NE(script.find("token: \"t'k\""), std::string::npos);
    EXPECT_NE(script.find("var QWebChannel;"), std::string::npos);
    EXPECT_EQ(script.find("ORIGIN"), std::string::npos);
}

} // namespace bridge_protocol_tests
