#include "OrraStudio/bridge/core/BridgeJSON.hpp"

#include "pellix/protocol/SidecarProtocol.hpp"

namespace orra::BridgeJSON {

namespace {

void checkNesting(std::string_view text) {
    if (pellix::nestingDepth(text) > pellix::kMaxNesting)
        throw nlohmann::json::parse_error::create(101, 0, "JSON text nests more than 512 levels deep", nullptr);
}

} // namespace

nlohmann::json parse(std::string_view text) {
    checkNesting(text);
    return nlohmann::json::parse(text);
}

nlohmann::ordered_json parseOrdered(std::string_view text) {
    checkNesting(text);
    return nlohmann::ordered_json::parse(text);
}

} // namespace orra::BridgeJSON
