#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace support_number_tests {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Switches the whole process to the German locale (decimal comma) and back to "C".
class GermanLocale {
public:
    GermanLocale() : active_(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
    ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return active_; }

private:
    bool active_;
};

struct CellCase {
    std::string text;
    std::optional<double> expected;
};

// Expected values as C strtod in the C locale gives them (cross-checked with
// Python 3: float(' 4 '), float.fromhex('0x1A') == 26.0, float.fromhex('0x1.8p1') == 3.0,
// float('1e999') == inf).
const std::vector<CellCase>& cellCases() {
    static const std::vector<CellCase> cases = {
        // Numbers
        {" 4 ", 4.0},
        {"+4", 4.0},
        {"4.0", 4.0},
        {"4e0", 4.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"-2.5E-2", -0.025},
        {"0x1A", 26.0},
        {"0x1.8p1", 3.0},
        {"inf", inf},
        {"-INF", -inf},
        {"infinity", inf},
        {"+Infinity", inf},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0.0},
        {"\u00A04\u3000", 4.0},
        {"\r\n7\t", 7.0},
        // A long cell (past the short-cell buffer) is read whole.
        {std::string(70, ' ') + "12.5" + std::string(70, ' '), 12.5},
        {"0." + std::string(100, '0') + "1", 1e-101},
        // Not numbers
        {"4,0", std::nullopt},
        {"4%", std::nullopt},
        {"1 000", std::nullopt},
        {"1,000", std::nullopt},
        {"NaN", std::nullopt},
        {"nan", std::nullopt},
        {"-nan", std::nullopt},
        {"nan(1)", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"5 kg", std::nullopt},
        {"$5", std::nullopt},
        {"0x", std::nullopt},
        {"1e", std::nullopt},
        {"four", std::nullopt},
        {"4\u00A0000", std::nullopt},
        {std::string("4\0" "5", 3), std::nullopt}, // embedded NUL
        {std::string(70, '9') + " x", std::nullopt},
    };
    return cases;
}

void expectCellRule() {
    for (const auto& c : cellCases()) {
        std::optional<double> value = parseNumber(c.text);
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << "cell: '" << c.text << "'";
        if (!value) continue;
        EXPECT_EQ(*value, *c.expected) << "cell: '" << c.text << "'";
        EXPECT_EQ(std::signbit(*value), std::signbit(*c.expected)) << "cell: '" << c.text << "'";
    }
}

TEST(SupportNumber, NumericCellRule) { expectCellRule(); }

TEST(SupportNumber, NumericCellRuleIgnoresTheProcessLocale) {
    GermanLocale german;
    ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed (locales-all)";
    // The locale really is active: plain strtod now takes the decimal comma.
    ASSERT_EQ(std::strtod("4,5", nullptr), 4.5);
    expectCellRule();
}

struct TextCase {
    double value;
    std::string shortest;
    std::string fixed2;
    std::string clean;
};

// fixed2 is C "%.2f" (Python 3 '%.2f' % value gives the same, e.g. '%.2f' % 2.675 == '2.67',
// since 2.675 is stored as 2.67499999...). shortest is std::to_chars' shortest form, which
// picks the shorter of plain and exponent notation.
const std::vector<TextCase>& textCases() {
    static const std::vector<TextCase> cases = {
        {5.0, "5", "5.00", "5"},
        {-2.0, "-2", "-2.00", "-2"},
        {0.0, "0", "0.00", "0"},
        {-0.0, "-0", "-0.00", "0"},
        {2.5, "2.5", "2.50", "2.50"},
        {3.14159, "3.14159", "3.14", "3.14"},
        {0.1, "0.1", "0.10", "0.10"},
        {2.675, "2.675", "2.67", "2.67"},
        {1.005, "1.005", "1.00", "1.00"},
        {0.125, "0.125", "0.12", "0.12"}, // exact tie: round half to even
        {0.375, "0.375", "0.38", "0.38"},
        {-0.001, "-0.001", "-0.00", "-0.00"},
        // Past the signed 64-bit range whole values take the "%.2f" form too.
        {1e20, "1e+20", "100000000000000000000.00", "100000000000000000000.00"},
        {9.21e18, "9.21e+18", "9210000000000000000.00", "9210000000000000000"},
        // The signed 64-bit range ends at 2^63: its lower end is still written whole.
        {-0x1p63, "-9223372036854775808", "-9223372036854775808.00", "-9223372036854775808"},
        {0x1p63, "9223372036854775808", "9223372036854775808.00", "9223372036854775808.00"},
        {inf, "inf", "inf", "inf"},
        {-inf, "-inf", "-inf", "-inf"},
    };
    return cases;
}

void expectNumberText() {
    for (const auto& c : textCases()) {
        EXPECT_EQ(numtext::shortest(c.value), c.shortest) << c.shortest;
        EXPECT_EQ(numtext::fixed(c.value, 2), c.fixed2) << c.shortest;
        EXPECT_EQ(numtext::cleanText(c.value), c.clean) << c.shortest;
    }
    EXPECT_EQ(numtext::fixed(2.5, 0), "2");                                 // '%.0f' % 2.5
    EXPECT_EQ(numtext::fixed(0.1, 30), "0.100000000000000005551115123126"); // '%.30f' % 0.1
    EXPECT_EQ(numtext::fixed(1.5, -3), "2");
    // Every digit of a huge value, exactly as C prints it ('%.2f' % 1e300 in Python 3 agrees).
    const std::string huge = numtext::fixed(1e300, 2);
    EXPECT_EQ(huge.substr(0, 24), "100000000000000005250476");
    EXPECT_EQ(huge.size(), 301 + 3u);
    EXPECT_EQ(numtext::fixed(-1.7976931348623157e308, 4).size(), 1 + 309 + 1 + 4u);
    EXPECT_EQ(numtext::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(SupportNumber, NumberText) { expectNumberText(); }

TEST(SupportNumber, NumberTextIgnoresTheProcessLocale) {
    GermanLocale german;
    ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed (locales-all)";
    expectNumberText();
}

TEST(SupportNumber, NotANumberNeverReadsBackAsANumber) {
    // Shortest text of every value except NaN parses back to the same double.
    for (double v : {0.1, -2.5e-300, 1.7976931348623157e308, 4.9e-324, 123456789.125, inf, -inf}) {
        auto back = parseNumber(numtext::shortest(v));
        ASSERT_TRUE(back.has_value()) << numtext::shortest(v);
        EXPECT_EQ(*back, v);
    }
    EXPECT_FALSE(parseNumber(numtext::shortest(std::numeric_limits<double>::quiet_NaN())).has_value());
}

TEST(SupportNumber, KeepingNaNReadsNotANumberTextOnly) {
    for (const char* nan : {"nan", "-NaN", " NAN(1) ", "nan()"}) {
        const auto value = parseNumberKeepingNaN(nan);
        ASSERT_TRUE(value.has_value()) << nan;
        EXPECT_TRUE(std::isnan(*value)) << nan;
    }
    for (const char* text : {"3.5", "-inf", "0x10", " 7 "}) EXPECT_EQ(parseNumberKeepingNaN(text), parseNumber(text)) << text;
    for (const char* text : {"nan x", "na", "", "4,5", "nanny"}) EXPECT_FALSE(parseNumberKeepingNaN(text)) << text;
}

// Plain decimals take a shortcut past strtod; it must give strtod's very bits,
// including at the edges of the shortcut (15 significant digits, 22 decimals,
// leading zeros, signed zero, a bare trailing point).
TEST(SupportNumber, DecimalShortcutAgreesWithStrtodBitForBit) {
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::mt19937_64 random(20261212);
    std::vector<std::string> texts = {"0",        "-0",        "+0.0",   "5.",   ".5",   "-.5",  "007",
                                      "0.1",      "0.3",       "2.675",  "1e3",  "999999999999999",
                                      "9999999999999999",      "0.0000000000000000000001",
                                      "0.00000000000000000000001", "123456789012345.6", "00000000000000000000012.5"};
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        if (random() % 2) t += (random() % 2) ? "-" : "+";
        int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 25);
        for (int k = 0; k < whole; ++k) t += static_cast<char>('0' + random() % 10);
        if (fraction || random() % 2) t += '.';
        for (int k = 0; k < fraction; ++k) t += static_cast<char>('0' + random() % 10);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        char* end = nullptr;
        double expected = strtod_l(t.c_str(), &end, c);
        bool whole = !t.empty() && end == t.c_str() + t.size();
        auto parsed = parseNumber(t);
        ASSERT_EQ(parsed.has_value(), whole) << t;
        if (!whole) continue;
        EXPECT_EQ(std::memcmp(&*parsed, &expected, sizeof expected), 0) << t;
    }
    freelocale(c);
}

} // namespace
}  // namespace support_number_tests
} // namespace vantrel
