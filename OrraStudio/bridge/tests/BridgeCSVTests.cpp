// JSON rows as CSV text and the JSON POST of the bridge's shared helpers.

#include "OrraStudio/bridge/OrraBridgeSupport.hpp"
#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "VantrelCore/import/CSVImporter.hpp"

#include "OrraStudio/tests/StubHTTPServer.hpp"
#include "testing/Waiting.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bridge_csv_tests {

namespace {

using namespace orra;
using nlohmann::ordered_json;

std::vector<ordered_json> rowsOf(const char* text) {
    std::vector<ordered_json> rows;
    for (const ordered_json& row : ordered_json::parse(text)) rows.push_back(row);
    return rows;
}

struct CSVCase {
    const char* name;
    const char* rows;
    const char* csv;
};

// Frozen from data/csv/csv_reference.py (Python's csv.writer with
// lineterminator "\n", nested cells from json.dumps with compact separators
// and ensure_ascii=False).
const CSVCase kPythonCases[] = {
    {"first appearance order", R"([{"b":1,"a":2},{"c":null}])", "b,a,c\n1,2,\n,,\n"},
    {"array cell", R"([{"list":["a","b"]}])", "list\n\"[\"\"a\"\",\"\"b\"\"]\"\n"},
    {"comma in a header, line feed in a cell", R"([{"total, all":"x","note":"line1\nline2"}])", "\"total, all\",note\nx,\"line1\nline2\"\n"},
    {"quotes doubled", R"([{"q":"say \"hi\""}])", "q\n\"say \"\"hi\"\"\"\n"},
    {"scalars", R"([{"one":1,"zero":0,"half":2.5,"yes":true,"no":false,"none":null,"text":"plain"}])", "one,zero,half,yes,no,none,text\n1,0,2.5,true,false,,plain\n"},
    {"nested object kept in order, unicode kept", R"([{"obj":{"z\u00e9":"\u00fc/","n":[1,2.5,null]}}])", "obj\n\"{\"\"zé\"\":\"\"ü/\"\",\"\"n\"\":[1,2.5,null]}\"\n"},
    {"missing keys give empty cells", R"([{"a":"1"},{"b":"2"},{"a":"3","b":"4"}])", "a,b\n1,\n,2\n3,4\n"},
    {"empty strings among others", R"([{"a":"","b":""}])", "a,b\n,\n"},
};

// Where the conversion deliberately differs from Python's writer.
const CSVCase kOwnCases[] = {
    // Python leaves a lone carriage return unquoted; a reader would take it for a line end.
    {"lone carriage return quoted", R"([{"a":"x\ry","b":"\r"}])", "a,b\n\"x\ry\",\"\r\"\n"},
    // Python writes "" for a row of one empty field.
    {"row of one empty field", R"([{"a":""},{"a":"z"}])", "a\n\nz\n"},
    {"no rows", "[]", ""},
    {"rows without keys", "[{},{}]", ""},
    // Python leaves a leading # bare; readers of CSV take such a line for a comment.
    {"cells beginning with # quoted", R"([{"#":"# of children","n":"1"},{"#":"#metoo","n":"# 2"}])",
     "\"#\",n\n\"# of children\",1\n\"#metoo\",\"# 2\"\n"},
};

TEST(BridgeCSV, AnswersBeginningWithHashImportAsWritten) {
    // A column named # and an answer "#1" among ranks: bare, the header line
    // reads as a comment and the answer as none of the ranks.
    const std::vector<ordered_json> rows =
        rowsOf(R"([{"#":"a","rank":"#1"},{"#":"b","rank":"2"},{"#":"c","rank":"3"},{"#":"# d","rank":"4"}])");
    const vantrel::ImportedDataset dataset =
        vantrel::CSVImporter::importCSV("responses.csv", OrraBridgeSupport::jsonRowsToCSV(rows));
    EXPECT_EQ(dataset.headers, (std::vector<std::string>{"#", "rank"}));
    ASSERT_EQ(dataset.rowCount(), 4u);
    EXPECT_EQ(std::string(dataset.rows[0][1]), "#1");
    EXPECT_EQ(std::string(dataset.rows[3][0]), "# d");
    // No line was a comment; the ranks are a column of numbers whose "#1" is none.
    EXPECT_EQ(dataset.importMetadata.notes,
              std::vector<std::string>{"In \u201Crank\u201D, 1 cell is not a number (\"#1\"): it is neither a value nor "
                                       "missing; every figure leaves it out and names it."});
}

TEST(BridgeCSV, RowsConvertAsTheReferenceWriterDoes) {
    for (const auto& cases : {std::vector<CSVCase>(std::begin(kPythonCases), std::end(kPythonCases)),
                              std::vector<CSVCase>(std::begin(kOwnCases), std::end(kOwnCases))})
        for (const CSVCase& c : cases) EXPECT_EQ(OrraBridgeSupport::jsonRowsToCSV(rowsOf(c.rows)), c.csv) << c.name;
}

TEST(BridgeCSV, NumberCellsTakeTheirShortestText) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1"},       {"0", "0"},         {"2.50", "2.5"}, {"2.0", "2"},   {"1e21", "1e+21"},
        {"1e15", "1e+15"}, {"-0.125", "-0.125"}, {"0.1", "0.1"}, {"-7", "-7"}, {"18446744073709551615", "18446744073709551615"},
    };
    for (const auto& [json, text] : cases) {
        const ordered_json value = ordered_json::parse(json);
        EXPECT_EQ(OrraBridgeSupport::jsonCellString(&value), text) << json;
    }
    EXPECT_EQ(OrraBridgeSupport::jsonCellString(nullptr), "");
}

TEST(BridgeCSV, CellsThatHaveNoJSONFormAreEmpty) {
    const ordered_json value = {{"bad", std::string("\xFF")}};
    EXPECT_EQ(OrraBridgeSupport::jsonCellString(&value), "");
}

TEST(BridgePostJSON, SendsTheCommonHeadersAndTheBearerOnlyWhenGiven) {
    orra::testing::StubHTTPServer server;
    OrraNetworkAccess manager;
    const QUrl root(server.url(QStringLiteral("/api/")));
    const std::optional<std::string> bearers[] = {std::nullopt, std::string(), std::string("tok-1")};
    std::vector<BridgeHTTP::Outcome> outcomes;
    for (const auto& bearer : bearers) {
        server.enqueueJSON(201, R"({"ok":true})");
        OrraBridgeSupport::postJSON(manager, "survey cloud", root, "/device/start/", ordered_json{{"z", 1}, {"a", "b"}}, bearer,
                                    [&outcomes](BridgeHTTP::Outcome outcome) { outcomes.push_back(std::move(outcome)); });
        const std::size_t expected = outcomes.size() + 1;
        ASSERT_TRUE(orra::testing::waitUntil([&] { return outcomes.size() == expected; }));
    }
    ASSERT_EQ(server.requests().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& request = server.requests()[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/device/start");
        EXPECT_EQ(request.header("User-Agent"), "Vantrel-Orra-Studio-Mac/0.6");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.body, R"({"z":1,"a":"b"})");
        // The status is the caller's to judge.
        ASSERT_TRUE(std::holds_alternative<BridgeHTTP::Reply>(outcomes[i]));
        EXPECT_EQ(std::get<BridgeHTTP::Reply>(outcomes[i]).status, 201);
    }
    EXPECT_EQ(server.requests()[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer");
    EXPECT_EQ(server.requests()[2].header("Authorization"), "Bearer tok-1");
}

} // namespace
} // namespace bridge_csv_tests
