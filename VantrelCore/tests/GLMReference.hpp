#pragma once

// Frozen R glm fits shared by the logistic and Poisson tests (rows written by
// tests/data/models/glm_reference.R), with the NA-to-absent conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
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

// Every coefficient row against R to 1e-8 (estimates and bounds absolute,
// standard errors, z and the exponentiated figures relative, p absolute).
template <typename Record, double Record::*Ratio, double Record::*RatioLower, double Record::*RatioUpper>
void expectCoefficientsMatch(const std::vector<Record>& coefficients, const GLMReference& ref,
                             const std::vector<std::string>& names) {
    ASSERT_EQ(coefficients.size(), ref.coefficients.size());
    for (std::size_t k = 0; k < ref.coefficients.size(); ++k) {
        SCOPED_TRACE(k);
        const Record& c = coefficients[k];
        const GLMCoefficientReference& r = ref.coefficients[k];
        EXPECT_EQ(c.name, k == 0 ? std::string("Intercept") : names[k - 1]);
        EXPECT_NEAR(c.estimate, r.estimate, 1e-8);
        EXPECT_NEAR(c.standardError, r.standardError, 1e-8 * r.standardError);
        EXPECT_NEAR(c.z, r.z, 1e-8 * std::fabs(r.z));
        EXPECT_NEAR(c.pValue, r.pValue, 1e-8);
        EXPECT_NEAR(c.lowerBound, r.lower, 1e-8);
        EXPECT_NEAR(c.upperBound, r.upper, 1e-8);
        EXPECT_NEAR(c.*Ratio, std::exp(r.estimate), 1e-8 * std::exp(r.estimate));
        EXPECT_NEAR(c.*RatioLower, std::exp(r.lower), 1e-8 * std::exp(r.lower));
        EXPECT_NEAR(c.*RatioUpper, std::exp(r.upper), 1e-8 * std::exp(r.upper));
    }
}

} // namespace vantrel::testing
