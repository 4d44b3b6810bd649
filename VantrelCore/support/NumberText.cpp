/*
 * Writes numbers as locale-free text through std::to_chars, and turns decimal literals into one
 * form per value. cellText and cleanText choose between a whole-number form, made by integer, and
 * a shortest or two-decimal form. decimalValue first checks the text with isDecimalLiteral. Only
 * then does it index the text without bounds checks, gathering the digits and an exponent, then
 * moving leading and trailing zeros out.
 */
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace vantrel::numtext {

namespace {

// A decimal floating-point literal: sign, digits with an optional fraction,
// optional exponent (hexadecimal forms and the words are not).
bool isDecimalLiteral(std::string_view v) {
    std::size_t i = 0;
    // Advances the shared index i past a run of digits and returns how many it took.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        return i - start;
    };
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < v.size() && v[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point count, so ".5" and "5." pass, while "", "+" and "." fail.
    if (mantissa == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Any character left over fails the whole text, as in "1.5x" or "1e5 ".
    return i == v.size();
}

} // namespace

std::string shortest(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string shortest(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The bound keeps the later cast to int64 in range and exact; 1e15 itself fails and goes to
// shortest as "1e+15".
bool isWholeCell(double value) { return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15; }

std::string cellText(double value) {
    if (isWholeCell(value)) return integer(static_cast<std::int64_t>(value));
    return shortest(value);
}

std::string cellText(float value) {
    // The float is widened to double for the test; every float value is exactly representable as a
    // double, so the test is unchanged.
    if (isWholeCell(value)) return integer(static_cast<std::int64_t>(value));
    return shortest(value);
}

std::string fixed(double value, int decimals) {
    // A double has at most 1074 decimals; past that "%.Nf" only adds zeros.
    decimals = std::clamp(decimals, 0, 1100);
    // Sign, up to 309 integer digits, the point and the decimals always fit.
    std::string buffer(static_cast<std::size_t>(decimals) + 320, '\0');
    // The buffer is sized from decimals, so result.ec is not checked.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

std::string integer(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string count(std::int64_t value, std::string_view singular, std::string_view plural) {
    std::string text = integer(value);
    text += ' ';
    text += value == 1 ? singular : plural;
    return text;
}

std::string cleanText(double value) {
    // Whole values in the signed 64-bit range [-2^63, 2^63) print without decimals.
    if (std::isfinite(value) && value == std::round(value) && value >= -0x1p63 && value < 0x1p63)
        return integer(static_cast<std::int64_t>(value));
    return fixed(value, 2);
}

std::optional<std::string> decimalValue(std::string_view literal) {
    if (!isDecimalLiteral(literal)) return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    bool negative = false;
    // isDecimalLiteral needs at least one digit, so literal is non-empty and literal[0] is in
    // range.
    if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
    std::string digits;
    std::int64_t exponent = 0;
    for (; i < literal.size() && isDigit(literal[i]); ++i) digits.push_back(literal[i]);
    if (i < literal.size() && literal[i] == '.')
        for (++i; i < literal.size() && isDigit(literal[i]); ++i, --exponent) digits.push_back(literal[i]);
    if (i < literal.size()) { // the exponent; held near 10^12, far beyond any double's
        bool below = false;
        // The first ++i skips the 'e'; at least one digit is known to follow the optional sign.
        if (literal[++i] == '+' || literal[i] == '-') below = literal[i++] == '-';
        std::int64_t written = 0;
        for (; i < literal.size(); ++i)
            if (written < 1'000'000'000'000) written = written * 10 + (literal[i] - '0');
        exponent += below ? -written : written;
    }
    // Clamping npos to size empties an all-zero string, so "-0.0" returns "0" and its sign is
    // lost.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) return "0";
    // Trailing zeros move into the exponent: "350" with -2 becomes "35" with -1, giving "35e-1". A
    // nonzero digit remains, so the loop stops.
    for (; digits.back() == '0'; ++exponent) digits.pop_back();
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

} // namespace vantrel::numtext
