#pragma once

// Rounding to a number of decimals: multiply, round to the nearest whole
// number with halves away from zero, divide.

#include <cmath>

namespace pellix {

inline double roundedTo2(double value) { return std::round(value * 100.0) / 100.0; }
inline double roundedTo3(double value) { return std::round(value * 1000.0) / 1000.0; }

} // namespace pellix
