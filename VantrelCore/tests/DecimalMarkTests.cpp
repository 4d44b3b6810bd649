// A file's decimal mark is one decision for the file, scored from its cells:
// where it is the comma, a full stop before three digits is a thousands
// mark ("1.200" is no 1.2); where it is the full stop, "45,000" is no
// decimal comma; a cell listing numbers with commas ("1,3,5") is never a
// number, and its column is text. A column of numbers some of whose numbers
// the mark leaves unread gives no figure at all, rather than one over the
// cells that happen to be written otherwise. The files are each writer's
// own (data/decimal-marks/make_fixtures.py and make_fixtures.R), with what R
// reads of them (r-readings.json).
#include "VantrelCore/dataset/DatasetJSON.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/import/ColumnScan.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/prepare/DatasetGridEditor.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace decimal_mark_tests {

namespace {

using Names = std::vector<std::string>;

std::filesystem::path fixture(const std::string& file) { return orra::testing::engineTestData() / "decimal-marks" / file; }

const nlohmann::json& rReadings() {
    static const nlohmann::json all = nlohmann::json::parse(Files::readAll(fixture("r-readings.json")));
    return all;
}

// ---- how a cell is written, and what each mark makes of it -----------------------------

// The issue's examples, each with three neighbours.
struct Writing {
    const char* cell;
    NumberWriting writing;
    MarkReading point; // in a file whose decimal mark is the full stop
    MarkReading comma; // in one whose mark is the comma
};

constexpr auto kNumber = MarkReading::number, kDecimalComma = MarkReading::decimalComma,
               kThousands = MarkReading::thousandsMark, kList = MarkReading::list, kText = MarkReading::text;

const Writing kWritings[] = {
    // A full stop before three digits: 1.2 to the full stop, a thousands mark to the comma.
    {"1.200", NumberWriting::pointGroup, kNumber, kThousands},
    {"45.000", NumberWriting::pointGroup, kNumber, kThousands},
    {"-1.200", NumberWriting::pointGroup, kNumber, kThousands},
    {"1.234.567", NumberWriting::pointGroups, kThousands, kThousands},
    // No thousands mark can stand there: a decimal point to either mark.
    {"0.125", NumberWriting::pointDecimal, kNumber, kNumber},
    {"1234.567", NumberWriting::pointDecimal, kNumber, kNumber},
    {"18.61", NumberWriting::pointDecimal, kNumber, kNumber},
    // A comma before three digits: a thousands mark to the full stop (US amounts), a decimal comma to the comma.
    {"45,000", NumberWriting::commaGroup, kThousands, kDecimalComma},
    {"1,200", NumberWriting::commaGroup, kThousands, kDecimalComma},
    {"999,999", NumberWriting::commaGroup, kThousands, kDecimalComma},
    {"1,234,567", NumberWriting::commaGroups, kThousands, kList},
    {"1,234.5", NumberWriting::commaGroupsDecimal, kThousands, kThousands},
    // A decimal comma, which no mark makes a number.
    {"2,5", NumberWriting::commaDecimal, kDecimalComma, kDecimalComma},
    {"0,75", NumberWriting::commaDecimal, kDecimalComma, kDecimalComma},
    {",5", NumberWriting::commaDecimal, kDecimalComma, kDecimalComma},
    {"1.234,5", NumberWriting::commaDecimal, kDecimalComma, kDecimalComma},
    {"0,125", NumberWriting::commaDecimal, kDecimalComma, kDecimalComma},
    // A multi-select answer: two commas, or a comma and a blank.
    {"1,3,5", NumberWriting::list, kList, kList},
    {"1, 2", NumberWriting::list, kList, kList},
    {"2 ,4", NumberWriting::list, kList, kList},
    {"1,2,3,4", NumberWriting::list, kList, kList},
    // Whole numbers, and what is no number however it is read.
    {"1978", NumberWriting::whole, kNumber, kNumber},
    {"-Inf", NumberWriting::whole, kNumber, kNumber},
    {"2,", NumberWriting::text, kText, kText},
    {"1.23,4", NumberWriting::text, kText, kText},
    {"-1,3,5", NumberWriting::text, kText, kText},
    {"2,5 kg", NumberWriting::text, kText, kText},
    {"k.A.", NumberWriting::text, kText, kText},
};

TEST(DecimalMark, EachWritingReadsAsItsMarkReadsIt) {
    for (const Writing& w : kWritings) {
        SCOPED_TRACE(w.cell);
        EXPECT_EQ(numberWriting(w.cell), w.writing);
        EXPECT_EQ(markReading(w.writing, DecimalMark::point), w.point);
        EXPECT_EQ(markReading(w.writing, DecimalMark::comma), w.comma);
        // The number rule in each mark's file: a number exactly where the mark reads one, the rule's value.
        EXPECT_EQ(parseNumber(w.cell, DecimalMark::point).has_value(), w.point == kNumber);
        EXPECT_EQ(parseNumber(w.cell, DecimalMark::comma).has_value(), w.comma == kNumber);
        if (w.point == kNumber) {
            EXPECT_EQ(parseNumber(w.cell, DecimalMark::point), parseNumber(w.cell));
        }
    }
}

// ---- the file's decision -----------------------------------------------------------------

struct Decision {
    const char* what;
    const char* text;
    DecimalMark mark;
};

const Decision kDecisions[] = {
    {"decimal commas", "a;b\n2,5;1\n3;2\n4;3\n", DecimalMark::comma},
    {"decimal points", "a;b\n2.5;1\n3;2\n4;3\n", DecimalMark::point},
    {"quoted decimal commas between commas", "a,b\n\"2,5\",1\n\"3,75\",2\n4,3\n", DecimalMark::comma},
    {"more decimal commas than points", "a;b\n2,5;1.5\n3,5;2\n4,25;3\n", DecimalMark::comma},
    {"thousands marks with full stops, no decimal", "id;einkommen\n1;1.200\n2;45.000\n3;850\n", DecimalMark::comma},
    {"thousands marks with commas, no decimal", "id;amount\n1;1,200\n2;45,000\n3;850\n", DecimalMark::point},
    {"points before three digits outvoted by decimals", "x;y\n1.200;2.5\n2.300;3.25\n3.100;4\n", DecimalMark::point},
    {"whole numbers only", "a;b\n1;2\n3;4\n", DecimalMark::point},
    // Lists of choices say nothing of decimals: their "1,2" is no decimal comma.
    {"choices listed with commas", "id;q5;score\n1;1,2;3\n2;1,3,5;4\n3;2;5\n4;2,4;3\n", DecimalMark::point},
    // R's row names after a bootstrap ("54.1") are names, not decimals.
    {"row names with a fraction",
     "\"\";\"x\";\"y\"\n\"54\";1,5;2\n\"54.1\";2;3\n\"7\";3;4\n\"7.1\";4;5\n\"12.2\";5;6\n", DecimalMark::comma},
    // The same names under the names libraries give them when they write the file again.
    {"row names with a fraction under \"rowname\"",
     "rowname;x;y\n54;1,5;2\n54.1;2;3\n7;3;4\n7.1;4;5\n12.2;5;6\n", DecimalMark::comma},
    {"row names with a fraction under \"Unnamed: 0\"",
     "Unnamed: 0;x;y\n54;1,5;2\n54.1;2;3\n7;3;4\n7.1;4;5\n12.2;5;6\n", DecimalMark::comma},
    {"row names with a fraction under \"rn\"", "rn;x;y\n54;1,5;2\n54.1;2;3\n7;3;4\n7.1;4;5\n12.2;5;6\n",
     DecimalMark::comma},
    // A first column of data under such a name still tells the mark.
    {"decimals under \"index\" that are no row names", "index;x\n1.5;1,5\n2.5;2\n1.5;3\n", DecimalMark::point},
};

TEST(DecimalMark, TheFileDecidesOnceFromItsCells) {
    for (const Decision& d : kDecisions) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(CSVImporter::importCSV("d.csv", d.text).importMetadata.decimalMark, d.mark);
    }
}

// Files made at random by a writer of either mark, of whole numbers,
// decimals, thousands marks, lists of choices and words in any mix: the
// file's mark is its writer's whenever a cell could tell it (a decimal, a
// thousands mark), the full stop otherwise.
TEST(DecimalMark, RandomFilesAreReadWithTheirWritersMark) {
    std::mt19937 random(124);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int told = 0;
    for (int file = 0; file < 300; ++file) {
        const bool comma = between(0, 1) == 1;
        const char delimiter = comma || between(0, 1) ? ';' : '\t';
        const int columns = between(2, 5), rows = between(3, 30);
        std::vector<int> kinds; // 0 whole, 1 decimals, 2 thousands, 3 lists, 4 words
        for (int c = 0; c < columns; ++c) kinds.push_back(between(0, 4));
        bool telling = false;
        std::string text;
        for (int c = 0; c < columns; ++c) text += (c ? std::string(1, delimiter) : "") + "c" + std::to_string(c);
        text += "\n";
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                std::string cell;
                switch (kinds[static_cast<std::size_t>(c)]) {
                case 0: cell = std::to_string(between(0, 999)); break;
                case 1: cell = std::to_string(between(0, 99)) + (comma ? "," : ".") + std::to_string(between(1, 99)); break;
                case 2: cell = std::to_string(between(1, 99)) + (comma ? "." : ",") + std::to_string(between(100, 999)); break;
                case 3: cell = std::to_string(between(1, 3)) + "," + std::to_string(between(4, 6)) + "," + std::to_string(between(7, 9)); break;
                default: cell = between(0, 1) ? "yes" : "no"; break;
                }
                telling = telling || kinds[static_cast<std::size_t>(c)] == 1 || kinds[static_cast<std::size_t>(c)] == 2;
                text += (c ? std::string(1, delimiter) : "") + cell;
            }
            text += "\n";
        }
        SCOPED_TRACE(text);
        const ImportedDataset dataset = CSVImporter::importCSV("random.csv", text);
        EXPECT_EQ(dataset.importMetadata.decimalMark, telling && comma ? DecimalMark::comma : DecimalMark::point);
        told += telling;
        for (std::size_t c = 0; c < dataset.variables.size(); ++c) {
            const DataVariable& variable = dataset.variables[c];
            const int kind = kinds[c];
            // Lists and words are text; thousands marks give no figure, nor decimals written with commas.
            EXPECT_EQ(variable.holdsNumbers(), kind <= 2) << variable.name;
            EXPECT_EQ(variable.numbersUnread, kind == 2 || (kind == 1 && comma)) << variable.name;
        }
    }
    EXPECT_GT(told, 150);
}

// ---- no figure from a part written one way -------------------------------------------------

struct Part {
    const char* what;
    const char* text; // the column x, under a header, with one column of the file's decimals beside it
    bool unread;
    std::int64_t decimalCommas, thousandsMarks;
};

const Part kParts[] = {
    // Where the comma is the mark, one number written with it leaves no figure of the rest.
    {"one decimal comma among whole numbers", "x;d\n4;1,5\n3;2\n2,5;3\n5;4\n4;5\n", true, 1, 0},
    {"one thousands mark among whole numbers", "x;d\n850;1,5\n1.200;2\n980;3\n700;4\n", true, 0, 1},
    {"whole numbers only", "x;d\n4;1,5\n3;2\n2;3\n5;4\n", false, 0, 0},
    {"decimal points beside the commas", "x;d\n4.5;1,5\n3.25;2,5\n2;3,5\n5;4,5\n", false, 0, 0},
    // Where the full stop is, a decimal comma is an odd cell: named, unless most numbers are so written.
    {"a lone decimal comma among full stops", "x,d\n4.5,1.5\n\"2,5\",2.5\n2,3.5\n5.5,4.5\n", false, 1, 0},
    {"most numbers with decimal commas", "x,d\n\"4,5\",1.5\n\"2,5\",2.5\n2,3.5\n\"5,5\",4.5\n", true, 3, 0},
    // US amounts: the full stop's own thousands mark, which no figure reads.
    {"one US amount among whole numbers", "x;d\n850;1.5\n45,000;2.5\n980;3.5\n700;4.5\n", true, 0, 1},
};

TEST(DecimalMark, AColumnGivesNoFigureOverThePartWrittenOneWay) {
    for (const Part& part : kParts) {
        SCOPED_TRACE(part.what);
        const ImportedDataset dataset = CSVImporter::importCSV("p.csv", part.text);
        const DataVariable& x = dataset.variables[0];
        EXPECT_TRUE(x.holdsNumbers());
        EXPECT_EQ(x.numbersUnread, part.unread);
        EXPECT_EQ(x.isNumberColumn(), !part.unread);
        EXPECT_EQ(x.decimalCommaCount, part.decimalCommas);
        EXPECT_EQ(x.thousandsMarkCount, part.thousandsMarks);
        const bool named = std::any_of(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(),
                                       [](const std::string& note) { return note.find("\u201Cx\u201D") != std::string::npos; });
        EXPECT_EQ(named, part.unread || part.decimalCommas > 0);
    }
}

// ---- each writer's files, against R -----------------------------------------------------

struct WriterFile {
    std::string file;
    DecimalMark mark;
    Names readable;       // columns of numbers every figure reads
    Names unreadCommas;   // columns no figure reads, with decimal commas
    Names unreadThousands; // columns no figure reads, with thousands marks only
    Names lists;          // multi-select answers: text
    friend void PrintTo(const WriterFile& w, std::ostream* out) { *out << w.file; }
};

const WriterFile kWriterFiles[] = {
    {"write-csv2-survey.csv", DecimalMark::comma, {"Pulse"}, {"Wr.Hnd", "NW.Hnd", "Height", "Age"}, {}, {}},
    {"write-csv2-chile.csv", DecimalMark::comma, {"population", "age", "income"}, {"statusquo"}, {}, {}},
    {"write-table-dec-comma.tsv", DecimalMark::comma, {"income", "census"}, {"education", "women", "prestige"}, {}, {}},
    {"write-csv2-one-decimal.csv", DecimalMark::comma, {"age"}, {"item"}, {}, {}},
    {"python-csv-de-locale.csv", DecimalMark::comma, {"zufrieden"}, {"gewicht"}, {"einkommen"}, {}},
    {"excel-de-thousands-lists.csv", DecimalMark::comma, {"alter", "punkte"}, {}, {"einkommen"}, {"q5"}},
    {"us-amounts-semicolon.csv", DecimalMark::point, {"rate"}, {}, {"amount"}, {"choices"}},
    {"pandas-to-csv-decimal-comma.csv", DecimalMark::comma, {"visits"}, {"score"}, {}, {}},
    {"point-file-lone-decimal-comma.csv", DecimalMark::point, {"hours", "age"}, {}, {}, {}},
    {"openpyxl-decimal-strings.xlsx", DecimalMark::point, {"gewicht", "punkte"}, {"groesse"}, {}, {"q5"}},
};

class WriterFilesTest : public ::testing::TestWithParam<WriterFile> {};

TEST_P(WriterFilesTest, EveryColumnIsReadWithTheFilesMarkAndEveryFigureIsRs) {
    const WriterFile& w = GetParam();
    const nlohmann::json& r = rReadings().at(w.file);
    SCOPED_TRACE(r.at("call").get<std::string>());
    const ImportedDataset dataset = SpreadsheetImporter::importData(fixture(w.file));
    EXPECT_EQ(dataset.importMetadata.decimalMark, w.mark);

    Names readable, unread;
    for (const DataVariable& v : dataset.variables) {
        if (v.isNumberColumn()) readable.push_back(v.name);
        if (v.isUnreadNumberColumn()) unread.push_back(v.name);
    }
    EXPECT_EQ(readable, w.readable);
    EXPECT_EQ(readable, r.at("readable").get<Names>());
    Names unreadExpected = w.unreadCommas;
    unreadExpected.insert(unreadExpected.end(), w.unreadThousands.begin(), w.unreadThousands.end());
    std::sort(unreadExpected.begin(), unreadExpected.end());
    std::sort(unread.begin(), unread.end());
    EXPECT_EQ(unread, unreadExpected);

    for (const DataVariable& v : dataset.variables) {
        SCOPED_TRACE(v.name);
        const bool commas = std::find(w.unreadCommas.begin(), w.unreadCommas.end(), v.name) != w.unreadCommas.end();
        const bool thousands =
            std::find(w.unreadThousands.begin(), w.unreadThousands.end(), v.name) != w.unreadThousands.end();
        if (commas) {
            EXPECT_GT(v.decimalCommaCount, 0);
        }
        if (thousands) {
            EXPECT_EQ(v.decimalCommaCount, 0);
            EXPECT_GT(v.thousandsMarkCount, 0);
        }
        if (std::find(w.lists.begin(), w.lists.end(), v.name) != w.lists.end()) {
            EXPECT_EQ(v.numberLikeCount, 0);
            EXPECT_FALSE(v.holdsNumbers());
        }
        // Every figure of a readable column is R's on the same file.
        if (std::find(readable.begin(), readable.end(), v.name) == readable.end()) continue;
        const nlohmann::json& column = r.at("columns").at(v.name);
        const NumberColumn numbers = dataset.numberColumn(v.name);
        const DescriptiveSummary summary = DescriptiveStatistics::summary(numbers, v.name, 0.95);
        EXPECT_EQ(summary.validN, column.at("n").get<std::int64_t>());
        EXPECT_NEAR(*summary.mean, column.at("mean").get<double>(), 1e-9 * std::abs(column.at("mean").get<double>()));
        EXPECT_NEAR(*summary.standardDeviation, column.at("sd").get<double>(), 1e-9 * column.at("sd").get<double>());
    }

    // One note names the columns no figure reads, with how their numbers are written and how to re-save.
    const auto& notes = dataset.importMetadata.notes;
    const auto note = std::find_if(notes.begin(), notes.end(), [](const std::string& n) {
        return n.find("no figure is given for") != std::string::npos;
    });
    ASSERT_EQ(note != notes.end(), !unread.empty());
    if (note != notes.end()) {
        for (const std::string& name : unread) EXPECT_NE(note->find("\u201C" + name + "\u201D"), std::string::npos) << name;
        EXPECT_EQ(note->find("decimal commas") != std::string::npos, !w.unreadCommas.empty()) << *note;
        EXPECT_EQ(note->find("thousands marks") != std::string::npos, !w.unreadThousands.empty()) << *note;
        EXPECT_EQ(note->starts_with("The file writes decimals with commas"), w.mark == DecimalMark::comma) << *note;
    }
    // No note advises re-saving a list of choices.
    for (const std::string& list : w.lists)
        for (const std::string& n : notes) EXPECT_EQ(n.find("\u201C" + list + "\u201D"), std::string::npos) << n;

    // The decision and the counts are stored with the dataset, and read back.
    const ImportedDataset stored = DatasetJSON::decode(DatasetJSON::encode(dataset));
    EXPECT_EQ(stored.importMetadata.decimalMark, w.mark);
    EXPECT_EQ(stored.variables, dataset.variables);
    // The grid editor's refresh reads the cells with the same mark.
    ImportedDataset edited = dataset;
    DatasetGridEditor::refreshMetadata(edited);
    EXPECT_EQ(edited.importMetadata.decimalMark, w.mark);
    for (std::size_t c = 0; c < edited.variables.size(); ++c)
        EXPECT_EQ(edited.variables[c].numbersUnread, dataset.variables[c].numbersUnread) << edited.variables[c].name;
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterFilesTest, ::testing::ValuesIn(kWriterFiles),
                         [](const ::testing::TestParamInfo<WriterFile>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// R's write.table(dec = ","), separated by spaces as it writes by default:
// its commas are decimal marks, not delimiters; the text is named as
// space-separated, as the same table written with full stops is.
TEST(DecimalMark, SpaceSeparatedDecimalCommasAreNoDelimiters) {
    const ImportedDataset dataset = SpreadsheetImporter::importData(fixture("write-table-dec-comma-space.txt"));
    EXPECT_EQ(dataset.columnCount(), 1u);
    EXPECT_EQ(dataset.rowCount(), 8u);
    EXPECT_TRUE(dataset.importMetadata.issues.empty());
    EXPECT_NE(std::find(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(),
                        std::string(CSVParser::kSpaceSeparatedNote)),
              dataset.importMetadata.notes.end());
}

// ---- stored datasets ---------------------------------------------------------------------

// Where the comma is the file's mark, "1.200" reads as no number after the
// dataset is stored and read back, as at its import.
TEST(DecimalMark, TheStoredMarkReadsTheCellsAsTheImportDid) {
    const ImportedDataset dataset =
        CSVImporter::importCSV("d.csv", "id;einkommen;gewicht\n1;1.200;61,5\n2;850;72,25\n3;45.000;80\n");
    const ImportedDataset stored = DatasetJSON::decode(DatasetJSON::encode(dataset));
    EXPECT_EQ(stored.importMetadata.decimalMark, DecimalMark::comma);
    const std::vector<std::optional<double>> numbers = stored.numericValues("einkommen");
    EXPECT_EQ(numbers, (std::vector<std::optional<double>>{std::nullopt, 850.0, std::nullopt}));
    EXPECT_EQ(stored.numberColumn("einkommen").notNumbers.first, (Names{"1.200", "45.000"}));
}

// A dataset stored before the mark was decided reads with the full stop, as
// it was read then; its counts are made again from its cells, so a column of
// choice lists counted as numbers then is text now, and a column most of
// whose numbers are decimal commas gives no figure.
TEST(DecimalMark, AnEarlierStoredDatasetIsCountedAgainWithTheFullStop) {
    ImportedDataset dataset = CSVImporter::importCSV(
        "d.csv", "q5;gewicht;score\n1,2;61,5;1\n1,3,5;72,25;2\n2;80,5;3\n2,4;58;4\n1,2;66,5;5\n");
    nlohmann::json stored = nlohmann::json::parse(DatasetJSON::encode(dataset));
    stored["importMetadata"].erase("decimalMark");
    for (auto& variable : stored["variables"]) {
        variable["numberLikeCount"] = variable["nonMissingCount"]; // as the earlier counts had it
        variable.erase("decimalCommaCount");
        variable.erase("numbersUnread");
    }
    const ImportedDataset read = DatasetJSON::decode(stored.dump());
    EXPECT_EQ(read.importMetadata.decimalMark, DecimalMark::point);
    EXPECT_FALSE(read.variables[0].holdsNumbers()); // the lists
    EXPECT_TRUE(read.variables[1].isUnreadNumberColumn());
    EXPECT_EQ(read.variables[1].decimalCommaCount, 4);
    EXPECT_TRUE(read.variables[2].isNumberColumn());
}

} // namespace

} // namespace decimal_mark_tests
} // namespace vantrel
