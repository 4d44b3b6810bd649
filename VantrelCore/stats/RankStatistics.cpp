/*
 * Ranks values with a NaN-last order and shares each tie's mean position, then builds three rank
 * tests on those ranks. Mann-Whitney ranks both samples pooled and sums the first sample's ranks.
 * Wilcoxon ranks the magnitudes of the non-zero paired differences and sums the positive ones.
 * Both turn their statistic into a normal z and a two-sided p-value from erf. Friedman ranks
 * within each subject's row, sums the ranks per condition and takes a chi-square right-tail
 * p-value. Each test returns nullopt when its inputs give no statistic.
 */
#include "VantrelCore/stats/RankStatistics.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace vantrel {

namespace {

// Strict weak order on doubles with every NaN after every number, so sorting
// never sees the incomparable NaN of operator<.
bool lessNaNLast(double a, double b) {
    // A NaN is never less than anything, and every number is less than a NaN, so all NaNs gather
    // at the end.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Lengths of the runs of exactly equal values (a NaN is a run of its own).
std::vector<std::size_t> equalRunLengths(std::span<const double> values) {
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end(), lessNaNLast);
    std::vector<std::size_t> runs;
    std::size_t i = 0;
    while (i < sorted.size()) {
        // j moves on while values compare equal, and NaN != NaN, so each NaN closes a run of 1.
        // For example {2, 1, 2, NaN} sorts to {1, 2, 2, NaN} and gives the runs 1, 2, 1.
        std::size_t j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        runs.push_back(j - i);
        i = j;
    }
    return runs;
}

// Two-sided normal p-value 2(1 - Phi(|z|)), clamped into [0, 1]; NaN for a z that is not finite.
double twoSidedNormalP(double z) {
    if (!std::isfinite(z)) return std::nan("");
    // Phi(x) = (1 + erf(x / sqrt 2)) / 2. For z = 1.96, phi is about 0.975, so p is about 0.05.
    const double phi = (1.0 + std::erf(std::abs(z) / std::sqrt(2.0))) / 2.0;
    const double p = 2.0 * (1.0 - phi);
    // The clamp keeps rounding from leaving the p-value outside [0, 1].
    return std::clamp(p, 0.0, 1.0);
}

} // namespace

namespace RankStatistics {

std::vector<double> averageRanks(std::span<const double> values) {
    const std::size_t n = values.size();
    std::vector<double> ranks(n);
    if (n == 0) return ranks;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort permutes indices rather than values, so each rank can be written back to its input
    // position. Stability keeps tied values in input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lessNaNLast(values[a], values[b]); });
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j + 1 < n && values[order[j + 1]] == values[order[i]]) ++j;
        // A tie spanning sorted positions i..j gets the mean of the one-based positions. For {10,
        // 20, 20, 30}, i = 1 and j = 2 give (1 + 2) / 2 + 1 = 2.5 for both 20s.
        const double rank = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
        for (std::size_t p = i; p <= j; ++p) ranks[order[p]] = rank;
        i = j + 1;
    }
    return ranks;
}

double tieTerm(std::span<const double> values) {
    double sum = 0;
    for (std::size_t t : equalRunLengths(values)) {
        const double td = static_cast<double>(t);
        // A group of t equal values holds t(t - 1)/2 pairs, so a group of 3 adds 3 and a singleton
        // adds 0.
        sum += td * (td - 1.0) / 2.0;
    }
    return sum;
}

std::vector<double> tieGroupSizes(std::span<const double> values) {
    const std::vector<std::size_t> runs = equalRunLengths(values);
    return std::vector<double>(runs.begin(), runs.end());
}

} // namespace RankStatistics

namespace NonparametricTests {

std::optional<MannWhitneyResult> mannWhitneyU(std::span<const double> sample1,
                                              std::span<const double> sample2) {
    // An empty sample leaves nothing to rank against, so there is no U.
    if (sample1.empty() || sample2.empty()) return std::nullopt;
    const double n1 = static_cast<double>(sample1.size());
    const double n2 = static_cast<double>(sample2.size());
    const double total = n1 + n2;

    std::vector<double> combined;
    combined.reserve(sample1.size() + sample2.size());
    combined.insert(combined.end(), sample1.begin(), sample1.end());
    combined.insert(combined.end(), sample2.begin(), sample2.end());
    const std::vector<double> ranks = RankStatistics::averageRanks(combined);
    double r1 = 0;
    // The first n1 entries of the pooled vector come from sample1, so summing their ranks gives
    // R1.
    for (std::size_t i = 0; i < sample1.size(); ++i) r1 += ranks[i];

    // U1 = R1 - n1(n1 + 1)/2 and U1 + U2 = n1 n2. For sample1 {1, 2} and sample2 {3}, R1 = 3, U1 =
    // 0 and U2 = 2.
    const double u1 = r1 - n1 * (n1 + 1.0) / 2.0;
    const double u2 = n1 * n2 - u1;

    double tieSum = 0;
    for (double t : RankStatistics::tieGroupSizes(combined)) tieSum += t * t * t - t;
    // Tie-corrected variance: a singleton adds 0 to the sum of t^3 - t. When every value is equal,
    // that sum is N^3 - N and the variance is exactly 0, so the next check returns no result. A
    // NaN variance also fails that check.
    const double variance = n1 * n2 / 12.0 * (total + 1.0 - tieSum / (total * (total - 1.0)));
    if (!(variance > 0)) return std::nullopt;

    // z is taken from U1, not from the reported minimum, so its sign shows which sample ranks
    // higher. The two-sided p-value does not depend on that sign.
    const double z = (u1 - n1 * n2 / 2.0) / std::sqrt(variance);
    MannWhitneyResult result;
    result.u = std::min(u1, u2);
    result.z = z;
    result.pValue = twoSidedNormalP(z);
    // Effect size r = |z| / sqrt(N), with N the pooled size.
    result.effectSizeR = std::abs(z) / std::sqrt(total);
    result.n1 = static_cast<std::int64_t>(sample1.size());
    result.n2 = static_cast<std::int64_t>(sample2.size());
    return result;
}

std::optional<SignedRankResult> wilcoxonSignedRank(std::span<const double> before,
                                                   std::span<const double> after) {
    if (before.size() != after.size()) return std::nullopt;
    std::vector<double> differences;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Equal values (the same infinity on both sides included) differ by
        // zero, and a NaN is missing: neither is ranked, as in R.
        const double d = after[i] - before[i];
        if (after[i] != before[i] && !std::isnan(d)) differences.push_back(d);
    }
    if (differences.empty()) return std::nullopt;
    const double n = static_cast<double>(differences.size());

    std::vector<double> magnitudes(differences.size());
    for (std::size_t i = 0; i < differences.size(); ++i) magnitudes[i] = std::abs(differences[i]);
    const std::vector<double> ranks = RankStatistics::averageRanks(magnitudes);
    double wPlus = 0;
    for (std::size_t i = 0; i < differences.size(); ++i)
        if (differences[i] > 0) wPlus += ranks[i];

    // The variance depends only on n, with mean n(n + 1)/4. For n = 4 that is 4 * 5 * 9 / 24 = 7.5
    // about a mean of 5.
    const double variance = n * (n + 1.0) * (2.0 * n + 1.0) / 24.0;
    const double z = (wPlus - n * (n + 1.0) / 4.0) / std::sqrt(variance);
    SignedRankResult result;
    result.wPlus = wPlus;
    result.z = z;
    result.pValue = twoSidedNormalP(z);
    result.effectSizeR = std::abs(z) / std::sqrt(n);
    result.n = static_cast<std::int64_t>(differences.size());
    return result;
}

std::optional<FriedmanResult> friedman(const std::vector<std::vector<double>>& rowsBySubject) {
    // The first row fixes k, at least two conditions are needed, and any row of another length
    // rejects the whole input.
    if (rowsBySubject.empty()) return std::nullopt;
    const std::size_t k = rowsBySubject.front().size();
    if (k < 2) return std::nullopt;
    for (const auto& row : rowsBySubject)
        if (row.size() != k) return std::nullopt;

    std::vector<double> rankSums(k, 0.0);
    for (const auto& row : rowsBySubject) {
        // Ranks are taken within one subject's row, so subjects are never compared with each
        // other.
        const std::vector<double> ranks = RankStatistics::averageRanks(row);
        for (std::size_t j = 0; j < k; ++j) rankSums[j] += ranks[j];
    }
    // chi-square = 12 * sum(R_j^2) / (b k (k + 1)) - 3 b (k + 1). One subject with ranks 1, 2, 3
    // gives 12 * 14 / 12 - 12 = 2.
    const double b = static_cast<double>(rowsBySubject.size());
    const double kd = static_cast<double>(k);
    double sumSquares = 0;
    for (double r : rankSums) sumSquares += r * r;
    // Multiplying before dividing keeps whole-number results exact (all ties give exactly 0).
    const double chiSquare = 12.0 * sumSquares / (b * kd * (kd + 1.0)) - 3.0 * b * (kd + 1.0);

    FriedmanResult result;
    result.chiSquare = chiSquare;
    result.degreesOfFreedom = static_cast<std::int64_t>(k) - 1;
    result.pValue = MathDistributions::chiSquareRightTailPValue(chiSquare, kd - 1.0);
    // Kendall's W = chi-square / (b (k - 1)). The one-subject example gives 2 / 2 = 1.
    result.kendallsW = chiSquare / (b * (kd - 1.0));
    result.subjects = static_cast<std::int64_t>(rowsBySubject.size());
    result.conditions = static_cast<std::int64_t>(k);
    return result;
}

} // namespace NonparametricTests

} // namespace vantrel
