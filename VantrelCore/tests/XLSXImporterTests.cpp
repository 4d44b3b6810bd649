#include "VantrelCore/import/XLSXImporter.hpp"

#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/UUID.hpp"
#include "VantrelCore/tests/ZipBuilder.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Fixtures: VantrelCore/tests/data/xlsx, written by make_xlsx_fixtures.py
// there (openpyxl 3.0.9 for survey.xlsx and codebook_fallback.xlsx, zipfile
// for the hand-made ones). The expected cells below are what that script
// prints from openpyxl.load_workbook(path, data_only=True), numbers as the
// stored text and dates as serial numbers.

namespace vantrel {
namespace xlsx_importer_tests {

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) { return orra::testing::engineTestData() / "xlsx" / name; }

std::vector<std::vector<std::string>> cells(const ImportedDataset& dataset) {
    std::vector<std::vector<std::string>> out;
    for (RowView row : dataset.rows) {
        std::vector<std::string> values;
        for (const Cell& cell : row) values.emplace_back(cell.view());
        out.push_back(values);
    }
    return out;
}

// Every import runs with its own temporary directory, so the test can see
// that nothing is written there, whatever the outcome.
class XLSXImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) oldTMPDIR_ = old;
        tmp_ = fs::temp_directory_path() / ("xlsx-tests-" + UUID::random().text());
        fs::create_directories(tmp_);
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTMPDIR_) setenv("TMPDIR", oldTMPDIR_->c_str(), 1); else unsetenv("TMPDIR");
        fs::remove_all(tmp_);
    }
    // A file the test puts into the temporary directory itself.
    fs::path plant(const std::string& name, const std::string& bytes) {
        Files::writeAtomically(tmp_ / name, bytes);
        planted_.push_back(name);
        return tmp_ / name;
    }
    // Entries an import left in the temporary directory.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp_)) {
            std::string name = entry.path().filename().string();
            if (std::find(planted_.begin(), planted_.end(), name) == planted_.end()) names.push_back(name);
        }
        return names;
    }
    std::optional<XLSXImportError> importError(const std::string& name) {
        try {
            XLSXImporter::importXLSX(fixture(name));
        } catch (const XLSXImportError& error) {
            return error;
        }
        return std::nullopt;
    }

    fs::path tmp_;
    std::vector<std::string> planted_;
    std::optional<std::string> oldTMPDIR_;
};

TEST_F(XLSXImporterTest, OpenpyxlWorkbookSkipsTitleAndCodebookAndKeepsStoredText) {
    ImportedDataset dataset = XLSXImporter::importXLSX(fixture("survey.xlsx"));
    EXPECT_EQ(dataset.name, "survey.xlsx \u2014 Data");
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "name", "score", "agree", "visited"}));
    // openpyxl: ['1','  Ann','2.5','TRUE','45306'], ['2','Bo','0.1','FALSE','45291.5'],
    // ['NA','','','',''] (dropped: only missing markers), ['3','','-7','','']. openpyxl
    // writes strings inline, and inline text is trimmed, so "  Ann" arrives as "Ann".
    EXPECT_EQ(cells(dataset), (std::vector<std::vector<std::string>>{{"1", "Ann", "2.5", "TRUE", "45306"},
                                                                    {"2", "Bo", "0.1", "FALSE", "45291.5"},
                                                                    {"3", "", "-7", "", ""}}));
    EXPECT_EQ(dataset.importMetadata.sourceKind, ImportSourceKind::xlsx);
    EXPECT_EQ(dataset.importMetadata.worksheetName, std::optional<std::string>("Data"));
    ASSERT_EQ(dataset.variables.size(), 5u);
    EXPECT_EQ(dataset.variables[2].name, "score");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(XLSXImporterTest, CodebookSheetIsUsedWhenNoOtherSheetHasDataRows) {
    ImportedDataset dataset = XLSXImporter::importXLSX(fixture("codebook_fallback.xlsx"));
    EXPECT_EQ(dataset.name, "codebook_fallback.xlsx \u2014 Variable CODEBOOK");
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"variable", "label"}));
    EXPECT_EQ(cells(dataset), (std::vector<std::vector<std::string>>{{"age", "Age"}}));
}

TEST_F(XLSXImporterTest, CellTypesReferencesAndGaps) {
    // Hand-written sheet: inline and shared strings (rich runs joined, phonetic
    // run included), "$B$1" and lower-case references, an index beyond the
    // shared table, a shared string keeping its leading spaces, a padded number, an error cell, booleans, a formula's cached
    // value, a cell beyond XFD (ignored), a cell without a reference (dropped),
    // a row of missing markers (dropped) and a later row without "r".
    ImportedDataset dataset = XLSXImporter::importXLSX(fixture("handmade.xlsx"));
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "s", "Richx", "flag"}));
    EXPECT_EQ(cells(dataset), (std::vector<std::vector<std::string>>{{"12.50", "  lead", "#DIV/0!", "TRUE"},
                                                                    {"4", "", "", "FALSE"}}));
    ASSERT_EQ(dataset.importMetadata.rowCount, 2);
}

TEST_F(XLSXImporterTest, AbsoluteTargetIsTakenFromTheWorkbookRoot) {
    ImportedDataset dataset = XLSXImporter::importXLSX(fixture("absolute_target.xlsx"));
    EXPECT_EQ(cells(dataset), (std::vector<std::vector<std::string>>{{"1", "2"}}));
}

TEST_F(XLSXImporterTest, TargetOutsideTheWorkbookIsNeverRead) {
    // The relationship "../../escape.xml" leads out of the workbook; a readable
    // worksheet planted in the temporary folder must not be imported.
    plant("escape.xml",
          "<worksheet><sheetData><row><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
          "<row><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row></sheetData></worksheet>");
    std::optional<XLSXImportError> error = importError("escaping_target.xlsx");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, XLSXImportError::noReadableWorksheet());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(XLSXImporterTest, ErrorsCarryTheirSentencesAndLeaveNothingBehind) {
    const fs::path plain = plant("plain.xlsx", "id,name\n1,Ann\n");
    try {
        XLSXImporter::importXLSX(plain);
        FAIL() << "expected unzipFailed";
    } catch (const XLSXImportError& error) {
        EXPECT_EQ(error.errorCase(), XLSXImportError::Case::unzipFailed);
        EXPECT_STREQ(error.what(),
                     "The Excel workbook could not be opened as an .xlsx file. The file is not a ZIP archive.");
    }

    struct Case {
        const char* file;
        XLSXImportError::Case expected;
        const char* message;
    };
    const Case table[] = {
        {"no_rels.xlsx", XLSXImportError::Case::noReadableWorksheet,
         "The Excel workbook does not contain a worksheet with a header row and data rows."},
        {"broken_sheet.xlsx", XLSXImportError::Case::xmlParseFailed, "The Excel workbook could not be parsed. "},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.file);
        std::optional<XLSXImportError> error = importError(c.file);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), c.expected);
        EXPECT_EQ(std::string(error->what()).rfind(c.message, 0), 0u) << error->what();
    }
    EXPECT_STREQ(XLSXImportError::noDataRows(3).what(), "The Excel worksheet has 3 column headers but no data rows.");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(XLSXImporterTest, PaddingBeyondTheCellLimitIsRefusedBeforeAllocating) {
    // Headers at A1 and XFD1 and 6,200 one-cell rows: 6,200 x 16,384 cells.
    EXPECT_THROW(XLSXImporter::importXLSX(fixture("too_many_cells.xlsx")), TableTooLargeError);
    EXPECT_TRUE(leftovers().empty());
}

// A workbook is read in memory, through its central directory, only the parts
// it uses: names that a file system would trip over cannot matter, and an
// archive that lies is a sentence, never a raw file-system error.
TEST_F(XLSXImporterTest, HostileArchivesGiveADatasetOrASentence) {
    using testing::ZipEntry;
    const std::string workbook =
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
                              "<c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v>"
                              "</c><c r=\"B2\"><v>2</v></c></row></sheetData></worksheet>";
    auto parts = [&](const std::string& target = "worksheets/sheet1.xml") {
        return std::vector<ZipEntry>{
            {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"" + target +
                                               "\"/></Relationships>"},
            {"xl/worksheets/sheet1.xml", sheet}};
    };
    auto with = [&](std::vector<ZipEntry> entries, std::vector<ZipEntry> more) {
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    };
    std::string nested;
    for (int i = 0; i < 3000; ++i) nested += "a/";
    std::vector<ZipEntry> badChecksum = parts();
    badChecksum[2].crc = 1;
    std::vector<ZipEntry> huge = parts();
    huge[2] = {"xl/worksheets/sheet1.xml", "not deflate", 8, 300u << 20};
    const std::string unzipFailed = "The Excel workbook could not be opened as an .xlsx file. ";

    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        const char* message; // null: the two-cell dataset
    };
    const std::vector<Case> cases = {
        {"symbolic link named like the worksheet folder",
         with(parts(), {{"xl/worksheets", "../../..", 0, {}, {}, {}, 0120777}})},
        {"file named like the folder of the parts", with({{"xl", "x"}}, parts())},
        {"300-character name", with(parts(), {{"xl/media/" + std::string(300, 'n') + ".bin", "m"}})},
        {"3,000 nested folders", with(parts(), {{nested + "x.bin", "m"}})},
        {"name leading out of the archive", with({{"../outside.txt", "o"}}, parts())},
        {"target through its own folder", parts("../xl/./worksheets//sheet1.xml")},
        {"wrong checksum", badChecksum, "The archive is damaged. Checksum mismatch for xl/worksheets/sheet1.xml."},
        {"two records for one entry's bytes",
         with(parts(), {{"xl/worksheets/sheet2.xml", sheet, 0, {}, {}, 2}}),
         "The archive is damaged. Entries xl/worksheets/sheet1.xml and xl/worksheets/sheet2.xml overlap."},
        {"part declaring more than the budget", huge,
         "The archive uses an unsupported feature. Its entries expand to more than 256 MiB, more than an archive of "
         "its size is read for."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = plant("hostile.xlsx", testing::zipArchive(c.entries));
        try {
            const ImportedDataset dataset = XLSXImporter::importXLSX(file);
            EXPECT_EQ(c.message, nullptr);
            EXPECT_EQ(cells(dataset), (std::vector<std::vector<std::string>>{{"1", "2"}}));
        } catch (const XLSXImportError& error) {
            ASSERT_NE(c.message, nullptr) << error.what();
            EXPECT_EQ(error.errorCase(), XLSXImportError::Case::unzipFailed);
            EXPECT_EQ(error.what(), unzipFailed + c.message);
        }
        EXPECT_TRUE(leftovers().empty());
    }
}

// Rows are padded to the header's width at the end: a title row before the
// header is left out, a short row is padded, gaps are blank cells, a cell past
// the header makes the columns up to it columns of their own, named as blank
// headers are, and each row reports the width it had in the sheet.
TEST_F(XLSXImporterTest, RowsOfOtherWidthsArePaddedAndCellsPastTheHeaderKept) {
    auto cell = [](const std::string& ref, const std::string& value) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    auto row = [](int number, const std::string& cells) {
        return "<row r=\"" + std::to_string(number) + "\">" + cells + "</row>";
    };
    const std::string sheet =
        "<worksheet><sheetData>" + row(1, cell("B1", "Survey title")) +
        row(2, cell("A2", "id") + cell("B2", "q1") + cell("C2", "q2")) + row(3, cell("A3", "1")) +
        row(4, cell("A4", "2") + cell("C4", std::string(20, 'x'))) +
        row(5, cell("A5", "3") + cell("B5", "b") + cell("C5", "c") + cell("F5", "far")) + row(6, cell("B6", "NA")) +
        row(7, cell("A7", "4") + cell("B7", "y") + cell("C7", "z")) + "</sheetData></worksheet>";
    const fs::path file = plant(
        "widths.xlsx",
        testing::zipArchive(
            {{"xl/workbook.xml",
              "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
             {"xl/worksheets/sheet1.xml", sheet}}));
    const ImportedDataset dataset = XLSXImporter::importXLSX(file);
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "q1", "q2", "Column 4", "Column 5", "Column 6"}));
    EXPECT_EQ(cells(dataset), (std::vector<std::vector<std::string>>{{"1", "", "", "", "", ""},
                                                                    {"2", "", std::string(20, 'x'), "", "", ""},
                                                                    {"3", "b", "c", "", "", "far"},
                                                                    {"4", "y", "z", "", "", ""}}));
    std::vector<std::vector<std::int64_t>> summaries; // source row, width in the sheet, padded, extra
    for (const ImportRowSummary& s : dataset.importMetadata.rowSummaries)
        summaries.push_back({s.sourceRowNumber, s.originalColumnCount, s.paddedFieldCount, s.extraFieldCount});
    EXPECT_EQ(summaries, (std::vector<std::vector<std::int64_t>>{{3, 1, 5, 0}, {4, 3, 3, 0}, {5, 6, 0, 0}, {7, 3, 3, 0}}));
    ASSERT_EQ(dataset.importMetadata.issues.size(), 6u);
    EXPECT_EQ(dataset.importMetadata.issues[2].message, "Column 6 had a blank header and was named Column 6.");
    EXPECT_EQ(dataset.importMetadata.issues[3].message,
              "Row 3 has 5 fewer field(s) than the header; missing cells were padded as blank.");
}

// pandas' to_excel writes its index under an empty first cell: after a
// filter and a sort the labels are out of order, and are the rows' names, an
// identifier named in the notes (data/xlsx/make_row_names_fixture.py, which
// froze pandas' own reading with index_col=0).
TEST_F(XLSXImporterTest, PandasIndexInAnyOrderIsTheRowsNames) {
    const fs::path file = fixture("pandas-filter-to-excel.xlsx");
    const auto expected = nlohmann::json::parse(Files::readAll(file.string() + ".expected.json"));
    const ImportedDataset dataset = SpreadsheetImporter::importData(file);
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"Column 1", "score", "group"}));
    std::vector<std::vector<std::string>> rows;
    const auto index = expected["index"].get<std::vector<std::string>>();
    const auto others = expected["rows"].get<std::vector<std::vector<std::string>>>();
    for (std::size_t r = 0; r < index.size(); ++r) {
        rows.push_back({index[r]});
        rows.back().insert(rows.back().end(), others[r].begin(), others[r].end());
    }
    EXPECT_EQ(cells(dataset), rows);
    EXPECT_EQ(dataset.variables[0].assignedType, VariableKind::administrative);
    EXPECT_TRUE(dataset.variables[1].isNumberColumn());
    EXPECT_EQ(dataset.importMetadata.notes,
              std::vector<std::string>{"The first column has no name and holds a value of its own in every row, as "
                                       "pandas' to_excel and openxlsx (rowNames = TRUE) write the rows' names: "
                                       "\u201CColumn 1\u201D was read as the rows' names, an identifier offered to no "
                                       "analysis."});
}

// A sheet's cells carry their types, but a column is read by its cells as
// the text import reads it: a column of numbers with two formula errors of
// ten (as Excel stores them, type "e") stays a column of numbers, its errors
// named and left out; a column of words with one number cell stays text.
TEST_F(XLSXImporterTest, MixedColumnsAreReadAsMostOfTheirCellsAndNamed) {
    const auto cell = [](const std::string& ref, const std::string& type, const std::string& value) {
        return type == "inlineStr" ? "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>"
                                   : "<c r=\"" + ref + "\" t=\"" + type + "\"><v>" + value + "</v></c>";
    };
    const char* ratios[] = {"0.5", "1.25", "#DIV/0!", "0.75", "2", "#DIV/0!", "1.5", "0.25", "1", "3"};
    const char* genders[] = {"female", "male", "2", "female", "male", "female", "male", "female", "male", "female"};
    std::string rows = "<row r=\"1\">" + cell("A1", "inlineStr", "ratio") + cell("B1", "inlineStr", "gender") + "</row>";
    for (int r = 0; r < 10; ++r) {
        const std::string n = std::to_string(r + 2);
        const std::string ratio = ratios[r], gender = genders[r];
        rows += "<row r=\"" + n + "\">" + cell("A" + n, ratio.starts_with('#') ? "e" : "n", ratio) +
                cell("B" + n, gender == "2" ? "n" : "inlineStr", gender) + "</row>";
    }
    const fs::path file = plant(
        "mixed.xlsx",
        testing::zipArchive(
            {{"xl/workbook.xml",
              "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}}));
    const ImportedDataset dataset = XLSXImporter::importXLSX(file);
    ASSERT_EQ(dataset.variables.size(), 2u);
    EXPECT_TRUE(dataset.variables[0].isNumberColumn());
    EXPECT_NE(dataset.variables[0].assignedType, VariableKind::textResponse);
    EXPECT_FALSE(dataset.variables[1].isNumberColumn());
    EXPECT_EQ(dataset.numberColumn("ratio").notNumbers.sentence(),
              "2 values are not numbers (\"#DIV/0!\") and were left out.");
    EXPECT_EQ(dataset.importMetadata.notes,
              (std::vector<std::string>{
                  "In \u201Cratio\u201D, 2 cells are not numbers (\"#DIV/0!\"): they are neither values nor missing; "
                  "every figure leaves them out and names them.",
                  "In \u201Cgender\u201D, 1 of 10 values is a number (\"2\"): the column is read as text, as at most "
                  "half of its values are numbers, and no figure reads it."}));
}

// A last column of notes under an empty header cell, written by openpyxl, is
// kept as pandas and readxl keep it (data/xlsx/make_unnamed_column_fixture.py),
// named as a blank header is. A cell so far to the right that the table would
// be mostly padding, past what the workbook's size allows, is cut as before,
// with its row's warning.
TEST_F(XLSXImporterTest, AColumnUnderAnEmptyHeaderCellIsKept) {
    const fs::path file = fixture("unnamed_column.xlsx");
    const auto expected = nlohmann::json::parse(Files::readAll(file.string() + ".expected.json"));
    const ImportedDataset dataset = SpreadsheetImporter::importData(file);
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "score", "Column 3"}));
    EXPECT_EQ(cells(dataset), expected["rows"].get<std::vector<std::vector<std::string>>>());
    ASSERT_FALSE(dataset.importMetadata.issues.empty());
    EXPECT_EQ(dataset.importMetadata.issues[0].message, "Column 3 had a blank header and was named Column 3.");

    std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c>"
                        "<c r=\"B1\" t=\"inlineStr\"><is><t>q1</t></is></c></row>"
                        "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"XFD2\"><v>4</v></c></row>";
    for (int r = 3; r <= 2001; ++r)
        sheet += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c><c r=\"B" +
                 std::to_string(r) + "\"><v>2</v></c></row>";
    sheet += "</sheetData></worksheet>";
    const ImportedDataset far = XLSXImporter::importXLSX(plant(
        "far.xlsx",
        testing::zipArchive(
            {{"xl/workbook.xml",
              "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
             {"xl/worksheets/sheet1.xml", sheet}})));
    EXPECT_EQ(far.headers, (std::vector<std::string>{"id", "q1"}));
    ASSERT_EQ(far.rowCount(), 2000u);
    EXPECT_EQ(cells(far)[0], (std::vector<std::string>{"3", ""}));
    ASSERT_EQ(far.importMetadata.issues.size(), 1u);
    EXPECT_EQ(far.importMetadata.issues[0].message,
              "Row 2 has 16382 more field(s) than the header; extra values were not imported.");
}

TEST(XLSXColumnIndex, ReadsLettersInBase26AndStopsAtTheLastColumn) {
    struct Case {
        const char* reference;
        std::optional<std::int64_t> expected;
    };
    const Case table[] = {
        {"A1", 0}, {"Z9", 25}, {"AA1", 26}, {"$B$3", 1}, {"ab12", 27}, {"XFD1", 16'383}, {"B3C", 1},
        {"XFE1", std::nullopt}, {"ZZZZZZZZZZZZZZZZ1", std::nullopt}, {"", std::nullopt}, {"123", std::nullopt},
    };
    for (const Case& c : table) EXPECT_EQ(XLSXImporter::columnIndex(c.reference), c.expected) << c.reference;
}

} // namespace
}  // namespace xlsx_importer_tests
} // namespace vantrel
