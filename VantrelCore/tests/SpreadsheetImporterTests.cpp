#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/SPSSReader.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/StataReader.hpp"
#include "VantrelCore/import/XLSXImporter.hpp"
#include "VantrelCore/prepare/ScaleItemClassifier.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include "VantrelCore/tests/ScopedEnvironment.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/CheckCounting.hpp"
#include "testing/TestData.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>


namespace vantrel {
namespace spreadsheet_importer_tests {

namespace {

namespace fs = std::filesystem;

const fs::path kData = orra::testing::engineTestData();

class ImportEntryTest : public testing::TemporaryFolderTest {
protected:
    fs::path file(const std::string& name, const std::string& bytes) const { return write(root / name, bytes); }
    fs::path copy(const fs::path& source, const std::string& name) const {
        fs::copy_file(source, root / name);
        return root / name;
    }
};

template <typename Error> std::string messageOf(const fs::path& path) {
    try {
        SpreadsheetImporter::importData(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error of the expected type";
}

TEST(SpreadsheetImporter, ExtensionIsTheLowerCasedTextAfterTheLastFullStop) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Data.CSV", "csv"}, {"notes", ""},         {"table.XLSX", "xlsx"}, {"wave.1.Sav", "sav"},
        {".bashrc", "bashrc"}, {"trailing.", ""},   {"dir.d/plain", ""},    {"ÜBER.DTA", "dta"},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(SpreadsheetImporter::lowercasedExtension(name), extension) << name;
}

TEST_F(ImportEntryTest, DispatchesByExtension) {
    const std::string csv = "id,score\n1,4\n2,5\n";
    for (const char* name : {"Data.CSV", "notes", "list.txt", "tabs.TSV"}) {
        const ImportedDataset dataset = SpreadsheetImporter::importData(file(name, csv));
        EXPECT_EQ(dataset.name, name);
        EXPECT_EQ(dataset.headers, (std::vector<std::string>{"id", "score"})) << name;
        EXPECT_EQ(dataset.importMetadata.sourceKind, ImportSourceKind::csv) << name;
    }

    const ImportedDataset workbook =
        SpreadsheetImporter::importData(copy(kData / "xlsx" / "survey.xlsx", "table.XLSX"));
    EXPECT_EQ(workbook.importMetadata.sourceKind, ImportSourceKind::xlsx);
    EXPECT_TRUE(workbook.importMetadata.worksheetName.has_value());
    EXPECT_EQ(workbook.name, "table.XLSX — " + workbook.importMetadata.worksheetName.value());

    const ImportedDataset spss = SpreadsheetImporter::importData(copy(kData / "spss" / "haven-byte.sav", "wave1.sav"));
    EXPECT_EQ(spss.name, "wave1.sav");
    EXPECT_EQ(spss.importMetadata.sourceKind, ImportSourceKind::unknown);
    EXPECT_FALSE(spss.importMetadata.worksheetName.has_value());

    const ImportedDataset stata = SpreadsheetImporter::importData(copy(kData / "stata" / "pandas-118.dta", "s.DTA"));
    EXPECT_EQ(stata.name, "s.DTA");
    EXPECT_EQ(stata.importMetadata.sourceKind, ImportSourceKind::unknown);
}

TEST_F(ImportEntryTest, TheReadersNotesReachTheImportDiagnostics) {
    // haven wrote these files (spss/make-fixtures.R, stata/make_haven_fixtures.R).
    // The reader's notes come first, then one per variable whose value labels were left out.
    const ImportedDataset spss = SpreadsheetImporter::importData(kData / "spss" / "haven-byte.sav");
    std::vector<std::string> notes = SPSSReader::read(Files::readAll(kData / "spss" / "haven-byte.sav"))->notes;
    notes.push_back("answer: value labels were not imported; the codes 1 and 2 are kept and the code -99 is emptied.");
    EXPECT_EQ(spss.importMetadata.notes, notes);
    EXPECT_THAT(spss.importMetadata.notes,
                ::testing::Contains("Variable answer: 1 declared user-missing value was set to the empty cell."));
    const ImportedDataset stata = SpreadsheetImporter::importData(kData / "stata" / "haven-15.dta");
    notes = StataReader::read(Files::readAll(kData / "stata" / "haven-15.dta"))->notes;
    ASSERT_FALSE(notes.empty());
    notes.push_back("answer: value labels were not imported; the codes 1 and 2 are kept.");
    EXPECT_EQ(stata.importMetadata.notes, notes);

    // Text files: a note only when the file was not read as UTF-8.
    EXPECT_TRUE(SpreadsheetImporter::importData(file("plain.csv", "id,town\n1,Qu\xC3\xA9" "bec\n")).importMetadata.notes.empty());
    const ImportedDataset broken =
        SpreadsheetImporter::importData(file("broken.csv", "id,town\r\n1,Qu\xC3\xA9" "bec\r\n2,Caf\xFF\r\n"));
    EXPECT_EQ(broken.importMetadata.notes,
              std::vector<std::string>{"The file is not valid UTF-8 (the first invalid byte is at byte offset 25, "
                                       "line 3), so it was read as Windows-1252. If letters with accents look wrong, "
                                       "save the file as UTF-8 and import it again."});
    EXPECT_EQ(broken.values("town"), (std::vector<std::string>{"Qu\u00C3\u00A9" "bec", "Caf\u00FF"}));
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("id\tx\n1\t2\n")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(SpreadsheetImporter::importData(file("unicode.txt", utf16)).importMetadata.notes,
              std::vector<std::string>{"The file was read as UTF-16 (little-endian)."});
}

// String variables of SPSS and Stata files are read by the one rule a text
// file's cells are: the same frame, written by haven (spss/make-fixtures.R,
// stata/make_haven_fixtures.R) and by R's write.csv (its texts quoted, so
// "61,5" is a cell with a comma as a sheet's would be), gives the same
// columns of numbers and of text, and the same notes on the mixed ones: a
// column most of whose numbers are written with decimal commas gives no
// figure on every road (the text file, whose only decimals are so written,
// says so of the file).
TEST_F(ImportEntryTest, StringVariablesAreReadAsTheTextImportReadsThem) {
    std::string csv = "\"id\",\"score\",\"gewicht\",\"gender\"\n";
    const char* score[] = {"12", "15", "refused", "9", "11", "14", "refused", "10", "13", "8"};
    const char* weight[] = {"61,5", "72,25", "58", "80,75", "66,5", "70,1", "k.A.", "64", "59,5", "77"};
    const char* gender[] = {"female", "male", "2", "female", "male", "female", "male", "female", "male", "female"};
    for (int r = 0; r < 10; ++r)
        csv += std::to_string(r + 1) + ",\"" + score[r] + "\",\"" + weight[r] + "\",\"" + gender[r] + "\"\n";
    const std::string unread =
        "\u201Cgewicht\u201D writes its numbers with decimal commas (\"61,5\", \"72,25\", \"80,75\"), which are read as "
        "text, not numbers: no figure is given for it, as it would leave out every number written so. To read it, save "
        "the file with full stops as decimal points (in R: write.csv; in Excel: the decimal separator \".\" under "
        "Advanced options) and import it again.";
    const std::vector<std::string> mixed = {
        "In \u201Cscore\u201D, 2 cells are not numbers (\"refused\"): they are neither values nor missing; every "
        "figure leaves them out and names them.",
        "In \u201Cgender\u201D, 1 of 10 values is a number (\"2\"): the column is read as text, as at most half of its "
        "values are numbers, and no figure reads it."};
    const std::pair<std::string, fs::path> roads[] = {{"write.csv", file("string-numbers.csv", csv)},
                                                      {"SPSS", kData / "spss" / "haven-string-numbers.sav"},
                                                      {"Stata", kData / "stata" / "haven-string-numbers.dta"}};
    for (const auto& [road, path] : roads) {
        SCOPED_TRACE(road);
        const ImportedDataset dataset = SpreadsheetImporter::importData(path);
        ASSERT_EQ(dataset.headers, (std::vector<std::string>{"id", "score", "gewicht", "gender"}));
        std::vector<bool> numbers, unreadNumbers;
        for (const DataVariable& variable : dataset.variables) {
            numbers.push_back(variable.isNumberColumn());
            unreadNumbers.push_back(variable.isUnreadNumberColumn());
        }
        EXPECT_EQ(numbers, (std::vector<bool>{false, true, false, false})); // id: an identifier
        EXPECT_EQ(unreadNumbers, (std::vector<bool>{false, false, true, false}));
        const std::vector<std::string>& notes = dataset.importMetadata.notes;
        ASSERT_GE(notes.size(), mixed.size() + 1);
        EXPECT_EQ(std::vector<std::string>(notes.end() - 2, notes.end()), mixed);
        const std::string& first = *(notes.end() - 3);
        EXPECT_TRUE(first.ends_with(unread)) << first;
        EXPECT_EQ(first.starts_with("The file writes decimals with commas"), road == "write.csv") << first;
    }
}

// Value labels are left out of the dataset: each variable that had them gets
// a note naming the codes its cells keep. iris.sav is haven::write_sav(iris)
// (spss/make-iris.R); pandas-118.dta holds a categorical that pandas wrote
// with value labels (stata/make_pandas_fixtures.py).
TEST_F(ImportEntryTest, LeftOutValueLabelsAreNamedAndTheCodesKept) {
    const ImportedDataset iris = SpreadsheetImporter::importData(kData / "spss" / "iris.sav");
    std::vector<std::string> notes = SPSSReader::read(Files::readAll(kData / "spss" / "iris.sav"))->notes;
    notes.push_back("Species: value labels were not imported; the codes 1\u20133 are kept.");
    EXPECT_EQ(iris.importMetadata.notes, notes);
    const std::vector<std::string> species = iris.values("Species");
    ASSERT_EQ(species.size(), 150u);
    for (std::size_t i = 0; i < species.size(); ++i) EXPECT_EQ(species[i], std::to_string(i / 50 + 1)) << i;

    const ImportedDataset pandas = SpreadsheetImporter::importData(kData / "stata" / "pandas-118.dta");
    EXPECT_EQ(pandas.importMetadata.notes.back(), "smoker: value labels were not imported; the codes 0 and 1 are kept.");
    EXPECT_EQ(pandas.values("smoker"), (std::vector<std::string>{"0", "1", "1", "0"}));
}

// Codes whose cells the import empties are named as emptied, not kept: SPSS
// user-missing codes (one declared, a declared range) and Stata's tagged
// missing values, under their tags. haven wrote both files
// (spss/make-missing-labels.R).
TEST_F(ImportEntryTest, ValueLabelNotesNameTheCodesTheImportEmptied) {
    const ImportedDataset spss = SpreadsheetImporter::importData(kData / "spss" / "missing-labels.sav");
    EXPECT_EQ(std::vector<std::string>(spss.importMetadata.notes.end() - 2, spss.importMetadata.notes.end()),
              (std::vector<std::string>{
                  "DAYOFWK: value labels were not imported; the codes 1\u20137 are kept and the code 9 is emptied.",
                  "rating: value labels were not imported; the codes 1 and 5 are kept and the codes 97\u201399 are "
                  "emptied."}));
    EXPECT_EQ(spss.values("DAYOFWK"), (std::vector<std::string>{"1", "2", "7", "", "", "3"}));
    EXPECT_EQ(spss.values("rating"), (std::vector<std::string>{"1", "5", "", "", "", "5"}));

    const ImportedDataset stata = SpreadsheetImporter::importData(kData / "stata" / "tagged-missing-labels.dta");
    EXPECT_EQ(stata.importMetadata.notes.back(),
              "answer: value labels were not imported; the codes 1 and 2 are kept and the codes .a and .b are emptied.");
    EXPECT_EQ(stata.values("answer"), (std::vector<std::string>{"1", "2", "", "", "1"}));
}

TEST(StatPackageImporter, ValueLabelsNoteDescribesTheCodes) {
    const auto note = [](std::vector<std::string> codes) {
        auto set = std::make_shared<ValueLabels::Map>();
        for (const std::string& code : codes) (*set)[code] = "label of " + code;
        return StatPackageImporter::valueLabelsNote("q", ValueLabels(set));
    };
    const std::string start = "q: value labels were not imported; ";
    EXPECT_EQ(note({"1"}), start + "the code 1 is kept.");
    EXPECT_EQ(note({"0", "1"}), start + "the codes 0 and 1 are kept.");
    EXPECT_EQ(note({"10", "9", "8"}), start + "the codes 8\u201310 are kept.");
    EXPECT_EQ(note({"1", "2", "-99", "3", "4", "5", "9"}), start + "the codes -99, 1\u20135 and 9 are kept.");
    EXPECT_EQ(note({"1", "3", "5", "7", "9", "11", "13"}), start + "the 7 codes from 1 to 13 are kept.");
    EXPECT_EQ(note({"1.5", "0.5"}), start + "the codes 0.5 and 1.5 are kept.");
    EXPECT_EQ(note({"M", "F", "X"}), start + "the codes F, M and X are kept.");

    // Emptied codes after the kept ones, under their names.
    const auto emptiedNote = [](std::vector<std::string> codes, EmptiedCodes emptied) {
        auto set = std::make_shared<ValueLabels::Map>();
        for (const std::string& code : codes) (*set)[code] = "label of " + code;
        ValueLabels labels(set);
        labels.setEmptied(std::move(emptied));
        return StatPackageImporter::valueLabelsNote("q", labels);
    };
    EXPECT_EQ(emptiedNote({"1", "9"}, {{{"9", "9"}}, std::nullopt}), start + "the code 1 is kept and the code 9 is emptied.");
    EXPECT_EQ(emptiedNote({"-1", "-2"}, {{}, std::pair{-9.0, -1.0}}), start + "the codes -2 and -1 are emptied.");
    std::vector<std::string> tagged;
    EmptiedCodes tags;
    for (int k = 1; k <= 26; ++k) {
        tagged.push_back(std::to_string(2147483621 + k));
        tags.named[tagged.back()] = std::string{'.', static_cast<char>('a' + k - 1)};
    }
    EXPECT_EQ(emptiedNote(tagged, tags), start + "the 26 codes from .a to .z are emptied.");
}

// No import writes to the temporary folder, whether it succeeds or not:
// workbooks are read in memory and Numbers documents reach their converter
// through a pipe.
TEST_F(ImportEntryTest, ImportsLeaveTheTemporaryFolderUntouched) {
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    testing::ScopedEnvironment privateTmp("TMPDIR", tmp.c_str());
    const std::vector<fs::path> files = {
        file("a.csv", "id,score\n1,4\n"),
        kData / "xlsx" / "survey.xlsx",
        kData / "xlsx" / "broken_sheet.xlsx",
        kData / "numbers" / "survey.numbers",
        file("not-an-archive.numbers", "id,score\n1,4\n"),
        kData / "spss" / "haven-byte.sav",
        kData / "stata" / "pandas-118.dta",
        kData / "packages" / "workspace.vorrafield",
        kData / "packages" / "manifest_bomb.vorrafield",
        file("survey.vorra", R"({"data": {"headers": ["a", "b"], "rows": [[1, 2]]}})"),
    };
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        try {
            SpreadsheetImporter::importData(path);
        } catch (const UserFacingError&) {
        }
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST_F(ImportEntryTest, UnsupportedExtensionsFailBeforeTheFileIsOpened) {
    const std::string imports =
        "Vantrel Studio imports .csv, .tsv, .txt, .xlsx, .numbers, .sav, .dta, .vorra and .vorrafield files";
    // Neither file exists: the extension alone decides.
    EXPECT_EQ(messageOf<SpreadsheetImportError>(root / "old.xls"),
              imports + ". Save this older Excel .xls file as .xlsx, then import it again.");
    EXPECT_EQ(messageOf<SpreadsheetImportError>(root / "scan.pdf"), imports + ", not .pdf files.");
    EXPECT_EQ(messageOf<SpreadsheetImportError>(root / "Scan.PDF"), imports + ", not .pdf files.");
    EXPECT_EQ(messageOf<SpreadsheetImportError>(root / "project.json"), imports + ", not .json files.");
    // A file that cannot be read passes the platform's error through.
    EXPECT_THROW(SpreadsheetImporter::importData(root / "absent.sav"), FileReadError);
}

// The sentence names exactly what the import reads: every format it lists
// goes to a reader (an absent file fails in the reader, not at the door).
TEST_F(ImportEntryTest, TheFormatsTheSentenceNamesAreTheOnesRead) {
    const std::string formats = SpreadsheetImporter::readableFormats();
    EXPECT_EQ(formats, ".csv, .tsv, .txt, .xlsx, .numbers, .sav, .dta, .vorra and .vorrafield files");
    std::size_t named = 0;
    for (std::size_t dot = formats.find('.'); dot != std::string::npos; dot = formats.find('.', dot + 1)) {
        const std::size_t end = formats.find_first_of(", ", dot);
        const std::string extension = formats.substr(dot + 1, end - dot - 1);
        SCOPED_TRACE(extension);
        ++named;
        try {
            SpreadsheetImporter::importData(root / ("absent." + extension));
            ADD_FAILURE() << "an absent file was read";
        } catch (const SpreadsheetImportError&) {
            ADD_FAILURE() << "refused at the door";
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(named, 9u);
}

// A pipe would block the read and a device never end it: every reader takes
// only regular files, and says so.
TEST_F(ImportEntryTest, OnlyRegularFilesAreRead) {
    for (const std::string extension : {"csv", "xlsx", "numbers", "sav", "dta", "vorra", "vorrafield"}) {
        SCOPED_TRACE(extension);
        const fs::path pipe = root / ("pipe." + extension);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        EXPECT_EQ(messageOf<FileReadError>(pipe), "The file \"pipe." + extension + "\" could not be read: Not a regular file.");
        const fs::path zero = root / ("zero." + extension);
        fs::create_symlink("/dev/zero", zero);
        EXPECT_EQ(messageOf<FileReadError>(zero), "The file \"zero." + extension + "\" could not be read: Not a regular file.");
    }
}

// An import asked to stop (the application quits while a file is read) ends
// at a checkpoint of its reader, whatever the format.
TEST_F(ImportEntryTest, AnImportAskedToStopEnds) {
    std::stop_source stop;
    stop.request_stop();
    const Cancellation::Scope stopped(stop.get_token());
    for (const fs::path& fixture :
         {kData / "csv" / "google_forms.csv", kData / "xlsx" / "survey.xlsx", kData / "spss" / "pspp-compressed.sav",
          kData / "stata" / "haven-15.dta", kData / "packages" / "workspace.vorrafield"}) {
        SCOPED_TRACE(fixture.filename().string());
        ASSERT_TRUE(fs::exists(fixture));
        EXPECT_THROW(SpreadsheetImporter::importData(fixture), OperationCancelled);
    }
    EXPECT_THROW(SpreadsheetImporter::importData(file("s.vorra", R"({"data": {"columns": ["a"], "rows": [[1]]}})")),
                 OperationCancelled);
}

// A file larger than memory can hold is refused by its size before anything
// is allocated for it, whatever its format: 8 TiB sparse files (no disk space).
TEST_F(ImportEntryTest, AFileLargerThanMemoryIsRefusedByItsSize) {
    for (const char* name : {"huge.csv", "huge.sav", "huge.dta"}) {
        SCOPED_TRACE(name);
        const fs::path huge = file(name, "a,b\n1,2\n");
        std::error_code error;
        fs::resize_file(huge, std::uint64_t{8} << 40, error);
        if (error) GTEST_SKIP() << "this file system holds no 8 TiB sparse file: " << error.message();
        EXPECT_THAT(messageOf<FileReadError>(huge),
                    ::testing::MatchesRegex("The file \"huge\\....\" could not be read: it is 8 TiB, more than the "
                                            "memory of this computer \\([0-9.]+ [KMGT]iB\\) can hold\\."));
    }
}

// Bytes this process has read from files so far (the kernel's count).
std::uint64_t bytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        std::uint64_t value = 0;
        io >> value;
        if (key == "rchar:") return value;
    }
    return 0;
}

// A stop asked for while a large file is being read (the process has read
// part of it) ends the import with no result.
TEST_F(ImportEntryTest, AStopDuringTheReadEndsTheImportWithNoResult) {
    if (bytesReadByThisProcess() == 0) GTEST_SKIP() << "the kernel does not count this process's reads";
    const fs::path big = file("big.csv", "a,b\n1,2\n3,");
    fs::resize_file(big, std::uint64_t{512} << 20);
    std::stop_source stop;
    std::optional<ImportedDataset> result;
    std::atomic<bool> cancelled = false, ended = false;
    const std::uint64_t before = bytesReadByThisProcess();
    std::thread worker([&] {
        const Cancellation::Scope stoppable(stop.get_token());
        try {
            result = SpreadsheetImporter::importData(big);
        } catch (const OperationCancelled&) {
            cancelled = true;
        }
        ended = true;
    });
    while (!ended && bytesReadByThisProcess() < before + (std::uint64_t{64} << 20))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    stop.request_stop();
    worker.join();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(result.has_value());
}

using orra::testing::CheckedRun;
using orra::testing::runCountingChecks;

// Past the read, the parse and the column scan check for a stop as they go:
// the parse at least every 2 MiB of text, even inside one long record, and
// the scan at least every 20,000 rows, so the work left after a stop is
// bounded however the text is shaped. A stop asked at any check of the
// import ends it with no result.
TEST_F(ImportEntryTest, AStopDuringTheParseOrTheScanEndsTheImportWithinBoundedWork) {
    std::string rows = "id,answer\n";
    for (int i = 0; i < 1'000'000; ++i) rows += std::to_string(i % 1000) + (i % 3 ? ",yes\n" : ",no\n");
    const std::string record = "essay\n" + std::string(std::size_t{32} << 20, 'w');
    const std::pair<std::string, const std::string&> cases[] = {{"rows.csv", rows}, {"one-record.csv", record}};
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::optional<CSVParseResult> parsed;
        const CheckedRun parse = runCountingChecks([&] { parsed = CSVParser::parse(text); });
        ASSERT_TRUE(parsed);
        EXPECT_GE(parse.checks, text.size() / (std::size_t{2} << 20));
        const CheckedRun scan = runCountingChecks([&] { scanColumns(parsed->rows, parsed->headers.size()); });
        EXPECT_GE(scan.checks, parsed->rows.size() / 20'000);

        const fs::path path = file(name, text);
        const CheckedRun whole = runCountingChecks([&] { SpreadsheetImporter::importData(path); });
        ASSERT_FALSE(whole.stopped);
        for (std::uint64_t at : {whole.checks / 3, 2 * whole.checks / 3, whole.checks}) {
            std::optional<ImportedDataset> result;
            EXPECT_TRUE(runCountingChecks([&] { result = SpreadsheetImporter::importData(path); }, at).stopped)
                << "stop at check " << at << " of " << whole.checks;
            EXPECT_FALSE(result);
        }
    }
}

// Past the parse, what a large table is stored in is made in pieces, each
// after a check for a stop: the cell table, the row starts and reports, the
// row summaries and the column scan's key tables (an identifier column of
// 400,000 values); so is the scale-item classifier's pass over a column of
// the table, which the state's import worker runs. A stop asked at a stage's
// first check ends the work there, with no result. The parse is cut in
// chunks, as on a machine with several cores.
TEST_F(ImportEntryTest, EveryStageOfALargeImportChecksForAStop) {
    constexpr std::size_t kRows = 400'000; // 5.6 MB: past the size the import parses in chunks
    std::string text = "id,answer,score\n";
    for (std::size_t i = 0; i < kRows; ++i) text += "R" + std::to_string(i) + (i % 3 ? ",yes," : ",no,") + "3\n";
    const fs::path path = file("large.csv", text);
    const std::function<void()> parse = [&] { CSVParser::parse(text, std::size_t{1} << 20); };
    const std::function<void()> import = [&] { SpreadsheetImporter::importData(path); };
    // The default scale a project takes from the imported table, on the import's worker.
    const Table table = CSVParser::parse(text).rows;
    const std::function<void()> scale = [&] { ScaleItemClassifier::classify({"answer"}, table, {1}, {}); };
    const auto piecesOf = [](std::size_t bytes) { return std::max<std::size_t>(1, bytes >> 24); };
    const struct {
        std::string_view stage;
        const std::function<void()>& work;
        std::size_t leastChecks; // one a 16 MiB piece
    } stages[] = {
        {"cell table", parse, piecesOf(kRows * 3 * sizeof(Cell))},
        {"row starts", parse, piecesOf(kRows * sizeof(std::size_t))},
        {"row reports", parse, piecesOf(kRows * sizeof(ImportRowNormalizationReport))},
        {"row summaries", import, 1},
        {"distinct keys", import, piecesOf(2 * kRows * sizeof(std::uint64_t))},
        {"scale items", scale, kRows >> 16}, // one a 65,536 rows
    };
    const auto checksOf = [](const CheckedRun& run, std::string_view stage) -> std::uint64_t {
        const auto counted = run.byStage.find(stage);
        return counted == run.byStage.end() ? 0 : counted->second;
    };
    for (const auto& [stage, work, leastChecks] : stages) {
        SCOPED_TRACE(stage);
        const CheckedRun whole = runCountingChecks(work);
        ASSERT_FALSE(whole.stopped);
        EXPECT_GE(checksOf(whole, stage), leastChecks);
        // Each thread of the pool stops at its next check.
        const CheckedRun stopped = runCountingChecks(work, 0, stage);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_LE(checksOf(stopped, stage), ThreadPool::threadCount()) << "the stage went on after the stop";
    }
}

// A quit during the import of every format the import reads (its one list):
// a stop asked at its first check, its middle one or its last ends it with
// no result. The delimited texts and the survey package are made here at
// 50,000 rows; the others are the engine's own fixtures.
TEST_F(ImportEntryTest, AStopAtAnyPointOfEveryFormatsImportEndsItWithNoResult) {
    constexpr int kRows = 50'000;
    std::string csv = "id,answer,score\n", tsv = "id\tanswer\tscore\n", survey = R"({"data": {"columns": ["id", "answer", "score"], "rows": [)";
    for (int i = 0; i < kRows; ++i) {
        const std::string id = std::to_string(i), answer = i % 3 ? "yes" : "no", score = std::to_string(i % 5);
        csv += id + "," + answer + "," + score + "\n";
        tsv += id + "\t" + answer + "\t" + score + "\n";
        survey += std::string(i ? "," : "") + "[" + id + ", \"" + answer + "\", " + score + "]";
    }
    survey += "]}}";
    const std::map<std::string_view, const std::string*> made = {
        {"csv", &csv}, {"tsv", &tsv}, {"txt", &csv}, {"vorra", &survey}};
    const std::map<std::string_view, fs::path> fixtures = {
        {"xlsx", kData / "xlsx" / "survey.xlsx"},           {"numbers", kData / "numbers" / "header-names-a1.numbers"},
        {"sav", kData / "spss" / "pspp-compressed.sav"},    {"dta", kData / "stata" / "haven-15.dta"},
        {"vorrafield", kData / "packages" / "workspace.vorrafield"}};
    for (const std::string_view extension : SpreadsheetImporter::readableExtensions()) {
        SCOPED_TRACE(std::string(extension));
        const auto text = made.find(extension);
        const auto fixture = fixtures.find(extension);
        ASSERT_TRUE(text != made.end() || fixture != fixtures.end()) << "a format the import reads has no file here";
        const fs::path path = text != made.end() ? file("survey." + std::string(extension), *text->second)
                                                 : copy(fixture->second, "fixture." + std::string(extension));
        const CheckedRun whole = runCountingChecks([&] { SpreadsheetImporter::importData(path); });
        ASSERT_FALSE(whole.stopped);
        ASSERT_GT(whole.checks, 0u);
        for (std::uint64_t at : {std::uint64_t{1}, (whole.checks + 1) / 2, whole.checks}) {
            std::optional<ImportedDataset> result;
            EXPECT_TRUE(runCountingChecks([&] { result = SpreadsheetImporter::importData(path); }, at).stopped)
                << "stop at check " << at << " of " << whole.checks;
            EXPECT_FALSE(result);
        }
        fs::remove(path);
    }
}

#ifdef VANTREL_IMPORT_TOOL
// Under an address-space limit the import tool imports a file, prints its
// result and exits. OpenBLAS, which every program of the engine links, used
// to start a thread per core as it loaded, each retrying a 128 MiB buffer the
// limit refused, and the exit waited for them for ever. A file whose table
// the limit cannot hold (40 million cells) ends with a sentence that says
// so, not the allocator's "std::bad_alloc". The verdict is the exit, waited
// for however long a busy machine takes (the test stage's limit ends a hang).
TEST_F(ImportEntryTest, UnderAnAddressSpaceLimitTheImportToolExitsWithItsResult) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#endif
    std::string wide = "a,b,c,d,e,f,g,h\n";
    for (int i = 0; i < 5'000'000; ++i) wide += "1,2,3,4,5,6,7,8\n";
    const struct {
        fs::path csv;
        int exitCode;
        std::string output;
    } cases[] = {
        {file("survey.csv", "id,score\n1,4\n2,5\n"), 0, "survey.csv: 2 rows, 2 columns"},
        {file("wide.csv", wide), 1,
         "The file is too large to import: the memory it may use ran out while it was read.\n"},
    };
    for (const auto& [csv, exitCode, output] : cases) {
        SCOPED_TRACE(csv.filename().string());
        const fs::path written = root / "output.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            // A tool that hangs ends with this test's process, when the test stage ends it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const rlimit limit{std::uint64_t{600} << 20, std::uint64_t{600} << 20};
            const int out = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (::setrlimit(RLIMIT_AS, &limit) != 0 || out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
                ::_exit(126);
            ::execl(VANTREL_IMPORT_TOOL, VANTREL_IMPORT_TOOL, csv.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {}
        ASSERT_EQ(ended, child) << std::strerror(errno);
        ASSERT_TRUE(WIFEXITED(status)) << Files::readAll(written);
        EXPECT_EQ(WEXITSTATUS(status), exitCode);
        EXPECT_THAT(Files::readAll(written), ::testing::StartsWith(output));
    }
}
#endif

// A long cell is not copied for each record that shows it as a sample: the
// variable's samples and the import diagnostics' are the table's own text.
TEST_F(ImportEntryTest, ALongCellIsNotCopiedIntoItsSamples) {
    const std::string essay(1 << 20, 'w');
    const ImportedDataset dataset = SpreadsheetImporter::importData(file("essays.csv", "id,essay\n1," + essay + "\n"));
    const Cell& cell = dataset.rows[0][1];
    ASSERT_EQ(cell.view(), essay);
    EXPECT_EQ(std::string_view(dataset.variables[1].sampleValues.at(0)).data(), cell.data());
    EXPECT_EQ(std::string_view(dataset.importMetadata.columnSummaries[1].sampleValues.at(0)).data(), cell.data());
}

TEST_F(ImportEntryTest, UnreadableFilesGiveTheirFormatsSentence) {
    const std::string junk = "this is not a statistics file at all, just some text\n";
    EXPECT_EQ(messageOf<StatPackageImportError>(file("bad.sav", junk)),
              "This .sav file could not be read. Re-export it from SPSS as a standard system file, then import it "
              "again.");
    EXPECT_EQ(messageOf<StatPackageImportError>(file("bad.dta", junk)),
              "This .dta file could not be read. Vantrel Tallix reads Stata 13 and newer (releases 117 to 119). "
              "Re-save it from a recent Stata, then import it again.");
    EXPECT_EQ(messageOf<StatPackageImportError>(file("bad.vorra", junk)),
              "This .vorra file could not be read as a Vantrel Orra Studio survey package.");
    EXPECT_EQ(messageOf<StatPackageImportError>(file("bad.vorrafield", junk)),
              "This file is not a field package: it is not a ZIP archive.");
}

TEST_F(ImportEntryTest, TablesWithoutRowsCountTheirVariables) {
    EXPECT_EQ(messageOf<StatPackageImportError>(copy(kData / "spss" / "haven-no-cases.sav", "empty.sav")),
              "The file has 12 variables but no data rows.");
    // A tagged Stata file of a release the reader does not know reads as a
    // table without variables.
    std::string release120 = "<stata_dta><header><release>120</release><byteorder>LSF</byteorder>";
    release120.resize(400, '\0');
    EXPECT_EQ(messageOf<StatPackageImportError>(file("future.dta", release120)),
              "The file has 0 variables but no data rows.");
}

TEST_F(ImportEntryTest, SurveyPackagesWithoutDataSayWhy) {
    EXPECT_EQ(messageOf<StatPackageImportError>(file("headers.vorra", R"({"data": {"headers": ["a", "b"]}})")),
              "This survey package has no embedded data. Import the matching data file to continue.");
    EXPECT_EQ(messageOf<StatPackageImportError>(
                  file("external.vorra", R"({"data": {"source_path": "/Users/ana/exports/wave2.csv"}})")),
              "This survey package references an external data file (wave2.csv). Import that file to continue.");
    // The package's own first note when it has one.
    EXPECT_EQ(messageOf<StatPackageImportError>(copy(kData / "packages" / "no_cases.vorrafield", "f.vorrafield")),
              "This field package has no cases to import.");
}

TEST_F(ImportEntryTest, SurveyPackageNamesAndUnevenRows) {
    const ImportedDataset untitled = SpreadsheetImporter::importData(
        file("wave.vorra", R"({"data": {"columns": ["a", "b", "c", "d"], "rows": [[1, 2, 3, 4], [5, 6]]}})"));
    EXPECT_EQ(untitled.name, "wave.vorra");
    ASSERT_EQ(untitled.rows.size(), 2u);
    EXPECT_EQ(untitled.rows[1].size(), 2u); // stored as given, not padded
    ASSERT_EQ(untitled.importMetadata.rowSummaries.size(), 2u);
    const ImportRowSummary& short_ = untitled.importMetadata.rowSummaries[1];
    EXPECT_EQ(short_.sourceRowNumber, 3);
    EXPECT_EQ(short_.originalColumnCount, 2);
    EXPECT_EQ(short_.normalizedColumnCount, 4);
    EXPECT_EQ(short_.extraFieldCount, 0);
    EXPECT_EQ(short_.paddedFieldCount, 2);
    EXPECT_EQ(untitled.values("d"), (std::vector<std::string>{"4", ""}));

    const ImportedDataset titled = SpreadsheetImporter::importData(
        file("w.vorra", R"({"project": {"title": "Wave 2"}, "data": {"columns": ["a"], "rows": [[1]]}})"));
    EXPECT_EQ(titled.name, "Wave 2");
}

TEST_F(ImportEntryTest, PackagesKeepEveryDigitOfWholeNumbers) {
    // A participant identifier past 2^53 is not rounded to the nearest double.
    const ImportedDataset survey = SpreadsheetImporter::importData(file(
        "ids.vorra",
        R"({"app": "Vantrel", "data": {"columns": [{"name": "pid", "values": [9007199254740993, 12345678901234567890123]},)"
        R"( {"name": "score", "values": [0.1, 2.5e20]}]}})"));
    EXPECT_EQ(survey.values("pid"), (std::vector<std::string>{"9007199254740993", "12345678901234567890123"}));
    EXPECT_EQ(survey.values("score"), (std::vector<std::string>{"0.1", "2.5e+20"}));

    // The fixture's manifest, written by Python's zipfile (make_packages.py).
    const ImportedDataset field =
        SpreadsheetImporter::importData(copy(kData / "packages" / "large_numbers.vorrafield", "ids.vorrafield"));
    EXPECT_EQ(field.values("participantID"),
              (std::vector<std::string>{"9007199254740993", "-9223372036854775807"}));
    EXPECT_EQ(field.values("Count"), (std::vector<std::string>{"123456789012345678901", "2.5e20"})); // as written
}

TEST(StatPackageBuilder, LabelsFollowOriginalThenNormalisedNames) {
    const ImportedDataset dataset =
        StatPackageImporter::build("t", {"x", "", "x", "y", "z"}, {{"x", "Score"}, {"y", ""}, {"z 1", "never"}},
                                   {{"1", "2", "3", "4", "5"}});
    EXPECT_EQ(dataset.headers.size(), 5u);
    EXPECT_NE(dataset.headers[0], dataset.headers[2]);
    EXPECT_EQ(dataset.variables[0].label, "Score");
    EXPECT_EQ(dataset.variables[1].label, std::nullopt); // blank original name
    EXPECT_EQ(dataset.variables[2].label, "Score");      // looked up by its original name
    EXPECT_EQ(dataset.variables[3].label, std::nullopt); // an empty label ends the lookup
    EXPECT_EQ(dataset.variables[4].label, std::nullopt);
    for (std::size_t i = 0; i < dataset.headers.size(); ++i) EXPECT_EQ(dataset.variables[i].name, dataset.headers[i]);

    try {
        StatPackageImporter::build("t", {"a", "b", "c"}, {}, {});
        FAIL() << "no error";
    } catch (const StatPackageImportError& error) {
        EXPECT_EQ(error, StatPackageImportError::noDataRows(3));
    }
}

TEST_F(ImportEntryTest, FieldPackageItemTextsBecomeLabels) {
    // The fixture's items: "n1" with the text "Visits" (the column's name), "c1" with an empty text.
    const ImportedDataset dataset =
        SpreadsheetImporter::importData(copy(kData / "packages" / "answers_only.vorrafield", "study.vorrafield"));
    EXPECT_EQ(dataset.importMetadata.sourceKind, ImportSourceKind::unknown);
    std::map<std::string, std::optional<std::string>> labels;
    for (const DataVariable& variable : dataset.variables) labels[variable.name] = variable.label;
    EXPECT_EQ(labels.at("Visits"), "Visits");
    EXPECT_EQ(labels.at("c1"), ""); // an empty item text still stands in for the label
    EXPECT_EQ(labels.at("score"), std::nullopt);
}

// python-study.vorrafield (project-model/tests/data/field/packages,
// make-study-packages.py, Python's json and zipfile), as a tablet writes it:
// the ratings are named by their items' texts, and the linked follow-up and
// both open prompts are text columns with the answers as typed.
TEST_F(ImportEntryTest, FieldPackageAnswersBecomeTextColumns) {
    const ImportedDataset dataset = SpreadsheetImporter::importData(
        copy(orra::testing::modelTestData() / "field" / "packages" / "python-study.vorrafield", "study.vorrafield"));
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"participantID", "groupRole", "siteLocation", "sessionDate",
                                                         "Trust in the crew", "Years at sea", "Why that score?",
                                                         "What keeps you on the boats?", "What would make you leave?"}));
    EXPECT_EQ(dataset.values("Trust in the crew"), (std::vector<std::string>{"4", "1", "5"}));
    EXPECT_EQ(dataset.values("Years at sea"), (std::vector<std::string>{"12", "3", "25.5"}));
    EXPECT_EQ(dataset.values("Why that score?"),
              (std::vector<std::string>{"They have\nmy back.", "Too many new faces.", "Thirty years\n\ntogether."}));
    EXPECT_EQ(dataset.values("What keeps you on the boats?"),
              (std::vector<std::string>{"The crew.\n\nMy father fished here\tbefore me.", "The pay, for now.",
                                        "Everything.\tAll of it."}));
    std::map<std::string, VariableKind> kinds;
    for (const DataVariable& variable : dataset.variables) kinds[variable.name] = variable.assignedType;
    for (const char* text : {"Why that score?", "What keeps you on the boats?", "What would make you leave?"})
        EXPECT_EQ(kinds.at(text), VariableKind::textResponse) << text;
    EXPECT_EQ(kinds.at("groupRole"), VariableKind::grouping);
}

// Packages as other ZIP writers make them (project-model/tests/data/field/
// packages, make-tool-packages.py): sizes in data descriptors read, and a
// manifest whose bytes no longer match their checksum is refused by name,
// never imported as it reads.
TEST_F(ImportEntryTest, FieldPackagesOfOtherWritersImportAndDamageIsNamed) {
    const fs::path packages = orra::testing::modelTestData() / "field" / "packages";
    for (const char* name : {"python-streamed.vorrafield", "zip-fd.vorrafield"}) {
        SCOPED_TRACE(name);
        const ImportedDataset dataset = SpreadsheetImporter::importData(copy(packages / name, name));
        EXPECT_EQ(dataset.name, "Harbour crews");
        EXPECT_EQ(dataset.headers,
                  (std::vector<std::string>{"participantID", "groupRole", "siteLocation", "sessionDate", "Trust in the crew"}));
        EXPECT_EQ(dataset.values("Trust in the crew"), std::vector<std::string>{"4"});
    }
    EXPECT_EQ(messageOf<StatPackageImportError>(copy(packages / "python-damaged-manifest.vorrafield", "d.vorrafield")),
              "This field package could not be read. The archive is damaged. Checksum mismatch for manifest.json.");
}

} // namespace
}  // namespace spreadsheet_importer_tests
} // namespace vantrel
