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

bool writtenWithDecimalComma(std::string_view text) {
    std::string_view t = text::trimmedView(text);
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    // Words, the most cells this is asked about, are told at their first character.
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9') || t.front() == ',')) return false;
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos || comma + 1 == t.size()) return false;
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(t.substr(comma + 1))) return false;
    // The whole part: digits, or groups of three after a first group of one to three, split by full stops.
    const std::string_view whole = t.substr(0, comma);
    if (digits(whole)) return true;
    const std::size_t first = whole.find('.');
    if (first == 0 || first > 3 || !digits(whole.substr(0, first))) return false;
    for (std::size_t at = first; at < whole.size(); at += 4)
        if (whole[at] != '.' || at + 4 > whole.size() || !digits(whole.substr(at + 1, 3))) return false;
    return true;
}

bool writtenAsNumber(std::string_view text) { return parseNumber(text).has_value() || writtenWithDecimalComma(text); }

} // namespace vantrel
