#pragma once

// Structural equation models by maximum likelihood: a model text and a
// dataset's columns give the parameter table with standard errors and the
// standardized solution, the chi-square test, the fit indices and a
// readiness record.

#include "VantrelCore/multivariate/SEMEstimation.hpp"
#include "VantrelCore/multivariate/SEMFitIndices.hpp"
#include "VantrelCore/multivariate/SEMModel.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// One row of the parameter table.
struct SEMParameter {
    std::string lhs;
    std::string op;
    std::string rhs;
    std::string label; // lhs, op and rhs joined ("f=~x1")
    double estimate = 0;
    std::optional<double> standardError; // absent for a fixed parameter; may be NaN
    std::optional<double> z;             // absent unless the standard error is positive and finite
    std::optional<double> pValue;        // two-sided normal p of z
    std::optional<double> standardized;
    bool isFixed = false;

    bool operator==(const SEMParameter&) const = default;
};

struct SEMResult {
    std::vector<SEMParameter> parameters; // table order; empty in a blocked result
    SEMFitIndices fit;
    std::int64_t n = 0;              // complete cases (listwise)
    std::int64_t freeParameters = 0;
    std::vector<std::string> observed;
    std::vector<std::string> latent;
    double discrepancy = 0;          // F at the solution; NaN in a blocked result
    bool converged = false;
    std::int64_t iterations = 0;
    std::optional<AnalysisReadiness> readiness;

    bool operator==(const SEMResult&) const = default;
};

namespace StructuralEquationModel {

// Estimates the model text on the columns (one name per column; a value that
// is absent or not finite is missing, rows with a missing model variable are
// dropped). No result when the text does not parse, a name is neither latent
// nor a column, the model has no observed variable or exceeds the size limits
// of SEMModel, or the columns cannot form a sample covariance. Too few cases,
// df < 0, a sample covariance that is not positive definite, or an implied
// covariance that cannot be evaluated give a blocked result without estimates;
// a solution that did not converge is blocked but keeps every number.
std::optional<SEMResult> fit(std::string_view model, std::span<const Column> columns,
                             std::span<const std::string> variableNames);
// The same with every value present.
std::optional<SEMResult> fit(std::string_view model, std::span<const std::vector<double>> columns,
                             std::span<const std::string> variableNames);

// Standardized value of each slot by label: variances over the variable's
// implied variance, covariances over both standard deviations, regressions
// times sd(predictor)/sd(outcome), loadings times sd(latent)/sd(indicator);
// NaN where a standard deviation needed is not positive. Empty when the
// implied covariance cannot be evaluated.
std::unordered_map<std::string, double> standardizedSolution(const SEMModel& model, std::span<const double> theta);

} // namespace StructuralEquationModel

} // namespace vantrel
