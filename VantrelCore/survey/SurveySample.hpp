#pragma once

// What the survey models share around their fit: the design columns' shape
// check, the design part of listwise deletion (a present, finite, positive
// weight and usable stratum and cluster labels where those columns were
// given), the design built from the kept rows, and the t row of an estimate
// on the design degrees of freedom. Internal to the survey code.

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/survey/SurveyDesign.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::survey {

using OptionalValues = std::span<const std::optional<double>>;
using Labels = std::optional<std::vector<std::string>>;

// How a weight column stands: weights that are not finite (an infinity, from
// weights scaled past the largest double, or NaN), over all rows, and the
// rows left out for their weight alone (zero or missing, negative): rows
// whose outcome, predictors and labels were usable.
struct WeightCount {
    std::int64_t notFinite = 0;
    std::int64_t zeroOrMissing = 0;
    std::int64_t negative = 0;

    // A sample with a weight that is not finite cannot be weighed, as R's
    // svydesign refuses it: "323 sampling weights are not finite numbers;
    // ..."; absent when every weight is finite.
    std::optional<std::string> refusal() const;
    // The cautions naming the rows left out for their weight ("40 rows were
    // left out for a zero or missing weight."; the same for a negative one).
    std::vector<AnalysisReadinessIssue> notes() const;
};

struct DesignColumns {
    OptionalValues weights;
    const Labels &strata;
    const Labels &clusters;
    WeightCount leftOut = {}; // rows rowUsable refused for their weight alone
    std::int64_t infiniteRows = 0; // rows left out for an outcome or predictor value that is ±∞

    // Weights, and strata and clusters where given, hold n entries.
    bool lengthsMatch(std::size_t n) const;
    // The row's weight is present, finite and positive and its stratum and
    // cluster labels (where given) are usable. Asked once for each row whose
    // other entries are usable, it counts a row whose labels are usable but
    // whose weight is zero, missing or negative in `leftOut`.
    bool rowUsable(std::size_t row);
    // Weights that are not finite, over every row, and the refusal that
    // names them (absent when there are none).
    std::int64_t notFiniteWeights() const;
    std::optional<std::string> weightRefusal() const { return WeightCount{notFiniteWeights()}.refusal(); }
};

// The kept rows of one analysis and the design over them (no finite
// population correction, no replicates, confidence level 0.95).
struct SurveySample {
    std::vector<std::size_t> rows;
    SurveyDesign design;
    WeightCount weights; // of the whole weight column
    std::int64_t infiniteRows = 0; // rows left out for a value that is ±∞, named among the cautions

    std::int64_t count() const { return static_cast<std::int64_t>(rows.size()); }
    double sumOfWeights() const;
    // The distinct kept stratum labels, 1 without strata.
    std::int64_t usableGroups() const;
    DesignVarianceMethod varianceMethod() const {
        return design.hasStructure() ? DesignVarianceMethod::taylorLinearization : DesignVarianceMethod::naiveWeighted;
    }
    // The refusal of weights that are not finite, else the first blocked
    // issue of the design, if any.
    std::optional<std::string> blockingIssue() const;
    // The cautions naming the rows left out for their weight and for a value
    // that is ±∞.
    std::vector<AnalysisReadinessIssue> leftOutNotes() const;
    // The design's readiness issues, then leftOutNotes: where every analysis
    // starts its issues.
    std::vector<AnalysisReadinessIssue> readinessIssues() const;

    // `weights` counts the column's weights that are not finite and takes the
    // rows rowUsable left out for their weight.
    static SurveySample keep(std::vector<std::size_t> rows, const DesignColumns &columns);
};

// The rows of the outcome whose outcome passes outcomeUsable(row), whose
// design part is usable and whose predictor values are all present and
// finite; a row left out holding ±∞ (outcome or a predictor) is counted in
// the columns' infiniteRows.
template <typename Outcome, typename OutcomeUsable>
std::vector<std::size_t> completeRows(std::span<const std::vector<std::optional<double>>> predictors,
                                      std::span<const Outcome> outcome, DesignColumns &columns,
                                      OutcomeUsable &&outcomeUsable) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < outcome.size(); ++i) {
        bool complete = outcomeUsable(i);
        for (std::size_t j = 0; complete && j < predictors.size(); ++j)
            complete = CompleteCases::usable(predictors[j][i]);
        if (!complete) {
            bool holdsInfinity = CompleteCases::infinite(outcome[i]);
            for (std::size_t j = 0; !holdsInfinity && j < predictors.size(); ++j)
                holdsInfinity = CompleteCases::infinite(predictors[j][i]);
            columns.infiniteRows += holdsInfinity ? 1 : 0;
        } else if (columns.rowUsable(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

// At least one predictor, one name each, and every predictor and design
// column as long as the outcome.
inline bool modelShapesAgree(std::span<const std::vector<std::optional<double>>> predictors, std::size_t nameCount,
                             std::size_t n, const DesignColumns &columns) {
    return CompleteCases::shapesAgree(predictors, nameCount, n) && columns.lengthsMatch(n);
}

// An estimate's Student t row on the design degrees of freedom.
struct DesignTRow {
    double standardError = 0; // 0 when the variance is not positive (or NaN)
    double t = 0;             // NaN when the standard error is 0
    double pValue = 0;        // two-sided; NaN when t is NaN
    double margin = 0;        // critical x standard error; NaN without a finite critical value
};

DesignTRow designTRow(double estimate, double variance, double critical, std::int64_t df);

// The critical value of the two-sided interval at the level on max(df, 1).
double designCritical(double confidenceLevel, std::int64_t df);

} // namespace vantrel::survey
