#include "VantrelCore/prepare/DerivedValueFormatter.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <cmath>

namespace vantrel::DerivedValueFormatter {

std::string text(double value) {
    if (!std::isfinite(value)) return {};
    // Whole values of any size are written out digit by digit, never through
    // a 64-bit integer (which cannot hold 2^63 and beyond).
    if (value == std::round(value)) return value == 0 ? "0" : numtext::fixed(value, 0);
    std::string out = numtext::fixed(value, 4); // always holds a point: the value is not whole
    while (out.back() == '0') out.pop_back();   // the trailing run of zeros ("0+$")
    if (out.back() == '.') out.pop_back();      // then a final point ("\.$")
    return out;
}

} // namespace vantrel::DerivedValueFormatter
