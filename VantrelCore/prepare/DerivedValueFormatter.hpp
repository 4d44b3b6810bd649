#pragma once

// The one rule by which a derived number becomes cell text.

#include <string>

namespace vantrel::DerivedValueFormatter {

// Empty for infinities and NaN. An integral value as a whole number with all
// its digits ("3", "-12", "100000000000000000000"; negative zero "0"); any
// other value with four decimals, then trailing zeros and a final point
// removed ("0.1235", "2.5", "1" for 1.00004, "-0" for -0.00001). Locale-free.
std::string text(double value);

} // namespace vantrel::DerivedValueFormatter
