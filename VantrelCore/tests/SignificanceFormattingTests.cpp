#include "VantrelCore/stats/SignificanceFormatting.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace significance_formatting_tests {
using namespace vantrel::SignificanceFormatting;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    double p;
    const char* plain;
    const char* withStars;
};

const Case kCases[] = {
    {0.0004, "< .001", "< .001***"},
    {0.0, "< .001", "< .001***"},
    {-0.2, "< .001", "< .001***"},
    {0.000999999, "< .001", "< .001***"},
    {0.001, "0.001", "0.001***"},       // strict text bound, inclusive star bound
    {0.0010001, "0.001", "0.001**"},
    {0.004, "0.004", "0.004**"},
    {0.01, "0.010", "0.010**"},
    {0.0100001, "0.010", "0.010*"},
    {0.042, "0.042", "0.042*"},
    {0.05, "0.050", "0.050*"},
    {0.0500001, "0.050", "0.050"},      // stars judge the unrounded p
    {0.21, "0.210", "0.210"},
    {0.0445, "0.044", "0.044*"},        // stored just below the tie: rounds down, as C does
    {0.0125, "0.013", "0.013*"},        // stored just above the tie
    {0.9999, "1.000", "1.000"},
    {1.0, "1.000", "1.000"},
    {12.3456, "12.346", "12.346"},
    {kNaN, "nan", "nan"},
    {-kNaN, "nan", "nan"},
    {kInf, "inf", "inf"},
    {-kInf, "< .001", "< .001"},        // below .001, but not finite: no stars
};

void checkAll() {
    for (const auto& c : kCases) {
        EXPECT_EQ(pValueText(c.p, false), c.plain) << c.p;
        EXPECT_EQ(pValueText(c.p, true), c.withStars) << c.p;
    }
}

} // namespace

TEST(SignificanceFormatting, PValueText) { checkAll(); }

TEST(SignificanceFormatting, Stars) {
    EXPECT_EQ(stars(0.001), "***");
    EXPECT_EQ(stars(-1), "***");
    EXPECT_EQ(stars(0.01), "**");
    EXPECT_EQ(stars(0.05), "*");
    EXPECT_EQ(stars(0.0500001), "");
    EXPECT_EQ(stars(kNaN), "");
    EXPECT_EQ(stars(-kInf), "");
    EXPECT_EQ(stars(kInf), "");
}

TEST(SignificanceFormatting, SameTextUnderGermanLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "German locale not installed";
    checkAll();
    std::setlocale(LC_ALL, previous.c_str());
}
}  // namespace significance_formatting_tests
