#pragma once

// Ranking helpers (average ranks, tie counts) and the classic rank tests:
// Mann-Whitney U, Wilcoxon signed-rank and Friedman, each with a large-sample
// approximation for its p-value and an effect size.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

namespace RankStatistics {

// Ranks starting at 1 in input order; equal values share the mean of the
// positions they span. Values compare with exact equality, so a NaN is tied
// with nothing and ranks after every number.
std::vector<double> averageRanks(std::span<const double> values);

// Number of tied pairs: sum over groups of equal values of t(t - 1)/2.
double tieTerm(std::span<const double> values);

// Sizes of the groups of equal values (singletons included), in no particular order.
std::vector<double> tieGroupSizes(std::span<const double> values);

} // namespace RankStatistics

struct MannWhitneyResult {
    double u = 0;            // the smaller of U1 and U2
    double z = 0;
    double pValue = 0;
    double effectSizeR = 0;
    std::int64_t n1 = 0;
    std::int64_t n2 = 0;

    bool operator==(const MannWhitneyResult&) const = default;
};

struct SignedRankResult {
    double wPlus = 0;        // sum of the ranks of the positive differences
    double z = 0;
    double pValue = 0;
    double effectSizeR = 0;
    std::int64_t n = 0;      // number of non-zero differences

    bool operator==(const SignedRankResult&) const = default;
};

struct FriedmanResult {
    double chiSquare = 0;
    std::int64_t degreesOfFreedom = 0;
    double pValue = 0;
    double kendallsW = 0;
    std::int64_t subjects = 0;
    std::int64_t conditions = 0;

    bool operator==(const FriedmanResult&) const = default;
};

// The tests take the values as given (no missing-value or non-finite filtering)
// and return no result when the statistic cannot be computed.
namespace NonparametricTests {

std::optional<MannWhitneyResult> mannWhitneyU(std::span<const double> sample1,
                                              std::span<const double> sample2);

// Differences are after - before, paired by position; a zero difference
// (equal values, one infinity twice included) and a pair holding NaN are
// dropped, as R drops them; other infinite differences rank last.
std::optional<SignedRankResult> wilcoxonSignedRank(std::span<const double> before,
                                                   std::span<const double> after);

// One row per subject, one value per condition.
std::optional<FriedmanResult> friedman(const std::vector<std::vector<double>>& rowsBySubject);

} // namespace NonparametricTests

} // namespace vantrel
