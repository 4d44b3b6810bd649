/*
 * Runs the pairwise comparisons that follow a one-way group comparison. Each procedure first
 * reduces the input to kept groups of at least two values, holding their moments, variance and an
 * infinity flag, then builds one row per pair in (i, j) order. Pairs that cannot be tested go
 * through untestedRow, which sets untestedReason. Tukey HSD and Games-Howell fill rows on the
 * thread pool and copy the raw p into the adjusted one. Pairwise t-tests and Dunn's test build
 * rows in a plain loop, then adjustTested adjusts only the tested p values and writes them back in
 * row order.
 */
#include "VantrelCore/stats/PostHocComparisons.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/stats/RankStatistics.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace vantrel::GroupComparisonEngine {
namespace {

// A group that entered the comparison, with the figures every pair needs.
struct KeptGroup {
    // Points into the caller's span, so a KeptGroup is valid only while that span is.
    const NamedNumericGroup* group = nullptr;
    double n = 0;
    DescriptiveStatistics::Moments moments;
    double variance = 0; // divisor n - 1; exactly 0 for values all equal
    bool infinite = false; // a value is ±∞: no mean or spread to compare

    // The difference of the means, as exact as the values allow.
    double minus(const KeptGroup& other) const { return moments.meanMinus(other.moments); }
};

// Groups with fewer than two values are skipped silently, so indices into the result do not match
// indices into the input. For sizes {5, 1, 3}, kept holds the first and third groups as 0 and 1.
std::vector<KeptGroup> keptGroups(std::span<const NamedNumericGroup> groups) {
    std::vector<KeptGroup> kept;
    for (const auto& group : groups) {
        if (group.values.size() < 2) continue;
        DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(group.values);
        // Dereferenced without a check; every group reaching this line has at least two values.
        const double variance = *moments.variance(true);
        // The flag is checked per pair by infiniteValues, which leaves the pair untested in the
        // procedures on means but not in Dunn's test.
        const bool infinite = std::any_of(group.values.begin(), group.values.end(), [](double x) { return std::isinf(x); });
        kept.push_back(KeptGroup{&group, static_cast<double>(group.values.size()), std::move(moments), variance, infinite});
    }
    return kept;
}

// Neither group of the pair varies: no spread to test a difference against.
bool neitherVaries(const KeptGroup& a, const KeptGroup& b) { return a.moments.allEqual && b.moments.allEqual; }

// The pairs (i, j), i < j, in the order (0, 1), (0, 2), ..., (k - 2, k - 1).
std::vector<std::pair<std::size_t, std::size_t>> pairsOf(std::size_t k) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // k = 4 reserves 4·3/2 = 6 pairs: (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
    if (k >= 2) pairs.reserve(k * (k - 1) / 2);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i + 1; j < k; ++j) pairs.emplace_back(i, j);
    return pairs;
}

// Runs makeRow for every pair on the thread pool, each writing its own slot;
// the rows in pair order.
template <typename MakeRow>
std::vector<PairwiseComparisonResult> rowsForPairs(std::size_t k, const MakeRow& makeRow) {
    const auto pairs = pairsOf(k);
    std::vector<PairwiseComparisonResult> rows(pairs.size());
    // Each task writes only rows[index], so no two tasks touch the same element and the order of
    // rows follows pairs regardless of scheduling.
    ThreadPool::parallelFor(pairs.size(),
                            [&](std::size_t index) { rows[index] = makeRow(pairs[index].first, pairs[index].second); });
    return rows;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// "A", "A and B".
std::string namesOf(std::span<const KeptGroup* const> groups) {
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) text += " and ";
        text += text::isolated(groups[i]->group->name);
    }
    return text;
}

// Why a pair's degrees of freedom fall short: the groups of two values (the
// Welch degrees of freedom are at least the smaller group's n - 1).
std::string tooFewCases(const KeptGroup& a, const KeptGroup& b) {
    std::vector<const KeptGroup*> small;
    for (const KeptGroup* group : {&a, &b})
        if (group->n < 3) small.push_back(group);
    // When neither group has fewer than three values, both are named rather than an empty list.
    if (small.empty()) small = {&a, &b};
    return "too few cases in " + namesOf(small) + " for this test";
}

// Why a pair with a group holding ±∞ is not compared on means.
std::optional<std::string> infiniteValues(const KeptGroup& a, const KeptGroup& b) {
    std::vector<const KeptGroup*> holding;
    for (const KeptGroup* group : {&a, &b})
        if (group->infinite) holding.push_back(group);
    if (holding.empty()) return std::nullopt;
    return "infinite values in " + namesOf(holding) + " for this test";
}

std::string noSpread(const KeptGroup& a, const KeptGroup& b) {
    const KeptGroup* both[] = {&a, &b};
    return "no variation within " + namesOf(both) + " for this test";
}

// A pair its procedure cannot test: listed all the same, with the difference
// of its means, NaN statistic and p values, and why.
PairwiseComparisonResult untestedRow(const KeptGroup& a, const KeptGroup& b, PostHocMethod method,
                                     std::string reason) {
    PairwiseComparisonResult row;
    row.groupA = a.group->name;
    row.groupB = b.group->name;
    row.meanDifference = a.minus(b);
    row.standardError = kNaN;
    row.testStatistic = kNaN;
    row.rawPValue = kNaN;
    row.adjustedPValue = kNaN;
    row.method = method;
    // The interpretation reads reason before it is moved into untestedReason; swapping these two
    // lines would leave the sentence with an empty reason.
    row.interpretation = row.groupA + " and " + row.groupB + " were not compared: " + reason + ".";
    row.untestedReason = std::move(reason);
    return row;
}

// The adjustment over the tested rows only, as R's p.adjust leaves NA out;
// each tested row then gets its interpretation.
template <typename Sentence>
void adjustTested(std::vector<PairwiseComparisonResult>& rows, PostHocMethod method, const Sentence& sentence) {
    // With rows {tested 0.01, untested, tested 0.04} under Holm, m is 2, not 3, and the untested
    // row keeps its NaN adjusted p.
    std::vector<double> raw;
    for (const auto& row : rows)
        if (!row.untestedReason) raw.push_back(row.rawPValue);
    const auto adjusted = adjust(raw, method);
    std::size_t next = 0;
    for (auto& row : rows) {
        if (row.untestedReason) continue;
        // next advances only on tested rows, matching the order in which raw was filled above.
        row.adjustedPValue = adjusted[next++];
        row.interpretation = sentence(row);
    }
}

// A NaN p passes through unchanged; finite values outside [0, 1] from the distribution code are
// pulled back to the nearest bound.
double clampUnit(double p) { return std::isnan(p) ? p : std::clamp(p, 0.0, 1.0); }

// Small-sample correction of a standardized difference; absent when df <= 1.
std::optional<double> hedgesG(double effectSize, double df) {
    // Written as !(df > 1) so a NaN df also gives no correction. Example: effect 1.0 at df 10
    // gives 1 − 3/39 ≈ 0.923.
    if (!(df > 1)) return std::nullopt;
    return effectSize * (1.0 - 3.0 / (4.0 * df - 1.0));
}

std::string adjustmentSentence(const PairwiseComparisonResult& row, std::string_view afterWhat) {
    std::string text = row.groupA;
    text += " and ";
    text += row.groupB;
    // A NaN adjusted p fails the comparison and reads as "do not differ".
    text += row.adjustedPValue < 0.05 ? " differ after " : " do not differ after ";
    text += afterWhat;
    return text;
}

std::string methodSentence(const PairwiseComparisonResult& row, PostHocMethod method) {
    std::string afterWhat(displayName(method));
    afterWhat += " adjustment.";
    return adjustmentSentence(row, afterWhat);
}

// Studentized range comparison shared by Tukey HSD and Games-Howell.
PairwiseComparisonResult rangeRow(const KeptGroup& a, const KeptGroup& b, double standardError, double df, int k,
                                  double q95, double effectSize, PostHocMethod method) {
    PairwiseComparisonResult row;
    row.groupA = a.group->name;
    row.groupB = b.group->name;
    row.meanDifference = a.minus(b);
    row.standardError = standardError;
    // Absolute value, because the studentized range is one-sided. The sign of the difference stays
    // in meanDifference and the interval.
    row.testStatistic = std::abs(row.meanDifference) / standardError;
    row.degreesOfFreedom = df;
    // Upper tail of the range distribution for k kept groups. k counts every kept group, not just
    // the two in this pair.
    row.rawPValue = clampUnit(1.0 - MathDistributions::studentizedRangeCDF(row.testStatistic, k, df));
    row.adjustedPValue = row.rawPValue;
    // q95 is the 0.95 quantile of the range distribution, applied to the same standard error as
    // the statistic.
    row.confidenceIntervalLower = row.meanDifference - q95 * standardError;
    row.confidenceIntervalUpper = row.meanDifference + q95 * standardError;
    row.effectSize = effectSize;
    row.hedgesG = hedgesG(effectSize, df);
    row.method = method;
    row.interpretation = methodSentence(row, method);
    return row;
}

} // namespace

std::vector<double> adjust(std::span<const double> pValues, PostHocMethod method) {
    std::vector<double> adjusted(pValues.begin(), pValues.end());
    const double m = static_cast<double>(pValues.size());
    // A NaN p becomes 1 rather than propagating, so NaN inputs never yield a NaN adjustment.
    const auto capped = [](double value) { return std::isnan(value) ? 1.0 : std::min(value, 1.0); };
    if (method == PostHocMethod::bonferroniPairwiseT) {
        for (auto& p : adjusted) p = capped(p * m);
    } else if (method == PostHocMethod::holmPairwiseT) {
        std::vector<std::size_t> order(pValues.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Ascending, NaN last; equal values keep their order.
        std::ranges::stable_sort(order, [&](std::size_t x, std::size_t y) {
            const double px = pValues[x], py = pValues[y];
            if (std::isnan(px)) return false;
            if (std::isnan(py)) return true;
            return px < py;
        });
        double running = 0;
        for (std::size_t r = 0; r < order.size(); ++r) {
            // Holm with enforced monotonicity. For p = {0.01, 0.04, 0.03} and m = 3, the order is
            // 0, 2, 1, giving 0.03, then max(0.03, 0.06) = 0.06, then max(0.06, 0.04) = 0.06.
            // Result: {0.03, 0.06, 0.06}. Bonferroni would give {0.03, 0.12, 0.09}.
            running = std::max(running, capped(pValues[order[r]] * (m - static_cast<double>(r))));
            adjusted[order[r]] = running;
        }
    }
    return adjusted;
}

std::vector<PairwiseComparisonResult> tukeyHSD(std::span<const NamedNumericGroup> groups, double msWithin,
                                               double dfWithin) {
    const auto kept = keptGroups(groups);
    // Negated comparisons also reject NaN mean squares or degrees of freedom. An empty result
    // here, rather than untested rows, is what the caller sees.
    if (kept.size() < 2 || !(msWithin > 0) || !(dfWithin >= 2)) return {};
    const int k = static_cast<int>(kept.size());
    const double q95 = MathDistributions::studentizedRangeQuantile(0.95, k, dfWithin);
    const double sdWithin = std::sqrt(msWithin);
    return rowsForPairs(kept.size(), [&](std::size_t i, std::size_t j) {
        const auto& a = kept[i];
        const auto& b = kept[j];
        if (auto reason = infiniteValues(a, b)) return untestedRow(a, b, PostHocMethod::tukeyHSD, std::move(*reason));
        // Tukey-Kramer variance of the range scale, allowing unequal group sizes. msWithin = 4
        // with n = 4 and 4 gives v = 2·0.5 = 1, so se = 1.
        const double v = msWithin / 2.0 * (1.0 / a.n + 1.0 / b.n);
        if (!(v > 0)) return untestedRow(a, b, PostHocMethod::tukeyHSD, noSpread(a, b));
        // The effect size divides by the pooled within-group SD, the same for all pairs, not by
        // the pair's own spread.
        return rangeRow(a, b, std::sqrt(v), dfWithin, k, q95, a.minus(b) / sdWithin,
                        PostHocMethod::tukeyHSD);
    });
}

std::vector<PairwiseComparisonResult> gamesHowell(std::span<const NamedNumericGroup> groups) {
    const auto kept = keptGroups(groups);
    if (kept.size() < 2) return {};
    const int k = static_cast<int>(kept.size());
    // Every pair has a quantile at its own df: what depends on k alone is prepared once.
    const MathDistributions::StudentizedRangeQuantiles ranges(k);
    return rowsForPairs(kept.size(), [&](std::size_t i, std::size_t j) {
        const auto& a = kept[i];
        const auto& b = kept[j];
        if (auto reason = infiniteValues(a, b)) return untestedRow(a, b, PostHocMethod::gamesHowell, std::move(*reason));
        // Each group's own variance, not msWithin; these are the Welch terms.
        const double ai = a.variance / a.n;
        const double aj = b.variance / b.n;
        const double o = ai + aj;
        // Welch-Satterthwaite denominator. With variances 2 and 0.5 at n = 2 each: ai = 1, aj =
        // 0.25, o = 1.25, h ≈ 1.0625, df ≈ 1.47, so the pair is untested through tooFewCases.
        const double h = ai * ai / (a.n - 1) + aj * aj / (b.n - 1);
        if (neitherVaries(a, b) || !(o > 0) || !(h > 0))
            return untestedRow(a, b, PostHocMethod::gamesHowell, noSpread(a, b));
        // The studentized range takes no fewer than 2 degrees of freedom.
        const double df = o * o / h;
        if (!(df >= 2)) return untestedRow(a, b, PostHocMethod::gamesHowell, tooFewCases(a, b));
        const double q95 = ranges.quantile(0.95, df);
        // Standardized by the root of the average of the two variances, unlike Tukey's shared SD.
        const double effectSize = a.minus(b) / std::sqrt((a.variance + b.variance) / 2.0);
        // sqrt(o/2) keeps the range scale of Tukey's se, while the interval still uses q95 times
        // that se.
        return rangeRow(a, b, std::sqrt(o / 2.0), df, k, q95, effectSize, PostHocMethod::gamesHowell);
    });
}

std::vector<PairwiseComparisonResult> pairwiseTTests(std::span<const NamedNumericGroup> groups,
                                                     PostHocMethod method, bool equalVariances) {
    const auto kept = keptGroups(groups);
    std::vector<PairwiseComparisonResult> rows;
    for (const auto& [i, j] : pairsOf(kept.size())) {
        const auto& a = kept[i];
        const auto& b = kept[j];
        if (auto reason = infiniteValues(a, b)) {
            rows.push_back(untestedRow(a, b, method, std::move(*reason)));
            continue;
        }
        // Computed in both branches because the effect size below always uses the pooled SD, even
        // for Welch tests.
        const double pooled = ((a.n - 1) * a.variance + (b.n - 1) * b.variance) / (a.n + b.n - 2);
        double se = 0;
        double df = 0;
        if (equalVariances) {
            se = std::sqrt(pooled * (1.0 / a.n + 1.0 / b.n));
            df = a.n + b.n - 2;
        } else {
            const double va = a.variance / a.n;
            const double vb = b.variance / b.n;
            se = std::sqrt(va + vb);
            // If both variances are 0 this is 0/0 = NaN, caught by the finiteness check below. If
            // only one is 0, df reduces to the other group's n − 1.
            df = (va + vb) * (va + vb) / (va * va / (a.n - 1) + vb * vb / (b.n - 1));
        }
        // neitherVaries is checked as well as se, so exactly-equal groups are untested even if
        // rounding left se slightly positive.
        if (neitherVaries(a, b) || !(se > 0) || !std::isfinite(df)) {
            rows.push_back(untestedRow(a, b, method, noSpread(a, b)));
            continue;
        }

        PairwiseComparisonResult row;
        row.groupA = a.group->name;
        row.groupB = b.group->name;
        row.meanDifference = a.minus(b);
        row.standardError = se;
        row.testStatistic = row.meanDifference / se;
        row.degreesOfFreedom = df;
        const double t = row.testStatistic;
        // An infinite t, from a finite difference over a tiny se, is given p = 0 rather than
        // passed to studentTPValue.
        if (!(df > 0) || std::isnan(t))
            row.rawPValue = std::nan("");
        else if (std::isinf(t))
            row.rawPValue = 0;
        else
            row.rawPValue = std::clamp(MathDistributions::studentTPValue(t, df), 0.0, 1.0);
        // The interval half-width uses the critical t at 0.05 for this pair's df, unadjusted for
        // multiplicity.
        const double critical = MathDistributions::studentTCritical(0.05, df);
        row.confidenceIntervalLower = row.meanDifference - se * critical;
        row.confidenceIntervalUpper = row.meanDifference + se * critical;
        row.effectSize = row.meanDifference / std::sqrt(pooled);
        row.hedgesG = hedgesG(*row.effectSize, df);
        row.method = method;
        rows.push_back(std::move(row));
    }

    // Adjusted p and interpretation are set only here, so rows pushed above still carry default
    // adjusted values until this call.
    adjustTested(rows, method, [&](const PairwiseComparisonResult& row) { return methodSentence(row, method); });
    return rows;
}

std::vector<PairwiseComparisonResult> dunnTest(std::span<const NamedNumericGroup> groups) {
    const auto kept = keptGroups(groups);
    if (kept.size() < 2) return {};

    std::vector<double> pooled;
    // Values of all kept groups are concatenated in kept order, so group g occupies a contiguous
    // slice starting at the sum of earlier group sizes.
    for (const auto& group : kept) pooled.insert(pooled.end(), group.group->values.begin(), group.group->values.end());
    const double bigN = static_cast<double>(pooled.size());
    if (pooled.size() <= kept.size()) return {};

    // Mean rank of every kept group; pooled values are in group order.
    const auto ranks = RankStatistics::averageRanks(pooled);
    std::vector<double> meanRanks;
    meanRanks.reserve(kept.size());
    // offset walks those slices. For sizes 3 and 2, ranks 0–2 go to the first group and 3–4 to the
    // second.
    std::size_t offset = 0;
    for (const auto& group : kept) {
        const std::size_t count = group.group->values.size();
        double sum = 0;
        for (std::size_t r = offset; r < offset + count; ++r) sum += ranks[r];
        meanRanks.push_back(sum / group.n);
        offset += count;
    }

    double ties = 0;
    for (const double t : RankStatistics::tieGroupSizes(pooled)) ties += t * t * t - t;
    // Rank variance with tie correction. Four equal values give one tie of size 4: ties = 64 − 4 =
    // 60 and s2 = 20/12 − 60/36 = 0, so every pair becomes untested for no spread.
    const double s2 = bigN * (bigN + 1) / 12.0 - ties / (12.0 * (bigN - 1));

    std::vector<PairwiseComparisonResult> rows;
    for (const auto& [i, j] : pairsOf(kept.size())) {
        const double v = s2 * (1.0 / kept[i].n + 1.0 / kept[j].n);
        if (!(v > 0)) {
            rows.push_back(untestedRow(kept[i], kept[j], PostHocMethod::dunn, noSpread(kept[i], kept[j])));
            // untestedRow filled the difference of means, which is overwritten with the mean rank
            // difference to match tested Dunn rows.
            rows.back().meanDifference = meanRanks[i] - meanRanks[j];
            continue;
        }
        PairwiseComparisonResult row;
        row.groupA = kept[i].group->name;
        row.groupB = kept[j].group->name;
        row.meanDifference = meanRanks[i] - meanRanks[j];
        row.standardError = std::sqrt(v);
        row.testStatistic = row.meanDifference / row.standardError;
        // The magnitude feeds the two-sided p, while testStatistic keeps its sign.
        const double z = std::abs(row.testStatistic);
        // Two-sided normal tail; erfc keeps small p values accurate.
        row.rawPValue = std::isfinite(z) ? std::clamp(std::erfc(z / std::sqrt(2.0)), 0.0, 1.0) : std::nan("");
        row.method = PostHocMethod::dunn;
        rows.push_back(std::move(row));
    }

    // holmPairwiseT is passed only to select the Holm step-down inside adjust; the rows themselves
    // carry PostHocMethod::dunn.
    adjustTested(rows, PostHocMethod::holmPairwiseT, [](const PairwiseComparisonResult& row) {
        return adjustmentSentence(row, "Dunn's test (Holm-adjusted).");
    });
    return rows;
}

} // namespace vantrel::GroupComparisonEngine
