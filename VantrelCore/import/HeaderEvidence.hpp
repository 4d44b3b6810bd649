#pragma once

// Whether a leading record names the columns of the records below it (a
// header) or is one of them (a row), told by the types of their fields as a
// CSV sniffer tells a header. One rule for the text import (a # line, a
// title, R's row names) and for the sheet roads (a row of one value above a
// sheet's first row of two values, on the XLSX and the Numbers road alike).

#include <string_view>
#include <vector>

namespace vantrel::HeaderEvidence {

// A record's fields, in order.
using Record = std::vector<std::string_view>;

// What a field holds, as far as telling a header from a row goes.
enum class FieldKind { missing, number, text };
FieldKind kindOf(std::string_view field);

// Whether a number is written as a whole number: digits, with a sign at most.
bool writtenWhole(std::string_view field);

// Whether a field holds a letter (a word's), where numbers, dates and times hold none.
bool holdsLetter(std::string_view field);

// How well the records below the first bear out reading it as their header:
// +1 when it names them by its text (text above a column of numbers, missing
// cells aside, or a word above dates or times; names beside a blank first
// field above a column of names each record below has, one its own: a
// header leaving the row names' column unnamed); else -1 when it is the
// first of a run counting up by one down its column (an id or row number,
// over at least two records below); else +1 when its numbers name them (a
// whole number above a column of fractions, years above rates; whole numbers
// counting up by one across it, years or item codes, where no record below
// counts up so); else -1 when it is shown to be a row like them by a number
// written with a fraction above a column of numbers (a header of numbers
// names years, codes or counts, which are whole); 0 when the types do not
// tell. A whole number above whole numbers does not tell: a year, a code or
// a count heads a column as often as it is one.
int of(const std::vector<Record>& records);

// On a sheet whose first row of two values or more (the first of `rows`, the
// rows below it after it) lies right below a row of one value
// (`oneValueRow`, laid out from the sheet's first column): whether that row
// of one value is the header. It is when the rows below show the first row
// of two values to be a row like them (a sheet whose header names only its
// first column), and when it is the header of a frame of one column written
// with its rows' names (pandas' to_excel, openxlsx's rowNames = TRUE): its
// first cell empty, the column's name beside it, over two columns whose
// first holds a writer's labels (RowNames::holdsLabels), in any order,
// where no word in the first row of two values names the column below it.
// Otherwise the row of one value is a title above the header.
bool oneValueRowIsHeader(const Record& oneValueRow, const std::vector<Record>& rows);

} // namespace vantrel::HeaderEvidence
