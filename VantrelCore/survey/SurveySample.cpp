/*
 * Implements the helpers the survey models share around a fit. DesignColumns checks column lengths
 * and per-row design usability, tallying rows refused for their weight alone. SurveySample::keep
 * freezes those tallies with the count of non-finite weights and builds a SurveyDesign over the
 * kept rows. The sample then reports sums, strata counts, blocking issues and cautions.
 * designCritical and designTRow turn an estimate and its variance into t, p and margin on max(df,
 * 1). completeRows has to run before keep, or the copied tallies are empty.
 */
#include "VantrelCore/survey/SurveySample.hpp"

#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace vantrel::survey {

bool DesignColumns::lengthsMatch(std::size_t n) const {
    return weights.size() == n && (!strata || strata->size() == n) && (!clusters || clusters->size() == n);
}

bool DesignColumns::rowUsable(std::size_t row) {
    // Labels are checked first, so a row with an unusable label is never tallied for its weight,
    // even if the weight is also bad.
    if ((strata && !usableDesignLabel((*strata)[row])) || (clusters && !usableDesignLabel((*clusters)[row])))
        return false;
    const std::optional<double> &w = weights[row];
    // +∞ and NaN weights fall in neither tally but are still refused below. -∞ is tallied as
    // negative.
    if (!w || *w == 0) ++leftOut.zeroOrMissing;
    else if (*w < 0) ++leftOut.negative;
    return w && std::isfinite(*w) && *w > 0;
}

std::int64_t DesignColumns::notFiniteWeights() const {
    // Counts over every row of the column, including rows dropped for other reasons.
    return std::count_if(weights.begin(), weights.end(), [](const std::optional<double> &w) {
        return w && !std::isfinite(*w);
    });
}

std::optional<std::string> WeightCount::refusal() const {
    if (notFinite == 0) return std::nullopt;
    // Chooses the singular or plural wording from the count.
    const bool one = notFinite == 1;
    return numtext::integer(notFinite) + (one ? " sampling weight is not a finite number" : " sampling weights are not finite numbers") +
           " (too large to hold, or not a number), so the sample cannot be weighed. Rescale or correct the weights.";
}

std::vector<AnalysisReadinessIssue> WeightCount::notes() const {
    std::vector<AnalysisReadinessIssue> issues;
    const auto leftOut = [&](std::int64_t rows, std::string_view why) {
        // A reason with no rows adds no caution. Zero or missing weights are named before negative
        // ones.
        if (rows == 0) return;
        issues.push_back({AnalysisReadinessStatus::caution, numtext::integer(rows) +
                                                                (rows == 1 ? " row was" : " rows were") +
                                                                " left out for " + std::string(why) + "."});
    };
    leftOut(zeroOrMissing, "a zero or missing weight");
    leftOut(negative, "a negative weight");
    return issues;
}

// Every row passed in must have a present weight, since it is dereferenced without a check. Rows
// from completeRows satisfy this. Weights and labels are copied in the order of rows.
SurveySample SurveySample::keep(std::vector<std::size_t> rows, const DesignColumns &columns) {
    SurveySample sample;
    sample.weights = columns.leftOut;
    sample.weights.notFinite = columns.notFiniteWeights();
    sample.infiniteRows = columns.infiniteRows;
    std::vector<double> weights;
    weights.reserve(rows.size());
    for (const std::size_t row : rows) weights.push_back(*columns.weights[row]);
    const auto picked = [&](const Labels &labels) -> Labels {
        if (!labels) return std::nullopt;
        std::vector<std::string> kept;
        kept.reserve(rows.size());
        for (const std::size_t row : rows) kept.push_back((*labels)[row]);
        return kept;
    };
    sample.design = SurveyDesign(std::move(weights), picked(columns.strata), picked(columns.clusters), std::nullopt,
                                 std::nullopt, 0.95);
    // rows moves only after the lambda has finished reading it.
    sample.rows = std::move(rows);
    return sample;
}

// Sums the kept weights as given, not rescaled.
double SurveySample::sumOfWeights() const {
    double sum = 0;
    for (const double w : design.weights) sum += w;
    return sum;
}

std::int64_t SurveySample::usableGroups() const {
    if (!design.strata) return 1;
    // The string_views point into design.strata, which outlives this set.
    std::unordered_set<std::string_view> labels(design.strata->begin(), design.strata->end());
    return static_cast<std::int64_t>(labels.size());
}

std::optional<std::string> SurveySample::blockingIssue() const {
    // A non-finite weight refusal takes precedence over any design issue. Otherwise the first
    // blocked design issue is returned.
    if (std::optional<std::string> refusal = weights.refusal()) return refusal;
    for (AnalysisReadinessIssue &issue : design.readinessIssues())
        if (issue.status == AnalysisReadinessStatus::blocked) return std::move(issue.message);
    return std::nullopt;
}

std::vector<AnalysisReadinessIssue> SurveySample::leftOutNotes() const {
    std::vector<AnalysisReadinessIssue> notes = weights.notes();
    // The ±∞ caution follows the weight cautions.
    if (infiniteRows > 0) notes.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
    return notes;
}

std::vector<AnalysisReadinessIssue> SurveySample::readinessIssues() const {
    std::vector<AnalysisReadinessIssue> issues = design.readinessIssues();
    for (AnalysisReadinessIssue &note : leftOutNotes()) issues.push_back(std::move(note));
    return issues;
}

double designCritical(double confidenceLevel, std::int64_t df) {
    // df is floored at 1, and 1 - level is passed as the tail area. For example, level 0.95 with
    // df 0 uses 0.05 on 1 degree of freedom.
    return MathDistributions::studentTCritical(1 - confidenceLevel, static_cast<double>(std::max<std::int64_t>(df, 1)));
}

DesignTRow designTRow(double estimate, double variance, double critical, std::int64_t df) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    DesignTRow row;
    // A variance that is zero, negative or NaN gives a standard error of 0, and therefore NaN for
    // t and p.
    row.standardError = variance > 0 ? std::sqrt(variance) : 0;
    if (row.standardError > 0) {
        row.t = estimate / row.standardError;
        // A NaN estimate gives a NaN t, and its p-value is NaN rather than clamped.
        row.pValue = std::isnan(row.t) ? kNaN
                                       : std::clamp(MathDistributions::studentTPValue(
                                                        row.t, static_cast<double>(std::max<std::int64_t>(df, 1))),
                                                    0.0, 1.0);
    } else {
        row.t = row.pValue = kNaN;
    }
    // A critical value of 0 gives a margin of 0, which the ordinal model relies on to skip
    // intervals.
    row.margin = std::isfinite(critical) ? critical * row.standardError : kNaN;
    return row;
}

} // namespace vantrel::survey
