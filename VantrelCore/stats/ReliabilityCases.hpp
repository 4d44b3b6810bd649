#pragma once

// The cases a reliability analysis keeps and their item covariance matrix,
// in one pass over the item matrix. Work is split into fixed blocks of cases,
// so the figures do not depend on how many threads ran them.

#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::ReliabilityCases {

// Whether a case with n entries, p of them present, takes part under the rule
// (m: the minimum item completion).
bool retained(std::size_t n, std::size_t p, ReliabilityMissingDataRule rule, double m);

// Writes a retained case's entries to `out` (row.size() of them): present
// entries as they are, missing ones as the mean of the present p.
void fillCase(const ItemRow& row, std::size_t p, double* out);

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
    // Per item position below itemCount: its value in the first retained case
    // (0 when it has none or it is not finite), the pivot of the moments.
    std::vector<double> pivots;
    std::vector<std::size_t> retainedPerTask; // where each unit of work's cases go in the block
};

Survey survey(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m, std::size_t itemCount);

// The retained cases' figures: each case's total (entries added in item
// order; missing entries filled with the case's mean under the filling
// rules), the item means and the sample covariance matrix (divisor rows - 1,
// width × width, row-major; empty with fewer than two cases). The cases are
// laid out one block of rows at a time in a contiguous buffer, centred on the
// block's means and multiplied out as a Gram product; the blocks' products
// are pooled around the overall means. Requires a uniform survey.
struct Moments {
    std::size_t rows = 0;
    std::size_t width = 0;
    std::vector<double> totals;
    std::vector<double> means;
    std::vector<double> covariance;
};

Moments moments(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m, const Survey& survey);

} // namespace vantrel::ReliabilityCases
