#include "VantrelCore/multivariate/ClusterAnalysis.hpp"

#include <cmath>

namespace vantrel::ClusterAnalysis {

Rows standardizeColumns(const Rows& rows) {
    if (rows.empty()) return rows;
    Rows out = rows;
    const std::size_t n = rows.size();
    for (std::size_t c = 0; c < rows.front().size(); ++c) {
        double sum = 0;
        for (const auto& row : rows) sum += row[c];
        const double mean = sum / static_cast<double>(n);
        double s = 0;
        if (n >= 2) {
            double squares = 0;
            for (const auto& row : rows) squares += (row[c] - mean) * (row[c] - mean);
            s = std::sqrt(squares / static_cast<double>(n - 1));
        }
        for (auto& row : out) row[c] = s > 0 ? (row[c] - mean) / s : 0.0;
    }
    return out;
}

namespace detail {

bool isCompleteTable(const Rows& rows) {
    if (rows.empty() || rows.front().empty()) return false;
    const std::size_t p = rows.front().size();
    for (const auto& row : rows) {
        if (row.size() != p) return false;
        for (const double value : row)
            if (!std::isfinite(value)) return false;
    }
    return true;
}

} // namespace detail
} // namespace vantrel::ClusterAnalysis
