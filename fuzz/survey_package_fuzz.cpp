// Any bytes through the survey package reader. Absence and the table-size
// error are correct answers; a crash, a sanitizer report, runaway memory or
// any other exception is a finding.
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VorraReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto result = vantrel::VorraReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
        if (result && result->hasEmbeddedData() != result->notes.empty()) __builtin_trap();
    } catch (const vantrel::TableTooLargeError&) {
    }
    return 0;
}
