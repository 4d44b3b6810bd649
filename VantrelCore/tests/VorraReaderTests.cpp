#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/import/VorraReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace vorra_reader_tests {

namespace {

using Rows = std::vector<Row>;
using Texts = std::vector<std::string>;

const std::string kNoDataNote =
    "This survey package has no embedded data. Import the matching data file to continue.";

TEST(VorraReader, LayoutCHeaderStringsWithScalarRule) {
    auto package = VorraReader::read(R"({"data": {"columns": ["a", "b"], "rows": [[1, 2.5], [true, null]]}})");
    ASSERT_TRUE(package);
    EXPECT_EQ(*package, VorraPackage("", {"a", "b"}, {{"1", "2.5"}, {"1", ""}}, {}, {}));
    EXPECT_TRUE(package->hasEmbeddedData());
}

TEST(VorraReader, LayoutAColumnObjects) {
    struct Case {
        const char* name;
        const char* json;
        Texts headers;
        Rows rows;
    };
    const std::vector<Case> cases = {
        // Name, then header, then label; shorter columns padded with empty texts.
        {"name precedence and padding",
         R"({"data": {"columns": [
              {"name": "id", "header": "H", "values": [1, 2, 3]},
              {"header": "age", "label": "L", "data": [30]},
              {"name": 5, "label": "score", "values": "x", "data": [false, 1.25]}]}})",
         {"id", "age", "score"},
         {{"1", "30", "0"}, {"2", "", "1.25"}, {"3", "", ""}}},
        // An unnamed column is numbered among the kept columns, not all of them.
        {"unnamed counts kept columns",
         R"({"data": {"columns": [{"name": "dropped", "values": []}, {"values": ["x"]}, {"data": ["y"]}]}})",
         {"Variable 1", "Variable 2"},
         {{"x", "y"}}},
        // No column has cells: names from "name"/"header" (never "label"),
        // numbered by position among all column objects, rows from "rows".
        {"cells-less columns fall back to rows",
         R"({"data": {"columns": [{"label": "ignored"}, {"header": "b"}, {"name": "c", "values": []}],
                      "rows": [[1, 2], {"skipped": true}, [], [3, 4, 5]]}})",
         {"Variable 1", "b", "c"},
         {{"1", "2"}, {}, {"3", "4", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = VorraReader::read(c.json);
        ASSERT_TRUE(package);
        EXPECT_EQ(package->headers, c.headers);
        EXPECT_EQ(package->rows, c.rows);
        EXPECT_TRUE(package->notes.empty());
    }
}

TEST(VorraReader, LayoutOrderAndFallThrough) {
    struct Case {
        const char* name;
        const char* json;
        Texts headers;
        Rows rows;
    };
    const std::vector<Case> cases = {
        // Column objects without cells take the rows before the header list does.
        {"A before B", R"({"data": {"columns": [{"name": "x"}], "headers": ["h", 2], "rows": [["r"]]}})",
         {"x"}, {{"r"}}},
        {"B", R"({"data": {"columns": [], "headers": ["h", 2], "rows": [["r"]]}})", {"h", "2"}, {{"r"}}},
        // An empty header list falls to C.
        {"empty B falls to C", R"({"data": {"columns": ["c1"], "headers": [], "rows": [["v"]]}})", {"c1"}, {{"v"}}},
        // A mixed "columns" array is neither A nor C.
        {"mixed columns", R"({"data": {"columns": ["c1", {"name": "x", "values": [1]}], "rows": [["v"]]}})", {}, {}},
        // Rows without one array element give no table.
        {"no array rows", R"({"data": {"headers": ["h"], "rows": [1, "x", {}]}})", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = VorraReader::read(c.json);
        ASSERT_TRUE(package);
        EXPECT_EQ(package->headers, c.headers);
        EXPECT_EQ(package->rows, c.rows);
    }
}

TEST(VorraReader, NumberText) {
    // Integers keep their exact digits at any size; other whole numbers below
    // 10^15 print as integers, the rest in the shortest text that reads back
    // to the same double.
    struct Case {
        const char* json;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"3.0", "3"},          {"-12", "-12"},         {"3.5", "3.5"},
        {"-0.0", "0"},         {"999999999999999", "999999999999999"},
        {"1e15", "1e+15"},     {"1000000000000000", "1000000000000000"},
        {"-1e15", "-1e+15"},   {"18446744073709551615", "18446744073709551615"},
        {"9007199254740993", "9007199254740993"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-98765432109876543210", "-98765432109876543210"},
        {"9007199254740993.0", "9007199254740992"},
        {"1.5e300", "1.5e+300"},
        {"0.1", "0.1"},        {"1e-7", "1e-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto package = VorraReader::read(std::string(R"({"data": {"headers": ["h"], "rows": [[)") + c.json + "]]}}");
        ASSERT_TRUE(package);
        ASSERT_EQ(package->rows.size(), 1u);
        EXPECT_EQ(package->rows[0], Row{c.text});
    }
    // Nested values keep their JSON text.
    auto nested = VorraReader::read(R"({"data": {"headers": ["h", "g"], "rows": [[[1, "a"], {"k": null}]]}})");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->rows, (Rows{{R"([1,"a"])", R"({"k":null})"}}));
}

TEST(VorraReader, RecognitionTitleRolesAndNotes) {
    // Recognised by "app" (any case), "project" or "data" alone.
    auto byApp = VorraReader::read(R"({"app": "orra by VANTREL", "project": 3})");
    ASSERT_TRUE(byApp);
    EXPECT_EQ(*byApp, VorraPackage("", {}, {}, {}, {kNoDataNote}));

    auto full = VorraReader::read(R"({"project": {"title": "Wave 1"}, "data": {
        "roles": {"age": "demographic", "bad": 3, "id": "identifier"},
        "source_path": "/Users/ana/Study/exports/wave2.csv"}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, VorraPackage("Wave 1", {}, {},
                                  {{"age", "demographic"}, {"id", "identifier"}},
                                  {"This survey package references an external data file (wave2.csv). "
                                   "Import that file to continue."}));
    EXPECT_FALSE(full->hasEmbeddedData());

    // Headers without rows: no data; an empty source path gives the plain note.
    auto headersOnly = VorraReader::read(R"({"data": {"headers": ["a"], "source_path": ""}, "project": {"title": 1}})");
    ASSERT_TRUE(headersOnly);
    EXPECT_EQ(*headersOnly, VorraPackage("", {}, {}, {}, {kNoDataNote}));

    // "data" of the wrong type counts as an empty object.
    auto wrongData = VorraReader::read(R"({"data": [["a"], [1]]})");
    ASSERT_TRUE(wrongData);
    EXPECT_EQ(wrongData->notes, Texts{kNoDataNote});
}

TEST(VorraReader, RefusesWhatIsNotAPackage) {
    for (const char* bytes : {
             R"({"app": "Qualtrics export", "rows": [[1]]})", // another product, no "project"/"data"
             R"({"app": 7})",
             R"([{"data": {}}])",
             R"({"data": {}} trailing)",
             "{\"data\": \"\xFF\"}", // invalid UTF-8
             "",
             "null",
         }) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(VorraReader::read(bytes), std::nullopt);
    }
    // Nesting beyond the parser's depth limit is refused, not a stack overflow.
    std::string deep = R"({"data": {"headers": ["h"], "rows": [)" + std::string(100000, '[') +
                       std::string(100000, ']') + "]}}";
    EXPECT_EQ(VorraReader::read(deep), std::nullopt);
}

TEST(VorraReader, ColumnWiseTableRespectsCellLimit) {
    // 20,000 one-cell columns and one column of 10,000 cells would pad to
    // 200 million cells from a few hundred kilobytes of JSON.
    std::string json = R"({"data": {"columns": [{"values": [)";
    for (int i = 0; i < 10000; ++i) json += i ? ",0" : "0";
    json += "]}";
    for (int i = 0; i < 20000; ++i) json += R"(,{"values": [1]})";
    json += "]}}";
    EXPECT_THROW(VorraReader::read(json), TableTooLargeError);
}

TEST(VorraReader, ShortColumnsCannotPadFarBeyondTheFile) {
    // One column of 4,600 cells beside 4,600 columns of one: 21 million
    // cells, nearly all of them padding, from about 80 KB.
    std::string json = R"({"data": {"columns": [{"name": "id", "values": [)";
    for (int i = 0; i < 4600; ++i) json += i ? ",0" : "0";
    json += "]}";
    for (int i = 0; i < 4600; ++i) json += R"(,{"values": [1]})";
    json += "]}}";
    try {
        VorraReader::read(json);
        ADD_FAILURE() << "no error";
    } catch (const TableTooLargeError& error) {
        EXPECT_STREQ(error.what(), "The file cannot be imported: it describes a table of 4600 rows \u00D7 4601 "
                                   "columns, far more cells than the file holds.");
    }
}

} // namespace
}  // namespace vorra_reader_tests
} // namespace vantrel
