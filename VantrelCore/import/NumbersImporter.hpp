#pragma once

// Numbers documents: the first sheet is converted to CSV text by the SheetJS
// script ("xlsx.full.min.js", installed by scripts/install-sheetjs), then
// imported as CSV. The script runs in a child process, the helper
// vantrel-numbers-converter (a fresh JavaScriptCore context with no host
// bindings), under limits of memory and processor time: a document that makes
// it run away ends as cannotParse, never takes the application with it.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class NumbersImportError : public UserFacingError {
public:
    enum class Case { cannotParse, converterUnavailable, emptyDocument };

    static NumbersImportError cannotParse(const std::string& detail);
    static NumbersImportError converterUnavailable();
    static NumbersImportError emptyDocument();

    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }
    bool operator==(const NumbersImportError& other) const {
        return case_ == other.case_ && std::string_view(what()) == other.what();
    }

private:
    NumbersImportError(Case errorCase, const std::string& message) : UserFacingError(message), case_(errorCase) {}
    Case case_;
};

namespace NumbersImporter {

// The environment variable that names the converter script in place of the
// installed one (tests point it at a missing or a stand-in script).
inline constexpr const char* kScriptOverrideVariable = "VANTREL_SHEETJS_SCRIPT";

// Where the converter script is looked for: the override when it is an
// absolute path, else "sheetjs/xlsx.full.min.js" in the resources folder
// installed with the running program (ProgramFolders); empty when the kernel
// does not name the program.
std::filesystem::path scriptLocation();

// The environment variable that names the helper program (an absolute path
// only); without it the helper is the one installed beside the running
// program, and nowhere else.
inline constexpr const char* kConverterOverrideVariable = "VANTREL_NUMBERS_CONVERTER";
std::filesystem::path converterLocation();

// What one conversion may take: memory and processor time grow with the
// document. A busy machine stretches the running time, not the processor
// time a conversion needs; the running time only has a backstop, ten times
// the processor time and a minute, for a converter that waits instead of
// working.
struct ConversionLimits {
    std::uint64_t memoryBytes = 0;
    std::chrono::milliseconds processorTime{0};
};
ConversionLimits conversionLimits(std::size_t documentBytes);

// Reads the document (FileReadError passes through), converts it, and imports
// the CSV text under the document's file name; blank text is emptyDocument.
ImportedDataset importNumbers(const std::filesystem::path& from);

// The CSV text of the document's first sheet, as the script writes it. The
// document must be a ZIP archive within the read budget of an XLSX workbook
// (ZipArchiveReader::ReadBudget) before the script sees it.
std::string convertToCSV(std::string_view documentBytes);
std::string convertToCSV(std::string_view documentBytes, const ConversionLimits& limits);

} // namespace NumbersImporter
} // namespace vantrel
