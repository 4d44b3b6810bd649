/*
 * Turns statistical assumption checks into AssumptionFinding records, each with a severity, a
 * worded explanation holding formatted figures, and suggested remedies. The public audits (group
 * comparison, paired, correlation, regression) gather findings from Shapiro-Wilk normality,
 * median-centred Levene, Koenker Breusch-Pagan and VIF helpers. Three of the four pass their list
 * through ordered so violations come first; pairedAudit returns at most one finding. The severity
 * thresholds and p-value text sit in detail so every audit grades and words them alike, and the
 * remedy lists are built once as function-local statics and copied into the findings that need
 * them.
 */
#include "VantrelCore/models/AssumptionAudit.hpp"

#include "VantrelCore/models/BreuschPagan.hpp"
#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/models/VarianceInflation.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/HomogeneityTests.hpp"
#include "VantrelCore/stats/NormalityTests.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel {

// Sort rank: violation 0, caution 1, pass 2; a value outside the enum falls through to 2 and sorts
// with the passes.
int orderRank(AssumptionSeverity severity) {
    switch (severity) {
    case AssumptionSeverity::violation: return 0;
    case AssumptionSeverity::caution: return 1;
    case AssumptionSeverity::pass: return 2;
    }
    return 2;
}

// Joins check and target with a hyphen, e.g. "Normality-Paired differences".
std::string AssumptionFinding::id() const { return check + "-" + target; }

namespace AssumptionAudit {

namespace {

// Picks the wording and remedy list of a normality finding that does not pass.
enum class NormalityContext { groupValues, differences, residuals };

using Remedies = std::vector<AssumptionRemedy>;

// Built on first call and returned by reference; the third field of a remedy is a short key or
// std::nullopt.
const Remedies& valuesNormalityRemedies() {
    static const Remedies remedies = {
        {"Use a rank-based alternative",
         "Mann-Whitney, Kruskal-Wallis, or Spearman correlation do not assume normality.", "nonparametric"},
        {"Bootstrap the confidence intervals", "Bootstrapped intervals do not rely on the normality assumption.",
         std::nullopt}};
    return remedies;
}

const Remedies& differencesNormalityRemedies() {
    static const Remedies remedies = {
        {"Use the Wilcoxon signed-rank test",
         "The rank-based paired test does not assume normally distributed differences.", "wilcoxonSignedRank"}};
    return remedies;
}

const Remedies& residualsNormalityRemedies() {
    static const Remedies remedies = {
        {"Bootstrap the confidence intervals", "Bootstrapped intervals do not rely on normally distributed errors.",
         std::nullopt},
        {"Consider a transformation",
         "A log or square-root transformation of the outcome can restore approximate normality when the skew is "
         "one-sided.",
         std::nullopt}};
    return remedies;
}

const Remedies& equalVarianceRemedies() {
    static const Remedies remedies = {
        {"Use the Welch correction",
         "Welch's t-test and Welch's ANOVA do not assume equal variances and are already available in Tallix.",
         "welch"},
        {"Bootstrap the confidence intervals",
         "Bootstrapped intervals do not rely on the equal-variance assumption.", std::nullopt}};
    return remedies;
}

const Remedies& constantVarianceRemedies() {
    static const Remedies remedies = {
        {"Use HC3 robust standard errors",
         "Heteroscedasticity-consistent standard errors keep the coefficients and correct the inference.",
         std::nullopt},
        {"Bootstrap the confidence intervals",
         "Bootstrapped intervals do not rely on the constant-variance assumption.", std::nullopt}};
    return remedies;
}

const Remedies& collinearityRemedies() {
    static const Remedies remedies = {
        {"Interpret with caution",
         "Report the collinearity and read the individual coefficients as conditional on the other predictors.",
         std::nullopt},
        {"Drop or combine predictors",
         "Remove one of the overlapping predictors, or combine them into a single scale or composite.", std::nullopt},
        {"Center the predictors",
         "Mean-centering helps when the collinearity comes from interaction or polynomial terms.", std::nullopt}};
    return remedies;
}

// A finding whose figures leave values out says so after its explanation.
AssumptionFinding noting(AssumptionFinding finding, const std::string& leftOut) {
    // The space is added only when there is a sentence to append, so an empty one leaves the
    // explanation as it was.
    if (!leftOut.empty()) finding.explanation += " " + leftOut;
    return finding;
}

std::optional<AssumptionFinding> normalityFinding(std::span<const double> values, const std::string& target,
                                                  NormalityContext context) {
    // Shapiro-Wilk is run only on 3 to 5000 values; outside that range, or when the test gives no
    // result, there is no finding.
    if (values.size() < 3 || values.size() > 5000) return std::nullopt;
    const auto test = NormalityTests::shapiroWilk(values);
    if (!test) return std::nullopt;
    // The infinite values the test left out, as its readiness names them.
    const std::int64_t infinite = std::count_if(values.begin(), values.end(), [](double x) { return std::isinf(x); });
    const std::string leftOut = DescriptiveStatistics::infiniteValuesSentence(infinite);
    const double w = test->statistic;
    const double p = test->pValue;

    AssumptionFinding finding;
    finding.check = "Normality";
    finding.target = target;
    finding.statisticLabel = "Shapiro-Wilk W";
    finding.statistic = w;
    finding.pValue = p;
    // Grades by p: below .01 is a violation, below .05 a caution, otherwise a pass, so p = .03
    // gives a caution.
    finding.severity = detail::normalitySeverity(p);
    const std::string head = "Shapiro-Wilk W = " + numtext::fixed(w, 3) + ", p = " + detail::pValueText(p);
    if (finding.severity == AssumptionSeverity::pass) {
        finding.explanation = head + "; no evidence of non-normality.";
        return noting(std::move(finding), leftOut);
    }
    const char* phrase = context == NormalityContext::residuals     ? "the residuals depart from normality"
                         : context == NormalityContext::differences ? "the paired differences depart from normality"
                                                                    : "the values depart from normality";
    std::string note;
    // At 50 or more values, a failed test is tempered with a note that large samples flag small
    // departures.
    if (test->n >= 50)
        note = " With n = " + numtext::integer(test->n) +
               ", the test is sensitive to small departures and the analysis is fairly robust to them; weigh this "
               "alongside the size of the departure.";
    finding.explanation = head + "; " + phrase + "." + note;
    finding.remedies = context == NormalityContext::residuals     ? residualsNormalityRemedies()
                       : context == NormalityContext::differences ? differencesNormalityRemedies()
                                                                  : valuesNormalityRemedies();
    return noting(std::move(finding), leftOut);
}

std::vector<AssumptionFinding> ordered(std::vector<AssumptionFinding> findings) {
    // stable_sort keeps the insertion order within each severity, so findings of equal severity
    // stay in the order their checks ran.
    std::stable_sort(findings.begin(), findings.end(), [](const AssumptionFinding& a, const AssumptionFinding& b) {
        return orderRank(a.severity) < orderRank(b.severity);
    });
    return findings;
}

// A test with no caution level: violation when p < .05, else pass.
AssumptionFinding significanceFinding(std::string check, std::string target, std::string label, double statistic,
                                      double p, const std::string& head, const char* differs, const char* holds,
                                      const Remedies& remedies) {
    AssumptionFinding finding;
    finding.check = std::move(check);
    finding.target = std::move(target);
    finding.statisticLabel = std::move(label);
    finding.statistic = statistic;
    finding.pValue = p;
    // p of exactly .05 passes; a passing finding gets the "holds" sentence and no remedies, e.g.
    // "Levene's test (median centered) p = .012; group variances differ. ..." for a failure.
    if (p < 0.05) {
        finding.severity = AssumptionSeverity::violation;
        finding.explanation = head + detail::pValueText(p) + differs;
        finding.remedies = remedies;
    } else {
        finding.explanation = head + detail::pValueText(p) + holds;
    }
    return finding;
}

AssumptionFinding equalVariancesFinding(const HomogeneityTestResult& levene) {
    return significanceFinding(
        "Equal variances", "All groups",
        "Levene F(" + numtext::integer(static_cast<std::int64_t>(levene.df1)) + ", " +
            numtext::integer(static_cast<std::int64_t>(levene.df2)) + ")",
        levene.statistic, levene.pValue, "Levene's test (median centered) p = ",
        "; group variances differ. Pooled-variance results can misstate standard errors and p values, especially "
        "with unequal group sizes.",
        "; no evidence that group variances differ.", equalVarianceRemedies());
}

AssumptionFinding constantVarianceFinding(const BreuschPaganResult& bp) {
    // Reports the Koenker studentized statistic and its p value, not the unstudentized ones.
    return significanceFinding(
        "Constant error variance", "Model residuals", "Breusch-Pagan (Koenker) LM(" + numtext::integer(bp.df) + ")",
        bp.koenkerStatistic, bp.koenkerPValue, "The Breusch-Pagan test (Koenker studentized) p = ",
        "; the error variance changes across the fitted values. Ordinary standard errors can be too small or too "
        "large, which distorts the coefficient p values.",
        "; no evidence of changing error variance.", constantVarianceRemedies());
}

AssumptionFinding collinearityFinding(const VIFEntry& entry) {
    AssumptionFinding finding;
    finding.check = "Multicollinearity";
    finding.target = entry.name;
    finding.statisticLabel = "VIF";
    finding.statistic = entry.vif;
    // VIF of 10 or more is a violation and 5 up to 10 a caution; VIF 7.4 reads "VIF = 7.40; <name>
    // shares substantial variance ...", and only non-passing findings get remedies.
    finding.severity = detail::collinearitySeverity(entry.vif);
    const char* tail = " is not strongly predicted by the other predictors.";
    if (finding.severity == AssumptionSeverity::caution)
        tail = " shares substantial variance with the other predictors. Its coefficient and standard error are less "
               "stable than the overall model fit suggests.";
    else if (finding.severity == AssumptionSeverity::violation)
        tail = " is nearly redundant with the other predictors. Its individual coefficient is unreliable even when "
               "the overall model predicts well.";
    finding.explanation = "VIF = " + numtext::fixed(entry.vif, 2) + "; " + text::isolated(entry.name) + tail;
    if (finding.severity != AssumptionSeverity::pass) finding.remedies = collinearityRemedies();
    return finding;
}

} // namespace

namespace detail {

std::string pValueText(double p) {
    // Below .001 gives "< .001"; otherwise three decimals with a leading zero dropped, so 0.0456
    // gives ".046", while 1.000 keeps its leading digit.
    if (p < 0.001) return "< .001";
    std::string text = numtext::fixed(p, 3);
    if (!text.empty() && text.front() == '0') text.erase(0, 1);
    return text;
}

AssumptionSeverity normalitySeverity(double p) {
    if (p < 0.01) return AssumptionSeverity::violation;
    if (p < 0.05) return AssumptionSeverity::caution;
    return AssumptionSeverity::pass;
}

AssumptionSeverity collinearitySeverity(double vif) {
    if (vif >= 10) return AssumptionSeverity::violation;
    if (vif >= 5) return AssumptionSeverity::caution;
    return AssumptionSeverity::pass;
}

} // namespace detail

// One normality finding per group that qualifies, then Levene's test once there are two or more
// groups; the infinite values of all groups together are noted on the Levene finding.
std::vector<AssumptionFinding> groupComparisonAudit(std::span<const NamedNumericGroup> groups) {
    std::vector<AssumptionFinding> findings;
    for (const NamedNumericGroup& group : groups)
        if (auto finding = normalityFinding(group.values, "Group " + text::isolated(group.name), NormalityContext::groupValues))
            findings.push_back(std::move(*finding));
    std::int64_t infinite = 0;
    for (const NamedNumericGroup& group : groups)
        infinite += std::count_if(group.values.begin(), group.values.end(), [](double x) { return std::isinf(x); });
    if (groups.size() >= 2)
        if (const auto levene = GroupComparisonEngine::leveneTest(groups, LeveneCenter::median))
            findings.push_back(noting(equalVariancesFinding(*levene), DescriptiveStatistics::infiniteValuesSentence(infinite)));
    return ordered(std::move(findings));
}

// A single check on the differences, so nothing needs ordering.
std::vector<AssumptionFinding> pairedAudit(std::span<const double> differences) {
    std::vector<AssumptionFinding> findings;
    if (auto finding = normalityFinding(differences, "Paired differences", NormalityContext::differences))
        findings.push_back(std::move(*finding));
    return findings;
}

std::vector<AssumptionFinding> correlationAudit(std::span<const std::vector<double>> variables,
                                                std::span<const std::string> names) {
    // Mismatched counts of variables and names give an empty list; each variable is then checked
    // on its own values, with no shared complete-case filtering.
    if (variables.size() != names.size()) return {};
    std::vector<AssumptionFinding> findings;
    for (std::size_t j = 0; j < variables.size(); ++j)
        if (auto finding = normalityFinding(variables[j], names[j], NormalityContext::groupValues))
            findings.push_back(std::move(*finding));
    return ordered(std::move(findings));
}

std::vector<AssumptionFinding> regressionAudit(std::span<const std::vector<std::optional<double>>> predictors,
                                               std::span<const std::string> predictorNames,
                                               std::span<const std::optional<double>> outcome) {
    const std::size_t k = predictors.size();
    // Predictors, names and outcome must agree in shape, or nothing is audited.
    if (!CompleteCases::shapesAgree(predictors, predictorNames.size(), outcome.size())) return {};
    // select is given a row filter that requires a usable outcome; cases.design holds the kept
    // rows' predictor values row by row, k per row, as the copy loop reads them.
    const CompleteCases::Selection cases = CompleteCases::select(
        predictors, outcome, false, [&](std::size_t row) { return CompleteCases::usable(outcome[row]); });
    const std::size_t n = cases.rows.size();
    // Needs more than k + 2 cases: 3 predictors call for at least 6 rows.
    if (n <= k + 2) return {};
    // Transposes the row-major design into one column per predictor, the form the fitting helpers
    // take.
    std::vector<std::vector<double>> columns(k, std::vector<double>(n));
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < k; ++j) columns[j][i] = cases.design[i * k + j];
        y[i] = *outcome[cases.rows[i]];
    }

    std::vector<AssumptionFinding> findings;
    if (const auto residuals = regressionResiduals(columns, predictorNames, y))
        if (auto finding = normalityFinding(*residuals, "Model residuals", NormalityContext::residuals))
            findings.push_back(std::move(*finding));
    if (const auto bp = BreuschPagan::test(columns, y)) findings.push_back(constantVarianceFinding(*bp));
    // VIF is computed only with two or more predictors, and every predictor gets a finding, passes
    // included.
    if (k >= 2)
        if (const auto entries = VarianceInflation::factors(columns, predictorNames))
            for (const VIFEntry& entry : *entries) findings.push_back(collinearityFinding(entry));
    // Every finding is of the fit's rows: those left out for ±∞ are named.
    if (cases.infiniteRows > 0)
        for (AssumptionFinding& finding : findings)
            finding = noting(std::move(finding), AnalysisReadiness::infiniteRowsIssue(cases.infiniteRows).message);
    return ordered(std::move(findings));
}

std::optional<std::vector<double>> regressionResiduals(std::span<const std::vector<double>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const double> outcome) {
    // Fits ordinary least squares at 95% confidence; the level changes the intervals, not the
    // residuals used here.
    auto fit = RegressionTests::ordinaryLeastSquaresWithResiduals(predictors, predictorNames, outcome, 0.95);
    // Residuals for every row: a value that is not finite gives none.
    if (!fit || fit->result.coefficients.size() != predictors.size() + 1 || fit->residuals.size() != outcome.size())
        return std::nullopt;
    return std::move(fit->residuals);
}

} // namespace AssumptionAudit

} // namespace vantrel
