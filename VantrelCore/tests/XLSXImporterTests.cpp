#include "VantrelCore/import/XLSXImporter.hpp"

#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/UUID.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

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
namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) { return orra::testing::engineTestData() / "xlsx" / name; }

std::vector<std::vector<std::string>> cells(const ImportedDataset& dataset) {
    std::vector<std::vector<std::string>> out;
    for (const Row& row : dataset.rows) {
        std::vector<std::string> values;
        for (const Cell& cell : row) values.emplace_back(cell.view());
        out.push_back(values);
    }
    return out;
}

// Every import runs with its own temporary directory, so the test can see
// that the extraction folder is gone afterwards, whatever the outcome.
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
    // Entries the import left in the temporary directory (only planted files may remain).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp_)) {
            std::string name = entry.path().filename().string();
            if (name.rfind(std::string(XLSXImporter::kTemporaryFolderPrefix), 0) == 0) names.push_back(name);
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
    // The relationship "../../escape.xml" names a file beside the extraction
    // folder; a readable worksheet planted there must not be imported.
    Files::writeAtomically(tmp_ / "escape.xml",
                           "<worksheet><sheetData><row><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                           "<row><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row></sheetData></worksheet>");
    std::optional<XLSXImportError> error = importError("escaping_target.xlsx");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, XLSXImportError::noReadableWorksheet());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(XLSXImporterTest, ErrorsCarryTheirSentencesAndLeaveNothingBehind) {
    Files::writeAtomically(tmp_ / "plain.xlsx", "id,name\n1,Ann\n");
    try {
        XLSXImporter::importXLSX(tmp_ / "plain.xlsx");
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
} // namespace vantrel
