#pragma once

// The answer to one page request: a value that resolves the page's promise
// (null included), or the message of its rejection.

#include "VantrelCore/support/UserFacingError.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace orra {

struct BridgeOutcome {
    bool ok = true;
    nlohmann::json value;  // when ok
    std::string message;   // when not

    static BridgeOutcome resolved(nlohmann::json value) { return {true, std::move(value), {}}; }
    static BridgeOutcome rejected(std::string message) { return {false, nullptr, std::move(message)}; }
};

// Called exactly once per request, perhaps after handle() has returned.
using BridgeReply = std::function<void(BridgeOutcome)>;

// Work that waits for a helper or the keyring, run off the window's thread;
// what it returns then runs on the main thread (empty: nothing does).
using OffWindowWork = std::function<std::function<void()>()>;
// Runs such work; a failure it throws answers the reply.
using OffWindow = std::function<void(OffWindowWork, const BridgeReply&)>;

// The router's own failures ("Missing path", an unknown command).
class BridgeError : public vantrel::UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

} // namespace orra
