#include "VantrelCore/support/ISODate.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace iso_date_tests {

namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

sys_seconds at(std::int64_t unixSeconds) { return sys_seconds(seconds(unixSeconds)); }

// Unix times from Python 3: int(datetime.fromisoformat(text.replace('Z', '+00:00')).timestamp());
// year 0 from GNU date: date -u -d '0000-01-01 00:00:00Z' +%s.
struct DateCase {
    std::string text;
    std::int64_t unixSeconds;
};

const std::vector<DateCase> utcCases = {
    {"2026-12-12T14:53:34Z", 1797087214},
    {"1970-01-01T00:00:00Z", 0},
    {"1969-12-31T23:59:59Z", -1},
    {"2024-02-29T23:59:59Z", 1709251199},
    {"2000-03-01T00:00:00Z", 951868800},
    {"1900-03-01T00:00:00Z", -2203891200},
    {"0001-01-01T00:00:00Z", -62135596800},
    {"0000-01-01T00:00:00Z", -62167219200},
    {"9999-12-31T23:59:59Z", 253402300799},
};

TEST(ISODate, WritesUTCWholeSecondsWithZ) {
    for (const auto& c : utcCases) EXPECT_EQ(ISODate::text(at(c.unixSeconds)), c.text);

    // Under a locale with other date conventions the text is the same.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(ISODate::text(at(1797087214)), "2026-12-12T14:53:34Z");
    std::setlocale(LC_ALL, "C");
}

TEST(ISODate, ReadsWhatItWrites) {
    for (const auto& c : utcCases) {
        auto parsed = ISODate::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->time_since_epoch().count(), c.unixSeconds) << c.text;
    }
    for (std::int64_t t : {std::int64_t{-86401}, std::int64_t{1}, std::int64_t{1234567890}, std::int64_t{4102444799}})
        EXPECT_EQ(ISODate::parse(ISODate::text(at(t))), at(t)) << t;
}

TEST(ISODate, NumericOffsetsAreConvertedToUTC) {
    const std::vector<DateCase> cases = {
        {"2026-12-12T14:53:34+02:00", 1797080014},
        {"2026-01-01T01:30:00+05:30", 1767211200}, // the previous day in UTC
        {"2025-12-31T23:00:00-01:00", 1767225600}, // the next year in UTC
        {"2026-12-12T14:53:34+00:00", 1797087214},
        {"2026-12-12T14:53:34-00:00", 1797087214},
    };
    for (const auto& c : cases) {
        auto parsed = ISODate::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->time_since_epoch().count(), c.unixSeconds) << c.text;
    }
    EXPECT_EQ(ISODate::text(*ISODate::parse("2026-01-01T01:30:00+05:30")), "2025-12-31T20:00:00Z");
}

TEST(ISODate, RefusesEverythingElse) {
    for (const std::string bad : {
             "",
             "2026-12-12T14:53:34.123Z",   // fractional seconds do not read
             "2026-12-12T14:53:34.5+02:00",
             "2026-12-12T14:53:34",        // no time zone
             "2026-12-12",
             "2026-12-12 14:53:34Z",       // blank for T
             "2026-12-12t14:53:34z",
             " 2026-12-12T14:53:34Z",
             "2026-12-12T14:53:34Z ",
             "2026-12-12T14:53:34+0200",   // offset without colon
             "2026-12-12T14:53:34+02",
             "2026-12-12T14:53:34+24:00",
             "2026-12-12T14:53:34+02:60",
             "2026-02-29T00:00:00Z",       // not a leap year
             "1900-02-29T00:00:00Z",       // century, not a leap year
             "2026-04-31T00:00:00Z",
             "2026-13-01T00:00:00Z",
             "2026-00-10T00:00:00Z",
             "2026-12-00T00:00:00Z",
             "2026-12-12T24:00:00Z",
             "2026-12-12T23:60:00Z",
             "2026-12-12T23:59:60Z",       // leap second
             "20261-12-12T14:53:34Z",
             "-2026-12-12T14:53:34Z",
             "+026-12-12T14:53:34Z",
             "2026-1a-12T14:53:34Z",
             "0000-01-01T00:30:00+01:00",  // before year 0 in UTC: could not be written back
             "9999-12-31T23:30:00-01:00",  // past year 9999 in UTC
         })
        EXPECT_FALSE(ISODate::parse(bad).has_value()) << bad;
    EXPECT_TRUE(ISODate::parse("2000-02-29T00:00:00Z").has_value());
}

TEST(ISODate, ExtremeTimesAreWrittenWithoutOverflow) {
    // Far outside the readable years, but still a text and no arithmetic overflow.
    const std::string latest = ISODate::text(at(std::numeric_limits<std::int64_t>::max()));
    const std::string earliest = ISODate::text(at(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(latest.back(), 'Z');
    EXPECT_EQ(earliest.front(), '-');
    EXPECT_FALSE(ISODate::parse(latest).has_value());
    EXPECT_EQ(ISODate::text(at(-62167219201)), "-0001-12-31T23:59:59Z");
}

} // namespace
}  // namespace iso_date_tests
} // namespace vantrel
