#include "VantrelCore/models/VarianceInflation.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/RegressionTests.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::VarianceInflation {

namespace {

constexpr std::size_t kBlockRows = 4096;

// 1 / (1 - R²_j) is the j-th diagonal entry of the inverse correlation matrix
// of the predictors: one Gram product over centred row blocks instead of k
// regressions. Absent unless every column varies, the matrix inverts and
// every factor lies in [1, 1e4), where rounding keeps it within about 1e-12 of
// the regression's; anything else (collinear or constant columns) goes
// through the regressions, which settle those cases.
std::optional<std::vector<double>> factorsFromCorrelations(std::span<const std::vector<double>> predictors) {
    const std::size_t k = predictors.size();
    const std::size_t n = predictors.front().size();
    // Each column centred about a pivot (Moments), so a predictor far from
    // zero is centred at its mean to the digits of its spread, not rounded to
    // the size of its values as a mean of raw sums is.
    std::vector<DescriptiveStatistics::Moments> moments(k);
    for (std::size_t j = 0; j < k; ++j) moments[j] = DescriptiveStatistics::moments(predictors[j]);
    std::vector<double> gram(k * k, 0.0);
    std::vector<double> block;
    for (std::size_t start = 0; start < n; start += kBlockRows) {
        const std::size_t rows = std::min(kBlockRows, n - start);
        block.resize(rows * k);
        for (std::size_t j = 0; j < k; ++j)
            for (std::size_t i = 0; i < rows; ++i) block[i * k + j] = moments[j].deviation(predictors[j][start + i]);
        const std::vector<double> part =
            LinearAlgebra::gramMatrix(block, static_cast<std::int64_t>(rows), static_cast<std::int64_t>(k));
        for (std::size_t e = 0; e < gram.size(); ++e) gram[e] += part[e];
    }
    for (std::size_t j = 0; j < k; ++j)
        if (!(gram[j * k + j] > 0)) return std::nullopt;
    std::vector<double> correlation(k * k);
    for (std::size_t r = 0; r < k; ++r)
        for (std::size_t c = 0; c < k; ++c)
            correlation[r * k + c] = gram[r * k + c] / std::sqrt(gram[r * k + r] * gram[c * k + c]);
    const auto inverse = LinearAlgebra::invert(correlation, static_cast<std::int64_t>(k));
    if (!inverse) return std::nullopt;
    std::vector<double> vif(k);
    for (std::size_t j = 0; j < k; ++j) {
        vif[j] = (*inverse)[j * k + j];
        if (!(vif[j] >= 1 - 1e-12 && vif[j] < 1e4)) return std::nullopt;
        vif[j] = std::max(vif[j], 1.0);
    }
    return vif;
}

} // namespace

std::optional<std::vector<VIFEntry>> factors(std::span<const std::vector<double>> predictors,
                                             std::span<const std::string> names) {
    const std::size_t k = predictors.size();
    if (k < 2 || names.size() != k) return std::nullopt;
    const std::size_t n = predictors.front().size();
    if (n <= k + 1 || !CompleteCases::shapesAgree(predictors, names.size(), n)) return std::nullopt;
    if (const CompleteCases::FiniteRows finite = CompleteCases::withoutInfiniteRows(predictors); finite.infiniteRows > 0) {
        std::optional<std::vector<VIFEntry>> entries = factors(finite.columns, names);
        if (entries)
            for (VIFEntry& entry : *entries) entry.infiniteLeftOut = finite.infiniteRows;
        return entries;
    }
    for (const std::vector<double>& column : predictors)
        if (!CompleteCases::allFinite(column)) return std::nullopt;

    std::vector<VIFEntry> entries;
    entries.reserve(k);
    if (const auto vif = factorsFromCorrelations(predictors)) {
        for (std::size_t j = 0; j < k; ++j) entries.push_back({names[j], (*vif)[j], 1 / (*vif)[j]});
        return entries;
    }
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
