#pragma once

// One-way multivariate analysis of variance: two or more numeric outcomes
// compared across the groups of one factor. The eigenvalues of E^-1 H (through
// a Cholesky factor of the within-groups matrix E) give Pillai's trace, Wilks'
// lambda, the Hotelling-Lawley trace and Roy's largest root with their F
// approximations.
//
// Rows enter by listwise deletion: an absent or non-finite outcome, or a
// missing group label (the category rule of CategoryColumns). Pure functions;
// none throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct MANOVATestStatistic {
    std::string name;
    double statistic = 0;
    double approxF = 0;
    double dfNumerator = 0;   // may be fractional
    double dfDenominator = 0; // may be fractional
    double pValue = 0;

    bool operator==(const MANOVATestStatistic&) const = default;
};

struct MANOVAResult {
    std::string groupFactorName;
    std::vector<std::string> dependentNames;
    std::vector<std::string> groups; // first-seen order among the complete cases
    MANOVATestStatistic pillai;
    MANOVATestStatistic wilks;
    MANOVATestStatistic hotellingLawley;
    MANOVATestStatistic roy;
    std::int64_t n = 0;
    std::int64_t numberOfGroups = 0;
    std::int64_t numberOfDependentVariables = 0;
    std::int64_t hypothesisDF = 0; // k - 1, 0 for no group
    std::int64_t errorDF = 0;      // N - k, 0 when negative
    AnalysisReadiness readiness;

    bool operator==(const MANOVAResult&) const = default;
};

namespace MultivariateANOVA {

// dependentColumns: one column per outcome, each as long as groups.
std::optional<MANOVAResult> test(std::span<const std::vector<std::optional<double>>> dependentColumns,
                                 std::span<const std::string> dependentNames, std::span<const std::string> groups,
                                 const std::string& groupFactorName);
std::optional<MANOVAResult> test(std::span<const std::vector<double>> dependentColumns,
                                 std::span<const std::string> dependentNames, std::span<const std::string> groups,
                                 const std::string& groupFactorName);

} // namespace MultivariateANOVA

} // namespace vantrel
