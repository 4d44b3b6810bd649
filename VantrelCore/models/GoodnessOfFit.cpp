#include "VantrelCore/models/GoodnessOfFit.hpp"

#include "VantrelCore/models/CategoryColumns.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <cmath>
#include <unordered_map>

namespace vantrel::GoodnessOfFit {
namespace {

// Builds readiness from the total, the category count k and the number of expected cells below 5;
// low-expected and small-total cautions can appear together.
AnalysisReadiness readinessOf(std::int64_t total, std::int64_t k, std::int64_t low) {
    using enum AnalysisReadinessStatus;
    AnalysisReadiness readiness;
    if (low >= 1)
        readiness.issues.push_back({caution, numtext::integer(low) + " of " + numtext::integer(k) +
                                                 " expected cells are below 5; the chi-square approximation may not "
                                                 "hold."});
    // For example, 4 categories with a total of 19 is below 20 and gets the exploratory caution.
    if (total < 5 * k)
        readiness.issues.push_back({caution, "Total count " + numtext::integer(total) + " is small relative to " +
                                                 numtext::integer(k) +
                                                 " categories; treat the result as exploratory."});
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    readiness.minimumRequired =
        "at least 2 categories with a positive total count; expected cells of at least 5 for a reliable approximation";
    readiness.totalRows = readiness.validCases = total;
    return readiness;
}

} // namespace

std::optional<GoodnessOfFitResult> chiSquare(std::span<const std::int64_t> observed,
                                             const std::optional<std::vector<std::string>>& categoryLabels,
                                             const std::optional<std::vector<double>>& expectedProportions) {
    const std::size_t k = observed.size();
    if (k < 2) return std::nullopt;
    // A negative count would be summed as if it were data and reported as a
    // valid test; it gives no result, as in Fisher's test.
    std::int64_t total = 0;
    for (const std::int64_t count : observed)
        if (count < 0 || __builtin_add_overflow(total, count, &total)) return std::nullopt;
    if (total < 1) return std::nullopt;

    GoodnessOfFitResult result;
    if (categoryLabels && categoryLabels->size() == k) {
        result.categoryLabels = *categoryLabels;
    } else {
        for (std::size_t i = 0; i < k; ++i)
            result.categoryLabels.push_back("Category " + numtext::integer(static_cast<std::int64_t>(i + 1)));
    }
    const auto T = static_cast<double>(total);
    if (!expectedProportions || expectedProportions->size() != k) {
        // With equal proportions each cell expects T / k; for T = 30 and k = 3, each expects 10.
        result.expected.assign(k, T / static_cast<double>(k));
    } else {
        double sum = 0;
        // An infinite weight would leave every other category expecting 0
        // and itself NaN: no result, as for a weight that is not a number.
        for (const double p : *expectedProportions) {
            // !(p > 0) also rejects NaN. A zero weight, which the text overload gives to an
            // unmatched label, makes the whole call return no result.
            if (!(p > 0) || !std::isfinite(p)) return std::nullopt;
            sum += p;
        }
        if (!(sum > 0)) return std::nullopt;
        // Weights are scaled to sum to 1, then multiplied by T; weights 1 and 3 with T = 40 expect
        // 10 and 30.
        for (const double p : *expectedProportions) result.expected.push_back((p / sum) * T);
    }
    std::int64_t low = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double e = result.expected[i];
        if (e < 5) ++low;
        if (e > 0) {
            const double d = static_cast<double>(observed[i]) - e;
            result.statistic += d * d / e;
        }
    }
    const auto kk = static_cast<std::int64_t>(k);
    result.degreesOfFreedom = kk - 1;
    // Degrees of freedom are k - 1 because the expected counts are fixed to the observed total.
    result.pValue = MathDistributions::chiSquareRightTailPValue(result.statistic, static_cast<double>(kk - 1));
    result.observed.assign(observed.begin(), observed.end());
    // The warning uses the same low count that readinessOf receives, so the two messages agree.
    if (low >= 1)
        result.warnings.push_back(numtext::integer(low) + " of " + numtext::integer(kk) +
                                  " expected cells are below 5. The chi-square approximation may be unreliable; "
                                  "consider combining categories or an exact test.");
    result.readiness = readinessOf(total, kk, low);
    return result;
}

std::optional<GoodnessOfFitResult> chiSquare(std::span<const std::string> categories,
                                             const std::optional<std::map<std::string, double>>& expectedProportions) {
    const std::span<const std::string> columns[] = {categories};
    CategoryColumns::Coded coded = CategoryColumns::code(columns, categories.size());
    std::vector<std::string>& labels = coded.labels[0];
    // No result when no rows are coded or the column has fewer than two distinct categories.
    if (coded.count() == 0 || labels.size() < 2) return std::nullopt;
    std::vector<std::int64_t> counts(labels.size(), 0);
    // Each code indexes labels, which are in first-seen order, so counts line up with labels.
    for (const std::int32_t category : coded.codes[0]) ++counts[category];

    std::optional<std::vector<double>> proportions;
    if (expectedProportions) {
        // Weights keyed by the composed form of their text; the first of two
        // equivalent keys (in key order) wins.
        std::unordered_map<std::string, double> weightOf;
        // std::map iterates in key order, and try_emplace keeps the first entry, so the smaller of
        // two keys with the same composed form wins.
        for (const auto& [text, weight] : *expectedProportions) weightOf.try_emplace(text::nfc(text), weight);
        proportions.emplace();
        for (const std::string& label : labels) {
            const auto found = weightOf.find(text::nfc(label));
            proportions->push_back(found == weightOf.end() ? 0.0 : found->second);
        }
    }
    // labels refers into coded, which is not used after this call, so the labels can be moved into
    // the forwarded call.
    return chiSquare(counts, std::optional<std::vector<std::string>>(std::move(labels)), proportions);
}

} // namespace vantrel::GoodnessOfFit
