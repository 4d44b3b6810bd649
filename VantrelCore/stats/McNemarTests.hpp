#pragma once

// McNemar's test of a dichotomous answer given twice by the same cases
// (before and after): the continuity-corrected chi-square statistic and the
// exact two-sided binomial p-value of the discordant pairs, from the paired
// 2 x 2 table, from two flag columns or from two text columns.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct McNemarResult {
    // [[a, b], [c, d]]: rows by the before answer, columns by the after
    // answer, the first category first.
    std::array<std::array<std::int64_t, 2>, 2> observed{};
    std::int64_t b = 0; // before the first category, after the other
    std::int64_t c = 0; // before the other category, after the first
    double statistic = 0;
    std::int64_t degreesOfFreedom = 1;
    double pValue = 0;      // chi-square, 1 df
    double exactPValue = 0; // two-sided binomial over the b + c discordant pairs
    bool usesExactRecommended = false; // b + c < 25
    AnalysisReadiness readiness;

    bool operator==(const McNemarResult&) const = default;
};

namespace McNemarTests {

// The most discordant pairs the exact p-value is summed over (far more rows
// than any dataset the engine reads); beyond it each term's ln n! would carry
// a rounding near 1e-5 and the sum would run for seconds.
inline constexpr std::int64_t kMaximumDiscordantPairs = 1'000'000'000;

// From the four cells. No result for a negative cell, no discordant pair,
// more than kMaximumDiscordantPairs of them, or a total beyond 64 bits.
std::optional<McNemarResult> test(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// Pairwise by position; true is the first category. No result for empty
// lists or lists of different lengths.
std::optional<McNemarResult> test(const std::vector<bool>& before, const std::vector<bool>& after);

// Pairwise by position. Pairs with a missing-value marker on either side are
// dropped; the rest must hold exactly two distinct texts (compared exactly as
// stored), the first category being the first kept before text.
std::optional<McNemarResult> test(std::span<const std::string> before, std::span<const std::string> after);

} // namespace McNemarTests

} // namespace vantrel
