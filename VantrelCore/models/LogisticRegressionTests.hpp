#pragma once

// Binary logistic regression of a 0/1 outcome on numeric predictors by
// maximum likelihood (IRLS, logit link): Wald z tests, intervals on the
// log-odds and odds-ratio scales, the model and intercept-only
// log-likelihoods and deviances, and McFadden's pseudo-R². A second entry
// takes a two-label text outcome.
//
// Rows enter by listwise deletion: an absent outcome, or an absent or
// non-finite predictor value, leaves the row out. Pure functions; none
// throws, any thread.

#include "VantrelCore/models/IRLS.hpp"
#include "VantrelCore/models/WaldInference.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct LogisticCoefficient {
    std::string name; // "Intercept" first
    double estimate = 0;
    double standardError = 0; // 0 when the variance is not positive
    double z = 0;             // NaN when the variance is not positive
    double pValue = 0;
    double lowerBound = 0;
    double upperBound = 0;
    double oddsRatio = 0;
    double oddsRatioLowerBound = 0;
    double oddsRatioUpperBound = 0;

    bool operator==(const LogisticCoefficient&) const = default;
};

struct LogisticRegressionResult {
    std::vector<LogisticCoefficient> coefficients; // empty when blocked
    std::int64_t n = 0;
    std::int64_t predictorCount = 0;
    std::int64_t events = 0;
    double logLikelihood = 0;
    double nullLogLikelihood = 0;
    double residualDeviance = 0;
    double nullDeviance = 0;
    double mcFaddenR2 = 0;
    bool converged = false;
    std::int64_t iterations = 0;
    AnalysisReadiness readiness;

    bool operator==(const LogisticRegressionResult&) const = default;
};

namespace LogisticRegressionTests {

// Outcome coded 0/1 (absent = missing). No result for no predictors, a name
// count other than k or columns of unequal length; otherwise a result, blocked
// with one sentence when the model cannot be fitted.
std::optional<LogisticRegressionResult> binaryLogistic(std::span<const std::vector<std::optional<double>>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const std::optional<double>> outcome,
                                                       double confidenceLevel);

// Every value present: the result of the first form on the same values.
std::optional<LogisticRegressionResult> binaryLogistic(std::span<const std::vector<double>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const double> outcome, double confidenceLevel);

// A text outcome with exactly two distinct present labels (equal under
// canonical equivalence, sorted by code point after NFC). The positive label
// (coded 1) is `positiveLabel` when it is one of the two, else the label that
// sorts second. No result for any other number of labels.
std::optional<LogisticRegressionResult> binaryLogistic(std::span<const std::vector<std::optional<double>>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const std::optional<std::string>> outcomeLabels,
                                                       const std::optional<std::string>& positiveLabel,
                                                       double confidenceLevel);

namespace detail {
// The blocked sentence of a fit that stopped without converging.
std::string failureSentence(WaldInference::FitFailure failure);

// The first form with the information matrix at the estimates taken from
// `informationAtEstimates` (for the tests of a singular covariance).
std::optional<LogisticRegressionResult> binaryLogistic(std::span<const std::vector<std::optional<double>>> predictors,
                                                       std::span<const std::string> predictorNames,
                                                       std::span<const std::optional<double>> outcome,
                                                       double confidenceLevel,
                                                       const IRLS::VectorFunction& informationAtEstimates);
} // namespace detail

} // namespace LogisticRegressionTests

} // namespace vantrel
