#include "VantrelCore/support/NumberParsing.hpp"

#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace vantrel {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Plain decimals ("3", "-12", "50.25") with at most 15 significant digits and
// at most 22 decimals: the digits form an integer below 2^53 and the power of
// ten is exact, so one division is correctly rounded — the very value strtod
// returns. Most survey cells take this path; anything else goes to strtod.
std::optional<double> plainDecimal(std::string_view t) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    std::uint64_t digits = 0;
    int significant = 0, decimals = 0, digitCount = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        ++digitCount;
        if (point) ++decimals;
        if (digits != 0 || c != '0') ++significant;
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (significant > 15 || decimals > 22) return std::nullopt;
    }
    if (digitCount == 0) return std::nullopt;
    double value = static_cast<double>(digits) / kPowersOfTen[decimals];
    return negative ? -value : value;
}

// The whole trimmed text read by strtod in the C locale; NaN included.
std::optional<double> readWholeText(std::string_view text) {
    std::string_view t = text::trimmedView(text);
    if (t.empty()) return std::nullopt;
    // Every text strtod accepts starts with a sign, a digit, a point or the
    // first letter of "inf"/"nan"; most words are refused here without a copy.
    switch (t.front()) {
    case '+': case '-': case '.': case 'i': case 'I': case 'n': case 'N':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        break;
    default:
        return std::nullopt;
    }
    if (auto value = plainDecimal(t)) return value;
    // strtod needs a terminated string; cells are short, so use the stack when we can.
    char stackBuffer[64];
    std::string heapBuffer;
    const char* begin;
    if (t.size() < sizeof stackBuffer) {
        std::memcpy(stackBuffer, t.data(), t.size());
        stackBuffer[t.size()] = '\0';
        begin = stackBuffer;
    } else {
        heapBuffer.assign(t);
        begin = heapBuffer.c_str();
    }
    char* end = nullptr;
    double value = strtod_l(begin, &end, cLocale());
    if (end != begin + t.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseNumber(std::string_view text) {
    std::optional<double> value = readWholeText(text);
    if (value && std::isnan(*value)) return std::nullopt;
    return value;
}

std::optional<double> parseNumberKeepingNaN(std::string_view text) { return readWholeText(text); }

namespace {

bool allDigits(std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the text is a thousands-marked whole number: a first group of one
// to three digits (no leading zero) and `groups` (at least `fewest`, at most
// `most`) groups of three, each after `mark`.
bool groupedBy(std::string_view t, char mark, std::size_t fewest, std::size_t most) {
    const std::size_t first = t.find(mark);
    if (first == std::string_view::npos || first == 0 || first > 3 || t.front() == '0' || !allDigits(t.substr(0, first)))
        return false;
    std::size_t groups = 0;
    for (std::size_t at = first; at < t.size(); at += 4, ++groups)
        if (t[at] != mark || at + 4 > t.size() || !allDigits(t.substr(at + 1, 3))) return false;
    return groups >= fewest && groups <= most;
}

constexpr std::size_t kAny = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whole numbers listed with commas, one at least with a blank beside its
// comma or two commas at least: "1,3,5", "1, 2". Thousands groups such as
// "1,234,567" pass too; the caller tells them apart.
bool isListOfNumbers(std::string_view t) {
    std::size_t items = 0;
    bool blanks = false;
    for (std::size_t start = 0; start <= t.size();) {
        std::size_t end = t.find(',', start);
        if (end == std::string_view::npos) end = t.size();
        std::string_view item = t.substr(start, end - start);
        while (!item.empty() && isBlank(item.front())) item.remove_prefix(1), blanks = true;
        while (!item.empty() && isBlank(item.back())) item.remove_suffix(1), blanks = true;
        if (item.empty() || !allDigits(item)) return false;
        ++items;
        start = end + 1;
    }
    return items >= 2 && (blanks || items >= 3);
}

// A full stop before one group of three digits, a sign allowed: "1.200", "-45.000".
bool isPointGroup(std::string_view t) {
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    return groupedBy(t, '.', 1, 1);
}

} // namespace

NumberWriting writingOfNonNumber(std::string_view t) {
    const bool sign = !t.empty() && (t.front() == '-' || t.front() == '+');
    if (sign) t.remove_prefix(1);
    // Words, the most cells this is asked about, are told at their first character.
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9') || t.front() == ',')) return NumberWriting::text;
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos) return groupedBy(t, '.', 2, kAny) ? NumberWriting::pointGroups : NumberWriting::text;
    if (!sign && isListOfNumbers(t)) return groupedBy(t, ',', 2, kAny) ? NumberWriting::commaGroups : NumberWriting::list;
    if (const std::size_t point = t.find('.'); point != std::string_view::npos && point > comma) {
        // "1,234.5": the part before the point in groups of three, digits after it.
        return groupedBy(t.substr(0, point), ',', 1, kAny) && point + 1 < t.size() && allDigits(t.substr(point + 1))
                   ? NumberWriting::commaGroupsDecimal
                   : NumberWriting::text;
    }
    // One comma, digits after it; before it digits, or groups of three split by full stops.
    const std::string_view whole = t.substr(0, comma), fraction = t.substr(comma + 1);
    if (fraction.empty() || !allDigits(fraction)) return NumberWriting::text;
    if (allDigits(whole)) return groupedBy(t, ',', 1, 1) ? NumberWriting::commaGroup : NumberWriting::commaDecimal;
    return groupedBy(whole, '.', 1, kAny) ? NumberWriting::commaDecimal : NumberWriting::text;
}

NumberWriting writingOfNumber(std::string_view t) {
    if (t.find('.') == std::string_view::npos) return NumberWriting::whole;
    return isPointGroup(t) ? NumberWriting::pointGroup : NumberWriting::pointDecimal;
}

NumberWriting numberWriting(std::string_view text) {
    const std::string_view t = text::trimmedView(text);
    return parseNumber(t) ? writingOfNumber(t) : writingOfNonNumber(t);
}

MarkReading markReading(NumberWriting writing, DecimalMark mark) {
    const bool comma = mark == DecimalMark::comma;
    switch (writing) {
    case NumberWriting::text: return MarkReading::text;
    case NumberWriting::whole:
    case NumberWriting::pointDecimal: return MarkReading::number;
    case NumberWriting::pointGroup: return comma ? MarkReading::thousandsMark : MarkReading::number;
    case NumberWriting::pointGroups: return MarkReading::thousandsMark;
    case NumberWriting::commaDecimal: return MarkReading::decimalComma;
    case NumberWriting::commaGroup: return comma ? MarkReading::decimalComma : MarkReading::thousandsMark;
    case NumberWriting::commaGroups: return comma ? MarkReading::list : MarkReading::thousandsMark;
    case NumberWriting::commaGroupsDecimal: return MarkReading::thousandsMark;
    case NumberWriting::list: return MarkReading::list;
    }
    return MarkReading::text;
}

bool writtenWithMark(NumberWriting writing, DecimalMark mark) {
    switch (writing) {
    case NumberWriting::pointGroup:
    case NumberWriting::pointGroups:
    case NumberWriting::commaDecimal: return mark == DecimalMark::comma;
    case NumberWriting::commaGroup: return true;
    case NumberWriting::commaGroups:
    case NumberWriting::commaGroupsDecimal: return mark == DecimalMark::point;
    default: return false;
    }
}

std::optional<double> parseNumber(std::string_view text, DecimalMark mark) {
    std::optional<double> value = parseNumber(text);
    if (value && mark == DecimalMark::comma && isPointGroup(text::trimmedView(text))) return std::nullopt;
    return value;
}

bool writtenAsNumber(std::string_view text, DecimalMark mark) {
    switch (markReading(numberWriting(text), mark)) {
    case MarkReading::number:
    case MarkReading::decimalComma:
    case MarkReading::thousandsMark: return true;
    default: return false;
    }
}

} // namespace vantrel
