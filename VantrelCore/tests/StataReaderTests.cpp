// Stata .dta reading. Real files under data/stata/ are checked against what
// pandas.read_stata and haven::read_dta read from them (the scripts beside the
// files wrote both and say how the reference values were formatted); small
// hand-built files cover missing codes, byte order, damage and hostile sizes.
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/StataReader.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/tests/TemporaryFolderTest.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {
namespace stata_reader_tests {

namespace {

namespace fs = std::filesystem;

using LabelMaps = std::map<std::string, std::map<std::string, std::string>>;

// Reduces each variable's label set to a plain value-to-text map through merged(), so a result can
// be compared for equality with JSON references and literals. Keys are variable names, not
// label-set names.
LabelMaps labelMaps(const ValueLabelsByVariable& labels) {
    LabelMaps out;
    for (const auto& [name, set] : labels) out[name] = set.merged();
    return out;
}

// Turns each cell into its text through str(), so a whole row can be compared with a vector of
// strings from a reference file or a literal.
std::vector<std::string> rowTexts(RowView row) {
    std::vector<std::string> out;
    for (const Cell& c : row) out.push_back(c.str());
    return out;
}

// The parameter is a file base name under the stata test data: "<name>.dta" is read and
// "<name>.expected.json" holds what the reference reader produced from it.
class StataReaderFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(StataReaderFixtureTest, MatchesReferenceReader) {
    fs::path dir = orra::testing::engineTestData() / "stata";
    std::string bytes = Files::readAll(dir / (GetParam() + ".dta"));
    auto expected = nlohmann::json::parse(Files::readAll(dir / (GetParam() + ".expected.json")));

    // Reads the raw bytes directly, bypassing the importer, so names, labels, value labels, rows
    // and notes can all be checked against the reference.
    auto result = StataReader::read(bytes);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->variableNames, expected["variableNames"].get<std::vector<std::string>>());
    EXPECT_EQ(result->variableLabels, (expected["variableLabels"].get<std::map<std::string, std::string>>()));
    EXPECT_EQ(labelMaps(result->valueLabels), expected["valueLabels"].get<LabelMaps>());
    // Asserted rather than expected, so the loop below never indexes past the end of the reference
    // rows.
    ASSERT_EQ(result->rows.size(), expected["rows"].size());
    for (std::size_t i = 0; i < result->rows.size(); ++i)
        EXPECT_EQ(rowTexts(result->rows[i]), expected["rows"][i].get<std::vector<std::string>>()) << "row " << i;
    // Every fixture listed below was written with the dataset label "Survey 2024", and that note
    // must come first.
    ASSERT_FALSE(result->notes.empty());
    EXPECT_EQ(result->notes.front(), "Dataset label: Survey 2024");
}

// Three releases as written by pandas and three file versions as written by haven, each with its
// own reference JSON.
INSTANTIATE_TEST_SUITE_P(StataReaderFixtures, StataReaderFixtureTest,
                         ::testing::Values("pandas-117", "pandas-118", "pandas-119", "haven-13", "haven-14",
                                           "haven-15"));

// Release-119 files of 1,200 distinct long strings (strL): haven splits each
// reference 2 + 6 bytes, pandas 3 + 5. Read the other way, the reference of
// observation 256·k of a haven file names observation k's text. Imported
// through the entry point, every cell is what the writer's own reader reads.
class StataLongStringsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(StataLongStringsTest, EveryObservationKeepsItsOwnText) {
    const fs::path dir = orra::testing::engineTestData() / "stata";
    const auto expected = nlohmann::json::parse(Files::readAll(dir / (GetParam() + ".expected.json")));
    // Goes through the path-based importer, the route a user's file takes, so its headers are
    // compared with the reference's variable names.
    const ImportedDataset dataset = SpreadsheetImporter::importData(dir / (GetParam() + ".dta"));
    EXPECT_EQ(dataset.headers, expected["variableNames"].get<std::vector<std::string>>());
    ASSERT_EQ(dataset.rows.size(), expected["rows"].size());
    for (std::size_t i = 0; i < dataset.rows.size(); ++i)
        EXPECT_EQ(rowTexts(dataset.rows[i]), expected["rows"][i].get<std::vector<std::string>>())
            << "observation " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(StataLongStrings, StataLongStringsTest,
                         ::testing::Values("haven-long-strings", "pandas-long-strings"));

TEST(StataReaderTest, NotesOfPandasFile) {
    auto result = StataReader::read(Files::readAll(orra::testing::engineTestData() / "stata" / "pandas-118.dta"));
    ASSERT_TRUE(result.has_value());
    // Exactly three notes in this order: dataset label, timestamp, then the summary sentence with
    // release, byte order and the variable and observation counts.
    EXPECT_EQ(result->notes, (std::vector<std::string>{"Dataset label: Survey 2024", "Timestamp: 05 Mar 2024 14:30",
                                                       "Stata release 118, LSF byte order, 11 variables, 4 observations."}));
}

// Every prefix of a real file, and every single-byte change in its first part,
// is read or refused without a crash; a cut inside the data is refused, and so
// is a cut that leaves long strings out.
TEST(StataReaderTest, DamagedRealFileNeverCrashes) {
    // Whether the bytes were read; a file refused as damaged was not.
    const auto readable = [](std::string_view bytes) {
        // A file that gives no result and a file refused with DamagedFile both count as
        // unreadable. Any other exception escapes and fails the test.
        try {
            return StataReader::read(bytes).has_value();
        } catch (const StataReader::DamagedFile&) {
            return false;
        }
    };
    for (std::string name : {"pandas-117", "pandas-119", "haven-15"}) {
        std::string bytes = Files::readAll(orra::testing::engineTestData() / "stata" / (name + ".dta"));
        std::size_t dataAt = bytes.find("<data>");
        // Every strict prefix from empty up to one byte short of the whole file.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const bool read = readable(std::string_view(bytes).substr(0, n));
            // Only cuts after the six bytes of "<data>" and before "</strls>" must be refused.
            // Shorter or longer prefixes may be read or refused; for them only the absence of a
            // crash is checked.
            if (n > dataAt + 6 && n < bytes.find("</strls>")) {
                EXPECT_FALSE(read) << name << " cut at " << n;
            }
        }
        // Each of the first 1500 bytes, where header, map and descriptors lie, is inverted on its
        // own. The result is ignored, because any outcome but a crash or a stray exception is
        // acceptable.
        for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 1500); ++i) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
            (void)readable(flipped);
        }
    }
}

// ---- Hand-built files ----------------------------------------------------

struct Dta {
    // Picks the widths of names, labels, counts and strL references in build(), gso() and lbl():
    // 117 uses the narrow ones, 118 and 119 the wide ones.
    int release = 118;
    // Written verbatim into <byteorder>. Only "MSF" makes integer() write big-endian; any other
    // text, valid or not, gets little-endian bytes.
    std::string byteOrder = "LSF";
    // One code per variable; its count becomes K. names, labels and labelSets run parallel to it.
    // Missing labels and label-set names are padded with empty fields, but only the given names
    // are written.
    std::vector<std::uint16_t> types;
    std::vector<std::string> names, labels, labelSets;
    // Written to <N> as is, independent of how many bytes data holds, so tests can claim more
    // observations than the file carries.
    std::uint64_t n = 0;
    // Raw section bodies placed between their tags unchanged; datasetLabel and timestamp get their
    // length prefixes in the header.
    std::string data, strls, valueLabels, datasetLabel, timestamp;
    // Drops the whole <variable_labels> section and leaves its map entry at 0.
    bool omitVariableLabels = false;

    bool big() const { return byteOrder == "MSF"; }
    // Writes the low width bytes of v, least significant first, and mirrors them for MSF. For
    // example, integer(513, 2) gives "\x01\x02" in LSF and "\x02\x01" in MSF. Higher bits are
    // dropped, which lets widths 3, 5 and 6 build strL reference halves.
    std::string integer(std::uint64_t v, int width) const {
        std::string out(static_cast<std::size_t>(width), '\0');
        for (int i = 0; i < width; ++i) out[big() ? width - 1 - i : i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }
    // Cuts to width or pads with NULs, so field("ab", 5) is "ab" followed by three NUL bytes.
    static std::string field(const std::string& s, std::size_t width) {
        std::string out = s.substr(0, width);
        out.resize(width, '\0');
        return out;
    }
    std::string build() const {
        // 117 uses 33-byte names and 81-byte labels; later releases use 129 and 321.
        const std::size_t nameWidth = release == 117 ? 33 : 129, labelWidth = release == 117 ? 81 : 321;
        // K takes 2 bytes before 119 and 4 in 119. N takes 4 bytes in 117 and 8 after. The
        // dataset-label length prefix is 1 byte in 117 and 2 after, and the timestamp prefix is
        // always 1 byte.
        std::string f = "<stata_dta><header><release>" + std::to_string(release) + "</release><byteorder>" + byteOrder +
                        "</byteorder><K>" + integer(types.size(), release < 119 ? 2 : 4) + "</K><N>" +
                        integer(n, release == 117 ? 4 : 8) + "</N><label>" +
                        integer(datasetLabel.size(), release == 117 ? 1 : 2) + datasetLabel + "</label><timestamp>" +
                        integer(timestamp.size(), 1) + timestamp + "</timestamp></header>";
        // The map follows the header directly, so its position is fixed before any section is
        // built.
        std::size_t mapAt = f.size();
        // Map entries this builder never sets stay 0, and no section is written for them.
        std::vector<std::uint64_t> offsets(14, 0);
        std::string body;
        // Each offset is absolute. The first section starts after "<map>" (5 bytes), fourteen
        // 8-byte offsets and "</map>" (6 bytes), so the map must be placed exactly there in the
        // return below.
        std::size_t bodyAt = mapAt + 5 + 14 * 8 + 6;
        // Records where a section's opening tag will land at its map index, then appends the
        // section. Call order therefore fixes the section order in the file.
        auto section = [&](int index, const std::string& content) {
            offsets[static_cast<std::size_t>(index)] = bodyAt + body.size();
            body += content;
        };
        std::string t = "<variable_types>";
        for (auto code : types) t += integer(code, 2);
        section(2, t + "</variable_types>");
        std::string v = "<varnames>";
        for (const auto& name : names) v += field(name, nameWidth);
        section(3, v + "</varnames>");
        std::string s = "<value_label_names>";
        // One value-label-set name per type, at name width; an empty field means the variable has
        // no set.
        for (std::size_t j = 0; j < types.size(); ++j) s += field(j < labelSets.size() ? labelSets[j] : "", nameWidth);
        section(6, s + "</value_label_names>");
        if (!omitVariableLabels) {
            std::string l = "<variable_labels>";
            for (std::size_t j = 0; j < types.size(); ++j) l += field(j < labels.size() ? labels[j] : "", labelWidth);
            section(7, l + "</variable_labels>");
        }
        // The data and strls sections are always written, even when empty, so the reader always
        // finds their tags.
        section(9, "<data>" + data + "</data>");
        section(10, "<strls>" + strls + "</strls>");
        section(11, "<value_labels>" + valueLabels + "</value_labels>");
        std::string m = "<map>";
        for (auto o : offsets) m += integer(o, 8);
        // Header, map and body are joined in the order the offsets assumed; reordering them would
        // make every offset wrong.
        return f + m + "</map>" + body + "</stata_dta>";
    }
    // Builds one long-text block: "GSO", a 4-byte variable number, an observation number (4 bytes
    // in 117, 8 after), a one-byte type, a 4-byte length and the contents. The tests use type 130
    // for text cut at its NUL and 129 for bytes kept whole.
    std::string gso(std::uint32_t vv, std::uint64_t oo, int type, const std::string& contents) const {
        return "GSO" + integer(vv, 4) + integer(oo, release == 117 ? 4 : 8) + std::string(1, static_cast<char>(type)) +
               integer(contents.size(), 4) + contents;
    }
    // Lays labels out NUL-terminated, each offset pointing at its own text. For example,
    // {{0,"no"},{1,"yes"}} gives offsets {0,3} and text "no\0yes\0" of 7 bytes.
    std::string lbl(const std::string& name, const std::vector<std::pair<std::int32_t, std::string>>& entries) const {
        std::vector<std::uint32_t> offsets;
        std::vector<std::int32_t> values;
        std::string text;
        for (const auto& [value, label] : entries) {
            offsets.push_back(static_cast<std::uint32_t>(text.size()));
            values.push_back(value);
            text += label + '\0';
        }
        return lbl(name, offsets, values, text);
    }
    // A table with its offsets and text area as given.
    std::string lbl(const std::string& name, const std::vector<std::uint32_t>& offsets,
                    const std::vector<std::int32_t>& values, const std::string& text) const {
        // Order: name at name width, 3 padding bytes, entry count, text length, all offsets, all
        // values, then the text. Tests patch the entry count at 5 + 4 + 129 + 3 bytes into the
        // whole <lbl> block.
        std::string table = field(name, release == 117 ? 33 : 129) + "   " + integer(offsets.size(), 4) +
                            integer(text.size(), 4);
        for (std::uint32_t offset : offsets) table += integer(offset, 4);
        for (std::int32_t value : values) table += integer(static_cast<std::uint32_t>(value), 4);
        table += text;
        // The 4-byte length covers the table only, not the tags.
        return "<lbl>" + integer(table.size(), 4) + table + "</lbl>";
    }
};

// Numeric and long-string codes as written into <variable_types>. Smaller codes such as 0, 5, 6 or
// 200 below make fixed string columns of that many bytes.
constexpr std::uint16_t kDouble = 65526, kFloat = 65527, kLong = 65528, kInt = 65529, kByte = 65530, kStrL = 32768;

// Gives the IEEE bit pattern as an integer, so integer() can write it in either byte order.
std::uint64_t bitsOf(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}
// The 32-bit pattern is zero-extended; the cases write it with width 4.
std::uint64_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(StataReaderTest, ReleasesOutsideTheSupportedSet) {
    Dta d;
    // A well-formed header with an unsupported release still yields a result, but an empty one
    // with an explanatory note rather than nothing.
    d.release = 120;
    auto result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->variableNames.empty());
    EXPECT_TRUE(result->rows.empty());
    EXPECT_EQ(result->notes, std::vector<std::string>{"Stata release 120 is not supported. Vantrel reads .dta versions "
                                                      "117 (Stata 13), 118 (Stata 14-15), and 119 (Stata 15-18)."});
    // The untagged formats of release 115 and earlier are not Stata files to this reader.
    std::string old115("\x73\x02\x01\x00\x01\x00\x01\x00\x00\x00", 10);
    // Bytes not starting with the tagged header yield no result at all, not a note.
    old115.resize(200, '\0');
    EXPECT_FALSE(StataReader::read(old115).has_value());
    // A release that is not a number is refused the same way.
    EXPECT_FALSE(StataReader::read("<stata_dta><header><release>11x</release>").has_value());
}

struct NumericCase {
    const char* what;
    std::uint16_t type;
    // Bit pattern written at the type's width; expected "" marks a value the reader treats as
    // missing.
    std::uint64_t raw;
    const char* expected;
};

// Lets gtest show the case's description instead of dumping the struct's bytes.
void PrintTo(const NumericCase& c, std::ostream* os) { *os << c.what; }

class StataNumericCellTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(StataNumericCellTest, ValueAndMissingCodes) {
    // The same raw value is written in both byte orders and must read identically; the Dta is
    // rebuilt for each.
    for (std::string order : {"LSF", "MSF"}) {
        const NumericCase& c = GetParam();
        Dta d;
        d.byteOrder = order;
        d.types = {c.type};
        d.names = {"x"};
        d.n = 1;
        // 8 bytes for double, 4 for float and long, 2 for int and 1 for byte.
        int width = c.type == kDouble ? 8 : c.type == kFloat || c.type == kLong ? 4 : c.type == kInt ? 2 : 1;
        d.data = d.integer(c.raw, width);
        auto result = StataReader::read(d.build());
        ASSERT_TRUE(result.has_value()) << c.what;
        ASSERT_EQ(result->rows.size(), 1u);
        EXPECT_EQ(result->rows[0][0], std::string(c.expected)) << c.what << " " << order;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StataNumericCells, StataNumericCellTest,
    ::testing::Values(NumericCase{"byte -127", kByte, 0x81, "-127"}, NumericCase{"byte 100", kByte, 100, "100"},
                      NumericCase{"byte 101 (.)", kByte, 101, ""}, NumericCase{"int 32740", kInt, 32740, "32740"},
                      NumericCase{"int 32741 (.)", kInt, 32741, ""}, NumericCase{"int -32767", kInt, 0x8001, "-32767"},
                      NumericCase{"long max valid", kLong, 2147483620, "2147483620"},
                      NumericCase{"long 2147483621 (.)", kLong, 2147483621, ""},
                      NumericCase{"double 2.5", kDouble, bitsOf(2.5), "2.5"},
                      NumericCase{"double 3.0", kDouble, bitsOf(3.0), "3"},
                      NumericCase{"double 1e20", kDouble, bitsOf(1e20), "1e+20"},
                      NumericCase{"double 0.1", kDouble, bitsOf(0.1), "0.1"},
                      NumericCase{"double 1e15", kDouble, bitsOf(1e15), "1e+15"},
                      NumericCase{"double 12345.6789012345", kDouble, bitsOf(12345.6789012345), "12345.6789012345"},
                      NumericCase{"double 1234567890123456", kDouble, bitsOf(1234567890123456.0), "1234567890123456"},
                      NumericCase{"double -123.456789012", kDouble, bitsOf(-123.456789012), "-123.456789012"},
                      NumericCase{"double system missing 2^1023", kDouble, 0x7FE0000000000000ULL, ""},
                      NumericCase{"double .a", kDouble, 0x7FE0010000000000ULL, ""},
                      NumericCase{"double NaN", kDouble, 0x7FF8000000000000ULL, ""},
                      NumericCase{"double largest valid", kDouble, 0x7FDFFFFFFFFFFFFFULL, "8.988465674311579e+307"},
                      NumericCase{"float 2.2", kFloat, bitsOf(2.2f), "2.2"},
                      NumericCase{"float 0.1", kFloat, bitsOf(0.1f), "0.1"},
                      NumericCase{"float 16777216", kFloat, bitsOf(16777216.0f), "16777216"},
                      NumericCase{"float system missing 2^127", kFloat, 0x7F000000u, ""},
                      NumericCase{"float .z", kFloat, 0x7F006800u, ""},
                      NumericCase{"float infinity", kFloat, 0x7F800000u, ""},
                      NumericCase{"float largest valid", kFloat, 0x7EFFFFFFu, "1.7014117e+38"}));

TEST(StataReaderTest, BigEndianFileWithStringsStrlsAndLabels) {
    for (int release : {117, 118, 119}) {
        Dta d;
        d.release = release;
        d.byteOrder = "MSF";
        d.types = {5, kStrL, kByte};
        d.names = {" name ", "essay", "smoker"};
        d.labels = {"Name", "", "Smokes?"};
        d.labelSets = {"", "", "yesno"};
        d.n = 3;
        d.datasetLabel = "Survey 2024";
        d.timestamp = "01 Jan 2024 10:00";
        // Strl references are split as variable + observation: 4 + 4 bytes in 117, 2 + 6 in 118
        // and 3 + 5 in 119 here, each half big-endian because of MSF.
        std::string vBig = release == 117 ? d.integer(1, 4) : release == 118 ? d.integer(1, 2) : d.integer(1, 3);
        std::string oBig = release == 117 ? d.integer(2, 4) : release == 118 ? d.integer(2, 6) : d.integer(2, 5);
        // ref12 names the block gso(1, 2). ref00, eight NUL bytes, leaves the second observation's
        // essay empty.
        std::string ref12 = vBig + oBig, ref00(8, '\0');
        std::string ref13 = vBig + (release == 117 ? d.integer(3, 4) : release == 118 ? d.integer(3, 6) : d.integer(3, 5));
        // Each observation is 5 bytes of name, an 8-byte reference and one byte. The third
        // observation's byte is 101, a missing code, so it reads as "".
        d.data = Dta::field(" ab ", 5) + ref12 + "\x01" + Dta::field("cdefg", 5) + ref00 + std::string(1, '\0') +
                 Dta::field("", 5) + ref13 + "\x65";
        // The type-130 text is cut at its NUL and trimmed to "long answer". The type-129 bytes
        // come back whole, inner NUL and spaces included.
        d.strls = d.gso(1, 2, 130, std::string("  long answer \0junk", 19)) + d.gso(1, 3, 129, std::string(" raw\0x ", 7));
        // A set no variable names adds nothing to the result.
        d.valueLabels = d.lbl("yesno", {{0, "no"}, {1, "yes"}}) + d.lbl("empty", {});
        auto result = StataReader::read(d.build());
        ASSERT_TRUE(result.has_value()) << release;
        // Names are trimmed of surrounding spaces.
        EXPECT_EQ(result->variableNames, (std::vector<std::string>{"name", "essay", "smoker"}));
        // Empty variable labels give no entry.
        EXPECT_EQ(result->variableLabels, (std::map<std::string, std::string>{{"name", "Name"}, {"smoker", "Smokes?"}}));
        // The "yesno" set appears under the variable that names it, "smoker".
        EXPECT_EQ(labelMaps(result->valueLabels), (LabelMaps{{"smoker", {{"0", "no"}, {"1", "yes"}}}}));
        ASSERT_EQ(result->rows.size(), 3u);
        // Rows keep the raw code "1", not its label "yes".
        EXPECT_EQ(rowTexts(result->rows[0]), (std::vector<std::string>{"ab", "long answer", "1"}));
        EXPECT_EQ(rowTexts(result->rows[1]), (std::vector<std::string>{"cdefg", "", "0"}));
        EXPECT_EQ(rowTexts(result->rows[2]), (std::vector<std::string>{"", std::string(" raw\0x ", 7), ""}));
        EXPECT_EQ(result->notes, (std::vector<std::string>{"Dataset label: Survey 2024", "Timestamp: 01 Jan 2024 10:00",
                                                           "Stata release " + std::to_string(release) +
                                                               ", MSF byte order, 3 variables, 3 observations."}));
    }
}

// Megabytes of observations, then the long texts and value labels they
// refer to: handing the buffer over (its observations given back as they are
// read) reads exactly what reading a view does.
TEST(StataReaderTest, HandedOverBufferReadsTheSameAsAView) {
    Dta d;
    // A 200-byte string, a strL and a byte give 209 bytes per observation; 30,000 of them are
    // about 6 MB.
    d.types = {200, kStrL, kByte};
    d.names = {"note", "essay", "smoker"};
    d.labelSets = {"", "", "yesno"};
    d.n = 30'000; // 6 MB of observations
    // Release 118 split 2 + 6: variable 2, observation 1 or 2.
    const std::string ref1 = d.integer(2, 2) + d.integer(1, 6), ref2 = d.integer(2, 2) + d.integer(2, 6);
    for (std::uint64_t i = 0; i < d.n; ++i)
        d.data += Dta::field("note " + std::to_string(i), 200) + (i % 3 == 0 ? ref2 : ref1) +
                  std::string(1, static_cast<char>(i % 2));
    d.strls = d.gso(2, 1, 130, std::string("first answer\0", 13)) + d.gso(2, 2, 130, std::string("second\0", 7));
    d.valueLabels = d.lbl("yesno", {{0, "no"}, {1, "yes"}});
    const std::string bytes = d.build();
    const auto viewed = StataReader::read(bytes);
    // Reads from a buffer the reader owns; the whole result must compare equal to the result of
    // reading the view.
    const auto owned = StataReader::readOwning(bytes);
    ASSERT_TRUE(viewed && owned);
    EXPECT_EQ(*owned, *viewed);
    EXPECT_EQ(rowTexts(owned->rows.back()), (std::vector<std::string>{"note 29999", "first answer", "1"}));
    EXPECT_EQ(labelMaps(owned->valueLabels), (LabelMaps{{"smoker", {{"0", "no"}, {"1", "yes"}}}}));
}

TEST(StataReaderTest, UnknownByteOrderTextReadsLittleEndian) {
    Dta d;
    d.byteOrder = "XYZ";
    d.types = {kInt};
    d.names = {"x"};
    d.n = 1;
    // Little-endian reading of 01 02 gives 0x0201 = 513, and the note reports LSF.
    d.data = std::string("\x01\x02", 2);
    auto result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->rows[0][0], std::string("513"));
    EXPECT_EQ(result->notes.back(), "Stata release 118, LSF byte order, 1 variables, 1 observations.");
}

// Release 117 names no encoding: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 ("\x80" is the euro sign there). Release 118 is UTF-8 only.
TEST(StataReaderTest, Release117TextIsUtf8OrWindows1252) {
    Dta d;
    d.release = 117;
    d.types = {6, 6};
    // The first name is not valid UTF-8 and takes the Windows-1252 path; the second is already
    // UTF-8. Both must come out the same.
    d.names = {"Gr\xF6\xDF" "e", "Gr\xC3\xB6\xC3\x9F" "e"};
    d.labels = {"\x80 5", "caf\xC3\xA9"};
    d.n = 1;
    d.data = Dta::field("\xE9t\xE9", 6) + Dta::field("\xC3\xA9t\xC3\xA9", 6);
    auto result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->variableNames, (std::vector<std::string>{"Größe", "Größe"}));
    // Labels are keyed by variable name, so the first variable's label is overwritten.
    EXPECT_EQ(result->variableLabels.at("Größe"), "café"); // the later variable of the same name wins
    EXPECT_EQ(rowTexts(result->rows[0]), (std::vector<std::string>{"été", "été"}));

    d.release = 118;
    // The 0x80 label is now invalid UTF-8 under release 118, and the second label is emptied so it
    // adds no entry.
    d.labels = {"\x80 5", ""};
    result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    // Each invalid byte becomes U+FFFD (EF BF BD), so the two bytes give two replacement
    // characters and the names no longer collide.
    EXPECT_EQ(result->variableNames[0], "Gr\xEF\xBF\xBD\xEF\xBF\xBD" "e");
    EXPECT_EQ(result->variableLabels.at(result->variableNames[0]), "\xEF\xBF\xBD 5");
}

TEST(StataReaderTest, NoObservationsAndMissingOptionalSections) {
    Dta d;
    d.types = {kDouble};
    d.names = {"x"};
    d.labels = {"Label"};
    // The labels given are never written because the whole section is left out, so the reader must
    // not need it.
    d.omitVariableLabels = true;
    auto result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->variableNames, std::vector<std::string>{"x"});
    EXPECT_TRUE(result->variableLabels.empty());
    EXPECT_TRUE(result->rows.empty());
    // An empty dataset label and timestamp produce no notes, leaving only the summary.
    EXPECT_EQ(result->notes, std::vector<std::string>{"Stata release 118, LSF byte order, 1 variables, 0 observations."});
}

// Counts taken from the file never size memory beyond what the bytes hold.
TEST(StataReaderTest, HostileCountsAreRefusedWithoutAllocating) {
    Dta d;
    d.types = {kByte};
    d.names = {"x"};
    d.data = "\x01\x02";
    // One byte column with 2 bytes of data cannot hold 2^20 or 2^40 observations, and ~0 is
    // refused outright.
    for (std::uint64_t n : {1ULL << 20, 1ULL << 40, ~0ULL}) { // more than the file holds; 2^64-1 does not fit a count
        d.n = n;
        EXPECT_FALSE(StataReader::read(d.build()).has_value()) << n;
    }
    // A file without variables: its observations have no cells and give no rows.
    Dta empty;
    // With no variables, even 2^40 observations read and yield nothing, without any
    // per-observation storage.
    empty.n = 1ULL << 40;
    auto result = StataReader::read(empty.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->rows.empty());
    // K claims more variables than the type section holds.
    Dta many;
    many.release = 119;
    many.types = {kByte};
    std::string bytes = many.build();
    // In release 119 K is 4 bytes; it is overwritten with 0x7FFFFFFF, little-endian, against one
    // declared type.
    std::size_t k = bytes.find("<K>") + 3;
    bytes.replace(k, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    EXPECT_FALSE(StataReader::read(bytes).has_value());
    // A value-label table that claims two billion entries ends the section with the sets before it.
    Dta labels;
    labels.types = {kByte};
    labels.names = {"x"};
    labels.labelSets = {"s"};
    labels.n = 1;
    labels.data = "\x01";
    std::string huge = labels.lbl("t", {{1, "one"}});
    // 5 + 4 + 129 + 3 skips "<lbl>", the length, the name and the padding to reach the entry
    // count.
    huge.replace(5 + 4 + 129 + 3, 4, labels.integer(2'000'000'000, 4));
    labels.valueLabels = labels.lbl("s", {{1, "one"}}) + huge;
    result = StataReader::read(labels.build());
    // The file still reads; set "s", read before the oversized table, is kept under variable "x".
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(labelMaps(result->valueLabels), (LabelMaps{{"x", {{"1", "one"}}}}));
}

// Value labels cost what the file holds: a label ends where the next entry's
// text begins even without its NUL; entries sharing an offset share its text,
// but all copies together stay within an allowance beyond the file's size
// (the section then ends with the sets before); and variables naming one set
// share it rather than each holding a copy.
TEST(StataReaderTest, ValueLabelsCostWhatTheFileHolds) {
    Dta d;
    d.types = {kByte, kByte, kByte, kByte};
    d.names = {"x", "y", "same", "big"};
    d.labelSets = {"t", "t", "same", "huge"};
    d.n = 1;
    d.data = "\x01\x01\x01\x01";
    // 5000 entries all at offset 0 of a 4096-byte NUL-free text would copy about 20 MB from a file
    // far smaller. The allowance ends the section there, so neither "huge" nor "after" appears.
    const std::vector<std::uint32_t> zeros(5000, 0);
    std::vector<std::int32_t> values(5000);
    for (std::int32_t i = 0; i < 5000; ++i) values[static_cast<std::size_t>(i)] = i;
    // "t" has NUL-free text "abc" with offsets 0, 1, 2, so each label stops where the next starts:
    // "a", "b", "c". "same" points two values at one "xy".
    d.valueLabels = d.lbl("t", {0, 1, 2}, {1, 2, 3}, "abc") + d.lbl("same", {0, 0}, {1, 2}, std::string("xy\0", 3)) +
                    d.lbl("huge", zeros, values, std::string(4096, 'h')) + d.lbl("after", {{1, "never read"}});
    auto result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(labelMaps(result->valueLabels),
              (LabelMaps{{"x", {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
                         {"y", {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
                         {"same", {{"1", "xy"}, {"2", "xy"}}}}));
    // Equal addresses show that x and y share one stored set instead of each holding a copy.
    EXPECT_EQ(&result->valueLabels.at("x").at("1"), &result->valueLabels.at("y").at("1"));
}

// A string column of width 0 holds no bytes, yet each of its cells is a cell
// of the table: the observations must fit the file as if it took one byte.
TEST(StataReaderTest, ZeroWidthColumnsCountInTheFitCheck) {
    Dta d;
    // Types 0 are string columns of zero width; only the byte column has data, one byte per
    // observation.
    d.types = {0, 0, kByte};
    d.names = {"e1", "e2", "b"};
    d.n = 10;
    d.data = std::string(10, '\x01');
    // Counted at one byte each, the two empty columns make 3 bytes per observation: 10
    // observations count 30 bytes, which are accepted.
    auto fits = StataReader::read(d.build());
    ASSERT_TRUE(fits.has_value());
    ASSERT_EQ(fits->rows.size(), 10u);
    EXPECT_EQ(rowTexts(fits->rows[9]), (std::vector<std::string>{"", "", "1"}));
    // 1000 observations count 3000 bytes against 1000 actual data bytes, and the file is refused.
    d.n = 1000;
    d.data = std::string(1000, '\x01');
    EXPECT_FALSE(StataReader::read(d.build()).has_value());
}

// One 1 MiB text referred to by 300 cells would copy 300 MiB out of a file of
// about 1 MiB: refused. Ten references stay well inside the budget.
TEST(StataReaderTest, SharedLongTextCannotMultiplyMemory) {
    for (std::uint64_t n : {10ULL, 300ULL}) {
        Dta d;
        d.types = {kStrL};
        d.names = {"essay"};
        d.n = n;
        // Every observation points at variable 1, observation 1 (split 2 + 6), so all share the
        // one text.
        for (std::uint64_t i = 0; i < n; ++i) d.data += d.integer(1, 2) + d.integer(1, 6);
        d.strls = d.gso(1, 1, 129, std::string(1 << 20, 'a'));
        auto result = StataReader::read(d.build());
        // Ten copies, 10 MiB in all, are accepted; 300 copies are refused.
        EXPECT_EQ(result.has_value(), n == 10) << n;
        if (result) {
            // rows[9] is the last of the ten; its cell holds the full 1 MiB.
            EXPECT_EQ(result->rows[9][0].size(), 1u << 20);
        }
    }
}

// A long-string reference that names no text under either split of its bytes
// refuses the whole file with a sentence naming the cell, never an import
// with some texts left out.
using StataImportTest = vantrel::testing::TemporaryFolderTest;

TEST_F(StataImportTest, LongStringReferenceNamingNoTextIsRefused) {
    Dta d;
    d.release = 119;
    d.types = {kByte, kStrL};
    d.names = {"id", "essay"};
    d.n = 3;
    // Split 2 + 6, as haven writes: (2, 1), (0, 0), then (2, 3), which is not in the file.
    d.data = "\x01" + d.integer(2, 2) + d.integer(1, 6) + "\x02" + std::string(8, '\0') + "\x03" + d.integer(2, 2) +
             d.integer(3, 6);
    d.strls = d.gso(2, 1, 130, std::string("first\0", 6));
    // write() and root come from the temporary-folder fixture; the importer reads from a path.
    const fs::path file = write(root / "cut.dta", d.build());
    try {
        // Only an exception passes; returning at all fails the test.
        SpreadsheetImporter::importData(file);
        FAIL() << "imported";
    } catch (const StatPackageImportError& error) {
        EXPECT_EQ(error.errorCase(), StatPackageImportError::Case::unreadableStata);
        // The message names the observation, counted from 1, and the variable.
        EXPECT_EQ(std::string(error.what()),
                  "This .dta file could not be read. Vantrel Tallix reads Stata 13 and newer (releases 117 to 119). "
                  "Re-save it from a recent Stata, then import it again. Observation 3 of \"essay\" refers to a long "
                  "text (strL) that the file does not hold.");
    }
    // With the text there, the same file reads whole.
    d.strls += d.gso(2, 3, 130, std::string("third\0", 6));
    auto result = StataReader::read(d.build());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(rowTexts(result->rows[2]), (std::vector<std::string>{"3", "third"}));
    EXPECT_EQ(rowTexts(result->rows[1]), (std::vector<std::string>{"2", ""}));
}

TEST(StataReaderTest, RequiredPartsMissing) {
    Dta d;
    d.types = {kByte};
    d.names = {"x"};
    d.n = 1;
    d.data = "\x01";
    std::string good = d.build();
    ASSERT_TRUE(StataReader::read(good).has_value());
    // Each tag is broken by replacing its second character, so "<data>" becomes "<#ata>". The
    // reader must refuse the file instead of guessing where the part lies.
    for (const char* tag : {"<data>", "<varnames>", "<variable_types>", "</header>", "<map>"}) {
        std::string broken = good;
        broken[broken.find(tag) + 1] = '#';
        EXPECT_FALSE(StataReader::read(broken).has_value()) << tag;
    }
    // An opening tag cut off before its ">" is refused.
    EXPECT_FALSE(StataReader::read("<stata_dta").has_value());
}

} // namespace
}  // namespace stata_reader_tests
} // namespace vantrel
