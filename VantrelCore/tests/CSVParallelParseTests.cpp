// The parse in record-aligned chunks on the thread pool against the one-pass
// parse on one thread: the same headers, cells, row reports and errors for the
// CSV corpus, the fuzz seeds and texts whose quotes and line breaks fall on
// every possible cut.
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "VantrelCore/support/UserFacingError.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace csv_parallel_parse_tests {

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::optional<CSVParseResult> result;
    std::string error;
};

template <typename Parse> Outcome outcome(Parse parse) {
    try {
        return {parse(), {}};
    } catch (const UserFacingError& error) {
        return {std::nullopt, error.what()};
    }
}

// Compares cell by cell, so a difference names its row and column.
void expectSameParse(const std::string& text) {
    const Outcome single = outcome([&] { return CSVParser::parseOnOneThread(text); });
    for (std::size_t chunkBytes : {1, 2, 3, 5, 8, 13, 64}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunkBytes) + " bytes");
        const Outcome chunked = outcome([&] { return CSVParser::parse(text, chunkBytes); });
        ASSERT_EQ(chunked.error, single.error);
        ASSERT_EQ(chunked.result.has_value(), single.result.has_value());
        if (!single.result) continue;
        const CSVParseResult& a = *chunked.result;
        const CSVParseResult& b = *single.result;
        EXPECT_EQ(a.headers, b.headers);
        EXPECT_EQ(a.notes, b.notes);
        EXPECT_EQ(a.rowReports, b.rowReports);
        EXPECT_EQ(a.hashRowsKept, b.hashRowsKept); // their lines, counted across the chunks
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            ASSERT_EQ(a.rows[r].size(), b.rows[r].size()) << "row " << r;
            for (std::size_t c = 0; c < a.rows[r].size(); ++c)
                EXPECT_EQ(a.rows[r][c], b.rows[r][c]) << "row " << r << ", column " << c;
        }
    }
}

std::vector<fs::path> filesIn(const fs::path& folder, bool dataFilesOnly) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!dataFilesOnly || extension == ".csv" || extension == ".tsv" || extension == ".txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(CSVParallelParse, CorpusAndFuzzSeedsParseAsOnOneThread) {
    std::vector<fs::path> files = filesIn(orra::testing::engineTestData() / "csv", true);
    // Headers with a row names' column added, lines above them, comments below them.
    for (const char* folder : {"r-csv", "csv-titles", "csv-shapes"}) {
        const std::vector<fs::path> more = filesIn(orra::testing::engineTestData() / folder, true);
        files.insert(files.end(), more.begin(), more.end());
    }
    const std::vector<fs::path> seeds = filesIn(orra::testing::sourceRoot() / "fuzz" / "corpus" / "csv_parser", false);
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(seeds.empty());
    files.insert(files.end(), seeds.begin(), seeds.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<std::string> text = TextEncoding::decodeToUTF8(Files::readAll(file));
        if (!text) continue;
        expectSameParse(*text);
    }
}

TEST(CSVParallelParse, QuotesAndBreaksOnEveryCut) {
    const std::string combining = "\xCC\x81"; // U+0301 joins the quote before it
    const std::vector<std::string> texts = {
        // Quoted line breaks, escaped pairs, quotes after content, blank and missing-only records.
        "id,text,n\n1,\"a\nb\",2\n2,\"say \"\"hi\"\"\",3\n\n3,ab\"c,4\nNA,,\n4,\"x\"y,5\n  \n5,\"\",\"\"\n",
        // Ragged rows, a header with blanks and a last record without a line break.
        "a,,a\n1\n1,2,3,4,5\n,,x\n\"q\",\"r\ns\",t",
        // A quote joined by a combining mark is no quote; nor is one after a joined delimiter.
        "h1;h2\n\"" + combining + "x;y\n\"a" + combining + "\";b\nz;\"c\n\"\n",
        // Quoted fields holding only line feeds and delimiters, tab-separated.
        "a\tb\n\"\n\n\"\t\"\t\"\n\"\"\"\"\t\"\n\"\n",
        // Only the header, then missing markers only: no data rows.
        "x,y\nNA,n/a\n,\n",
        // Rows kept from # lines after blank lines and quoted line breaks, on every cut.
        "id,note,n\n#a,\"x\ny\",1\n\n#b,\"\n\n\",2\nc,z,3\n\n\n#d,w,4\n",
        // An unterminated quote in the last record.
        "x,y\n1,2\n3,\"open\n4,5\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        expectSameParse(text);
    }
}

// Fields of hundreds of kilobytes, quoted or not, with escaped quotes,
// delimiters and line breaks inside: the parse looks at a long text a
// megabyte at a time (it checks for a stop between), and every field reads
// back as it was written, whichever byte falls on a megabyte mark.
TEST(CSVParallelParse, LongFieldsReadBackWhole) {
    std::mt19937 random(7);
    std::string text = "a,b\n";
    std::vector<std::vector<std::string>> written;
    while (text.size() < (std::size_t{5} << 20)) {
        std::vector<std::string> row;
        for (int column = 0; column < 2; ++column) {
            std::string field(std::uniform_int_distribution<std::size_t>(1, 400'000)(random), 'x');
            const bool quoted = random() % 2;
            for (int k = 0; quoted && k < 8; ++k)
                field[random() % field.size()] = "\",\n"[random() % 3];
            row.push_back(field);
            if (column > 0) text += ',';
            if (!quoted) {
                text += field;
                continue;
            }
            text += '"';
            for (char c : field) text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += '"';
        }
        text += '\n';
        written.push_back(std::move(row));
    }
    for (const CSVParseResult& parsed : {CSVParser::parseOnOneThread(text), CSVParser::parse(text, 1 << 20)}) {
        ASSERT_EQ(parsed.rows.size(), written.size());
        for (std::size_t r = 0; r < written.size(); ++r)
            for (std::size_t c = 0; c < 2; ++c) ASSERT_EQ(parsed.rows[r][c].view(), written[r][c]) << r << ", " << c;
    }
}

} // namespace csv_parallel_parse_tests
} // namespace vantrel
