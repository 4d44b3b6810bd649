#pragma once

// Breusch-Pagan test of a linear regression's residuals for an error variance
// that changes with the predictors: Koenker's studentized form (n R² of the
// squared residuals regressed on the predictors) and the classic form (half
// the explained sum of squares of the scaled squared residuals).
//
// Pure function; none throws, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct BreuschPaganResult {
    double koenkerStatistic = 0;
    double koenkerPValue = 0;
    double classicStatistic = 0;
    double classicPValue = 0;
    std::int64_t df = 0; // k
    std::int64_t n = 0;
    std::int64_t infiniteLeftOut = 0; // rows left out for holding ±∞

    bool operator==(const BreuschPaganResult&) const = default;
};

namespace BreuschPagan {

// Rows holding ±∞ are left out and counted. No result for no predictors,
// k + 2 or fewer rows, columns of unequal length, a NaN, a fit that gives no
// result or is blocked, a perfect fit, or squared residuals that are all
// equal.
std::optional<BreuschPaganResult> test(std::span<const std::vector<double>> predictors,
                                       std::span<const double> outcome);

} // namespace BreuschPagan

} // namespace vantrel
