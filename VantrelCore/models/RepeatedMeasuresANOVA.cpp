/*
 * Runs a one-way repeated-measures ANOVA on subjects measured under k conditions. run keeps only
 * subjects complete in every condition and shifts all values by one pivot. From the shifted values
 * it builds the subject, condition and error sums of squares, the F test and partial eta squared.
 * Sphericity comes from the eigenvalues of the Helmert-contrast covariance, which give the
 * Greenhouse-Geisser and Huynh-Feldt epsilons and Mauchly's W. Each pair of conditions then gets a
 * paired t-test with a Bonferroni adjustment, followed by readiness issues. Both public overloads
 * forward to run.
 */
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::RepeatedMeasuresANOVA {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// k x k sample covariance of the n rows (row-major n x k values) around the means.
std::vector<double> sampleCovarianceMatrix(std::span<const double> values, std::size_t n, std::size_t k,
                                           std::span<const double> means) {
    std::vector<double> s(k * k, 0.0);
    if (n < 2) return s;
    // Only the upper triangle is accumulated, b >= a. The next loop divides it by n - 1 and
    // mirrors it into the lower triangle. Both values and means are pivot-shifted, so the shift
    // cancels.
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t a = 0; a < k; ++a) {
            const double da = values[r * k + a] - means[a];
            for (std::size_t b = a; b < k; ++b) s[a * k + b] += da * (values[r * k + b] - means[b]);
        }
    for (std::size_t a = 0; a < k; ++a)
        for (std::size_t b = a; b < k; ++b) s[b * k + a] = s[a * k + b] /= static_cast<double>(n - 1);
    return s;
}

// Normalized Helmert contrasts, (k - 1) x k: row i (from 1) holds 1 in the
// first i positions and -i in position i, divided by sqrt(i + i^2).
std::vector<double> orthonormalContrasts(std::size_t k) {
    // For k = 3 the rows are (1, -1, 0)/√2 and (1, 1, -2)/√6. Each row sums to zero and has unit
    // length, and the rows are mutually orthogonal.
    std::vector<double> c((k - 1) * k, 0.0);
    for (std::size_t i = 1; i < k; ++i) {
        const double scale = std::sqrt(static_cast<double>(i + i * i));
        for (std::size_t j = 0; j < i; ++j) c[(i - 1) * k + j] = 1 / scale;
        c[(i - 1) * k + i] = -static_cast<double>(i) / scale;
    }
    return c;
}

// C S C', (k - 1) x (k - 1).
std::vector<double> contrastCovariance(std::span<const double> contrasts, std::span<const double> covariance,
                                       std::size_t k) {
    const std::size_t d = k - 1;
    // First C·S, which is (k - 1) x k. The second product multiplies by C' to give the symmetric
    // (k - 1) x (k - 1) result.
    std::vector<double> cs(d * k, 0.0);
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t m = 0; m < k; ++m)
            for (std::size_t j = 0; j < k; ++j) cs[i * k + j] += contrasts[i * k + m] * covariance[m * k + j];
    std::vector<double> out(d * d, 0.0);
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = 0; j < d; ++j)
            for (std::size_t m = 0; m < k; ++m) out[i * d + j] += cs[i * k + m] * contrasts[j * k + m];
    return out;
}

template <typename Value>
std::optional<RMANOVAResult> run(std::span<const std::vector<Value>> columns,
                                 std::span<const std::string> conditionNames) {
    const std::size_t k = columns.size();
    // Fewer than two conditions, a name count other than k, or an empty first column gives no
    // result.
    if (k < 2 || conditionNames.size() != k || columns.front().empty()) return std::nullopt;
    const std::size_t length = columns.front().size();
    for (const auto& column : columns)
        if (column.size() != length) return std::nullopt;

    std::vector<double> values; // complete subjects, row-major n x k
    // Listwise deletion per subject: a row is kept only if every condition's value in it is
    // usable.
    for (std::size_t row = 0; row < length; ++row) {
        bool complete = true;
        for (std::size_t j = 0; complete && j < k; ++j) complete = CompleteCases::usable(columns[j][row]);
        if (!complete) continue;
        for (std::size_t j = 0; j < k; ++j) values.push_back(CompleteCases::valueOf(columns[j][row]));
    }
    const std::size_t n = values.size() / k;
    // At least two complete subjects keeps n - 1, the error degrees of freedom and the covariance
    // divisors above zero.
    if (n < 2) return std::nullopt;
    const auto nd = static_cast<double>(n);
    const auto kd = static_cast<double>(k);

    RMANOVAResult result;
    result.conditionNames.assign(conditionNames.begin(), conditionNames.end());
    result.n = static_cast<std::int64_t>(n);
    result.k = static_cast<std::int64_t>(k);
    // Every sum is taken about one pivot, the first value, shared by all
    // conditions (the test compares their means): outcomes far from zero
    // beside their spread (times in epoch milliseconds) keep their digits.
    const double pivot = values.front();
    for (double& v : values) v -= pivot;
    std::vector<std::vector<double>> byCondition(k, std::vector<double>(n));
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t j = 0; j < k; ++j) byCondition[j][r] = values[r * k + j];
    std::vector<double> means(k); // about the pivot
    double grand = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(byCondition[j]);
        means[j] = moments.mean();
        grand += means[j];
        // Means get the pivot added back. SDs need no correction because a shift leaves them
        // unchanged.
        result.conditionMeans.push_back(moments.mean() + pivot);
        result.conditionSDs.push_back(std::sqrt(*moments.variance(true)));
    }
    // Each condition has n values, so the mean of the condition means equals the mean of all n·k
    // values.
    grand /= kd;
    result.grandMean = grand + pivot;
    for (const double v : values) result.ssTotal += (v - grand) * (v - grand);
    // The error sum of squares from its own residuals, not as what the other
    // sums leave of the total: that difference cancels to rounding noise, and
    // below zero, when the error is small beside the subjects' spread.
    for (std::size_t r = 0; r < n; ++r) {
        double subject = 0;
        for (std::size_t j = 0; j < k; ++j) subject += values[r * k + j];
        subject /= kd;
        result.ssSubjects += (subject - grand) * (subject - grand);
        for (std::size_t j = 0; j < k; ++j) {
            // Each residual is the value minus its subject mean, minus the condition effect. For
            // subjects (1, 3) and (3, 5), every residual is 0, so ssError is 0.
            const double residual = (values[r * k + j] - subject) - (means[j] - grand);
            result.ssError += residual * residual;
        }
    }
    // Subject and condition deviations are each counted once per cell they cover, so they are
    // scaled by k and n respectively.
    result.ssSubjects *= kd;
    for (const double m : means) result.ssConditions += (m - grand) * (m - grand);
    result.ssConditions *= nd;

    const double d = kd - 1;
    result.dfConditions = d;
    // For example, k = 3 and n = 10 give d = 2 and an error df of 2 × 9 = 18.
    result.dfError = d * (nd - 1);
    result.msConditions = result.ssConditions / d;
    result.msError = result.ssError / result.dfError;
    if (result.msError > 0) {
        result.f = result.msConditions / result.msError;
        result.pValue = MathDistributions::fRightTailPValue(result.f, d, result.dfError);
    } else if (result.msConditions > 0) {
        result.f = kInfinity;
        result.pValue = 0;
    } else {
        result.f = result.pValue = kNaN;
    }
    const double etaDenominator = result.ssConditions + result.ssError;
    // When ssConditions and ssError are both 0, partial eta squared is reported as 0 instead of
    // 0/0.
    result.partialEtaSquared = etaDenominator > 0 ? result.ssConditions / etaDenominator : 0.0;

    const std::vector<double> covariance = sampleCovarianceMatrix(values, n, k, means);
    // The epsilons and Mauchly's W depend on the eigenvalues' ratios only, so
    // the contrast covariance is divided by its mean diagonal first: values in
    // any units give the same decomposition, and the product of the
    // eigenvalues neither underflows nor overflows.
    std::vector<double> contrast = contrastCovariance(orthonormalContrasts(k), covariance, k);
    double trace = 0;
    for (std::size_t i = 0; i + 1 < k; ++i) trace += contrast[i * (k - 1) + i];
    if (const double unit = trace / d; std::isfinite(unit) && unit > 0)
        for (double& entry : contrast) entry /= unit;
    // If the decomposition fails, the sums stay at 0 and 1. GG then falls back to 1, and Mauchly's
    // values become NaN.
    const auto eigen = LinearAlgebra::symmetricEigen(contrast, static_cast<std::int64_t>(k - 1));
    double sum = 0, sumSquares = 0, product = 1;
    if (eigen)
        for (const double l : eigen->values) {
            sum += l;
            sumSquares += l * l;
            product *= l;
        }
    // GG = (Σλ)² / (d Σλ²), clamped to [1/d, 1]. Eigenvalues (1, 1) give 1. Eigenvalues (2, 0)
    // give 4/(2·4) = 0.5, which is the bound 1/d for d = 2.
    const double rawGG = eigen && sumSquares > 0 ? sum * sum / (d * sumSquares) : 1.0;
    const double gg = std::min(std::max(rawGG, 1 / d), 1.0);
    const double hfDenominator = d * (nd - 1 - d * gg);
    // HF = (n d GG - 2) / (d(n - 1 - d GG)), clamped like GG, with a zero denominator taken as 1.
    // For n = 10, d = 2 and GG = 0.5: 8/16 = 0.5.
    const double rawHF = hfDenominator == 0 ? 1.0 : (nd * d * gg - 2) / hfDenominator;
    result.greenhouseGeisserEpsilon = gg;
    result.huynhFeldtEpsilon = std::min(std::max(rawHF, 1 / d), 1.0);

    // k(k - 1)/2 - 1 degrees of freedom: 2 for k = 3 and 0 for k = 2.
    result.mauchlyDF = static_cast<std::int64_t>(k * (k - 1) / 2) - 1;
    const double meanEigenvalue = sum / d;
    if (!eigen || !(meanEigenvalue > 0) || !(product > 0)) {
        result.mauchlyW = result.mauchlyChiSquare = result.mauchlyP = kNaN;
    } else if (k == 2) {
        // With two conditions there is a single contrast, so sphericity holds trivially: W = 1 and
        // p = 1.
        result.mauchlyW = 1;
        result.mauchlyChiSquare = 0;
        result.mauchlyP = 1;
    } else {
        // W = Πλ / (mean λ)^d, clamped to [0, 1]. A zero W has no logarithm and leaves the
        // chi-square and p at NaN.
        const double w = std::clamp(product / std::pow(meanEigenvalue, d), 0.0, 1.0);
        result.mauchlyW = w;
        if (w > 0) {
            // The correction factor is n - 1 - (2d² + d + 2)/(6d). For d = 2 and n = 10 that is 9
            // - 12/12 = 8, so χ² = -8 ln W.
            result.mauchlyChiSquare = -(nd - 1 - (2 * d * d + d + 2) / (6 * d)) * std::log(w);
            result.mauchlyP = MathDistributions::chiSquareRightTailPValue(result.mauchlyChiSquare,
                                                                          static_cast<double>(result.mauchlyDF));
        } else {
            result.mauchlyChiSquare = result.mauchlyP = kNaN;
        }
    }
    // Sphericity is assumed only on a finite Mauchly p of at least 0.05. A NaN p counts as not
    // assumed.
    result.sphericityAssumed = std::isfinite(result.mauchlyP) && result.mauchlyP >= 0.05;
    // Both corrected tests scale the numerator and denominator degrees of freedom by their epsilon
    // and reuse the uncorrected F.
    result.ggP = MathDistributions::fRightTailPValue(result.f, d * gg, result.dfError * gg);
    result.hfP = MathDistributions::fRightTailPValue(result.f, d * result.huynhFeldtEpsilon,
                                                     result.dfError * result.huynhFeldtEpsilon);

    // Each pair is the paired t-test of A - B, under its rule: differences
    // that are essentially constant (R's "data are essentially constant")
    // have no t, never one of rounding noise.
    const double pairs = kd * (kd - 1) / 2;
    std::vector<double> differences(n);
    for (std::size_t a = 0; a < k; ++a)
        for (std::size_t b = a + 1; b < k; ++b) {
            for (std::size_t r = 0; r < n; ++r) differences[r] = byCondition[a][r] - byCondition[b][r];
            const double mean = *DescriptiveStatistics::mean(differences);
            RMPairwise pair{conditionNames[a], conditionNames[b], mean, 0.0, nd - 1, 0.0, 0.0};
            if (const auto paired = GroupComparisonTests::pairedSamplesTTest(byCondition[b], byCondition[a])) {
                pair.meanDifference = paired->meanDifference;
                pair.t = paired->t;
                pair.pValue = paired->pValue;
                // The adjusted p is capped at 1.
                pair.bonferroniP = std::min(pair.pValue * pairs, 1.0);
            } else if (std::all_of(differences.begin(), differences.end(), [](double x) { return x == 0; })) {
                pair.pValue = pair.bonferroniP = 1;
            } else {
                pair.t = pair.pValue = pair.bonferroniP = kNaN;
            }
            result.pairwise.push_back(std::move(pair));
        }

    using enum AnalysisReadinessStatus;
    std::vector<AnalysisReadinessIssue>& issues = result.readiness.issues;
    const auto infinite = CompleteCases::infiniteRowCount(columns, length);
    // Dropped subjects are length - n. The lambda supplies the wording used for this test.
    CompleteCases::addDroppedRowIssues(issues, static_cast<std::int64_t>(length - n), infinite, [](std::int64_t dropped) {
        return numtext::integer(dropped) +
               " subject(s) were dropped because they were missing a measurement in at least one condition. "
               "Repeated-measures ANOVA uses only subjects with complete data across all conditions.";
    });
    if (n <= 9)
        issues.push_back({caution, "Only " + numtext::integer(result.n) +
                                       " complete subjects. Mauchly's test and the F test are imprecise with a small "
                                       "sample; treat this as exploratory."});
    // Raised only for k > 2. With two conditions a NaN Mauchly p comes from a failed
    // decomposition, not from a test that could run.
    if (!std::isfinite(result.mauchlyP) && k != 2)
        issues.push_back({caution, "Mauchly's sphericity test could not be computed; the Greenhouse-Geisser corrected "
                                   "p value is used as the conservative default."});
    else if (std::isfinite(result.mauchlyP) && result.mauchlyP < 0.05)
        issues.push_back({caution, "Sphericity is violated (Mauchly p = " + numtext::fixed(result.mauchlyP, 3) +
                                       "). Use the Greenhouse-Geisser or Huynh-Feldt corrected p value, not the "
                                       "uncorrected one."});
    // A zero or NaN error mean square blocks the analysis. The message depends on whether the
    // conditions still differ.
    if (!(result.msError > 0))
        issues.push_back({blocked, result.msConditions > 0
                                       ? "The within-subject error variance is zero, so the F ratio is undefined (the "
                                         "conditions separate every subject perfectly). This usually means too few "
                                         "subjects or duplicated rows; check the data."
                                       : "There is no variation across conditions, so the repeated-measures F cannot "
                                         "be computed."});
    result.readiness.minimumRequired =
        "two or more conditions and at least two subjects with a complete value in every condition";
    // totalRows counts every subject row before deletion. validCases counts only the complete
    // subjects.
    result.readiness.totalRows = static_cast<std::int64_t>(length);
    result.readiness.validCases = result.n;
    result.readiness.usableGroups = result.k;
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    return result;
}

} // namespace

// Optional values: an absent value drops the subject.
std::optional<RMANOVAResult> test(std::span<const std::vector<std::optional<double>>> conditionColumns,
                                  std::span<const std::string> conditionNames) {
    return run(conditionColumns, conditionNames);
}

// Plain values, checked by the same usability rule.
std::optional<RMANOVAResult> test(std::span<const std::vector<double>> conditionColumns,
                                  std::span<const std::string> conditionNames) {
    return run(conditionColumns, conditionNames);
}

} // namespace vantrel::RepeatedMeasuresANOVA
