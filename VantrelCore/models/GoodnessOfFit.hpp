#pragma once

// Pearson chi-square goodness-of-fit test: k observed category counts against
// equal proportions or relative weights the caller gives. Counts are passed
// directly or counted from one column of category texts. Pure; never throws,
// any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

struct GoodnessOfFitResult {
    double statistic = 0;
    std::int64_t degreesOfFreedom = 0; // k - 1
    double pValue = 0;
    std::vector<std::string> categoryLabels;
    std::vector<std::int64_t> observed;
    std::vector<double> expected;
    std::vector<std::string> warnings; // empty, or the low-expected-count sentence
    AnalysisReadiness readiness;

    bool operator==(const GoodnessOfFitResult&) const = default;
};

namespace GoodnessOfFit {

// Labels of another length than the counts are replaced by "Category 1" ...;
// proportions of another length are ignored (equal proportions). No result for
// fewer than two categories, a negative count, a total below 1, or a
// proportion that is not above 0.
std::optional<GoodnessOfFitResult> chiSquare(std::span<const std::int64_t> observed,
                                             const std::optional<std::vector<std::string>>& categoryLabels,
                                             const std::optional<std::vector<double>>& expectedProportions);

// Counts the non-missing texts (categories in first-seen order). A dictionary
// of weights must name every observed category; texts are matched under
// canonical equivalence.
std::optional<GoodnessOfFitResult> chiSquare(std::span<const std::string> categories,
                                             const std::optional<std::map<std::string, double>>& expectedProportions);

} // namespace GoodnessOfFit

} // namespace vantrel
