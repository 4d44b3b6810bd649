#pragma once
// The records of the one-way group comparison: per-group summaries,
// homogeneity tests, pairwise comparisons, effect sizes, warnings, the
// plain-language texts, the method record and the analysis result that
// carries them all. Plain values, built once by the engine and only read.
#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Severity of an assumption warning, rising.
enum class WarningLevel { info, caution, serious };

template <> struct EnumTable<WarningLevel> {
    static constexpr EnumCase<WarningLevel> cases[] = {
        {WarningLevel::info, "info", "Info"},
        {WarningLevel::caution, "caution", "Caution"},
        {WarningLevel::serious, "serious", "Serious"},
    };
};

// The raw value is also the level's identity.
inline std::string_view id(WarningLevel level) { return rawValue(level); }

// The pairwise procedure behind a list of comparisons.
enum class PostHocMethod { tukeyHSD, gamesHowell, holmPairwiseT, bonferroniPairwiseT, dunn };

template <> struct EnumTable<PostHocMethod> {
    static constexpr EnumCase<PostHocMethod> cases[] = {
        {PostHocMethod::tukeyHSD, "tukey_hsd", "Tukey HSD"},
        {PostHocMethod::gamesHowell, "games_howell", "Games-Howell"},
        {PostHocMethod::holmPairwiseT, "holm_pairwise_t", "Holm pairwise t-tests"},
        {PostHocMethod::bonferroniPairwiseT, "bonferroni_pairwise_t", "Bonferroni pairwise t-tests"},
        {PostHocMethod::dunn, "dunn", "Dunn test"},
    };
};

// The raw value is also the method's identity.
inline std::string_view id(PostHocMethod method) { return rawValue(method); }
// Every procedure computes exact p values.
constexpr bool exactPValuesImplemented(PostHocMethod) { return true; }

// Centre of the absolute deviations in the homogeneity test. It is never
// stored; its display name is the name of the test it gives: mean gives
// "Levene", median gives "Brown-Forsythe".
enum class LeveneCenter { mean, median };

template <> struct EnumTable<LeveneCenter> {
    static constexpr EnumCase<LeveneCenter> cases[] = {
        {LeveneCenter::mean, "mean", "Levene"},
        {LeveneCenter::median, "median", "Brown-Forsythe"},
    };
};

// Descriptive figures of one group's outcome values.
struct GroupSummary {
    std::string groupLabel;
    std::int64_t n = 0;
    // The group's rows left out of its figures, each kind apart: missing
    // cells (absent or NaN), ±∞, and cells that are neither numbers nor missing.
    std::int64_t missingN = 0;
    std::int64_t infiniteN = 0;
    std::int64_t notNumberN = 0;
    std::optional<double> mean;
    std::optional<double> median;
    std::optional<double> standardDeviation;
    std::optional<double> variance;
    std::optional<double> standardError;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> confidenceIntervalLower;
    std::optional<double> confidenceIntervalUpper;
    std::vector<double> validValues;

    GroupSummary() = default;
    // Figures of the finite values; the interval is the 0.95 Student t
    // interval for the mean. Of the absent entries, `notNumbers` are cells
    // that are not numbers (the caller knows them, NumberColumn); the others
    // are missing.
    GroupSummary(std::string groupLabel, std::span<const std::optional<double>> values, std::int64_t notNumbers = 0);

    const std::string& id() const { return groupLabel; }
    // The group's rows.
    std::int64_t totalN() const { return n + leftOutN(); }
    std::int64_t leftOutN() const { return missingN + infiniteN + notNumberN; }
    // missingN / totalN, 0 for an empty group.
    double missingRate() const;
    // leftOutN / totalN, 0 for an empty group.
    double leftOutRate() const;
    NamedNumericGroup namedGroup() const;
    // Enough values to enter the comparison (n >= 2).
    bool isValid() const { return n >= 2; }

    bool operator==(const GroupSummary&) const = default;
};

struct HomogeneityTestResult {
    std::string testName; // "Levene" or "Brown-Forsythe"
    double statistic = 0;
    double df1 = 0;
    double df2 = 0;
    double pValue = 0;
    std::string interpretation;
    WarningLevel warningLevel = WarningLevel::info;

    const std::string& id() const { return testName; }
    bool operator==(const HomogeneityTestResult&) const = default;
};

// One comparison of two groups; A comes before B in group order.
struct PairwiseComparisonResult {
    std::string groupA;
    std::string groupB;
    double meanDifference = 0;
    double standardError = 0;
    double testStatistic = 0;
    std::optional<double> degreesOfFreedom;
    double rawPValue = 0;
    double adjustedPValue = 0;
    std::optional<double> confidenceIntervalLower;
    std::optional<double> confidenceIntervalUpper;
    std::optional<double> effectSize;
    std::optional<double> hedgesG;
    PostHocMethod method = PostHocMethod::tukeyHSD;
    std::string interpretation;
    // Why the procedure could not test this pair ("too few cases in B for
    // this test"); its statistic and p values are then NaN. Absent for a
    // tested pair.
    std::optional<std::string> untestedReason;

    // "<groupA>-<groupB>-<method raw value>".
    std::string id() const;
    bool operator==(const PairwiseComparisonResult&) const = default;
};

struct EffectSizeResult {
    std::optional<double> etaSquared;
    std::optional<double> omegaSquared;
    std::optional<double> epsilonSquared;
    std::string interpretation;

    bool operator==(const EffectSizeResult&) const = default;
};

struct AssumptionWarning {
    WarningLevel level = WarningLevel::info;
    std::string message;

    // "<level raw value>-<message>".
    std::string id() const;
    bool operator==(const AssumptionWarning&) const = default;
};

struct GroupComparisonInterpretation {
    std::string summary;
    std::string testChoiceReason;
    std::string postHocSummary;
    std::vector<std::string> limitations;
    std::vector<std::string> whatNotToClaim;

    bool operator==(const GroupComparisonInterpretation&) const = default;
};

// How the comparison was made.
struct GroupComparisonMethodFile {
    std::string analysisType;
    std::string outcomeVariable;
    std::string groupingVariable;
    std::vector<std::string> groupsIncluded;
    std::string missingDataRule;
    double alphaLevel = 0.05;
    double confidenceLevel = 0.95;
    std::string varianceTestUsed;
    std::string assumptionDecisionRule;
    ANOVAVariant anovaVariantUsed = ANOVAVariant::classicOneWay;
    std::vector<ANOVAVariant> omnibusTestsComputed;
    PostHocMethod postHocMethodUsed = PostHocMethod::tukeyHSD;
    PostHocMethod recommendedPostHocMethod = PostHocMethod::tukeyHSD;
    std::string postHocImplementationNote;
    std::string effectSizeMethod;
    std::vector<std::string> effectSizeMethods;
    std::string readinessSummary;
    std::chrono::sys_seconds timestamp{};
    std::string engineVersion;
    std::vector<AssumptionWarning> warnings;

    bool operator==(const GroupComparisonMethodFile&) const = default;
};

struct GroupComparisonAnalysisResult {
    std::string outcomeName;
    std::string groupName;
    AnalysisReadiness readiness;
    std::vector<GroupSummary> groupSummaries; // the valid groups, in label order
    std::int64_t missingGroupRows = 0;
    std::vector<HomogeneityTestResult> homogeneityTests;
    ANOVAVariant selectedVariant = ANOVAVariant::classicOneWay;
    ANOVAResult selectedANOVA;
    std::optional<ANOVAResult> classicANOVA;
    std::optional<ANOVAResult> welchANOVA;
    std::optional<ANOVAResult> brownForsytheANOVA;
    std::optional<ANOVAResult> kruskalWallis;
    PostHocMethod postHocMethod = PostHocMethod::tukeyHSD;
    PostHocMethod recommendedPostHocMethod = PostHocMethod::tukeyHSD;
    std::vector<PairwiseComparisonResult> pairwiseComparisons;
    std::vector<PairwiseComparisonResult> bonferroniComparisons;
    EffectSizeResult effectSizes;
    std::vector<AssumptionWarning> warnings;
    GroupComparisonInterpretation interpretation;
    GroupComparisonMethodFile methodFile;

    // Sum of n over the group summaries.
    std::int64_t validN() const;
    bool operator==(const GroupComparisonAnalysisResult&) const = default;
};

} // namespace vantrel

// The enumerations with raw values hash their raw value text.
template <> struct std::hash<vantrel::WarningLevel> {
    std::size_t operator()(vantrel::WarningLevel level) const noexcept;
};
template <> struct std::hash<vantrel::PostHocMethod> {
    std::size_t operator()(vantrel::PostHocMethod method) const noexcept;
};
