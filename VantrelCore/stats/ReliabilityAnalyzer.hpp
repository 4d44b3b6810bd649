#pragma once

// Cronbach's alpha with item diagnostics, and scale scores per case.
// An item matrix is one row per case, one optional value per item.

#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

namespace json { class Value; }

using ItemRow = std::vector<std::optional<double>>;
using ItemMatrix = std::vector<ItemRow>;

// How cases with missing item responses enter the analysis.
enum class ReliabilityMissingDataRule {
    listwiseDeletion,
    availableItemMean,
    excludeIfMissingMoreThanThreshold,
};

enum class ScaleScoreMethod {
    mean,
    sum,
};

template <> struct EnumTable<ReliabilityMissingDataRule> {
    static constexpr EnumCase<ReliabilityMissingDataRule> cases[] = {
        {ReliabilityMissingDataRule::listwiseDeletion, "listwise deletion", "Listwise deletion"},
        {ReliabilityMissingDataRule::availableItemMean, "available-item mean", "Available-item mean"},
        {ReliabilityMissingDataRule::excludeIfMissingMoreThanThreshold, "exclude case if missing more than threshold",
         "Missing threshold"},
    };
};

template <> struct EnumTable<ScaleScoreMethod> {
    static constexpr EnumCase<ScaleScoreMethod> cases[] = {
        {ScaleScoreMethod::mean, "mean", "Mean score"},
        {ScaleScoreMethod::sum, "sum", "Sum score"},
    };
};

// The diagnostics of one item.
struct ReliabilityItemStatistic {
    std::string itemName;
    std::optional<double> mean;
    std::optional<double> standardDeviation;
    std::int64_t missingCount = 0;
    std::optional<double> correctedItemTotalCorrelation;
    std::optional<double> alphaIfDeleted;

    const std::string& id() const { return itemName; }
    bool operator==(const ReliabilityItemStatistic&) const = default;
};

// The method record of one analysis.
struct ReliabilityMethodMetadata {
    std::string analysisType;
    std::string formula;
    ReliabilityMissingDataRule missingDataRule = ReliabilityMissingDataRule::listwiseDeletion;
    ScaleScoreMethod scaleScoreMethod = ScaleScoreMethod::mean;
    double minimumItemCompletion = 0;
    std::int64_t inputRows = 0;
    std::int64_t casesUsed = 0;
    std::int64_t itemCount = 0;
    std::string engineVersion;
    std::vector<std::string> reportingNotes;

    bool operator==(const ReliabilityMethodMetadata&) const = default;
};

struct ReliabilityResult {
    std::string constructName;
    std::vector<std::string> itemNames;
    std::int64_t casesUsed = 0;
    // ±∞ answers, counted as missing in their items and named in the warnings.
    std::int64_t infiniteAnswers = 0;
    // NaN answers, counted as missing and named in the same way.
    std::int64_t notANumberAnswers = 0;
    // One sentence per item whose cells are not all numbers or missing, the
    // item named (Q3: 1 value is not a number ("refused") and was left out.),
    // in item order; named in the warnings.
    std::vector<std::string> notNumberSentences;
    ReliabilityMissingDataRule missingDataRule = ReliabilityMissingDataRule::listwiseDeletion;
    std::optional<double> alpha;
    std::optional<double> averageInterItemCorrelation;
    std::optional<double> scaleScoreMean;
    std::optional<double> scaleScoreStandardDeviation;
    std::vector<ReliabilityItemStatistic> itemStatistics;
    std::vector<std::vector<std::optional<double>>> interItemCorrelationMatrix;
    std::vector<std::string> warnings;
    std::string interpretation;
    std::string recommendedAction;
    std::optional<AnalysisReadiness> readiness;
    std::optional<ReliabilityMethodMetadata> methodMetadata;

    bool operator==(const ReliabilityResult&) const = default;
};

// JSON forms (keys in field order; absent optionals are left out).
nlohmann::ordered_json toJSON(const ReliabilityItemStatistic& statistic);
nlohmann::ordered_json toJSON(const ReliabilityMethodMetadata& metadata);
nlohmann::ordered_json toJSON(const ReliabilityResult& result);
// Strict reading; throws json::JSONDecodingError naming the faulty key.
ReliabilityItemStatistic readReliabilityItemStatistic(const json::Value& value);
ReliabilityMethodMetadata readReliabilityMethodMetadata(const json::Value& value);
ReliabilityResult readReliabilityResult(const json::Value& value);

namespace ReliabilityAnalyzer {

ReliabilityResult analyze(const std::string& constructName, const std::vector<std::string>& itemNames,
                          const ItemMatrix& matrix, ReliabilityMissingDataRule missingDataRule,
                          ScaleScoreMethod scaleScoreMethod, double minimumItemCompletion);

AnalysisReadiness readiness(const std::vector<std::string>& itemNames, const ItemMatrix& matrix,
                            ReliabilityMissingDataRule missingDataRule, double minimumItemCompletion);

// Alpha of the rows complete in every entry; the item count is taken from the
// first complete row, and a later row shorter than that counts as incomplete.
std::optional<double> cronbachAlpha(const ItemMatrix& matrix);

// One entry per entry of the first row.
std::vector<std::optional<double>> correctedItemTotalCorrelations(const ItemMatrix& matrix);
std::vector<std::optional<double>> alphaIfDeleted(const ItemMatrix& matrix);

// The warning naming, in item order, every item whose corrected item-total
// correlation is negative ("Q3r and Q6r correlate negatively with the rest of
// the scale; they may be reverse-worded."); absent when none is. analyze
// gives it right after the validity warning, and the report states it too.
std::optional<std::string> negativeItemTotalWarning(const std::vector<ReliabilityItemStatistic>& itemStatistics);

// The cautions that name what the figures leave out or items, in this order:
// the ±∞ answers left out ("3 answers are infinite and were left out."), the
// NaN answers treated as missing; the negative item-total
// warning above; the items without variation, while alpha is present ("Qc has
// no variation; it adds nothing to the scale and lowers α.", the last clause
// only while alpha is positive, which is when it holds); under listwise
// deletion, each item missing in more than half the rows of the matrix
// ("Qfew alone leaves out 380 of 400 cases."), or, when no item does that
// alone but the deletion still leaves out more than half the rows, the
// deletion with the items missing in the most rows ("Listwise deletion leaves
// out 320 of 400 cases; Qh1 and Qh2 cost the most."); under the other rules,
// when the cases that answered too few items are more than half the rows, the
// rule with the items missing in the most rows ("The missing threshold rule
// leaves out 300 of 400 cases; Q1, Q2 and Q3 cost the most."). analyze gives them
// right after the validity warning, and the report's reliability line states
// them too.
std::vector<std::string> itemWarnings(const ReliabilityResult& result);

// The result naming each item's cells that are not numbers (`perItem`, in
// item order): its notNumberSentences, also among the warnings with the
// other answers left out.
void nameNotNumbers(ReliabilityResult& result, const std::vector<NotNumbers>& perItem);

// The texts analyze composes from its figures, reachable for tests.
namespace detail {
std::vector<std::string> warnings(std::optional<double> alpha, std::size_t itemCount, std::size_t casesUsed,
                                  ReliabilityMissingDataRule missingDataRule);
std::string interpretation(std::optional<double> alpha, std::size_t casesUsed, std::size_t itemCount);
std::string recommendedAction(std::optional<double> alpha, std::size_t itemCount);
} // namespace detail

} // namespace ReliabilityAnalyzer

namespace ScaleScoreBuilder {

std::optional<double> score(const ItemRow& row, ReliabilityMissingDataRule missingDataRule,
                            ScaleScoreMethod scaleScoreMethod, double minimumItemCompletion);
std::vector<std::optional<double>> scores(const ItemMatrix& matrix, ReliabilityMissingDataRule missingDataRule,
                                          ScaleScoreMethod scaleScoreMethod, double minimumItemCompletion);

} // namespace ScaleScoreBuilder

} // namespace vantrel

// Enumerations hash as their raw value text; the method record over all ten fields.
template <> struct std::hash<vantrel::ReliabilityMissingDataRule> {
    std::size_t operator()(vantrel::ReliabilityMissingDataRule rule) const noexcept;
};
template <> struct std::hash<vantrel::ScaleScoreMethod> {
    std::size_t operator()(vantrel::ScaleScoreMethod method) const noexcept;
};
template <> struct std::hash<vantrel::ReliabilityMethodMetadata> {
    std::size_t operator()(const vantrel::ReliabilityMethodMetadata& metadata) const noexcept;
};
