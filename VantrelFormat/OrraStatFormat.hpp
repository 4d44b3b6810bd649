#pragma once

// Statistics as text on every screen and in the report: fixed-point numbers
// with a set count of decimals and the engine's p-value text. Built on
// std::to_chars, so the text never follows the process locale.

#include <optional>
#include <string>

namespace orra::OrraStatFormat {

// "—" for an absent or non-finite value; otherwise C's "%.<decimals>f" text
// (ties to even on the exact binary value, "-0.00" for negative zero).
std::string number(std::optional<double> value, int decimals);

// "< .001" below .001, else three decimals, then the significance stars;
// "—" for a non-finite p.
std::string pValue(double p);

} // namespace orra::OrraStatFormat
