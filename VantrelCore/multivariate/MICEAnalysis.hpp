#pragma once

// Analyses run on every completed dataset of a multiple imputation and
// combined by Rubin's rules. Datasets are those of MultipleImputationResult:
// rows of one value per variable, in the order of the variable names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct PooledCorrelation {
    double r = 0;                    // tanh of the pooled Fisher z
    double ciLower = 0;
    double ciUpper = 0;
    double fractionMissingInfo = 0;  // on the z scale
    std::int64_t m = 0;              // datasets that contributed

    bool operator==(const PooledCorrelation&) const = default;
};

namespace MICEAnalysis {

using Datasets = std::vector<std::vector<std::vector<double>>>;

// Pearson correlation of x and y in every dataset of at least 4 rows, pooled
// on Fisher's z scale with variance 1 / (n - 3). No result for an unknown
// name or fewer than two contributing datasets. A row too short to hold x or
// y leaves that pair out of its dataset.
std::optional<PooledCorrelation> pooledCorrelation(const Datasets& imputedDatasets,
                                                   const std::vector<std::string>& variableNames,
                                                   const std::string& x, const std::string& y,
                                                   double confidenceLevel);

} // namespace MICEAnalysis
} // namespace vantrel
