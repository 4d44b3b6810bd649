/*
 * Tests that Cell keeps text exactly at lengths on both sides of its inline capacity, up to one
 * past 16 MiB. The text must survive copies, moves, vector growth and self-assignment. Cell must
 * also compare, order, hash and convert the same way its text does.
 */
#include "VantrelCore/dataset/Cell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace cell_tests {
using vantrel::Cell;

namespace {

// Lengths around the inline capacity (11 bytes), long ones, and one whose
// size needs more than three bytes.
const std::vector<std::string> kTexts = {"", "a", std::string(10, 'x'), std::string(11, 'y'), std::string(12, 'z'),
                                         "Montréal, Québec — naïve café", std::string(100000, 'q'),
                                         std::string((std::size_t{1} << 24) + 3, 'r')};

TEST(Cell, KeepsEveryTextExactlyAcrossCopiesAndMoves) {
    for (const auto& text : kTexts) {
        Cell original(text);
        EXPECT_EQ(original.view(), text);
        EXPECT_EQ(original.size(), text.size());

        // Copy construction and copy assignment must each reproduce the text.
        Cell copy(original);
        Cell assigned;
        assigned = original;
        EXPECT_EQ(copy, original);
        EXPECT_EQ(assigned.view(), text);

        Cell moved(std::move(copy));
        EXPECT_EQ(moved.view(), text);
        EXPECT_TRUE(copy.empty()); // NOLINT: a moved-from cell is empty

        // Move assignment onto a cell that already holds 42 bytes, beyond the inline capacity.
        Cell target("previous long text that lives on the heap");
        target = std::move(moved);
        EXPECT_EQ(target.view(), text);
    }
}

TEST(Cell, SurvivesVectorGrowthAndSelfAssignment) {
    std::vector<Cell> row;
    // Lengths cycle from 0 to 39, so reallocation moves cells of both inline and longer sizes.
    for (int i = 0; i < 1000; ++i) row.emplace_back(std::string(static_cast<std::size_t>(i % 40), 'a' + i % 26));
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(row[i].size(), static_cast<std::size_t>(i % 40));
    // Self-assignment through a reference must keep the 39-byte text.
    Cell& self = row[39];
    self = row[39];
    EXPECT_EQ(row[39].size(), 39u);
}

TEST(Cell, ComparesAndHashesAsItsText) {
    Cell cell("Score");
    std::string text = "Score";
    EXPECT_TRUE(cell == "Score");
    EXPECT_TRUE("Score" == cell);
    EXPECT_TRUE(cell == text);
    EXPECT_FALSE(cell == "score");
    EXPECT_LT(Cell("a"), Cell("b"));
    // The two short "x" cells hash and compare equal and collapse to one, while the 20-character
    // cell stays distinct.
    std::unordered_set<Cell> set{Cell("x"), Cell("x"), Cell(std::string(20, 'x'))};
    EXPECT_EQ(set.size(), 2u);
    std::string converted = cell;
    EXPECT_EQ(converted, "Score");
}

} // namespace
}  // namespace cell_tests
