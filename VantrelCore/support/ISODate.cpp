/*
 * Converts between UTC seconds since 1970 and RFC 3339 text. text() splits the seconds into a day
 * count and a second of the day, turns the days into a civil date with civilFromDays and writes
 * zero-padded fields. parse() checks the fixed separator positions and field ranges, builds local
 * seconds with daysFromCivil, subtracts the offset and keeps only moments from year 0000 to 9999
 * in UTC.
 */
#include "VantrelCore/support/ISODate.hpp"

#include <charconv>
#include <cstdint>

namespace vantrel::ISODate {
namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm),
// in 64-bit arithmetic so that no input can overflow.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so January and February belong to the previous year and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // Floor division for negative years: y = -1 gives -400 / 400 = -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: March 1 gives 0, and January 1 gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    // doe lies in 0 to 146096 whatever the sign of z, so the unsigned arithmetic below cannot
    // wrap.
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // A January or February date moves back into the calendar year that follows its March-based
    // year.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeapYear(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, or the table is read out of bounds.
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

void appendPadded(std::string& out, std::int64_t value, int width) {
    // The sign goes before the padding, so width counts digits only: -5 at width 4 writes "-0005".
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (auto n = result.ptr - buffer; n < width; ++n) out.push_back('0');
    out.append(buffer, result.ptr);
}

// The number written by `count` ASCII digits at s[at], or -1.
int digits(std::string_view s, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // The caller must keep at + count within s; parse checks the length first.
        if (s[i] < '0' || s[i] > '9') return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

} // namespace

std::string text(std::chrono::sys_seconds time) {
    const std::int64_t seconds = time.time_since_epoch().count();
    // Floor division, so times before 1970 fall on the right day (written so
    // that no int64 value can overflow).
    std::int64_t days = seconds / secondsPerDay;
    std::int64_t secondOfDay = seconds % secondsPerDay;
    // For seconds = -1 this gives day -1 and second 86399, that is 1969-12-31T23:59:59Z.
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    const Civil date = civilFromDays(days);
    std::string out;
    out.reserve(20);
    appendPadded(out, date.year, 4);
    out.push_back('-');
    appendPadded(out, date.month, 2);
    out.push_back('-');
    appendPadded(out, date.day, 2);
    out.push_back('T');
    appendPadded(out, secondOfDay / 3600, 2);
    out.push_back(':');
    appendPadded(out, secondOfDay / 60 % 60, 2);
    out.push_back(':');
    appendPadded(out, secondOfDay % 60, 2);
    out.push_back('Z');
    return out;
}

std::optional<std::chrono::sys_seconds> parse(std::string_view s) {
    // 2026-12-12T14:53:34Z (20 characters) or 2026-12-12T14:53:34+02:00 (25).
    if (s.size() != 20 && s.size() != 25) return std::nullopt;
    // These indexes are in range, since the size is 20 or 25.
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
    // 2023-02-29 is refused and 2024-02-29 is accepted.
    if (day > static_cast<int>(daysInMonth(year, static_cast<unsigned>(month)))) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;

    std::int64_t offsetSeconds = 0;
    if (s.size() == 20) {
        if (s[19] != 'Z') return std::nullopt;
    } else {
        if ((s[19] != '+' && s[19] != '-') || s[22] != ':') return std::nullopt;
        const int offsetHours = digits(s, 20, 2), offsetMinutes = digits(s, 23, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) return std::nullopt;
        // The sign applies to the whole offset: "-05:30" gives -19800.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (s[19] == '-' ? -1 : 1);
    }

    const std::int64_t local = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                                   secondsPerDay +
                               hour * 3600 + minute * 60 + second;
    // 14:53:34+02:00 becomes 12:53:34 UTC.
    const std::int64_t utc = local - offsetSeconds;
    static const std::int64_t earliest = daysFromCivil(0, 1, 1) * secondsPerDay;
    static const std::int64_t end = daysFromCivil(10000, 1, 1) * secondsPerDay;
    // The check is made in UTC, so a time written as 0000-01-01 with a positive offset is refused.
    if (utc < earliest || utc >= end) return std::nullopt;
    return std::chrono::sys_seconds(std::chrono::seconds(utc));
}

} // namespace vantrel::ISODate
