#pragma once

// The cases a reliability analysis keeps and their item covariance matrix,
// in one pass over the item matrix. Work is split into fixed blocks of cases,
// so the figures do not depend on how many threads ran them.

#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::ReliabilityCases {

// Whether a case with n entries, p of them present, takes part under the rule
// (m: the minimum item completion).
bool retained(std::size_t n, std::size_t p, ReliabilityMissingDataRule rule, double m);

// Writes a retained case's entries less their pivots to `out` (row.size() of
// them; a position beyond the pivots has pivot 0): present entries as they
// are, missing ones as the mean of the present p. The mean is taken about the
// case's first answer and never formed at the answers' location, so a fill
// keeps the digits of answers far from zero (1e13 + y).
void fillCase(const ItemRow& row, std::size_t p, std::span<const double> pivots, double* out);

// The pivots every figure is taken about, per position: the first retained
// case's answer there, or its first answer where it has none (0 when that is
// not finite), at least itemCount of them. With everyPosition, a position
// beyond the first retained case takes the first longer retained case's.
std::vector<double> pivots(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m,
                           std::size_t itemCount, bool everyPosition);

// What one pass over the item matrix finds.
struct Survey {
    std::size_t retainedCases = 0;
    bool uniform = true;       // every retained case has `width` entries
    std::size_t width = 0;     // entries of the retained cases (when uniform)
    std::vector<std::int64_t> missingCounts; // per item position below itemCount: absent or past the row's end
    // Per item position below itemCount: two or more retained cases, and the
    // item's value (filled under the filling rules) the same number in all of
    // them, so the item has no variation (the moments may leave rounding).
    std::vector<bool> constant;
    // The pivots of the first retained case (`pivots` without everyPosition).
    std::vector<double> pivots;
    std::vector<std::size_t> retainedPerTask; // where each unit of work's cases go in the block
};

Survey survey(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m, std::size_t itemCount);

// The retained cases' figures: each case's total less the sum of the pivots
// (entries less their pivots added in item order; missing entries filled with
// the case's mean under the filling rules), the item means and the sample
// covariance matrix (divisor rows - 1, width × width, row-major; empty with
// fewer than two cases). The cases are laid out one block of rows at a time
// in a contiguous buffer, centred on the block's means and multiplied out as
// a Gram product; the blocks' products are pooled around the overall means.
// Requires a uniform survey.
struct Moments {
    std::size_t rows = 0;
    std::size_t width = 0;
    std::vector<double> pivots; // width of them
    std::vector<double> totals; // less the sum of the pivots
    std::vector<double> means;
    std::vector<double> covariance;
};

Moments moments(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m, const Survey& survey);

} // namespace vantrel::ReliabilityCases
