// The row summaries of the import diagnostics: kept short when they follow
// from each row's place, whole otherwise, and read back exactly either way.

#include "VantrelCore/dataset/ImportRowSummaries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace import_row_summaries_tests {

namespace {

// A summary as an import makes it for row `index` of a table `width` wide.
ImportRowSummary following(std::int64_t index, std::int64_t sourceRow, std::int64_t missing, std::int64_t original,
                           std::int64_t width = 3) {
    return {index + 1, sourceRow, missing, width - missing, original, width,
            std::max<std::int64_t>(original - width, 0), std::max<std::int64_t>(width - original, 0)};
}

std::vector<ImportRowSummary> readBack(const ImportRowSummaries& list) {
    std::vector<ImportRowSummary> rows;
    for (const ImportRowSummary& row : list) rows.push_back(row);
    return rows;
}

} // namespace

TEST(ImportRowSummaries, EveryListReadsBackAsItWasGiven) {
    ImportRowSummary inconsistent = following(1, 3, 1, 3);
    inconsistent.nonMissingCount = 1; // not the rest of the width
    ImportRowSummary renumbered = following(1, 3, 0, 3);
    renumbered.dataRowIndex = 7;
    ImportRowSummary narrower = following(1, 3, 0, 2, 2);
    const ImportRowSummary huge = following(1, 3, std::int64_t{1} << 33, std::int64_t{1} << 33, std::int64_t{1} << 34);
    struct Case {
        const char* label;
        std::vector<ImportRowSummary> rows;
    };
    const Case cases[] = {
        {"none", {}},
        {"as an import makes them", {following(0, 2, 0, 3), following(1, 5, 3, 1), following(2, 6, 1, 5)}},
        {"present cells not the rest of the width", {following(0, 2, 0, 3), inconsistent, following(2, 4, 0, 3)}},
        {"an index that is not the position", {following(0, 2, 0, 3), renumbered, following(2, 4, 0, 3)}},
        {"a row of another width", {following(0, 2, 0, 3), narrower, following(2, 4, 0, 3)}},
        {"counts past 32 bits", {following(0, 2, 0, 3), huge}},
        {"a first row not numbered 1", {renumbered}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ImportRowSummaries list(c.rows);
        ASSERT_EQ(list.size(), c.rows.size());
        EXPECT_EQ(readBack(list), c.rows);
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(list[i], c.rows[i]);
        EXPECT_EQ(list, ImportRowSummaries(c.rows));
    }
}

// The import sets summaries by position from many threads; one that does not
// follow is refused there and set afterwards, keeping the others.
TEST(ImportRowSummaries, SetByPositionKeepsEveryRowExactly) {
    ImportRowSummaries list;
    list.resize(3, 3);
    EXPECT_TRUE(list.setFollowing(0, following(0, 2, 1, 3)));
    EXPECT_TRUE(list.setFollowing(2, following(2, 9, 0, 4)));
    ImportRowSummary odd = following(1, 4, 0, 3);
    odd.paddedFieldCount = 2;
    EXPECT_FALSE(list.setFollowing(1, odd));
    EXPECT_EQ(list[1], following(1, 0, 0, 0)) << "a refused summary changes nothing";
    list.set(1, odd);
    EXPECT_EQ(readBack(list), (std::vector<ImportRowSummary>{following(0, 2, 1, 3), odd, following(2, 9, 0, 4)}));
    list.set(0, following(0, 3, 2, 3));
    EXPECT_EQ(list.front(), following(0, 3, 2, 3));
    EXPECT_EQ(list.back(), following(2, 9, 0, 4));
}

} // namespace import_row_summaries_tests
} // namespace vantrel
