#include "VantrelCore/stats/LatentVariableSupport.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace vantrel {
namespace {

bool present(const std::optional<double>& value) { return value.has_value() && !std::isnan(*value); }

} // namespace

std::optional<LatentVariableSupport::Prepared>
LatentVariableSupport::prepare(const std::vector<std::vector<std::optional<double>>>& items) {
    if (items.size() < 2) return std::nullopt;
    const std::size_t rows = items.front().size();
    if (rows == 0) return std::nullopt;
    for (const auto& item : items)
        if (item.size() != rows) return std::nullopt;

    // Listwise deletion.
    std::vector<std::size_t> kept;
    for (std::size_t r = 0; r < rows; ++r)
        if (std::all_of(items.begin(), items.end(), [r](const auto& item) { return present(item[r]); }))
            kept.push_back(r);
    if (kept.size() < 3) return std::nullopt;
    const std::size_t m = kept.size();
    const std::size_t p = items.size();

    // z-scores into an m x p row-major matrix, one item at a time. Each item
    // is first scaled by a power of two that brings its largest magnitude
    // into [0.5, 1): exact, and z-scores do not depend on scale, so values
    // near the largest double cannot overflow the sum of squares.
    std::vector<double> z(m * p);
    std::vector<double> column(m);
    for (std::size_t j = 0; j < p; ++j) {
        double largest = 0;
        for (std::size_t i = 0; i < m; ++i) {
            column[i] = *items[j][kept[i]];
            largest = std::max(largest, std::abs(column[i]));
        }
        // An item of equal values has no variance, even where rounding leaves
        // its computed standard deviation a few ulps above 0.
        const auto [low, high] = std::minmax_element(column.begin(), column.end());
        if (*low == *high || !std::isfinite(largest)) return std::nullopt;
        int exponent = 0;
        std::frexp(largest, &exponent);
        for (double& x : column) x = std::ldexp(x, -exponent);
        const double mean = *DescriptiveStatistics::mean(column);
        const double sd = *DescriptiveStatistics::standardDeviation(column, true);
        if (!(sd > 0) || !std::isfinite(sd)) return std::nullopt;
        for (std::size_t i = 0; i < m; ++i) z[i * p + j] = (column[i] - mean) / sd;
    }

    Prepared prepared;
    prepared.itemCount = static_cast<std::int64_t>(p);
    prepared.casesUsed = static_cast<std::int64_t>(m);
    // Z'Z, mirrored from one triangle, so the matrix is exactly symmetric.
    prepared.correlation = LinearAlgebra::gramMatrix(z, prepared.casesUsed, prepared.itemCount);
    if (prepared.correlation.size() != p * p) return std::nullopt;
    const double divisor = static_cast<double>(m - 1);
    for (double& r : prepared.correlation) r /= divisor;
    for (std::size_t j = 0; j < p; ++j) prepared.correlation[j * p + j] = 1;
    prepared.standardizedRows.reserve(m);
    for (std::size_t i = 0; i < m; ++i)
        prepared.standardizedRows.emplace_back(z.begin() + static_cast<std::ptrdiff_t>(i * p),
                                               z.begin() + static_cast<std::ptrdiff_t>((i + 1) * p));
    return prepared;
}

AnalysisReadiness LatentVariableSupport::readiness(std::string_view method, std::int64_t itemCount,
                                                   std::int64_t totalRows, std::int64_t casesUsed) {
    AnalysisReadiness readiness;
    readiness.minimumRequired = "at least two items and at least three complete cases";
    readiness.totalRows = totalRows;
    readiness.validCases = casesUsed;
    auto& issues = readiness.issues;
    if (itemCount < 2)
        issues.push_back({AnalysisReadinessStatus::blocked, std::string(method) + " needs at least two item columns."});
    if (casesUsed <= 2) {
        issues.push_back({AnalysisReadinessStatus::blocked, "Fewer than three complete cases are available."});
    } else {
        if (casesUsed <= 99)
            issues.push_back({AnalysisReadinessStatus::caution,
                              "Cases used is below 100; latent-variable estimates are unstable at this sample size."});
        // casesUsed < 5 x itemCount, without overflowing the product.
        const bool fewPerItem =
            itemCount >= 1 && (itemCount > std::numeric_limits<std::int64_t>::max() / 5 || casesUsed < 5 * itemCount);
        if (fewPerItem)
            issues.push_back(
                {AnalysisReadinessStatus::caution, "Fewer than five cases per item; results are descriptive only."});
    }
    readiness.status = AnalysisReadiness::overallStatus(issues);
    return readiness;
}

} // namespace vantrel
