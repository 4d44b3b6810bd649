#pragma once

// Columns of optional numbers for the engine's analyses, written in tests as
// plain numbers with NaN marking a missing value.

#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace orra::testing {

inline std::vector<std::optional<double>> optionals(std::span<const double> values) {
    std::vector<std::optional<double>> column;
    column.reserve(values.size());
    for (const double v : values) column.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
    return column;
}

} // namespace orra::testing
