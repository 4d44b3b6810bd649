#include "VantrelCore/models/VarianceInflation.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/RegressionTests.hpp"

#include <limits>

namespace vantrel::VarianceInflation {

std::optional<std::vector<VIFEntry>> factors(std::span<const std::vector<double>> predictors,
                                             std::span<const std::string> names) {
    const std::size_t k = predictors.size();
    if (k < 2 || names.size() != k) return std::nullopt;
    const std::size_t n = predictors.front().size();
    if (n <= k + 1 || !CompleteCases::shapesAgree(predictors, names.size(), n)) return std::nullopt;
    for (const std::vector<double>& column : predictors)
        if (!CompleteCases::allFinite(column)) return std::nullopt;

    std::vector<VIFEntry> entries;
    entries.reserve(k);
    std::vector<std::vector<double>> others;
    std::vector<std::string> otherNames;
    for (std::size_t j = 0; j < k; ++j) {
        others.clear();
        otherNames.clear();
        for (std::size_t i = 0; i < k; ++i) {
            if (i == j) continue;
            others.push_back(predictors[i]);
            otherNames.push_back(names[i]);
        }
        const auto fit = RegressionTests::ordinaryLeastSquares(others, otherNames, predictors[j], 0.95);
        if (!fit) return std::nullopt;
        VIFEntry entry{names[j], 0, 0};
        if (fit->rSquared >= 1) {
            entry.vif = std::numeric_limits<double>::infinity();
            entry.tolerance = 0;
        } else {
            entry.vif = 1 / (1 - fit->rSquared); // NaN for a blocked fit
            entry.tolerance = 1 / entry.vif;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace vantrel::VarianceInflation
