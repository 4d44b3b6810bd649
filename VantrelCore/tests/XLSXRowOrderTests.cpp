#include "VantrelCore/import/XLSXImporter.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Fixture: VantrelCore/tests/data/xlsx/row_order.xlsx, written by
// make_row_order_fixture.py there, which also prints what
// openpyxl.load_workbook(path, data_only=True) reads from it:
//   ['id', 'answer', 'extra'], ['1', '2', '7'], ['3', 'second', ''],
//   ['NA', '', ''], ['5', 'late', '']

namespace vantrel {
namespace xlsx_row_order_tests {

namespace {

TEST(XLSXRowOrder, CellsOutOfOrderOrRepeatedAreLaidOutByColumnAndTheLaterOneCounts) {
    ImportedDataset dataset = XLSXImporter::importXLSX(orra::testing::engineTestData() / "xlsx" /
                                                       "row_order.xlsx");
    std::vector<std::vector<std::string>> cells;
    for (RowView row : dataset.rows) {
        std::vector<std::string> values;
        for (const Cell& cell : row) values.emplace_back(cell.view());
        cells.push_back(values);
    }
    // Row 4 held "keep" and then "NA" at A4: what is left is a missing marker,
    // so the row is dropped; in row 5 the late value replaces "n/a".
    EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"1", "2", "7"}, {"3", "second", ""}, {"5", "late", ""}}));
    std::vector<std::int64_t> sourceRows;
    for (const auto& summary : dataset.importMetadata.rowSummaries) sourceRows.push_back(summary.sourceRowNumber);
    EXPECT_EQ(sourceRows, (std::vector<std::int64_t>{2, 3, 5}));
}

} // namespace
}  // namespace xlsx_row_order_tests
} // namespace vantrel
