#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::numtext {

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

bool isWholeCell(double value) { return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15; }

std::string cellText(double value) {
    if (isWholeCell(value)) return integer(static_cast<std::int64_t>(value));
    return shortest(value);
}

std::string cellText(float value) {
    if (isWholeCell(value)) return integer(static_cast<std::int64_t>(value));
    return shortest(value);
}

std::string fixed(double value, int decimals) {
    // A double has at most 1074 decimals; past that "%.Nf" only adds zeros.
    decimals = std::clamp(decimals, 0, 1100);
    // Sign, up to 309 integer digits, the point and the decimals always fit.
    std::string buffer(static_cast<std::size_t>(decimals) + 320, '\0');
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

} // namespace vantrel::numtext
