#pragma once

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrel {

class CSVImportError : public UserFacingError {
public:
    enum class Case { unsupportedFileType, noDataRows, unreadableTextEncoding };
    static CSVImportError unsupportedFileType(const std::string& extension);
    static CSVImportError noDataRows(std::int64_t columnCount);
    static CSVImportError unreadableTextEncoding();
    Case errorCase() const { return case_; }

private:
    CSVImportError(Case c, const std::string& message) : UserFacingError(message), case_(c) {}
    Case case_;
};

namespace CSVImporter {

// Reads a .csv, .tsv, .txt or extension-less file in any supported encoding.
ImportedDataset importCSV(const std::filesystem::path& from);
// Builds the dataset from already decoded text; `source` says whether the
// text is this program's own writing (see CSVParser::TextSource).
ImportedDataset importCSV(const std::string& named, std::string content,
                          CSVParser::TextSource source = CSVParser::TextSource::file);

} // namespace CSVImporter
} // namespace vantrel
