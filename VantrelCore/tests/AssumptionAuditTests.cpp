#include "VantrelCore/models/AssumptionAudit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 shapiro.test, car::leveneTest(center = median),
// lmtest::bptest and car::vif; script tests/data/models/audit_reference.R.

namespace vantrel {
namespace assumption_audit_tests {

namespace {

#include "data/models/audit_reference.inc"

using Optionals = std::vector<std::optional<double>>;

Optionals optionals(const std::vector<double>& values) { return Optionals(values.begin(), values.end()); }

std::vector<std::string> ids(const std::vector<AssumptionFinding>& findings) {
    std::vector<std::string> result;
    for (const AssumptionFinding& f : findings) result.push_back(f.id());
    return result;
}

std::vector<std::string> remedyTitles(const AssumptionFinding& finding) {
    std::vector<std::string> result;
    for (const AssumptionRemedy& r : finding.remedies) result.push_back(r.title);
    return result;
}

TEST(AssumptionAudit, SeverityRawValuesNamesAndRanks) {
    EXPECT_EQ(rawValue(AssumptionSeverity::violation), "violation");
    EXPECT_EQ(displayName(AssumptionSeverity::pass), "Met");
    EXPECT_EQ(displayName(AssumptionSeverity::violation), "Violated");
    EXPECT_EQ(fromRawValue<AssumptionSeverity>("caution"), AssumptionSeverity::caution);
    EXPECT_FALSE(fromRawValue<AssumptionSeverity>("Caution"));
    EXPECT_LT(orderRank(AssumptionSeverity::violation), orderRank(AssumptionSeverity::caution));
    EXPECT_LT(orderRank(AssumptionSeverity::caution), orderRank(AssumptionSeverity::pass));
}

TEST(AssumptionAudit, PValueTextAndSeverityBoundaries) {
    const std::pair<double, const char*> texts[] = {
        {0.0437, ".044"}, {1.0, "1.000"}, {0.0009999, "< .001"}, {0.001, ".001"}, {0.0004, "< .001"}, {0.5, ".500"}};
    for (const auto& [p, text] : texts) EXPECT_EQ(AssumptionAudit::detail::pValueText(p), text) << p;

    using AssumptionAudit::detail::collinearitySeverity;
    using AssumptionAudit::detail::normalitySeverity;
    EXPECT_EQ(normalitySeverity(0.0099), AssumptionSeverity::violation);
    EXPECT_EQ(normalitySeverity(0.01), AssumptionSeverity::caution);
    EXPECT_EQ(normalitySeverity(0.0499), AssumptionSeverity::caution);
    EXPECT_EQ(normalitySeverity(0.05), AssumptionSeverity::pass);
    EXPECT_EQ(normalitySeverity(std::nan("")), AssumptionSeverity::pass);
    EXPECT_EQ(collinearitySeverity(4.999), AssumptionSeverity::pass);
    EXPECT_EQ(collinearitySeverity(5), AssumptionSeverity::caution);
    EXPECT_EQ(collinearitySeverity(9.999), AssumptionSeverity::caution);
    EXPECT_EQ(collinearitySeverity(10), AssumptionSeverity::violation);
    EXPECT_EQ(collinearitySeverity(std::numeric_limits<double>::infinity()), AssumptionSeverity::violation);
    EXPECT_EQ(collinearitySeverity(std::nan("")), AssumptionSeverity::pass);
}

TEST(AssumptionAudit, GroupComparisonMatchesRAndSortsViolationsFirst) {
    const std::vector<NamedNumericGroup> groups = {{"a", kGroupA}, {"b", kGroupB}, {"c", kGroupC}};
    const auto findings = AssumptionAudit::groupComparisonAudit(groups);
    ASSERT_EQ(ids(findings), (std::vector<std::string>{"Equal variances-All groups", "Normality-Group a",
                                                       "Normality-Group b", "Normality-Group c"}));
    const AssumptionFinding& levene = findings[0];
    EXPECT_EQ(levene.statisticLabel, "Levene F(2, 27)");
    EXPECT_NEAR(levene.statistic, kLeveneF, 1e-10 * kLeveneF);
    EXPECT_NEAR(*levene.pValue, kLeveneP, 1e-10 * kLeveneP);
    EXPECT_EQ(levene.severity, AssumptionSeverity::violation);
    EXPECT_EQ(levene.explanation,
              "Levene's test (median centered) p = .003; group variances differ. Pooled-variance results can "
              "misstate standard errors and p values, especially with unequal group sizes.");
    ASSERT_EQ(levene.remedies.size(), 2u);
    EXPECT_EQ(levene.remedies[0],
              (AssumptionRemedy{"Use the Welch correction",
                                "Welch's t-test and Welch's ANOVA do not assume equal variances and are already "
                                "available in Tallix.",
                                "welch"}));
    EXPECT_EQ(levene.remedies[1].procedureHint, std::nullopt);

    for (std::size_t g = 0; g < 3; ++g) {
        const AssumptionFinding& f = findings[g + 1];
        EXPECT_EQ(f.statisticLabel, "Shapiro-Wilk W");
        EXPECT_NEAR(f.statistic, kGroupW[g], 1e-6);
        EXPECT_NEAR(*f.pValue, kGroupP[g], 1e-4);
        EXPECT_EQ(f.severity, AssumptionSeverity::pass);
        EXPECT_TRUE(f.remedies.empty());
    }
    EXPECT_EQ(findings[1].explanation, "Shapiro-Wilk W = 0.930, p = .449; no evidence of non-normality.");
}

TEST(AssumptionAudit, GroupsTooSmallOrConstant) {
    // Two values: no normality finding; a single group: no equal-variances finding.
    EXPECT_TRUE(AssumptionAudit::groupComparisonAudit(std::vector<NamedNumericGroup>{{"x", {1, 2}}}).empty());
    const auto single = AssumptionAudit::groupComparisonAudit(std::vector<NamedNumericGroup>{{"a", kGroupA}});
    EXPECT_EQ(ids(single), std::vector<std::string>{"Normality-Group a"});
    // Constant groups: Shapiro-Wilk and Levene both give nothing.
    EXPECT_TRUE(AssumptionAudit::groupComparisonAudit(
                    std::vector<NamedNumericGroup>{{"a", {3, 3, 3, 3}}, {"b", {5, 5, 5, 5}}})
                    .empty());
    EXPECT_TRUE(AssumptionAudit::groupComparisonAudit({}).empty());
    std::vector<double> large(5001);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = std::sin(static_cast<double>(i));
    EXPECT_TRUE(AssumptionAudit::groupComparisonAudit(std::vector<NamedNumericGroup>{{"big", large}}).empty());
}

TEST(AssumptionAudit, RegressionMatchesR) {
    const std::vector<std::string> names = {"x1", "x2", "x3"};
    const std::vector<Optionals> predictors = {optionals(kX1), optionals(kX2), optionals(kX3)};
    const auto findings = AssumptionAudit::regressionAudit(predictors, names, optionals(kY));
    ASSERT_EQ(ids(findings),
              (std::vector<std::string>{"Normality-Model residuals", "Multicollinearity-x1", "Multicollinearity-x2",
                                        "Constant error variance-Model residuals", "Multicollinearity-x3"}));

    const AssumptionFinding& normality = findings[0];
    EXPECT_NEAR(normality.statistic, kResidualW, 1e-6);
    EXPECT_EQ(normality.severity, AssumptionSeverity::violation);
    EXPECT_EQ(normality.explanation,
              "Shapiro-Wilk W = 0.846, p = < .001; the residuals depart from normality. With n = 120, the test is "
              "sensitive to small departures and the analysis is fairly robust to them; weigh this alongside the "
              "size of the departure.");
    EXPECT_EQ(remedyTitles(normality),
              (std::vector<std::string>{"Bootstrap the confidence intervals", "Consider a transformation"}));

    const AssumptionFinding& x1 = findings[1];
    EXPECT_EQ(x1.statisticLabel, "VIF");
    EXPECT_NEAR(x1.statistic, kVIF[0], 1e-10 * kVIF[0]);
    EXPECT_FALSE(x1.pValue);
    EXPECT_EQ(x1.severity, AssumptionSeverity::caution);
    EXPECT_EQ(x1.explanation, "VIF = 9.03; x1 shares substantial variance with the other predictors. Its coefficient "
                              "and standard error are less stable than the overall model fit suggests.");
    EXPECT_EQ(remedyTitles(x1), (std::vector<std::string>{"Interpret with caution", "Drop or combine predictors",
                                                          "Center the predictors"}));
    EXPECT_NEAR(findings[2].statistic, kVIF[1], 1e-10 * kVIF[1]);

    const AssumptionFinding& bp = findings[3];
    EXPECT_EQ(bp.statisticLabel, "Breusch-Pagan (Koenker) LM(3)");
    EXPECT_NEAR(bp.statistic, kKoenker, 1e-9 * kKoenker);
    EXPECT_NEAR(*bp.pValue, kKoenkerP, 1e-9 * kKoenkerP);
    EXPECT_EQ(bp.severity, AssumptionSeverity::pass);
    EXPECT_EQ(bp.explanation,
              "The Breusch-Pagan test (Koenker studentized) p = .086; no evidence of changing error variance.");

    EXPECT_EQ(findings[4].explanation, "VIF = 1.02; x3 is not strongly predicted by the other predictors.");
    EXPECT_TRUE(findings[4].remedies.empty());
}

TEST(AssumptionAudit, RegressionRowsAndShapes) {
    const std::vector<std::string> one = {"x1"};
    // A missing outcome and an infinite predictor drop their rows; one predictor: no VIF findings.
    Optionals y = optionals(kY);
    Optionals x1 = optionals(kX1);
    y[5] = std::nullopt;
    x1[6] = std::numeric_limits<double>::infinity();
    const auto findings = AssumptionAudit::regressionAudit(std::vector<Optionals>{x1}, one, y);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_NE(findings[0].explanation.find("With n = 118,"), std::string::npos) << findings[0].explanation;
    for (const auto& f : findings) EXPECT_NE(f.check, "Multicollinearity");

    // k + 2 complete rows: nothing; mismatched names or lengths: nothing.
    const Optionals three = {1.0, 2.0, 4.0};
    EXPECT_TRUE(AssumptionAudit::regressionAudit(std::vector<Optionals>{{1.0, 2.0, 3.0}}, one, three).empty());
    EXPECT_TRUE(AssumptionAudit::regressionAudit(std::vector<Optionals>{optionals(kX1)}, {}, optionals(kY)).empty());
    EXPECT_TRUE(
        AssumptionAudit::regressionAudit(std::vector<Optionals>{optionals(kX1)}, one, Optionals{1.0, 2.0}).empty());
}

TEST(AssumptionAudit, PairedAndCorrelationAudits) {
    // Strongly skewed differences.
    std::vector<double> skewed;
    for (int i = 0; i < 30; ++i) skewed.push_back(std::exp(0.2 * i));
    const auto paired = AssumptionAudit::pairedAudit(skewed);
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_EQ(paired[0].id(), "Normality-Paired differences");
    EXPECT_EQ(paired[0].severity, AssumptionSeverity::violation);
    EXPECT_NE(paired[0].explanation.find("; the paired differences depart from normality."), std::string::npos);
    EXPECT_EQ(paired[0].explanation.find("With n ="), std::string::npos) << "no note below 50 values";
    ASSERT_EQ(paired[0].remedies.size(), 1u);
    EXPECT_EQ(paired[0].remedies[0].procedureHint, "wilcoxonSignedRank");

    const std::vector<std::vector<double>> variables = {kGroupA, skewed};
    const auto correlation = AssumptionAudit::correlationAudit(variables, std::vector<std::string>{"calm", "skew"});
    ASSERT_EQ(ids(correlation), (std::vector<std::string>{"Normality-skew", "Normality-calm"}));
    EXPECT_NE(correlation[0].explanation.find("; the values depart from normality."), std::string::npos);
    EXPECT_EQ(correlation[0].remedies[0].procedureHint, "nonparametric");
    EXPECT_TRUE(AssumptionAudit::correlationAudit(variables, std::vector<std::string>{"one"}).empty());
}

} // namespace
}  // namespace assumption_audit_tests
} // namespace vantrel
