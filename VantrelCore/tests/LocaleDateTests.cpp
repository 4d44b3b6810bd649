/*
 * Checks LocaleDate against fixed expectations: short and medium date text in en_US and de_DE
 * matched to ICU's output, parseDay reading those texts and ISO dates back, local-day boundaries
 * and date-time text under chosen time zones, and the default locale taken from LC_ALL. Cases that
 * depend on the environment set TZ or LC_ALL through a ScopedEnvironment that lives for one loop
 * pass or block.
 */
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/LocaleDate.hpp"
#include "VantrelCore/tests/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace locale_date_tests {

namespace {

using namespace std::chrono;
using testing::ScopedEnvironment;

// Expected texts are ICU's own output through its C API, frozen from
// data/locale-date/dates.c.
TEST(LocaleDate, ShortAndMediumStylesMatchICUInTwoLocales) {
    // One day with its expected text in both styles and both locales; the short style has
    // two-digit years, so 2000 prints as "00".
    struct Case {
        sys_days day;
        const char* englishShort;
        const char* germanShort;
        const char* englishMedium;
        const char* germanMedium;
    };
    const Case cases[] = {
        {2025y / March / 5, "3/5/25", "05.03.25", "Mar 5, 2025", "05.03.2025"},
        {2000y / February / 29, "2/29/00", "29.02.00", "Feb 29, 2000", "29.02.2000"},
        {1999y / December / 31, "12/31/99", "31.12.99", "Dec 31, 1999", "31.12.1999"},
        {1970y / January / 1, "1/1/70", "01.01.70", "Jan 1, 1970", "01.01.1970"},
        {2026y / December / 12, "12/12/26", "12.12.26", "Dec 12, 2026", "12.12.2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleDate::shortDate(c.day, "en_US"), c.englishShort);
        EXPECT_EQ(LocaleDate::shortDate(c.day, "de_DE"), c.germanShort);
        EXPECT_EQ(LocaleDate::mediumDate(c.day, "en_US"), c.englishMedium);
        EXPECT_EQ(LocaleDate::mediumDate(c.day, "de_DE"), c.germanMedium);
        // The encoding suffix of a POSIX name must not change the output, so this matches plain
        // de_DE.
        EXPECT_EQ(LocaleDate::mediumDate(c.day, "de_DE.UTF-8"), c.germanMedium); // a POSIX locale name
    }
}

// The texts ICU writes (above) read back as their day; so does ISO text.
TEST(LocaleDate, ParseDayReadsTheStylesItWritesAndISO) {
    struct Case {
        const char* text;
        const char* locale;
        // nullopt marks text that must be rejected: empty or junk text, February 30 in either
        // form, unpadded ISO, trailing words, and German order read under en_US.
        std::optional<sys_days> day;
    };
    const Case cases[] = {
        {"Mar 5, 2025", "en_US", 2025y / March / 5},
        {"3/5/25", "en_US", 2025y / March / 5},
        {"05.03.2025", "de_DE", 2025y / March / 5},
        {"29.02.00", "de_DE", 2000y / February / 29},
        {"  Dec 31, 1999 ", "en_US", 1999y / December / 31},
        {"2026-03-05", "en_US", 2026y / March / 5},
        {"2026-03-05", "de_DE", 2026y / March / 5},
        // Not a day in these forms.
        {"", "en_US", std::nullopt},
        {"x", "en_US", std::nullopt},
        {"2026-02-30", "en_US", std::nullopt},
        {"2026-3-5", "en_US", std::nullopt},
        {"Mar 5, 2025 and more", "en_US", std::nullopt},
        {"Feb 30, 2025", "en_US", std::nullopt},
        {"05.03.2025", "en_US", std::nullopt},
    };
    // The streamed text and locale name the failing case.
    for (const Case& c : cases) EXPECT_EQ(LocaleDate::parseDay(c.text, c.locale), c.day) << c.text << " " << c.locale;
}

TEST(LocaleDate, StartOfLocalDayIsLocalMidnight) {
    for (const char* zone : {"UTC0", "EST5EDT", "NZST-12NZDT"}) {
        ScopedEnvironment tz("TZ", zone);
        const sys_days day = 2025y / March / 5;
        const sys_seconds start = LocaleDate::startOfLocalDay(day);
        // Start maps to the same day and one second earlier to the previous day, so start is
        // exactly the first second of the local day, in UTC and in zones west and east of it.
        EXPECT_EQ(LocaleDate::localDay(start), day) << zone;
        EXPECT_EQ(LocaleDate::localDay(start - seconds(1)), day - days(1)) << zone;
    }
}

// Frozen from data/locale-date/date-times.c (ICU's C API, UDAT_MEDIUM date
// with UDAT_SHORT time).
TEST(LocaleDate, MediumDateWithShortTimeMatchesICUInTwoLocalesAndZones) {
    const struct {
        const char* zone;
        std::int64_t seconds;
        const char* english;
        const char* german;
    } cases[] = {
        {"Etc/UTC", 1741183629, "Mar 5, 2025, 2:07\u202FPM", "05.03.2025, 14:07"},
        {"Etc/UTC", 1798759800, "Dec 31, 2026, 11:30\u202FPM", "31.12.2026, 23:30"},
        {"Etc/UTC", 0, "Jan 1, 1970, 12:00\u202FAM", "01.01.1970, 00:00"},
        {"America/New_York", 1741183629, "Mar 5, 2025, 9:07\u202FAM", "05.03.2025, 09:07"},
        {"America/New_York", 1798759800, "Dec 31, 2026, 6:30\u202FPM", "31.12.2026, 18:30"},
        {"America/New_York", 0, "Dec 31, 1969, 7:00\u202FPM", "31.12.1969, 19:00"},
    };
    for (const auto& c : cases) {
        const system_clock::time_point moment{seconds(c.seconds)};
        // At 1741183629 Etc/UTC expects 2:07 PM and New York 9:07 AM, five hours earlier. Second 0
        // is Dec 31, 1969 in New York, so the date moves with the zone too.
        EXPECT_EQ(LocaleDate::mediumDateShortTime(moment, "en_US", c.zone), c.english) << c.zone << " " << c.seconds;
        EXPECT_EQ(LocaleDate::mediumDateShortTime(moment, "de_DE", c.zone), c.german) << c.zone << " " << c.seconds;
    }
    // An empty zone is the local one.
    ScopedEnvironment zone("TZ", "EST5");
    // With no zone argument TZ decides: EST5 gives 09:07, as America/New_York does at that moment.
    EXPECT_EQ(LocaleDate::mediumDateShortTime(system_clock::time_point{seconds(1741183629)}, "de_DE"),
              "05.03.2025, 09:07");
}

TEST(LocaleDate, EmptyLocaleNameFollowsTheProcessEnvironment) {
    const sys_days day = 2025y / March / 5;
    {
        ScopedEnvironment german("LC_ALL", "de_DE.UTF-8");
        // With no locale argument the name comes from LC_ALL; the second block shows the text
        // follows LC_ALL when it changes.
        EXPECT_EQ(LocaleDate::mediumDate(day), "05.03.2025");
        EXPECT_EQ(LocaleDate::shortDate(day), "05.03.25");
    }
    {
        ScopedEnvironment english("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(LocaleDate::mediumDate(day), "Mar 5, 2025");
    }
}

TEST(LocaleDate, LocalDayFollowsTheTimeZone) {
    const struct {
        const char* zone;
        const char* moment;
        sys_days day;
    } cases[] = {
        {"UTC0", "2026-12-05T12:00:00Z", 2026y / December / 5},
        {"EST5", "2026-01-01T03:00:00Z", 2025y / December / 31}, // still the previous day five hours west
        {"JST-9", "2026-12-31T16:00:00Z", 2027y / January / 1},
    };
    for (const auto& c : cases) {
        ScopedEnvironment zone("TZ", c.zone);
        // value() is taken unchecked, so each literal must parse. JST-9 moves 16:00Z on Dec 31
        // into the next year.
        EXPECT_EQ(LocaleDate::localDay(ISODate::parse(c.moment).value()), c.day) << c.zone << " " << c.moment;
    }
}

} // namespace
}  // namespace locale_date_tests
} // namespace vantrel
