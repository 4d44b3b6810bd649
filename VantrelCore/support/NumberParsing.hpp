#pragma once

#include "VantrelCore/support/Enumeration.hpp"

#include <cstddef>
#include <cstdint>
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

// The mark a file writes its decimals with, decided once per file from its
// cells (ColumnScan's decimalMarkOf). With the full stop, cells read by the
// number rule alone. With the comma, a full stop before one group of three
// digits ("1.200", "45.000") is a thousands mark, not a decimal point: such a
// cell is no number, where the rule alone would read 1.2. Either way a
// decimal comma stays text by the number rule: no mark makes "2,5" a number.
enum class DecimalMark { point, comma };

// How a cell is written as far as numbers go: what tells one decimal mark
// from the other, and a list of numbers from one number. A word is `text`.
enum class NumberWriting : std::uint8_t {
    text,               // no number whichever mark is read: "refused", "2,", "1.23,4"
    whole,              // a number by the rule with no decimal point: "3", "-12", "1e3", "Inf"
    pointDecimal,       // a number by the rule whose point no thousands mark could be: "2.5", "0.125", "1234.5"
    pointGroup,         // a full stop before one group of three digits: "1.200" (1.2, or 1,200 with the comma)
    pointGroups,        // full stops before several groups of three: "1.234.567"
    commaDecimal,       // a decimal comma no thousands mark could be: "2,5", ",5", "0,125", "1.234,5"
    commaGroup,         // a comma before one group of three digits: "45,000" (45,000, or 45 with the comma)
    commaGroups,        // commas before several groups of three: "1,234,567"
    commaGroupsDecimal, // thousands commas and a decimal point: "1,234.5"
    list,               // whole numbers listed with commas: "1,3,5", "1, 2" (a multi-select answer), never a number
};
inline constexpr std::size_t kNumberWritingCount = 10;

// How the text, trimmed, is written.
NumberWriting numberWriting(std::string_view text);
// The same in two halves, for a scan that has parsed the trimmed text
// already: how a number by the rule is written (whole, with a decimal point,
// with a full stop before three digits), and how a text that is none is.
NumberWriting writingOfNumber(std::string_view trimmed);
NumberWriting writingOfNonNumber(std::string_view trimmed);

// What a file of the mark makes of a cell written so.
enum class MarkReading : std::uint8_t {
    text,          // no number
    number,        // a number by the rule, read
    decimalComma,  // a number written with a decimal comma, which no figure reads
    thousandsMark, // a number written with thousands marks, which no figure reads
    list,          // a list of numbers
};
MarkReading markReading(NumberWriting writing, DecimalMark mark);
// Whether the mark writes its numbers so (its own decimal mark or its own
// thousands marks): "2,5" and "1.200" where the comma is the decimal mark,
// "45,000" where the full stop is. Not so: "2,5" where the full stop is.
bool writtenWithMark(NumberWriting writing, DecimalMark mark);

// The number rule in a file of the mark: parseNumber, except that where the
// comma is the decimal mark a full stop before one group of three digits is a
// thousands mark, so "1.200" is no number.
std::optional<double> parseNumber(std::string_view text, DecimalMark mark);

// Whether a cell is written as a number in a file of the mark: a number, or
// one written with a decimal comma or thousands marks, which stays text.
// What makes a column a column of numbers (DataVariable::mostlyNumbers)
// counts these, in a column that holds no list of numbers.
bool writtenAsNumber(std::string_view text, DecimalMark mark = DecimalMark::point);

} // namespace vantrel

template <> struct vantrel::EnumTable<vantrel::DecimalMark> {
    static constexpr EnumCase<DecimalMark> cases[] = {
        {DecimalMark::point, "point", "full stop"},
        {DecimalMark::comma, "comma", "comma"},
    };
};
