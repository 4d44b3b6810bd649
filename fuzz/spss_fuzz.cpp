// Any bytes through the SPSS system-file reader. No result and the table-size
// error are correct answers; a crash, a sanitizer report, another exception or
// a row whose width differs from the variable count is a finding.
#include "VantrelCore/import/SPSSReader.hpp"
#include "VantrelCore/import/TableLimits.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto result = vantrel::SPSSReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!result) return 0;
        for (const vantrel::Row& row : result->rows)
            if (row.size() != result->variableNames.size()) __builtin_trap();
    } catch (const vantrel::TableTooLargeError&) {
    }
    return 0;
}
