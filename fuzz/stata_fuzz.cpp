// Any bytes through the Stata reader. Absence and the table-size error are
// correct answers; a crash, a sanitizer report, runaway memory or any other
// exception is a finding.
#include "VantrelCore/import/StataReader.hpp"
#include "VantrelCore/import/TableLimits.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto result = vantrel::StataReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
        if (result)
            for (const vantrel::Row& row : result->rows)
                if (row.size() != result->variableNames.size()) __builtin_trap();
    } catch (const vantrel::TableTooLargeError&) {
    }
    return 0;
}
