#pragma once

// Design-based variance of the survey analyses: the covariance of summed
// score (influence) vectors by Taylor linearization, which every survey model
// uses as the middle factor of its sandwich, the sandwich and square-matrix
// products, and the replicate-weight variance of a total or ratio (balanced
// repeated replication, Fay, jackknife). With the labels every survey result
// carries: how its variance was obtained and which estimand it is.
//
// Matrices are flat row-major arrays with their dimensions beside them.
// Pure functions; any thread.

#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/survey/SurveyDesign.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel {

enum class DesignVarianceMethod { taylorLinearization, replicateWeights, naiveWeighted };

template <> struct EnumTable<DesignVarianceMethod> {
    static constexpr EnumCase<DesignVarianceMethod> cases[] = {
        {DesignVarianceMethod::taylorLinearization, "taylorLinearization", "Taylor linearization (design based)"},
        {DesignVarianceMethod::replicateWeights, "replicateWeights", "Replicate weights (design based)"},
        {DesignVarianceMethod::naiveWeighted, "naiveWeighted", "Weighted simple random sampling (not design based)"},
    };
};

enum class WeightedEstimand { mean, total, proportion, ratio };

template <> struct EnumTable<WeightedEstimand> {
    static constexpr EnumCase<WeightedEstimand> cases[] = {
        {WeightedEstimand::mean, "mean"},
        {WeightedEstimand::total, "total"},
        {WeightedEstimand::proportion, "proportion"},
        {WeightedEstimand::ratio, "ratio"},
    };
};

namespace SurveyVariance {

// The p x p design-based covariance of the score total: u holds rows x p
// scores, row i belonging to observation i of the design (rows at most its
// observation count). PSU totals are centred within their stratum and
// scaled by n_h / (n_h - 1); a stratum with one PSU adds nothing. No weights
// and no finite population correction: callers put the weights into the
// scores. An element whose row deviation is exactly 0 adds nothing.
std::vector<double> scoreCovariance(std::span<const double> u, std::int64_t rows, const SurveyDesign &design,
                                    std::int64_t p);

// bread x meat x bread, all p x p.
std::vector<double> sandwich(std::span<const double> bread, std::span<const double> meat, std::int64_t p);

// A x B of two n x n matrices. A zero entry of A adds nothing, even against
// a non-finite entry of B.
std::vector<double> multiply(std::span<const double> a, std::span<const double> b, std::int64_t n);

// The replicate variance of a total (total form) or a ratio of totals (the
// other estimands) over the listed rows, around the full-sample estimate.
// numerator and denominator have missing entries already replaced by 0; an
// empty denominator means 1 for every row. A replicate whose weighted
// denominator is 0 is dropped; a kept jackknife replicate keeps its own
// replicate's scale entry.
double replicateVariance(WeightedEstimand estimand, std::span<const double> baseWeights,
                         std::span<const double> numerator, std::span<const double> denominator,
                         const ReplicateWeights &replicates, std::span<const std::size_t> activeRows);

} // namespace SurveyVariance

} // namespace vantrel
