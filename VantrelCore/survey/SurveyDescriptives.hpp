#pragma once

// Weighted point descriptives of one numeric column under frequency-like
// weights: sum of weights W, mean, variance (divisor W - 1), standard
// deviation, skewness (corrected with W), quantiles and the median. No
// design, no standard errors. A pair enters when its value is finite and
// its weight finite and above 0; lists of different lengths have no usable
// pair. The weights are summed divided by a power of two, so weights up to
// the largest double never overflow a figure, and W is infinite only when
// the sum itself is beyond the range of a double; any other figure beyond
// that range is absent. The mean is taken about the first value, so values
// far from zero beside their spread keep their digits. A weight that is not
// finite (too large to hold, or not a number) leaves the sample unweighable:
// every figure is then absent (the sum of weights not a number), and
// weightRefusal gives the sentence that says so. Pure functions; any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::SurveyDescriptives {

// "3 sampling weights are not finite numbers (too large to hold, or not a
// number), so the sample cannot be weighed. ..."; absent when every weight is
// finite.
std::optional<std::string> weightRefusal(std::span<const double> weights);

// What the figures leave out, named as the survey models name it: the rows
// left out for a zero or a negative weight (WeightCount::notes) and the rows
// whose value is infinite (AnalysisReadiness::infiniteRowsIssue); empty when
// every row with a value enters, or when the sample cannot be weighed.
std::vector<AnalysisReadinessIssue> leftOut(std::span<const double> values, std::span<const double> weights);

double sumOfWeights(std::span<const double> values, std::span<const double> weights);
std::optional<double> mean(std::span<const double> values, std::span<const double> weights);
std::optional<double> variance(std::span<const double> values, std::span<const double> weights);
std::optional<double> standardDeviation(std::span<const double> values, std::span<const double> weights);
std::optional<double> skewness(std::span<const double> values, std::span<const double> weights);

// The first value, in ascending order, whose running weight reaches p x W
// (p = 0 gives the smallest): the weighted inverse distribution function, and
// for whole weights the expanded sample's ceil(p x W)-th value. The median
// averages the value at which the running weight reaches W / 2 with the first
// one past it, so equal weights of any size give the middle of the sorted
// values and whole weights the expanded sample's median; only the weights'
// proportions matter, and a weight far smaller than the others still counts:
// whole weights below 2^53 and p = 1/2 are compared exactly, other weights
// and p within the rounding of their decimal forms. Absent without a usable
// pair or for p outside [0, 1].
std::optional<double> quantile(std::span<const double> values, std::span<const double> weights, double p);
std::optional<double> median(std::span<const double> values, std::span<const double> weights);

} // namespace vantrel::SurveyDescriptives
