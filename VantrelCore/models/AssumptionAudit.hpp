#pragma once

// Plain-language checks of the assumptions behind group comparisons, paired
// comparisons, correlations and linear regressions: normality (Shapiro-Wilk),
// equal variances (median-centred Levene), constant error variance
// (Breusch-Pagan, Koenker form) and collinearity (VIF). Each check becomes a
// finding with a severity, an explanation and, when it is not met, remedies.
// Findings are sorted with violations first; equal severities keep their order.
//
// Pure functions; none throws, any thread.

#include "VantrelCore/stats/GroupComparisonTests.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

enum class AssumptionSeverity { pass, caution, violation };

template <> struct EnumTable<AssumptionSeverity> {
    static constexpr EnumCase<AssumptionSeverity> cases[] = {
        {AssumptionSeverity::pass, "pass", "Met"},
        {AssumptionSeverity::caution, "caution", "Caution"},
        {AssumptionSeverity::violation, "violation", "Violated"},
    };
};

// Sorting rank of a severity: violation 0, caution 1, pass 2.
int orderRank(AssumptionSeverity severity);

struct AssumptionRemedy {
    std::string title;
    std::string detail;
    std::optional<std::string> procedureHint;

    bool operator==(const AssumptionRemedy&) const = default;
};

struct AssumptionFinding {
    std::string check;  // "Normality", "Equal variances", "Constant error variance", "Multicollinearity"
    std::string target; // a group, a variable, "Paired differences", "All groups", "Model residuals", a predictor
    std::string statisticLabel;
    double statistic = 0;
    std::optional<double> pValue; // absent for collinearity
    AssumptionSeverity severity = AssumptionSeverity::pass;
    std::string explanation;
    std::vector<AssumptionRemedy> remedies; // empty on pass

    // check + "-" + target.
    std::string id() const;
    bool operator==(const AssumptionFinding&) const = default;
};

namespace AssumptionAudit {

// Normality of every group, and equal variances with two or more groups.
std::vector<AssumptionFinding> groupComparisonAudit(std::span<const NamedNumericGroup> groups);

// Normality of the paired differences.
std::vector<AssumptionFinding> pairedAudit(std::span<const double> differences);

// Normality of every variable; empty when the name count differs.
std::vector<AssumptionFinding> correlationAudit(std::span<const std::vector<double>> variables,
                                                std::span<const std::string> names);

// Residual normality, constant error variance and (k >= 2) collinearity over
// the complete rows (absent and non-finite values are missing). Empty for
// inconsistent shapes or k + 2 or fewer complete rows.
std::vector<AssumptionFinding> regressionAudit(std::span<const std::vector<std::optional<double>>> predictors,
                                               std::span<const std::string> predictorNames,
                                               std::span<const std::optional<double>> outcome);

// Least-squares residuals of every row; absent when the fit gives no result or is blocked.
std::optional<std::vector<double>> regressionResiduals(std::span<const std::vector<double>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const double> outcome);

// The rules behind the findings, declared for the tests; not part of the interface.
namespace detail {
// "< .001" below .001, else three decimals without a leading "0" (".044", "1.000").
std::string pValueText(double p);
// Violation below .01, caution below .05, else pass (NaN passes).
AssumptionSeverity normalitySeverity(double p);
// Violation from 10, caution from 5, else pass (NaN passes).
AssumptionSeverity collinearitySeverity(double vif);
} // namespace detail

} // namespace AssumptionAudit

} // namespace vantrel
