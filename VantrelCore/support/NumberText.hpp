#pragma once

// Locale-free number text, always through std::to_chars.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::numtext {

// Shortest text that reads back to the same double ("0.1", "1e+300").
std::string shortest(double value);
// Shortest text that reads back to the same float: a float 0.1 is "0.1", not
// the digits of its widened double.
std::string shortest(float value);

// A number read from a data file as a table cell's text: a whole number of
// magnitude below 10^15 without a point ("3", "-12"), anything else in its
// shortest form, so every digit of the stored value is kept.
std::string cellText(double value);
std::string cellText(float value);
// True when cellText writes the value as a whole number.
bool isWholeCell(double value);
// Fixed notation with the given number of decimals (clamped to 0...1100), as C
// "%.Nf" writes it: exact decimal rounding of the binary value (2.675 -> "2.67").
std::string fixed(double value, int decimals);
std::string integer(std::int64_t value);
// A count and its noun, singular for exactly one: "1 case", "0 cases", "12 cases".
std::string count(std::int64_t value, std::string_view singular, std::string_view plural);

// A whole value as a whole number ("5", "-2"), anything else with two
// decimals ("2.50"). Non-finite and out-of-range values take the two-decimal form.
std::string cleanText(double value);

// The value a decimal literal names, in one form for every way of writing
// it: "3.50", "+35e-1" and "3.5" all give "35e-1", "0" and "-0.0" give "0".
// Absent for anything but a decimal literal (sign, digits with an optional
// fraction, optional exponent). Two literals name the same number exactly
// when their values are equal.
std::optional<std::string> decimalValue(std::string_view literal);

} // namespace vantrel::numtext
