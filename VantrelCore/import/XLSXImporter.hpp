#pragma once

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class XLSXImportError : public UserFacingError {
public:
    enum class Case { unzipFailed, noDataRows, xmlParseFailed, missingWorkbook, noReadableWorksheet, noHeaderRow };
    static XLSXImportError unzipFailed(const std::string& detail);
    static XLSXImportError noDataRows(std::int64_t columnCount);
    static XLSXImportError xmlParseFailed(const std::string& detail);
    static XLSXImportError missingWorkbook();
    static XLSXImportError noReadableWorksheet();
    static XLSXImportError noHeaderRow();

    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }
    bool operator==(const XLSXImportError& other) const {
        return case_ == other.case_ && std::string_view(what()) == other.what();
    }

private:
    XLSXImportError(Case c, const std::string& message) : UserFacingError(message), case_(c) {}
    Case case_;
};

// Reads the cell values of one worksheet of an Excel workbook (.xlsx): the
// first non-codebook sheet with a header row and data rows wins.
namespace XLSXImporter {

// Throws XLSXImportError, TableTooLargeError, or FileReadError. The workbook
// is read in memory: only the parts it uses (workbook, relationships, shared
// strings, worksheets tried), each streamed into the XML parser as it is
// inflated, all of them under one budget; nothing is written to disk.
ImportedDataset importXLSX(const std::filesystem::path& from);

// 0-based column of a cell reference ("B3", "$B$3", "aa7"); nothing without
// letters or beyond the last worksheet column (XFD).
std::optional<std::int64_t> columnIndex(std::string_view reference);

} // namespace XLSXImporter
} // namespace vantrel
