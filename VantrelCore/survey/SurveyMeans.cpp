#include "VantrelCore/survey/SurveyMeans.hpp"

#include "VantrelCore/survey/SurveyRegression.hpp"

#include <cmath>
#include <limits>

namespace vantrel::SurveyMeans {

std::optional<SurveyMeansComparison>
compareTwoGroups(std::span<const std::optional<double>> outcome, std::span<const std::string> group,
                 std::span<const std::optional<double>> weights, const std::optional<std::vector<std::string>> &strata,
                 const std::optional<std::vector<std::string>> &clusters, const std::string &group1,
                 const std::string &group2, double confidenceLevel) {
    const std::size_t n = outcome.size();
    if (group.size() != n || weights.size() != n || group1 == group2 || n == 0) return std::nullopt;
    if ((strata && strata->size() < n) || (clusters && clusters->size() < n)) return std::nullopt;

    std::vector<std::optional<double>> indicator(n), y(n), w(n);
    std::optional<std::vector<std::string>> rowStrata, rowClusters;
    if (strata) rowStrata.emplace(n);
    if (clusters) rowClusters.emplace(n);
    std::int64_t n1 = 0, n2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = group[i] == group1;
        if (!first && group[i] != group2) continue;
        indicator[i] = first ? 0.0 : 1.0;
        y[i] = outcome[i];
        w[i] = weights[i];
        if (strata) (*rowStrata)[i] = (*strata)[i];
        if (clusters) (*rowClusters)[i] = (*clusters)[i];
        // A row the fit takes in: its outcome finite, its weight finite and positive.
        if (outcome[i] && std::isfinite(*outcome[i]) && weights[i] && std::isfinite(*weights[i]) && *weights[i] > 0)
            ++(first ? n1 : n2);
    }
    if (n1 < 1 || n2 < 1) return std::nullopt;

    const std::vector<std::vector<std::optional<double>>> predictors{std::move(indicator)};
    const std::vector<std::string> names{"group"};
    std::optional<SurveyRegressionResult> fit =
        SurveyRegression::weightedLeastSquares(predictors, names, y, w, rowStrata, rowClusters, confidenceLevel);
    if (!fit) return std::nullopt;
    SurveyMeansComparison result;
    result.group1 = group1;
    result.group2 = group2;
    result.n1 = n1;
    result.n2 = n2;
    // A refused fit (weights that are not finite, predictors that cannot be
    // told apart) is a comparison without figures and with its sentence.
    if (fit->readiness.status == AnalysisReadinessStatus::blocked || fit->coefficients.size() != 2) {
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        result.mean1 = result.mean2 = result.difference = result.standardError = result.t = result.pValue =
            result.lowerBound = result.upperBound = kNaN;
        result.readiness = std::move(fit->readiness);
        return result;
    }

    const RegressionCoefficient &intercept = fit->coefficients[0];
    const RegressionCoefficient &slope = fit->coefficients[1];
    result.mean1 = intercept.estimate;
    result.mean2 = intercept.estimate + slope.estimate;
    result.difference = slope.estimate;
    result.standardError = slope.standardError;
    result.t = slope.t;
    result.pValue = slope.pValue;
    result.lowerBound = slope.lowerBound;
    result.upperBound = slope.upperBound;
    result.designDegreesOfFreedom = fit->designDegreesOfFreedom;
    result.varianceMethod = fit->varianceMethod;
    result.readiness = std::move(fit->readiness);
    return result;
}

} // namespace vantrel::SurveyMeans
