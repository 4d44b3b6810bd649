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
    EXPECT_EQ(scan.sampleValues, (std::vector<std::string>{"1", " 2", "x"}));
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
              (std::vector<std::string>{" a", "b", "c", "d"}));
    EXPECT_EQ(scanCells({"x", "x", "x", "x", "x", "x"}).sampleValues,
              (std::vector<std::string>{"x", "x", "x", "x"}));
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
    EXPECT_EQ(second.sampleValues, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(scanColumn(rows, 0), scanCells({"1", "2", "", "3"}));
    EXPECT_EQ(scanColumn(rows, 7).missingCount, 4);
}

TEST(ColumnScan, ParallelScansEqualSequentialOnes) {
    std::vector<Row> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({std::to_string(i % 7), i % 11 == 0 ? "NA" : "t" + std::to_string(i % 13),
                        i % 3 == 0 ? "\u00C9" : "\u00E9", std::to_string(i * 0.5)});
    std::vector<ColumnScan> parallel = scanColumns(rows, 5);
    std::vector<ColumnScan> sequential;
    {
        ThreadPool::ScopedSequential scope;
        sequential = scanColumns(rows, 5);
    }
    EXPECT_EQ(parallel, sequential);
    ASSERT_EQ(parallel.size(), 5u);
    EXPECT_EQ(parallel[0].uniqueCount, 7);
    EXPECT_EQ(parallel[2].uniqueCount, 1);
    EXPECT_EQ(parallel[4].missingCount, 5000);
}

} // namespace
}  // namespace column_scan_tests
} // namespace vantrel
