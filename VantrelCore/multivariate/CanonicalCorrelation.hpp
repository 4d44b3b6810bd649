#pragma once

// Canonical correlation between two sets of numeric variables: both sets
// whitened by the Cholesky factors of their covariance matrices, the
// correlations from the symmetric eigen problem of the smaller side, raw
// coefficients for both sets, and Wilks' lambda with Bartlett's chi-square
// for each run of functions.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct CanonicalFunction {
    double canonicalCorrelation = 0;
    double eigenvalue = 0;
    double wilksLambda = 0;      // of functions k ... m-1, never below 1e-300
    double chiSquare = 0;        // Bartlett's, never below 0
    double degreesOfFreedom = 0; // (p - k)(q - k)
    double pValue = 0;

    bool operator==(const CanonicalFunction&) const = default;
};

struct CanonicalCorrelationResult {
    std::vector<std::string> namesX;
    std::vector<std::string> namesY;
    std::int64_t pCount = 0;
    std::int64_t qCount = 0;
    std::int64_t casesUsed = 0;
    std::int64_t functionCount = 0; // min(p, q)
    std::vector<double> canonicalCorrelations;       // empty when blocked
    std::vector<double> eigenvalues;                 // empty when blocked
    std::vector<std::vector<double>> coefficientsX;  // p rows x m, empty when blocked
    std::vector<std::vector<double>> coefficientsY;  // q rows x m, empty when blocked
    std::vector<CanonicalFunction> functions;        // empty when blocked
    std::optional<AnalysisReadiness> readiness;

    bool operator==(const CanonicalCorrelationResult&) const = default;
};

namespace CanonicalCorrelation {

using Columns = std::vector<std::vector<std::optional<double>>>;

// Largest p + q the analysis takes.
inline constexpr std::int64_t maximumVariables = 2'000;

// Rows complete in both sets (an absent or non-finite value is missing). No
// result for an empty set, a name count that differs from its set, empty or
// ragged columns, more than maximumVariables variables, or no complete row;
// a blocked result for too few complete rows or a singular within-set
// covariance.
std::optional<CanonicalCorrelationResult> analyze(const Columns& setX, const std::vector<std::string>& namesX,
                                                  const Columns& setY, const std::vector<std::string>& namesY);

} // namespace CanonicalCorrelation
} // namespace vantrel
