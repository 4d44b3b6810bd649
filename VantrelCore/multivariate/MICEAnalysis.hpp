#pragma once

// Analyses run on every completed dataset of a multiple imputation and
// combined by Rubin's rules. Datasets are those of MultipleImputationResult:
// rows of one value per variable, in the order of the variable names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct PooledCoefficient {
    std::string name;                // "Intercept" or a predictor's name
    double estimate = 0;             // pooled Q-bar
    double standardError = 0;        // sqrt(T)
    double t = 0;                    // NaN when the standard error is not positive
    double pValue = 0;               // two-sided, on the pooled degrees of freedom
    double ciLower = 0;              // pooled 95% interval
    double ciUpper = 0;
    double fractionMissingInfo = 0;
    double degreesOfFreedom = 0;     // may be +inf
    std::int64_t infiniteRowsLeftOut = 0; // over all datasets, rows the fits left out for holding ±∞

    bool operator==(const PooledCoefficient&) const = default;
};

struct PooledCorrelation {
    double r = 0;                    // tanh of the pooled Fisher z
    double ciLower = 0;
    double ciUpper = 0;
    double fractionMissingInfo = 0;  // on the z scale
    std::int64_t m = 0;              // datasets that contributed
    std::int64_t infiniteRowsLeftOut = 0; // over those datasets, rows left out for holding ±∞

    bool operator==(const PooledCorrelation&) const = default;
};

namespace MICEAnalysis {

using Datasets = std::vector<std::vector<std::vector<double>>>;

// Least squares of outcome on the predictors (listwise, non-finite values
// missing; the rows holding ±∞ counted in every coefficient's
// infiniteRowsLeftOut) in every dataset, each coefficient pooled by Rubin's
// rules at 95%.
// Empty for an unknown outcome or predictor, no predictors or no datasets; a
// coefficient with fewer than two contributing fits is left out. A row too
// short to hold a variable gives a missing value there.
std::vector<PooledCoefficient> pooledRegression(const Datasets& imputedDatasets,
                                                const std::vector<std::string>& variableNames,
                                                const std::string& outcome, const std::vector<std::string>& predictors);

// Pearson correlation of x and y in every dataset of at least 4 rows, pooled
// on Fisher's z scale with variance 1 / (n - 3). No result for an unknown
// name or fewer than two contributing datasets. A row too short to hold x or
// y leaves that pair out of its dataset, and so does a row holding ±∞,
// counted in infiniteRowsLeftOut.
std::optional<PooledCorrelation> pooledCorrelation(const Datasets& imputedDatasets,
                                                   const std::vector<std::string>& variableNames,
                                                   const std::string& x, const std::string& y,
                                                   double confidenceLevel);

} // namespace MICEAnalysis
} // namespace vantrel
