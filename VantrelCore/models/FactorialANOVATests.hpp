#pragma once

// Between-subjects factorial analysis of variance: two or more categorical
// factors, one numeric outcome, the full factorial model with effect-coded
// (sum-to-zero) factors, every term tested by its Type III sum of squares
// (the full model against the model that lacks only that term).
//
// Rows enter by listwise deletion: an absent or non-finite outcome, or a
// missing factor label (the category rule of CategoryColumns). Pure
// functions; none throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// One row of the ANOVA table: a term, "Error" or "Total".
struct FactorialANOVAEffect {
    std::string name; // factor names joined by " x " for an interaction
    double sumOfSquares = 0;
    std::int64_t degreesOfFreedom = 0;
    std::optional<double> meanSquare;        // absent for "Total"
    std::optional<double> f;                 // terms only
    std::optional<double> pValue;            // terms only
    std::optional<double> partialEtaSquared; // terms only

    bool operator==(const FactorialANOVAEffect&) const = default;
};

struct FactorialANOVAResult {
    std::vector<std::string> factorNames;
    std::vector<FactorialANOVAEffect> effects; // terms in term order, "Error", "Total"; empty when blocked
    std::int64_t n = 0;
    double meanSquareError = 0; // NaN when blocked
    std::int64_t dfError = 0;   // 0 when blocked
    bool isBalanced = false;
    AnalysisReadiness readiness;

    bool operator==(const FactorialANOVAResult&) const = default;
};

namespace FactorialANOVATests {

// Beyond these a design gives no result (an id column chosen as a factor
// must not build an unbounded design).
inline constexpr std::int64_t kMaximumModelColumns = 2000;
inline constexpr std::int64_t kMaximumCells = 10'000'000;

// factors: one column of level labels per factor, each as long as the outcome.
std::optional<FactorialANOVAResult> nWay(std::span<const std::optional<double>> outcome,
                                         std::span<const std::vector<std::string>> factors,
                                         std::span<const std::string> factorNames);
std::optional<FactorialANOVAResult> nWay(std::span<const double> outcome,
                                         std::span<const std::vector<std::string>> factors,
                                         std::span<const std::string> factorNames);

std::optional<FactorialANOVAResult> twoWay(std::span<const std::optional<double>> outcome,
                                           std::span<const std::string> factorA, std::span<const std::string> factorB,
                                           const std::string& factorAName, const std::string& factorBName);
std::optional<FactorialANOVAResult> twoWay(std::span<const double> outcome, std::span<const std::string> factorA,
                                           std::span<const std::string> factorB, const std::string& factorAName,
                                           const std::string& factorBName);

} // namespace FactorialANOVATests

} // namespace vantrel
