// A column is read as its writer meant it, by one rule for every role: more
// than half of its present cells written as numbers make a column of
// numbers, whose other cells are left out and named; fewer leave a column of
// text, whatever a few of its cells parse as. The rows' names R and pandas
// write under an empty name are an identifier, in whatever order they come.
// (The reading of the cells that are not numbers: NotNumbersTests.)
#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/support/NumberParsing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace number_column_rule_tests {

namespace {

using Cells = std::vector<std::string>;

// One column's cells as its writer meant them, mixed one way or the other.
struct Mixture {
    const char* what;
    Cells cells;
    bool numbers; // the writer's column of numbers
    Cells named;  // the texts its reading leaves out and names, for a column of numbers
    bool unread;  // a column of numbers no figure reads: most of its numbers written with decimal commas
};

const Mixture kMixtures[] = {
    {"a number among genders", {"female", "male", "2", "female", "non-binary", "male", "", "female"}, false, {}, false},
    {"three numbers among schooling in words",
     {"High school", "12", "Bachelor", "Master", "16", "Bachelor", "High school", "10", "Master", "Bachelor"}, false,
     {}, false},
    {"a decimal comma among answers", {"fine", "2,5", "so so", "good", "NA", "ok"}, false, {}, false},
    {"half numbers, half text", {"1", "2", "3", "yes", "no", "maybe"}, false, {}, false},
    {"two refused among scores", {"12", "15", "refused", "9", "11", "14", "refused", "10", "13", "8"}, true,
     {"refused"}, false},
    {"two #DIV/0! among ratios", {"0.5", "1.25", "#DIV/0!", "0.75", "2", "#DIV/0!", "1.5", "0.25", "1", "3"}, true,
     {"#DIV/0!"}, false},
    {"decimal commas beside k.A.", {"2,5", "3,75", "k.A.", "4", "1,5", "", "2,25"}, true, {"2,5", "3,75", "k.A."}, true},
    {"a decimal comma among numbers written with full stops", {"2.5", "3.75", "4", "1,5", "2.25"}, true, {"1,5"}, false},
    {"one more number than texts", {"1", "x", "2", "y", "3"}, true, {"x", "y"}, false},
    {"choices listed with commas", {"1,2", "1,3,5", "2", "3", "2,4"}, false, {}, false},
};

// Whether a note names the column "x".
bool namesX(const std::string& note) { return note.find("\u201Cx\u201D") != std::string::npos; }

// The one rule holds for every role a column can take: the role decides only
// whether figures are drawn at all (an identifier or an ignored column never),
// the cells decide whether the column is one of numbers.
TEST(NumberColumnRule, EveryRoleReadsMixedCellsByTheOneRule) {
    for (const Mixture& mixture : kMixtures) {
        for (const VariableKind kind : allCases<VariableKind>()) {
            SCOPED_TRACE(std::string(mixture.what) + " as " + std::string(rawValue(kind)));
            ImportedDataset dataset;
            dataset.headers = {"x"};
            for (const std::string& cell : mixture.cells) dataset.rows.push_back(Row{Cell(cell)});
            DataVariable variable = VariableClassifier::classify("x", mixture.cells);
            variable.assignType(kind);
            dataset.variables = {variable};
            dataset.importMetadata = ImportReadinessBuilder::metadata(ImportSourceKind::csv, std::nullopt, dataset.headers,
                                                                      dataset.rows, {}, {});

            const bool figures = !isIgnoredForAnalysis(kind);
            EXPECT_EQ(variable.holdsNumbers(), mixture.numbers);
            EXPECT_EQ(variable.isNumberColumn(), mixture.numbers && !mixture.unread && figures);
            EXPECT_EQ(variable.isUnreadNumberColumn(), mixture.numbers && mixture.unread && figures);
            EXPECT_EQ(variable.isOutcomeSelectionCandidate(), mixture.numbers && !mixture.unread && figures &&
                                                                  canServeAsDependentVariable(kind) && variable.numericSummary);
            if (mixture.numbers) EXPECT_EQ(dataset.numberColumn("x").notNumbers.first, mixture.named);

            // Each column mixed either way is named at its import, as read; an identifier is not looked at;
            // a column of lists holds no number.
            const std::vector<std::string> notes = ImportReadinessBuilder::notNumberNotes(dataset);
            const auto named = std::count_if(notes.begin(), notes.end(), namesX);
            const bool lists = variable.numberLikeCount == 0 && variable.numericSummary;
            if (!figures || lists) {
                EXPECT_EQ(named, 0);
            } else if (!mixture.numbers) {
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_NE(notes[0].find("the column is read as text"), std::string::npos) << notes[0];
            } else if (mixture.unread) {
                // No figure reads it: named with how its numbers are written and how to re-save the file.
                ASSERT_EQ(named, 1);
                EXPECT_NE(notes[0].find("writes its numbers with decimal commas (\"2,5\", \"3,75\", \"1,5\")"),
                          std::string::npos)
                    << notes[0];
                EXPECT_NE(notes[0].find("save the file with full stops as decimal points"), std::string::npos);
            } else {
                EXPECT_GE(named, 1);
                for (const std::string& text : mixture.named) {
                    const bool said = std::any_of(notes.begin(), notes.end(), [&](const std::string& note) {
                        return note.find("\"" + text + "\"") != std::string::npos;
                    });
                    EXPECT_TRUE(said) << text;
                }
            }
        }
    }
}

// The bounds of the rule: a column of numbers is one whose cells written as
// numbers outnumber the others; missing cells count on neither side.
TEST(NumberColumnRule, MoreThanHalfOfThePresentCells) {
    struct Bound {
        std::int64_t numberLike, present;
        bool numbers;
    };
    for (const Bound b : {Bound{0, 0, false}, {1, 1, true}, {1, 2, false}, {2, 3, true}, {5, 10, false},
                          {6, 11, true}, {8, 10, true}, {1, 40, false}}) {
        SCOPED_TRACE(std::to_string(b.numberLike) + " of " + std::to_string(b.present));
        EXPECT_EQ(DataVariable::mostlyNumbers(b.numberLike, b.present), b.numbers);
    }
    // Written as numbers: by the number rule, or with a decimal comma (its whole part in groups of three or not).
    for (const char* yes : {"3", " -2.5 ", "Inf", "1e3", "2,5", "-0,75", ",5", "1.234,5", "12.345.678,9"})
        EXPECT_TRUE(writtenAsNumber(yes)) << yes;
    for (const char* no : {"NaN", "", "refused", "2,", "1,2,3", "1.23,4", "1.2345,6", ".234,5", "12 345,6", "2,5 kg"})
        EXPECT_FALSE(writtenAsNumber(no)) << no;
}

// A text response whose one answer parses ("10") is no number column: it
// has a numeric summary of that one answer, and stays an open answer.
TEST(NumberColumnRule, ATextResponseWithOneNumberIsNoNumberColumn) {
    const ImportedDataset dataset =
        CSVImporter::importCSV("survey.csv", "id,score,comments,group\n1,3,fine,A\n2,4,10,B\n3,5,good,A\n"
                                             "4,2,so so,B\n5,4,great,A\n6,3,ok,B\n7,5,nice,A\n");
    std::vector<std::string> numbers;
    for (const DataVariable& variable : dataset.variables)
        if (variable.isNumberColumn()) numbers.push_back(variable.name);
    EXPECT_EQ(numbers, std::vector<std::string>{"score"});
    ASSERT_TRUE(dataset.variables[2].numericSummary); // "10" parses
    EXPECT_EQ(dataset.variables[2].assignedType, VariableKind::textResponse);
}

// Tables made at random whose columns are text with a few number-like cells,
// or numbers with a few texts (fewer than half either way), under header
// names that call for every role: no column flips. A column of text keeps a
// role of text and is no number column; a column of numbers is one, never an
// open answer; each mixed column is named in the import notes.
TEST(NumberColumnRule, AFewCellsNeverFlipAColumn) {
    std::mt19937 random(119);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::vector<std::string> names = {"gender", "condition", "education", "comments", "total_score",
                                            "q3",     "hours",     "site",      "notes",    "value"};
    const std::vector<std::string> words = {"female", "male", "control", "High school", "Bachelor", "fine",
                                            "so so",  "north", "refused", "n.v.",       "k.A.",     "#DIV/0!"};
    int mixedColumns = 0;
    for (int table = 0; table < 300; ++table) {
        const char delimiter = table % 3 == 0 ? ';' : table % 3 == 1 ? ',' : '\t';
        const int rows = between(5, 40), columns = between(2, 5);
        std::vector<std::string> header;
        std::vector<bool> ofNumbers;
        std::vector<int> few;
        std::vector<Cells> cells(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            header.push_back(names[static_cast<std::size_t>(between(0, static_cast<int>(names.size()) - 1))] +
                             std::to_string(c));
            ofNumbers.push_back(between(0, 1) == 1);
            few.push_back(between(0, rows * 2 / 5)); // fewer than half of the rows, so of the present cells
            std::vector<int> places(static_cast<std::size_t>(rows));
            std::iota(places.begin(), places.end(), 0);
            std::shuffle(places.begin(), places.end(), random);
            std::vector<bool> other(static_cast<std::size_t>(rows), false);
            for (int k = 0; k < few.back(); ++k) other[static_cast<std::size_t>(places[static_cast<std::size_t>(k)])] = true;
            for (int r = 0; r < rows; ++r) {
                const bool number = ofNumbers.back() != other[static_cast<std::size_t>(r)];
                std::string cell;
                if (number) {
                    // Decimals as the file's writer writes them: with commas between semicolons or tabs.
                    const std::string mark = delimiter == ',' ? "." : ",";
                    const int form = between(0, 3);
                    cell = form == 0   ? std::to_string(between(0, 99))
                           : form == 1 ? std::to_string(between(0, 9)) + mark + std::to_string(between(1, 99))
                           : form == 2 ? "-" + std::to_string(between(1, 9)) + mark + "5"
                                       : std::to_string(between(1900, 2030));
                } else {
                    cell = words[static_cast<std::size_t>(between(0, static_cast<int>(words.size()) - 1))];
                }
                cells[static_cast<std::size_t>(c)].push_back(cell);
            }
        }
        std::string text;
        for (int c = 0; c < columns; ++c) text += (c ? std::string(1, delimiter) : "") + header[static_cast<std::size_t>(c)];
        text += "\n";
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                text += (c ? std::string(1, delimiter) : "") + cells[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
            text += "\n";
        }
        SCOPED_TRACE(text);
        const ImportedDataset dataset = CSVImporter::importCSV("mixed.csv", text);
        ASSERT_EQ(dataset.headers, header);
        for (int c = 0; c < columns; ++c) {
            const DataVariable& variable = dataset.variables[static_cast<std::size_t>(c)];
            SCOPED_TRACE(variable.name);
            const bool numbers = ofNumbers[static_cast<std::size_t>(c)];
            EXPECT_EQ(variable.holdsNumbers(), numbers);
            // A column of numbers holding a decimal comma, in a file whose decimal mark is the comma, gives no figure.
            const Cells& column = cells[static_cast<std::size_t>(c)];
            const bool commas = delimiter != ',' && std::any_of(column.begin(), column.end(), [](const std::string& cell) {
                return cell.find(',') != std::string::npos;
            });
            EXPECT_EQ(variable.isNumberColumn(), numbers && !commas);
            EXPECT_EQ(variable.isUnreadNumberColumn(), numbers && commas);
            using enum VariableKind;
            if (numbers)
                EXPECT_NE(variable.inferredType, textResponse);
            else
                EXPECT_TRUE(variable.inferredType != status && variable.inferredType != psychometricItem &&
                            variable.inferredType != outcome)
                    << rawValue(variable.inferredType);
            const std::string quoted = "\u201C" + variable.name + "\u201D";
            const bool noted = std::any_of(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(),
                                           [&](const std::string& note) { return note.find(quoted) != std::string::npos; });
            // A column of numbers whose every other cell is a decimal comma is named too (as such);
            // a column with no cell of the other kind is not named.
            const bool mixed = few[static_cast<std::size_t>(c)] > 0 ||
                               (numbers && std::any_of(cells[static_cast<std::size_t>(c)].begin(),
                                                       cells[static_cast<std::size_t>(c)].end(),
                                                       [](const std::string& cell) { return !parseNumber(cell); }));
            mixedColumns += mixed;
            EXPECT_EQ(noted, mixed);
        }
    }
    EXPECT_GT(mixedColumns, 300); // the tables did mix
}

// ---- the rows' names ------------------------------------------------------------------

// A small frame as R's ToothGrowth holds it, with a few cells missing.
struct Frame {
    std::vector<std::optional<double>> len;
    std::vector<std::string> supp;
    std::vector<std::optional<double>> dose;
};

Frame toothGrowth() {
    Frame f;
    const double len[] = {4.2, 11.5, 7.3, 5.8, 6.4, 10, 11.2, 11.2, 5.2, 7, 16.5, 16.5,
                          15.2, 17.3, 22.5, 17.3, 13.6, 14.5, 18.8, 15.5, 23.6, 18.5};
    for (std::size_t i = 0; i < std::size(len); ++i) {
        f.len.push_back(i == 4 || i == 13 ? std::nullopt : std::optional<double>(len[i]));
        f.supp.push_back(i % 3 == 0 ? "OJ" : "VC");
        f.dose.push_back(i == 9 ? std::nullopt : std::optional<double>(i < 8 ? 0.5 : i < 16 ? 1.0 : 2.0));
    }
    return f;
}

// A number as R writes it (15 significant digits, no trailing zeros) with the
// given decimal mark, or as pandas writes a float column (a whole number as "10.0").
std::string written(const std::optional<double>& value, char mark, bool pandas) {
    if (!value) return pandas ? "" : "NA";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *value);
    std::string text = buffer;
    if (pandas && text.find('.') == std::string::npos) text += ".0";
    std::replace(text.begin(), text.end(), '.', mark);
    return text;
}

// Which rows a cleaning leaves, in the order it leaves them: na.omit, subset,
// a sort by len (either way), a sample; one to three of them, at random.
std::vector<std::size_t> cleaned(const Frame& frame, std::mt19937& random, std::string& how) {
    std::vector<std::size_t> rows(frame.len.size());
    std::iota(rows.begin(), rows.end(), 0);
    const int steps = std::uniform_int_distribution<int>(1, 3)(random);
    for (int s = 0; s < steps; ++s) {
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            how += " na.omit";
            std::erase_if(rows, [&](std::size_t r) { return !frame.len[r] || !frame.dose[r]; });
            break;
        case 1: {
            const std::string supp = random() % 2 ? "VC" : "OJ";
            how += " subset(supp == " + supp + ")";
            std::erase_if(rows, [&](std::size_t r) { return frame.supp[r] != supp; });
            break;
        }
        case 2: {
            const bool down = random() % 2;
            how += down ? " order(-len)" : " order(len)";
            std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
                const double x = frame.len[a].value_or(1e9), y = frame.len[b].value_or(1e9); // NA last
                return down ? x > y : x < y;
            });
            break;
        }
        default:
            how += " sample";
            std::shuffle(rows.begin(), rows.end(), random);
            rows.resize(std::max<std::size_t>(1, rows.size() * 2 / 3));
        }
    }
    if (rows.empty()) rows = {7}; // a cleaning that left nothing: one row of the frame
    return rows;
}

struct Written {
    std::string text;  // with the rows' names
    std::string plain; // the same rows without them
    std::vector<std::vector<std::string>> rows;
};

// The rows as R's write.csv or write.csv2 (quoted names and texts, NA) or
// pandas' to_csv (no quotes, the index counted from 0, missing cells empty)
// writes them, with and without the rows' names.
Written write(const Frame& frame, const std::vector<std::size_t>& rows, int writer) {
    const bool csv2 = writer == 1, pandas = writer == 2;
    const char d = csv2 ? ';' : ',';
    const char mark = csv2 ? ',' : '.';
    const auto quote = [&](const std::string& t) { return pandas ? t : "\"" + t + "\""; };
    Written w;
    w.text = quote("") + d + quote("len") + d + quote("supp") + d + quote("dose") + "\n";
    w.plain = quote("len") + d + quote("supp") + d + quote("dose") + "\n";
    for (std::size_t r : rows) {
        const std::string name = std::to_string(pandas ? r : r + 1);
        const std::string len = written(frame.len[r], mark, pandas), dose = written(frame.dose[r], mark, pandas);
        const std::string fields = len + d + quote(frame.supp[r]) + d + dose + "\n";
        w.text += quote(name) + d + fields;
        w.plain += fields;
        w.rows.push_back({name, len, frame.supp[r], dose});
    }
    return w;
}

const std::string kRowNamesNote =
    "The first column has no name and holds a value of its own in every row, as R's write.csv and pandas' to_csv "
    "write the rows' names: \u201CColumn 1\u201D was read as the rows' names, an identifier offered to no analysis.";

// Frames cleaned at random as they leave R and pandas: the first column is the
// rows' names by its shape (every value present, each its own), whatever
// their order; the other columns read as the frame written without them.
TEST(RowNames, InAnyOrderAreTheIdentifier) {
    const Frame frame = toothGrowth();
    std::mt19937 random(4119);
    for (int k = 0; k < 90; ++k) {
        std::string how;
        const std::vector<std::size_t> rows = cleaned(frame, random, how);
        const int writer = k % 3;
        const Written w = write(frame, rows, writer);
        SCOPED_TRACE(std::string(writer == 0 ? "write.csv" : writer == 1 ? "write.csv2" : "to_csv") + " after" + how +
                     "\n" + w.text);
        const ImportedDataset dataset = CSVImporter::importCSV("cleaned.csv", w.text);
        const ImportedDataset plain = CSVImporter::importCSV("plain.csv", w.plain);
        ASSERT_EQ(dataset.headers, (std::vector<std::string>{"Column 1", "len", "supp", "dose"}));
        std::vector<std::vector<std::string>> read;
        for (RowView row : dataset.rows) read.emplace_back(row.begin(), row.end());
        EXPECT_EQ(read, w.rows);
        EXPECT_EQ(dataset.variables[0].assignedType, VariableKind::administrative);
        EXPECT_FALSE(dataset.variables[0].isNumberColumn());
        EXPECT_NE(std::find(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(), kRowNamesNote),
                  dataset.importMetadata.notes.end());
        for (std::size_t c = 1; c < 4; ++c) {
            EXPECT_EQ(dataset.variables[c].inferredType, plain.variables[c - 1].inferredType) << dataset.headers[c];
            EXPECT_EQ(dataset.variables[c].isNumberColumn(), plain.variables[c - 1].isNumberColumn());
        }
    }
}

// Each writer's form of the rows' names, and first columns under an empty
// name of another shape: the column write.csv leaves unnamed over 1, 2, 3, …
// (pandas over 0, 1, 2, …, or names), and the one the header lacks
// (write.table), are an identifier offered to no analysis; a value repeated,
// one missing, measures with a fraction or a decimal comma are data, and no
// note names them.
TEST(RowNames, ByTheirShapeInEveryWritersForm) {
    struct File {
        const char* what;
        const char* text;
        bool rowNames;
    };
    const File files[] = {
        {"write.csv", "\"\",\"len\",\"supp\"\n\"1\",4.2,\"VC\"\n\"2\",11.5,\"VC\"\n\"3\",7.3,\"OJ\"\n", true},
        {"to_csv", ",len,supp\n0,4.2,VC\n1,11.5,VC\n2,7.3,OJ\n", true},
        {"names", ",len,supp\nMazda,4.2,VC\nDatsun,11.5,VC\nHornet,7.3,OJ\n", true},
        {"write.table", "\"len\",\"supp\"\n\"1\",4.2,\"VC\"\n\"2\",11.5,\"VC\"\n\"3\",7.3,\"OJ\"\n", true},
        {"a value twice", ",len,supp\n3,4.2,VC\n7,11.5,VC\n3,7.3,OJ\n", false},
        {"one missing", ",len,supp\n3,4.2,VC\nNA,11.5,VC\n5,7.3,OJ\n", false},
        {"fractions", ",len,supp\n4.2,1,VC\n11.5,2,VC\n7.3,3,OJ\n", false},
        {"decimal commas", ";len;supp\n4,2;1;VC\n11,5;2;VC\n7,3;3;OJ\n", false},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.what);
        const ImportedDataset dataset = CSVImporter::importCSV("rows.csv", file.text);
        ASSERT_EQ(dataset.headers, (std::vector<std::string>{"Column 1", "len", "supp"}));
        EXPECT_EQ(dataset.variables[0].assignedType == VariableKind::administrative, file.rowNames);
        if (file.rowNames) EXPECT_FALSE(dataset.variables[0].isNumberColumn());
        const bool named = std::find(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(),
                                     kRowNamesNote) != dataset.importMetadata.notes.end();
        EXPECT_EQ(named, file.rowNames && std::string(file.what) != "write.table");
    }
}

} // namespace

} // namespace number_column_rule_tests
} // namespace vantrel
