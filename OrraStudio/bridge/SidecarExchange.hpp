#pragma once

// One request and its reply line on a sidecar's pipes, shared by the pellix
// and the statistics-engine clients, which differ only in their texts.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orra {

class SidecarProcess;

struct SidecarTexts {
    std::string_view closedStdin;    // the child no longer reads its input
    std::string_view closedStdout;   // the output ended before a line feed
    std::string_view invalidUTF8;    // the reply line is not UTF-8
    std::string_view invalidReply;   // the reply is not a JSON object
    std::string_view unknownError;   // "ok" is not true and "error" is not a string
};

namespace SidecarExchange {

// Reads one line as UTF-8 text; throws sidecarFailed with the texts above.
std::string readLine(SidecarProcess& process, const SidecarTexts& texts);

// Writes {"id", "op", "args"} and reads the reply: its "result" (absent when
// it has none) when "ok" is true, else its error. The id is used up either way.
std::optional<nlohmann::json> call(SidecarProcess& process, std::uint64_t id, const std::string& op,
                                   const nlohmann::json& args, const SidecarTexts& texts);

} // namespace SidecarExchange
} // namespace orra
