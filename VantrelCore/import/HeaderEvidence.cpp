#include "VantrelCore/import/HeaderEvidence.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/import/RowNames.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vantrel::HeaderEvidence {

FieldKind kindOf(std::string_view field) {
    if (MissingValue::isMissing(field)) return FieldKind::missing;
    return parseNumber(field) ? FieldKind::number : FieldKind::text;
}

bool writtenWhole(std::string_view field) {
    field = text::trimmedView(field);
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// The value of a field written as a whole number of at most 18 digits.
std::optional<std::int64_t> wholeValue(std::string_view field) {
    if (kindOf(field) != FieldKind::number || !writtenWhole(field)) return std::nullopt;
    field = text::trimmedView(field);
    const bool negative = field.front() == '-';
    if (field.front() == '-' || field.front() == '+') field.remove_prefix(1);
    if (field.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : field) value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// Whether the record's numbers are whole, two or more, each one more than the
// one before it: years or item codes across a header (2019, 2020, 2021).
bool countsUpAcross(const Record& record) {
    std::optional<std::int64_t> last;
    int numbers = 0;
    for (std::string_view field : record) {
        if (kindOf(field) != FieldKind::number) continue;
        const std::optional<std::int64_t> value = wholeValue(field);
        if (!value || (last && *value != *last + 1)) return false;
        last = value;
        ++numbers;
    }
    return numbers >= 2;
}

// Whether, in some column, the first record holds a whole number n and the
// records below it n + 1, n + 2, … in order, two of them at least: an id or
// row number, whose first value is a row's.
bool startsRunDown(const std::vector<Record>& records) {
    if (records.size() < 3) return false;
    for (std::size_t c = 0; c < records.front().size(); ++c) {
        std::optional<std::int64_t> next = wholeValue(records.front()[c]);
        bool run = next.has_value();
        for (auto row = records.begin() + 1; run && row != records.end(); ++row) {
            const std::optional<std::int64_t> value = c < row->size() ? wholeValue((*row)[c]) : std::nullopt;
            run = value && *value == *next + 1;
            next = value;
        }
        if (run) return true;
    }
    return false;
}

// Whether the first record leaves its first field blank above a column of
// names every record below has, each its own, with names of its own beside
// it (text, or whole numbers such as years): the header of a table with row
// names, which leaves their column unnamed (R's write.csv, pandas' to_csv).
bool namesRowsUnnamed(const std::vector<Record>& records) {
    const Record& first = records.front();
    const auto name = [](std::string_view f) {
        const FieldKind kind = kindOf(f);
        return kind == FieldKind::text || (kind == FieldKind::number && writtenWhole(f));
    };
    if (first.size() < 2 || kindOf(first[0]) != FieldKind::missing || !std::all_of(first.begin() + 1, first.end(), name))
        return false;
    std::vector<std::string_view> names;
    for (auto row = records.begin() + 1; row != records.end(); ++row) {
        if (row->empty() || kindOf((*row)[0]) == FieldKind::missing) return false;
        names.push_back(text::trimmedView((*row)[0]));
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

} // namespace

bool holdsLetter(std::string_view field) {
    return std::any_of(field.begin(), field.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

int of(const std::vector<Record>& records) {
    if (records.size() < 2) return 0;
    const Record& first = records.front();
    // Per column: whether the records below hold nothing but numbers there,
    // any, whether every one of them is written with a fraction, and whether
    // none of the values there holds a letter (numbers, dates, times).
    std::vector<char> onlyNumbers(first.size(), 1), anyNumber(first.size(), 0), fractions(first.size(), 1);
    std::vector<char> noLetters(first.size(), 1), anyValue(first.size(), 0);
    for (auto row = records.begin() + 1; row != records.end(); ++row) {
        for (std::size_t column = 0; column < row->size() && column < first.size(); ++column) {
            const std::string_view field = (*row)[column];
            const FieldKind kind = kindOf(field);
            if (kind == FieldKind::text) onlyNumbers[column] = 0;
            if (kind == FieldKind::number) {
                anyNumber[column] = 1;
                if (writtenWhole(field)) fractions[column] = 0;
            }
            if (kind != FieldKind::missing) {
                anyValue[column] = 1;
                if (kind == FieldKind::text && holdsLetter(field)) noLetters[column] = 0;
            }
        }
    }
    bool wholeAboveFractions = false, fractionAboveNumbers = false;
    for (std::size_t c = 0; c < first.size(); ++c) {
        const FieldKind kind = kindOf(first[c]);
        // A word above dates or times, which hold none.
        if (kind == FieldKind::text && holdsLetter(first[c]) && noLetters[c] && anyValue[c]) return 1;
        if (!onlyNumbers[c] || !anyNumber[c]) continue;
        if (kind == FieldKind::text) return 1;
        if (kind == FieldKind::number && fractions[c] && writtenWhole(first[c])) wholeAboveFractions = true;
        if (kind == FieldKind::number && !writtenWhole(first[c])) fractionAboveNumbers = true;
    }
    if (namesRowsUnnamed(records)) return 1;
    // The first of an id's run is a row, whatever its other numbers do.
    if (startsRunDown(records)) return -1;
    if (wholeAboveFractions ||
        (countsUpAcross(first) && std::none_of(records.begin() + 1, records.end(), countsUpAcross)))
        return 1;
    return fractionAboveNumbers ? -1 : 0;
}

namespace {

// The header "", name of a frame of one column written with its rows' names,
// above rows whose first fields are the rows' labels: a word heading the
// second column above numbers alone would name them (a title above a header).
bool namesOneColumnBesideRowNames(const Record& oneValueRow, const std::vector<Record>& rows) {
    // Its one value second, past an empty first field (a sheet may lay out empty cells after it).
    if (oneValueRow.size() < 2 || kindOf(oneValueRow[0]) != FieldKind::missing ||
        kindOf(oneValueRow[1]) == FieldKind::missing || rows.empty())
        return false;
    std::vector<std::string_view> labels;
    bool numbersBelow = false, onlyNumbersBelow = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty() || rows[r].size() > 2) return false;
        labels.push_back(rows[r][0]);
        if (r == 0 || rows[r].size() < 2) continue;
        const FieldKind kind = kindOf(rows[r][1]);
        numbersBelow = numbersBelow || kind == FieldKind::number;
        onlyNumbersBelow = onlyNumbersBelow && kind != FieldKind::text;
    }
    const Record& first = rows.front();
    if (first.size() == 2 && kindOf(first[1]) == FieldKind::text && holdsLetter(first[1]) && numbersBelow &&
        onlyNumbersBelow)
        return false;
    return RowNames::holdsLabels(labels);
}

} // namespace

bool oneValueRowIsHeader(const Record& oneValueRow, const std::vector<Record>& rows) {
    return of(rows) < 0 || namesOneColumnBesideRowNames(oneValueRow, rows);
}

} // namespace vantrel::HeaderEvidence
