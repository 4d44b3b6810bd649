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

// Whether a trimmed text is a number written with a decimal comma, as Excel
// and R's write.csv2 write numbers where the comma is the decimal mark: a
// sign at most, digits (in groups of three split by full stops, "1.234,5"),
// one comma, digits ("2,5", "-0,75", ",5"). No number by parseNumber: a
// decimal comma stays text, and such a cell is left out of every figure.
bool writtenWithDecimalComma(std::string_view text);

// Whether a cell is written as a number: a number by parseNumber, or one
// written with a decimal comma. What makes a column a column of numbers
// (DataVariable::mostlyNumbers) counts these.
bool writtenAsNumber(std::string_view text);

} // namespace vantrel
