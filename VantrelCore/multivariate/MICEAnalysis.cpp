#include "VantrelCore/multivariate/MICEAnalysis.hpp"

#include "VantrelCore/multivariate/MultipleImputation.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::MICEAnalysis {
namespace {

std::optional<std::size_t> position(const std::vector<std::string>& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return static_cast<std::size_t>(found - names.begin());
}

std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 2 || x.size() != y.size()) return std::nullopt;
    const double n = static_cast<double>(x.size());
    double xMean = 0, yMean = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        xMean += x[i];
        yMean += y[i];
    }
    xMean /= n;
    yMean /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - xMean) * (y[i] - yMean);
        sxx += (x[i] - xMean) * (x[i] - xMean);
        syy += (y[i] - yMean) * (y[i] - yMean);
    }
    if (!(sxx > 0 && syy > 0)) return std::nullopt;
    return sxy / (std::sqrt(sxx) * std::sqrt(syy));
}

} // namespace

std::optional<PooledCorrelation> pooledCorrelation(const Datasets& imputedDatasets,
                                                   const std::vector<std::string>& variableNames,
                                                   const std::string& x, const std::string& y,
                                                   double confidenceLevel) {
    const auto xAt = position(variableNames, x);
    const auto yAt = position(variableNames, y);
    if (!xAt || !yAt || imputedDatasets.empty()) return std::nullopt;
    std::vector<double> estimates, variances;
    for (const auto& dataset : imputedDatasets) {
        if (dataset.size() <= 3) continue;
        std::vector<double> xs, ys;
        for (const auto& row : dataset) {
            if (row.size() <= std::max(*xAt, *yAt)) continue;
            xs.push_back(row[*xAt]);
            ys.push_back(row[*yAt]);
        }
        // The Fisher variance needs n > 3 pairs once short rows are left out.
        if (xs.size() <= 3) continue;
        const auto r = pearson(xs, ys);
        if (!r) continue;
        estimates.push_back(std::atanh(std::clamp(*r, -0.999999, 0.999999)));
        variances.push_back(1.0 / (static_cast<double>(xs.size()) - 3.0));
    }
    const auto pooled = MultipleImputation::pool(estimates, variances, confidenceLevel);
    if (!pooled) return std::nullopt;
    return PooledCorrelation{std::tanh(pooled->estimate), std::tanh(pooled->confidenceIntervalLower),
                             std::tanh(pooled->confidenceIntervalUpper), pooled->fractionMissingInfo,
                             pooled->m};
}

} // namespace vantrel::MICEAnalysis
