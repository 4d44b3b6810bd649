/*
 * Fits a one-way analysis of covariance by building two least-squares designs over the complete
 * cases and comparing their error sums. run drops rows with an unusable outcome or covariate,
 * codes the group labels through CategoryColumns and centres each covariate. It then fits a full
 * design (intercept, k - 1 group indicators, covariates) and a reduced one (intercept, covariates)
 * with NormalEquations. The F test, partial eta squared, adjusted means and covariate t tests all
 * come from those two fits, and issuesOf attaches the readiness cautions.
 */
#include "VantrelCore/models/ANCOVATests.hpp"

#include "VantrelCore/models/CategoryColumns.hpp"
#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/NormalEquations.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::ANCOVATests {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kMinimumRequired =
    "two or more groups, a numeric outcome, at least one covariate, and more cases than model terms";

// Cautions are raised for a smallest group of 9 or fewer cases and for 19 or fewer error degrees
// of freedom; the closing causal caution is always appended, so the list is never empty.
std::vector<AnalysisReadinessIssue> issuesOf(std::int64_t smallestGroup, std::int64_t dfError, std::int64_t dropped,
                                             std::int64_t infinite) {
    using enum AnalysisReadinessStatus;
    std::vector<AnalysisReadinessIssue> issues;
    if (smallestGroup <= 9)
        issues.push_back({caution, "The smallest group has only " + numtext::integer(smallestGroup) +
                                       " cases. Adjusted means and the group F test are unstable with thin cells; "
                                       "treat this as exploratory."});
    if (dfError <= 19)
        issues.push_back({caution, "Error degrees of freedom are low (" + numtext::integer(dfError) +
                                       "); standard errors and p-values are imprecise on a small sample."});
    CompleteCases::addDroppedRowIssues(issues, dropped, infinite, [](std::int64_t rows) {
        return numtext::integer(rows) + " row(s) were dropped because the outcome, group, or a covariate was missing.";
    });
    issues.push_back({caution, "Adjusting for covariates controls for the variables you measured, not for everything "
                               "that differs between groups. ANCOVA is statistical control, not causal proof; an "
                               "adjusted group difference does not establish that the group caused it."});
    return issues;
}

// Value is double or std::optional<double>; CompleteCases::usable, infinite and valueOf are called
// the same way for both.
template <typename Value>
std::optional<ANCOVAResult> run(std::span<const Value> outcome, std::span<const std::string> groups,
                                std::span<const std::vector<Value>> covariates,
                                std::span<const std::string> covariateNames, const std::string& groupFactorName) {
    const std::size_t length = outcome.size();
    // Every column must hold one value per outcome row, and each covariate needs a name, or there
    // is no result.
    if (groups.size() != length || !CompleteCases::shapesAgree(covariates, covariateNames.size(), length))
        return std::nullopt;

    // Marks rows whose outcome and all covariates pass CompleteCases::usable; the group label is
    // screened afterwards by CategoryColumns::code.
    std::vector<char> usable(length);
    std::int64_t infiniteRows = 0; // left out and named apart from the missing ones
    for (std::size_t row = 0; row < length; ++row) {
        bool ok = CompleteCases::usable(outcome[row]);
        for (std::size_t j = 0; ok && j < covariates.size(); ++j) ok = CompleteCases::usable(covariates[j][row]);
        usable[row] = ok ? 1 : 0;
        // Infinity is counted apart from usability, so readiness can name the rows dropped for ±∞
        // separately from the missing ones.
        bool holdsInfinity = CompleteCases::infinite(outcome[row]);
        for (std::size_t j = 0; !holdsInfinity && j < covariates.size(); ++j)
            holdsInfinity = CompleteCases::infinite(covariates[j][row]);
        infiniteRows += holdsInfinity ? 1 : 0;
    }
    const std::span<const std::string> labelColumns[] = {groups};
    // Keeps usable rows that have a label; coded.rows maps each kept case back to its input row,
    // and codes[0] gives its group index, with group 0 serving as the baseline below.
    const CategoryColumns::Coded coded = CategoryColumns::code(labelColumns, length, usable);
    const auto n = static_cast<std::int64_t>(coded.count());
    const auto k = static_cast<std::int64_t>(coded.labels[0].size());
    const auto c = static_cast<std::int64_t>(covariates.size());
    // Needs two groups and more cases than columns: k = 3 and c = 2 make 5 columns, so at least 6
    // cases; the column cap stops a label column with thousands of values from building a huge
    // design.
    if (k < 2 || k + c >= n || k + c > kMaximumModelColumns) return std::nullopt;

    const std::vector<std::int32_t>& groupOf = coded.codes[0];
    // Both designs are row-major; the full one has the intercept in column 0, indicators for
    // groups 1 to k - 1 in columns 1 to k - 1, and covariate j in column k + j, while the reduced
    // one has covariate j in column 1 + j.
    const std::int64_t fullCols = k + c;
    const std::int64_t reducedCols = c + 1;
    // The full design starts zeroed because at most one indicator per row is set below; every cell
    // of the reduced one is written.
    std::vector<double> full(static_cast<std::size_t>(n * fullCols), 0.0);
    std::vector<double> reduced(static_cast<std::size_t>(n * reducedCols));
    std::vector<double> y(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) y[i] = CompleteCases::valueOf(outcome[coded.rows[i]]);
    // Each covariate enters centred at its complete-case mean, taken about a
    // pivot (x - pivot - offset, never x - mean rounded to the size of x), so
    // the intercept and group effects are the adjusted means themselves: no
    // Σ b·mean of raw values cancels an intercept near -b·x. The F test and
    // the slopes do not depend on where a covariate lies.
    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < c; ++j) {
        for (std::int64_t i = 0; i < n; ++i) values[i] = CompleteCases::valueOf(covariates[j][coded.rows[i]]);
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(values);
        for (std::int64_t i = 0; i < n; ++i)
            full[i * fullCols + k + j] = reduced[i * reducedCols + 1 + j] = moments.deviation(values[i]);
    }
    for (std::int64_t i = 0; i < n; ++i) {
        full[i * fullCols] = reduced[i * reducedCols] = 1.0;
        // A case in group 2 gets 1 in column 2; a baseline case has no indicator set, so its
        // effect is the intercept alone.
        if (groupOf[i] > 0) full[i * fullCols + groupOf[i]] = 1.0;
    }

    // The design is moved into the fit; a fit that fails for either model gives no result.
    const auto fullFit = NormalEquations::fit(std::move(full), n, fullCols, y);
    if (!fullFit) return std::nullopt;
    const auto reducedFit = NormalEquations::fit(std::move(reduced), n, reducedCols, y);
    if (!reducedFit) return std::nullopt;
    const std::int64_t dfError = n - k - c;
    // dfError is at least 1 by the earlier check; a mean square that is zero or NaN, as from a
    // perfect fit, gives no result.
    const double mse = fullFit->sse / static_cast<double>(dfError);
    if (!(mse > 0)) return std::nullopt;

    ANCOVAResult result;
    result.groupFactorName = groupFactorName;
    // The extra error left when the group indicators are removed, clamped at 0 so F cannot go
    // negative; reduced SSE 120, full SSE 80, k = 3 and dfError = 20 give F = (40 / 2) / (80 / 20)
    // = 5.
    const double ssGroup = std::max(reducedFit->sse - fullFit->sse, 0.0);
    result.groupF = (ssGroup / static_cast<double>(k - 1)) / mse;
    result.groupDFNumerator = k - 1;
    result.groupDFDenominator = dfError;
    result.groupPValue =
        MathDistributions::fRightTailPValue(result.groupF, static_cast<double>(k - 1), static_cast<double>(dfError));
    const double etaDenominator = ssGroup + fullFit->sse;
    // Partial eta squared is SS_group / (SS_group + SSE); the example above gives 40 / 120 ≈ 0.33,
    // and a zero denominator gives 0.
    result.partialEtaSquared = etaDenominator > 0 ? ssGroup / etaDenominator : 0.0;
    result.n = n;
    result.meanSquareError = mse;

    // At the covariates' means (0 in the centred design) the prediction is
    // the intercept plus the group's effect; the raw means are taken about a
    // pivot too, so an outcome far from zero keeps its digits in both.
    const std::vector<double>& b = fullFit->coefficients;
    std::vector<std::vector<double>> outcomeOfGroup(static_cast<std::size_t>(k));
    // Raw means use each group's outcomes as given; groupOf values run from 0 to k - 1, so they
    // index the groups directly.
    for (std::int64_t i = 0; i < n; ++i) outcomeOfGroup[groupOf[i]].push_back(y[i]);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(k), 0);
    for (std::int64_t g = 0; g < k; ++g) {
        counts[g] = static_cast<std::int64_t>(outcomeOfGroup[g].size());
        // Adjusted mean is the intercept for the baseline group and the intercept plus that
        // group's indicator coefficient otherwise.
        result.adjustedMeans.push_back({coded.labels[0][g], counts[g],
                                        DescriptiveStatistics::moments(outcomeOfGroup[g]).mean(),
                                        b[0] + (g > 0 ? b[g] : 0.0)});
    }
    for (std::int64_t j = 0; j < c; ++j) {
        const double coefficient = b[k + j];
        // Slope variance is the MSE times the inverse Gram diagonal at row and column k + j, the
        // covariate's column in the full design.
        const double variance = mse * fullFit->inverseGram[(k + j) * fullCols + (k + j)];
        // Standard error starts at 0 and t and p at NaN; they are filled in only when the variance
        // is positive.
        ANCOVACovariateEffect effect{covariateNames[j], coefficient, 0.0, kNaN, kNaN};
        if (variance > 0) {
            effect.standardError = std::sqrt(variance);
            effect.t = coefficient / effect.standardError;
            effect.pValue = MathDistributions::studentTPValue(effect.t, static_cast<double>(dfError));
        }
        result.covariateEffects.push_back(std::move(effect));
    }

    AnalysisReadiness& readiness = result.readiness;
    readiness.minimumRequired = kMinimumRequired;
    readiness.totalRows = static_cast<std::int64_t>(length);
    readiness.validCases = n;
    readiness.usableGroups = k;
    readiness.issues =
        issuesOf(*std::min_element(counts.begin(), counts.end()), dfError, static_cast<std::int64_t>(length) - n,
                 infiniteRows);
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    return result;
}

} // namespace

std::optional<ANCOVAResult> test(std::span<const std::optional<double>> outcome, std::span<const std::string> groups,
                                 std::span<const std::vector<std::optional<double>>> covariates,
                                 std::span<const std::string> covariateNames, const std::string& groupFactorName) {
    return run(outcome, groups, covariates, covariateNames, groupFactorName);
}

std::optional<ANCOVAResult> test(std::span<const double> outcome, std::span<const std::string> groups,
                                 std::span<const std::vector<double>> covariates,
                                 std::span<const std::string> covariateNames, const std::string& groupFactorName) {
    return run(outcome, groups, covariates, covariateNames, groupFactorName);
}

} // namespace vantrel::ANCOVATests
