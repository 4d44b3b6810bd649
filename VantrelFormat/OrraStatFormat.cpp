/*
 * Turns optional doubles into fixed-point text and p-values into the engine's significance text,
 * with an em dash for absent or non-finite input.
 */
#include "VantrelFormat/OrraStatFormat.hpp"

#include "VantrelCore/stats/SignificanceFormatting.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <cmath>

namespace orra::OrraStatFormat {

std::string number(std::optional<double> value, int decimals) {
    if (!value || !std::isfinite(*value)) return "\u2014";
    return vantrel::numtext::fixed(*value, decimals);
}

std::string pValue(double p) {
    // Goes through number so the dash matches its text.
    if (!std::isfinite(p)) return number(std::nullopt, 3);
    return vantrel::SignificanceFormatting::pValueText(p, true);
}

} // namespace orra::OrraStatFormat
