/*
 * Standardizes clustering rows column by column, checks that a table is complete and finite, and
 * counts rows holding ±∞ together with the blocked-issue text that refuses them.
 */
#include "VantrelCore/multivariate/ClusterAnalysis.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>

#include <cmath>

namespace vantrel::ClusterAnalysis {

Rows standardizeColumns(const Rows& rows) {
    if (rows.empty()) return rows;
    Rows out = rows;
    const std::size_t n = rows.size();
    std::vector<double> column(n);
    // The first row's length sets the column count. Each column is copied out so the moments
    // routine sees one variable at a time.
    for (std::size_t c = 0; c < rows.front().size(); ++c) {
        // About a pivot, so a variable far from zero keeps its digits.
        for (std::size_t r = 0; r < n; ++r) column[r] = rows[r][c];
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(column);
        // The variance is only dereferenced for two or more rows. With one row s stays 0, so that
        // column becomes all 0, like a column without spread.
        const double s = n >= 2 ? std::sqrt(*moments.variance(true)) : 0.0;
        // The deviation is taken about the moments' own centre and divided by the sample standard
        // deviation.
        for (auto& row : out) row[c] = s > 0 ? moments.deviation(row[c]) / s : 0.0;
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

std::int64_t infiniteRowCount(const Rows& rows) {
    // A row counts once however many infinite entries it has. A NaN is not counted here.
    return std::count_if(rows.begin(), rows.end(), [](const std::vector<double>& row) {
        return std::any_of(row.begin(), row.end(), [](double x) { return std::isinf(x); });
    });
}

AnalysisReadinessIssue infiniteRowsRefusal(std::int64_t rows, std::string_view method) {
    return {AnalysisReadinessStatus::blocked, numtext::count(rows, "row holds", "rows hold") + " an infinite value; " +
                                                  std::string(method) + " needs every value finite."};
}

} // namespace detail
} // namespace vantrel::ClusterAnalysis
