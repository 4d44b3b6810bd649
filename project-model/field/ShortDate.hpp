#pragma once

// The short, date-only form in which a new field case is dated. For now the
// fixed United States English form "M/d/yy" ("12/5/26") of the calendar day in
// the system's local time zone, independent of the process locale.

#include <chrono>
#include <string>

namespace orra {

std::string shortDateText(std::chrono::system_clock::time_point time);

} // namespace orra
