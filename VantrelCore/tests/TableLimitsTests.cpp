#include "VantrelCore/import/TableLimits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace table_limits_tests {

using namespace vantrel;

// A row of the table costs its range (8 bytes), its normalisation report (40)
// and its row summary (16) beside its 12-byte cells; a column 2048. So a
// 2,000,000 x 40 survey (1.088 GB) fits the 1.6 GB budget, and the narrowest
// and widest tables end exactly where their bytes pass it.
TEST(TableLimits, TablesFitUpToTheBudgetCountedFromWhatTheyHold) {
    struct Case {
        std::int64_t rows, columns;
        bool fits;
    };
    const Case cases[] = {
        {2'000'000, 40, true},     // 1,088,081,920 bytes
        {21'052'604, 1, true},     // 1,599,999,952
        {21'052'605, 1, false},    // 1,600,000,028
        {1, 776'698, true},        // 1,599,997,944
        {1, 776'699, false},       // 1,600,000,004
        {10'000'000, 10, false},   // 1,840,020,480: within the cell limit, past the bytes
        {10'000'001, 10, false},   // past the cell limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        EXPECT_EQ(tableFits(TableShape::rectangular(c.rows, c.columns)), c.fits);
        if (c.fits) EXPECT_GE(maximumRows(c.columns), c.rows);
        else EXPECT_THROW(checkTableSize(c.rows, c.columns), TableTooLargeError);
    }
    EXPECT_EQ(maximumRows(1), 21'052'604);
    EXPECT_EQ(maximumRows(40), 2'500'000); // the cell limit comes first
}

// Cells a reader adds and the columns' own cost (170 cells each) share one
// allowance: 16 Mi cells and 16 per byte of the file.
TEST(TableLimits, PaddingAndColumnsStayWithinWhatTheFileMayAskFor) {
    struct Case {
        std::int64_t columns, paddedCells, fileBytes;
        bool allowed;
    };
    const Case cases[] = {
        {98'689, 0, 0, true},            // 16,777,130 of 16,777,216
        {98'690, 0, 0, false},
        {1, 16'777'046, 0, true},
        {1, 16'777'047, 0, false},
        {770'000, 0, 770'002, false},     // a header of blank names
        {770'000, 0, 8'000'000, true},    // the same width with named columns and data
        {10, 16'777'217 + 16 * 1000, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.paddedCells) + " padded, " +
                     std::to_string(c.fileBytes) + " bytes");
        if (c.allowed) EXPECT_NO_THROW(checkPadding(1, c.columns, c.paddedCells, c.fileBytes));
        else EXPECT_THROW(checkPadding(1, c.columns, c.paddedCells, c.fileBytes), TableTooLargeError);
    }
}

} // namespace table_limits_tests
