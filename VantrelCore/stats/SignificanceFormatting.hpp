#pragma once

// Display text of p-values in the one house style: "< .001" below .001,
// otherwise three decimals with a leading zero ("0.042"), optionally followed
// directly by significance stars. Locale-independent.

#include <string>

namespace vantrel::SignificanceFormatting {

// "< .001" when p < 0.001, else p with three decimals ("0.050", "1.000", "nan",
// "inf"); with includeStars the stars of stars(p) follow without a space.
std::string pValueText(double p, bool includeStars = false);

// "***" for p <= .001, "**" for p <= .01, "*" for p <= .05, else empty (also
// for a p that is infinite or NaN).
std::string stars(double p);

} // namespace vantrel::SignificanceFormatting
