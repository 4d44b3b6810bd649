// Decodes arbitrary bytes as "integration/workspace.json". A refusal must be a
// decoding error; anything that decodes must encode, and its encoding must
// decode again to the same encoding.

#include "project-model/integration/OrraIntegrationWorkspace.hpp"
#include "project-model/package/AreaFile.hpp"

#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orra;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    OrraIntegrationWorkspace first;
    try {
        first = OrraIntegrationWorkspace::decode(input);
    } catch (const vantrel::json::JSONDecodingError&) {
        return 0;
    }
    // Compared as encodings: a NaN figure makes == false even for equal records.
    const std::string encoded = AreaFile::encode(toJSON(first));
    OrraIntegrationWorkspace second;
    try {
        second = OrraIntegrationWorkspace::decode(encoded);
    } catch (const vantrel::json::JSONDecodingError&) {
        std::abort(); // our own output must always read back
    }
    if (AreaFile::encode(toJSON(second)) != encoded) std::abort();
    return 0;
}
