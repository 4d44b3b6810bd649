/*
 * Checks OrraStatFormat::number and pValue against fixed tables. Every finite number case is also
 * compared with snprintf's own %.*f text, so the expected strings stay tied to C's rounding. A
 * second test repeats both tables under de_DE.UTF-8, where the text must not change.
 */
#include "VantrelFormat/OrraStatFormat.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orra {
namespace orra_stat_format_tests {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounding follows the exact binary value: 0.125 is exact and ties to even, giving 0.12; 2.675 is
// stored just below .675, giving 2.67.
struct NumberCase {
    std::optional<double> value;
    int decimals;
    const char* text;
};

// Expected texts are C's printf("%.*f") on this machine (glibc), and the em
// dash where there is no finite value.
const NumberCase kNumbers[] = {
    {std::nullopt, 2, "\u2014"}, {kNaN, 2, "\u2014"},    {kInf, 3, "\u2014"},    {-kInf, 2, "\u2014"},
    {3.14159, 2, "3.14"},        {2, 3, "2.000"},        {5.6, 0, "6"},          {0.125, 2, "0.12"},
    {0.375, 2, "0.38"},          {2.5, 0, "2"},          {-0.001, 2, "-0.00"},   {-0.0, 2, "-0.00"},
    {1234567.891, 2, "1234567.89"}, {1e21, 1, "1000000000000000000000.0"}, {2.675, 2, "2.67"},
};

const struct {
    double p;
    const char* text;
} kPValues[] = {
    {0.0004, "< .001***"}, {0.001, "0.001***"}, {0.0101, "0.010*"}, {0.05, "0.050*"},
    {0.2, "0.200"},        {1.0, "1.000"},      {0.0, "< .001***"},
    {kNaN, "\u2014"},      {kInf, "\u2014"},
};

void expectAll() {
    for (const NumberCase& c : kNumbers) {
        EXPECT_EQ(OrraStatFormat::number(c.value, c.decimals), c.text) << c.text;
        // Only finite values are compared with printf, since the dash is not printf text.
        if (c.value && std::isfinite(*c.value)) {
            char printed[64];
            // Runs only in the first test, under the C locale, where printf uses a decimal point.
            std::snprintf(printed, sizeof printed, "%.*f", c.decimals, *c.value);
            EXPECT_STREQ(printed, c.text);
        }
    }
    for (const auto& c : kPValues) EXPECT_EQ(OrraStatFormat::pValue(c.p), c.text) << c.p;
}

TEST(OrraStatFormat, NumbersAndPValues) {
    expectAll();
}

TEST(OrraStatFormat, SameTextUnderAGermanLocale) {
    // Stops the test when the locale is not installed, so nothing is compared under the wrong
    // locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all provides de_DE.UTF-8";
    for (const NumberCase& c : kNumbers) EXPECT_EQ(OrraStatFormat::number(c.value, c.decimals), c.text) << c.text;
    for (const auto& c : kPValues) EXPECT_EQ(OrraStatFormat::pValue(c.p), c.text) << c.p;
    // Puts the C locale back so later tests in the process are not affected.
    std::setlocale(LC_ALL, "C");
}

} // namespace
}  // namespace orra_stat_format_tests
} // namespace orra
