// The rows' names read by their writers' signatures on every import road:
// each file of data/row-names was written by R, pandas, tibble, data.table,
// openxlsx or haven after an ordinary cleaning (make_fixtures.R and
// make_fixtures.py, which froze R's and pandas' own readings into
// expected.json), and the columns its writer wrote as the rows' names are the
// identifier, whatever their labels look like; every other column reads as R
// and pandas read it.
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel {
namespace row_names_tests {

namespace {

std::vector<std::string> strings(const nlohmann::json& list) { return list.get<std::vector<std::string>>(); }

bool endsWith(const std::vector<std::string>& notes, const std::string& tail) {
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& note) { return note.ends_with(tail); });
}

std::int64_t rowNameNotes(const std::vector<std::string>& notes) {
    return std::count_if(notes.begin(), notes.end(), [](const std::string& note) {
        return note.ends_with(RowNames::kOfferedToNoAnalysis);
    });
}

// Every file of the table through the application's import entry: its
// writer's columns of the rows' names are an identifier with no figure and a
// note each; the rows and the other columns are R's and pandas', and the
// columns of numbers (those every figure reads, and those written with
// decimal commas, which no figure reads and which are named apart) are R's
// numbers, less the ids the frame holds as data (reshape's "ID"), which are
// identifiers by their name.
TEST(RowNamesTable, EachWritersColumnsOfTheRowsNamesAreTheIdentifier) {
    const nlohmann::json table = nlohmann::json::parse(
        Files::readAll(orra::testing::engineTestData() / "row-names" / "expected.json"));
    ASSERT_GE(table.size(), 50u);
    for (const auto& [file, entry] : table.items()) {
        SCOPED_TRACE(file + ": " + entry["writer"].get<std::string>() + ", read by " +
                     entry["r"]["call"].get<std::string>());
        const ImportedDataset dataset = SpreadsheetImporter::importData(orra::testing::engineTestData() / file);
        const auto k = entry["rowNames"].get<std::size_t>();
        const bool headerLacks = entry.value("headerLacksRowNames", false);
        ASSERT_EQ(dataset.rowCount(), entry["r"]["rows"].get<std::size_t>());

        std::vector<std::string> columns = strings(entry["r"]["columns"]);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].empty()) columns[i] = "Column " + std::to_string(k + i + 1);
        ASSERT_EQ(std::vector<std::string>(dataset.headers.begin() + static_cast<std::ptrdiff_t>(k), dataset.headers.end()),
                  columns);

        const std::vector<std::string>& notes = dataset.importMetadata.notes;
        for (std::size_t i = 0; i < k; ++i) {
            const DataVariable& names = dataset.variables[i];
            SCOPED_TRACE(names.name);
            EXPECT_EQ(names.inferredType, VariableKind::administrative);
            EXPECT_EQ(names.assignedType, VariableKind::administrative);
            EXPECT_FALSE(names.numericSummary.has_value());
            EXPECT_FALSE(names.scaleRange.has_value());
            EXPECT_FALSE(names.isNumberColumn());
            if (!(i == 0 && headerLacks)) {
                EXPECT_TRUE(endsWith(notes, RowNames::noteTail(names.name)));
            }
        }
        EXPECT_EQ(rowNameNotes(notes), static_cast<std::int64_t>(k) - (headerLacks ? 1 : 0));

        std::vector<std::string> read, numbers;
        for (std::size_t i = k; i < dataset.variables.size(); ++i) {
            const DataVariable& variable = dataset.variables[i];
            if (variable.isUnreadNumberColumn()) EXPECT_EQ(dataset.importMetadata.decimalMark, DecimalMark::comma);
            if (variable.isNumberColumn() || variable.isUnreadNumberColumn()) read.push_back(dataset.headers[i]);
        }
        const std::vector<std::string> ids = strings(entry["ids"]);
        for (std::string name : strings(entry["r"]["numeric"])) {
            if (std::find(ids.begin(), ids.end(), name) != ids.end()) continue;
            if (name.empty()) name = "Column " + std::to_string(k + 1);
            numbers.push_back(name);
        }
        EXPECT_EQ(read, numbers);
    }
}

// Each note names its writer and how the rows' names came to be a column.
TEST(RowNamesNotes, NameTheWriterOfEachSignature) {
    const auto notesOf = [](const std::string& csv) { return CSVImporter::importCSV("rows.csv", csv).importMetadata.notes; };
    EXPECT_EQ(notesOf(",x,g\n0,1.5,a\n1,2.5,b\n2,3.5,a\n0,4.5,b\n1,5.5,a\n2,6.5,b\n"),
              std::vector<std::string>{
                  "The first column has no name and holds whole numbers, some more than once, as pandas' to_csv writes "
                  "the index of rows stacked by concat or drawn again by sample: \u201CColumn 1\u201D was read as the "
                  "rows' names, an identifier offered to no analysis."});
    EXPECT_EQ(notesOf(",Unnamed: 0,x\n0,1,1.5\n1,31,2.5\n2,31.1,3.5\n"),
              (std::vector<std::string>{
                  "The first column has no name and holds a value of its own in every row, as R's write.csv and "
                  "pandas' to_csv write the rows' names: \u201CColumn 1\u201D was read as the rows' names, an "
                  "identifier offered to no analysis.",
                  "pandas names the unnamed first column of a file it reads \u201CUnnamed: 0\u201D (the rows' names "
                  "R's write.csv and its own to_csv leave unnamed) and writes it as a column when it saves the frame "
                  "again; this column holds such names: \u201CUnnamed: 0\u201D was read as the rows' names, an "
                  "identifier offered to no analysis."}));
    EXPECT_EQ(notesOf("level_0,index,x\n0,3,1.5\n1,7,2.5\n2,9,3.5\n"),
              (std::vector<std::string>{
                  "pandas names its index \u201Cindex\u201D (\u201Clevel_0\u201D when a column has that name already) "
                  "when reset_index or to_stata writes it as a column; this column holds whole numbers as that index "
                  "does: \u201Clevel_0\u201D was read as the rows' names, an identifier offered to no analysis.",
                  "pandas names its index \u201Cindex\u201D (\u201Clevel_0\u201D when a column has that name already) "
                  "when reset_index or to_stata writes it as a column; this column holds whole numbers as that index "
                  "does: \u201Cindex\u201D was read as the rows' names, an identifier offered to no analysis."}));
    EXPECT_EQ(notesOf("rowname,x\n54,1.5\n54.1,2.5\n55,3.5\n"),
              std::vector<std::string>{
                  "tibble names R's row names \u201Crowname\u201D (or \u201Crownames\u201D) when rownames_to_column or "
                  "as_tibble(rownames = \u2026) makes them a column; this column holds a value of its own in every "
                  "row: \u201Crowname\u201D was read as the rows' names, an identifier offered to no analysis."});
    EXPECT_EQ(notesOf("rn,x\n1978.1,1.5\n1978.2,2.5\n1982.1,3.5\n"),
              std::vector<std::string>{
                  "data.table names R's row names \u201Crn\u201D when as.data.table(keep.rownames = TRUE) makes them a "
                  "column; this column holds a value of its own in every row: \u201Crn\u201D was read as the rows' "
                  "names, an identifier offered to no analysis."});
    EXPECT_EQ(RowNames::noteTailGivenRole("Column 1", "Quantitative item"),
              "\u201CColumn 1\u201D was read as the rows' names, an identifier, and has since been given the role "
              "\u201CQuantitative item\u201D.");
}

// Every name a writer gives the rows' names (the program's own list) over
// every kind of labels and the data columns a name may head: R's labels are
// any text, each its own; pandas' whole numbers from 0, repeats included,
// except under "index", a name a column of data may have, where codes (few
// distinct values) are data; a value missing, a fraction repeated or a
// negative number are data under any name.
TEST(RowNamesLabels, EveryWritersNameOverEveryKindOfLabels) {
    // Which labels each name is given by its writer: R's (tibble, data.table),
    // pandas' unnamed index, pandas' index named by reset_index, or several.
    struct Name {
        const char* name;
        bool r, unnamedIndex, namedIndex;
    };
    const Name names[] = {{"", true, true, false},          {"Unnamed: 0", true, true, false},
                          {"Unnamed__0", true, true, false}, {"index", false, false, true},
                          {"level_0", false, false, true},   {"rowname", true, false, false},
                          {"rownames", true, false, false},  {"rn", true, false, false}};
    std::vector<std::string_view> listed;
    for (const Name& n : names) listed.push_back(n.name);
    ASSERT_EQ(listed, std::vector<std::string_view>(RowNames::writersNames().begin(), RowNames::writersNames().end()));

    struct Labels {
        const char* what;
        std::vector<std::string> cells;
        bool r, unnamedIndex, namedIndex; // whose labels they are
    };
    const Labels labels[] = {
        {"names", {"Mazda RX4", "Datsun 710", "Hornet 4 Drive", "Valiant", "Duster 360", "Merc 240D"}, true, false, false},
        {"a bootstrap's names", {"54", "54.1", "12", "31", "31.1", "31.2"}, true, false, false},
        {"reshaped and split names", {"1.1", "2.1", "0.5.1", "0.5.2", "1978.1", "1978.2"}, true, false, false},
        {"a sort's whole numbers", {"41", "12", "3", "0", "27", "8"}, true, true, true},
        {"stacked frames' index", {"0", "1", "2", "3", "0", "1", "2", "3"}, false, true, true},
        {"a draw with replacement", {"7", "3", "7", "11", "0", "5", "3", "9", "2"}, false, true, true},
        {"three frames stacked", {"0", "1", "2", "3", "0", "1", "2", "3", "0", "1", "2", "3"}, false, true, false},
        {"codes 1 to 3", {"1", "2", "1", "3", "2", "1", "3", "2", "1", "2", "3", "1"}, false, true, false},
        {"one missing", {"17", "23", "NA", "41", "52", "68"}, false, false, false},
        {"fractions repeated", {"4.5", "2.5", "4.5", "3.5", "2.5", "1.5"}, false, false, false},
        {"negative numbers repeated", {"-1", "0", "-1", "2", "3", "4", "2", "5"}, false, false, false},
    };
    for (const Name& name : names) {
        for (const Labels& l : labels) {
            SCOPED_TRACE(std::string("\u201C") + name.name + "\u201D over " + l.what);
            std::string csv = std::string(name.name) + ",score\n";
            for (std::size_t i = 0; i < l.cells.size(); ++i) csv += l.cells[i] + "," + std::to_string(10 + i) + "\n";
            const ImportedDataset dataset = CSVImporter::importCSV("rows.csv", csv);
            const bool identifier =
                (name.r && l.r) || (name.unnamedIndex && l.unnamedIndex) || (name.namedIndex && l.namedIndex);
            EXPECT_EQ(rowNameNotes(dataset.importMetadata.notes), identifier ? 1 : 0);
            EXPECT_EQ(dataset.variables[0].numericSummary.has_value(),
                      !identifier && std::string(l.what) != "names");
        }
    }
}

// A name that is no writer's, or a writer's name where no writer puts it, is a column's.
TEST(RowNamesLabels, OnlyTheWritersNamesFromTheFirstColumnOn) {
    const char* const cases[] = {
        "Index,score\n3,1\n7,2\n9,3\n",              // not pandas' spelling
        "X,score\n3,1\n7,2\n9,3\n",                  // R's name when it reads such a column: also a regression's X
        "Unnamed: 3,score\n3,1\n7,2\n9,3\n",         // an unnamed column elsewhere in the file pandas read
        "score,index\n3,1\n7,2\n9,3\n",              // not the leading columns
        "id,,score\n1,3,1\n2,7,2\n3,9,3\n",          // no name beyond the first column
        "rn\n1\n2\n3\n",                             // the only column
    };
    for (const char* csv : cases) {
        SCOPED_TRACE(csv);
        EXPECT_EQ(rowNameNotes(CSVImporter::importCSV("rows.csv", csv).importMetadata.notes), 0);
    }
}

// A sheet's first row leaving its first cell empty and naming one column
// beside it is the header of a frame of one column written with its rows'
// names, in any order (the program's own text of a sheet takes the XLSX
// road's rule); a title in that place above a header naming its columns,
// and one above names beside numbers, stays a title.
TEST(RowNamesSheetHeader, AOneColumnFrameWithItsRowsNamesKeepsItsFirstRow) {
    struct Case {
        const char* what;
        const char* sheet;
        std::vector<std::string> headers;
        std::size_t rows;
    };
    const Case cases[] = {
        {"answers after a sort", ",comment\n3,fine\n0,good\n6,helpful\n1,ok\n4,too long\n2,unclear\n5,vague\n",
         {"Column 1", "comment"}, 7},
        {"scores after a sort", ",score\n3,4\n0,2.5\n1,3.5\n4,4.5\n2,1.5\n", {"Column 1", "score"}, 5},
        {"R's names after na.omit", ",comment\n1,too long\n3,clear\n4,fine\n6,helpful\n", {"Column 1", "comment"}, 4},
        {"draws with replacement", ",score\n7,4\n3,2\n7,4\n11,3\n0,5\n5,1\n3,2\n9,4\n2,3\n", {"Column 1", "score"}, 9},
        {"a title above a header", ",Survey 2024\nname,score\nAnn,4\nBen,3\nCid,5\n", {"name", "score"}, 3},
        {"a title above ids", ",Survey 2024\nid,comment\n1,fine\n2,good\n3,ok\n", {"id", "comment"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportedDataset dataset =
            CSVImporter::importCSV("sheet.numbers", c.sheet, CSVParser::TextSource::ownWriting);
        EXPECT_EQ(dataset.headers, c.headers);
        EXPECT_EQ(dataset.rowCount(), c.rows);
    }
}

} // namespace

} // namespace row_names_tests
} // namespace vantrel
