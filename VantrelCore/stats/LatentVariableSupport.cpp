#include "VantrelCore/stats/LatentVariableSupport.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>

namespace vantrel {
namespace {

bool present(const std::optional<double>& value) { return value.has_value() && !std::isnan(*value); }
bool infinite(const std::optional<double>& value) { return value.has_value() && std::isinf(*value); }

// How one item turns into z-scores over the kept rows: z = (x 2^-exponent -
// mean) / sd, with mean and sd taken of the scaled values. The power of two
// brings the largest magnitude into [0.5, 1): exact, and z-scores do not
// depend on scale, so values near the largest double cannot overflow the sum
// of squares.
struct Standardization {
    int exponent = 0;
    // Of the scaled values: deviations are taken about their pivot, never
    // about a mean rounded at their location (1e13 + y keeps the digits of y).
    DescriptiveStatistics::Moments moments;
    double sd = 0;

    double z(double x) const { return moments.deviation(std::ldexp(x, -exponent)) / sd; }
};

// Absent for an item without variance over the kept rows. `column` is scratch
// space of the kept rows' size.
std::optional<Standardization> standardization(const std::vector<std::optional<double>>& item,
                                               const std::vector<std::size_t>& kept, std::vector<double>& column) {
    double largest = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        column[i] = *item[kept[i]];
        largest = std::max(largest, std::abs(column[i]));
    }
    // Equal values have no variance, even where rounding leaves their
    // computed standard deviation a few ulps above 0.
    const auto [low, high] = std::minmax_element(column.begin(), column.end());
    if (*low == *high || !std::isfinite(largest)) return std::nullopt;
    Standardization result;
    std::frexp(largest, &result.exponent);
    for (double& x : column) x = std::ldexp(x, -result.exponent);
    result.moments = DescriptiveStatistics::moments(column);
    result.sd = std::sqrt(result.moments.variance(true).value_or(0.0));
    if (!(result.sd > 0) || !std::isfinite(result.sd)) return std::nullopt;
    return result;
}

// Rows standardized and multiplied out per block, so the Gram product needs
// no second copy of the whole table.
constexpr std::size_t kRowBlock = 512;

} // namespace

std::optional<LatentVariableSupport::Prepared>
LatentVariableSupport::prepare(const std::vector<std::vector<std::optional<double>>>& items) {
    if (items.size() < 2) return std::nullopt;
    const std::size_t rows = items.front().size();
    if (rows == 0) return std::nullopt;
    for (const auto& item : items)
        if (item.size() != rows) return std::nullopt;

    // Listwise deletion, one column at a time.
    std::vector<char> complete(rows, 1), holdsInfinity(rows, 0);
    for (const auto& item : items)
        for (std::size_t r = 0; r < rows; ++r) {
            if (!present(item[r]) || infinite(item[r])) complete[r] = 0;
            if (infinite(item[r])) holdsInfinity[r] = 1;
        }
    std::vector<std::size_t> kept;
    for (std::size_t r = 0; r < rows; ++r)
        if (complete[r]) kept.push_back(r);
    if (kept.size() < 3) return std::nullopt;
    const std::size_t m = kept.size();
    const std::size_t p = items.size();

    std::vector<Standardization> scales;
    scales.reserve(p);
    std::vector<double> column(m);
    for (const auto& item : items) {
        const auto scale = standardization(item, kept, column);
        if (!scale) return std::nullopt;
        scales.push_back(*scale);
    }

    Prepared prepared;
    prepared.itemCount = static_cast<std::int64_t>(p);
    prepared.casesUsed = static_cast<std::int64_t>(m);
    prepared.infiniteRows = std::count(holdsInfinity.begin(), holdsInfinity.end(), 1);
    prepared.standardizedRows.reserve(m);
    // Z'Z summed over row blocks, each block's product mirrored from one
    // triangle, so the sum stays exactly symmetric.
    std::vector<double> gram(p * p, 0.0);
    std::vector<double> block(std::min(m, kRowBlock) * p);
    for (std::size_t start = 0; start < m; start += kRowBlock) {
        const std::size_t count = std::min(kRowBlock, m - start);
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t i = 0; i < count; ++i) block[i * p + j] = scales[j].z(*items[j][kept[start + i]]);
        for (std::size_t i = 0; i < count; ++i)
            prepared.standardizedRows.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(i * p),
                                                   block.begin() + static_cast<std::ptrdiff_t>((i + 1) * p));
        const std::vector<double> product = LinearAlgebra::gramMatrix(
            std::span<const double>(block.data(), count * p), static_cast<std::int64_t>(count), prepared.itemCount);
        if (product.size() != gram.size()) return std::nullopt;
        for (std::size_t k = 0; k < gram.size(); ++k) gram[k] += product[k];
    }
    const double divisor = static_cast<double>(m - 1);
    for (double& r : gram) r /= divisor;
    for (std::size_t j = 0; j < p; ++j) gram[j * p + j] = 1;
    prepared.correlation = std::move(gram);
    return prepared;
}

AnalysisReadiness LatentVariableSupport::readiness(std::string_view method, std::int64_t itemCount,
                                                   std::int64_t totalRows, std::int64_t casesUsed,
                                                   std::int64_t infiniteRows) {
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
    if (infiniteRows > 0) issues.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
    readiness.status = AnalysisReadiness::overallStatus(issues);
    return readiness;
}

} // namespace vantrel
