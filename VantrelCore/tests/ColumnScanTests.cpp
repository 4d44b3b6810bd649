// The one pass over a column that feeds both the classifier and the column
// summary of the import diagnostics.

#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace column_scan_tests {

namespace {

TEST(ColumnScan, CountsMarkersNumbersAndSamples) {
    ColumnScan scan = scanCells({"1", " 2", "x", "NA", ""});
    EXPECT_EQ(scan.missingCount, 2);
    EXPECT_EQ(scan.nonMissingCount, 3);
    EXPECT_EQ(scan.numericCount, 2);
    EXPECT_TRUE(scan.numbersAllWhole);
    EXPECT_EQ(scan.uniqueCount, 3);
    EXPECT_EQ(scan.observedMissingMarkers, (MarkerCounts{{"na", 1}, {"(blank)", 1}}));
    EXPECT_EQ(scan.sampleValues, (std::vector<SharedText>{"1", " 2", "x"}));
    ASSERT_TRUE(scan.numericSummary);
    EXPECT_EQ(*scan.numericSummary, (NumericSummary{1, 2, 1.5}));
}

TEST(ColumnScan, WholeNumbersNeedAtLeastOneNumberAndNoFraction) {
    EXPECT_TRUE(scanCells({"1", "2", "x"}).numbersAllWhole);
    EXPECT_TRUE(scanCells({"-inf", "3"}).numbersAllWhole); // infinities are whole
    EXPECT_FALSE(scanCells({"1", "2.5"}).numbersAllWhole);
    EXPECT_FALSE(scanCells({"x", "NA"}).numbersAllWhole);
}

TEST(ColumnScan, MarkersAreCountedUnderTheirLowerCaseForm) {
    ColumnScan scan = scanCells({"N/A", "n/a", " N/a ", "NULL", "  ", "\t", "Missing"});
    EXPECT_EQ(scan.missingCount, 7);
    EXPECT_EQ(scan.nonMissingCount, 0);
    EXPECT_EQ(scan.observedMissingMarkers, (MarkerCounts{{"n/a", 3}, {"null", 1}, {"(blank)", 2}, {"missing", 1}}));
    EXPECT_TRUE(scan.sampleValues.empty());
    EXPECT_FALSE(scan.numericSummary);
    EXPECT_EQ(scan.uniqueCount, 0);
}

TEST(ColumnScan, DistinctValuesCompareTrimmedCaseFoldedAndComposed) {
    struct Case {
        std::vector<std::string> cells;
        std::int64_t unique;
    };
    const Case cases[] = {
        {{"Yes", " yes", "YES", "yes\n"}, 1},
        {{"caf\u00E9", "cafe\u0301", "CAF\u00C9", " Cafe\u0301 "}, 1},
        {{"\u00C9COLE", "\u00E9cole", "ecole"}, 2},
        {{"a", "b", "A", "B", "c"}, 3},
        {{"1", "1.0", "01"}, 3}, // distinct texts, not distinct numbers
        {{"", "NA", "x"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells.front());
        EXPECT_EQ(scanCells(c.cells).uniqueCount, c.unique);
    }
}

TEST(ColumnScan, SamplesAreTheFirstFourPresentCellsAsStored) {
    EXPECT_EQ(scanCells({" a", "NA", "b", "c", "d", "e"}).sampleValues,
              (std::vector<SharedText>{" a", "b", "c", "d"}));
    EXPECT_EQ(scanCells({"x", "x", "x", "x", "x", "x"}).sampleValues,
              (std::vector<SharedText>{"x", "x", "x", "x"}));
}

TEST(ColumnScan, CharacterLengthsCountUserPerceivedCharacters) {
    // "e" + U+0301 is one character in three bytes; the flag is one character in eight.
    ColumnScan scan = scanCells({"cafe\u0301", "NA", "\U0001F1E9\U0001F1EA", " ab "});
    EXPECT_EQ(scan.totalCharacters, 4 + 1 + 4);
    EXPECT_EQ(scan.longestCharacters, 4);

    // CR LF is one character; repeated cells count every time they occur.
    ColumnScan repeated = scanCells({"a\r\nb", "Caf\u00E9", "Caf\u00E9", "caf\u00E9", "a\r\nb"});
    EXPECT_EQ(repeated.totalCharacters, 3 + 4 + 4 + 4 + 3);
    EXPECT_EQ(repeated.longestCharacters, 4);
    EXPECT_EQ(repeated.uniqueCount, 2);
}

TEST(ColumnScan, NumericSummaryScansStrictlyInRowOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    // 0 then -0: -0 is not strictly smaller, so the minimum keeps the first zero.
    auto zeros = makeNumericSummary({0.0, -0.0});
    ASSERT_TRUE(zeros);
    EXPECT_FALSE(std::signbit(zeros->minimum));
    auto negativeFirst = makeNumericSummary({-0.0, 0.0});
    EXPECT_TRUE(std::signbit(negativeFirst->minimum));
    EXPECT_TRUE(std::signbit(negativeFirst->maximum));

    auto withInfinity = makeNumericSummary({1, inf, 3});
    EXPECT_EQ(withInfinity->maximum, inf);
    EXPECT_EQ(withInfinity->mean, inf);

    // The mean is the row-order sum over the count: (0.1 + 0.2 + 0.3) / 3 in doubles.
    auto sum = makeNumericSummary({0.1, 0.2, 0.3});
    EXPECT_EQ(sum->mean, (0.1 + 0.2 + 0.3) / 3);

    EXPECT_FALSE(makeNumericSummary({}));
}

TEST(ColumnScan, NaNTakesNoPartInTheSummary) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto summary = makeNumericSummary({nan, 4, nan, 2});
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, (NumericSummary{2, 4, 3}));
    EXPECT_FALSE(makeNumericSummary({nan}));
    // No cell text produces a NaN: "-nan" and "nan(1)" are text, "nan" a marker.
    ColumnScan scan = scanCells({"-nan", "nan(1)", "nan", "5"});
    EXPECT_EQ(scan.numericCount, 1);
    EXPECT_EQ(*scan.numericSummary, (NumericSummary{5, 5, 5}));
    EXPECT_EQ(scan.missingCount, 1);
}

TEST(ColumnScan, ColumnOfRowsTreatsShortRowsAsBlank) {
    std::vector<Row> rows = {{"1", "a"}, {"2"}, {}, {"3", "b", "extra"}};
    ColumnScan second = scanColumn(rows, 1);
    EXPECT_EQ(second.missingCount, 2);
    EXPECT_EQ(second.observedMissingMarkers, (MarkerCounts{{"(blank)", 2}}));
    EXPECT_EQ(second.sampleValues, (std::vector<SharedText>{"a", "b"}));
    EXPECT_EQ(scanColumn(rows, 0), scanCells({"1", "2", "", "3"}));
    EXPECT_EQ(scanColumn(rows, 7).missingCount, 4);
}

// A column repeats its short texts: a repeat is counted from what the text
// came to the first time. Texts that share their first bytes, differ in a zero
// byte or in length, and more distinct texts than the column's recent-text
// table holds must still be told apart.
TEST(ColumnScan, RepeatedTextsCountLikeTheirFirstOccurrence) {
    std::vector<std::string> cells;
    double sum = 0;
    std::int64_t numbers = 0;
    for (int i = 0; i < 6000; ++i) {
        switch (i % 6) {
        case 0:
            cells.push_back(std::to_string(i % 2000));
            sum += i % 2000;
            ++numbers;
            break;
        case 1: cells.push_back(i % 12 == 1 ? " NA" : "n/a"); break;
        case 2: // "7\0" is no number, "7" is
            if (i % 12 == 2) {
                cells.push_back("7");
                sum += 7;
                ++numbers;
            } else {
                cells.push_back(std::string("7\0", 2));
            }
            break;
        case 3: // the same first fifteen bytes
            cells.push_back(i % 4 == 3 ? "1234567890123456" : "1234567890123457");
            sum += i % 4 == 3 ? 1234567890123456.0 : 1234567890123457.0;
            ++numbers;
            break;
        case 4: // longer than the texts kept as recent
            cells.push_back("12345678901234567");
            sum += 12345678901234567.0;
            ++numbers;
            break;
        default: cells.push_back(i % 10 == 5 ? "Yes" : "yes"); break;
        }
    }
    ColumnScan scan = scanCells(cells);
    EXPECT_EQ(scan.missingCount, 1000);
    EXPECT_EQ(scan.observedMissingMarkers, (MarkerCounts{{"na", 500}, {"n/a", 500}}));
    EXPECT_EQ(scan.nonMissingCount, 5000);
    EXPECT_EQ(scan.numericCount, numbers);
    // 0 ..< 2000 step 6 gives the even numbers below 2000: 1000 texts.
    EXPECT_EQ(scan.uniqueCount, 1000 + 2 + 2 + 1 + 1);
    ASSERT_TRUE(scan.numericSummary);
    EXPECT_EQ(scan.numericSummary->minimum, 0);
    EXPECT_EQ(scan.numericSummary->maximum, 12345678901234567.0);
    EXPECT_EQ(scan.numericSummary->mean, sum / static_cast<double>(numbers));
    EXPECT_EQ(scan.totalCharacters, [&] {
        std::int64_t total = 0;
        for (const std::string& cell : cells)
            if (cell != " NA" && cell != "n/a") total += static_cast<std::int64_t>(cell.size());
        return total;
    }());
}

// Columns scanned together on the pool, cheap neighbours sharing a unit of
// work, give each column what a scan of that column alone gives.
TEST(ColumnScan, ParallelScansEqualScansOfEachColumnAlone) {
    constexpr std::size_t kColumns = 64;
    Table rows;
    for (int i = 0; i < 3000; ++i) {
        Row row;
        for (std::size_t c = 0; c < kColumns; ++c) {
            switch (c % 5) {
            case 0: row.emplace_back(std::to_string((i + static_cast<int>(c)) % 7)); break;
            case 1: row.emplace_back(i % 11 == 0 ? "NA" : "t" + std::to_string(i % 13)); break;
            case 2: row.emplace_back(i % 3 == 0 ? "\u00C9" : "\u00E9"); break;
            case 3: row.emplace_back("free text answer number " + std::to_string(i)); break;
            default: row.emplace_back(std::to_string(i * 0.5)); break;
            }
        }
        if (i % 17 == 0) row.resize(kColumns / 2); // short rows read as blanks
        rows.push_back(std::move(row));
    }
    const std::vector<ColumnScan> parallel = scanColumns(rows, kColumns + 1);
    std::vector<ColumnScan> sequential;
    {
        ThreadPool::ScopedSequential scope;
        sequential = scanColumns(rows, kColumns + 1);
    }
    EXPECT_EQ(parallel, sequential);
    ASSERT_EQ(parallel.size(), kColumns + 1);
    for (std::size_t c = 0; c <= kColumns; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(parallel[c], scanColumn(rows, c));
    }
    EXPECT_EQ(parallel[0].uniqueCount, 7);
    EXPECT_EQ(parallel[2].uniqueCount, 1);
    EXPECT_EQ(parallel[3].uniqueCount, 3000);
    EXPECT_EQ(parallel[kColumns].missingCount, 3000);
}

} // namespace
}  // namespace column_scan_tests
} // namespace vantrel
