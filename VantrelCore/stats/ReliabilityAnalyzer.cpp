/*
 * Computes Cronbach's alpha with item diagnostics, builds per-row scale scores, and writes and
 * reads the results as JSON. analyze first recasts infinite and NaN answers as missing and calls
 * itself once on that copy. It then asks ReliabilityCases for a survey of retained cases. Cases of
 * one width take every figure from an item covariance matrix in uniformFigures; ragged cases go
 * through raggedFigures, which runs the public alpha functions on rows shifted by pivots. Values
 * are kept relative to pivots so answers far from zero keep their digits. Warnings are then
 * assembled in order: the validity warning first, with later sentences inserted right after it.
 */
#include "VantrelCore/stats/ReliabilityAnalyzer.hpp"

#include "VantrelCore/stats/Correlation.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/ReliabilityCases.hpp"
#include "VantrelCore/support/HashCombine.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace vantrel {

namespace {

constexpr std::string_view kReliabilityMinimum = "at least two items and at least two usable cases";
constexpr std::string_view kImputedCaution =
    "Missing item responses are imputed from available item means; report this rule.";

// Complete data held column by column: column j holds the values of item j
// for every case, in case order.
struct ColumnMatrix {
    // rows is the number of cases, and every column holds exactly rows values.
    std::size_t rows = 0;
    std::vector<std::vector<double>> columns;
};

// The row length minus this count is the number of missing answers.
std::size_t presentCount(const ItemRow& row) {
    std::size_t count = 0;
    for (const auto& entry : row)
        if (entry) ++count;
    return count;
}

// Item variances with divisor N - 1 (0 for an item without variation).
std::vector<double> itemVariances(const ColumnMatrix& data) {
    std::vector<double> variances(data.columns.size(), 0.0);
    for (std::size_t j = 0; j < data.columns.size(); ++j)
        variances[j] = DescriptiveStatistics::moments(data.columns[j]).variance(true).value_or(0.0);
    return variances;
}

// Sum of every column except `skip` per row, columns added in order, each
// taken about its first value: the totals' variance is the raw totals', and
// items far from zero (1e13 + y) keep the digits of y in every total.
std::vector<double> pivotedRowTotals(const ColumnMatrix& data, std::size_t skip) {
    // A column holding (1e13 + 1, 1e13 + 3) has pivot 1e13 + 1 and adds 0 and 2 to the totals.
    std::vector<double> totals(data.rows, 0.0);
    for (std::size_t j = 0; j < data.columns.size(); ++j) {
        // With no rows, column[0] does not exist, so an empty matrix gives an empty totals vector.
        if (j == skip || data.rows == 0) continue;
        const double* column = data.columns[j].data();
        // A non-finite first value is not used as a pivot; that column is summed raw.
        const double pivot = std::isfinite(column[0]) ? column[0] : 0.0;
        for (std::size_t r = 0; r < data.rows; ++r) totals[r] += column[r] - pivot;
    }
    return totals;
}

std::optional<double> alphaFromVariances(std::size_t k, double itemVarianceSum, std::optional<double> totalVariance) {
    // A missing, NaN, zero or negative total variance gives no alpha. Otherwise alpha = k/(k - 1)
    // * (1 - sum of item variances / total variance). For k = 3, variance sum 3 and total 6, alpha
    // = 1.5 * 0.5 = 0.75.
    if (!totalVariance || std::isnan(*totalVariance) || !(*totalVariance > 0)) return std::nullopt;
    const double kd = static_cast<double>(k);
    return kd / (kd - 1) * (1 - itemVarianceSum / *totalVariance);
}

std::optional<double> alphaOf(const ColumnMatrix& data) {
    const std::size_t k = data.columns.size();
    if (data.rows < 2 || k < 2) return std::nullopt;
    const std::vector<double> variances = itemVariances(data);
    double sum = 0;
    for (double v : variances) sum += v;
    // No column index equals k, so passing k as skip sums every column.
    const std::vector<double> totals = pivotedRowTotals(data, k);
    return alphaFromVariances(k, sum, DescriptiveStatistics::variance(totals, true));
}

// The row seen without its entry at `skip` (when it has one).
struct RowView {
    const ItemRow* row;
    std::size_t skip;
    // skip at or past the row's end hides nothing. Otherwise the view is one shorter: a 4-entry
    // row with skip 1 shows indices 0, 1, 2 as entries 0, 2, 3.
    std::size_t size() const { return skip < row->size() ? row->size() - 1 : row->size(); }
    const std::optional<double>& operator[](std::size_t i) const { return (*row)[i < skip ? i : i + 1]; }
};

// The complete rows (every entry of the view present), k taken from the first
// of them; a later complete row shorter than k does not take part, a longer
// one contributes its first k entries.
ColumnMatrix listwiseColumns(const ItemMatrix& matrix, std::size_t skip) {
    ColumnMatrix data;
    std::optional<std::size_t> k;
    for (const ItemRow& row : matrix) {
        const RowView view{&row, skip};
        const std::size_t n = view.size();
        bool complete = true;
        for (std::size_t i = 0; i < n && complete; ++i) complete = view[i].has_value();
        if (!complete) continue;
        // The first complete row fixes the column count, and columns are sized once here.
        if (!k) {
            k = n;
            data.columns.assign(n, {});
        }
        if (n < *k) continue;
        for (std::size_t i = 0; i < *k; ++i) data.columns[i].push_back(*view[i]);
        // Only rows that contributed values are counted, so rows matches every column's length.
        ++data.rows;
    }
    return data;
}

std::optional<double> alphaOfMatrix(const ItemMatrix& matrix, std::size_t skip) {
    // cronbachAlpha passes the largest size_t here, which no row reaches, so nothing is skipped.
    return alphaOf(listwiseColumns(matrix, skip));
}

// Pairs (value at i, sum of the row's other entries) over the rows that have
// position i and a value in every position. The rest is summed over the
// entries less each position's value in the first such row: it differs from
// the plain sum by one constant per row length, which no correlation sees,
// and keeps the digits of entries far from zero (1e13 + y).
std::optional<double> correctedItemTotalCorrelation(std::size_t itemIndex, const ItemMatrix& matrix) {
    std::vector<double> item;
    std::vector<double> rest;
    std::vector<double> pivots;
    for (const ItemRow& row : matrix) {
        // Rows too short to hold the item, or missing any answer, take no part.
        if (itemIndex >= row.size()) continue;
        if (presentCount(row) != row.size()) continue;
        // Pivots come from the first complete row of each length. A longer row appends only the
        // positions not yet seen, so every row subtracts the same pivot at a given position.
        for (std::size_t l = pivots.size(); l < row.size(); ++l) pivots.push_back(std::isfinite(*row[l]) ? *row[l] : 0.0);
        double sum = 0;
        for (std::size_t l = 0; l < row.size(); ++l)
            if (l != itemIndex) sum += *row[l] - pivots[l];
        item.push_back(*row[itemIndex]);
        rest.push_back(sum);
    }
    // At least three pairs are needed before any correlation is reported.
    if (item.size() < 3) return std::nullopt;
    // An item or rest score holding ±∞ has no correlation: none, rather than
    // one of the other rows.
    const auto result = RelationshipTests::pearson(std::span<const double>(item), std::span<const double>(rest));
    if (!result || result->infiniteLeftOut > 0) return std::nullopt;
    return result->r;
}

// Builds a k by k matrix with 1 on the diagonal and no value off it, so pairs that cannot be
// correlated stay empty.
std::vector<std::vector<std::optional<double>>> emptyOrIdentity(std::size_t k) {
    std::vector<std::vector<std::optional<double>>> matrix(k, std::vector<std::optional<double>>(k));
    for (std::size_t i = 0; i < k; ++i) matrix[i][i] = 1.0;
    return matrix;
}

// Only the upper triangle is read, so each pair counts once. Empty entries are skipped, and a
// matrix with no off-diagonal value gives none.
std::optional<double> averageInterItemCorrelation(const std::vector<std::vector<std::optional<double>>>& matrix) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < matrix.size(); ++i)
        for (std::size_t j = i + 1; j < matrix[i].size(); ++j)
            if (matrix[i][j]) {
                sum += *matrix[i][j];
                ++count;
            }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

// Case preparation for ragged input: the retained rows less the pivots,
// missing entries filled under the filling rules.
std::vector<std::vector<double>> preparedRows(const ItemMatrix& matrix, ReliabilityMissingDataRule rule, double m,
                                              std::span<const double> pivots) {
    std::vector<std::vector<double>> prepared;
    for (const ItemRow& row : matrix) {
        const std::size_t n = row.size();
        const std::size_t p = presentCount(row);
        // ReliabilityCases::retained decides from the row length, the present count, the rule and
        // the minimum completion whether the case is kept.
        if (!ReliabilityCases::retained(n, p, rule, m)) continue;
        std::vector<double> values(n);
        // fillCase writes all n values into the buffer, using the present count and the pivots.
        ReliabilityCases::fillCase(row, p, pivots, values.data());
        prepared.push_back(std::move(values));
    }
    return prepared;
}

// Where the scores of cases of `width` entries lie: the score of their
// pivots (their sum or mean), as a part from the first pivot alone (`base`)
// and the part from the pivots' deviations from it, so the locations of two
// widths differ in the digits of the deviations.
struct ScoreLocation {
    double base = 0;
    double deviation = 0;
    double value() const { return base + deviation; }
    // this.value() - other.value() without forming either.
    double minus(const ScoreLocation& other) const { return (base - other.base) + (deviation - other.deviation); }
};

ScoreLocation scoreLocation(std::span<const double> pivots, std::size_t width, ScaleScoreMethod method) {
    // Only the first width pivots set a width's location, capped at the number of pivots there
    // are.
    const std::span<const double> used = pivots.first(std::min(width, pivots.size()));
    if (used.empty()) return {};
    double deviations = 0;
    for (const double pivot : used) deviations += pivot - used.front();
    const double count = static_cast<double>(width);
    // With pivots {10, 11, 13} and width 3, the deviations are 0 + 1 + 3 = 4. The sum method gives
    // {30, 4}, that is 34, and the mean method gives {10, 4/3}.
    if (method == ScaleScoreMethod::sum) return {used.front() * count, deviations};
    return {used.front(), deviations / count};
}

AnalysisReadiness readinessOf(std::size_t itemCount, std::size_t inputRows, std::size_t casesUsed,
                              ReliabilityMissingDataRule rule) {
    using enum AnalysisReadinessStatus;
    std::vector<AnalysisReadinessIssue> issues;
    // Each failed minimum is a blocking issue. One to 29 usable cases only raises a caution.
    if (itemCount < 2) issues.push_back({blocked, "Cronbach alpha needs at least two item columns."});
    if (inputRows == 0) issues.push_back({blocked, "No rows are available for reliability analysis."});
    if (casesUsed <= 1)
        issues.push_back({blocked, "Fewer than two complete or prepared cases are available."});
    else if (casesUsed < 30)
        issues.push_back({caution, "Cases used is below 30; treat alpha as unstable descriptive evidence."});
    // Every rule except listwise deletion fills missing answers, so readiness asks that the rule
    // be reported.
    if (rule != ReliabilityMissingDataRule::listwiseDeletion) issues.push_back({caution, std::string(kImputedCaution)});
    AnalysisReadiness readiness;
    readiness.status = AnalysisReadiness::overallStatus(issues);
    readiness.minimumRequired = std::string(kReliabilityMinimum);
    readiness.totalRows = static_cast<std::int64_t>(inputRows);
    readiness.validCases = static_cast<std::int64_t>(casesUsed);
    readiness.usableGroups = std::nullopt;
    readiness.issues = std::move(issues);
    return readiness;
}

// The figures computed from the prepared rows.
struct Figures {
    std::optional<double> alpha;
    std::vector<std::optional<double>> itemMeans, itemDeviations, itemTotal, ifDeleted; // per item name
    std::vector<std::vector<std::optional<double>>> interItem;
    // Each case's score less `scoreLocation`, the score of the first case's
    // pivots: the scores' spread is taken from these, never from scores
    // rounded at their location.
    std::vector<double> scores;
    ScoreLocation scoreLocation;
    // The scores' standard deviation, when the moments give it from the item
    // covariance matrix.
    std::optional<double> scoreDeviation;
};

// A variance taken as a difference of covariance entries is zero when it is
// within rounding of the entries it came from.
bool positiveDifference(double difference, double scale) {
    // Example: a difference of 1e-14 against a scale of 100 is below 64 * 2.2e-16 * 100 (about
    // 1.4e-12), so it counts as zero.
    return difference > 64 * std::numeric_limits<double>::epsilon() * scale;
}

std::optional<double> clampedCorrelation(double covariance, double varianceA, double varianceB) {
    // Rounding in the covariance entries can push r slightly past ±1. The clamps keep it in range.
    double r = covariance / std::sqrt(varianceA * varianceB);
    if (r > 1.0) r = 1.0;
    if (r < -1.0) r = -1.0;
    return r;
}

// All retained cases hold the same number of entries (the usual case): every
// figure comes from the cases' totals and item covariance matrix. The
// item-total and item-rest covariances are row sums of that matrix, so no
// per-item pass over the cases is needed.
Figures uniformFigures(ReliabilityCases::Moments&& moments, std::size_t itemCount, ScaleScoreMethod method) {
    Figures figures;
    const std::size_t k = moments.width;
    const std::size_t n = moments.rows;
    std::vector<double> totals = std::move(moments.totals);
    // The covariance is row-major k by k: c[j * k + l] is the covariance of items j and l.
    const std::vector<double>& c = moments.covariance;

    figures.interItem = emptyOrIdentity(k);
    std::vector<std::optional<double>> itemTotal(k), ifDeleted(k);
    // The totals' variance is the sum of the covariance matrix, taken about
    // each item's pivot; the raw totals, summed at the items' location, would
    // lose the digits of the spread far from zero.
    double all = 0;
    if (n >= 2) {
        double trace = 0;
        for (std::size_t j = 0; j < k; ++j) {
            // The trace sums the item variances. Summing every entry gives the variance of the
            // totals.
            trace += c[j * k + j];
            for (std::size_t l = 0; l < k; ++l) all += c[j * k + l];
        }
        const std::optional<double> totalVariance = all;
        if (k >= 2) figures.alpha = alphaFromVariances(k, trace, totalVariance);
        for (std::size_t j = 0; j < k && totalVariance; ++j) {
            double withTotal = 0; // covariance of item j with the total
            // A row sum of the covariance matrix is the covariance of item j with the total.
            for (std::size_t l = 0; l < k; ++l) withTotal += c[j * k + l];
            const double itemVariance = c[j * k + j];
            // Var(total - item) = Var(total) - 2 Cov(item, total) + Var(item). With two items of
            // variance 1 and covariance 0.5: 3 - 3 + 1 = 1.
            const double restVariance = *totalVariance - 2 * withTotal + itemVariance;
            const bool restVaries =
                positiveDifference(restVariance, *totalVariance + 2 * std::fabs(withTotal) + itemVariance);
            if (n >= 3 && itemVariance > 0 && restVaries)
                itemTotal[j] = clampedCorrelation(withTotal - itemVariance, itemVariance, restVariance);
            if (k - 1 >= 2 && restVaries)
                ifDeleted[j] = alphaFromVariances(k - 1, trace - itemVariance, restVariance);
        }
        if (n >= 3)
            for (std::size_t i = 0; i < k; ++i)
                for (std::size_t j = i + 1; j < k; ++j)
                    if (c[i * k + i] > 0 && c[j * k + j] > 0)
                        figures.interItem[i][j] = figures.interItem[j][i] =
                            clampedCorrelation(c[i * k + j], c[i * k + i], c[j * k + j]);
    }

    figures.itemMeans.resize(itemCount);
    figures.itemDeviations.resize(itemCount);
    figures.itemTotal.resize(itemCount);
    figures.ifDeleted.resize(itemCount);
    // itemCount may differ from the covariance width; entries beyond k stay empty.
    for (std::size_t i = 0; i < itemCount && i < k; ++i) {
        figures.itemMeans[i] = moments.means[i];
        if (n >= 2) figures.itemDeviations[i] = std::sqrt(c[i * k + i]);
        figures.itemTotal[i] = itemTotal[i];
        figures.ifDeleted[i] = ifDeleted[i];
    }

    const double divisor = method == ScaleScoreMethod::mean ? static_cast<double>(k) : 1.0;
    // The max with 0 keeps rounding in the covariance sum from producing the square root of a
    // negative number. Under the mean method both the deviation and the totals are divided by k.
    if (n >= 2 && k > 0) figures.scoreDeviation = std::sqrt(std::max(all, 0.0)) / divisor;
    for (double& total : totals) total /= divisor;
    figures.scores = std::move(totals);
    figures.scoreLocation = scoreLocation(moments.pivots, k, method);
    return figures;
}

// Prepared rows of different lengths (only from ragged input), less the
// pivots: the public functions on the prepared rows as an item matrix; the
// item means and the scores moved back by the pivots.
Figures raggedFigures(const std::vector<std::vector<double>>& prepared, std::span<const double> pivots,
                      std::size_t itemCount, ScaleScoreMethod method) {
    Figures figures;
    ItemMatrix matrix;
    matrix.reserve(prepared.size());
    // Every prepared entry becomes a present answer, so the public functions see no missing
    // values.
    for (const auto& row : prepared) matrix.emplace_back(row.begin(), row.end());

    // Alpha and alpha-if-deleted come from the public entry points, which work on the shifted
    // rows.
    figures.alpha = ReliabilityAnalyzer::cronbachAlpha(matrix);
    const std::vector<std::optional<double>> ifDeleted = ReliabilityAnalyzer::alphaIfDeleted(matrix);

    // front() needs at least one prepared row; analyze calls this only when the survey retained at
    // least one case.
    const std::size_t k = prepared.front().size();
    if (k > 0) {
        std::vector<std::vector<std::optional<double>>> columns(k, std::vector<std::optional<double>>(matrix.size()));
        for (std::size_t r = 0; r < matrix.size(); ++r)
            for (std::size_t j = 0; j < k && j < matrix[r].size(); ++j) columns[j][r] = matrix[r][j];
        figures.interItem = emptyOrIdentity(k);
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = 0; j < k; ++j)
                if (i != j)
                    if (auto r = RelationshipTests::pearson(columns[i], columns[j]); r && r->infiniteLeftOut == 0)
                        figures.interItem[i][j] = r->r;
    }

    figures.itemMeans.resize(itemCount);
    figures.itemDeviations.resize(itemCount);
    figures.itemTotal.resize(itemCount);
    figures.ifDeleted.resize(itemCount);
    for (std::size_t i = 0; i < itemCount; ++i) {
        std::vector<double> values;
        for (const auto& row : prepared)
            if (i < row.size()) values.push_back(row[i]);
        if (!values.empty())
            figures.itemMeans[i] = (i < pivots.size() ? pivots[i] : 0.0) + *DescriptiveStatistics::mean(values);
        figures.itemDeviations[i] = DescriptiveStatistics::standardDeviation(values, true);
        // Correlations ignore the constant shift, so the shifted matrix gives the same corrected
        // item-total values.
        figures.itemTotal[i] = correctedItemTotalCorrelation(i, matrix);
        if (i < ifDeleted.size()) figures.ifDeleted[i] = ifDeleted[i];
    }

    // Cases of another length than the first have their scores about other
    // pivots: the difference of the two locations moves them.
    figures.scoreLocation = scoreLocation(pivots, k, method);
    for (const auto& row : prepared) {
        double sum = 0;
        for (double x : row) sum += x;
        // With pivots {10, 11, 13}, k = 3 and the sum method, the location is 34. A 2-entry row
        // has location {20, 1}, so the shift is (20 - 30) + (1 - 4) = -13, and its sum x0 + x1 -
        // 21 becomes x0 + x1 - 34.
        const double moved = row.size() == k ? 0.0 : scoreLocation(pivots, row.size(), method).minus(figures.scoreLocation);
        figures.scores.push_back(moved + (method == ScaleScoreMethod::mean ? sum / static_cast<double>(row.size()) : sum));
    }
    return figures;
}

} // namespace

// MARK: - ReliabilityAnalyzer

namespace ReliabilityAnalyzer {

namespace detail {

std::vector<std::string> warnings(std::optional<double> alpha, std::size_t itemCount, std::size_t casesUsed,
                                  ReliabilityMissingDataRule rule) {
    // The validity warning always comes first; analyze and nameNotNumbers insert their sentences
    // right after it.
    std::vector<std::string> result{"Reliability evidence does not prove validity."};
    if (!alpha) result.emplace_back("Cronbach alpha could not be estimated with the prepared item matrix.");
    if (rule != ReliabilityMissingDataRule::listwiseDeletion)
        result.push_back("Missing item responses were handled with " + std::string(rawValue(rule)) +
                         "; report this rule with the scale score.");
    if (casesUsed < 30) result.emplace_back("Sample size is below 30; treat reliability as unstable and descriptive.");
    if (itemCount < 3) result.emplace_back("Fewer than 3 items gives limited reliability evidence.");
    if (alpha && *alpha >= 0.9)
        result.emplace_back("Very high alpha can indicate item redundancy; inspect item content.");
    return result;
}

std::string_view band(double alpha) {
    // Thresholds are lower bounds of half-open bands: 0.75 is "adequate…" and exactly 0.9 is "very
    // high".
    if (alpha < 0.6) return "weak";
    if (alpha < 0.7) return "cautionary";
    if (alpha < 0.8) return "adequate for early or group-level research use";
    if (alpha < 0.9) return "strong";
    return "very high";
}

std::string interpretation(std::optional<double> alpha, std::size_t casesUsed, std::size_t itemCount) {
    if (!alpha) return "Reliability could not be estimated with the available data.";
    // Alpha is printed with three decimals.
    std::string text = "Cronbach's alpha is " + numtext::fixed(*alpha, 3) + ", which is " + std::string(band(*alpha)) +
                       " internal consistency evidence for these " +
                       numtext::integer(static_cast<std::int64_t>(itemCount)) + " items.";
    if (casesUsed < 30) text += " Because the sample is small, this should be reported as unstable descriptive evidence.";
    text += " This does not establish that the construct is valid.";
    return text;
}

std::string recommendedAction(std::optional<double> alpha, std::size_t itemCount) {
    // The checks run in order, so too few items outranks any alpha value.
    if (!alpha) return "Check missing data, item coding, and item eligibility before reporting reliability.";
    if (itemCount < 3) return "Add or review items before treating this as a stable scale.";
    if (*alpha < 0.6) return "Do not use this as a scale score without revision.";
    if (*alpha < 0.7) return "Use only for descriptive or exploratory work and document the limitation.";
    if (*alpha < 0.9) return "Report with item-total diagnostics and validity limitations.";
    return "Inspect item redundancy and consider whether items are too similar.";
}

} // namespace detail

std::optional<std::string> negativeItemTotalWarning(const std::vector<ReliabilityItemStatistic>& itemStatistics) {
    std::vector<std::string_view> names;
    for (const ReliabilityItemStatistic& item : itemStatistics)
        if (item.correctedItemTotalCorrelation && *item.correctedItemTotalCorrelation < 0)
            names.push_back(item.itemName);
    if (names.empty()) return std::nullopt;
    // The verb agrees with the number of names.
    return text::joinedList(names) + (names.size() == 1 ? " correlates negatively with the rest of the scale; it may be reverse-worded."
                                     : " correlate negatively with the rest of the scale; they may be reverse-worded.");
}

// The answers no figure takes in, each kind with its reason.
std::vector<std::string> leftOutAnswerSentences(const ReliabilityResult& result) {
    std::vector<std::string> sentences;
    const auto treatedAsMissing = [](std::int64_t count) { return count == 1 ? " was treated as missing." : " were treated as missing."; };
    // An infinite answer is a number no figure can take: left out, not missing.
    if (result.infiniteAnswers > 0)
        sentences.push_back(numtext::count(result.infiniteAnswers, "answer is", "answers are") + " infinite and" +
                            (result.infiniteAnswers == 1 ? " was left out." : " were left out."));
    if (result.notANumberAnswers > 0)
        sentences.push_back(numtext::count(result.notANumberAnswers, "answer is", "answers are") +
                            " not a number (NaN) and" + treatedAsMissing(result.notANumberAnswers));
    // These are the per-item sentences recorded by nameNotNumbers and kept on the result.
    for (const std::string& sentence : result.notNumberSentences) sentences.push_back(sentence);
    return sentences;
}

std::vector<std::string> itemWarnings(const ReliabilityResult& result) {
    std::vector<std::string> warnings;
    // Answers no figure takes in are named wherever the figures stand: on the
    // screen's cautions and in the report's line, which both read this list.
    for (std::string& sentence : leftOutAnswerSentences(result)) warnings.push_back(std::move(sentence));
    if (auto reversed = negativeItemTotalWarning(result.itemStatistics)) warnings.push_back(std::move(*reversed));

    // An item without variation adds 0 to the item variances and to the total's:
    // it only raises k, which lowers a positive alpha.
    std::vector<std::string_view> flat;
    for (const ReliabilityItemStatistic& item : result.itemStatistics)
        if (item.standardDeviation == 0.0) flat.push_back(item.itemName);
    // The claim that an item lowers alpha needs a positive alpha. A flat item is named only when
    // alpha exists at all.
    if (!flat.empty() && result.alpha) {
        const bool one = flat.size() == 1;
        std::string warning = text::joinedList(flat) + (one ? " has no variation; it adds nothing to the scale"
                                                            : " have no variation; they add nothing to the scale");
        if (*result.alpha > 0) warning += one ? " and lowers \u03B1" : " and lower \u03B1";
        warnings.push_back(warning + ".");
    }

    // Listwise deletion drops every case an item lacks; the other rules drop
    // the cases that answered too few items.
    const std::int64_t rows = result.methodMetadata ? result.methodMetadata->inputRows : 0;
    // Without method metadata there are no input rows to compare against, so rows is 0.
    const bool listwise = result.missingDataRule == ReliabilityMissingDataRule::listwiseDeletion;
    const std::size_t before = warnings.size();
    std::int64_t most = 0;
    for (const ReliabilityItemStatistic& item : result.itemStatistics) {
        most = std::max(most, item.missingCount);
        // Names an item that alone leaves out more than half the rows. For example, 6 missing of
        // 10 rows qualifies.
        if (listwise && item.missingCount * 2 > rows)
            warnings.push_back(text::isolated(item.itemName) + " alone leaves out " + numtext::integer(item.missingCount) + " of " +
                               numtext::count(rows, "case", "cases") + ".");
    }
    // Items that each leave out fewer than half can together leave out most:
    // the rule is named then with the items that cost the most cases.
    const std::int64_t leftOut = rows - result.casesUsed;
    // Runs only when no single item was named above, when more than half the rows were left out,
    // and when some item has a missing answer. For example, 10 rows with 4 used leaves out 6.
    if (warnings.size() == before && leftOut * 2 > rows && most > 0) {
        std::vector<std::string_view> costliest;
        for (const ReliabilityItemStatistic& item : result.itemStatistics)
            if (item.missingCount == most) costliest.push_back(item.itemName);
        // Under listwise deletion the rule's display name stands alone. Any other rule is phrased
        // as "The … rule".
        const std::string rule = listwise ? std::string(displayName(result.missingDataRule))
                                          : "The " + text::lowercased(displayName(result.missingDataRule)) + " rule";
        warnings.push_back(rule + " leaves out " + numtext::integer(leftOut) + " of " +
                           numtext::count(rows, "case", "cases") + "; " + text::joinedList(costliest) +
                           (costliest.size() == 1 ? " costs the most." : " cost the most."));
    }
    return warnings;
}

namespace {

// A rectangular matrix without a missing entry: the public functions take
// the same figures as analyze, from one block of all rows.
std::optional<Figures> completeFigures(const ItemMatrix& matrix) {
    if (matrix.empty()) return std::nullopt;
    const std::size_t k = matrix.front().size();
    const auto rule = ReliabilityMissingDataRule::listwiseDeletion;
    // Listwise deletion with minimum completion 0 and width k is the survey of a rectangular,
    // complete matrix.
    const ReliabilityCases::Survey survey = ReliabilityCases::survey(matrix, rule, 0, k);
    // The fast path is taken only when every row was kept, all rows share one width and that width
    // is the first row's.
    if (survey.retainedCases != matrix.size() || !survey.uniform || survey.width != k) return std::nullopt;
    return uniformFigures(ReliabilityCases::moments(matrix, rule, 0, survey), k, ScaleScoreMethod::sum);
}

} // namespace

std::optional<double> cronbachAlpha(const ItemMatrix& matrix) {
    if (auto figures = completeFigures(matrix)) return figures->alpha;
    // The largest size_t exceeds every row length, so no column is skipped.
    return alphaOfMatrix(matrix, static_cast<std::size_t>(-1));
}

std::vector<std::optional<double>> correctedItemTotalCorrelations(const ItemMatrix& matrix) {
    if (matrix.empty()) return {};
    // Otherwise each item is correlated with its row sum over the complete rows that hold it.
    if (auto figures = completeFigures(matrix)) return figures->itemTotal;
    std::vector<std::optional<double>> result(matrix.front().size());
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = correctedItemTotalCorrelation(i, matrix);
    return result;
}

std::vector<std::optional<double>> alphaIfDeleted(const ItemMatrix& matrix) {
    if (matrix.empty()) return {};
    if (auto figures = completeFigures(matrix)) return figures->ifDeleted;
    std::vector<std::optional<double>> result(matrix.front().size());
    // Alpha with column j removed, over the rows complete without it.
    for (std::size_t j = 0; j < result.size(); ++j) result[j] = alphaOfMatrix(matrix, j);
    return result;
}

namespace {

// The answers that are not finite (±∞, NaN), which no variance takes in;
// with any, the matrix with them as missing answers.
struct NonFiniteAnswers {
    std::int64_t infinite = 0;
    std::int64_t notANumber = 0;
    std::optional<ItemMatrix> asMissing;
};

NonFiniteAnswers nonFiniteAnswers(const ItemMatrix& matrix) {
    NonFiniteAnswers found;
    for (const ItemRow& row : matrix)
        for (const auto& x : row) {
            if (x && std::isinf(*x)) ++found.infinite;
            if (x && std::isnan(*x)) ++found.notANumber;
        }
    // With no non-finite answer, asMissing stays empty and callers use the matrix as given.
    if (found.infinite == 0 && found.notANumber == 0) return found;
    // The copy is made only when some answer must be cleared.
    found.asMissing = matrix;
    for (ItemRow& row : *found.asMissing)
        for (auto& x : row)
            if (x && !std::isfinite(*x)) x.reset();
    return found;
}

} // namespace

AnalysisReadiness readiness(const std::vector<std::string>& itemNames, const ItemMatrix& matrix,
                            ReliabilityMissingDataRule missingDataRule, double minimumItemCompletion) {
    // The readiness analyze gives: answers that are not finite count as missing.
    if (NonFiniteAnswers found = nonFiniteAnswers(matrix); found.asMissing)
        return readiness(itemNames, *found.asMissing, missingDataRule, minimumItemCompletion);
    const std::size_t cases =
        ReliabilityCases::survey(matrix, missingDataRule, minimumItemCompletion, 0).retainedCases;
    return readinessOf(itemNames.size(), matrix.size(), cases, missingDataRule);
}

ReliabilityResult analyze(const std::string& constructName, const std::vector<std::string>& itemNames,
                          const ItemMatrix& matrix, ReliabilityMissingDataRule missingDataRule,
                          ScaleScoreMethod scaleScoreMethod, double minimumItemCompletion) {
    // ±∞ and NaN answers cannot enter a variance: under every rule they
    // count as missing (in each item's missing count), and a warning names
    // each kind.
    if (NonFiniteAnswers found = nonFiniteAnswers(matrix); found.asMissing) {
        ReliabilityResult result = analyze(constructName, itemNames, *found.asMissing, missingDataRule,
                                           scaleScoreMethod, minimumItemCompletion);
        // The inner call saw no non-finite answers, so it named none of them. The counts are set
        // first because leftOutAnswerSentences reads them from the result.
        result.infiniteAnswers = found.infinite;
        result.notANumberAnswers = found.notANumber;
        std::vector<std::string> named = leftOutAnswerSentences(result);
        // The sentences go right after the validity warning, ahead of the inner call's other item
        // warnings.
        result.warnings.insert(result.warnings.begin() + 1, std::make_move_iterator(named.begin()),
                               std::make_move_iterator(named.end()));
        return result;
    }
    const std::size_t itemCount = itemNames.size();
    const ReliabilityCases::Survey survey =
        ReliabilityCases::survey(matrix, missingDataRule, minimumItemCompletion, itemCount);
    const std::size_t casesUsed = survey.retainedCases;

    Figures figures;
    // Per-item vectors are sized even with no cases, so the per-item loops below can index them.
    if (casesUsed == 0) {
        figures.itemMeans.resize(itemCount);
        figures.itemDeviations.resize(itemCount);
        figures.itemTotal.resize(itemCount);
        figures.ifDeleted.resize(itemCount);
    } else if (survey.uniform) {
        figures = uniformFigures(ReliabilityCases::moments(matrix, missingDataRule, minimumItemCompletion, survey),
                                 itemCount, scaleScoreMethod);
    } else {
        const std::vector<double> pivots =
            ReliabilityCases::pivots(matrix, missingDataRule, minimumItemCompletion, itemCount, true);
        figures = raggedFigures(preparedRows(matrix, missingDataRule, minimumItemCompletion, pivots), pivots,
                                itemCount, scaleScoreMethod);
    }

    // An item without variation has no correlation, whatever rounding the
    // moments left in its variance.
    for (std::size_t i = 0; i < itemCount && casesUsed > 0; ++i) {
        if (!survey.constant[i]) continue;
        figures.itemDeviations[i] = 0.0;
        figures.itemTotal[i] = std::nullopt;
        // The bound on i skips clearing when the matrix is smaller than the item list.
        for (std::size_t j = 0; i < figures.interItem.size() && j < figures.interItem.size(); ++j)
            if (j != i) figures.interItem[i][j] = figures.interItem[j][i] = std::nullopt;
    }

    ReliabilityResult result;
    result.constructName = constructName;
    result.itemNames = itemNames;
    result.casesUsed = static_cast<std::int64_t>(casesUsed);
    result.missingDataRule = missingDataRule;
    result.alpha = figures.alpha;
    result.averageInterItemCorrelation = averageInterItemCorrelation(figures.interItem);
    if (!figures.scores.empty())
        result.scaleScoreMean = figures.scoreLocation.base +
                                (figures.scoreLocation.deviation + *DescriptiveStatistics::mean(figures.scores));
    result.scaleScoreStandardDeviation =
        figures.scoreDeviation ? figures.scoreDeviation : DescriptiveStatistics::standardDeviation(figures.scores, true);
    for (std::size_t i = 0; i < itemCount; ++i) {
        // Missing counts come from the survey, one per item name.
        result.itemStatistics.push_back({itemNames[i], figures.itemMeans[i], figures.itemDeviations[i],
                                         survey.missingCounts[i],
                                         figures.itemTotal[i], figures.ifDeleted[i]});
    }
    result.interItemCorrelationMatrix = std::move(figures.interItem);
    result.interpretation = detail::interpretation(figures.alpha, casesUsed, itemCount);
    result.recommendedAction = detail::recommendedAction(figures.alpha, itemCount);
    result.readiness = readinessOf(itemCount, matrix.size(), casesUsed, missingDataRule);
    result.methodMetadata = ReliabilityMethodMetadata{
        "Cronbach alpha",
        "raw-score alpha from sample item variances and sample total-score variance",
        missingDataRule,
        scaleScoreMethod,
        minimumItemCompletion,
        static_cast<std::int64_t>(matrix.size()),
        static_cast<std::int64_t>(casesUsed),
        static_cast<std::int64_t>(itemCount),
        std::string(kEngineVersion),
        {"Cronbach alpha estimates internal consistency, not validity.",
         "Item diagnostics use corrected item-total correlations and alpha-if-deleted."}};
    // itemWarnings reads fields set above: item statistics, cases used, the rule and metadata.
    result.warnings = detail::warnings(figures.alpha, itemCount, casesUsed, missingDataRule);
    std::vector<std::string> named = itemWarnings(result);
    result.warnings.insert(result.warnings.begin() + 1, std::make_move_iterator(named.begin()),
                           std::make_move_iterator(named.end()));
    return result;
}

void nameNotNumbers(ReliabilityResult& result, const std::vector<NotNumbers>& perItem) {
    std::vector<std::string> sentences;
    // Only items with at least one counted entry get a sentence, each prefixed with the item's
    // name.
    for (std::size_t i = 0; i < perItem.size() && i < result.itemNames.size(); ++i)
        if (perItem[i].count > 0) sentences.push_back(text::isolated(result.itemNames[i]) + ": " + perItem[i].sentence());
    if (sentences.empty()) return;
    // After the answers already named as left out, which follow the validity warning.
    const std::size_t named = leftOutAnswerSentences(result).size();
    // The min keeps the insertion point inside the list when it is shorter than expected.
    const std::size_t at = std::min(result.warnings.size(), std::size_t{1} + named);
    result.warnings.insert(result.warnings.begin() + static_cast<std::ptrdiff_t>(at), sentences.begin(), sentences.end());
    result.notNumberSentences = std::move(sentences);
}

} // namespace ReliabilityAnalyzer

// MARK: - ScaleScoreBuilder

namespace ScaleScoreBuilder {

std::optional<double> score(const ItemRow& row, ReliabilityMissingDataRule missingDataRule,
                            ScaleScoreMethod scaleScoreMethod, double minimumItemCompletion) {
    const std::size_t n = row.size();
    // A row with no items has no score under any rule.
    if (n == 0) return std::nullopt;
    const std::size_t p = presentCount(row);
    // The answers' sum and mean about the first answer: answers far from
    // zero (1e13 + y) are not summed at their location first.
    std::vector<double> answers;
    answers.reserve(p);
    for (const auto& entry : row)
        if (entry) answers.push_back(*entry);
    // Returns count times (pivot + offset) from the answers' moments. With count = n rather than
    // p, a row with missing answers is scored as if all n items were present.
    const auto sum = [&](double count) {
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(answers);
        return moments.pivot * count + moments.offset * count;
    };
    if (missingDataRule == ReliabilityMissingDataRule::listwiseDeletion) {
        // Listwise scoring needs every answer present.
        if (p != n) return std::nullopt;
        return scaleScoreMethod == ScaleScoreMethod::sum ? sum(static_cast<double>(n))
                                                         : DescriptiveStatistics::moments(answers).mean();
    }
    // The row needs at least one answer and a present share at or above the minimum. For a minimum
    // of 0.5, 2 of 3 (0.667) passes and 1 of 3 fails. A NaN minimum fails every row.
    if (p < 1 || !(minimumItemCompletion <= static_cast<double>(p) / static_cast<double>(n))) return std::nullopt;
    return scaleScoreMethod == ScaleScoreMethod::mean ? DescriptiveStatistics::moments(answers).mean()
                                                      : sum(static_cast<double>(n));
}

std::vector<std::optional<double>> scores(const ItemMatrix& matrix, ReliabilityMissingDataRule missingDataRule,
                                          ScaleScoreMethod scaleScoreMethod, double minimumItemCompletion) {
    std::vector<std::optional<double>> result;
    result.reserve(matrix.size());
    // One entry per input row, empty where the row gets no score, so results line up with the
    // matrix.
    for (const ItemRow& row : matrix)
        result.push_back(score(row, missingDataRule, scaleScoreMethod, minimumItemCompletion));
    return result;
}

} // namespace ScaleScoreBuilder

// MARK: - JSON

namespace {


nlohmann::ordered_json stringsToJSON(const std::vector<std::string>& strings) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& s : strings) array.push_back(s);
    return array;
}

} // namespace

nlohmann::ordered_json toJSON(const ReliabilityItemStatistic& statistic) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["itemName"] = statistic.itemName;
    // Optional figures go through putOptionalNumber, so an absent value is written in whatever
    // form that helper uses.
    json::putOptionalNumber(object, "mean", statistic.mean);
    json::putOptionalNumber(object, "standardDeviation", statistic.standardDeviation);
    object["missingCount"] = statistic.missingCount;
    json::putOptionalNumber(object, "correctedItemTotalCorrelation", statistic.correctedItemTotalCorrelation);
    json::putOptionalNumber(object, "alphaIfDeleted", statistic.alphaIfDeleted);
    return object;
}

nlohmann::ordered_json toJSON(const ReliabilityMethodMetadata& metadata) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["analysisType"] = metadata.analysisType;
    object["formula"] = metadata.formula;
    object["missingDataRule"] = std::string(rawValue(metadata.missingDataRule));
    object["scaleScoreMethod"] = std::string(rawValue(metadata.scaleScoreMethod));
    object["minimumItemCompletion"] = json::numberToJSON<nlohmann::ordered_json>(metadata.minimumItemCompletion);
    object["inputRows"] = metadata.inputRows;
    object["casesUsed"] = metadata.casesUsed;
    object["itemCount"] = metadata.itemCount;
    object["engineVersion"] = metadata.engineVersion;
    object["reportingNotes"] = stringsToJSON(metadata.reportingNotes);
    return object;
}

nlohmann::ordered_json toJSON(const ReliabilityResult& result) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["constructName"] = result.constructName;
    object["itemNames"] = stringsToJSON(result.itemNames);
    object["casesUsed"] = result.casesUsed;
    // These fields are written only when non-zero or non-empty. The reader defaults them to 0 and
    // empty.
    if (result.infiniteAnswers > 0) object["infiniteAnswers"] = result.infiniteAnswers;
    if (result.notANumberAnswers > 0) object["notANumberAnswers"] = result.notANumberAnswers;
    if (!result.notNumberSentences.empty()) object["notNumberSentences"] = stringsToJSON(result.notNumberSentences);
    object["missingDataRule"] = std::string(rawValue(result.missingDataRule));
    json::putOptionalNumber(object, "alpha", result.alpha);
    json::putOptionalNumber(object, "averageInterItemCorrelation", result.averageInterItemCorrelation);
    json::putOptionalNumber(object, "scaleScoreMean", result.scaleScoreMean);
    json::putOptionalNumber(object, "scaleScoreStandardDeviation", result.scaleScoreStandardDeviation);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& statistic : result.itemStatistics) items.push_back(toJSON(statistic));
    object["itemStatistics"] = std::move(items);
    nlohmann::ordered_json matrix = nlohmann::ordered_json::array();
    for (const auto& row : result.interItemCorrelationMatrix) {
        nlohmann::ordered_json line = nlohmann::ordered_json::array();
        // An empty correlation becomes JSON null, which the reader turns back into an empty value.
        for (const auto& entry : row) line.push_back(entry ? json::numberToJSON<nlohmann::ordered_json>(*entry) : nlohmann::ordered_json());
        matrix.push_back(std::move(line));
    }
    object["interItemCorrelationMatrix"] = std::move(matrix);
    object["warnings"] = stringsToJSON(result.warnings);
    object["interpretation"] = result.interpretation;
    object["recommendedAction"] = result.recommendedAction;
    // Readiness and metadata are written only when present, matching the optional reads.
    if (result.readiness) object["readiness"] = toJSON(*result.readiness);
    if (result.methodMetadata) object["methodMetadata"] = toJSON(*result.methodMetadata);
    return object;
}

ReliabilityItemStatistic readReliabilityItemStatistic(const json::Value& value) {
    value.requireObject();
    ReliabilityItemStatistic statistic;
    statistic.itemName = value.requireString("itemName");
    statistic.mean = value.optionalNumber("mean");
    statistic.standardDeviation = value.optionalNumber("standardDeviation");
    statistic.missingCount = value.requireInt("missingCount");
    statistic.correctedItemTotalCorrelation = value.optionalNumber("correctedItemTotalCorrelation");
    statistic.alphaIfDeleted = value.optionalNumber("alphaIfDeleted");
    return statistic;
}

ReliabilityMethodMetadata readReliabilityMethodMetadata(const json::Value& value) {
    value.requireObject();
    ReliabilityMethodMetadata metadata;
    metadata.analysisType = value.requireString("analysisType");
    metadata.formula = value.requireString("formula");
    metadata.missingDataRule = value.requireEnum<ReliabilityMissingDataRule>("missingDataRule");
    metadata.scaleScoreMethod = value.requireEnum<ScaleScoreMethod>("scaleScoreMethod");
    metadata.minimumItemCompletion = value.requireNumber("minimumItemCompletion");
    metadata.inputRows = value.requireInt("inputRows");
    metadata.casesUsed = value.requireInt("casesUsed");
    metadata.itemCount = value.requireInt("itemCount");
    metadata.engineVersion = value.requireString("engineVersion");
    metadata.reportingNotes = value.requireStrings("reportingNotes");
    return metadata;
}

ReliabilityResult readReliabilityResult(const json::Value& value) {
    value.requireObject();
    ReliabilityResult result;
    result.constructName = value.requireString("constructName");
    result.itemNames = value.requireStrings("itemNames");
    result.casesUsed = value.requireInt("casesUsed");
    // An absent count reads as 0, matching toJSON, which omits zero counts.
    result.infiniteAnswers = value.optionalInt("infiniteAnswers").value_or(0);
    result.notANumberAnswers = value.optionalInt("notANumberAnswers").value_or(0);
    if (const auto sentences = value.optionalArray("notNumberSentences")) result.notNumberSentences = sentences->asStrings();
    result.missingDataRule = value.requireEnum<ReliabilityMissingDataRule>("missingDataRule");
    result.alpha = value.optionalNumber("alpha");
    result.averageInterItemCorrelation = value.optionalNumber("averageInterItemCorrelation");
    result.scaleScoreMean = value.optionalNumber("scaleScoreMean");
    result.scaleScoreStandardDeviation = value.optionalNumber("scaleScoreStandardDeviation");
    for (const json::Value& item : value.requireArray("itemStatistics").elements())
        result.itemStatistics.push_back(readReliabilityItemStatistic(item));
    for (const json::Value& line : value.requireArray("interItemCorrelationMatrix").elements()) {
        line.requireArray();
        std::vector<std::optional<double>> row;
        for (const json::Value& entry : line.elements())
            row.push_back(entry.json().is_null() ? std::nullopt : std::optional<double>(entry.asNumber()));
        result.interItemCorrelationMatrix.push_back(std::move(row));
    }
    result.warnings = value.requireStrings("warnings");
    result.interpretation = value.requireString("interpretation");
    result.recommendedAction = value.requireString("recommendedAction");
    if (auto readiness = value.optionalObject("readiness")) result.readiness = readAnalysisReadiness(*readiness);
    if (auto metadata = value.optionalObject("methodMetadata"))
        result.methodMetadata = readReliabilityMethodMetadata(*metadata);
    return result;
}

} // namespace vantrel

// MARK: - Hashing

std::size_t std::hash<vantrel::ReliabilityMissingDataRule>::operator()(
    vantrel::ReliabilityMissingDataRule rule) const noexcept {
    // Hashes the rule's raw string value, so equal rules hash equally.
    return std::hash<std::string_view>{}(vantrel::rawValue(rule));
}

std::size_t std::hash<vantrel::ScaleScoreMethod>::operator()(vantrel::ScaleScoreMethod method) const noexcept {
    return std::hash<std::string_view>{}(vantrel::rawValue(method));
}

std::size_t std::hash<vantrel::ReliabilityMethodMetadata>::operator()(
    const vantrel::ReliabilityMethodMetadata& m) const noexcept {
    // Fields are combined in declaration order, and reporting notes in list order, so the same
    // notes in another order give a different hash.
    std::size_t seed = 0;
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.analysisType));
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.formula));
    vantrel::hashCombine(seed, std::hash<vantrel::ReliabilityMissingDataRule>{}(m.missingDataRule));
    vantrel::hashCombine(seed, std::hash<vantrel::ScaleScoreMethod>{}(m.scaleScoreMethod));
    vantrel::hashCombine(seed, std::hash<double>{}(m.minimumItemCompletion));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(m.inputRows));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(m.casesUsed));
    vantrel::hashCombine(seed, std::hash<std::int64_t>{}(m.itemCount));
    vantrel::hashCombine(seed, std::hash<std::string>{}(m.engineVersion));
    for (const auto& note : m.reportingNotes) vantrel::hashCombine(seed, std::hash<std::string>{}(note));
    return seed;
}
