/*
 * Fisher's exact test on a 2 x 2 table of counts a, b (first row) and c, d (second row). The count
 * overload rejects negative counts, margin overflow and zero margins, then returns a blocked
 * result for tables over kMaximumObservations. Otherwise it sums hypergeometric probabilities in
 * log space over every feasible top-left cell with the observed margins, giving the two-sided and
 * the smaller one-sided p value, and adds readiness cautions. The text overload builds a
 * contingency table from two columns and forwards its four counts.
 */
#include "VantrelCore/models/FisherExactTests.hpp"

#include "VantrelCore/models/ContingencyTable.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::FisherExactTests {
namespace {

// ln n! as lnΓ(n + 1), so factorials of millions stay finite; for n = 4 this is ln 24.
double logFactorial(std::int64_t n) { return MathDistributions::logGamma(static_cast<double>(n) + 1); }

double clampProbability(double p) {
    // Rounding in the sum of exponentials can leave a total slightly above 1; NaN or a negative
    // value becomes 0.
    if (std::isnan(p) || p < 0) return 0.0;
    return std::min(p, 1.0);
}

} // namespace

std::optional<FisherExactResult> test(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    if (a < 0 || b < 0 || c < 0 || d < 0) return std::nullopt;
    std::int64_t r1, r2, c1, c2, N;
    // Each margin and N is computed with an overflow check, so huge counts give no result instead
    // of wrapped sums.
    if (__builtin_add_overflow(a, b, &r1) || __builtin_add_overflow(c, d, &r2) || __builtin_add_overflow(a, c, &c1) ||
        __builtin_add_overflow(b, d, &c2) || __builtin_add_overflow(r1, r2, &N))
        return std::nullopt;
    // A zero margin leaves only one possible table, so the test is not defined.
    if (N < 1 || r1 < 1 || r2 < 1 || c1 < 1 || c2 < 1) return std::nullopt;

    FisherExactResult result;
    result.observed = {{a, b}, {c, d}};
    if (b >= 1 && c >= 1)
        result.oddsRatio =
            (static_cast<double>(a) * static_cast<double>(d)) / (static_cast<double>(b) * static_cast<double>(c));
    AnalysisReadiness& readiness = result.readiness;
    readiness.minimumRequired = "a 2x2 table with positive row and column margins";
    readiness.totalRows = readiness.validCases = N;
    // The blocked result keeps the observed counts and any odds ratio, but carries NaN p values.
    if (N > kMaximumObservations) {
        result.pValue = result.oneSidedPValue = std::numeric_limits<double>::quiet_NaN();
        readiness.status = AnalysisReadinessStatus::blocked;
        readiness.minimumRequired = "a 2x2 table with positive row and column margins and at most " +
                                    numtext::integer(kMaximumObservations) + " observations";
        readiness.issues = {{AnalysisReadinessStatus::blocked,
                             "The table has " + numtext::integer(N) +
                                 " observations, too large for an exact test; use the chi-square test."}};
        return result;
    }

    // ln(r1! r2! c1! c2! / N!) is shared by every table with these margins.
    const double constant = logFactorial(r1) + logFactorial(r2) + logFactorial(c1) + logFactorial(c2) - logFactorial(N);
    const auto logP = [&](std::int64_t x) {
        // With top-left cell x, the other cells are r1 - x, c1 - x and r2 - c1 + x.
        return constant - logFactorial(x) - logFactorial(r1 - x) - logFactorial(c1 - x) - logFactorial(r2 - c1 + x);
    };
    const double observedLogP = constant - logFactorial(a) - logFactorial(b) - logFactorial(c) - logFactorial(d);
    double twoSided = 0, lower = 0, upper = 0;
    // Bottom-right r2 - c1 + x = d - a + x must be at least 0, so x starts at max(0, a - d). For a
    // = 3, b = 1, c = 1, d = 3, x runs from 0 to 4.
    for (std::int64_t x = std::max<std::int64_t>(0, a - d), hi = std::min(r1, c1); x <= hi; ++x) {
        const double lp = logP(x);
        const double p = std::exp(lp);
        // The 1e-7 log tolerance counts tables whose probability equals the observed one except
        // for rounding.
        if (lp <= observedLogP + 1e-7) twoSided += p;
        // Both tails include the observed table, so their sum exceeds 1 by its probability.
        if (x <= a) lower += p;
        if (x >= a) upper += p;
    }

    result.pValue = clampProbability(twoSided);
    result.oneSidedPValue = clampProbability(std::min(lower, upper));

    using enum AnalysisReadinessStatus;
    // Below 20 observations the test stays exact but gets a power caution.
    if (N <= 19)
        readiness.issues.push_back({caution, "The table has only " + numtext::integer(N) +
                                                 " observations. Fisher's exact test stays valid on small samples, "
                                                 "but a tiny table still carries little statistical power."});
    if (a == 0 || b == 0 || c == 0 || d == 0)
        readiness.issues.push_back({caution, "At least one cell is empty, so the odds ratio is undefined or infinite. "
                                             "The exact p-value is still valid; interpret the effect size with care."});
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return result;
}

std::optional<FisherExactResult> test(std::span<const std::string> exposure, std::span<const std::string> outcome) {
    const auto table = ContingencyTable::of(exposure, outcome);
    if (!table || table->rowLabels.size() != 2 || table->columnLabels.size() != 2) return std::nullopt;
    return test(table->counts[0][0], table->counts[0][1], table->counts[1][0], table->counts[1][1]);
}

} // namespace vantrel::FisherExactTests
