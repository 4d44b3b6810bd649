#pragma once

// One-way within-subjects analysis of variance: every subject measured under
// k conditions (one column per condition, one row per subject). Conditions,
// subjects and error sums of squares, the condition F test, Mauchly's
// sphericity test on normalized Helmert contrasts, Greenhouse-Geisser and
// Huynh-Feldt corrections, and paired t tests of every pair with a Bonferroni
// adjustment.
//
// Only subjects with a present, finite value in every condition enter. Pure
// functions; none throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct RMPairwise {
    std::string conditionA;
    std::string conditionB;
    double meanDifference = 0; // mean of A - B
    double t = 0;
    double df = 0; // n - 1
    double pValue = 0;
    double bonferroniP = 0; // pValue x number of pairs, at most 1

    bool operator==(const RMPairwise&) const = default;
};

struct RMANOVAResult {
    std::vector<std::string> conditionNames;
    std::int64_t n = 0; // complete subjects
    std::int64_t k = 0; // conditions
    double grandMean = 0;
    std::vector<double> conditionMeans;
    std::vector<double> conditionSDs; // divisor n - 1
    double ssConditions = 0;
    double ssError = 0;
    double ssSubjects = 0;
    double ssTotal = 0;
    double dfConditions = 0;
    double dfError = 0;
    double msConditions = 0;
    double msError = 0;
    double f = 0;
    double pValue = 0;
    double partialEtaSquared = 0;
    double mauchlyW = 0;
    double mauchlyChiSquare = 0;
    std::int64_t mauchlyDF = 0;
    double mauchlyP = 0;
    bool sphericityAssumed = false;
    double greenhouseGeisserEpsilon = 1;
    double huynhFeldtEpsilon = 1;
    double ggP = 0;
    double hfP = 0;
    std::vector<RMPairwise> pairwise;
    AnalysisReadiness readiness;

    bool operator==(const RMANOVAResult&) const = default;
};

namespace RepeatedMeasuresANOVA {

std::optional<RMANOVAResult> test(std::span<const std::vector<std::optional<double>>> conditionColumns,
                                  std::span<const std::string> conditionNames);
std::optional<RMANOVAResult> test(std::span<const std::vector<double>> conditionColumns,
                                  std::span<const std::string> conditionNames);

} // namespace RepeatedMeasuresANOVA

} // namespace vantrel
