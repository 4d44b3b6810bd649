#include "OrraStudio/bridge/SidecarExchange.hpp"

#include "OrraStudio/bridge/SidecarProcess.hpp"
#include "OrraStudio/bridge/core/BridgeJSON.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "OrraStudio/network/ServiceText.hpp"
#include "VantrelCore/support/Text.hpp"

#include "pellix/protocol/SidecarProtocol.hpp"

namespace orra::SidecarExchange {
namespace {

[[noreturn]] void fail(std::string_view message) { throw OrraV6ShellError::sidecarFailed(std::string(message)); }

} // namespace

std::string readLine(SidecarProcess& process, const SidecarTexts& texts) {
    std::string line;
    if (!process.readLine(line)) fail(texts.closedStdout);
    if (!vantrel::text::isValidUTF8(line)) fail(texts.invalidUTF8);
    return line;
}

std::optional<nlohmann::json> call(SidecarProcess& process, std::uint64_t id, const std::string& op,
                                   const nlohmann::json& args, const SidecarTexts& texts) {
    pellix::SidecarRequest request;
    request.id = id;
    request.op = op;
    request.args = args;
    // A child whose output has ended is not written to again.
    if (process.outputEnded()) fail(texts.closedStdout);
    // Strings that are not UTF-8 are replaced, so the line is always whole.
    if (!process.writeAll(pellix::encodeRequestLine(request))) fail(texts.closedStdin);

    nlohmann::json reply;
    try {
        reply = BridgeJSON::parse(readLine(process, texts));
    } catch (const nlohmann::json::parse_error&) {
        fail(texts.invalidReply); // a line that is no JSON is as invalid as one that is no object
    }
    if (!reply.is_object()) fail(texts.invalidReply);
    if (auto ok = reply.find("ok"); ok != reply.end() && ok->is_boolean() && ok->get<bool>()) {
        auto result = reply.find("result");
        if (result == reply.end()) return std::nullopt;
        return *result;
    }
    auto error = reply.find("error");
    if (error != reply.end() && error->is_string()) fail(ServiceText::line(error->get_ref<const std::string&>()));
    fail(texts.unknownError);
}

} // namespace orra::SidecarExchange
