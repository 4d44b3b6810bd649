// Any bytes through the whole Stata import: the reader, then the dataset
// builder on what it read. Absence, and the builder's and the table limits'
// sentences, are correct answers; a crash, a sanitizer report, runaway memory,
// any other exception, a row whose width differs from the variable count or a
// dataset whose columns disagree is a finding.
#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/StataReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto result = vantrel::StataReader::read(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!result) return 0;
        for (vantrel::RowView row : result->rows)
            if (row.size() != result->variableNames.size()) __builtin_trap();
        const vantrel::ImportedDataset dataset = vantrel::StatPackageImporter::build(
            "fuzz.dta", result->variableNames, result->variableLabels, std::move(result->rows));
        if (dataset.headers.size() != result->variableNames.size() ||
            dataset.variables.size() != dataset.headers.size())
            __builtin_trap();
    } catch (const vantrel::UserFacingError&) {
    }
    return 0;
}
