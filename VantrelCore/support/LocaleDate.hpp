#pragma once

// Calendar days as a locale's display text, through ICU: the short date style
// ("3/5/25" in US English, "05.03.25" in German) and the medium one
// ("Mar 5, 2025", "05.03.2025"); and moments as the medium date with the short
// time ("Mar 5, 2025, 2:07 PM", "05.03.2025, 14:07").

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::LocaleDate {

// The day in the medium date style of the locale (an ICU/POSIX locale name
// such as "en_US" or "de_DE.UTF-8"); an empty name means the process's locale
// (LC_ALL, then LC_TIME, then LANG; ICU's default when none is set).
std::string mediumDate(std::chrono::sys_days day, std::string_view localeName = {});
std::string shortDate(std::chrono::sys_days day, std::string_view localeName = {});

// The moment in the medium date and short time styles of the locale (empty:
// the process's), in the time zone named by an ICU zone id ("Etc/UTC",
// "Europe/Berlin"; empty: the local zone).
std::string mediumDateShortTime(std::chrono::system_clock::time_point time, std::string_view localeName = {},
                                std::string_view timeZone = {});

// The calendar day a text names: the whole text (trimmed) in the medium or the
// short date style of the locale (empty: the process's), or as "yyyy-mm-dd".
// Absent when it names no day in any of these forms.
std::optional<std::chrono::sys_days> parseDay(std::string_view text, std::string_view localeName = {});

// The first moment of the calendar day in the local time zone.
std::chrono::sys_seconds startOfLocalDay(std::chrono::sys_days day);

// The calendar day of a moment in the local time zone.
std::chrono::sys_days localDay(std::chrono::system_clock::time_point time);

// Today in the local time zone.
std::chrono::sys_days today();

} // namespace vantrel::LocaleDate
