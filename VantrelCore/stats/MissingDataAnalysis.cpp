/*
 * Counts missing, not-number and infinite cells per variable, gathers the rows' presence patterns
 * and sorts them for the summary, and runs Little's MCAR test. The test takes available-case means
 * and pairwise covariances, then sums, over the patterns, each pattern's row count times the
 * quadratic form of its mean deviations in the inverse of the covariance block of its present
 * variables. Both operations share the pattern collection, which assigns each row a pattern index
 * in order of first appearance. Rows holding ±∞ are removed by one recursive call of the test on
 * the remaining rows.
 */
#include "VantrelCore/stats/MissingDataAnalysis.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vantrel::MissingDataAnalysis {

namespace {

// The longest column sets the row count; shorter columns are read as missing past their end.
std::size_t rowCount(const Columns& columns) {
    std::size_t n = 0;
    for (const auto& column : columns) n = std::max(n, column.size());
    return n;
}

// A row past the column's end counts as absent, the same as an empty optional.
bool present(const Columns& columns, std::size_t j, std::size_t r) {
    return r < columns[j].size() && columns[j][r].has_value();
}

// The distinct presence patterns of rows 0..<n, keyed by one byte per
// variable ('1' present, '0' missing), in order of first appearance; rowPattern
// gives each row's index into that list.
struct Patterns {
    // Distinct strings; counts and keys share one index, and rowPattern points into both.
    std::vector<std::string> keys;
    std::vector<std::int64_t> counts;
    std::vector<std::size_t> rowPattern;
};

// One key buffer is rewritten per row. try_emplace offers keys.size() as the index, which becomes
// the new pattern's index only when the key is new. Example: rows "11", "10", "11" give keys
// ["11", "10"], counts [2, 1] and rowPattern [0, 1, 0].
Patterns collectPatterns(const Columns& columns, std::size_t n) {
    Patterns patterns;
    patterns.rowPattern.resize(n);
    std::unordered_map<std::string, std::size_t> index;
    std::string key(columns.size(), '0');
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t j = 0; j < columns.size(); ++j) key[j] = present(columns, j, r) ? '1' : '0';
        auto [it, inserted] = index.try_emplace(key, patterns.keys.size());
        if (inserted) {
            patterns.keys.push_back(key);
            patterns.counts.push_back(0);
        }
        ++patterns.counts[it->second];
        patterns.rowPattern[r] = it->second;
    }
    return patterns;
}

// A zero whole (no rows or no cells) gives 0 rather than a NaN from 0 / 0.
double percent(std::int64_t part, std::int64_t whole) {
    if (whole == 0) return 0;
    return static_cast<double>(part) / static_cast<double>(whole) * 100;
}

} // namespace

MissingDataSummary summary(const Columns& columns, const std::vector<std::string>& variableNames,
                           const std::vector<NotNumbers>& notNumbers) {
    MissingDataSummary result;
    const std::size_t n = rowCount(columns);
    const std::size_t p = columns.size();
    result.nRows = static_cast<std::int64_t>(n);
    result.nVariables = static_cast<std::int64_t>(p);
    result.totalCells = result.nRows * result.nVariables;

    for (std::size_t j = 0; j < p; ++j) {
        // Rows past the column's end start the count: with n = 10 and a column of 7 entries it
        // starts at 3.
        std::int64_t missing = static_cast<std::int64_t>(n - columns[j].size());
        std::int64_t infinite = 0;
        for (const auto& entry : columns[j]) {
            if (!entry) ++missing;
            else if (std::isinf(*entry)) ++infinite;
        }
        result.infiniteCells += infinite;
        // An unnamed column is called V with its 1-based position, so the third becomes "V3".
        std::string name = j < variableNames.size()
                               ? variableNames[j]
                               : std::string("V").append(numtext::integer(static_cast<std::int64_t>(j) + 1));
        NotNumbers named;
        if (j < notNumbers.size()) {
            named = notNumbers[j].named();
            // Not-number cells are stored as absent and so were counted by the loop above;
            // subtracting moves them out of the missing count into their own total.
            missing -= named.count;
            result.notNumberCells += named.count;
        }
        result.perVariable.push_back(
            {std::move(name), missing, percent(missing, result.nRows), std::move(named), infinite});
        result.missingCells += missing;
    }
    result.missingCellPercent = percent(result.missingCells, result.totalCells);

    const Patterns patterns = collectPatterns(columns, n);
    const std::string complete(p, '1');
    std::vector<std::size_t> order(patterns.keys.size());
    std::int64_t presentInEvery = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        // Keys are distinct, so at most one pattern can equal the all-present key.
        if (patterns.keys[i] == complete) presentInEvery = patterns.counts[i];
    }
    // A row holding ±∞ has every value present but is no complete case.
    if (result.infiniteCells > 0)
        for (std::size_t r = 0; r < n; ++r) {
            // Only rows of the all-present pattern can be complete but infinite; each of their
            // cells holds a value, and the row counts once however many ±∞ it holds.
            if (patterns.keys[patterns.rowPattern[r]] != complete) continue;
            for (std::size_t j = 0; j < p; ++j)
                if (std::isinf(*columns[j][r])) {
                    ++result.completeButInfinite;
                    break;
                }
        }
    // Every row counted here has all cells present and finite.
    result.completeCases = presentInEvery - result.completeButInfinite;
    result.completeCasePercent = percent(result.completeCases, result.nRows);

    std::vector<std::int64_t> presentCounts(patterns.keys.size());
    for (std::size_t i = 0; i < presentCounts.size(); ++i)
        presentCounts[i] = std::count(patterns.keys[i].begin(), patterns.keys[i].end(), '1');
    // Larger count first, then more present variables, then the pattern that is
    // missing at the first position where the two differ ('0' < '1').
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (patterns.counts[a] != patterns.counts[b]) return patterns.counts[a] > patterns.counts[b];
        if (presentCounts[a] != presentCounts[b]) return presentCounts[a] > presentCounts[b];
        return patterns.keys[a] < patterns.keys[b];
    });

    result.distinctPatternCount = static_cast<std::int64_t>(order.size());
    // Only the first patternCap patterns are listed; distinctPatternCount keeps the full number.
    for (std::size_t i = 0; i < order.size() && i < static_cast<std::size_t>(patternCap); ++i) {
        const std::string& key = patterns.keys[order[i]];
        MissingPattern pattern;
        pattern.present.reserve(p);
        for (char flag : key) pattern.present.push_back(flag == '1');
        pattern.count = patterns.counts[order[i]];
        result.patterns.push_back(std::move(pattern));
    }
    return result;
}

std::optional<LittleMCARResult> littleMCAR(const Columns& columns, const std::vector<std::string>& variableNames) {
    const std::size_t p = columns.size();
    const std::size_t n = rowCount(columns);
    if (p == 0 || n == 0) return std::nullopt;

    // A row holding ±∞ has no deviation from a mean: the test runs on the
    // other rows and names the ones it left out.
    std::vector<char> infinite(n, 0);
    std::int64_t infiniteRows = 0;
    // A row is counted once even when several of its columns hold ±∞.
    for (const auto& column : columns)
        for (std::size_t r = 0; r < column.size(); ++r)
            if (column[r] && std::isinf(*column[r]) && !infinite[r]) {
                infinite[r] = 1;
                ++infiniteRows;
            }
    if (infiniteRows > 0) {
        // Each rebuilt column gets an entry for every kept row, absent where the original was
        // shorter, so all have the same length.
        Columns finite(p);
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t r = 0; r < n; ++r)
                if (!infinite[r]) finite[j].push_back(r < columns[j].size() ? columns[j][r] : std::nullopt);
        // The rebuilt columns hold no ±∞, so this call takes the main path and does not recurse
        // again. It can return no result only when no row is left.
        std::optional<LittleMCARResult> result = littleMCAR(finite, variableNames);
        if (!result) {
            result.emplace();
            result->pValue = std::numeric_limits<double>::quiet_NaN();
            result->readiness.minimumRequired = "At least two missing-data patterns and df > 0";
            result->readiness.issues.push_back({AnalysisReadinessStatus::blocked,
                                                "Every row holds an infinite value, so Little's MCAR test cannot "
                                                "be computed."});
        }
        // The total is restored to the rows given; validCases keeps the recursive call's count of
        // finite rows.
        result->readiness.totalRows = static_cast<std::int64_t>(n);
        result->readiness.issues.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
        result->readiness.status = AnalysisReadiness::overallStatus(result->readiness.issues);
        return result;
    }

    // Available-case means.
    // Each about its pivot (Moments), and every later sum over the deviations,
    // so a variable far from zero keeps its digits.
    std::vector<DescriptiveStatistics::Moments> moments(p);
    std::vector<double> present;
    for (std::size_t j = 0; j < p; ++j) {
        present.clear();
        for (const auto& entry : columns[j])
            if (entry) present.push_back(*entry);
        // Means come from each variable's present values alone (available cases).
        moments[j] = DescriptiveStatistics::moments(present);
    }

    // Deviations from those means, 0 where missing, with a presence mask.
    std::vector<std::vector<double>> deviation(p, std::vector<double>(n, 0.0));
    std::vector<std::vector<unsigned char>> has(p, std::vector<unsigned char>(n, 0));
    for (std::size_t j = 0; j < p; ++j)
        for (std::size_t r = 0; r < columns[j].size(); ++r)
            if (columns[j][r]) {
                deviation[j][r] = moments[j].deviation(*columns[j][r]);
                has[j][r] = 1;
            }

    // Pairwise covariances around the available-case means, divisor the pair count.
    std::vector<double> sigma(p * p, 0.0);
    for (std::size_t j = 0; j < p; ++j)
        for (std::size_t l = j; l < p; ++l) {
            double sum = 0;
            std::size_t count = 0;
            const double* dj = deviation[j].data();
            const double* dl = deviation[l].data();
            const unsigned char* hj = has[j].data();
            const unsigned char* hl = has[l].data();
            for (std::size_t r = 0; r < n; ++r)
                if (hj[r] & hl[r]) {
                    sum += dj[r] * dl[r];
                    ++count;
                }
            // A pair never present together gets covariance 0.
            const double value = count == 0 ? 0.0 : sum / static_cast<double>(count);
            sigma[j * p + l] = value;
            sigma[l * p + j] = value;
        }

    const Patterns patterns = collectPatterns(columns, n);
    // Per pattern, the sums of the present variables' deviations over its rows.
    std::vector<std::vector<double>> sums(patterns.keys.size(), std::vector<double>(p, 0.0));
    for (std::size_t r = 0; r < n; ++r) {
        std::vector<double>& s = sums[patterns.rowPattern[r]];
        for (std::size_t j = 0; j < p; ++j)
            if (has[j][r]) s[j] += deviation[j][r];
    }

    double statistic = 0;
    // df ends as the sum of the present-variable counts of the non-empty patterns minus p.
    // Example: p = 2 with patterns "11" and "10" gives 2 + 1 - 2 = 1.
    std::int64_t df = -static_cast<std::int64_t>(p);
    std::int64_t patternCount = 0;
    bool singular = false;
    for (std::size_t P = 0; P < patterns.keys.size(); ++P) {
        const std::string& key = patterns.keys[P];
        std::vector<std::size_t> positions;
        for (std::size_t j = 0; j < p; ++j)
            if (key[j] == '1') positions.push_back(j);
        // A row with nothing present adds no term and no degrees of freedom, and its pattern is
        // not counted.
        if (positions.empty()) continue;
        const std::size_t k = positions.size();
        df += static_cast<std::int64_t>(k);
        ++patternCount;

        const double m = static_cast<double>(patterns.counts[P]);
        std::vector<double> d(k);
        // The pattern's mean deviation from the available-case means, per present variable.
        for (std::size_t i = 0; i < k; ++i) d[i] = sums[P][positions[i]] / m;
        std::vector<double> sub(k * k);
        for (std::size_t a = 0; a < k; ++a)
            for (std::size_t b = 0; b < k; ++b) sub[a * k + b] = sigma[positions[a] * p + positions[b]];
        // A singular block skips only this pattern's term, but the flag later blocks the whole
        // result.
        const auto inverse = LinearAlgebra::invert(sub, static_cast<std::int64_t>(k));
        if (!inverse) {
            singular = true;
            continue;
        }
        double quadratic = 0;
        for (std::size_t a = 0; a < k; ++a) {
            double row = 0;
            for (std::size_t b = 0; b < k; ++b) row += (*inverse)[a * k + b] * d[b];
            quadratic += d[a] * row;
        }
        // Each pattern adds m_P d' S_P^-1 d, weighted by its row count.
        statistic += m * quadratic;
    }

    using enum AnalysisReadinessStatus;
    std::vector<AnalysisReadinessIssue> issues;
    if (singular)
        issues.push_back({blocked, "A missing-data pattern produced a singular covariance (collinear or constant "
                                   "variables). Little's MCAR test cannot be computed."});
    if (df <= 0)
        issues.push_back({blocked, "Degrees of freedom are not positive (too few missing-data patterns relative to "
                                   "variables). Little's MCAR test does not apply."});
    // Pairwise covariances need not form a positive definite matrix, so the
    // statistic can come out negative or not finite.
    const bool invalidStatistic = !std::isfinite(statistic) || statistic < 0;
    if (invalidStatistic)
        issues.push_back({blocked, "The pairwise covariance estimates gave a negative or non-finite statistic. "
                                   "Little's MCAR test cannot be computed."});

    LittleMCARResult result;
    result.statistic = statistic;
    result.degreesOfFreedom = df > 0 ? df : 0;
    // Any blocking issue gives a NaN p-value; the statistic and patternCount are still reported.
    result.pValue = (df <= 0 || singular || invalidStatistic)
                        ? std::numeric_limits<double>::quiet_NaN()
                        : MathDistributions::chiSquareRightTailPValue(statistic, static_cast<double>(df));
    result.patternCount = patternCount;
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    result.readiness.minimumRequired = "At least two missing-data patterns and df > 0";
    result.readiness.totalRows = static_cast<std::int64_t>(n);
    // Inside the recursive call n is already the count of finite rows.
    result.readiness.validCases = static_cast<std::int64_t>(n);
    // Patterns with at least one present variable, the only ones that add a term.
    result.readiness.usableGroups = patternCount;
    result.readiness.issues = std::move(issues);
    return result;
}

} // namespace vantrel::MissingDataAnalysis
