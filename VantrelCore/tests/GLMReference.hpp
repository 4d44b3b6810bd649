#pragma once

// Frozen R glm fits shared by the logistic and Poisson tests (rows written by
// tests/data/models/glm_reference.R), with the NA-to-absent conversion.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace vantrel::testing {

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN(); // R's NA

struct GLMCoefficientReference {
    double estimate, standardError, z, pValue, lower, upper;
};

struct GLMReference {
    const char* name;
    double level;
    std::vector<std::vector<double>> predictors;
    std::vector<double> outcome;
    std::vector<GLMCoefficientReference> coefficients;
    double logLikelihood, deviance, nullDeviance;
    std::int64_t dfResidual;
};

inline std::vector<std::optional<double>> optionalColumn(const std::vector<double>& values) {
    std::vector<std::optional<double>> column;
    for (const double v : values) column.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
    return column;
}

inline std::vector<std::vector<std::optional<double>>> optionalColumns(const std::vector<std::vector<double>>& columns) {
    std::vector<std::vector<std::optional<double>>> result;
    for (const auto& c : columns) result.push_back(optionalColumn(c));
    return result;
}

inline std::int64_t presentCount(const GLMReference& ref) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < ref.outcome.size(); ++i) {
        bool complete = !std::isnan(ref.outcome[i]);
        for (const auto& column : ref.predictors) complete = complete && !std::isnan(column[i]);
        n += complete ? 1 : 0;
    }
    return n;
}

} // namespace vantrel::testing
