#pragma once

// Dates as ISO 8601 internet date-time text (RFC 3339), the one form every
// file of the system uses. Locale-free.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::ISODate {

// "2026-12-12T14:53:34Z": UTC, whole seconds, "Z". For the current time pass
// std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).
std::string text(std::chrono::sys_seconds time);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a numeric offset ("+02:00",
// converted to UTC). Absent for anything else, including fractional seconds,
// a missing time zone, impossible dates and times, and moments outside the
// years 0000 to 9999 in UTC (which text() could not write back in this form).
std::optional<std::chrono::sys_seconds> parse(std::string_view text);

} // namespace vantrel::ISODate
