// Any bytes through the text decoder and the whole delimited-text import. A
// user-facing error is a correct answer; a crash, a sanitizer report or any
// other exception is a finding.
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> text = vantrel::TextEncoding::decodeToUTF8(std::move(bytes));
    if (!text) return 0;
    try {
        vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV("fuzz.csv", std::move(*text));
        for (const vantrel::Row& row : dataset.rows)
            if (row.size() != dataset.headers.size()) __builtin_trap();
    } catch (const vantrel::UserFacingError&) {
    }
    return 0;
}
