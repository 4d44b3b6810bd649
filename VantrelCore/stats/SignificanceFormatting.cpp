#include "VantrelCore/stats/SignificanceFormatting.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <cmath>

namespace vantrel::SignificanceFormatting {

std::string pValueText(double p, bool includeStars) {
    // Strict bound here, inclusive bounds for the stars: 0.001 prints as "0.001***".
    std::string text;
    if (p < 0.001) {
        text = "< .001";
    } else if (std::isnan(p)) {
        text = "nan"; // any NaN, whatever its sign bit
    } else {
        text = numtext::fixed(p, 3);
    }
    if (includeStars) text += stars(p);
    return text;
}

std::string stars(double p) {
    if (!std::isfinite(p)) return {};
    if (p <= 0.001) return "***";
    if (p <= 0.01) return "**";
    if (p <= 0.05) return "*";
    return {};
}

} // namespace vantrel::SignificanceFormatting
