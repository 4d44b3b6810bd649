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

struct HashRowsKept {
    static constexpr std::size_t kNamed = 3;
    std::int64_t count = 0;
    // The lines they begin on, as a person counts the file's lines (blank
    // lines and line breaks inside quoted fields included): at most kNamed, in file order.
    std::vector<std::int64_t> firstLines;
    // Takes in the rows of a later part of the file, whose lines are numbered `offset` further on.
    void add(const HashRowsKept& later, std::int64_t offset) {
        count += later.count;
        for (const std::int64_t line : later.firstLines)
            if (firstLines.size() < kNamed) firstLines.push_back(line + offset);
    }
    bool operator==(const HashRowsKept&) const = default;
};

struct CSVParseResult {
    std::vector<std::string> headers;
    Table rows; // each exactly headers.size() long
    std::vector<ImportRowNormalizationReport> rowReports;
    // For the import notes: lines skipped above the header (a separator line,
    // comments, a title) and comments below it, a header that gained the row
    // names' column or whose rows lost an empty last field, a file that looks
    // separated by spaces.
    std::vector<std::string> notes;
    // The character the fields were split at (a line feed for text read as one column).
    char delimiter = ',';
    // The header gained the row names' column: the first column holds the rows' names.
    bool rowNames = false;
    // Rows kept from records that begin with a bare # (a quoted "#…" field is
    // no comment to any reader), and the first few of their line numbers.
    HashRowsKept hashRowsKept;
    bool operator==(const CSVParseResult&) const = default;
};

namespace CSVParser {

// The note on a text without a delimiter whose lines hold space-separated
// fields (R's write.table by default): it imports as one column, which the
// import's outcome says.
inline constexpr std::string_view kSpaceSeparatedNote =
    "The file looks space-separated; Orra Studio reads comma-, tab- and semicolon-separated text. Save it with a "
    "comma (in R: write.csv) and import it again.";

// Splits UTF-8 text into header and normalised data rows. The header is the
// first record that is not blank, past a byte-order mark (which changes
// nothing else), with these exceptions, each named in the notes and each
// taken only when the first records below bear it out: a first line "sep=;"
// (Excel's, any one character) names the delimiter and is skipped; records
// beginning with # at the top (however many) are comments, as R and pandas
// read them, unless the types of the records below weigh for one of them as
// the header (the last with the table's field count, written as the records
// are, when the record below the # lines is a row like the rest, or the only
// row), the same for # lines among one-field titles; # lines alone whose last
// is wider than those above are a header with no rows; a later # record is a
// comment unless it has the header's field count, no comment has, and its
// fields have the rows' column types; when every data row has exactly one field more than the
// header, the first fields of all rows are unique and the extra fields not
// all empty, or the header and the rows' first fields alone are quoted (R's
// write.table with row names), the header gains a blank first field; when
// the first records hold one field each (a title) and the records after them
// agree on more fields, the header is the first of those, and the records
// above it are skipped, unless the rows are one field longer than the last of
// them only by an empty last field; and a text split by spaces with R's marks
// (its quotes, its NA, its row names 1, 2, 3, a header naming columns of
// numbers, lines of numbers only) is not split, each line one field. The text is taken by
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

// Where a text comes from: a file from elsewhere, whose lines beginning with
// # may be comments, or this program's own writing (the CSV made of a
// Numbers sheet), where a cell beginning with # is a cell like any other.
enum class TextSource { file, ownWriting };

// The importer's entry: as parse, but when no data row is left it throws
// CSVImportError::noDataRows with the header count without building the headers.
CSVParseResult parseTable(std::string text, TextSource source = TextSource::file, std::size_t chunkBytes = 0);

// parse in one pass on the calling thread, whatever the text's size.
CSVParseResult parseOnOneThread(std::string text);

// ",", tab or ";", looking at the first 8 lines outside quotes: the one candidate
// that gives every non-blank line the same field count (at least 2), if only one
// does; otherwise the most frequent, ties going to the earlier.
char detectDelimiter(std::string_view text);

} // namespace CSVParser
} // namespace vantrel
