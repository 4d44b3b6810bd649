// Every file shape the text import has been asked about, read through the
// application's import entry: the header and rows are what pandas.read_csv
// reads with the call beside each file (data/csv-shapes/expected.json, frozen
// by data/csv-shapes/make_fixtures.py, which also says who wrote each file:
// R, data.table, numpy, Python's csv module, a shipped file or a printf line);
// the first row's line in the file, the warnings and the notes are this
// import's own. A rule that moves any shape fails here.
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace csv_file_shapes_tests {

namespace {

struct Shape {
    std::string file;         // under the engine's test data
    std::int64_t firstLine;   // the line of the file the first data row stands on
    std::int64_t warnings;    // rows cut or padded
    std::vector<std::string> notes;
    friend void PrintTo(const Shape& s, std::ostream* out) { *out << s.file; }
};

const nlohmann::json& references() {
    static const nlohmann::json all =
        nlohmann::json::parse(Files::readAll(orra::testing::engineTestData() / "csv-shapes" / "expected.json"));
    return all;
}

const std::string kRowNames = "Every data row has one field more than the header, as in files R writes with row "
                              "names: those first fields were kept as a first column of their own.";
const std::string kTrailing =
    "Every data row has one empty field more than the header, read as a delimiter at the end of the row and left "
    "out. If the file has row names the header lacks (as R's write.table writes them), the columns may be shifted "
    "by one.";
const std::string kSpaces(CSVParser::kSpaceSeparatedNote);
const std::string kHashComment = "Line 1 above the header was skipped: it is a comment (beginning with #).";

std::string hashHeader(int line) {
    return "Line " + std::to_string(line) +
           " begins with # but was read as the header: the types of the records below it show that it names their "
           "columns.";
}

std::string oneFieldLinesAbove(int last, int fields) {
    return "Lines 1\u2013" + std::to_string(last) +
           " above the header were skipped: they hold a title or comments of one field, where the header and the "
           "rows below it have " +
           std::to_string(fields) + " fields.";
}

std::string commentsBelow(int count) {
    return std::to_string(count) + (count == 1 ? " comment line (beginning with #) below the header was skipped."
                                               : " comment lines (beginning with #) below the header were skipped.");
}

// The # line above the header where the types told neither reading.
std::string untoldHeader(int line) {
    return "Line " + std::to_string(line) + " was read as the header and line " + std::to_string(line - 1) +
           " above it (beginning with #) as a comment, as R and pandas read such lines: the records below do not "
           "tell which line names the columns.";
}

std::string oneFieldLineAbove(int fields) {
    return "Line 1 above the header was skipped: it holds a title or comment of one field, where the header and the "
           "rows below it have " +
           std::to_string(fields) + " fields.";
}

// Lines above space-separated text, and above one column.
std::string linesAbove(int last, const std::string& one, const std::string& many) {
    return last == 1 ? "Line 1 above the header was skipped: it holds " + one
                     : "Lines 1\u2013" + std::to_string(last) + " above the header were skipped: they hold " + many;
}
std::string linesAboveSpaces(int last) { return linesAbove(last, "a title or a comment.", "a title or comments."); }
std::string linesAboveOneColumn(int last) {
    return linesAbove(last, "a title or a comment above the column's name.",
                      "a title or comments above the column's name.");
}

// The columns of numbers no figure reads in a file whose decimal mark is the comma, named with
// their first decimal commas: `names` as a sentence lists them, one column or several.
std::string decimalCommas(const std::string& names, const std::string& examples, bool several = false) {
    return "The file writes decimals with commas, as Excel and R's write.csv2 do where the comma is the decimal mark. " +
           names + (several ? " write their" : " writes its") + " numbers with decimal commas (" + examples +
           "), which are read as text, not numbers: no figure is given for " + (several ? "them" : "it") +
           ", as it would leave out every number written so. To read " + (several ? "them" : "it") +
           ", save the file with full stops as decimal points (in R: write.csv; in Excel: the decimal separator \".\" "
           "under Advanced options) and import it again.";
}

const std::string kUnnamedRowNames =
    "The first column has no name and holds a value of its own in every row, as R's write.csv and pandas' to_csv "
    "write the rows' names: \u201CColumn 1\u201D was read as the rows' names, an identifier offered to no analysis.";

std::string hashRowsKept(const std::string& count, const std::string& lines) {
    return count + " begin with # and were kept as rows (lines " + lines +
           "): their fields fit the columns. R (comment.char = \"#\") and pandas (comment = \"#\") would leave "
           "them out as comments.";
}

std::string hashRowKept(int line) {
    return "Line " + std::to_string(line) +
           " begins with # and was kept as a row: its fields fit the columns. R (comment.char = \"#\") and pandas "
           "(comment = \"#\") would leave it out as a comment.";
}

class FileShapesTest : public ::testing::TestWithParam<Shape> {};

TEST_P(FileShapesTest, ReadsAsTheReferenceReadsIt) {
    const Shape& shape = GetParam();
    const nlohmann::json& reference = references().at(shape.file);
    SCOPED_TRACE(reference["call"].get<std::string>());
    const ImportedDataset dataset = SpreadsheetImporter::importData(orra::testing::engineTestData() / shape.file);

    // pandas leaves the row names' column unnamed; the import names a blank
    // header by its place, and trims the blanks around a name as R does.
    std::vector<std::string> header = reference["header"].get<std::vector<std::string>>();
    std::int64_t blankHeaders = 0;
    for (std::size_t i = 0; i < header.size(); ++i) {
        header[i].erase(0, header[i].find_first_not_of(' '));
        if (header[i].empty()) {
            header[i] = "Column " + std::to_string(i + 1);
            ++blankHeaders;
        }
    }
    EXPECT_EQ(dataset.headers, header);
    std::vector<std::vector<std::string>> rows;
    for (RowView row : dataset.rows) rows.emplace_back(row.begin(), row.end());
    EXPECT_EQ(rows, reference["rows"].get<std::vector<std::vector<std::string>>>());

    const ImportReadinessMetadata& meta = dataset.importMetadata;
    ASSERT_FALSE(meta.rowSummaries.empty());
    EXPECT_EQ(meta.rowSummaries[0].sourceRowNumber, shape.firstLine);
    const auto count = [&](ImportReadinessIssueKind kind) {
        return std::count_if(meta.issues.begin(), meta.issues.end(),
                             [&](const ImportReadinessIssue& issue) { return issue.kind == kind; });
    };
    EXPECT_EQ(count(ImportReadinessIssueKind::emptyHeader), blankHeaders);
    EXPECT_EQ(count(ImportReadinessIssueKind::duplicateHeader), 0);
    EXPECT_EQ(count(ImportReadinessIssueKind::rowColumnMismatch), shape.warnings);
    EXPECT_EQ(meta.notes, shape.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileShapesTest,
    ::testing::Values(
        // R's write.table with row names (sep = ","), one field more on every
        // row; rows of other lengths cut or padded; a title; a block of
        // comments; one-field lines with no table below them.
        Shape{"r-csv/mtcars-write-table.csv", 2, 0, {kRowNames}},
        Shape{"r-csv/quoted-row-names.csv", 2, 0, {kRowNames}},
        Shape{"csv-shapes/row-names-blank-line.csv", 2, 0, {kRowNames}},
        Shape{"csv-shapes/trailing-delimiter.csv", 2, 2, {kTrailing}},
        Shape{"csv-shapes/some-rows-longer.csv", 2, 1, {}},
        Shape{"csv-shapes/rows-of-other-lengths.csv", 2, 2, {}},
        Shape{"csv-titles/title-above-header.csv", 3, 0, {oneFieldLineAbove(5)}},
        Shape{"csv-titles/comment-block.csv", 26, 0,
              {"Lines 1\u201324 above the header were skipped: they hold a title or comments of one field, where the "
               "header and the rows below it have 3 fields."}},
        Shape{"csv-shapes/one-column-names.csv", 2, 0, {}},
        Shape{"csv-shapes/one-column-comma-line.csv", 2, 1, {}},
        Shape{"csv-shapes/title-over-one-row.csv", 2, 1, {}},
        Shape{"csv-shapes/long-one-field-run.csv", 2, 3,
              {"In \u201Cline 0\u201D, 2 of 103 values are numbers (\"1\", \"3\"): the column is read as text, as at "
               "most half of its values are numbers, and no figure reads it."}},
        // Excel's separator line; comments above and inside the table; R's
        // quotes telling the row names over an empty last column; a one-field
        // header over rows ending in a delimiter; space-separated text named,
        // and lines of words that are none.
        Shape{"csv-titles/excel-separator-line.csv", 3, 0,
              {"Line 1 names the separator, as Excel writes it: the fields were split at semicolons and the line was "
               "skipped."}},
        Shape{"csv-titles/comment-with-delimiter.csv", 3, 0, {kHashComment}},
        Shape{"csv-titles/stan-output.csv", 19, 0,
              {"Lines 1\u201313 above the header were skipped: they hold a title or comments of one field, where the "
               "header and the rows below it have 9 fields.",
               "9 comment lines (beginning with #) below the header were skipped."}},
        Shape{"r-csv/commented-one-column.csv", 3, 0, {oneFieldLineAbove(2), kRowNames}},
        Shape{"r-csv/last-column-missing.csv", 2, 0, {kRowNames}},
        Shape{"csv-shapes/quoted-row-names-last-empty.csv", 2, 0, {kRowNames}},
        Shape{"csv-shapes/quoted-header-trailing-delimiter.csv", 2, 2, {kTrailing}},
        Shape{"csv-titles/one-column-trailing-delimiter.csv", 2, 3, {kTrailing}},
        Shape{"csv-titles/title-above-trailing-delimiter.csv", 3, 3, {linesAboveOneColumn(1), kTrailing}},
        Shape{"r-csv/mtcars-default.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/space-numbers.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/space-quoted-row-names.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/words-full-names.txt", 2, 0, {}},
        Shape{"csv-shapes/words-answers.txt", 2, 0, {}},
        Shape{"csv-shapes/space-uneven.txt", 2, 0, {}},
        Shape{"csv-shapes/one-column-numbers.txt", 2, 0, {}},
        // A line beginning with # is the header when the record below it is a
        // row like the rest; the # lines are comments when that record is a
        // header (text above numbers).
        Shape{"csv-shapes/s57-agencies.csv", 2, 11, {hashHeader(1)}},
        Shape{"csv-shapes/bed-track.tsv", 3, 0, {oneFieldLineAbove(4), hashHeader(2)}},
        Shape{"csv-shapes/numpy-header.csv", 3, 0, {oneFieldLineAbove(3), hashHeader(2)}},
        Shape{"csv-shapes/hash-column-under-comment.csv", 3, 0, {oneFieldLineAbove(3), hashHeader(2)}},
        Shape{"csv-shapes/hash-header-short-row.csv", 2, 1, {hashHeader(1)}},
        Shape{"csv-shapes/count-header-short-row.csv", 2, 1, {hashHeader(1)}},
        Shape{"csv-shapes/comment-above-one-column.csv", 3, 0, {linesAboveOneColumn(1)}},
        Shape{"csv-shapes/comment-with-table-width.csv", 3, 0, {kHashComment}},
        // Row names are unique: repeated first fields over a trailing delimiter,
        // and a writer that quotes every field, leave the columns in place.
        Shape{"csv-shapes/fillheader.csv", 2, 9, {kTrailing}},
        Shape{"csv-shapes/quoted-trailing-delimiter.csv", 2, 3, {kTrailing}},
        // A byte-order mark before comments.
        Shape{"csv-shapes/stan-bom.csv", 10, 0,
              {"Lines 1\u20134 above the header were skipped: they hold a title or comments of one field, where the "
               "header and the rows below it have 5 fields.",
               "6 comment lines (beginning with #) below the header were skipped."}},
        Shape{"csv-shapes/bom-comment-above-table.csv", 3, 0, {kHashComment}},
        // Rows beginning with # that have the table's field count, which no comment has.
        Shape{"csv-shapes/hash-tags.csv", 3, 0, {oneFieldLineAbove(2), hashRowsKept("2 lines", "3, 5")}},
        // R's default write.table is named, its lines read whole; one-column
        // files whose values hold a space are not.
        Shape{"csv-shapes/iris-space-unquoted.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/dates-space-default.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/comma-in-text-space-default.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/phone-one-column.csv", 2, 0, {}},
        Shape{"csv-shapes/choices-one-column.csv", 2, 0, {}},
        // Excel's separator line naming any one character.
        Shape{"csv-shapes/excel-pipe-separator.csv", 3, 0,
              {"Line 1 names the separator, as Excel writes it: the fields were split at \u201C|\u201D and the line "
               "was skipped."}},
        // A # record inside a table is a comment unless its fields have the
        // rows' types: text where the rows hold numbers, or "# " opening prose.
        Shape{"csv-shapes/stan-comment-at-width.csv", 4, 0, {oneFieldLinesAbove(2, 5), commentsBelow(1)}},
        Shape{"csv-shapes/logger-comment-at-width.csv", 2, 0, {commentsBelow(1)}},
        // A # line above a header the types cannot prove is a comment: years
        // above rates prove the years a header; where nothing tells, R's and
        // pandas' reading, named.
        Shape{"csv-shapes/comment-above-years.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/comment-above-text-table.csv", 3, 0, {untoldHeader(2)}},
        Shape{"csv-shapes/comment-above-r-answers.csv", 3, 0, {untoldHeader(2)}},
        // R's write.table with quote = FALSE and row names is named as space-separated.
        Shape{"csv-shapes/iris-space-row-names.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/factor-number-space-row-names.txt", 2, 0, {kSpaces}},
        // A byte-order mark changes nothing, the quotes included.
        Shape{"csv-shapes/bom-quoted-comma-header.csv", 2, 0, {}},
        Shape{"csv-shapes/bom-quoted-header.csv", 2, 0, {}},
        Shape{"csv-shapes/bom-r-row-names-na-empty.csv", 2, 0, {kRowNames}},
        // One data row under # lines is a table.
        Shape{"csv-shapes/bed-one-row.tsv", 3, 0, {oneFieldLineAbove(4), hashHeader(2)}},
        Shape{"csv-shapes/numpy-one-row.csv", 2, 0, {hashHeader(1)}},
        Shape{"csv-shapes/hash-column-one-row.csv", 3, 0, {oneFieldLineAbove(3), hashHeader(2)}},
        Shape{"csv-shapes/vcf-one-variant.tsv", 4, 0, {oneFieldLinesAbove(2, 8), hashHeader(3)}},
        // Row names are decided on every row: a repeat after the sample leaves the columns in place.
        Shape{"csv-shapes/row-names-repeat-below-sample.csv", 2, 10, {kTrailing}},
        // One column under a two-word header is not space-separated.
        Shape{"csv-shapes/phone-two-word-header.csv", 2, 0, {}},
        Shape{"csv-shapes/blood-pressure-one-column.csv", 2, 0, {}},
        // A header of whole numbers over numbers (years, counts, codes) under
        // a # line at the table's width written as prose: the records do not
        // tell the readings apart, so R's and pandas' reading, named; a tie
        // of a comment naming the columns over a header naming them too.
        Shape{"csv-shapes/years-whole-numbers.csv", 3, 0, {untoldHeader(2)}},
        Shape{"csv-shapes/years-r-whole-numbers.csv", 3, 0, {untoldHeader(2)}},
        Shape{"csv-shapes/population-counts.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/item-codes-semicolon.csv", 3, 0, {untoldHeader(2)}},
        Shape{"csv-shapes/region-years-tie.csv", 3, 0, {kHashComment}},
        // Two space-separated columns: numbers with no header, under a #
        // line, R's row names without a header, a Date column beside a number.
        Shape{"csv-shapes/savetxt-two-columns.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/hash-names-space-numbers.txt", 3, 0, {linesAboveSpaces(1), kSpaces}},
        Shape{"csv-shapes/r-one-column-no-header.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/dates-two-columns.txt", 2, 0, {kSpaces}},
        // A title line, then a # comment, then a table.
        Shape{"csv-shapes/title-comment-table.csv", 4, 0, {oneFieldLinesAbove(2, 3)}},
        // More than 100 # lines above a table, every one counted.
        Shape{"csv-shapes/vcf-150-contigs.tsv", 153, 0, {oneFieldLinesAbove(151, 8), hashHeader(152)}},
        Shape{"csv-shapes/stan-110-settings.csv", 112, 0, {oneFieldLinesAbove(110, 5)}},
        // A data row beginning with # whose fields have the rows' types.
        Shape{"csv-shapes/hash-label-row.csv", 2, 0, {hashRowKept(3)}},
        // R's row names over a frame of text only, and over one number column.
        Shape{"csv-shapes/r-row-names-text-only.txt", 2, 0, {kSpaces}},
        Shape{"csv-shapes/r-row-names-one-number.txt", 2, 0, {kSpaces}},
        // A comment over a header of a label and years: settings, and comments
        // in files written with ", " whose spacing shows nothing: a label
        // column beside the years is no sign that the comment names them.
        Shape{"csv-shapes/settings-over-label-years.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/comma-space-comment.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/comma-space-short-comment.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/settings-over-csv2-row-names.csv", 3, 0, {kHashComment, kUnnamedRowNames}},
        // A blank line among the # lines hides none of them (the rows are
        // numbered by record: the blank line is none).
        Shape{"csv-shapes/vcf-blank-among-hash-lines.tsv", 12, 0, {oneFieldLinesAbove(11, 8), hashHeader(12)}},
        Shape{"csv-shapes/hash-blank-space-numbers.txt", 5, 0, {linesAboveSpaces(3), kSpaces}},
        // A comment's commas are no delimiter's; a word where the rows hold times is no row's.
        Shape{"csv-shapes/semicolon-decimal-comma-note.csv", 2, 0,
              {commentsBelow(1), decimalCommas("\u201Cscore\u201D, \u201Cweight\u201D and \u201Cheight\u201D",
                                               "\"2,5\", \"3,5\", \"1,25\"", true)}},
        Shape{"csv-shapes/logger-comment-tabs.tsv", 2, 0, {commentsBelow(1)}},
        // A title over a comment over two columns, which R's row names would also fit.
        Shape{"csv-shapes/title-comment-two-columns.csv", 4, 0, {oneFieldLinesAbove(2, 2)}},
        // A comment without "=" over a header with R's row names (write.csv2) or a label and years, from
        // csv.writer and printf: one field short of the table or as wide, key:value pairs, no blanks.
        Shape{"csv-shapes/csv2-comment-decimal-commas.csv", 3, 0,
              {kHashComment, kUnnamedRowNames,
               decimalCommas("\u201Ceinkommen\u201D", "\"2412,5\", \"1830,75\", \"3105,2\"")}},
        Shape{"csv-shapes/csv-writer-comment-over-years.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/csv-writer-wide-comment-over-years.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/pairs-comment-over-years.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/wide-pairs-comment-over-years.csv", 3, 0, {kHashComment}},
        Shape{"csv-shapes/gdp-comment-over-years.csv", 3, 0, {kHashComment}},
        // A title over tables of two columns (years, decimal commas, text) and of one (a title of one
        // field, and one written as a sentence); a title and a comment over space-separated text.
        Shape{"csv-shapes/title-two-years.csv", 3, 0, {oneFieldLineAbove(2)}},
        Shape{"csv-shapes/title-two-decimal-commas.csv", 3, 0,
              {oneFieldLineAbove(2),
               decimalCommas("\u201Crate\u201D and \u201Cshare\u201D", "\"1,5\", \"7,25\", \"2,5\"", true)}},
        Shape{"csv-shapes/title-two-text-columns.csv", 3, 0, {oneFieldLineAbove(2)}},
        Shape{"csv-shapes/title-one-column.csv", 3, 0, {linesAboveOneColumn(1)}},
        Shape{"csv-shapes/sentence-title-one-column.csv", 3, 0,
              {"Line 1 above the header was skipped: it holds a title written as a sentence, where the header and "
               "the rows below it have 1 field."}},
        Shape{"csv-shapes/title-comment-space-separated.txt", 4, 0, {linesAboveSpaces(2), kSpaces}},
        // A reading commented out: # before a time, a date, R's quoted row name.
        Shape{"csv-shapes/logger-reading-commented.tsv", 2, 0, {commentsBelow(1)}},
        Shape{"csv-shapes/dates-reading-commented.csv", 2, 0, {commentsBelow(1)}},
        Shape{"csv-shapes/r-row-names-reading-commented.csv", 2, 0, {kRowNames, commentsBelow(1)}},
        // What spreadsheets and R write first: Excel's ";" file with a decimal comma among whole
        // numbers (its one decimal is written with the comma: no figure reads the column); write.csv's row names under an
        // empty name; a reading commented out under ids holding a letter, kept and named (R with
        // comment.char = "#" and pandas with comment = "#" read 3 rows); a title padded with commas.
        Shape{"csv-shapes/excel-semicolon-decimal-comma.csv", 2, 0, {decimalCommas("\u201Cwert\u201D", "\"2,5\"")}},
        Shape{"csv-shapes/write-csv-row-names.csv", 2, 0, {kUnnamedRowNames}},
        Shape{"csv-shapes/hash-letter-id-row.csv", 2, 0, {hashRowKept(4)}},
        Shape{"csv-shapes/padded-title.csv", 3, 0,
              {"Line 1 above the header was skipped: it holds one cell (a title or a note), not column names."}},
        // The rows' names under an empty name in whatever order a cleaned frame leaves R in (na.omit,
        // subset, a sort, ids as names; write.csv2 with its decimal commas) and pandas after a filter
        // or a sort: the identifier, named. R's read.csv reads them as a column named "" of its own.
        Shape{"csv-shapes/na-omit-airquality.csv", 2, 0, {kUnnamedRowNames}},
        Shape{"csv-shapes/subset-toothgrowth.csv", 2, 0, {kUnnamedRowNames}},
        Shape{"csv-shapes/order-toothgrowth.csv", 2, 0, {kUnnamedRowNames}},
        Shape{"csv-shapes/ids-as-row-names.csv", 2, 0, {kUnnamedRowNames}},
        Shape{"csv-shapes/write-csv2-na-omit.csv", 2, 0,
              {kUnnamedRowNames, decimalCommas("\u201CWind\u201D", "\"7,4\", \"12,6\", \"11,5\"")}},
        Shape{"csv-shapes/pandas-filter-to-csv.csv", 2, 0, {kUnnamedRowNames}},
        Shape{"csv-shapes/pandas-sort-values-to-csv.csv", 2, 0, {kUnnamedRowNames}},
        // Cells mixed either way, each column read as most of its cells are and named: decimal commas
        // in a tab file (write.table(dec = ",")) and beside "k.A." (columns no figure reads, named as
        // such, the text among them with them); one number among genders and among schooling in
        // words; two "refused" among scores.
        Shape{"csv-shapes/write-table-tab-decimal-comma.tsv", 2, 0,
              {decimalCommas("\u201Cgewicht\u201D and \u201Cgroesse\u201D", "\"61,5\", \"72,25\", \"80,75\"", true)}},
        Shape{"csv-shapes/excel-decimal-commas-k-a.csv", 2, 0,
              {decimalCommas("\u201Cwert\u201D and \u201Cgewicht\u201D", "\"2,5\", \"3,75\", \"4,25\"", true)}},
        Shape{"csv-shapes/survey-gender-number.csv", 2, 0,
              {"In \u201Cgender\u201D, 1 of 40 values is a number (\"2\"): the column is read as text, as at most "
               "half of its values are numbers, and no figure reads it."}},
        Shape{"csv-shapes/education-one-number.csv", 2, 0,
              {"In \u201Ceducation\u201D, 1 of 12 values is a number (\"12\"): the column is read as text, as at "
               "most half of its values are numbers, and no figure reads it."}},
        Shape{"csv-shapes/scores-two-refused.csv", 2, 0,
              {"In \u201Cscore\u201D, 2 cells are not numbers (\"refused\"): they are neither values nor missing; "
               "every figure leaves them out and names them."}},
        // Excel's ";" file whose first column holds a formula's error: rows of a column of numbers, never
        // comments (a column no figure reads: its decimals are written with commas).
        Shape{"csv-shapes/excel-error-first-column.csv", 2, 0,
              {decimalCommas("\u201Cquote\u201D", "\"0,5\", \"1,25\", \"0,75\"")}},
        // A row kept from a # line is named by the line a person counts: past a blank line, and past a
        // quoted field holding a line break.
        Shape{"csv-shapes/hash-row-after-blank-line.csv", 2, 0, {hashRowKept(5)}},
        Shape{"csv-shapes/hash-row-after-quoted-break.csv", 2, 0, {hashRowKept(5)}}),
    [](const ::testing::TestParamInfo<Shape>& info) {
        std::string name = info.param.file.substr(info.param.file.find('/') + 1);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A header with no rows under # lines: no table. A # line above a header is a
// comment, as R and pandas read it (not one row under the comment); a last #
// line wider than those above it, with nothing below, is the header (BED's
// "#chrom" under its track line, as BED's readers take it: pandas with
// comment='#' reads nothing), not one row under the track line.
TEST(FileShapesHeaderOnly, AHeaderUnderHashLinesLeavesNoRows) {
    const nlohmann::json& reference = references().at("csv-shapes/comment-above-header-only.csv");
    ASSERT_TRUE(reference["rows"].empty());
    const std::pair<const char*, std::int64_t> cases[] = {
        {"csv-shapes/comment-above-header-only.csv", static_cast<std::int64_t>(reference["header"].size())},
        {"csv-shapes/bed-header-only.tsv", 4},
    };
    for (const auto& [file, headers] : cases) {
        SCOPED_TRACE(file);
        try {
            SpreadsheetImporter::importData(orra::testing::engineTestData() / file);
            ADD_FAILURE() << "imported a table";
        } catch (const CSVImportError& error) {
            EXPECT_EQ(error.errorCase(), CSVImportError::Case::noDataRows);
            EXPECT_EQ(std::string(error.what()), CSVImportError::noDataRows(headers).what());
        }
    }
    EXPECT_EQ(CSVParser::parse(Files::readAll(orra::testing::engineTestData() / "csv-shapes/bed-header-only.tsv"))
                  .headers,
              (std::vector<std::string>{"#chrom", "start", "end", "name"}));
}

// Text this program wrote (the CSV made of a Numbers sheet) has no comments:
// a cell beginning with # is a cell, where a file's reader takes the line for
// a comment (text where the rows hold numbers, a # line above the header).
TEST(FileShapesOwnWriting, ACellBeginningWithHashIsACell) {
    const std::string sheet = "#,rank\n1,2\n2,#1\n3,3\n#4,4\n";
    const ImportedDataset own = CSVImporter::importCSV("sheet.numbers", sheet, CSVParser::TextSource::ownWriting);
    EXPECT_EQ(own.headers, (std::vector<std::string>{"#", "rank"}));
    ASSERT_EQ(own.rowCount(), 4u);
    EXPECT_EQ(std::string(own.rows[1][1]), "#1");
    EXPECT_EQ(std::string(own.rows[3][0]), "#4");
    // No line is a comment; "#4" and "#1" are the cells of columns of numbers that are no numbers.
    EXPECT_EQ(own.importMetadata.notes,
              (std::vector<std::string>{"In \u201C#\u201D, 1 cell is not a number (\"#4\"): it is "
                                        "neither a value nor missing; every figure leaves it out and names it.",
                                        "In \u201Crank\u201D, 1 cell is not a number (\"#1\"): it is neither a value "
                                        "nor missing; every figure leaves it out and names it."}));
    EXPECT_EQ(CSVImporter::importCSV("sheet.csv", sheet).rowCount(), 3u); // a file from elsewhere: "#4" no id
}

// Tables of the shapes above, made at random with the reading their writer
// meant: the rule is held beyond the named files.
struct Generated {
    std::string text;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> notes; // checked when not empty
    std::int64_t firstLine = 0;
};

class TableWriter {
public:
    explicit TableWriter(std::uint32_t seed) : random_(seed) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance() { return between(0, 1) == 1; }
    char delimiter() { return ",;\t"[between(0, 2)]; }
    std::string word() {
        static const char* const kWords[] = {"north", "south", "rate", "wave", "final", "office", "cleaned", "total"};
        return kWords[between(0, 7)];
    }
    // A number as R and %g write it: whole numbers without a fraction.
    std::string number(bool whole) {
        const int units = between(0, 9999);
        return whole ? std::to_string(units) : std::to_string(units) + "." + std::to_string(between(1, 9)) + "5";
    }
    static std::string joined(const std::vector<std::string>& fields, std::string_view with) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? std::string(with) : "") + fields[i];
        return line;
    }
    // Rows of numbers, with fractions where `fractions`; the last row whole,
    // so no column is written with fractions only (R writes 4.0 as 4).
    std::vector<std::vector<std::string>> numberRows(int rows, int columns, bool fractions) {
        std::vector<std::vector<std::string>> out(rows, std::vector<std::string>(columns));
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) out[r][c] = number(r == rows - 1 || !fractions || chance());
        return out;
    }
    void write(Generated& g, const std::vector<std::string>& fields, char d) { g.text += joined(fields, {&d, 1}) + "\n"; }
    // A header `label`, `prefix`1, `prefix`2, … over rows of a word and numbers, written.
    void labelledTable(Generated& g, const std::string& label, const std::string& prefix, int columns, int rows) {
        g.header.push_back(label);
        for (int c = 1; c < columns; ++c) g.header.push_back(prefix + std::to_string(c));
        g.rows = numberRows(rows, columns, chance());
        for (auto& row : g.rows) row[0] = word();
    }
    void writeTable(Generated& g, char d) {
        write(g, g.header, d);
        for (const auto& row : g.rows) write(g, row, d);
    }

private:
    std::mt19937 random_;
};

// A # line at the table's width written as prose over a header of whole
// numbers (years, codes, counts) and rows of numbers: R's and pandas' reading.
// Counting up by one (years, item codes) the header is shown to name the
// columns; by steps of five the types do not tell, which the note says.
Generated numberHeaderUnderProse(TableWriter& w) {
    Generated g;
    const char d = w.delimiter();
    const int columns = w.between(2, 6), above = w.between(0, 3), rows = w.between(1, 12);
    for (int k = 0; k < above; ++k) g.text += "# " + w.word() + " " + w.word() + "\n";
    std::vector<std::string> prose{"# " + w.word()};
    for (int c = 1; c < columns; ++c) prose.push_back(" " + w.word());
    w.write(g, prose, d);
    const int start = std::vector<int>{1990, 101, 1}[static_cast<std::size_t>(w.between(0, 2))] + w.between(0, 30);
    const int step = w.chance() ? 1 : 5;
    for (int c = 0; c < columns; ++c) g.header.push_back(std::to_string(start + step * c));
    w.write(g, g.header, d);
    g.rows = w.numberRows(rows, columns, w.chance());
    for (const auto& row : g.rows) w.write(g, row, d);
    g.firstLine = above + 3;
    const std::string lines = above == 0 ? "line 1" : "lines 1\u2013" + std::to_string(above + 1);
    if (rows >= 2 && step == 5)
        g.notes = {"Line " + std::to_string(above + 2) + " was read as the header and " + lines +
                   " above it (beginning with #) as " + (above == 0 ? "a comment" : "comments") +
                   ", as R and pandas read such lines: the records below do not tell which line names the columns."};
    else if (rows >= 2)
        g.notes = {above == 0 ? "Line 1 above the header was skipped: it is a comment (beginning with #)."
                              : "L" + lines.substr(1) + " above the header were skipped: they hold comments "
                                                         "(beginning with #) or a title."};
    return g;
}

// A # line written as a header (BED's "#chrom", numpy's "# a,b,c", a column
// named #) over rows the records show to be rows: the header, as its writer
// meant. (Over whole numbers alone it is a comment: FileShapesHashLine.)
Generated hashHeader(TableWriter& w) {
    Generated g;
    const char d = w.delimiter();
    const int columns = w.between(2, 6), above = w.between(0, 2), rows = w.between(1, 12);
    const bool textColumn = w.chance();
    for (int k = 0; k < above; ++k) g.text += "# track name=" + w.word() + "\n";
    for (int c = 0; c < columns; ++c) g.header.push_back((c == 0 ? std::string(w.chance() ? "#" : "# ") : "") +
                                                         w.word() + std::to_string(c));
    w.write(g, g.header, d);
    g.rows = w.numberRows(rows, columns, w.chance());
    if (textColumn)
        for (auto& row : g.rows) row[0] = "chr" + row[0];
    else if (rows >= 2 && g.rows[0][0].find('.') == std::string::npos)
        g.rows[0][0] += ".5"; // a row shown by its fraction; whole numbers alone could name the columns

    for (const auto& row : g.rows) w.write(g, row, d);
    g.firstLine = above + 2;
    return g;
}

// Titles and # comment lines of one field in any order, then a table whose
// header holds text (or begins with #, as BED's), and # lines by the hundred
// above another.
Generated titlesAndComments(TableWriter& w) {
    Generated g;
    const char d = w.delimiter();
    // Three columns or more: a title over two columns reads as R's row names over one.
    const int columns = w.between(3, 5), rows = w.between(2, 10);
    const int leading = w.chance() ? w.between(1, 5) : w.between(101, 400);
    const std::string other = d == ',' ? ";" : ","; // the # lines hold another candidate delimiter
    for (int k = 0; k < leading; ++k) {
        if (leading <= 5 && w.chance()) {
            g.text += "Population by " + w.word() + "\n";
        } else {
            g.text += "##contig=<ID=" + std::to_string(k) + other + "length=" + w.number(true) + ">\n";
            if (w.between(0, 3) == 0) g.text += "\n"; // a blank line hides no # line below it
        }
    }
    w.labelledTable(g, "region", "y200", columns, rows);
    if (leading <= 5 && w.chance()) g.header[0] = "#region"; // a # header among them, as BED writes it
    w.writeTable(g, d);
    g.firstLine = leading + 2;
    return g;
}

// A row whose label begins with # among rows of a text column and numbers, no comment above.
Generated hashLabelRow(TableWriter& w) {
    Generated g;
    const char d = w.delimiter();
    const int columns = w.between(2, 5), rows = w.between(2, 10);
    w.labelledTable(g, "item", "m", columns, rows);
    g.rows[static_cast<std::size_t>(w.between(0, rows - 1))][0] = std::string(w.chance() ? "# of " : "#") + w.word();
    w.writeTable(g, d);
    g.firstLine = 2;
    g.notes = {"-"}; // none
    return g;
}

// R's write.table(quote = FALSE) with its row names 1, 2, 3 over text or one
// number, and two columns of numbers with no header: named, not split.
Generated spaceSeparated(TableWriter& w) {
    Generated g;
    const int rows = w.between(2, 9);
    std::vector<std::string> lines;
    if (w.chance()) {
        const bool text = w.chance();
        lines.push_back(text ? "name group" : "x");
        for (int r = 1; r <= rows; ++r)
            lines.push_back(std::to_string(r) + " " + (text ? w.word() + " " + w.word() : w.number(w.chance())));
    } else {
        for (int r = 0; r <= rows; ++r)
            lines.push_back((w.chance() ? "-" : "") + w.number(w.chance()) + " " + w.number(w.chance()));
    }
    g.header = {lines[0]};
    for (std::size_t r = 1; r < lines.size(); ++r) g.rows.push_back({lines[r]});
    g.text = TableWriter::joined(lines, "\n") + "\n";
    g.firstLine = 2;
    g.notes = {kSpaces};
    return g;
}

// A comment in a file written with ", " between fields, or written without
// blanks: settings or key:value pairs a program writes, or words (one field
// short of the table, or over a header of years, which count up), over a
// header of a label and years or names and rows of a label and numbers: R's
// and pandas' reading, the blanks after the delimiters kept in the cells as
// they keep them.
Generated commentOverLabelledTable(TableWriter& w) {
    Generated g;
    const int style = w.between(0, 2); // ", " between fields; settings; no blanks and no "="
    const bool spaced = style == 0, pairs = style == 2 && w.chance();
    const char d = spaced ? ',' : w.delimiter();
    const std::string with = spaced ? ", " : std::string(1, d);
    const int columns = w.between(2, 5), rows = w.between(2, 10);
    // Words as wide as the table over one year tell nothing (BED's "#chrom" over "chr1,100" is so written).
    const int commentFields = style == 2 && !pairs && columns == 2 ? 1 : w.between(std::max(1, columns - 1), columns);
    std::vector<std::string> comment;
    for (int c = 0; c < commentFields; ++c) {
        const std::string hash = c > 0 ? "" : spaced ? "# " : "#";
        comment.push_back(hash + w.word() + (style == 1 ? "=" + w.word() : pairs ? ":" + w.word() : ""));
    }
    g.text += TableWriter::joined(comment, with) + "\n";
    const bool years = (style == 2 && !pairs && commentFields == columns && columns > 2) || w.chance();
    g.header.push_back("region");
    for (int c = 1; c < columns; ++c) g.header.push_back((years ? "" : "y") + std::to_string(2010 + c));
    g.text += TableWriter::joined(g.header, with) + "\n";
    g.rows = w.numberRows(rows, columns, w.chance());
    for (auto& row : g.rows) {
        row[0] = w.word();
        g.text += TableWriter::joined(row, with) + "\n";
        if (spaced)
            for (std::size_t c = 1; c < row.size(); ++c) row[c] = " " + row[c];
    }
    g.firstLine = 3;
    return g;
}

// A title (words with blanks, or a sentence with commas) over a table of two
// columns (years over numbers, text, or decimal commas with semicolons) or of
// one (a word over numbers, dates or times): the table, the title skipped.
Generated titleOverNarrowTable(TableWriter& w) {
    Generated g;
    const int rows = w.between(2, 9);
    const int kind = w.between(0, 4);
    const char d = kind == 2 ? ';' : kind < 2 ? ',' : w.delimiter();
    g.text = kind >= 3 && w.chance() ? "Population by " + w.word() + ", thousands, mid-year\n"
                                     : "Population by " + w.word() + "\n";
    if (kind == 0) {
        g.header = {"2019", "2020"};
        g.rows = w.numberRows(rows, 2, true);
    } else if (kind == 1) {
        g.header = {"name", "group"};
        for (int r = 0; r < rows; ++r) g.rows.push_back({w.word() + std::to_string(r), w.word()});
    } else if (kind == 2) {
        g.header = {"rate", "share"};
        for (int r = 0; r < rows; ++r)
            g.rows.push_back({std::to_string(w.between(0, 99)) + "," + std::to_string(w.between(1, 9)),
                              std::to_string(w.between(0, 99))});
    } else {
        g.header = {kind == 3 ? "score" : "day"};
        for (int r = 0; r < rows; ++r)
            g.rows.push_back({kind == 3 ? w.number(w.chance()) : "2024-03-" + std::to_string(10 + r)});
    }
    w.writeTable(g, d);
    g.firstLine = 3;
    return g;
}

// A reading commented out with # (before a time, a date or R's quoted row
// name) among the rows: R's and pandas' reading, the line named.
Generated readingCommentedOut(TableWriter& w) {
    Generated g;
    const char d = w.delimiter();
    const int columns = w.between(2, 4), rows = w.between(3, 10);
    const int kind = w.between(0, 2); // times, dates, R's quoted row names
    g.header = {kind == 0 ? "time" : kind == 1 ? "day" : "", "reading"};
    for (int c = 2; c < columns; ++c) g.header.push_back("m" + std::to_string(c));
    g.rows = w.numberRows(rows, columns, w.chance());
    for (int r = 0; r < rows; ++r) {
        std::string& first = g.rows[static_cast<std::size_t>(r)][0];
        first = kind == 0 ? "1" + std::to_string(r) + ":15" : kind == 1 ? "2024-03-" + std::to_string(10 + r)
                                                                          : std::to_string(r + 1);
    }
    const int commentedAt = w.between(0, rows - 1);
    std::vector<std::string> header = g.header;
    if (kind == 2) header.erase(header.begin()); // R's header lacks the row names' column
    for (std::string& field : header) field = kind == 2 ? "\"" + field + "\"" : field;
    w.write(g, header, d);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row = g.rows[static_cast<std::size_t>(r)];
        if (kind == 2) row[0] = "\"" + row[0] + "\"";
        if (r == commentedAt) row[0] = "#" + row[0];
        w.write(g, row, d);
    }
    g.rows.erase(g.rows.begin() + commentedAt);
    if (kind == 2) g.header[0] = "Column 1";
    g.firstLine = commentedAt == 0 ? 3 : 2;
    g.notes = {"1 comment line (beginning with #) below the header was skipped."};
    if (kind == 2)
        g.notes.insert(g.notes.begin(), "Every data row has one field more than the header, as in files R writes with "
                                        "row names: those first fields were kept as a first column of their own.");
    return g;
}

// A semicolon table with decimal commas and a comment among its first rows
// whose commas outnumber the semicolons: the comment is passed over.
Generated decimalCommasWithNote(TableWriter& w) {
    Generated g;
    const int columns = w.between(2, 5), rows = w.between(2, 10);
    w.labelledTable(g, "site", "m", columns, rows);
    for (auto& row : g.rows)
        for (std::size_t c = 1; c < row.size(); ++c) row[c] = std::to_string(w.between(0, 99)) + "," + std::to_string(w.between(1, 9));
    const int noteAt = w.between(0, rows - 1);
    w.write(g, g.header, ';');
    for (int r = 0; r < rows; ++r) {
        if (r == noteAt) g.text += "# note: " + w.word() + ", " + w.word() + ", " + w.word() + ", " + w.word() + "\n";
        w.write(g, g.rows[static_cast<std::size_t>(r)], ';');
    }
    g.firstLine = noteAt == 0 ? 3 : 2;
    g.notes = {"1 comment line (beginning with #) below the header was skipped."};
    return g;
}

TEST(FileShapesRandom, TablesOfTheseShapesReadAsWritten) {
    TableWriter writer(92);
    Generated (*const shapes[])(TableWriter&) = {
        numberHeaderUnderProse, hashHeader,           titlesAndComments,   hashLabelRow,       spaceSeparated,
        commentOverLabelledTable, decimalCommasWithNote, titleOverNarrowTable, readingCommentedOut};
    constexpr int kShapes = sizeof(shapes) / sizeof(shapes[0]);
    for (int k = 0; k < 80 * kShapes; ++k) {
        const Generated g = shapes[k % kShapes](writer);
        SCOPED_TRACE(g.text.substr(0, 600));
        const ImportedDataset dataset = CSVImporter::importCSV("generated.csv", g.text);
        EXPECT_EQ(dataset.headers, g.header);
        std::vector<std::vector<std::string>> rows;
        for (RowView row : dataset.rows) rows.emplace_back(row.begin(), row.end());
        EXPECT_EQ(rows, g.rows);
        ASSERT_FALSE(dataset.importMetadata.rowSummaries.empty());
        EXPECT_EQ(dataset.importMetadata.rowSummaries[0].sourceRowNumber, g.firstLine);
        // The notes on the file's layout; those on its cells (rows kept from # lines, text and
        // decimal commas in number columns) are the table's and the cell tests' to judge.
        std::vector<std::string> layout = dataset.importMetadata.notes;
        std::erase_if(layout, [](const std::string& note) {
            return note.starts_with("The file writes decimals with commas") || note.starts_with("In \u201C") ||
                   note.find(" begins with # and was kept as a row") != std::string::npos ||
                   note.find(" begin with # and were kept as rows") != std::string::npos;
        });
        if (g.notes == std::vector<std::string>{"-"}) {
            EXPECT_TRUE(layout.empty());
        } else if (!g.notes.empty()) {
            EXPECT_EQ(layout, g.notes);
        }
    }
}

// Invariant: a # line above records that the rest of the file bears out as
// data is a comment, whatever its spacing, unless the first record below it
// is shown to be a row. 240 files made at random (width, spacing after the #
// and after its delimiters, a real header or none, rows of whole numbers,
// fractions, text or quoted numbers), split by Python's csv module, each
// expected header decided by the rule stated in make_hash_line_cases.py.
TEST(FileShapesHashLine, AHashLineIsTheHeaderOnlyWhereTheRecordsBelowShowIt) {
    const nlohmann::json cases = nlohmann::json::parse(
        Files::readAll(orra::testing::engineTestData() / "csv-shapes" / "hash-line-cases.json"));
    ASSERT_EQ(cases.size(), 240u);
    for (const nlohmann::json& c : cases) {
        const std::string text = c["text"];
        SCOPED_TRACE(text + "(" + c["why"].get<std::string>() + ")");
        const ImportedDataset dataset = CSVImporter::importCSV("generated.csv", text);
        EXPECT_EQ(dataset.headers, c["header"].get<std::vector<std::string>>());
        std::vector<std::vector<std::string>> rows;
        for (RowView row : dataset.rows) rows.emplace_back(row.begin(), row.end());
        EXPECT_EQ(rows, (c["rows"].get<std::vector<std::vector<std::string>>>()));
        ASSERT_FALSE(dataset.importMetadata.rowSummaries.empty());
        EXPECT_EQ(dataset.importMetadata.rowSummaries[0].sourceRowNumber, c["firstLine"].get<std::int64_t>());
    }
}

} // namespace
} // namespace csv_file_shapes_tests
} // namespace vantrel
