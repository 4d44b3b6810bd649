// Decodes arbitrary bytes as a project package's "manifest.json", as opening a
// project does. A refusal must be a decoding error; anything that decodes must
// encode, and its encoding must decode again to the same manifest.

#include "project-model/package/OrraProjectManifest.hpp"

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

orra::OrraProjectManifest decode(std::string_view bytes) {
    const nlohmann::json json = vantrel::json::parse(bytes, orra::kProjectManifestRecord);
    return orra::orraProjectManifestFromJSON(vantrel::json::Value(json, orra::kProjectManifestRecord));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orra::OrraProjectManifest first;
    try {
        first = decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vantrel::json::JSONDecodingError&) {
        return 0;
    }
    const std::string encoded = orra::toJSON(first).dump(2);
    orra::OrraProjectManifest second;
    try {
        second = decode(encoded);
    } catch (const vantrel::json::JSONDecodingError&) {
        std::abort(); // our own output must always read back
    }
    if (!(second == first)) std::abort();
    return 0;
}
