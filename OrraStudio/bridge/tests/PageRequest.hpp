#pragma once

// A bridge request as the page posts it: JSON text read by the web channel's
// own parse (BridgeProtocol::parseRequest), so that every command meets its
// numbers, Booleans, nulls and nested arrays exactly as they arrive from a
// page (a non-negative integer, for one, arrives unsigned). In the
// arguments' text, $1 to $9 stand for the JSON text of the values given
// (paths, texts, or values built here, which make the same trip through
// text).

#include "OrraStudio/bridge/BridgeOutcome.hpp"
#include "OrraStudio/bridge/BridgeProtocol.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra::testing {

inline constexpr std::string_view kPageToken = "page-token";

// The text the page posts for the command.
inline std::string pageMessage(std::string_view command, std::string_view argsText,
                               const std::vector<nlohmann::json>& values = {}) {
    std::string args;
    for (std::size_t at = 0; at < argsText.size(); ++at) {
        const std::size_t dollar = std::min(argsText.find('$', at), argsText.size());
        args.append(argsText.substr(at, dollar - at));
        if ((at = dollar) == argsText.size()) break;
        const char next = at + 1 < argsText.size() ? argsText[at + 1] : '\0';
        if (next >= '1' && next <= '9') {
            const std::size_t index = static_cast<std::size_t>(next - '1');
            if (index < values.size()) args += values[index].dump();
            else ADD_FAILURE() << "no value for $" << next << " in " << argsText;
            ++at;
        } else {
            args += '$';
        }
    }
    return R"({"id":"1","token":")" + std::string(kPageToken) + R"(","command":)" +
           nlohmann::json(std::string(command)).dump() + R"(,"args":)" + args + "}";
}

inline BridgeProtocol::Request pageRequest(std::string_view command, std::string_view argsText,
                                           const std::vector<nlohmann::json>& values = {}) {
    const std::string message = pageMessage(command, argsText, values);
    std::optional<BridgeProtocol::Request> request = BridgeProtocol::parseRequest(message, kPageToken);
    if (!request) {
        ADD_FAILURE() << "not a request a page could post: " << message.substr(0, 300);
        return {"1", std::string(command), nlohmann::json::object()};
    }
    return *request;
}

// Hands the page's request to the router; `reply` is the router's.
inline void postToRouter(OrraDesktopBridgeRouter& router, std::string_view command, std::string_view argsText,
                         const std::vector<nlohmann::json>& values, const BridgeReply& reply) {
    const BridgeProtocol::Request request = pageRequest(command, argsText, values);
    router.handle(request.command, request.args, reply);
}

} // namespace orra::testing
