#pragma once

// Design-based estimates of one variable under a caller's design: weighted
// mean, total, proportion and ratio of totals, each with its standard error
// (Taylor linearization with the finite population correction, replicate
// weights, or weighted simple random sampling without structure), a t
// interval on the design degrees of freedom, Kish's effective sample size
// and the design effect. Rows enter by listwise deletion across the values
// and the design's weights, strata and clusters.
//
// Pure functions; none throws, any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/survey/SurveyDesign.hpp"
#include "VantrelCore/survey/SurveyVariance.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel {

struct WeightedEstimate {
    std::optional<std::string> variableName;
    WeightedEstimand estimand = WeightedEstimand::mean;
    double estimate = 0;                // NaN when blocked
    double standardError = 0;           // 0 when the variance is not positive; NaN when blocked
    double confidenceIntervalLower = 0; // NaN when blocked or without a finite critical value
    double confidenceIntervalUpper = 0;
    double confidenceLevel = 0.95;
    std::int64_t designDegreesOfFreedom = 0; // over all observations of the design
    DesignVarianceMethod varianceMethod = DesignVarianceMethod::taylorLinearization;
    double sumOfWeights = 0;
    std::int64_t validN = 0;
    std::int64_t totalN = 0;
    std::optional<double> effectiveSampleSize; // Kish
    std::optional<double> designEffect;        // against the weighted simple-random-sampling variance
    AnalysisReadiness readiness;

    bool operator==(const WeightedEstimate &) const = default;
};

namespace WeightedEstimators {

// One value per design observation (absent = missing). No result for a
// length other than the design's observation count, or (mean, proportion,
// ratio) a weighted denominator total of 0.
std::optional<WeightedEstimate> mean(std::span<const std::optional<double>> values, const SurveyDesign &design,
                                     std::optional<std::string> variableName = std::nullopt);
std::optional<WeightedEstimate> total(std::span<const std::optional<double>> values, const SurveyDesign &design,
                                      std::optional<std::string> variableName = std::nullopt);
std::optional<WeightedEstimate> proportion(std::span<const std::optional<bool>> values, const SurveyDesign &design,
                                           std::optional<std::string> variableName = std::nullopt);
std::optional<WeightedEstimate> ratio(std::span<const std::optional<double>> numerator,
                                      std::span<const std::optional<double>> denominator, const SurveyDesign &design,
                                      std::optional<std::string> variableName = std::nullopt);

// The linearized variance of the total of z over the listed rows: PSU
// totals centred within strata, n_h / (n_h - 1), and the factor
// max(0, 1 - n_h / N_h) when the design has a finite population correction
// (N_h from the last listed row of the stratum). Listed rows must be valid
// indices of z and the design's lists.
double linearizedTotalVariance(std::span<const double> z, const SurveyDesign &design,
                               std::span<const std::size_t> activeRows);

} // namespace WeightedEstimators

} // namespace vantrel
