// Decodes arbitrary bytes as a project archive. A refusal must be a
// user-facing error; anything that decodes must survive encode -> decode
// unchanged.

#include "VantrelCore/files/ProjectArchive.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ProjectArchive first;
    try {
        first = ProjectArchive::decode(input);
    } catch (const UserFacingError&) {
        return 0;
    }
    // A NaN scale bound makes == false even for equal records, so equality is
    // checked on the encodings, which are one-to-one.
    const std::string encoded = ProjectArchive::encode(first);
    ProjectArchive second;
    try {
        second = ProjectArchive::decode(encoded);
    } catch (const UserFacingError&) {
        std::abort(); // our own output must always read back
    }
    if (ProjectArchive::encode(second) != encoded) std::abort();
    if (!(second == first) && encoded.find("\"NaN\"") == std::string::npos) std::abort();
    return 0;
}
