#pragma once

// The rows of a stem-and-leaf display of one numeric column: a power-of-ten
// stem unit, each value split into a signed stem and a one-digit leaf, one
// row per stem from the lowest to the highest, empty stems included. Drawing
// is the caller's business.
//
// Stems and leaves are the decimal digits of each value's shortest
// round-trip text, so 2.3 with a leaf unit of 0.1 has the leaf 3 (its binary
// quotient 22.999999999999996 would give 2).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct StemAndLeafRow {
    std::int64_t stem = 0;              // carries the sign
    std::vector<std::int64_t> leaves;   // digits 0 ... 9 of the magnitude, ascending

    bool operator==(const StemAndLeafRow&) const = default;
};

struct StemAndLeafPlot {
    std::vector<StemAndLeafRow> rows; // stems ascending and consecutive
    double stemUnit = 0;              // a power of ten
    double leafUnit = 0;              // stemUnit / 10
    std::int64_t n = 0;               // values plotted
    std::int64_t infiniteLeftOut = 0; // ±∞ values, which have no stem

    bool operator==(const StemAndLeafPlot&) const = default;
};

namespace StemAndLeaf {

// Infinite and not-a-number values are dropped; the infinite ones are
// counted in `infiniteLeftOut`. No result for fewer than two
// finite values, no spread, or values so small (below about 1e-322) that the
// leaf unit is no longer a positive double.
std::optional<StemAndLeafPlot> plot(std::span<const double> values);
// Missing entries dropped first.
std::optional<StemAndLeafPlot> plot(std::span<const std::optional<double>> values);

} // namespace StemAndLeaf

} // namespace vantrel
