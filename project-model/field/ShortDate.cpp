/*
 * Formats a time point as its local calendar day in "M/d/yy", building the digits itself so the
 * process locale never changes the text.
 */
#include "project-model/field/ShortDate.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <ctime>

namespace orra {

std::string shortDateText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) return {};
    // The double modulo keeps this in 0..99 even for negative years; 2026 gives 26, then padded to
    // "26".
    const int yearOfCentury = ((local.tm_year + 1900) % 100 + 100) % 100;
    std::string text = vantrel::numtext::integer(local.tm_mon + 1) + "/" + vantrel::numtext::integer(local.tm_mday) + "/";
    if (yearOfCentury < 10) text += '0';
    text += vantrel::numtext::integer(yearOfCentury);
    return text;
}

} // namespace orra
