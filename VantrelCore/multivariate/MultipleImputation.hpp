#pragma once

// Multiple imputation by chained equations: each incomplete variable is
// regressed in turn on the others and its missing cells are refilled by
// predictive mean matching (or the prediction plus a normal draw), m times
// from one seeded generator. Also Rubin's pooling rules, the pooled mean of
// one variable, and three single-imputation fills.
//
// The imputation is improper: the regression coefficients are not drawn, so
// pooled standard errors understate the imputation uncertainty somewhat.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

struct MultipleImputationResult {
    std::int64_t m = 0;
    std::int64_t iterations = 0;
    // m datasets; each n rows of one value per variable in input order. A
    // variable with no observed value is NaN in every row.
    std::vector<std::vector<std::vector<double>>> imputedDatasets;
    std::vector<std::string> variableNames;
    std::uint64_t seed = 0;
    AnalysisReadiness readiness;

    bool operator==(const MultipleImputationResult&) const = default;
};

struct PooledEstimate {
    double estimate = 0;             // Q-bar
    double withinVariance = 0;       // U-bar
    double betweenVariance = 0;      // B
    double totalVariance = 0;        // U-bar + (1 + 1/m) B
    double standardError = 0;        // sqrt(T), 0 when T is not positive
    double degreesOfFreedom = 0;     // +inf without between-imputation variance
    double confidenceIntervalLower = 0;
    double confidenceIntervalUpper = 0;
    double fractionMissingInfo = 0;  // (1 + 1/m) B / T
    std::int64_t m = 0;
    // pooledMean: the target's cells holding ±∞, imputed as missing ones
    // (impute names them in its readiness); 0 from pool.
    std::int64_t infiniteCells = 0;

    bool operator==(const PooledEstimate&) const = default;
};

namespace MultipleImputation {

// One column per variable, missing = absent. For impute and pooledMean a
// non-finite value counts as missing too; the single fills keep ±∞ as the
// values they are.
using Columns = std::vector<std::vector<std::optional<double>>>;
using ContinuePoll = std::function<bool()>;

// Largest m x n x p the imputation keeps in memory.
inline constexpr std::int64_t maximumImputedCells = 100'000'000;

// m completed datasets. No result for no columns, a name count other than
// the column count, empty or ragged columns, m < 1, maxIterations < 1, more
// than maximumImputedCells cells in all, or a poll (called before every
// sweep) that answers false. donorCount <= 0 selects normal draws.
std::optional<MultipleImputationResult> impute(const Columns& columns, const std::vector<std::string>& variableNames,
                                               std::int64_t m, std::int64_t maxIterations, std::uint64_t seed,
                                               std::int64_t donorCount, const ContinuePoll& shouldContinue);

// Rubin's rules. No result unless there are at least two estimates and as
// many variances, all finite.
std::optional<PooledEstimate> pool(std::span<const double> estimates, std::span<const double> variances,
                                   double confidenceLevel);

// Imputes (donorCount 5, no poll) and pools the mean of the first variable
// named target. No result when no variable has that name, when the
// imputation gives none, or when the target has no observed value (it cannot
// be imputed, so there is no mean to pool).
std::optional<PooledEstimate> pooledMean(const Columns& columns, const std::vector<std::string>& variableNames,
                                         const std::string& target, std::int64_t m, std::int64_t maxIterations,
                                         std::uint64_t seed, double confidenceLevel);

// Single fills: every missing value (absent or NaN) replaced, present values
// kept; one column per variable. A column without present values is filled
// with 0. A ±∞ is a present value: it stays, and the fills the arithmetic
// makes of it (a mean of NaN or ±∞) are what they are.
std::vector<std::vector<double>> meanImpute(const Columns& columns);
std::vector<std::vector<double>> medianImpute(const Columns& columns);
std::vector<std::vector<double>> regressionImpute(const Columns& columns);

namespace detail {

// Intercept first, then one slope per design column; absent for no rows, a
// response of another length, q >= n or a rank-deficient design.
std::optional<std::vector<double>> solveOLS(const std::vector<std::vector<double>>& designRows,
                                            std::span<const double> y);

// The k training rows nearest a prediction, ordered by distance and then by
// row, from predictions sorted once per variable step.
class DonorIndex {
public:
    explicit DonorIndex(std::span<const double> predicted);
    // The position (into predicted) of the j-th nearest donor, j < k <= size.
    std::size_t nthNearest(double target, std::size_t k, std::size_t j);

private:
    std::vector<std::pair<double, std::size_t>> sorted_; // (prediction, position)
    std::vector<std::pair<double, std::size_t>> candidates_;
};

// The z with Phi(z) = 1 - alpha / 2 by bisection; NaN unless 0 < alpha < 1.
double normalCritical(double twoTailedAlpha);

// A pool of estimates taken less a reference, moved back to it: the estimate
// and the interval's ends gain the reference, while the variances, degrees
// of freedom and fraction of missing information do not depend on it. Pooling
// so keeps estimates far from zero (1e13 + y) from rounding at their location
// before their spread is taken.
void moveBy(PooledEstimate& pooled, double reference);

} // namespace detail
} // namespace MultipleImputation
} // namespace vantrel
