#pragma once

// The maker's survey cloud for the web page: device-code sign-in, the
// sign-in status, the user's surveys and their responses as CSV files, and
// the user's projects on the server. The access token lives in memory and in
// the keyring. Runs on the main thread; every operation replies once, from
// the event loop: the keyring is read and written off the window's thread
// (the runner given), the requests go through the network's event loop.

#include "OrraStudio/bridge/BridgeHTTP.hpp"
#include "OrraStudio/bridge/BridgeOutcome.hpp"

#include <QUrl>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orra {

class OrraNetworkAccess;

class OrraSurveyBridgeService {
public:
    // Without a server root every operation that would send a request fails:
    // with "No survey cloud server is configured." when none is, and with
    // the https rule's refusal, naming the address, when the one configured
    // is not https nor loopback http (SecureEndpoint::serverAddressRefusal).
    OrraSurveyBridgeService(std::optional<QUrl> serverRoot, std::function<OrraNetworkAccess&()> network,
                            OffWindow offWindow);

    void start(const std::optional<std::string>& clientLabel, const BridgeReply& reply);
    void poll(const std::string& deviceCode, const BridgeReply& reply);
    void status(const BridgeReply& reply);
    // Forgets the token; answers null, or the keyring's delete failure.
    void logout(const BridgeReply& reply);
    void listSurveys(const BridgeReply& reply);
    void responses(std::int64_t surveyID, const BridgeReply& reply);
    void projectList(const BridgeReply& reply);
    void projectDataset(std::int64_t projectID, const BridgeReply& reply);
    void projectCreate(const std::string& title, const BridgeReply& reply);
    void projectLaunch(std::int64_t projectID, const BridgeReply& reply);

    // The rows of a reply: the objects in the first present key of
    // "responses", "rows", "data", "items" when it holds a list.
    static std::vector<nlohmann::ordered_json> rowsArray(const nlohmann::ordered_json& reply);

private:
    // Reads a reply off the window's thread: touches nothing of the service.
    using ReplyHandler = std::function<nlohmann::json(const BridgeHTTP::Reply&)>;

    // Calls `then` on the main thread with the token (from memory, else read
    // from the keyring off the window's thread); a failure it throws answers the reply.
    void withToken(const BridgeReply& reply, std::function<void(const std::optional<std::string>&)> then);
    // withToken for a signed-in request: none fails with "not_signed_in".
    void withSignedIn(const BridgeReply& reply, std::function<void(const std::string&)> then);
    QUrl address(std::string_view path, const std::optional<std::pair<const char*, std::int64_t>>& query) const;
    void send(const char* method, std::string_view path, const std::optional<std::pair<const char*, std::int64_t>>& query,
              const std::optional<std::string>& token, const std::optional<nlohmann::ordered_json>& body,
              const BridgeReply& reply, ReplyHandler handle);
    // Signed-in requests whose failures name the path, the status and the reply text.
    void authorized(const char* method, std::string_view path, const std::string& token,
                    const std::optional<nlohmann::ordered_json>& body, const BridgeReply& reply,
                    std::function<nlohmann::json(const nlohmann::ordered_json&)> handle);
    void rowsToCSV(std::string_view path, const char* queryName, std::int64_t id, const std::string& filePrefix,
                   bool withReplyText, bool fromDataset, const BridgeReply& reply);
    // Forgets the token in memory, then in the keyring off the window's
    // thread; `then` runs on the main thread once that has ended, with the
    // delete's failure if it failed.
    void forgetToken(const BridgeReply& reply, std::function<void(const std::optional<std::string>& failure)> then);

    std::optional<QUrl> serverRoot_;
    // Why there is no server root: none configured, or the one configured is refused by the https rule.
    std::string noServer_ = "No survey cloud server is configured.";
    std::function<OrraNetworkAccess&()> network_;
    OffWindow offWindow_;
    std::string sessionToken_;
    // Counts the forgets: a keyring read that began before one does not bring the token back.
    std::uint64_t forgets_ = 0;
};

} // namespace orra
