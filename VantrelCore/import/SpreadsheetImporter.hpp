#pragma once

// The one door through which every dataset file enters: the reader is chosen
// by the file's lower-cased extension.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class SpreadsheetImportError : public UserFacingError {
public:
    enum class Case { unsupportedFileType };

    static SpreadsheetImportError unsupportedFileType(const std::string& extension);

    Case errorCase() const { return Case::unsupportedFileType; }
    const std::string& extension() const { return extension_; }
    std::string errorDescription() const { return what(); }
    bool operator==(const SpreadsheetImportError& other) const { return extension_ == other.extension_; }

private:
    SpreadsheetImportError(const std::string& message, std::string extension)
        : UserFacingError(message), extension_(std::move(extension)) {}
    std::string extension_;
};

namespace SpreadsheetImporter {

// What the import reads, as the sentences that name it say:
// ".csv, .tsv, .txt, .xlsx, .numbers, .sav, .dta, .vorra and .vorrafield files".
std::string readableFormats();

// The extensions the import reads, lower-case and without the dot, in the
// order of that list: what every panel that offers files to import offers.
std::vector<std::string_view> readableExtensions();

// The text after the last full stop of the last path component, lower-cased;
// empty when there is none.
std::string lowercasedExtension(const std::filesystem::path& location);

// "csv", "tsv", "txt" or none: delimited text; "xlsx": workbook; "numbers":
// Numbers document; "sav": SPSS; "dta": Stata; "vorra": survey package;
// "vorrafield": field package. Anything else throws unsupportedFileType before
// the file is opened. Every reader's error passes through unchanged.
ImportedDataset importData(const std::filesystem::path& from);

} // namespace SpreadsheetImporter
} // namespace vantrel
