#include "VantrelCore/import/NumbersImporter.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"

#include "VantrelCore/tests/ScopedEnvironment.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "VantrelCore/tests/ZipBuilder.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>


namespace vantrel {
namespace numbers_importer_tests {

namespace {

namespace fs = std::filesystem;

const fs::path kNumbers = orra::testing::engineTestData() / "numbers";

// Points the converter at another script for the length of a test.
struct ScriptOverride : testing::ScopedEnvironment {
    explicit ScriptOverride(const fs::path& script)
        : ScopedEnvironment(NumbersImporter::kScriptOverrideVariable, script.c_str()) {}
};

// A child process of this one that is stopped, while there is one.
std::optional<pid_t> stoppedChild() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        std::ifstream stat(entry->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid() && state == 'T') return std::stoi(entry->path().filename());
    }
    return std::nullopt;
}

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

// Sheets whose first rows hold one value (make-numbers.js, each written by
// SheetJS 0.18.5 as Numbers and as XLSX): both files of a sheet read alike,
// the header and rows being the sheet's as written there: a title above the
// header is skipped, over three columns or two, over years or text; a note
// in B1 too; a header that names only A1 is the header where the rows below
// show the row under it to be a row (an id counting up from it), its second
// column unnamed; and numbers keep their digits (a 14-digit id, 12 decimal
// places), as the XLSX road reads them.
TEST_F(NumbersImporterTest, ASheetReadsAlikeFromNumbersAndXLSX) {
    struct Pair {
        const char* sheet;
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
    };
    const Pair pairs[] = {
        {"titled-years", {"2019", "2020", "2021"}, {{"1.5", "2.5", "3.5"}, {"4", "5", "6"}, {"7.25", "8", "9"}}},
        {"title-two-years", {"2019", "2020"}, {{"1.5", "2.5"}, {"4", "5"}, {"7.25", "8"}}},
        {"title-two-text", {"name", "group"}, {{"Ann", "A"}, {"Bo", "B"}, {"Cy", "A"}}},
        {"note-over-header", {"id", "score"}, {{"1", "4.5"}, {"2", "3"}, {"3", "5"}}},
        {"header-names-a1", {"id", "Column 2"}, {{"1", "5"}, {"2", "6"}, {"3", "7"}}},
        {"long-numbers", {"id", "share"}, {{"12345678901234", "0.123456789012"}, {"2", "89.66"}, {"3", "0.5"}}},
    };
    const auto rowsOf = [](const ImportedDataset& dataset) {
        std::vector<std::vector<std::string>> rows;
        for (RowView row : dataset.rows) rows.emplace_back(row.begin(), row.end());
        return rows;
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.sheet);
        const ImportedDataset numbers = SpreadsheetImporter::importData(kNumbers / (pair.sheet + std::string(".numbers")));
        const ImportedDataset xlsx = SpreadsheetImporter::importData(kNumbers / (pair.sheet + std::string(".xlsx")));
        EXPECT_EQ(xlsx.headers, pair.headers);
        EXPECT_EQ(rowsOf(xlsx), pair.rows);
        EXPECT_EQ(numbers.headers, pair.headers);
        EXPECT_EQ(rowsOf(numbers), pair.rows);
    }
    // The converter hands over the sheet as it is, every row as wide as the sheet.
    EXPECT_EQ(NumbersImporter::convertToCSV(Files::readAll(kNumbers / "header-names-a1.numbers")), "id,\n1,5\n2,6\n3,7");
}

TEST_F(NumbersImporterTest, EmptyFirstSheetIsAnEmptyDocument) {
    EXPECT_EQ(messageOf([] { NumbersImporter::importNumbers(kNumbers / "empty-sheet.numbers"); }),
              "The Numbers file has no table data. Check that the first sheet contains a table with your data.");
}

// A document the stand-in scripts are given: a ZIP archive, as every Numbers document is.
const std::string kDocument = testing::zipArchive({{"Index/Document.iwa", "any bytes"}});

TEST_F(NumbersImporterTest, ConverterFailures) {
    const std::string document = kDocument;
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
    for (const std::string& data : {std::string("\0\xff\x10", 3), std::string("ab"), std::string("abcd")}) {
        const std::string document = testing::zipArchive({{"Data/x.bin", data}});
        EXPECT_EQ(NumbersImporter::convertToCSV(document), base64::encode(document));
    }
}

// Before the script sees a document, the document must be an archive within
// the read budget of a workbook of its size.
TEST_F(NumbersImporterTest, DocumentsThatAreNoSoundArchiveNeverReachTheScript) {
    ScriptOverride echo(script("var XLSX = { read: function () { return { SheetNames: ['A'], Sheets: { A: 'x' } }; },"
                               " utils: { sheet_to_csv: function (s) { return 'reached'; } } };"));
    const std::string sentence = "). Export it as CSV or Excel from Numbers and import that instead.";
    struct Case {
        std::string document;
        std::string detail;
    };
    const Case cases[] = {
        {std::string(100'000, 'x'), "The file is not a ZIP archive."},
        {testing::zipArchive({{"Index/Tables/Tile.iwa", "tiny", 8, 400u << 20}}),
         "The archive uses an unsupported feature. Its entries expand to more than 256 MiB, more than an archive of "
         "its size is read for."},
        {testing::zipArchive({{"a.iwa", "same"}, {"b.iwa", "same", 0, {}, {}, 0}}),
         "The archive is damaged. Entries a.iwa and b.iwa overlap."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf([&] { NumbersImporter::convertToCSV(c.document); }),
                  "This Numbers file could not be read (" + c.detail + sentence);
}

// The conversion runs in a child process: a script that runs away is killed
// at its limit and the import ends with a sentence; this process goes on.
TEST_F(NumbersImporterTest, RunawayConversionsEndAsCannotParse) {
    struct Case {
        const char* script;
        NumbersImporter::ConversionLimits limits;
        const char* detail;
    };
    const Case cases[] = {
        {"var XLSX = { read: function () { var a = []; for (var i = 0; ; ++i) a.push(new Array(100000).fill(i)); } };",
         {200u << 20, std::chrono::seconds(120)}, "the conversion needed more than 200 MB of memory"},
        {"var XLSX = { read: function () { for (;;) {} } };", {std::uint64_t{4} << 30, std::chrono::seconds(2)},
         "the conversion used more than 2 seconds of processor time"},
    };
    for (const Case& c : cases) {
        ScriptOverride standIn(script(c.script));
        EXPECT_EQ(messageOf([&] { NumbersImporter::convertToCSV(kDocument, c.limits); }),
                  std::string("This Numbers file could not be read (") + c.detail +
                      "). Export it as CSV or Excel from Numbers and import that instead.");
    }
    // And without the helper program there is no converter.
    testing::ScopedEnvironment missing(NumbersImporter::kConverterOverrideVariable, (root / "absent").c_str());
    EXPECT_EQ(messageOf([&] { NumbersImporter::convertToCSV(kDocument); }),
              "The Numbers converter could not start. Export the file as CSV or Excel from Numbers and import that "
              "instead.");
}

// The limit counts the converter's processor time, not the time it waits for
// a busy machine: a converter held back (here stopped outright, by a wrapper
// that stops itself before it becomes the converter, and let go by this
// test) for longer than its limit still finishes.
TEST_F(NumbersImporterTest, AConverterHeldBackLongerThanItsLimitStillFinishes) {
    ScriptOverride standIn(script("var XLSX = { read: function () { return { SheetNames: ['A'], Sheets: { A: 'x' } }; },"
                                  " utils: { sheet_to_csv: function () { return 'a,b\\n1,2'; } } };"));
    const fs::path wrapper = write(root / "held-converter",
                                   "#!/bin/sh\nkill -STOP $$\nexec '" + NumbersImporter::converterLocation().string() +
                                       "' \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    testing::ScopedEnvironment held(NumbersImporter::kConverterOverrideVariable, wrapper.c_str());
    const std::jthread holder([](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (const std::optional<pid_t> converter = stoppedChild()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
                ::kill(*converter, SIGCONT);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string converted;
    try {
        converted = NumbersImporter::convertToCSV(kDocument, {std::uint64_t{4} << 30, std::chrono::seconds(1)});
    } catch (const NumbersImportError& error) {
        converted = error.what();
    }
    EXPECT_EQ(converted, "a,b\n1,2");
}

// Overrides given as relative paths would be found from the working folder,
// which may be a shared one where another account left a converter and a
// script of its own: they are not taken, and the converter beside the program
// converts.
TEST_F(NumbersImporterTest, RelativeOverridesAreNeverFoundInTheWorkingFolder) {
    ScriptOverride standIn(script("var XLSX = { read: function () { return { SheetNames: ['A'], Sheets: { A: 'x' } }; },"
                                  " utils: { sheet_to_csv: function () { return 'a,b\\n1,2'; } } };"));
    const fs::path shared = root / "shared";
    const fs::path planted = write(shared / "converter", "#!/bin/sh\ntouch '" + (root / "mark").string() + "'\n");
    fs::permissions(planted, fs::perms::owner_all);
    write(shared / "planted.js", "var XLSX = {};");
    const fs::path before = fs::current_path();
    fs::current_path(shared);
    std::string converted;
    {
        testing::ScopedEnvironment converter(NumbersImporter::kConverterOverrideVariable, "converter");
        try {
            converted = NumbersImporter::convertToCSV(kDocument);
        } catch (const NumbersImportError& error) {
            converted = error.what();
        }
        testing::ScopedEnvironment script(NumbersImporter::kScriptOverrideVariable, "planted.js");
        EXPECT_TRUE(NumbersImporter::scriptLocation().is_absolute()) << NumbersImporter::scriptLocation();
    }
    fs::current_path(before);
    EXPECT_EQ(converted, "a,b\n1,2");
    EXPECT_FALSE(fs::exists(root / "mark"));
}

} // namespace
}  // namespace numbers_importer_tests
} // namespace vantrel
