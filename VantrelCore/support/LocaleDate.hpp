#pragma once

// Calendar days as a locale's display text, through ICU: the short date style
// ("3/5/25" in US English, "05.03.25" in German) and the medium one
// ("Mar 5, 2025", "05.03.2025").

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel::LocaleDate {

// The day in the medium date style of the locale (an ICU/POSIX locale name
// such as "en_US" or "de_DE.UTF-8"); an empty name means the process's locale
// (LC_ALL, then LC_TIME, then LANG; ICU's default when none is set).
std::string mediumDate(std::chrono::sys_days day, std::string_view localeName = {});
std::string shortDate(std::chrono::sys_days day, std::string_view localeName = {});

// The calendar day of a moment in the local time zone.
std::chrono::sys_days localDay(std::chrono::system_clock::time_point time);

// Today in the local time zone.
std::chrono::sys_days today();

} // namespace vantrel::LocaleDate
