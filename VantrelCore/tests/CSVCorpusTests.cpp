// Real-world-shaped files under data/csv/, each checked against the rows that
// Python's csv.reader gives for it (data/csv/make_expected.py wrote the
// *.expected.json files; the call and the normalisation are described there).
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {
namespace csv_corpus_tests {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpusFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(orra::testing::engineTestData() / "csv")) {
        std::string extension = entry.path().extension().string();
        if (extension == ".csv" || extension == ".tsv" || extension == ".txt") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::vector<std::string>> textRows(const Table& rows) {
    std::vector<std::vector<std::string>> out;
    for (RowView row : rows) out.emplace_back(row.begin(), row.end());
    return out;
}

TEST(CSVCorpus, RowsMatchPythonsCsvReader) {
    std::vector<fs::path> files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        nlohmann::json expected = nlohmann::json::parse(Files::readAll(file.string() + ".expected.json"));

        std::optional<std::string> text = TextEncoding::decodeToUTF8(Files::readAll(file));
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(std::string(1, CSVParser::detectDelimiter(*text)), expected["delimiter"].get<std::string>());

        CSVParseResult result = CSVParser::parse(*text);
        EXPECT_EQ(result.headers, expected["cleanHeaders"].get<std::vector<std::string>>());
        EXPECT_EQ(textRows(result.rows), expected["rows"].get<std::vector<std::vector<std::string>>>());
        std::vector<std::int64_t> numbers;
        for (const auto& report : result.rowReports) numbers.push_back(report.sourceRowNumber);
        EXPECT_EQ(numbers, expected["rowNumbers"].get<std::vector<std::int64_t>>());

        ImportedDataset dataset = CSVImporter::importCSV(file);
        EXPECT_EQ(dataset.name, file.filename().string());
        EXPECT_EQ(dataset.rows, result.rows);
        EXPECT_EQ(dataset.variables.size(), result.headers.size());
    }
}

} // namespace
}  // namespace csv_corpus_tests
} // namespace vantrel
