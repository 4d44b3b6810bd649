// Every statistic given ±∞ or NaN cells names what it left out and why,
// where its figures are read: rows holding ±∞ are named as such, never
// counted among the missing ones, and no analysis gives up without a reason.
#include "VantrelCore/models/ANCOVATests.hpp"
#include "VantrelCore/models/FactorialANOVATests.hpp"
#include "VantrelCore/models/LogisticRegressionTests.hpp"
#include "VantrelCore/models/MultivariateANOVA.hpp"
#include "VantrelCore/models/OrdinalRegressionTests.hpp"
#include "VantrelCore/models/PoissonRegressionTests.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"
#include "VantrelCore/multivariate/FactorAnalyzer.hpp"
#include "VantrelCore/multivariate/OmegaReliabilityAnalyzer.hpp"
#include "VantrelCore/multivariate/PrincipalComponentsAnalyzer.hpp"
#include "VantrelCore/multivariate/StructuralEquationModel.hpp"
#include "VantrelCore/stats/MissingDataAnalysis.hpp"
#include "VantrelCore/stats/NormalityTests.hpp"
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"
#include "VantrelCore/support/JSON.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace non_finite_values_tests {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Column = std::vector<std::optional<double>>;

// 120 rows of three related measures, a 0/1 outcome, a count, ordered levels
// and two crossed factors; rows 4 and 9 hold +∞ and -∞ in the first measure,
// row 20 has no value there (an ordinary missing value).
struct Table {
    std::vector<Column> measures = std::vector<Column>(3);
    Column binary, count;
    std::vector<std::optional<std::int64_t>> levels;
    std::vector<std::string> factorA, factorB;
};

Table table() {
    Table t;
    std::uint64_t state = 20271216;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 120; ++i) {
        const auto common = static_cast<double>(next() % 50);
        for (auto& measure : t.measures) measure.push_back(common + static_cast<double>(next() % 30));
        t.binary.push_back(static_cast<double>((static_cast<std::uint64_t>(common) + next() % 40) % 2));
        t.count.push_back(static_cast<double>(next() % 7));
        t.levels.push_back(static_cast<std::int64_t>(next() % 3));
        t.factorA.push_back(i % 2 == 0 ? "a1" : "a2");
        t.factorB.push_back(i % 3 == 0 ? "b1" : i % 3 == 1 ? "b2" : "b3");
    }
    t.measures[0][4] = kInf;
    t.measures[0][9] = -kInf;
    t.measures[0][20].reset();
    return t;
}

bool hasIssue(const AnalysisReadiness& readiness, const std::string& message) {
    return std::any_of(readiness.issues.begin(), readiness.issues.end(),
                       [&](const AnalysisReadinessIssue& issue) { return issue.message == message; });
}

const std::string kTwoInfiniteRows = "2 rows hold an infinite value and were left out.";

} // namespace

TEST(NonFiniteValues, EveryAnalysisNamesTheRowsItLeftOutForAnInfiniteValue) {
    const Table t = table();
    const std::vector<std::string> names = {"m1", "m2", "m3"};
    const std::vector<Column> predictors = {t.measures[0], t.measures[1]};
    const std::vector<std::string> predictorNames = {"m1", "m2"};
    struct Case {
        const char* analysis;
        std::function<std::optional<AnalysisReadiness>()> run;
        // The sentence the one ordinary missing row gets (empty: the
        // analysis has no such sentence of its own).
        std::string missing;
    };
    const std::vector<Case> cases = {
        {"linear regression",
         [&] { return RegressionTests::ordinaryLeastSquares(predictors, predictorNames, t.measures[2], 0.95)->readiness; },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"logistic regression",
         [&] { return LogisticRegressionTests::binaryLogistic(predictors, predictorNames, t.binary, 0.95)->readiness; },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"Poisson regression",
         [&] { return PoissonRegressionTests::poisson(predictors, predictorNames, t.count, 0.95)->readiness; },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"ordinal regression",
         [&] {
             return OrdinalRegressionTests::proportionalOdds(predictors, predictorNames, t.levels, std::nullopt, 0.95)
                 ->readiness;
         },
         "1 row(s) were dropped by listwise deletion because the outcome or a predictor was missing."},
        {"factorial ANOVA",
         [&] {
             const std::vector<std::vector<std::string>> factors = {t.factorA, t.factorB};
             const std::vector<std::string> factorNames = {"A", "B"};
             return FactorialANOVATests::nWay(t.measures[0], factors, factorNames)->readiness;
         },
         "1 row(s) were dropped by listwise deletion because the outcome or a factor was missing."},
        {"ANCOVA",
         [&] {
             const std::vector<Column> covariates = {t.measures[1]};
             const std::vector<std::string> covariateNames = {"m2"};
             return ANCOVATests::test(t.measures[0], t.factorB, covariates, covariateNames, "B")->readiness;
         },
         "1 row(s) were dropped because the outcome, group, or a covariate was missing."},
        {"MANOVA",
         [&] { return MultivariateANOVA::test(predictors, predictorNames, t.factorB, "B")->readiness; },
         "1 row(s) were dropped because an outcome or the group was missing."},
        {"repeated-measures ANOVA",
         [&] { return RepeatedMeasuresANOVA::test(t.measures, names)->readiness; },
         "1 subject(s) were dropped because they were missing a measurement in at least one condition. "
         "Repeated-measures ANOVA uses only subjects with complete data across all conditions."},
        {"factor analysis", [&] { return FactorAnalyzer::analyze(t.measures, 1)->readiness; }, ""},
        {"principal components", [&] { return PrincipalComponentsAnalyzer::analyze(t.measures, false)->readiness; }, ""},
        {"omega", [&] { return OmegaReliabilityAnalyzer::analyze(t.measures)->readiness; }, ""},
        {"structural equation model",
         [&] { return StructuralEquationModel::fit("f =~ m1 + m2 + m3", t.measures, names)->readiness; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.analysis);
        const std::optional<AnalysisReadiness> readiness = c.run();
        ASSERT_TRUE(readiness);
        EXPECT_TRUE(hasIssue(*readiness, kTwoInfiniteRows));
        EXPECT_NE(readiness->status, AnalysisReadinessStatus::ready);
        if (!c.missing.empty()) {
            EXPECT_TRUE(hasIssue(*readiness, c.missing));
        }
        EXPECT_EQ(readiness->validCases, 117);
    }
}

// One-column statistics and the missing-data summary name infinite values;
// reliability names NaN answers as it names infinite ones and still gives alpha.
TEST(NonFiniteValues, ColumnStatisticsSummaryAndReliabilityNameWhatTheyLeftOut) {
    const Table t = table();
    std::vector<double> values;
    for (const auto& v : t.measures[0])
        if (v) values.push_back(*v);
    const NormalityReport normality = NormalityTests::report(values);
    ASSERT_TRUE(normality.shapiroWilk && normality.lillieforsKS);
    for (const NormalityTestResult* result : {&*normality.shapiroWilk, &*normality.lillieforsKS}) {
        EXPECT_EQ(result->n, 117);
        EXPECT_TRUE(hasIssue(result->readiness, "2 infinite values were left out."));
    }

    const MissingDataSummary summary = MissingDataAnalysis::summary(t.measures, {"m1", "m2", "m3"});
    EXPECT_EQ(summary.missingCells, 1);
    EXPECT_EQ(summary.infiniteCells, 2);

    ItemMatrix items;
    for (int i = 0; i < 120; ++i) items.push_back({t.measures[1][i], t.measures[2][i], t.measures[0][i]});
    items[4][2] = kNaN;
    items[9][2] = kNaN;
    items[11][0] = kInf;
    const ReliabilityResult result = ReliabilityAnalyzer::analyze(
        "scale", {"m2", "m3", "m1"}, items, ReliabilityMissingDataRule::listwiseDeletion, ScaleScoreMethod::mean, 1);
    EXPECT_TRUE(result.alpha);
    EXPECT_EQ(result.casesUsed, 116);
    const auto warned = [&](const std::string& sentence) {
        return std::find(result.warnings.begin(), result.warnings.end(), sentence) != result.warnings.end();
    };
    EXPECT_TRUE(warned("2 answers are not a number (NaN) and were treated as missing."));
    EXPECT_TRUE(warned("1 answer is infinite and was treated as missing."));
    const nlohmann::json parsed = json::parse(toJSON(result).dump(), "reliability result");
    EXPECT_EQ(readReliabilityResult(json::Value(parsed, "reliability result")), result);
}

} // namespace non_finite_values_tests
} // namespace vantrel
