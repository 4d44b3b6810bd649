#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vantrel {
namespace csv_importer_tests {

namespace {

namespace fs = std::filesystem;

class CSVImporterFiles : public testing::TemporaryFolderTest {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        return TemporaryFolderTest::write(root / name, bytes);
    }
};

std::string unsupportedMessage(const fs::path& path) {
    try {
        CSVImporter::importCSV(path);
    } catch (const CSVImportError& error) {
        EXPECT_EQ(error.errorCase(), CSVImportError::Case::unsupportedFileType);
        return error.what();
    }
    return "(no error)";
}

TEST_F(CSVImporterFiles, RefusesOtherFileTypesBeforeOpeningThem) {
    // The files do not exist: the extension alone decides.
    EXPECT_EQ(unsupportedMessage(root / "data.xlsx"),
              "Vantrel Studio currently imports CSV or plain text files, not .xlsx files.");
    EXPECT_EQ(unsupportedMessage(root / "DATA.SAV"),
              "Vantrel Studio currently imports CSV or plain text files, not .sav files.");
    EXPECT_EQ(unsupportedMessage(root / "export.csv.gz"),
              "Vantrel Studio currently imports CSV or plain text files, not .gz files.");
}

TEST_F(CSVImporterFiles, AcceptsTextExtensionsInAnyCaseAndNone) {
    for (const char* name : {"a.csv", "b.TSV", "c.Txt", "responses"}) {
        ImportedDataset dataset = CSVImporter::importCSV(write(name, "x,y\n1,2\n"));
        EXPECT_EQ(dataset.name, name);
        EXPECT_EQ(dataset.rowCount(), 1u);
    }
}

TEST_F(CSVImporterFiles, MissingFileIsAReadError) {
    EXPECT_THROW(CSVImporter::importCSV(root / "absent.csv"), FileReadError);
}

TEST_F(CSVImporterFiles, DecodesEightBitAndUTF16Files) {
    // Windows-1252 bytes as Python's str.encode('cp1252') gives them.
    ImportedDataset french =
        CSVImporter::importCSV(write("villes.csv", "name;ville;prix\nRen\xE9;Montr\xE9" "al;\x80" "5\n"
                                                   "Zo\xE9;Qu\xE9" "bec;\x93" "cher\x94\n"));
    EXPECT_EQ(french.headers, (std::vector<std::string>{"name", "ville", "prix"}));
    EXPECT_EQ(french.values("ville"), (std::vector<std::string>{"Montr\u00E9al", "Qu\u00E9bec"}));
    EXPECT_EQ(french.values("prix"), (std::vector<std::string>{"\u20AC5", "\u201Ccher\u201D"}));

    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("id\tname\n1\tZo")) utf16 += std::string{c, '\0'};
    utf16 += std::string("\xE9\0\n\0", 4);
    ImportedDataset unicodeText = CSVImporter::importCSV(write("export.txt", utf16));
    EXPECT_EQ(unicodeText.headers, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(unicodeText.values("name"), (std::vector<std::string>{"Zo\u00E9"}));
}

TEST_F(CSVImporterFiles, BuildsTheDatasetWithDiagnostics) {
    ImportedDataset dataset = CSVImporter::importCSV(
        write("survey.csv", "\xEF\xBB\xBF" "id,Q1,Q1,,comment\r\n1,4,5,x,fine\r\n2,3\r\nNA,,,,\r\n3,5,4,y,\"long, quoted\"\r\n"));
    EXPECT_EQ(dataset.name, "survey.csv");
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "Q1", "Q1 2", "Column 4", "comment"}));
    ASSERT_EQ(dataset.rowCount(), 3u);
    EXPECT_EQ(dataset.rows[1], (Row{"2", "3", "", "", ""}));
    ASSERT_EQ(dataset.variables.size(), 5u);
    EXPECT_EQ(dataset.variables[0].name, "id");
    EXPECT_EQ(dataset.variables[0].inferredType, VariableKind::administrative);
    EXPECT_EQ(dataset.variables[2].name, "Q1 2");

    const ImportReadinessMetadata& meta = dataset.importMetadata;
    EXPECT_EQ(meta.sourceKind, ImportSourceKind::csv);
    EXPECT_FALSE(meta.worksheetName.has_value());
    EXPECT_EQ(meta.rowCount, 3);
    EXPECT_EQ(meta.columnCount, 5);
    ASSERT_EQ(meta.rowSummaries.size(), 3u);
    EXPECT_EQ(meta.rowSummaries[2].sourceRowNumber, 5); // the dropped NA row keeps its number
    ASSERT_EQ(meta.issues.size(), 3u);
    EXPECT_EQ(meta.issues[0].kind, ImportReadinessIssueKind::duplicateHeader);
    EXPECT_EQ(meta.issues[1].kind, ImportReadinessIssueKind::emptyHeader);
    EXPECT_EQ(meta.issues[2].message,
              "Row 3 has 3 fewer field(s) than the header; missing cells were padded as blank.");
}

std::vector<std::vector<std::string>> rowTexts(const Table& rows) {
    std::vector<std::vector<std::string>> out;
    for (RowView row : rows) out.emplace_back(row.begin(), row.end());
    return out;
}

const std::string kRowNamesNote = "Every data row has one field more than the header, as in files R writes with row "
                                  "names: those first fields were kept as a first column of their own.";
const std::string kTrailingNote =
    "Every data row has one empty field more than the header, read as a delimiter at the end of the row and left "
    "out. If the file has row names the header lacks (as R's write.table writes them), the columns may be shifted "
    "by one.";

// R's write.table(x, sep = ",") writes the row names without a header, so the
// header is one field shorter than every row: the row names become a first
// column, named as a blank header is, and the columns stay in place, as
// pandas.read_csv reads them (data/r-csv/make_expected.py). So they do when
// the last column is all missing and written empty (R's quotes tell the row
// names), and below a comment line.
struct RFileCase {
    std::string file;
    std::vector<std::string> notes;
    friend void PrintTo(const RFileCase& c, std::ostream* out) { *out << c.file; }
};

class RWriteTableTest : public ::testing::TestWithParam<RFileCase> {};

TEST_P(RWriteTableTest, RowNamesBecomeTheFirstColumn) {
    const fs::path file = orra::testing::engineTestData() / "r-csv" / GetParam().file;
    const auto expected = nlohmann::json::parse(Files::readAll(file.string() + ".expected.json"));
    const ImportedDataset dataset = SpreadsheetImporter::importData(file);
    std::vector<std::string> headers{"Column 1"};
    for (const auto& column : expected["columns"]) headers.push_back(column.get<std::string>());
    EXPECT_EQ(dataset.headers, headers);
    EXPECT_EQ(rowTexts(dataset.rows), expected["rows"].get<std::vector<std::vector<std::string>>>());
    const ImportReadinessMetadata& meta = dataset.importMetadata;
    ASSERT_EQ(meta.issues.size(), 1u); // the blank header's, and no row is cut
    EXPECT_EQ(meta.issues[0].message, "Column 1 had a blank header and was named Column 1.");
    EXPECT_EQ(meta.notes, GetParam().notes);
}

INSTANTIATE_TEST_SUITE_P(
    RFiles, RWriteTableTest,
    ::testing::Values(RFileCase{"mtcars-write-table.csv", {kRowNamesNote}},
                      RFileCase{"quoted-row-names.csv", {kRowNamesNote}},
                      RFileCase{"last-column-missing.csv", {kRowNamesNote}},
                      RFileCase{"commented-one-column.csv",
                                {"Line 1 above the header was skipped: it holds a title or comment of one field, where "
                                 "the header and the rows below it have 2 fields.",
                                 kRowNamesNote}}));

// Only a header one field short of every row, with something in those extra
// fields or with R's quotes on the header and the rows' first fields, gains
// the column; a trailing delimiter on every row (all extra fields empty, the
// note saying the columns may be shifted) or rows of other lengths keep the
// rule that cuts the rows.
TEST(CSVImporter, HeaderOneFieldShortOfSomeRowsOrOfEmptyFieldsIsKept) {
    struct Case {
        const char* text;
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> notes;
    };
    for (const Case& c : std::vector<Case>{
             {"id,group\n1,A,\n2,B,\n", {"id", "group"}, {{"1", "A"}, {"2", "B"}}, {kTrailingNote}},
             {"\"id\",\"group\"\n1,\"A\",\n2,\"B\",\n", {"id", "group"}, {{"1", "A"}, {"2", "B"}}, {kTrailingNote}},
             {"id,group\n1,A,x\n2,B\n", {"id", "group"}, {{"1", "A"}, {"2", "B"}}, {}},
             {"id,group\n1,A,x\n2,B,y,z\n", {"id", "group"}, {{"1", "A"}, {"2", "B"}}, {}},
             {"id,group\nr1,1,A\n\nr2,2,B\n", {"Column 1", "id", "group"}, {{"r1", "1", "A"}, {"r2", "2", "B"}},
              {kRowNamesNote}},
             {"\"id\",\"group\"\n\"r1\",1,\n\"r2\",2,\n", {"Column 1", "id", "group"},
              {{"r1", "1", ""}, {"r2", "2", ""}}, {kRowNamesNote}},
         }) {
        SCOPED_TRACE(c.text);
        const ImportedDataset dataset = CSVImporter::importCSV("x.csv", c.text);
        EXPECT_EQ(dataset.headers, c.headers);
        EXPECT_EQ(rowTexts(dataset.rows), c.rows);
        EXPECT_EQ(dataset.importMetadata.notes, c.notes);
    }
}

// A one-field header above rows that each end in a delimiter (Python's csv
// module, data/csv-titles/make_fixtures.py) stays the header, also below a
// title, with the values pandas reads when told no column is the index.
TEST(CSVImporter, OneFieldHeaderAboveRowsEndingInADelimiterIsTheHeader) {
    const std::string title = "Line 1 above the header was skipped: it holds a title or comment of one field, where "
                              "the header and the rows below it have 1 fields.";
    for (const auto& [name, notes] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"one-column-trailing-delimiter.csv", {kTrailingNote}},
             {"title-above-trailing-delimiter.csv", {title, kTrailingNote}}}) {
        SCOPED_TRACE(name);
        const fs::path file = orra::testing::engineTestData() / "csv-titles" / name;
        const auto expected = nlohmann::json::parse(Files::readAll(file.string() + ".expected.json"));
        const ImportedDataset dataset = SpreadsheetImporter::importData(file);
        EXPECT_EQ(dataset.headers, expected["headers"].get<std::vector<std::string>>());
        EXPECT_EQ(rowTexts(dataset.rows), expected["rows"].get<std::vector<std::vector<std::string>>>());
        EXPECT_EQ(dataset.importMetadata.notes, notes);
        ASSERT_FALSE(dataset.importMetadata.rowSummaries.empty());
        EXPECT_EQ(dataset.importMetadata.rowSummaries[0].sourceRowNumber, expected["firstRow"].get<std::int64_t>());
    }
}

// Lines above the header (a title, a block of comments, Excel's separator
// line, a comment holding the delimiter) and comments below it, written by
// Python's csv module: the header is the first record of the table below
// them, the rows are what pandas.read_csv reads when told to skip those lines
// and comments (data/csv-titles/make_fixtures.py), rows are numbered by their
// place in the file, and the notes name the lines skipped.
struct TitleCase {
    std::string file;
    std::vector<std::string> notes;
    friend void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.file; }
};

class TitleLinesTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleLinesTest, HeaderIsTheFirstRecordOfTheTableBelow) {
    const fs::path file = orra::testing::engineTestData() / "csv-titles" / GetParam().file;
    const auto expected = nlohmann::json::parse(Files::readAll(file.string() + ".expected.json"));
    const ImportedDataset dataset = SpreadsheetImporter::importData(file);
    EXPECT_EQ(dataset.headers, expected["headers"].get<std::vector<std::string>>());
    EXPECT_EQ(rowTexts(dataset.rows), expected["rows"].get<std::vector<std::vector<std::string>>>());
    EXPECT_TRUE(dataset.importMetadata.issues.empty());
    EXPECT_EQ(dataset.importMetadata.notes, GetParam().notes);
    ASSERT_FALSE(dataset.importMetadata.rowSummaries.empty());
    EXPECT_EQ(dataset.importMetadata.rowSummaries[0].sourceRowNumber, expected["firstRow"].get<std::int64_t>());
}

INSTANTIATE_TEST_SUITE_P(
    TitledFiles, TitleLinesTest,
    ::testing::Values(
        TitleCase{"title-above-header.csv",
                  {"Line 1 above the header was skipped: it holds a title or comment of one field, where the header "
                   "and the rows below it have 5 fields."}},
        TitleCase{"comment-block.csv",
                  {"Lines 1\u201324 above the header were skipped: they hold a title or comments of one field, where "
                   "the header and the rows below it have 3 fields."}},
        TitleCase{"excel-separator-line.csv",
                  {"Line 1 names the separator, as Excel writes it: the fields were split at semicolons and the line "
                   "was skipped."}},
        TitleCase{"comment-with-delimiter.csv",
                  {"Line 1 above the header was skipped: it is a comment (beginning with #)."}},
        TitleCase{"stan-output.csv",
                  {"Lines 1\u201313 above the header were skipped: they hold a title or comments of one field, where "
                   "the header and the rows below it have 9 fields.",
                   "9 comment lines (beginning with #) below the header were skipped."}}));

// R's write.table(x, file) separates fields by spaces and quotes the strings
// (data/r-csv/make_write_table.R): such a text still imports as one column,
// and the notes say why. Lines of words with spaces are no such table.
TEST(CSVImporter, SpaceSeparatedTextIsNamedInTheNotes) {
    const ImportedDataset r =
        SpreadsheetImporter::importData(orra::testing::engineTestData() / "r-csv" / "mtcars-default.txt");
    EXPECT_EQ(r.columnCount(), 1u);
    EXPECT_EQ(r.rowCount(), 6u);
    EXPECT_EQ(r.importMetadata.notes, std::vector<std::string>{std::string(CSVParser::kSpaceSeparatedNote)});

    for (const auto& [text, spaced] : std::vector<std::pair<std::string, bool>>{
             {"id score\n1 5\n2 NA\n", true},
             {"\"x\"\n\"a\" 1.5\n\"b \\\"c\\\"\" -2\n", true},
             {"name\nJohn Smith\nMary Jones\n", false},
             {"comment\nit was fine\nnot bad at all\n", false},
             {"id score\n1 5\n2 6 7\n", false},
             {"score\n1\n2\n", false},
         }) {
        SCOPED_TRACE(text);
        const ImportedDataset dataset = CSVImporter::importCSV("x.txt", text);
        EXPECT_EQ(dataset.columnCount(), 1u);
        EXPECT_EQ(dataset.importMetadata.notes.size(), spaced ? 1u : 0u);
    }
}

// A file of one column stays one, also when a later line holds a delimiter;
// so does a file whose one-field lines run longer than a title block does.
TEST(CSVImporter, OneFieldLinesWithoutATableBelowStayTheHeader) {
    std::string longRun;
    for (int i = 0; i < 101; ++i) longRun += "line " + std::to_string(i) + "\n";
    longRun += "a,b\n1,2\n3,4\n";
    for (const std::string& text : {std::string("participant\nalpha\nbeta\n\ngamma\n"),
                                    std::string("note\nhello, world\nfoo\nbar\n"), std::string("title\na,b,c\n"),
                                    longRun}) {
        SCOPED_TRACE(text.substr(0, 40));
        const ImportedDataset dataset = CSVImporter::importCSV("x.csv", text);
        EXPECT_EQ(dataset.headers.size(), 1u);
        EXPECT_TRUE(dataset.importMetadata.notes.empty());
    }
}

TEST(CSVImporter, NoDataRowsCountsTheHeaders) {
    const std::string message = "The file has 3 column headers but no data rows. Export the worksheet as a normal "
                                "CSV with one header row followed by respondent rows.";
    for (const std::string text : {"a,b,c\n", "a,b,c\n\n\n", "a,b,c\nNA,,\n-,n/a,.\n"}) {
        try {
            CSVImporter::importCSV("only-header.csv", text);
            ADD_FAILURE() << text;
        } catch (const CSVImportError& error) {
            EXPECT_EQ(error.errorCase(), CSVImportError::Case::noDataRows);
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(CSVImporter, ParserErrorsReachTheCaller) {
    EXPECT_THROW(CSVImporter::importCSV("x.csv", ""), CSVParserError);
    EXPECT_THROW(CSVImporter::importCSV("x.csv", "a,b\n1,\"2\n"), CSVParserError);
}

TEST(CSVImporter, HundredThousandColumnsImport) {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += (i ? ",q" : "q") + std::to_string(i);
    text += "\n";
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 100'000; ++i) text += (i ? "," : "") + std::to_string((i + r) % 5 + 1);
        text += "\n";
    }
    ImportedDataset dataset = CSVImporter::importCSV("wide.csv", std::move(text));
    EXPECT_EQ(dataset.columnCount(), 100'000u);
    EXPECT_EQ(dataset.variables.size(), 100'000u);
    EXPECT_EQ(dataset.importMetadata.columnSummaries.size(), 100'000u);
    EXPECT_EQ(dataset.importMetadata.totalCellCount, 300'000);
}

TEST(CSVImporter, ParallelColumnWorkMatchesASequentialRun) {
    std::string text = "id,age,Q1,Q2,Q3,comment,group,score\n";
    std::mt19937 random(7);
    for (int r = 0; r < 400; ++r) {
        text += std::to_string(r) + "," + std::to_string(18 + random() % 60) + ",";
        for (int q = 0; q < 3; ++q) text += (random() % 20 == 0 ? "NA" : std::to_string(1 + random() % 5)) + ",";
        text += "\"answer " + std::to_string(random() % 50) + ", with words\",";
        text += std::string(1, static_cast<char>('A' + random() % 3)) + ",";
        text += std::to_string(random() % 1000) + "." + std::to_string(random() % 10) + "\n";
    }
    ImportedDataset parallel = CSVImporter::importCSV("s.csv", text);
    ImportedDataset sequential;
    {
        ThreadPool::ScopedSequential scope;
        sequential = CSVImporter::importCSV("s.csv", text);
    }
    ASSERT_EQ(parallel.variables.size(), sequential.variables.size());
    for (std::size_t i = 0; i < parallel.variables.size(); ++i) parallel.variables[i].id = sequential.variables[i].id;
    EXPECT_EQ(parallel, sequential);
}

} // namespace
}  // namespace csv_importer_tests
} // namespace vantrel
