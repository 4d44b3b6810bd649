#pragma once

// Variance inflation factors: how much each predictor's coefficient variance
// grows because the other predictors explain it (R² of the predictor
// regressed on the rest, by least squares).
//
// Pure function; none throws, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct VIFEntry {
    std::string name;
    double vif = 0;       // 1 / (1 - R²); +inf when R² reaches 1; NaN when its regression is blocked
    double tolerance = 0; // 1 / vif; 0 when R² reaches 1
    std::int64_t infiniteLeftOut = 0; // rows left out of every regression for holding ±∞

    const std::string& id() const { return name; }
    bool operator==(const VIFEntry&) const = default;
};

namespace VarianceInflation {

// One entry per predictor in input order, on the rows without ±∞ (counted in
// each entry). No result for fewer than 2 predictors, a name count other than
// k, k + 1 or fewer rows, columns of unequal length, a NaN, or a predictor
// whose own regression gives no result (a constant column).
std::optional<std::vector<VIFEntry>> factors(std::span<const std::vector<double>> predictors,
                                             std::span<const std::string> names);

} // namespace VarianceInflation

} // namespace vantrel
