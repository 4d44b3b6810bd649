#include "VantrelCore/stats/McNemarTests.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace vantrel::McNemarTests {
namespace {

constexpr std::int64_t kExactRecommendedBelow = 25;

// 2 P(X <= k) for X ~ Binomial(n, 1/2), k <= n / 2, capped at 1: the sum of
// exp(ln n! - ln i! - ln (n - i)! - n ln 2) for i = 0 ... k. The terms rise
// with i; those whose logarithm is below -800 are exactly 0 as doubles, so the
// sum starts at the first term above that (found by bisection), which leaves
// the result unchanged and keeps the work near sqrt(n) terms for large n.
double exactTwoSidedPValue(std::int64_t n, std::int64_t k) {
    const double dn = static_cast<double>(n);
    const double front = MathDistributions::logGamma(dn + 1) - dn * std::numbers::ln2;
    const auto logTerm = [&](std::int64_t i) {
        const double di = static_cast<double>(i);
        return front - MathDistributions::logGamma(di + 1) - MathDistributions::logGamma(dn - di + 1);
    };
    constexpr double kVanishing = -800;
    std::int64_t low = 0;
    std::int64_t high = k; // logTerm(high) is the largest term's
    if (logTerm(high) < kVanishing) return 0;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (logTerm(middle) < kVanishing)
            low = middle + 1;
        else
            high = middle;
    }
    double tail = 0;
    for (std::int64_t i = low; i <= k; ++i) tail += std::exp(logTerm(i));
    return std::min(2 * tail, 1.0);
}

AnalysisReadiness makeReadiness(std::int64_t discordant, std::int64_t total) {
    AnalysisReadiness readiness;
    readiness.minimumRequired = "at least one discordant pair (b + c > 0)";
    readiness.totalRows = total;
    readiness.validCases = total;
    if (discordant < kExactRecommendedBelow)
        readiness.issues.push_back({AnalysisReadinessStatus::caution,
                                    "There are only " + numtext::integer(discordant) +
                                        " discordant pairs. Use the exact binomial p-value; the chi-square "
                                        "approximation is unreliable when discordant pairs are few."});
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return readiness;
}

} // namespace

std::optional<McNemarResult> test(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    if (a < 0 || b < 0 || c < 0 || d < 0) return std::nullopt;
    std::int64_t discordant = 0;
    std::int64_t concordant = 0;
    std::int64_t total = 0;
    if (__builtin_add_overflow(b, c, &discordant) || __builtin_add_overflow(a, d, &concordant) ||
        __builtin_add_overflow(discordant, concordant, &total))
        return std::nullopt;
    if (discordant < 1 || discordant > kMaximumDiscordantPairs) return std::nullopt;

    McNemarResult result;
    result.observed = {{{a, b}, {c, d}}};
    result.b = b;
    result.c = c;
    const double n = static_cast<double>(discordant);
    const double corrected = std::max(static_cast<double>(std::abs(b - c)) - 1, 0.0);
    result.statistic = corrected * corrected / n;
    result.degreesOfFreedom = 1;
    result.pValue = MathDistributions::chiSquareRightTailPValue(result.statistic, 1);
    result.exactPValue = exactTwoSidedPValue(discordant, std::min(b, c));
    result.usesExactRecommended = discordant < kExactRecommendedBelow;
    result.readiness = makeReadiness(discordant, total);
    return result;
}

std::optional<McNemarResult> test(const std::vector<bool>& before, const std::vector<bool>& after) {
    if (before.empty() || before.size() != after.size()) return std::nullopt;
    std::int64_t cells[2][2] = {{0, 0}, {0, 0}};
    for (std::size_t i = 0; i < before.size(); ++i) ++cells[before[i] ? 0 : 1][after[i] ? 0 : 1];
    return test(cells[0][0], cells[0][1], cells[1][0], cells[1][1]);
}

std::optional<McNemarResult> test(std::span<const std::string> before, std::span<const std::string> after) {
    if (before.size() != after.size()) return std::nullopt;
    std::vector<bool> beforeFlags;
    std::vector<bool> afterFlags;
    const std::string* first = nullptr;
    const std::string* second = nullptr;
    // Each text becomes a flag against the first category, or is the second
    // category; a third distinct text ends the test.
    const auto isFirst = [&](const std::string& text) -> std::optional<bool> {
        if (text == *first) return true;
        if (second == nullptr) second = &text;
        if (text == *second) return false;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (MissingValue::isMissing(before[i]) || MissingValue::isMissing(after[i])) continue;
        if (first == nullptr) first = &before[i];
        const std::optional<bool> beforeFlag = isFirst(before[i]);
        const std::optional<bool> afterFlag = isFirst(after[i]);
        if (!beforeFlag || !afterFlag) return std::nullopt;
        beforeFlags.push_back(*beforeFlag);
        afterFlags.push_back(*afterFlag);
    }
    if (second == nullptr) return std::nullopt; // no pair left, or a single category
    return test(beforeFlags, afterFlags);
}

} // namespace vantrel::McNemarTests
