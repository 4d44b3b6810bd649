// Any bytes through the field package reader. Absence and the table-size
// error are correct answers; a crash, a sanitizer report, runaway memory or
// any other exception is a finding.
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto result = vantrel::VorraFieldReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
        if (result)
            for (const auto& row : result->rows)
                if (row.size() != result->headers.size()) __builtin_trap();
    } catch (const vantrel::TableTooLargeError&) {
    }
    return 0;
}
