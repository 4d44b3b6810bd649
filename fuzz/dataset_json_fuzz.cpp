// Decodes arbitrary bytes as "dataset.json". A refusal must be a user-facing
// error; anything that decodes must survive encode -> decode unchanged.

#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ImportedDataset first;
    try {
        first = DatasetJSON::decode(input);
    } catch (const UserFacingError&) {
        return 0;
    }
    // A NaN in a numeric summary makes == false even for equal records, so
    // equality is checked on the encodings: the encoding is one-to-one (doubles
    // round-trip exactly, decoded text is always valid UTF-8).
    const std::string encoded = DatasetJSON::encode(first);
    ImportedDataset second;
    try {
        second = DatasetJSON::decode(encoded);
    } catch (const UserFacingError&) {
        std::abort(); // our own output must always read back
    }
    if (DatasetJSON::encode(second) != encoded) std::abort();
    if (!(second == first) && encoded.find("\"NaN\"") == std::string::npos) std::abort();
    return 0;
}
