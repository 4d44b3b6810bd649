// A column is read as its writer meant it, by one rule for every role: more
// than half of its present cells written as numbers make a column of
// numbers, whose other cells are left out and named; fewer leave a column of
// text, whatever a few of its cells parse as. The rows' names R and pandas
// write under an empty name are an identifier, in whatever order they come.
// (The reading of the cells that are not numbers: NotNumbersTests.)
#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/ImportReadinessBuilder.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/import/VariableClassifier.hpp"
#include "VantrelCore/support/NumberParsing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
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

// One row of a cleaned frame: its place in the frame (pandas' label) and
// the name R gives it.
struct Kept {
    std::size_t row;
    std::string name;
};

// R's make.unique: a repeated name takes ".1", ".2", … (the first free one),
// as `d[i, ]` names rows drawn more than once.
void makeUnique(std::vector<Kept>& rows) {
    std::set<std::string> taken, seen;
    std::map<std::string, int> next;
    for (const Kept& k : rows) taken.insert(k.name);
    for (Kept& k : rows) {
        if (seen.insert(k.name).second) continue;
        int& n = next.try_emplace(k.name, 1).first->second;
        while (taken.count(k.name + "." + std::to_string(n))) ++n;
        k.name += "." + std::to_string(n++);
        taken.insert(k.name);
    }
}

// Which rows a cleaning leaves, in the order it leaves them: na.omit, subset,
// a sort by len (either way), a sample, a draw with replacement (a
// bootstrap), every row twice (rep); one to three of them, at random.
std::vector<Kept> cleaned(const Frame& frame, std::mt19937& random, std::string& how) {
    std::vector<Kept> rows;
    for (std::size_t r = 0; r < frame.len.size(); ++r) rows.push_back({r, std::to_string(r + 1)});
    const int steps = std::uniform_int_distribution<int>(1, 3)(random);
    for (int s = 0; s < steps; ++s) {
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            how += " na.omit";
            std::erase_if(rows, [&](const Kept& k) { return !frame.len[k.row] || !frame.dose[k.row]; });
            break;
        case 1: {
            const std::string supp = random() % 2 ? "VC" : "OJ";
            how += " subset(supp == " + supp + ")";
            std::erase_if(rows, [&](const Kept& k) { return frame.supp[k.row] != supp; });
            break;
        }
        case 2: {
            const bool down = random() % 2;
            how += down ? " order(-len)" : " order(len)";
            std::stable_sort(rows.begin(), rows.end(), [&](const Kept& a, const Kept& b) {
                const double x = frame.len[a.row].value_or(1e9), y = frame.len[b.row].value_or(1e9); // NA last
                return down ? x > y : x < y;
            });
            break;
        }
        case 3:
            how += " sample";
            std::shuffle(rows.begin(), rows.end(), random);
            rows.resize(std::max<std::size_t>(1, rows.size() * 2 / 3));
            break;
        case 4: {
            if (rows.empty()) break;
            how += " sample(replace = TRUE)";
            std::vector<Kept> drawn;
            std::uniform_int_distribution<std::size_t> pick(0, rows.size() - 1);
            for (std::size_t i = 0; i < rows.size(); ++i) drawn.push_back(rows[pick(random)]);
            rows = std::move(drawn);
            makeUnique(rows);
            break;
        }
        default: {
            how += " rep(each = 2)";
            std::vector<Kept> twice;
            for (const Kept& k : rows) twice.insert(twice.end(), {k, k});
            rows = std::move(twice);
            makeUnique(rows);
        }
        }
    }
    if (rows.empty()) rows = {{7, "8"}}; // a cleaning that left nothing: one row of the frame
    return rows;
}

struct Written {
    std::string text;  // with the rows' names
    std::string plain; // the same rows without them
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> headers;
    std::size_t names = 1; // the leading columns of the rows' names
};

// The writers of the rows' names.
enum Writer { writeCsv, writeCsv2, toCsv, pandasRewritesR, fwriteRn, resetIndex, writerCount };
const char* const kWriterNames[] = {"write.csv", "write.csv2", "to_csv", "read_csv(R's file).to_csv()",
                                    "fwrite(keep.rownames = TRUE)", "reset_index().to_csv(index = False)"};

// R's names as pandas writes them again: floats ("31.0", "31.1") once one has a fraction.
std::string asPandasReadsIt(const std::string& name, bool floats) {
    return floats && name.find('.') == std::string::npos ? name + ".0" : name;
}

// The rows as each writer writes them: R's write.csv or write.csv2 (quoted
// names and texts, NA); pandas' to_csv (no quotes, the index, repeats
// included, missing cells empty), also of R's file read again (its own index,
// then R's names under "Unnamed: 0") and after reset_index ("index");
// data.table's fwrite (R's names under "rn"); and the same rows without them.
Written write(const Frame& frame, const std::vector<Kept>& rows, Writer writer) {
    const bool r = writer == writeCsv || writer == writeCsv2, csv2 = writer == writeCsv2;
    const bool pandas = !r && writer != fwriteRn;
    const char d = csv2 ? ';' : ',';
    const char mark = csv2 ? ',' : '.';
    const auto quote = [&](const std::string& t) { return r ? "\"" + t + "\"" : t; };
    const bool floats = std::any_of(rows.begin(), rows.end(), [](const Kept& k) { return k.name.find('.') != std::string::npos; });
    Written w;
    std::vector<std::string> leading = {""};
    if (writer == pandasRewritesR) leading = {"", "Unnamed: 0"};
    if (writer == fwriteRn) leading = {"rn"};
    if (writer == resetIndex) leading = {"index"};
    w.names = leading.size();
    for (std::size_t i = 0; i < leading.size(); ++i) {
        w.text += quote(leading[i]) + d;
        w.headers.push_back(leading[i].empty() ? "Column " + std::to_string(i + 1) : leading[i]);
    }
    w.text += quote("len") + d + quote("supp") + d + quote("dose") + "\n";
    w.plain = quote("len") + d + quote("supp") + d + quote("dose") + "\n";
    w.headers.insert(w.headers.end(), {"len", "supp", "dose"});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Kept& k = rows[i];
        std::vector<std::string> names;
        switch (writer) {
        case pandasRewritesR: names = {std::to_string(i), asPandasReadsIt(k.name, floats)}; break;
        case toCsv:
        case resetIndex: names = {std::to_string(k.row)}; break;
        default: names = {k.name};
        }
        // fwrite writes a missing value as an empty field, R's write.csv as NA.
        const auto cell = [&](const std::optional<double>& v) {
            return writer == fwriteRn && !v ? std::string() : written(v, mark, pandas);
        };
        const std::string len = cell(frame.len[k.row]), dose = cell(frame.dose[k.row]);
        const std::string fields = len + d + quote(frame.supp[k.row]) + d + dose + "\n";
        for (const std::string& name : names) w.text += quote(name) + d;
        w.text += fields;
        w.plain += fields;
        w.rows.push_back(names);
        w.rows.back().insert(w.rows.back().end(), {len, frame.supp[k.row], dose});
    }
    return w;
}

// Frames cleaned at random as they leave R and pandas, written by every
// writer of the rows' names: the leading columns are the identifier by the
// writer's signature, whatever their order, repeats or fractions ("31.1"),
// each named in the notes; the other columns read as the frame written
// without them. Under "index", repeated labels are the identifier when more
// of them are distinct than category codes have.
TEST(RowNames, InAnyOrderAreTheIdentifier) {
    const Frame frame = toothGrowth();
    std::mt19937 random(4119);
    for (int k = 0; k < 180; ++k) {
        std::string how;
        const std::vector<Kept> rows = cleaned(frame, random, how);
        const auto writer = static_cast<Writer>(k % writerCount);
        const Written w = write(frame, rows, writer);
        SCOPED_TRACE(std::string(kWriterNames[writer]) + " after" + how + "\n" + w.text);
        const ImportedDataset dataset = CSVImporter::importCSV("cleaned.csv", w.text);
        const ImportedDataset plain = CSVImporter::importCSV("plain.csv", w.plain);
        ASSERT_EQ(dataset.headers, w.headers);
        std::vector<std::vector<std::string>> read;
        for (RowView row : dataset.rows) read.emplace_back(row.begin(), row.end());
        EXPECT_EQ(read, w.rows);
        bool identifier = true;
        if (writer == resetIndex) {
            std::set<std::size_t> distinct;
            for (const Kept& kept : rows) distinct.insert(kept.row);
            const auto n = static_cast<std::int64_t>(rows.size()), unique = static_cast<std::int64_t>(distinct.size());
            identifier = unique == n || unique > VariableClassifier::distinctCodeThreshold(n);
        }
        for (std::size_t c = 0; c < w.names; ++c) {
            EXPECT_EQ(dataset.variables[c].assignedType == VariableKind::administrative, identifier) << w.headers[c];
            EXPECT_EQ(std::any_of(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(),
                                  [&](const std::string& note) { return note.ends_with(RowNames::noteTail(w.headers[c])); }),
                      identifier);
        }
        if (!identifier) continue;
        for (std::size_t c = w.names; c < w.names + 3; ++c) {
            EXPECT_EQ(dataset.variables[c].inferredType, plain.variables[c - w.names].inferredType) << dataset.headers[c];
            EXPECT_EQ(dataset.variables[c].isNumberColumn(), plain.variables[c - w.names].isNumberColumn());
        }
    }
}

// Each writer's form of the rows' names, and first columns under an empty
// name of another shape: the column write.csv leaves unnamed over 1, 2, 3, …
// (pandas over 0, 1, 2, …, or names), and the one the header lacks
// (write.table), are an identifier offered to no analysis, as are R's names
// of repeated rows ("4.2", written as a measure would be) and pandas' index
// repeated; one value missing, fractions or decimal commas repeated, negative
// whole numbers are data, and no note names them.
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
        {"a value twice", ",len,supp\n3,4.2,VC\n7,11.5,VC\n3,7.3,OJ\n", true},
        {"fractions each its own", ",len,supp\n4.2,1,VC\n11.5,2,VC\n7.3,3,OJ\n", true},
        {"decimal commas each its own", ";len;supp\n4,2;1;VC\n11,5;2;VC\n7,3;3;OJ\n", true},
        {"one missing", ",len,supp\n3,4.2,VC\nNA,11.5,VC\n5,7.3,OJ\n", false},
        {"fractions repeated", ",len,supp\n4.2,1,VC\n11.5,2,VC\n4.2,3,OJ\n", false},
        {"decimal commas repeated", ";len;supp\n4,2;1;VC\n11,5;2;VC\n4,2;3;OJ\n", false},
        {"negative whole numbers repeated", ",len,supp\n-3,4.2,VC\n7,11.5,VC\n-3,7.3,OJ\n", false},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.what);
        const ImportedDataset dataset = CSVImporter::importCSV("rows.csv", file.text);
        ASSERT_EQ(dataset.headers, (std::vector<std::string>{"Column 1", "len", "supp"}));
        EXPECT_EQ(dataset.variables[0].assignedType == VariableKind::administrative, file.rowNames);
        if (file.rowNames) EXPECT_FALSE(dataset.variables[0].isNumberColumn());
        const bool named = std::any_of(dataset.importMetadata.notes.begin(), dataset.importMetadata.notes.end(),
                                       [](const std::string& note) { return note.ends_with(RowNames::noteTail("Column 1")); });
        EXPECT_EQ(named, file.rowNames && std::string(file.what) != "write.table");
    }
}

} // namespace

} // namespace number_column_rule_tests
} // namespace vantrel
