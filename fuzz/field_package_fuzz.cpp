// Any bytes through the whole field package import: the reader (the manifest
// out of the archive), then the dataset builder on its table. Absence, and the
// builder's and the table limits' sentences, are correct answers; a crash, a
// sanitizer report, runaway memory, any other exception, a row whose width
// differs from the header count or a dataset whose columns disagree is a
// finding.
#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto result = vantrel::VorraFieldReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!result) return 0;
        for (const auto& row : result->rows)
            if (row.size() != result->headers.size()) __builtin_trap();
        if (!result->hasEmbeddedData()) return 0;
        const vantrel::ImportedDataset dataset = vantrel::StatPackageImporter::build(
            result->title, result->headers, result->labels, std::move(result->rows));
        if (dataset.headers.size() != result->headers.size() || dataset.variables.size() != dataset.headers.size())
            __builtin_trap();
    } catch (const vantrel::UserFacingError&) {
    }
    return 0;
}
