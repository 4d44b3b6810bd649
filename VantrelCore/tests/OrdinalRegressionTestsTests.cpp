/*
 * Checks OrdinalRegressionTests::proportionalOdds against reference fits frozen in an included
 * table. Each reference holds predictor columns and outcome codes, with NaN marking missing cells,
 * plus the expected thresholds, slopes, errors and log-likelihood. The helpers turn a reference
 * into the optional columns and optional levels the function takes, and collect readiness messages
 * for comparison. The tests cover agreement with the references, text labels with a given level
 * order, blocked fits, small-sample cautions, and inputs that give no result at all.
 */
#include "VantrelCore/models/OrdinalRegressionTests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 ordinal::clm(ordered(y) ~ x1 + x2, link = "logit")
// and MASS::polr(ordered(y) ~ x1 + x2, Hess = TRUE); script
// tests/data/models/ordinal_reference.R.

namespace vantrel {
namespace ordinal_regression_tests_tests {

namespace {

// The NaN marker of the reference tables; columnsOf and levelsOf turn it into nullopt.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

using Optionals = std::vector<std::optional<double>>;
using Levels = std::vector<std::optional<std::int64_t>>;
using Labels = std::vector<std::optional<std::string>>;
using Names = std::vector<std::string>;

// One reference case: K outcome levels give K-1 thresholds. The polr fields come from a second fit
// that is compared at a looser tolerance.
struct OrdinalReference {
    const char* name;
    std::vector<std::vector<double>> predictors; // kMissing marks NA
    std::vector<double> outcome;
    std::vector<double> thresholds, thresholdErrors;
    std::vector<double> slopes, slopeErrors, z, p;
    double logLikelihood;
    std::vector<double> polrThresholds, polrSlopes;
};

#include "data/models/ordinal_reference.inc"

const Names kNames = {"x1", "x2"};

// Maps each NaN cell to nullopt so the function sees it as missing, e.g. {1.5, NaN} becomes {1.5,
// nullopt}.
std::vector<Optionals> columnsOf(const OrdinalReference& ref) {
    std::vector<Optionals> columns;
    for (const auto& c : ref.predictors) {
        Optionals column;
        for (const double v : c) column.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
        columns.push_back(std::move(column));
    }
    return columns;
}

// NaN is tested before the cast because converting NaN to an integer is undefined; other codes are
// truncated to int64.
Levels levelsOf(const OrdinalReference& ref) {
    Levels levels;
    for (const double v : ref.outcome)
        levels.push_back(std::isnan(v) ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(v)));
    return levels;
}

// Keeps the issues in their order, so tests can compare the whole list or just its first or last
// message.
std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> result;
    for (const auto& issue : readiness.issues) result.push_back(issue.message);
    return result;
}

// The note expected last among the cautions in CautionsOfASmallFit, after the sparse-level and
// cases-per-parameter messages.
const char* const kProportionalOdds =
    "This model assumes proportional odds: the predictor effect is the same across every cut point. That assumption "
    "is not tested here. If effects plausibly differ across thresholds, interpret the single odds ratio with care.";

TEST(OrdinalRegression, MatchesClmAndPolr) {
    for (const OrdinalReference& ref : kOrdinalReferences) {
        SCOPED_TRACE(ref.name);
        // With no level order given, thresholds are named by level index rather than by label.
        const auto result = OrdinalRegressionTests::proportionalOdds(columnsOf(ref), kNames, levelsOf(ref),
                                                                     std::nullopt, 0.95);
        ASSERT_TRUE(result);
        // On failure, prints the first readiness message, which states why the fit stopped.
        ASSERT_TRUE(result->converged) << messages(result->readiness).front();
        // K levels give K-1 cut points, so levelCount is one more than the reference's threshold
        // count.
        EXPECT_EQ(result->levelCount, static_cast<std::int64_t>(ref.thresholds.size() + 1));
        EXPECT_EQ(result->readiness.usableGroups, result->levelCount);
        // The tolerance is relative: 1e-8 of the reference log-likelihood's magnitude.
        EXPECT_NEAR(result->logLikelihood, ref.logLikelihood, 1e-8 * std::fabs(ref.logLikelihood));
        ASSERT_EQ(result->thresholds.size(), ref.thresholds.size());
        for (std::size_t k = 0; k < ref.thresholds.size(); ++k) {
            const OrdinalThreshold& t = result->thresholds[k];
            // Threshold k separates level indices k and k+1, e.g. "0 | 1" for the first.
            EXPECT_EQ(t.name, std::to_string(k) + " | " + std::to_string(k + 1));
            EXPECT_NEAR(t.estimate, ref.thresholds[k], 1e-6);
            EXPECT_NEAR(t.standardError, ref.thresholdErrors[k], 1e-5 * ref.thresholdErrors[k]);
            // The polr fit agrees only to 1e-3, much looser than the clm tolerance above.
            EXPECT_NEAR(t.estimate, ref.polrThresholds[k], 1e-3);
        }
        ASSERT_EQ(result->predictorEffects.size(), ref.slopes.size());
        for (std::size_t j = 0; j < ref.slopes.size(); ++j) {
            const OrdinalPredictorEffect& e = result->predictorEffects[j];
            EXPECT_EQ(e.name, kNames[j]);
            EXPECT_NEAR(e.estimate, ref.slopes[j], 1e-6);
            EXPECT_NEAR(e.standardError, ref.slopeErrors[j], 1e-5 * ref.slopeErrors[j]);
            EXPECT_NEAR(e.z, ref.z[j], 1e-5 * std::fabs(ref.z[j]));
            EXPECT_NEAR(e.pValue, ref.p[j], 1e-6);
            // The odds ratio must equal exp(estimate) to double precision.
            EXPECT_DOUBLE_EQ(e.oddsRatio, std::exp(e.estimate));
            EXPECT_NEAR(e.estimate, ref.polrSlopes[j], 1e-3);
        }
        // Every converged reference fit is a caution, because the proportional-odds note is always
        // added.
        EXPECT_EQ(result->readiness.status, AnalysisReadinessStatus::caution);
        // The last message mentions dropped rows exactly when fewer rows were used than the
        // reference holds.
        EXPECT_EQ(result->readiness.issues.back().message.find("row(s) were dropped") != std::string::npos,
                  result->n < static_cast<std::int64_t>(ref.outcome.size()));
    }
}

TEST(OrdinalRegression, LabelsAndTheirLevels) {
    const OrdinalReference& ref = kOrdinalReferences[0]; // levels 1 ... 4
    const std::vector<std::string> ordered = {"low", "mid", "high", "top"};
    Labels labels;
    // Code v maps to ordered[v-1]; for example, code 3 becomes "high".
    for (const double v : ref.outcome) labels.push_back(ordered[static_cast<std::size_t>(v) - 1]);
    const auto text = OrdinalRegressionTests::proportionalOdds(columnsOf(ref), kNames, labels, ordered, 0.95);
    const auto coded = OrdinalRegressionTests::proportionalOdds(columnsOf(ref), kNames, levelsOf(ref),
                                                                std::vector<std::string>(ordered), 0.95);
    ASSERT_TRUE(text && coded);
    // Text labels and integer codes with the same order must give identical results, compared as
    // whole optionals.
    EXPECT_EQ(text, coded);
    EXPECT_EQ(text->thresholds[0].name, "low | mid");
    EXPECT_EQ(text->thresholds[2].name, "high | top");

    // A level named in the list but absent from the data: K = 3, names by index.
    // Labels outside the list are missing and counted as dropped rows.
    Labels shifted = labels;
    // Rows labelled "top" become "beyond", which is not in the list, so they count as missing.
    for (auto& label : shifted)
        if (*label == "top") label = "beyond";
    const auto absent = OrdinalRegressionTests::proportionalOdds(columnsOf(ref), kNames, shifted, ordered, 0.95);
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->levelCount, 3);
    EXPECT_EQ(absent->thresholds[1].name, "1 | 2");
    // The dropped count is the reference row count less n, the number of rows used.
    EXPECT_EQ(messages(absent->readiness).back(),
              std::to_string(ref.outcome.size() - static_cast<std::size_t>(absent->n)) +
                  " row(s) were dropped by listwise deletion because the outcome or a predictor was missing.");

    // Canonically equal spellings match; a level listed twice, or fewer than
    // three levels, give no result.
    const std::vector<std::string> decomposed = {"lo\u0301w", "mid", "high"};
    // The precomposed and decomposed spellings are canonically equal, so both match the first
    // listed level and all six rows are used.
    Labels accented = {"l\u00f3w", "mid", "high", "lo\u0301w", "high", "mid"};
    const std::vector<Optionals> six = {{1, 2, 3, 1, 3, 2}};
    const auto matched = OrdinalRegressionTests::proportionalOdds(six, Names{"x"}, accented, decomposed, 0.95);
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->n, 6);
    // The list names the same level twice through its two spellings, so there is no result.
    EXPECT_FALSE(OrdinalRegressionTests::proportionalOdds(six, Names{"x"}, accented,
                                                          std::vector<std::string>{"l\u00f3w", "mid", "lo\u0301w"},
                                                          0.95));
    // A list of two levels gives no result at all, whereas two levels found in coded data give a
    // blocked result.
    EXPECT_FALSE(OrdinalRegressionTests::proportionalOdds(six, Names{"x"}, accented,
                                                          std::vector<std::string>{"low", "mid"}, 0.95));
}

TEST(OrdinalRegression, BlockedResults) {
    const std::vector<Optionals> one = {{1, 2, 3, 4, 5, 6, 7, 8}};
    // Two levels are caught before fitting starts, so the result reports zero iterations.
    const auto twoLevels = OrdinalRegressionTests::proportionalOdds(one, Names{"x"}, Levels{0, 1, 0, 1, 1, 0, 1, 0},
                                                                    std::nullopt, 0.95);
    ASSERT_TRUE(twoLevels);
    EXPECT_EQ(twoLevels->levelCount, 2);
    EXPECT_EQ(twoLevels->iterations, 0);
    EXPECT_EQ(messages(twoLevels->readiness),
              std::vector<std::string>{"The outcome has fewer than 3 ordered levels. Use binary logistic regression "
                                       "for a two-level outcome."});

    // 3 levels and 2 predictors: q = 4 parameters on 4 rows.
    const auto few = OrdinalRegressionTests::proportionalOdds(
        std::vector<Optionals>{{1, 2, 3, 4}, {2, 1, 4, 3}}, Names{"a", "b"}, Levels{0, 1, 2, 1}, std::nullopt, 0.95);
    ASSERT_TRUE(few);
    // Two thresholds plus two slopes make four parameters, and four complete cases is not more
    // than that.
    EXPECT_EQ(messages(few->readiness),
              std::vector<std::string>{"There are not enough complete cases (4) to estimate 4 parameter(s)."});

    const OrdinalReference& ref = kOrdinalReferences[0];
    std::vector<Optionals> twins = columnsOf(ref);
    // Copying x1 into x2 makes the predictors collinear, so the information matrix is singular.
    twins[1] = twins[0];
    const auto singular = OrdinalRegressionTests::proportionalOdds(twins, kNames, levelsOf(ref), std::nullopt, 0.95);
    ASSERT_TRUE(singular);
    EXPECT_EQ(messages(singular->readiness),
              std::vector<std::string>{"The information matrix is singular, so unique estimates cannot be found. "
                                       "Remove or combine redundant predictors, or check for outcome levels that a "
                                       "predictor separates perfectly."});

    // All three blocked results share the same empty, NaN and false fields and the same
    // minimum-requirement text.
    for (const auto* blocked : {&*twoLevels, &*few, &*singular}) {
        EXPECT_EQ(blocked->readiness.status, AnalysisReadinessStatus::blocked);
        EXPECT_TRUE(blocked->predictorEffects.empty() && blocked->thresholds.empty());
        EXPECT_TRUE(std::isnan(blocked->logLikelihood));
        EXPECT_FALSE(blocked->converged);
        EXPECT_FALSE(blocked->readiness.usableGroups);
        EXPECT_EQ(blocked->readiness.minimumRequired,
                  "a converged fit, three or more ordered outcome levels each present, and more cases than parameters");
    }
}

TEST(OrdinalRegression, CautionsOfASmallFit) {
    // Codes {1, 2, 5}: three levels, the smallest with 3 cases; 12 cases for 3 parameters.
    const std::vector<std::vector<double>> x = {{0.3, 1.2, -0.5, 2.2, 0.9, -1.1, 1.7, 0.1, -0.2, 2.9, 1.4, -0.8}};
    const std::vector<std::int64_t> codes = {1, 2, 1, 5, 2, 1, 2, 2, 1, 5, 5, 1};
    const auto result = OrdinalRegressionTests::proportionalOdds(x, Names{"x"}, codes, std::nullopt, 0.95);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->converged);
    // Codes {1, 2, 5} are named by index 0, 1 and 2, not by their code values.
    EXPECT_EQ(result->thresholds[0].name, "0 | 1");
    EXPECT_EQ(result->thresholds[1].name, "1 | 2");
    // Code 5 appears three times, the fewest of any level. 12 cases over 3 parameters (two
    // thresholds and one slope) is 4 per parameter, below 10.
    EXPECT_EQ(messages(result->readiness),
              (std::vector<std::string>{"The smallest outcome level has only 3 cases. Threshold and slope estimates "
                                        "are unstable with sparse categories; treat this as exploratory.",
                                        "There are fewer than 10 cases per estimated parameter (12 cases, 3 "
                                        "parameters). Estimates may be unstable; treat this as exploratory.",
                                        kProportionalOdds}));
    EXPECT_GT(result->predictorEffects[0].estimate, 0) << "higher x, higher levels";
}

TEST(OrdinalRegression, InputsWithoutResult) {
    const std::vector<Optionals> one = {{1, 2, 3, 4}};
    const Levels levels = {0, 1, 2, 1};
    // An empty column set returns no result.
    EXPECT_FALSE(OrdinalRegressionTests::proportionalOdds(std::vector<Optionals>{}, Names{}, levels, std::nullopt, 0.95));
    // Two names for one column returns no result.
    EXPECT_FALSE(OrdinalRegressionTests::proportionalOdds(one, Names{"a", "b"}, levels, std::nullopt, 0.95));
    // An outcome shorter than the predictor column returns no result.
    EXPECT_FALSE(OrdinalRegressionTests::proportionalOdds(one, Names{"a"}, Levels{0, 1}, std::nullopt, 0.95));
    // More than 200 distinct levels.
    std::vector<std::vector<double>> x(1);
    std::vector<std::int64_t> many;
    // i / 2 yields codes 0 to 200, each used twice: 201 distinct levels.
    for (int i = 0; i < 402; ++i) {
        // sin(i) keeps the predictor from being constant, so the level count is what rejects this
        // input.
        x[0].push_back(std::sin(i));
        many.push_back(i / 2);
    }
    EXPECT_FALSE(OrdinalRegressionTests::proportionalOdds(x, Names{"x"}, many, std::nullopt, 0.95));
}

} // namespace
}  // namespace ordinal_regression_tests_tests
} // namespace vantrel
