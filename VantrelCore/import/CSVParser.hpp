#pragma once

#include "VantrelCore/dataset/ImportReadiness.hpp"
#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class CSVParserError : public UserFacingError {
public:
    enum class Case { emptyFile, unterminatedQuote };
    explicit CSVParserError(Case c);
    Case errorCase() const { return case_; }

private:
    Case case_;
};

struct CSVParseResult {
    std::vector<std::string> headers;
    Table rows; // each exactly headers.size() long
    std::vector<ImportRowNormalizationReport> rowReports;
    // For the import notes: title lines skipped above the header, a header
    // that gained the row names' column.
    std::vector<std::string> notes;
    bool operator==(const CSVParseResult&) const = default;
};

namespace CSVParser {

// Splits UTF-8 text into header and normalised data rows. The header is the
// first record that is not blank, with two exceptions, each named in the
// notes: when every data row has exactly one field more than the header and
// those fields are not all empty (R's write.table with row names), the header
// gains a blank first field; and when the first records hold one field each
// (a title, comments) and the records after them agree on more fields, the
// header is the first of those, and the records above it are skipped. The text is taken by
// value so a large file's buffer is released as soon as it has been split.
// Throws CSVParserError; TableTooLargeError when the kept rows and the header
// pass the table's limits (cells, or their cost in memory) or would be mostly
// padding, refused before the rows are kept when the text is large enough to
// allow it; CSVImportError::noDataRows when no data row is left and the header
// record alone is too wide for any table.
// Large texts are split into record-aligned chunks of about `chunkBytes`
// parsed on the thread pool, with the same result as one pass on one thread.
// 0: chunks of a few megabytes, when the pool has more than one thread.
CSVParseResult parse(std::string text, std::size_t chunkBytes = 0);

// The importer's entry: as parse, but when no data row is left it throws
// CSVImportError::noDataRows with the header count without building the headers.
CSVParseResult parseTable(std::string text, std::size_t chunkBytes = 0);

// parse in one pass on the calling thread, whatever the text's size.
CSVParseResult parseOnOneThread(std::string text);

// ",", tab or ";", looking at the first 8 lines outside quotes: the one candidate
// that gives every non-blank line the same field count (at least 2), if only one
// does; otherwise the most frequent, ties going to the earlier.
char detectDelimiter(std::string_view text);

} // namespace CSVParser
} // namespace vantrel
