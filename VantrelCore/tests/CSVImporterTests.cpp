#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include "VantrelCore/tests/TemporaryFolderTest.hpp"

#include <gtest/gtest.h>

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
