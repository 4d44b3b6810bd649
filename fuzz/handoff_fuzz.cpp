// Decodes arbitrary bytes as each JSON file of a Narrix hand-off bundle: the
// manifest, the coded workspace and the variable map, as an import reads
// them. A refusal must be a decoding error; a manifest or workspace that
// decodes must encode, and its encoding must decode again to the same record.
// The seeds are files of the test bundles that
// project-model/tests/data/handoff/make_bundles.py writes.

#include "project-model/qual/OrraQualHandoffBundle.hpp"

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace Bundle = orra::OrraQualHandoffBundle;

template <typename Decode> void roundTrip(std::string_view bytes, Decode decode) {
    decltype(decode(bytes)) first;
    try {
        first = decode(bytes);
    } catch (const vantrel::json::JSONDecodingError&) {
        return;
    }
    decltype(decode(bytes)) second;
    try {
        second = decode(orra::toJSON(first).dump(2));
    } catch (const vantrel::json::JSONDecodingError&) {
        std::abort(); // our own written form must always read back
    }
    if (!(second == first)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    roundTrip(bytes, Bundle::decodeManifest);
    roundTrip(bytes, Bundle::decodeWorkspace);
    try {
        Bundle::decodeVariableMap(bytes);
    } catch (const vantrel::json::JSONDecodingError&) {
    }
    return 0;
}
