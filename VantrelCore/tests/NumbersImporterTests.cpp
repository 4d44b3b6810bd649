#include "VantrelCore/import/NumbersImporter.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"

#include "VantrelCore/tests/ScopedEnvironment.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>


namespace vantrel {
namespace {

namespace fs = std::filesystem;

const fs::path kNumbers = orra::testing::engineTestData() / "numbers";

// Points the converter at another script for the length of a test.
struct ScriptOverride : testing::ScopedEnvironment {
    explicit ScriptOverride(const fs::path& script)
        : ScopedEnvironment(NumbersImporter::kScriptOverrideVariable, script.c_str()) {}
};

class NumbersImporterTest : public testing::TemporaryFolderTest {
protected:
    fs::path script(const std::string& text) const { return write(root / "stand-in.js", text); }

    static std::string messageOf(const std::function<void()>& run) {
        try {
            run();
        } catch (const NumbersImportError& error) {
            return error.what();
        }
        return "no NumbersImportError";
    }
};

// survey.numbers.csv is what node + SheetJS 0.18.5 read back from the file
// (make-numbers.js): the importer must hand the same text to the CSV import.
TEST_F(NumbersImporterTest, ConvertsTheFirstSheetAsNodeAndSheetJSDo) {
    ASSERT_TRUE(fs::exists(NumbersImporter::scriptLocation()))
        << "run scripts/install-sheetjs: " << NumbersImporter::scriptLocation();
    EXPECT_EQ(NumbersImporter::convertToCSV(Files::readAll(kNumbers / "survey.numbers")),
              Files::readAll(kNumbers / "survey.numbers.csv"));

    const ImportedDataset dataset = SpreadsheetImporter::importData(kNumbers / "survey.numbers");
    EXPECT_EQ(dataset.name, "survey.numbers");
    EXPECT_EQ(dataset.importMetadata.sourceKind, ImportSourceKind::csv);
    EXPECT_FALSE(dataset.importMetadata.worksheetName.has_value());
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "Größe", "group", "comment", "score"}));
    EXPECT_EQ(dataset.values("comment"), (std::vector<std::string>{"fine, thanks", "said \"no\"", "", "line one"}));
}

TEST_F(NumbersImporterTest, EmptyFirstSheetIsAnEmptyDocument) {
    EXPECT_EQ(messageOf([] { NumbersImporter::importNumbers(kNumbers / "empty-sheet.numbers"); }),
              "The Numbers file has no table data. Check that the first sheet contains a table with your data.");
}

TEST_F(NumbersImporterTest, ConverterFailures) {
    const std::string document = "any bytes";
    {
        ScriptOverride missing(root / "absent.js");
        EXPECT_EQ(messageOf([&] { NumbersImporter::convertToCSV(document); }),
                  "The Numbers converter could not start. Export the file as CSV or Excel from Numbers and import "
                  "that instead.");
        // The dispatch reaches the converter for any ".numbers" file.
        EXPECT_EQ(messageOf([] { SpreadsheetImporter::importData(kNumbers / "survey.numbers"); }),
                  "The Numbers converter could not start. Export the file as CSV or Excel from Numbers and import "
                  "that instead.");
    }
    struct Case {
        const char* script;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"throw new Error('broken script');",
         "This Numbers file could not be read (Error: broken script). Export it as CSV or Excel from Numbers and "
         "import that instead."},
        {"var XLSX = { read: function () { throw new TypeError('not a spreadsheet'); } };",
         "This Numbers file could not be read (TypeError: not a spreadsheet). Export it as CSV or Excel from Numbers "
         "and import that instead."},
        {"var XLSX = { read: function () { return { SheetNames: ['A'], Sheets: {} }; },"
         " utils: { sheet_to_csv: function () { return undefined; } } };",
         "This Numbers file could not be read (no output). Export it as CSV or Excel from Numbers and import that "
         "instead."},
        // No host objects reach the script.
        {"var XLSX = { read: function () { return { SheetNames: ['A'], Sheets: {} }; },"
         " utils: { sheet_to_csv: function () { return [typeof require, typeof process, typeof print].join(); } } };",
         nullptr},
    };
    for (const Case& c : cases) {
        ScriptOverride standIn(script(c.script));
        if (c.message) {
            EXPECT_EQ(messageOf([&] { NumbersImporter::convertToCSV(document); }), c.message) << c.script;
        } else {
            EXPECT_EQ(NumbersImporter::convertToCSV(document), "undefined,undefined,undefined");
        }
    }
}

TEST_F(NumbersImporterTest, TheDocumentReachesTheScriptAsBase64) {
    // Every length modulo three, and bytes that are not text.
    ScriptOverride echo(script("var XLSX = { read: function (b64) { return { SheetNames: ['A'], Sheets: { A: b64 } }; },"
                               " utils: { sheet_to_csv: function (s) { return s; } } };"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\0\xff\x10", 3), "AP8Q"}, {"ab", "YWI="}, {"abcd", "YWJjZA=="}, {"", ""}};
    for (const auto& [bytes, encoded] : cases) EXPECT_EQ(NumbersImporter::convertToCSV(bytes), encoded);
}

} // namespace
} // namespace vantrel
