#include "VantrelCore/stats/StemAndLeaf.hpp"

#include "VantrelCore/support/NumberParsing.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace vantrel::StemAndLeaf {
namespace {

// |x| as its shortest round-trip digits d1 d2 ... dm and the decimal
// exponent of d1: |x| = d1.d2...dm x 10^exponent. Zero has no digits and an
// exponent below every other.
constexpr int kZeroExponent = -10000;

struct DecimalDigits {
    std::array<char, 17> digits{};
    int count = 0;
    int exponent = kZeroExponent;
    bool negative = false;

    // The digit in the 10^place position (0 beyond the digits).
    int digitAt(int place) const {
        const int index = exponent - place;
        return index >= 0 && index < count ? digits[static_cast<std::size_t>(index)] - '0' : 0;
    }

    // The 17 significant digits as an integer: |x| = mantissa17() x 10^(exponent - 16).
    std::int64_t mantissa17() const {
        std::int64_t value = 0;
        for (int i = 0; i < 17; ++i) value = value * 10 + (i < count ? digits[static_cast<std::size_t>(i)] - '0' : 0);
        return value;
    }
};

DecimalDigits decimalDigits(double x) {
    DecimalDigits result;
    result.negative = std::signbit(x);
    if (x == 0) return result;
    // Shortest round-trip scientific form: "2.3e+00", "5e-324", "1.7976931348623157e+308".
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), std::abs(x), std::chars_format::scientific).ptr;
    const char* p = text.data();
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.' && result.count < 17) result.digits[static_cast<std::size_t>(result.count++)] = *p;
    if (p != end) {
        ++p; // 'e'
        if (p != end && *p == '+') ++p;
        std::from_chars(p, end, result.exponent);
    }
    return result;
}

// Magnitude digits at places k and above, with the value's sign. Every
// value's exponent is at most k, so this is one digit at most.
std::int64_t stemOf(const DecimalDigits& d, int k) {
    std::int64_t magnitude = 0;
    for (int place = d.exponent; place >= k; --place) magnitude = magnitude * 10 + d.digitAt(place);
    return d.negative ? -magnitude : magnitude;
}

// The double nearest 10^exponent (0 below the subnormal range).
double powerOfTen(int exponent) {
    return parseNumber("1e" + std::to_string(exponent)).value_or(0.0);
}

} // namespace

std::optional<StemAndLeafPlot> plot(std::span<const double> values) {
    std::vector<DecimalDigits> digits;
    digits.reserve(values.size());
    double lo = 0;
    double hi = 0;
    std::size_t loIndex = 0;
    std::size_t hiIndex = 0;
    std::int64_t infinite = 0;
    for (double x : values) {
        if (std::isinf(x)) ++infinite;
        if (!std::isfinite(x)) continue;
        if (digits.empty() || x < lo) {
            lo = x;
            loIndex = digits.size();
        }
        if (digits.empty() || x > hi) {
            hi = x;
            hiIndex = digits.size();
        }
        digits.push_back(decimalDigits(x));
    }
    if (digits.size() < 2 || !(hi > lo)) return std::nullopt;
    const DecimalDigits& low = digits[loIndex];
    const DecimalDigits& high = digits[hiIndex];

    // Stem unit 10^k: k is the decimal exponent of the larger magnitude, one
    // higher when the range exceeds 16 units. Both magnitudes lie below
    // 10^(k + 1), so only values of opposite sign, both with exponent k, can
    // exceed it; their 17-digit mantissas compare exactly, free of the
    // overflow of hi - lo and the underflow of 10^k.
    int k = std::max(low.exponent, high.exponent);
    if (lo < 0 && hi > 0 && low.exponent == k && high.exponent == k &&
        low.mantissa17() + high.mantissa17() > 16 * std::int64_t{10'000'000'000'000'000})
        ++k;

    StemAndLeafPlot result;
    result.stemUnit = powerOfTen(k);
    result.leafUnit = powerOfTen(k - 1);
    if (!(result.leafUnit > 0)) return std::nullopt;
    result.n = static_cast<std::int64_t>(digits.size());
    result.infiniteLeftOut = infinite;

    const std::int64_t firstStem = stemOf(low, k);
    const std::int64_t lastStem = stemOf(high, k);
    // Leaf counts per row; rows are few (at most 19), leaves sorted by counting.
    std::vector<std::array<std::int64_t, 10>> counts(static_cast<std::size_t>(lastStem - firstStem + 1));
    for (const DecimalDigits& d : digits)
        ++counts[static_cast<std::size_t>(stemOf(d, k) - firstStem)][static_cast<std::size_t>(d.digitAt(k - 1))];
    result.rows.reserve(counts.size());
    for (std::size_t row = 0; row < counts.size(); ++row) {
        StemAndLeafRow out;
        out.stem = firstStem + static_cast<std::int64_t>(row);
        for (std::int64_t leaf = 0; leaf < 10; ++leaf)
            out.leaves.insert(out.leaves.end(), static_cast<std::size_t>(counts[row][static_cast<std::size_t>(leaf)]), leaf);
        result.rows.push_back(std::move(out));
    }
    return result;
}

std::optional<StemAndLeafPlot> plot(std::span<const std::optional<double>> values) {
    std::vector<double> present;
    present.reserve(values.size());
    for (const auto& value : values)
        if (value) present.push_back(*value);
    return plot(present);
}

} // namespace vantrel::StemAndLeaf
