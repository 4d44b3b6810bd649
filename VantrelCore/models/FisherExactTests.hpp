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

// Rows are the exposure, columns the outcome. No result for a negative count
// or a zero row or column margin.
std::optional<FisherExactResult> test(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

// The table of two columns with exactly two categories each (first seen
// first); no result for columns of different lengths, no complete pair or
// another number of categories on either side.
std::optional<FisherExactResult> test(std::span<const std::string> exposure, std::span<const std::string> outcome);

} // namespace FisherExactTests

} // namespace vantrel
