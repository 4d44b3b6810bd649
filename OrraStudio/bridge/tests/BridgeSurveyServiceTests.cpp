// The survey cloud: the checks made before any request, row extraction, and
// (under run-bridge-keychain.sh) sign-in, status, lists and CSV files against
// a stub server with the token in a private keyring.

#include "NetworkRouterTestSupport.hpp"

#include "OrraStudio/tests/SecretEchoes.hpp"

#include "OrraStudio/bridge/OrraSurveyBridgeService.hpp"

#include "VantrelCore/support/Files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace bridge_survey_service_tests {

namespace {

using namespace orra;
using nlohmann::json;
using nlohmann::ordered_json;

// A router with no services has no survey server, so start and poll fail at once. Each answer
// exists right after postToRouter returns.
TEST(BridgeSurvey, ArgumentChecksAndAMissingServerFailBeforeAnyRequest) {
    OrraDesktopBridgeRouter router{{}};
    // A project_id must be a positive number in range: 0, -4, null, the unsigned maximum and a
    // string under "projectId" are all refused. A title of only whitespace counts as missing.
    const std::tuple<const char*, std::string_view, const char*> refusals[] = {
        {"survey_start", "{}", "Sidecar failed: No survey cloud server is configured."},
        {"survey_poll", R"({"device_code": "d"})", "Sidecar failed: No survey cloud server is configured."},
        {"orra_project_dataset", R"({"project_id": 0})", "Sidecar failed: project_id is required"},
        {"orra_project_dataset", R"({"projectId": "12"})", "Sidecar failed: project_id is required"},
        {"orra_project_dataset", R"({"projectId": null})", "Sidecar failed: project_id is required"},
        {"orra_project_launch", R"({"project_id": -4})", "Sidecar failed: project_id is required"},
        {"orra_project_launch", R"({"project_id": 18446744073709551615})", "Sidecar failed: project_id is required"},
        {"orra_project_create", R"({"title": " \n\t"})", "Sidecar failed: Project title is required."},
        {"orra_project_create", "{}", "Sidecar failed: Project title is required."},
    };
    for (const auto& [command, args, expected] : refusals) {
        std::optional<BridgeOutcome> outcome;
        orra::testing::postToRouter(router, command, args, {}, [&outcome](BridgeOutcome answer) { outcome = std::move(answer); });
        ASSERT_TRUE(outcome.has_value()) << command;
        EXPECT_FALSE(outcome->ok);
        EXPECT_EQ(outcome->message, expected) << command << " " << args;
    }
}

// A server root the https rule refuses is named, with its address, rather
// than said to be missing; nothing is sent to it.
TEST(BridgeSurvey, ARefusedServerRootIsNamedWithItsAddress) {
    // Plain http to another computer is refused. User and password are removed from the address
    // that is quoted, and a file address is refused as not a web address.
    const std::pair<const char*, std::string> cases[] = {
        {"http://192.168.1.20/root/",
         "Sidecar failed: Survey cloud server address must use HTTPS unless it points to this computer: http://192.168.1.20/root/"},
        {"http://user:pw@survey.example.org",
         "Sidecar failed: Survey cloud server address must use HTTPS unless it points to this computer: http://survey.example.org"},
        {"file:///etc/passwd", "Sidecar failed: Survey cloud server address is not a web address. Set an https address, or an "
                               "http one on this computer."},
    };
    for (const auto& [root, expected] : cases) {
        OrraDesktopBridgeRouter::Services services;
        // StrictMode keeps the text as given, so the router, not the parse, decides what to
        // refuse.
        services.surveyServerRoot = QUrl(QString::fromUtf8(root), QUrl::StrictMode);
        OrraDesktopBridgeRouter router{std::move(services)};
        for (const auto& [command, args] : {std::pair<const char*, const char*>{"survey_start", "{}"},
                                            {"survey_poll", R"({"device_code": "d"})"}}) {
            std::optional<BridgeOutcome> outcome;
            orra::testing::postToRouter(router, command, args, {}, [&outcome](BridgeOutcome answer) { outcome = std::move(answer); });
            ASSERT_TRUE(outcome.has_value()) << command;
            EXPECT_FALSE(outcome->ok);
            EXPECT_EQ(outcome->message, expected) << command << " " << root;
        }
    }
}

// The first present key wins, even when its value is null or text. By these cases the order is
// responses, rows, data, items.
TEST(BridgeSurvey, RowsComeFromTheFirstPresentKeyAndAreObjectsOnly) {
    // Non-object elements such as 7 and "x" are dropped. ordered_json keeps key order, so z stays
    // before y.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"rows":[{"a":1},7,"x",{"b":2}],"data":[{"c":3}]})", R"([{"a":1},{"b":2}])"},
        {R"({"responses":"text","rows":[{"a":1}]})", "[]"},
        {R"({"data":null,"items":[{"a":1}]})", "[]"},
        {R"({"items":[{"z":1,"y":2}]})", R"([{"z":1,"y":2}])"},
        {R"({"other":[{"a":1}]})", "[]"},
    };
    for (const auto& [reply, rows] : cases) {
        const std::vector<ordered_json> got = OrraSurveyBridgeService::rowsArray(ordered_json::parse(reply));
        EXPECT_EQ(ordered_json(got).dump(), rows) << reply;
    }
}

using BridgeSurveyKeyring = orra::testing::NetworkRouterTest;

// The token stored under the survey service's account, or nullopt when there is none.
std::optional<std::string> storedToken() {
    return OrraBridgeKeychain::get(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount);
}

TEST_F(BridgeSurveyKeyring, SignsInWithTheDeviceCodeAndKeepsTheToken) {
    // Signed out: the status answers at once, without a request.
    EXPECT_EQ(value("survey_status"), (json{{"signed_in", false}, {"user", nullptr}}));
    EXPECT_TRUE(server.requests().empty());

    // A non-numeric expires_in becomes 300, and a missing interval becomes 3.
    server.enqueueJSON(200, R"({"ok":true,"user_code":"AB-12","device_code":"dev","verification_url":"https://v","expires_in":"x"})");
    EXPECT_EQ(value("survey_start"), (json{{"user_code", "AB-12"}, {"device_code", "dev"}, {"verification_url", "https://v"},
                                           {"expires_in", 300}, {"interval", 3}}));
    const auto& first = server.requests().back();
    // The path is the configured root "/root" followed by the API path. Before sign-in, no
    // Authorization header is sent.
    EXPECT_EQ(first.path, "/root/api/v1/device/start.php");
    EXPECT_EQ(first.body, R"({"client_label":"Vantrel Orra Studio"})");
    EXPECT_EQ(first.header("Accept"), "application/json");
    EXPECT_EQ(first.header("Authorization"), std::nullopt);

    // An empty label is sent as it is.
    server.enqueueJSON(200, R"({"ok":true,"interval":5.9})");
    // A fractional interval is truncated: 5.9 gives 5.
    EXPECT_EQ(value("survey_start", R"({"client_label": ""})")["interval"], 5);
    EXPECT_EQ(server.requests().back().body, R"({"client_label":""})");

    const std::string at = "Sidecar failed: The survey cloud at 127.0.0.1:" + std::to_string(server.port());
    // An ok:false reply quotes its message, and a non-object reply is called "unknown". Control
    // characters and terminal escape sequences are removed from quoted text, and redirects are not
    // followed.
    const std::pair<orra::testing::StubHTTPServer::Reply, std::string> refusals[] = {
        {{200, {}, R"({"ok":false,"message":"busy"})"}, "Sidecar failed: start.php refused: busy"},
        {{200, {}, R"([1,2])"}, "Sidecar failed: start.php refused: unknown"},
        {{500, {}, "<html>oops</html>"}, at + " answered with an error (HTTP 500)."},
        {{500, {}, R"({"error":"Database\u0007 down\n\u001b[0m"})"}, at + " answered with an error (HTTP 500). It said: Database down"},
        {{200, {}, R"({"ok":false,"message":"\u001b[1;31mbusy\u001b[0m from client\u0007"})"},
         "Sidecar failed: start.php refused: busy from client"},
        {{502, {}, ""}, at + " answered with an error (HTTP 502)."},
        {{307, {{"Location", "https://elsewhere"}}, ""}, at + " answered with a redirect (HTTP 307), which is not followed."},
    };
    for (const auto& [reply, expected] : refusals) {
        server.enqueue(reply);
        EXPECT_EQ(message("survey_start"), expected);
    }
    // A reply that is no JSON (none at all among them) is said so, with the address.
    const std::string notJSON = at + " answered with something other than JSON.";
    // Plain text, cut-off JSON, bytes that are not UTF-8 and an empty body all read as not JSON,
    // for both start and poll.
    for (const QByteArray& body : {QByteArray("not json"), QByteArray("{\"ok\":tr"), QByteArray("\xFF\xFE{}"), QByteArray()}) {
        server.enqueue({200, {}, body});
        EXPECT_EQ(message("survey_start"), notJSON) << body.toStdString();
        server.enqueue({200, {}, body});
        EXPECT_EQ(message("survey_poll", R"({"device_code": "dev"})"), notJSON) << body.toStdString();
    }

    server.enqueueJSON(200, R"({"ok":true,"status":"pending","message":"Waiting"})");
    // The "deviceCode" spelling is accepted and sent on as device_code.
    EXPECT_EQ(value("survey_poll", R"({"deviceCode": "dev"})"), (json{{"status", "pending"}, {"user", nullptr}, {"message", "Waiting"}}));
    EXPECT_EQ(server.requests().back().body, R"({"device_code":"dev"})");
    // The poll's answers come with any status. A failed one that is no JSON is said as the status; one
    // that is JSON but says no status is answered as the status "error" with that sentence.
    server.enqueue({500, {}, "<html>oops</html>"});
    EXPECT_EQ(message("survey_poll", R"({"device_code": "dev"})"), at + " answered with an error (HTTP 500).");
    server.enqueue({504, {}, ""});
    EXPECT_EQ(message("survey_poll", R"({"device_code": "dev"})"), at + " answered with an error (HTTP 504).");
    // A failed poll whose JSON names no status becomes status "error". Its message is the failure
    // sentence without the "Sidecar failed: " prefix.
    server.enqueueJSON(500, R"({"detail":"Internal error"})");
    EXPECT_EQ(value("survey_poll", R"({"device_code": "dev"})"),
              (json{{"status", "error"}, {"user", nullptr},
                     {"message", at.substr(std::string("Sidecar failed: ").size()) +
                                     " answered with an error (HTTP 500). It said: Internal error"}}));
    server.enqueueJSON(200, "{}");
    EXPECT_EQ(value("survey_poll", R"({"device_code": "dev"})")["message"],
              at.substr(std::string("Sidecar failed: ").size()) + " answered the sign-in check without saying how it stands.");
    // A status the server names is passed through, whatever the HTTP code.
    server.enqueueJSON(400, R"({"ok":false,"status":"expired_token"})");
    EXPECT_EQ(value("survey_poll", R"({"device_code": "dev"})")["status"], "expired_token");
    server.enqueueJSON(400, R"({"ok":true,"status":"ok","access_token":""})");
    // No device_code is given here, yet the request is sent and its reply read. An ok without a
    // token fails and stores nothing.
    EXPECT_EQ(message("survey_poll"), "Sidecar failed: poll.php returned ok without access_token");
    EXPECT_EQ(storedToken(), std::nullopt);

    server.enqueueJSON(200, R"({"ok":true,"status":"ok","access_token":"tok-9","user":{"name":"Ada","id":4}})");
    EXPECT_EQ(value("survey_poll", R"({"device_code": "dev"})"),
              (json{{"status", "ok"}, {"user", {{"name", "Ada"}, {"id", 4}}}, {"message", nullptr}}));
    // A successful poll stores the token in the keyring and passes the user back with a null
    // message.
    EXPECT_EQ(storedToken(), "tok-9");

    server.enqueueJSON(200, R"({"user":{"name":"Ada"}})");
    EXPECT_EQ(value("survey_status"), (json{{"signed_in", true}, {"user", {{"name", "Ada"}}}}));
    // Status uses the stored token as a bearer and sends no Accept header, unlike start.
    EXPECT_EQ(server.requests().back().path, "/root/api/v1/desktop-me.php");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(server.requests().back().header("Accept"), std::nullopt);
    server.enqueueJSON(200, R"({"user":null})");
    // A null user reads as signed out.
    EXPECT_EQ(value("survey_status"), (json{{"signed_in", false}, {"user", nullptr}}));
    server.enqueueJSON(503, "{}");
    EXPECT_EQ(message("survey_status"), at + " answered with an error (HTTP 503).");

    // A 401 signs out without an error; the next status sends nothing.
    server.enqueueJSON(401, R"({"error":"expired"})");
    // A 401 on status deletes the stored token and is answered as signed out, not as a failure.
    EXPECT_EQ(value("survey_status"), (json{{"signed_in", false}, {"user", nullptr}}));
    EXPECT_EQ(storedToken(), std::nullopt);
    const std::size_t sent = server.requests().size();
    EXPECT_EQ(value("survey_status")["signed_in"], false);
    // The request count is unchanged, so no request was sent once the token was gone.
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(BridgeSurveyKeyring, ListsSurveysAndProjectsAndWritesTheirRowsAsCSV) {
    const std::string at = "Sidecar failed: The survey cloud at 127.0.0.1:" + std::to_string(server.port());
    const std::string notSignedIn = "Sidecar failed: not_signed_in";
    // With no token, these commands fail with not_signed_in and send no request.
    EXPECT_EQ(message("survey_list"), notSignedIn);
    EXPECT_EQ(message("orra_project_dataset", R"({"project_id": 3})"), notSignedIn);
    // A token from an earlier run is read from the keyring.
    OrraBridgeKeychain::set(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount, "tok-k");

    server.enqueueJSON(200, R"({"data":null,"items":[{"id":1}]})");
    // The list returns whatever sits under "surveys", null when it is absent, without reading
    // other keys.
    EXPECT_EQ(value("survey_list"), (json{{"surveys", nullptr}}));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-k");
    server.enqueueJSON(200, R"({"surveys":{"odd":true}})");
    EXPECT_EQ(value("survey_list"), (json{{"surveys", {{"odd", true}}}}));
    const std::string longBody(2000, 'z');
    server.enqueue({502, {}, QByteArray::fromStdString(longBody)});
    // A long body that is not JSON is not quoted; a JSON detail is quoted, cut to its first 400
    // characters.
    EXPECT_EQ(message("survey_list"), at + " answered with an error (HTTP 502).");
    server.enqueue({502, {}, QByteArray::fromStdString(nlohmann::json{{"detail", longBody}}.dump())});
    EXPECT_EQ(message("survey_list"), at + " answered with an error (HTTP 502). It said: " + longBody.substr(0, 400));
    // 10 MB of '[' is under the size limit but still fails as not JSON.
    server.enqueue({200, {}, QByteArray(10 * 1024 * 1024, '[')});
    EXPECT_EQ(message("survey_list"), at + " answered with something other than JSON.");

    server.enqueueJSON(200, R"({"rows":[{"b":1,"a":"x, y"},5,{"c":null,"a":2.50}],"responses":null})");
    // "responses" is present (null): no rows.
    EXPECT_EQ(value("survey_responses", R"({"survey_id": 0})")["row_count"], 0);
    EXPECT_EQ(server.requests().back().path, "/root/api/v1/desktop-responses.php?survey_id=0");
    server.enqueueJSON(200, R"({"rows":[{"b":1,"a":"x, y"},5,{"c":null,"a":2.50}]})");
    const json responses = value("survey_responses", R"({"surveyId": 7})");
    EXPECT_EQ(responses["row_count"], 2);
    const std::filesystem::path file = responses["csv_path"].get<std::string>();
    EXPECT_EQ(file.filename(), "vantrel_survey_7.csv");
    // Columns come in first-seen order: b, a, c. "x, y" is quoted, null and missing cells are
    // empty, 2.50 is written as 2.5, and the row 5 is dropped.
    EXPECT_EQ(vantrel::Files::readAll(file), "b,a,c\n1,\"x, y\",\n,2.5,\n");
    server.enqueueJSON(500, "{}");
    EXPECT_EQ(message("survey_responses", R"({"survey_id": 7})"), at + " answered with an error (HTTP 500).");

    // Rows nested under "dataset" are found. Two empty objects count as two rows but give no
    // columns, so the file is empty.
    server.enqueueJSON(200, R"({"dataset":{"items":[{},{}]}})");
    const json dataset = value("orra_project_dataset", R"({"projectId": 12})");
    EXPECT_EQ(dataset["row_count"], 2);
    EXPECT_EQ(std::filesystem::path(dataset["csv_path"].get<std::string>()).filename(), "vantrel_orra_project_12.csv");
    EXPECT_EQ(vantrel::Files::readAll(dataset["csv_path"].get<std::string>()), "");
    EXPECT_EQ(server.requests().back().path, "/root/api/v1/orra-project-dataset.php?project_id=12");
    server.enqueue({404, {}, R"({"message":"nope"})"});
    EXPECT_EQ(message("orra_project_dataset", R"({"project_id": 12})"), at + " answered with an error (HTTP 404). It said: nope");

    server.enqueueJSON(200, R"({"projects":{"x":1}})");
    // A projects value that is not an array becomes an empty array.
    EXPECT_EQ(value("orra_project_list"), (json{{"projects", json::array()}}));
    server.enqueueJSON(401, R"({"error":{"message":"expired"}})");
    EXPECT_EQ(message("orra_project_list"), at + " answered with an error (HTTP 401). It said: expired");
    // A 401 here fails with its message but keeps the token.
    EXPECT_EQ(storedToken(), "tok-k"); // only the status request signs out

    server.enqueueJSON(200, R"({"project":{"id":0.5}})");
    EXPECT_EQ(message("orra_project_create", R"({"title": " Study "})"), "Sidecar failed: create returned an invalid project id");
    // The title is trimmed, and the body adds a fixed pathway and data_kinds. An id of 0.5 is
    // refused.
    EXPECT_EQ(server.requests().back().body, R"({"title":"Study","pathway":"comments_only","data_kinds":["from_scratch"]})");
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/json");
    // A 201 counts as success.
    server.enqueueJSON(201, R"({"project":{"id":3,"title":"Study"}})");
    EXPECT_EQ(value("orra_project_create", R"({"title": "Study"})"), (json{{"project", {{"id", 3}, {"title", "Study"}}}}));

    server.enqueueJSON(200, R"({"launch_url":""})");
    EXPECT_EQ(message("orra_project_launch", R"({"project_id": 3})"), "Sidecar failed: launch endpoint did not return launch_url");
    EXPECT_EQ(server.requests().back().body, R"({"project_id":3})");
    server.enqueueJSON(200, R"({"launch_url":"https://launch","expires_in":60.7})");
    // An empty launch_url fails, and expires_in is truncated: 60.7 gives 60.
    EXPECT_EQ(value("orra_project_launch", R"({"project_id": 3})"), (json{{"launch_url", "https://launch"}, {"expires_in", 60}}));

    EXPECT_EQ(value("survey_logout"), nullptr);
    EXPECT_EQ(storedToken(), std::nullopt);
    // Logout answers null and deletes the token, so lists fail again.
    EXPECT_EQ(message("survey_list"), notSignedIn);
}

// The device code and the bearer token are the requests' secrets: a reply
// that quotes either back, in any form, shows none of it, whether the page
// gets it as a failure or as the sign-in's message. A reply too large to
// read is said with the service and its address.
TEST_F(BridgeSurveyKeyring, AReplyQuotingTheTokenOrDeviceCodeShowsNoneOfIt) {
    namespace Echoes = orra::testing::secret_echoes;
    const std::string at = "Sidecar failed: The survey cloud at 127.0.0.1:" + std::to_string(server.port());
    const std::string deviceCode = json{{"device_code", Echoes::kSecret}}.dump();
    for (const Echoes::Echo& echo : Echoes::echoes()) {
        SCOPED_TRACE(echo.name);
        // Each echo quotes the device code back in its own form. The answer keeps the readable
        // part (echo.said) and no trace of the code.
        server.enqueueJSON(400, QByteArray::fromStdString(echo.body));
        const json answer = value("survey_poll", deviceCode);
        EXPECT_EQ(answer["status"], "error");
        EXPECT_NE(answer["message"].get<std::string>().find(echo.said), std::string::npos) << answer.dump();
        EXPECT_EQ(Echoes::leakIn(answer.dump()), "");
    }
    // The sign-in's own message, resolved to the page.
    server.enqueueJSON(400, R"({"ok":false,"status":"denied","message":"Code sk-proj-Ab3%2B%2Fx9Z_q~7.Lm%3DKEYtail was denied"})");
    // Key-shaped text in the sign-in's own message, even percent-encoded, is shown as [hidden].
    EXPECT_EQ(value("survey_poll", deviceCode)["message"], "Code [hidden] was denied");

    OrraBridgeKeychain::set(OrraBridgeKeychain::kSurveyService, OrraBridgeKeychain::kSurveyTokenAccount, Echoes::kSecret);
    for (const Echoes::Echo& echo : Echoes::echoes()) {
        SCOPED_TRACE(echo.name);
        server.enqueueJSON(401, QByteArray::fromStdString(echo.body));
        const std::string failure = message("survey_list");
        // The bearer token is sent unchanged, yet the failure that quotes it back shows none of
        // it.
        EXPECT_EQ(server.requests().back().header("Authorization"), QByteArray::fromStdString("Bearer " + Echoes::kSecret));
        EXPECT_EQ(failure, at + " answered with an error (HTTP 401). It said: " + echo.said);
        EXPECT_EQ(Echoes::leakIn(failure), "");
    }

    // A body over the 16 MB limit, here 20 MB, is not read. The message names the service and its
    // address.
    server.enqueueJSON(200, QByteArray(20 * 1024 * 1024, ' ').prepend("{\"surveys\":[]"));
    EXPECT_EQ(message("survey_list"),
              at + " sent a reply of more than 16 MB, more than this program reads; it was not read.");
}

} // namespace
} // namespace bridge_survey_service_tests
