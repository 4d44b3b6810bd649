#pragma once

// The Rao-Scott test of independence of two categorical variables in a
// complex sample: the Pearson chi-square of the weighted cell proportions,
// divided by the mean generalized design effect of the independence
// contrasts (the first-order correction), referred to chi-square with
// (R - 1)(C - 1) degrees of freedom. Every condition that prevents the test
// gives no result; there is no blocked result.
//
// Pure function; never throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct RaoScottResult {
    double pearsonChiSquare = 0;   // X², scaled by the number of complete rows
    double correctedChiSquare = 0; // X² / mean design effect
    double meanDesignEffect = 0;
    std::int64_t degreesOfFreedom = 0;     // (R - 1)(C - 1)
    double pValue = 0;                     // of the corrected statistic
    std::vector<std::string> rowLabels;    // first-seen order, as supplied
    std::vector<std::string> columnLabels; // first-seen order, as supplied
    std::int64_t validN = 0;
    double sumOfWeights = 0;
    DesignVarianceMethod varianceMethod = DesignVarianceMethod::taylorLinearization;
    AnalysisReadiness readiness;

    bool operator==(const RaoScottResult &) const = default;
};

namespace SurveyCategorical {

// Tables of more than this many cells give no result (the proportions'
// covariance has (R C)² entries).
inline constexpr std::int64_t kMaximumCells = 1000;

// No result for lists of another length than rows, fewer than 2 complete
// rows, fewer than 2 row or column categories, more than kMaximumCells
// cells, a design with a blocked issue, a singular contrast covariance, or a
// mean design effect that is not positive and finite.
std::optional<RaoScottResult> raoScottChiSquare(std::span<const std::string> rows, std::span<const std::string> columns,
                                                std::span<const std::optional<double>> weights,
                                                const std::optional<std::vector<std::string>> &strata,
                                                const std::optional<std::vector<std::string>> &clusters);

} // namespace SurveyCategorical

} // namespace vantrel
