#pragma once

// Survey weights divided by a power of two, and sums that keep their digits.
// The power of two is exact, so a figure that depends on the weights'
// proportions only (a weighted mean, a coefficient and its design-based
// variance, a quantile) is the same as with the weights as given, while
// weights near the largest or the smallest double leave every sum, square
// and product of the scaled weights within range. Internal to the survey
// code.

#include <span>

namespace vantrel::survey {

// A running sum with Neumaier's compensation: within a few units of rounding
// of the exact sum whatever the number of terms. `sum` and `carry` together
// hold it more closely than their rounded total.
struct CompensatedSum {
    double sum = 0;
    double carry = 0;

    void add(double v);
    double value() const { return sum + carry; }
};

// The power of two 2^exponent that brings the largest finite positive weight
// to [1/4, 1). The exponent is even, so the square roots of the weights
// scale exactly too. The identity without such a weight.
struct WeightScale {
    int exponent = 0;

    static WeightScale of(std::span<const double> weights);
    // A weight (or a sum of weights) divided by the scale, and a sum of
    // scaled weights back in the caller's units (infinite only beyond the
    // range of a double).
    double scaled(double weight) const;
    double original(double scaledSum) const;
};

} // namespace vantrel::survey
