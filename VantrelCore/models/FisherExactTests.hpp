#pragma once

// Fisher's exact test of a 2 x 2 table: the two-sided p value sums the
// hypergeometric probabilities of every table with the observed margins that
// is no more probable than the observed one; the one-sided p value is the
// smaller tail; the sample odds ratio a·d / (b·c) is the effect size. Pure;
// never throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct FisherExactResult {
    std::vector<std::vector<std::int64_t>> observed; // [[a, b], [c, d]]
    double pValue = 0;                               // two-sided, in [0, 1]
    double oneSidedPValue = 0;                       // the smaller tail, in [0, 1]
    std::optional<double> oddsRatio;                 // absent when b or c is 0
    AnalysisReadiness readiness;

    bool operator==(const FisherExactResult&) const = default;
};

namespace FisherExactTests {

// The largest table the exact sum takes. Its work grows with the margins and
// the rounding of its log-factorials with N: up to here p equals R's
// fisher.test to about 1e-8 in a fraction of a second; past ln N! = 2^26
// (N near 4.7 million) the rounding doubles, and at N = 8e8 p was off by 6e-4
// after 42 s.
inline constexpr std::int64_t kMaximumObservations = 4'000'000;

// Rows are the exposure, columns the outcome. No result for a negative count
// or a zero row or column margin. A table of more than kMaximumObservations
// observations is not summed: its result is blocked, with NaN p values, the
// odds ratio and a sentence that points to the chi-square test.
std::optional<FisherExactResult> test(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// The table of two columns with exactly two categories each (first seen
// first); no result for columns of different lengths, no complete pair or
// another number of categories on either side.
std::optional<FisherExactResult> test(std::span<const std::string> exposure, std::span<const std::string> outcome);

} // namespace FisherExactTests

} // namespace vantrel
