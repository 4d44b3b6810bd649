#pragma once

#include <optional>
#include <string_view>

namespace vantrel {

// The one rule that makes a cell a number: its trimmed text is consumed whole
// by C strtod in the C locale (sign, decimal point, exponent, hexadecimal and
// infinity forms; no decimal comma, separators or units). A value that parses
// as NaN ("nan", "-nan", "nan(1)") is not a number; infinities are.
// Independent of the process locale.
std::optional<double> parseNumber(std::string_view text);

// The same reading with NaN kept: text strtod consumes whole as not-a-number
// ("nan", "-NaN", "nan(1)") gives NaN rather than nothing. For the scale-item
// classifier, which counts such a cell as a (non-integral) number.
std::optional<double> parseNumberKeepingNaN(std::string_view text);

} // namespace vantrel
