#pragma once

// One-way analysis of covariance: a numeric outcome compared across the groups
// of one factor, adjusted for numeric covariates. The group effect is the F
// test of the full model (intercept, group indicators, covariates) against the
// model without the groups; adjusted means sit at the covariate means. Every
// situation the model cannot be estimated in gives no result; a result is
// always "caution", because adjustment is not causal proof.
//
// Rows enter by listwise deletion: an absent or non-finite outcome or
// covariate, or a missing group label (the category rule of CategoryColumns).
// Pure functions; none throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct ANCOVAAdjustedMean {
    std::string group; // as passed in
    std::int64_t n = 0;
    double rawMean = 0;
    double adjustedMean = 0; // prediction at every covariate's complete-case mean

    bool operator==(const ANCOVAAdjustedMean&) const = default;
};

struct ANCOVACovariateEffect {
    std::string name;
    double coefficient = 0;
    double standardError = 0; // 0 when the variance is not positive
    double t = 0;             // NaN when the variance is not positive
    double pValue = 0;        // two-sided, error degrees of freedom

    bool operator==(const ANCOVACovariateEffect&) const = default;
};

struct ANCOVAResult {
    std::string groupFactorName;
    std::vector<ANCOVAAdjustedMean> adjustedMeans;       // groups in first-seen order
    std::vector<ANCOVACovariateEffect> covariateEffects; // covariates in input order
    double groupF = 0;
    std::int64_t groupDFNumerator = 0;   // k - 1
    std::int64_t groupDFDenominator = 0; // n - k - c
    double groupPValue = 0;
    double partialEtaSquared = 0;
    std::int64_t n = 0;
    double meanSquareError = 0;
    AnalysisReadiness readiness;

    bool operator==(const ANCOVAResult&) const = default;
};

namespace ANCOVATests {

// Model columns beyond which no result is given (a label column chosen by
// mistake must not build an unbounded design).
inline constexpr std::int64_t kMaximumModelColumns = 2000;

std::optional<ANCOVAResult> test(std::span<const std::optional<double>> outcome, std::span<const std::string> groups,
                                 std::span<const std::vector<std::optional<double>>> covariates,
                                 std::span<const std::string> covariateNames, const std::string& groupFactorName);

// Every value present.
std::optional<ANCOVAResult> test(std::span<const double> outcome, std::span<const std::string> groups,
                                 std::span<const std::vector<double>> covariates,
                                 std::span<const std::string> covariateNames, const std::string& groupFactorName);

} // namespace ANCOVATests

} // namespace vantrel
