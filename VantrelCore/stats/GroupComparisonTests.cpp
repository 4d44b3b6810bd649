#include "VantrelCore/stats/GroupComparisonTests.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vantrel {

ANOVAResult ANOVAResult::make(ANOVAVariant variant, double f, std::int64_t dfBetween, std::int64_t dfWithin,
                              std::optional<double> dfNumerator, std::optional<double> dfDenominator,
                              double pValue, double etaSquared, double ssBetween, double ssWithin) {
    ANOVAResult result;
    result.variant = variant;
    result.f = f;
    result.dfBetween = dfBetween;
    result.dfWithin = dfWithin;
    result.dfNumerator = dfNumerator.value_or(static_cast<double>(dfBetween));
    result.dfDenominator = dfDenominator.value_or(static_cast<double>(dfWithin));
    result.pValue = pValue;
    result.etaSquared = etaSquared;
    result.ssBetween = ssBetween;
    result.ssWithin = ssWithin;
    return result;
}

// A hand-built result may carry zero degrees of freedom; its mean square is
// then 0 rather than an infinity or NaN.
double ANOVAResult::msBetween() const {
    return dfBetween > 0 ? ssBetween / static_cast<double>(dfBetween) : 0.0;
}

double ANOVAResult::msWithin() const {
    return dfWithin > 0 ? ssWithin / static_cast<double>(dfWithin) : 0.0;
}

namespace GroupComparisonTests {

namespace {

// A p value from the t distribution, limited to [0, 1] (NaN stays NaN).
double clampedProbability(double p) {
    if (std::isnan(p)) return p;
    return std::clamp(p, 0.0, 1.0);
}

// A standard error below ten rounding units of the largest mean it is read
// against: the values differ only in their last bits (differences of 0.3
// as typed, each a little off as a double), so there is no variation to test,
// as R's t.test decides ("data are essentially constant").
bool essentiallyConstant(double standardError, double largestMean) {
    return standardError < 10 * std::numeric_limits<double>::epsilon() * std::fabs(largestMean);
}

// The t-test of one sample's mean against a reference (shared by the one-sample
// and paired forms); the caller has checked the size. Values that are all
// equal have no spread to test against, whatever their size.
std::optional<TTestResult> meanTTest(std::span<const double> values, double reference) {
    const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(values);
    if (moments.allEqual) return std::nullopt;
    const double s = std::sqrt(*moments.variance(true));
    if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
    const double n = static_cast<double>(values.size());
    if (essentiallyConstant(s / std::sqrt(n), moments.mean())) return std::nullopt;
    const double difference = moments.meanFrom(reference);
    TTestResult result;
    result.t = difference / (s / std::sqrt(n));
    result.degreesOfFreedom = n - 1;
    result.pValue = clampedProbability(MathDistributions::studentTPValue(result.t, result.degreesOfFreedom));
    result.effectSizeD = difference / s;
    result.meanDifference = difference;
    return result;
}

} // namespace

std::optional<ANOVAResult> oneWayANOVA(const std::vector<std::vector<double>>& groups) {
    std::vector<DescriptiveStatistics::Moments> kept;
    std::size_t total = 0;
    std::int64_t infinite = 0;
    for (const std::vector<double>& group : groups) {
        const DescriptiveStatistics::FiniteValues finite = DescriptiveStatistics::finiteValues(group);
        infinite += finite.infinite;
        if (finite.values.size() < 2) continue;
        kept.push_back(DescriptiveStatistics::moments(finite.values));
        total += finite.values.size();
    }
    if (kept.size() < 2) return std::nullopt;

    // Sums of squares about each group's own pivot (within) and the group
    // means read against the first group's pivot (between), so neither the
    // outcome's distance from zero nor a group of equal values adds rounding.
    const double reference = kept.front().pivot;
    double ssWithin = 0.0;
    double weightedMeans = 0.0;
    for (const DescriptiveStatistics::Moments& group : kept) {
        ssWithin += group.sumOfSquares;
        weightedMeans += static_cast<double>(group.n) * group.meanFrom(reference);
    }
    const double grandMean = weightedMeans / static_cast<double>(total); // less the reference
    double ssBetween = 0.0;
    for (const DescriptiveStatistics::Moments& group : kept) {
        const double gap = group.meanFrom(reference) - grandMean;
        ssBetween += static_cast<double>(group.n) * gap * gap;
    }

    const auto k = static_cast<std::int64_t>(kept.size());
    const auto n = static_cast<std::int64_t>(total);
    const std::int64_t dfBetween = k - 1;
    const std::int64_t dfWithin = n - k;
    // An infinite or NaN within sum (non-finite or overflowing values) would
    // give a meaningless F; it is treated like a zero one.
    if (dfWithin <= 0 || !(ssWithin > 0) || !std::isfinite(ssWithin)) return std::nullopt;

    const double f = (ssBetween / static_cast<double>(dfBetween)) / (ssWithin / static_cast<double>(dfWithin));
    const double p = MathDistributions::fRightTailPValue(f, static_cast<double>(dfBetween), static_cast<double>(dfWithin));
    ANOVAResult result = ANOVAResult::make(ANOVAVariant::classicOneWay, f, dfBetween, dfWithin, std::nullopt,
                                           std::nullopt, clampedProbability(p), ssBetween / (ssBetween + ssWithin),
                                           ssBetween, ssWithin);
    result.infiniteLeftOut = infinite;
    return result;
}

namespace {

// A t-test's result naming the infinite values it left out.
std::optional<TTestResult> naming(std::optional<TTestResult> result, std::int64_t infinite) {
    if (result) result->infiniteLeftOut = infinite;
    return result;
}

} // namespace

std::optional<TTestResult> independentSamplesTTest(std::span<const double> sample1, std::span<const double> sample2,
                                                   bool equalVariances) {
    const DescriptiveStatistics::FiniteValues finite1 = DescriptiveStatistics::finiteValues(sample1);
    const DescriptiveStatistics::FiniteValues finite2 = DescriptiveStatistics::finiteValues(sample2);
    if (finite1.infinite > 0 || finite2.infinite > 0 || finite1.values.size() != sample1.size() ||
        finite2.values.size() != sample2.size())
        return naming(independentSamplesTTest(finite1.values, finite2.values, equalVariances),
                      finite1.infinite + finite2.infinite);
    if (sample1.size() < 2 || sample2.size() < 2) return std::nullopt;
    const DescriptiveStatistics::Moments first = DescriptiveStatistics::moments(sample1);
    const DescriptiveStatistics::Moments second = DescriptiveStatistics::moments(sample2);
    // Two samples without variation have no standard error, whatever their values.
    if (first.allEqual && second.allEqual) return std::nullopt;
    const double n1 = static_cast<double>(sample1.size());
    const double n2 = static_cast<double>(sample2.size());
    const double v1 = *first.variance(true);
    const double v2 = *second.variance(true);
    const double pooledVariance = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);

    double se = 0;
    double df = 0;
    if (equalVariances) {
        se = std::sqrt((1 / n1 + 1 / n2) * pooledVariance);
        df = n1 + n2 - 2;
    } else {
        const double a = v1 / n1;
        const double b = v2 / n2;
        se = std::sqrt(a + b);
        df = (a + b) * (a + b) / (a * a / (n1 - 1) + b * b / (n2 - 1));
    }
    if (!(se > 0) || !std::isfinite(se) ||
        essentiallyConstant(se, std::max(std::fabs(first.mean()), std::fabs(second.mean()))))
        return std::nullopt;

    TTestResult result;
    result.meanDifference = first.meanMinus(second);
    result.t = result.meanDifference / se;
    result.degreesOfFreedom = df;
    result.pValue = clampedProbability(MathDistributions::studentTPValue(result.t, df));
    result.effectSizeD = result.meanDifference / std::sqrt(pooledVariance);
    return result;
}

std::optional<TTestResult> oneSampleTTest(std::span<const double> values, double populationMean) {
    const DescriptiveStatistics::FiniteValues finite = DescriptiveStatistics::finiteValues(values);
    if (finite.values.size() < 2) return std::nullopt;
    return naming(meanTTest(finite.values, populationMean), finite.infinite);
}

std::optional<TTestResult> pairedSamplesTTest(std::span<const double> before, std::span<const double> after) {
    if (before.size() != after.size()) return std::nullopt;
    std::vector<double> differences;
    differences.reserve(before.size());
    std::int64_t infinite = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (std::isinf(before[i]) || std::isinf(after[i])) ++infinite;
        if (std::isfinite(before[i]) && std::isfinite(after[i])) differences.push_back(after[i] - before[i]);
    }
    if (differences.size() < 2) return std::nullopt;
    return naming(meanTTest(differences, 0.0), infinite);
}

std::vector<ANOVAPairwiseComparison> pairwiseComparisons(std::span<const NamedNumericGroup> groups,
                                                         const ANOVAResult& anova, double familyConfidenceLevel) {
    struct Kept {
        const NamedNumericGroup* group;
        DescriptiveStatistics::Moments moments;
        double n;
    };
    std::vector<Kept> kept;
    for (const NamedNumericGroup& group : groups) {
        const DescriptiveStatistics::FiniteValues finite = DescriptiveStatistics::finiteValues(group.values);
        if (finite.values.size() < 2) continue;
        kept.push_back({&group, DescriptiveStatistics::moments(finite.values), static_cast<double>(finite.values.size())});
    }
    std::vector<ANOVAPairwiseComparison> comparisons;
    if (kept.size() < 2) return comparisons;

    const double k = static_cast<double>(kept.size());
    const double m = k * (k - 1) / 2;
    const double perComparisonConfidence = std::pow(familyConfidenceLevel, 1.0 / m);
    const double dfWithin = static_cast<double>(anova.dfWithin);
    const double tCritical = MathDistributions::studentTCritical(1 - perComparisonConfidence, dfWithin);
    const double msWithin = anova.msWithin();

    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        for (std::size_t j = i + 1; j < kept.size(); ++j) {
            const double se = std::sqrt(msWithin * (1 / kept[i].n + 1 / kept[j].n));
            if (!(se > 0)) continue;
            const double difference = kept[i].moments.meanMinus(kept[j].moments);
            const double rawP = dfWithin < 1
                                    ? std::numeric_limits<double>::quiet_NaN()
                                    : clampedProbability(MathDistributions::studentTPValue(difference / se, dfWithin));
            ANOVAPairwiseComparison comparison;
            comparison.groupI = kept[i].group->name;
            comparison.groupJ = kept[j].group->name;
            comparison.meanDifference = difference;
            comparison.standardError = se;
            const double adjusted = 1 - std::pow(1 - rawP, m);
            comparison.pValue = std::isnan(adjusted) ? adjusted : std::min(adjusted, 1.0);
            comparison.lowerBound = difference - tCritical * se;
            comparison.upperBound = difference + tCritical * se;
            comparisons.push_back(std::move(comparison));
        }
    }
    return comparisons;
}

} // namespace GroupComparisonTests

} // namespace vantrel
