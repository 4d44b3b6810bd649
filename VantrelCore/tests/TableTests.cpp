// The table of an imported dataset: cells in one list, long texts borrowed
// from the parsed file's buffer.

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/dataset/TableBuilder.hpp"
#include "VantrelCore/import/CSVParser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace table_tests {

namespace {

const std::string kLong = "a free-text answer well past the inline length";

std::vector<std::vector<std::string>> texts(const Table& table) {
    std::vector<std::vector<std::string>> out;
    for (RowView row : table) {
        out.emplace_back();
        for (const Cell& cell : row) out.back().push_back(cell.str());
    }
    return out;
}

} // namespace

TEST(Table, CopiesAndCellsOutliveTheParsedTable) {
    std::optional<Table> parsed = CSVParser::parse("id,comment\n1,\"" + kLong + "\"\n2,short\n").rows;
    ASSERT_TRUE((*parsed)[0][1].isBorrowed());
    Table copy = *parsed;
    Cell cell = (*parsed)[0][1]; // a copy out of the table owns its text
    EXPECT_FALSE(cell.isBorrowed());
    parsed.reset();
    EXPECT_EQ(texts(copy), (std::vector<std::vector<std::string>>{{"1", kLong}, {"2", "short"}}));
    EXPECT_EQ(cell, kLong);

    copy[0][1] = Cell("edited");
    copy[1][1] = Cell(kLong + " and more");
    EXPECT_EQ(texts(copy), (std::vector<std::vector<std::string>>{{"1", "edited"}, {"2", kLong + " and more"}}));
}

TEST(Table, RowsKeepTheirLengthsAndCanBeReplaced) {
    Table table(std::vector<Row>{{"a", "b", "c"}, {"d"}, {}, {"e", "f"}});
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[1].size(), 1u);
    EXPECT_TRUE(table[2].empty());

    table.replaceRow(1, Row{"d", "d2", kLong});
    table.replaceRow(0, Row{"a"});
    EXPECT_EQ(texts(table), (std::vector<std::vector<std::string>>{{"a"}, {"d", "d2", kLong}, {}, {"e", "f"}}));
    EXPECT_EQ(table, (std::vector<Row>{{"a"}, {"d", "d2", kLong}, {}, {"e", "f"}}));
    EXPECT_NE(table, (std::vector<Row>{{"a"}, {"d", "d2", kLong}, {""}, {"e", "f"}}));
}

// Rows built a cell at a time and padded in place keep every text, also heap
// ones that move, and a row left open is not part of the table.
TEST(TableBuilder, RowsArePaddedInPlaceToOneWidth) {
    const std::vector<std::vector<std::string>> rows = {{"a", kLong, "c"}, {}, {kLong + " 2"}, {"d", ""}, {"e", "f", "g"}};
    TableBuilder builder;
    for (const auto& row : rows) {
        for (const std::string& text : row) builder.addCell(text);
        builder.endRow();
    }
    builder.addCell("left open");
    ASSERT_EQ(builder.rowCount(), 5u);

    TableBuilder unpadded = builder;
    EXPECT_EQ(texts(std::move(unpadded).build()), rows);

    builder.padRows(3);
    const Table table = std::move(builder).build();
    EXPECT_EQ(table.cellCount(), 15u);
    EXPECT_EQ(texts(table), (std::vector<std::vector<std::string>>{
                                {"a", kLong, "c"}, {"", "", ""}, {kLong + " 2", "", ""}, {"d", "", ""}, {"e", "f", "g"}}));
    EXPECT_TRUE(TableBuilder().build().empty());
}

} // namespace table_tests
} // namespace vantrel
