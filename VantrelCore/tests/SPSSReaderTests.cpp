// SPSS system files. The .sav fixtures under data/spss/ come from R haven
// (make-fixtures.R, make-decimals.R) and GNU PSPP (make-pspp.sps); the expected
// names, labels and cells are what haven::read_sav(user_na = TRUE) reads from
// them (printed by the R scripts), changed only by this reader's rules: numbers
// with the variable's decimals when that text keeps the value, dates as
// year-month-day, declared user-missing values as empty cells. Other cases use small files built byte by byte below.
#include "VantrelCore/import/SPSSReader.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/import/TableLimits.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace spss_reader_tests {

namespace {

std::string fixture(const char* name) { return Files::readAll(orra::testing::engineTestData() / "spss" / name); }

std::vector<std::string> row(const TabularImport& t, std::size_t i) {
    std::vector<std::string> out;
    if (i >= t.rows.size()) return {"(no such row)"};
    for (const Cell& c : t.rows[i]) out.emplace_back(c.view());
    return out;
}

// ---- A small system-file writer for the cases no tool writes ----------------

struct Var {
    std::string name;              // up to 8 bytes
    int width = 0;                 // 0 numeric, else string width
    int format = (5 << 16) | (8 << 8); // F8.0
    std::string label;             // written when not empty
    std::vector<double> missing;   // discrete numeric missing values
    int missingCode = 0;           // 0: missing.size(); -2 / -3 ranges
};

class SavWriter {
public:
    explicit SavWriter(bool compressed) {
        out_ = "$FL2";
        out_.append(60, ' ');
        putInt(2);
        putInt(0);
        putInt(compressed ? 1 : 0);
        putInt(0);
        putInt(-1);
        putDouble(100.0);
        out_.append(84, ' ');
    }
    void variable(const Var& v) {
        int slots = v.width == 0 ? 1 : (v.width + 7) / 8;
        for (int s = 0; s < slots; ++s) {
            putInt(2);
            putInt(s == 0 ? v.width : -1);
            putInt(s == 0 && !v.label.empty() ? 1 : 0);
            putInt(s == 0 ? (v.missingCode != 0 ? v.missingCode : static_cast<int>(v.missing.size())) : 0);
            putInt(v.format);
            putInt(v.format);
            std::string name = s == 0 ? v.name : std::string();
            name.resize(8, ' ');
            out_ += name;
            if (s == 0 && !v.label.empty()) {
                putInt(static_cast<int>(v.label.size()));
                std::string padded = v.label;
                padded.resize((v.label.size() + 3) / 4 * 4, ' ');
                out_ += padded;
            }
            if (s == 0)
                for (double m : v.missing) putDouble(m);
        }
    }
    void valueLabels(const std::vector<std::pair<double, std::string>>& labels, std::vector<int> slots) {
        putInt(3);
        putInt(static_cast<int>(labels.size()));
        for (const auto& [value, label] : labels) {
            putDouble(value);
            out_ += static_cast<char>(label.size());
            std::string padded = label;
            padded.resize(label.size() / 8 * 8 + 7, ' ');
            out_ += padded;
        }
        putInt(4);
        putInt(static_cast<int>(slots.size()));
        for (int s : slots) putInt(s);
    }
    void extension(int subtype, int size, int count, const std::string& payload) {
        putInt(7);
        putInt(subtype);
        putInt(size);
        putInt(count);
        out_ += payload;
    }
    void machineInfo(int endianness, int codePage) {
        std::string payload(32, '\0');
        std::memcpy(payload.data() + 24, &endianness, 4);
        std::memcpy(payload.data() + 28, &codePage, 4);
        extension(3, 4, 8, payload);
    }
    void encoding(const std::string& name) { extension(20, 1, static_cast<int>(name.size()), name); }
    void endDictionary() {
        putInt(999);
        putInt(0);
    }
    // Compressed data: raw codes and 8-byte blocks as given.
    void codes(std::vector<unsigned char> block) { out_.append(block.begin(), block.end()); }
    void raw(const std::string& bytes) { out_ += bytes; }
    void putDouble(double d) {
        char b[8];
        std::memcpy(b, &d, 8);
        out_.append(b, 8);
    }
    void putInt(int v) {
        char b[4];
        std::memcpy(b, &v, 4);
        out_.append(b, 4);
    }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

// ---- Files from haven and PSPP ---------------------------------------------

TEST(SPSSReaderFixtures, HavenFilesMatchHavenInBothCompressions) {
    const std::string longText = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "0123456789";
        return s + "END";
    }();
    for (const char* name : {"haven-byte.sav", "haven-none.sav"}) {
        SCOPED_TRACE(name);
        auto t = SPSSReader::read(fixture(name));
        ASSERT_TRUE(t);
        // UTF-8 names and labels (the file's code page is 65001), long names,
        // and the three segments of the 603-byte string joined as one column.
        EXPECT_EQ(t->variableNames, (std::vector<std::string>{"id", "score", "Größe", "answer", "rating", "when",
                                                              "satisfaction_score", "essay"}));
        EXPECT_EQ(t->variableLabels, (std::map<std::string, std::string>{{"Größe", "Körpergröße"}, {"answer", "Answer"}}));
        EXPECT_EQ(t->valueLabels.at("answer"),
                  (std::map<std::string, std::string>{{"1", "Yes"}, {"2", "No"}, {"-99", "Refused"}}));
        ASSERT_EQ(t->rows.size(), 4u);
        // haven: score 2.5, 3, -0.125 (F8.2 here: 2.5 reads back from "2.50", -0.125 not from "-0.12");
        // answer -99 and rating 95, 99 are user-missing (discrete / range 90-99).
        EXPECT_EQ(row(*t, 0), (std::vector<std::string>{"1", "2.50", "Größe", "1", "5", "1994-09-26", "10", longText}));
        EXPECT_EQ(row(*t, 1), (std::vector<std::string>{"2", "3", "café", "2", "", "2024-02-29", "20", "short"}));
        EXPECT_EQ(row(*t, 2), (std::vector<std::string>{"3", "-0.125", "", "", "", "", "30", ""}));
        EXPECT_EQ(row(*t, 3), (std::vector<std::string>{"4", "", "x", "", "100", "1583-01-01", "40", "ü" + longText}));
        const bool compressed = std::string(name) == "haven-byte.sav";
        EXPECT_EQ(t->notes, (std::vector<std::string>{
                                "Applied long variable names (subtype 13).",
                                "Detected very-long-string variables (subtype 14).",
                                "Encoding: UTF-8.",
                                compressed ? "Decoded bytecode-compressed data (bias 100)." : "Decoded uncompressed data.",
                                "Variable answer: 1 declared user-missing value was set to the empty cell.",
                                "Variable rating: 2 declared user-missing values were set to the empty cell.",
                                "Parsed 8 variables, 4 cases.",
                            }));
    }
}

TEST(SPSSReaderFixtures, DisplayDecimalsNeverChangeTheStoredValue) {
    // make-decimals.R: an F8.2 column; haven reads back 0.78421, 0.00857, 2.5 and 0.004.
    auto t = SPSSReader::read(fixture("haven-decimals.sav"));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 4u);
    const std::vector<std::string> expected{"0.78421", "0.00857", "2.50", "0.004"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(*t, i).at(1), expected[i]) << "case " << i + 1;
    // Label keys are made by the same rule, so they still name their cells.
    EXPECT_EQ(t->valueLabels.at("share"), (std::map<std::string, std::string>{{"0.00857", "rare"}, {"2.50", "half"}}));
}

TEST(SPSSReaderFixtures, PsppFilesMatchHavenInBothCompressions) {
    auto essay = [](std::string city) {
        city.resize(12, ' ');
        return city + std::string(300 - 12, '-') + "|" + std::string(250, 'y') + "end";
    };
    for (const char* name : {"pspp-compressed.sav", "pspp-uncompressed.sav"}) {
        SCOPED_TRACE(name);
        auto t = SPSSReader::read(fixture(name));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->variableNames, (std::vector<std::string>{"q1", "income", "city", "born", "code", "essay"}));
        EXPECT_EQ(t->variableLabels, (std::map<std::string, std::string>{{"q1", "Frage 1 – Zufriedenheit"},
                                                                         {"income", "Einkommen (€)"},
                                                                         {"essay", "Offene Antwort"}}));
        EXPECT_EQ(t->valueLabels.at("q1"),
                  (std::map<std::string, std::string>{{"1", "sehr gut"}, {"3", "mittel"}, {"-9", "keine Angabe"}}));
        // haven's key is "ok  " (the A4 width); the reader trims it like the cell.
        EXPECT_EQ(t->valueLabels.at("code"), (std::map<std::string, std::string>{{"ok", "in Ordnung"}}));
        ASSERT_EQ(t->rows.size(), 4u);
        // haven: q1 -9 (missing), income 999 and -1 (missing: LO THRU -1, 999), code "NA" (missing).
        EXPECT_EQ(row(*t, 0), (std::vector<std::string>{"1", "1200.50", "Zürich", "1994-09-26", "ok", essay("Zürich")}));
        EXPECT_EQ(row(*t, 1), (std::vector<std::string>{"", "", "Genève", "2000-01-01", "", essay("Genève")}));
        EXPECT_EQ(row(*t, 2), (std::vector<std::string>{"3", "", "Long city na", "2024-02-29", "ok", essay("Long city na")}));
        EXPECT_EQ(row(*t, 3), (std::vector<std::string>{"7", "98", "", "", "x", essay("")}));
        EXPECT_EQ(t->notes.at(2), "Encoding: UTF-8.");
        EXPECT_EQ(std::vector<std::string>(t->notes.end() - 4, t->notes.end()),
                  (std::vector<std::string>{"Variable q1: 1 declared user-missing value was set to the empty cell.",
                                            "Variable income: 2 declared user-missing values were set to the empty cell.",
                                            "Variable code: 1 declared user-missing value was set to the empty cell.",
                                            "Parsed 6 variables, 4 cases."}));
    }
}

// ---- Built files --------------------------------------------------------

TEST(SPSSReaderBuilt, CompressedCodesGiveTheirCells) {
    SavWriter w(true);
    w.variable({"N", 0, (5 << 16) | (8 << 8) | 2});
    w.variable({"S", 20});
    w.endDictionary();
    // Case 1: N = 105 - 100 = 5; S = 253 "abcdefgh", 253 "ijklmnop", 254 spaces.
    // Case 2: N code 254 (blank, not 6e-154); S 255, 255, 255. Case 3: N 253 2.5, then 252 ends.
    w.codes({105, 253, 253, 254, 254, 255, 255, 255});
    w.raw("abcdefgh");
    w.raw("ijklmnop");
    w.codes({0, 253, 252, 1, 1, 1, 1, 1});
    w.putDouble(2.5);
    auto t = SPSSReader::read(w.bytes());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 2u);
    EXPECT_EQ(row(*t, 0), (std::vector<std::string>{"5", "abcdefghijklmnop"}));
    EXPECT_EQ(row(*t, 1), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(t->notes.back(), "Parsed 2 variables, 2 cases.");
}

TEST(SPSSReaderBuilt, NumberTextsByFormat) {
    const int DATE = 20 << 16, WKDAY = 26 << 16, F = 5 << 16;
    struct Case {
        int format;
        double value;
        const char* text;
    } cases[] = {
        {F | 2, 3.0, "3"},           {F | 2, 2.5, "2.50"},           {F | 0, 2.5, "2.5"},
        // The display decimals stand only when their text reads back as the stored value.
        {F | 2, 0.00857, "0.00857"}, {F | 2, 0.004, "0.004"},        {F | 2, -0.125, "-0.125"},
        {F | 2, 0.1 + 0.2, "0.30000000000000004"},                   {F | 3, 1.25, "1.250"},
        {F | 10, 1.0 / 3, "0.3333333333333333"},
        {F | 0, -0.0, "0"},          {F | 0, 1e15, "1e+15"},         {F | 0, 1e-05, "1e-05"},
        {DATE, 13e9, "1994-09-26"},  {DATE, 0, "0"},                 {DATE, -86400, "-86400"},
        {WKDAY, 3, "3"},             {F | 0, -std::numeric_limits<double>::max(), ""},
        {F | 0, std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SavWriter w(false);
        w.variable({"X", 0, c.format});
        w.endDictionary();
        w.putDouble(c.value);
        auto t = SPSSReader::read(w.bytes());
        ASSERT_TRUE(t);
        ASSERT_EQ(t->rows.size(), 1u);
        EXPECT_EQ(row(*t, 0), std::vector<std::string>{c.text});
    }
}

TEST(SPSSReaderBuilt, UserMissingDiscreteAndRanges) {
    SavWriter w(false);
    w.variable({"A", 0, 5 << 16, "", {-99, -98}});
    w.variable({"B", 0, 5 << 16, "", {90, 99}, -2});
    w.variable({"C", 0, 5 << 16, "", {-5, -1, 0}, -3});
    w.endDictionary();
    for (double a : {-99.0, -98.0, 1.0}) {
        w.putDouble(a);
        w.putDouble(a == 1.0 ? 95.0 : 100.0);
        w.putDouble(a == 1.0 ? 0.0 : -3.0);
    }
    auto t = SPSSReader::read(w.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(row(*t, 0), (std::vector<std::string>{"", "100", ""}));
    EXPECT_EQ(row(*t, 1), (std::vector<std::string>{"", "100", ""}));
    EXPECT_EQ(row(*t, 2), (std::vector<std::string>{"1", "", ""}));
    EXPECT_EQ(std::vector<std::string>(t->notes.end() - 4, t->notes.end() - 1),
              (std::vector<std::string>{"Variable A: 2 declared user-missing values were set to the empty cell.",
                                        "Variable B: 1 declared user-missing value was set to the empty cell.",
                                        "Variable C: 3 declared user-missing values were set to the empty cell."}));
}

TEST(SPSSReaderBuilt, DictionaryTextsFollowTheEncoding) {
    // "Größe" in UTF-8 as name, label and value label; Windows-1252 bytes
    // without an encoding record.
    struct Case {
        std::string encoding, name, label, note;
    } cases[] = {
        {"UTF-8", "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e", "Encoding: UTF-8."},
        {"", "Gr\xF6\xDF" "e", "Gr\xF6\xDF" "e \x80", "No encoding record; defaulted to windows-1252."},
        {"Big5", "Gr\xF6\xDF" "e", "Gr\xF6\xDF" "e \x80", "Unknown encoding 'big5'; fell back to windows-1252."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SavWriter w(false);
        w.variable({c.name, 0, 5 << 16, c.label});
        w.valueLabels({{1, c.label}}, {1});
        if (!c.encoding.empty()) w.encoding(c.encoding);
        w.endDictionary();
        w.putDouble(1);
        auto t = SPSSReader::read(w.bytes());
        ASSERT_TRUE(t);
        const std::string expected = c.encoding == "UTF-8" ? "Größe" : "Größe €";
        EXPECT_EQ(t->variableNames, std::vector<std::string>{"Größe"});
        EXPECT_EQ(t->variableLabels.at("Größe"), expected);
        EXPECT_EQ(t->valueLabels.at("Größe").at("1"), expected);
        EXPECT_EQ(t->notes.at(0), c.note);
    }
}

TEST(SPSSReaderBuilt, NamesLongNamesAndDuplicates) {
    SavWriter w(false);
    w.variable({"AGE"});
    w.variable({"age"});
    w.variable({"Age"});
    w.variable({""});
    w.variable({"VAR001", 0, 5 << 16, "Score"});
    w.valueLabels({{1, "low"}}, {5});
    w.extension(13, 1, 25, "VAR001=Satisfaction score");
    w.endDictionary();
    auto t = SPSSReader::read(w.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->variableNames, (std::vector<std::string>{"AGE", "age_2", "Age_3", "VAR4", "Satisfaction score"}));
    EXPECT_EQ(t->variableLabels.at("Satisfaction score"), "Score");
    EXPECT_EQ(t->valueLabels.at("Satisfaction score").at("1"), "low");
    EXPECT_EQ(t->notes.front(), "Applied long variable names (subtype 13).");
    EXPECT_TRUE(t->rows.empty());
    EXPECT_EQ(t->notes.back(), "Parsed 5 variables, 0 cases.");
}

double reversed(double d) {
    char b[8];
    std::memcpy(b, &d, 8);
    std::reverse(b, b + 8);
    std::memcpy(&d, b, 8);
    return d;
}

TEST(SPSSReaderBuilt, NonASCIINamesDeduplicateWithoutCase) {
    SavWriter w(false);
    w.variable({"\xC3\x96l"});
    w.variable({"\xC3\xB6l"});
    w.encoding("UTF-8");
    w.endDictionary();
    auto t = SPSSReader::read(w.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->variableNames, (std::vector<std::string>{"Öl", "öl_2"}));
}

TEST(SPSSReaderBuilt, BigEndianFlagReversesDoubles) {
    SavWriter w(false);
    w.variable({"X"});
    w.valueLabels({{reversed(2.0), "two"}}, {1});
    w.machineInfo(1, 65001);
    w.endDictionary();
    w.putDouble(reversed(42.0));
    auto t = SPSSReader::read(w.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(row(*t, 0), std::vector<std::string>{"42"});
    EXPECT_EQ(t->valueLabels.at("X").at("2"), "two");
    EXPECT_EQ(t->notes.front(), "Big-endian system file detected.");
}

// Compressed data whose bytes could hold more cases than a table may have are
// counted first, with nothing kept: too many cases are refused before any is
// kept, while the count ends where reading ends (code 252) as reading does.
TEST(SPSSReaderBuilt, CompressedCasesPastTheTableLimitsAreCountedFirst) {
    SavWriter many(true);
    many.variable({"N"});
    many.endDictionary();
    SavWriter few = many;
    many.codes(std::vector<unsigned char>(22'000'000, 101));
    try {
        SPSSReader::read(many.bytes());
        ADD_FAILURE() << "no error";
    } catch (const TableTooLargeError& error) {
        EXPECT_STREQ(error.what(),
                     "The file is too large to import: 22000000 rows \u00D7 1 columns would need more than 1600 MB of memory.");
    }
    few.codes({101, 102, 103, 252, 101, 101, 101, 101});
    few.codes(std::vector<unsigned char>(22'000'000, 101));
    auto t = SPSSReader::read(few.bytes());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 3u);
    EXPECT_EQ(row(*t, 2), std::vector<std::string>{"3"});
}

// A label set is read once for the variables that read its values alike, and
// shared: listing a variable again adds nothing, a later set naming it
// replaces the labels it repeats, and a variable of another display format
// gets a copy of its own.
// Megabytes of cases after a dictionary with labels: handing the buffer over
// (its case data given back as they are read) reads exactly what reading a
// view does, in both layouts.
TEST(SPSSReaderBuilt, HandedOverBufferReadsTheSameAsAView) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        SavWriter w(compressed);
        w.variable({"note", 255, (1 << 16) | (255 << 8), "Note"});
        w.variable({"code", 0});
        w.valueLabels({{1, "one"}, {2, "two"}}, {33});
        w.endDictionary();
        // 20,000 cases of 33 slots: over 5 MB of case data either way.
        std::vector<unsigned char> codes;
        std::string raws;
        auto slot = [&](unsigned char code, const std::string& raw) {
            if (!compressed) return w.raw(raw);
            codes.push_back(code);
            if (code == 253) raws += raw;
            if (codes.size() < 8) return;
            w.codes(codes);
            w.raw(raws);
            codes.clear();
            raws.clear();
        };
        for (int i = 0; i < 20'000; ++i) {
            std::string note = "case " + std::to_string(i);
            note.resize(256, ' ');
            for (int k = 0; k < 32; ++k) slot(253, note.substr(static_cast<std::size_t>(8 * k), 8));
            const double code = i % 2 + 1;
            std::string raw(8, '\0');
            std::memcpy(raw.data(), &code, 8);
            slot(static_cast<unsigned char>(code + 100), raw);
        }
        if (!codes.empty()) {
            codes.resize(8, 0);
            w.codes(codes);
            w.raw(raws);
        }
        const auto viewed = SPSSReader::read(w.bytes());
        const auto owned = SPSSReader::readOwning(w.bytes());
        ASSERT_TRUE(viewed && owned);
        EXPECT_EQ(*owned, *viewed);
        ASSERT_EQ(owned->rows.size(), 20'000u);
        EXPECT_EQ(owned->rows.back()[0], "case 19999");
        EXPECT_EQ(owned->variableLabels.at("note"), "Note");
        EXPECT_EQ(owned->valueLabels.at("code").at("2"), "two");
    }
}

TEST(SPSSReaderBuilt, ValueLabelSetsAreSharedBetweenVariables) {
    SavWriter w(false);
    w.variable({"A"});
    w.variable({"B"});
    w.variable({"C", 0, (5 << 16) | (8 << 8) | 2});
    w.valueLabels({{1, "one"}, {2, "two"}}, {1, 2, 3, 1, 1, 2});
    w.valueLabels({{2, "deux"}}, {1});
    w.endDictionary();
    auto t = SPSSReader::read(w.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->valueLabels.at("A"), (ValueLabels::Map{{"1", "one"}, {"2", "deux"}}));
    EXPECT_EQ(t->valueLabels.at("B"), (ValueLabels::Map{{"1", "one"}, {"2", "two"}}));
    EXPECT_EQ(t->valueLabels.at("C").at("1"), "one");
    EXPECT_EQ(&t->valueLabels.at("A").at("1"), &t->valueLabels.at("B").at("1"));
    EXPECT_NE(&t->valueLabels.at("A").at("1"), &t->valueLabels.at("C").at("1"));
}

using SPSSImport = testing::TemporaryFolderTest;

// 4,000 variables sharing one set of 10,000 labels, and a variable that a
// second set reaches too: every variable's note names the codes of the sets
// it reads, and the notes cost the labels, not variables times labels.
TEST_F(SPSSImport, VariablesSharingALabelSetEachGetTheirNote) {
    SavWriter w(false);
    std::vector<std::pair<double, std::string>> labels;
    for (int code = 0; code < 10'000; ++code) labels.emplace_back(code, "L" + std::to_string(code));
    std::vector<int> slots;
    for (int v = 1; v <= 4'000; ++v) {
        w.variable({"V" + std::to_string(v)});
        slots.push_back(v);
    }
    w.valueLabels(labels, slots);
    w.valueLabels({{-9, "refused"}, {10'001, "other"}}, {4'000});
    w.endDictionary();
    for (int v = 0; v < 4'000; ++v) w.putDouble(1);

    const ImportedDataset dataset = SpreadsheetImporter::importData(write(root / "shared.sav", w.bytes()));
    const std::vector<std::string>& notes = dataset.importMetadata.notes;
    ASSERT_GE(notes.size(), 4'000u);
    const std::vector<std::string> labelNotes(notes.end() - 4'000, notes.end());
    for (int v = 1; v < 4'000; ++v)
        ASSERT_EQ(labelNotes[static_cast<std::size_t>(v - 1)],
                  "V" + std::to_string(v) + ": value labels were not imported; the codes 0\u20139999 are kept.");
    EXPECT_EQ(labelNotes.back(), "V4000: value labels were not imported; the codes -9, 0\u20139999 and 10001 are kept.");
}

TEST(SPSSReaderBuilt, RefusedAndToleratedStructures) {
    SavWriter base(true);
    base.variable({"X"});
    const std::string dictionaryOnly = base.bytes();
    SavWriter ok = base;
    ok.endDictionary();
    ok.codes({253, 0, 0, 0, 0, 0, 0, 0});
    const std::string cut253 = ok.bytes(); // code 253 without its 8 bytes

    SavWriter noIndex = base;
    noIndex.putInt(3);
    noIndex.putInt(0);
    noIndex.putInt(2); // not a type 4 record

    SavWriter negative = base;
    negative.putInt(6);
    negative.putInt(-1);

    SavWriter huge = base;
    huge.extension(7, 0x7FFFFFFF, 0x7FFFFFFF, ""); // payload far beyond the file

    SavWriter hugeLabels = base;
    hugeLabels.putInt(3);
    hugeLabels.putInt(0x7FFFFFFF);

    for (const std::string& bytes : {std::string("$FL2"), std::string(200, '\0'), dictionaryOnly, cut253,
                                     noIndex.bytes(), negative.bytes(), huge.bytes(), hugeLabels.bytes()})
        EXPECT_FALSE(SPSSReader::read(bytes));

    // A case cut short by the data's end is dropped; the others stay.
    SavWriter partial(false);
    partial.variable({"A"});
    partial.variable({"B"});
    partial.endDictionary();
    partial.putDouble(1);
    partial.putDouble(2);
    partial.putDouble(3);
    auto t = SPSSReader::read(partial.bytes());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 1u);
    EXPECT_EQ(row(*t, 0), (std::vector<std::string>{"1", "2"}));
}

TEST(SPSSReaderBuilt, DamagedFixturesNeverCrash) {
    std::mt19937 random(7);
    for (const char* name : {"haven-byte.sav", "pspp-uncompressed.sav"}) {
        const std::string original = fixture(name);
        for (std::size_t cut = 0; cut < original.size(); cut += 37) (void)SPSSReader::read(original.substr(0, cut));
        for (int i = 0; i < 2000; ++i) {
            std::string bytes = original;
            for (int k = 0; k < 4; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
            (void)SPSSReader::read(bytes);
        }
    }
}

} // namespace
}  // namespace spss_reader_tests
} // namespace vantrel
