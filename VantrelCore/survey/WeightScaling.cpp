#include "VantrelCore/survey/WeightScaling.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::survey {

void CompensatedSum::add(double v) {
    const double t = sum + v;
    carry += std::abs(sum) >= std::abs(v) ? (sum - t) + v : (v - t) + sum;
    sum = t;
}

WeightScale WeightScale::of(std::span<const double> weights) {
    double largest = 0;
    for (const double w : weights)
        if (std::isfinite(w)) largest = std::max(largest, w);
    WeightScale scale;
    if (!(largest > 0)) return scale;
    std::frexp(largest, &scale.exponent);
    if (scale.exponent % 2 != 0) ++scale.exponent;
    return scale;
}

double WeightScale::scaled(double weight) const { return std::ldexp(weight, -exponent); }

double WeightScale::original(double scaledSum) const { return std::ldexp(scaledSum, exponent); }

} // namespace vantrel::survey
