// Any bytes as an .xlsx workbook: written to a temporary file and imported.
// The importer's own errors, the table limit and file-system errors from
// extraction are correct answers; a crash, a sanitizer report, any other
// exception, runaway memory or a leftover extraction folder is a finding.
#include "VantrelCore/import/XLSXImporter.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path workbookPath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("xlsx-fuzz-" + std::to_string(::getpid()) + ".xlsx");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = workbookPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        (void)vantrel::XLSXImporter::importXLSX(path);
    } catch (const vantrel::UserFacingError&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
