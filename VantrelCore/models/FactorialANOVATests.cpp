/*
 * Fits a factorial analysis of variance with every interaction and reports Type III sums of
 * squares. run codes the factors over the rows whose outcome is usable and groups the cases into
 * cells. It blocks or rejects designs with empty or thin cells, and builds one sum-to-zero coded
 * design row per cell. Because the model is saturated, the error comes from the cells themselves.
 * Each term's sum of squares is the extra error when its columns are dropped, found by a QR fit to
 * count-weighted cell means.
 */
#include "VantrelCore/models/FactorialANOVATests.hpp"

#include "VantrelCore/models/CategoryColumns.hpp"
#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vantrel::FactorialANOVATests {
namespace {

// NaN marks a mean square error, F or p value that cannot be computed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kMinimumRequired =
    "two or more factors with 2+ levels each, a numeric outcome, every cell filled, and more cases than model terms";

// One model term, either the effect of one factor or an interaction, together with its block of
// design columns.
struct Term {
    std::vector<std::size_t> factors; // ascending
    std::string name;
    // df is the product of (levels - 1) over the term's factors; it is also the width of the
    // term's column block.
    std::int64_t df = 1;
    // Column 0 is the intercept, so the first term starts at column 1.
    std::int64_t firstColumn = 0;
};

// Every non-empty subset of the factors: fewer factors first, then by the
// lexicographic order of the factor lists (A, B, C, A x B, A x C, B x C, ...).
std::vector<Term> termsOf(std::span<const std::string> names, std::span<const std::int64_t> levels) {
    // With k factors, the masks 1 to 2^k - 1 list every non-empty subset. Since every factor has
    // at least two levels, 2^k never exceeds the cell count that run bounds before calling this.
    const std::size_t k = names.size();
    std::vector<Term> terms;
    for (std::uint64_t mask = 1; mask < (std::uint64_t{1} << k); ++mask) {
        Term term;
        for (std::size_t f = 0; f < k; ++f)
            if (mask & (std::uint64_t{1} << f)) term.factors.push_back(f);
        terms.push_back(std::move(term));
    }
    // stable_sort orders the terms by size first, then by their factor lists compared
    // lexicographically.
    std::stable_sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) {
        if (a.factors.size() != b.factors.size()) return a.factors.size() < b.factors.size();
        return a.factors < b.factors;
    });
    // Blocks are laid end to end after the intercept. With A of 3 levels and B of 2, A takes
    // columns 1-2, B column 3 and A x B columns 4-5: six columns in all, one per cell.
    std::int64_t column = 1;
    for (Term& term : terms) {
        for (const std::size_t f : term.factors) {
            if (!term.name.empty()) term.name += " x ";
            term.name += names[f];
            term.df *= levels[f] - 1;
        }
        term.firstColumn = column;
        column += term.df;
    }
    return terms;
}

// Sum-to-zero codes of one level: L - 1 entries, 1 at the level's own position,
// all -1 for the last level.
std::vector<double> effectCode(std::int64_t levels, std::int64_t level) {
    // For 3 levels, level 0 gives (1, 0), level 1 gives (0, 1) and level 2 gives (-1, -1), so each
    // column sums to zero over the levels.
    std::vector<double> code(static_cast<std::size_t>(levels - 1), 0.0);
    if (level == levels - 1)
        std::fill(code.begin(), code.end(), -1.0);
    else
        code[static_cast<std::size_t>(level)] = 1.0;
    return code;
}

// The design row of a cell: the intercept, then each term's products of its
// factors' codes (earlier factors outer, later inner).
std::vector<double> designRow(std::span<const std::int64_t> cellLevels, std::span<const std::int64_t> levels,
                              std::span<const Term> terms, std::int64_t columns) {
    std::vector<double> row(static_cast<std::size_t>(columns));
    row[0] = 1.0;
    for (const Term& term : terms) {
        // product grows as the Kronecker product of the factors' codes and ends with length
        // term.df. For example, A at level 2 of 3 and B at level 0 of 2 give (-1, -1) times (1),
        // which is (-1, -1) in the A x B block.
        std::vector<double> product{1.0};
        for (const std::size_t f : term.factors) {
            const std::vector<double> code = effectCode(levels[f], cellLevels[f]);
            std::vector<double> next;
            next.reserve(product.size() * code.size());
            for (const double p : product)
                for (const double c : code) next.push_back(p * c);
            product = std::move(next);
        }
        std::copy(product.begin(), product.end(), row.begin() + term.firstColumn);
    }
    return row;
}

// Returns a result with no effects, a NaN mean square error and a single blocked issue, so the
// caller still sees the case counts and the reason.
FactorialANOVAResult blocked(std::span<const std::string> factorNames, std::int64_t n, std::int64_t length,
                             std::int64_t observedCells, bool isBalanced, std::string message) {
    FactorialANOVAResult result;
    result.factorNames.assign(factorNames.begin(), factorNames.end());
    result.n = n;
    result.meanSquareError = kNaN;
    result.isBalanced = isBalanced;
    result.readiness.minimumRequired = kMinimumRequired;
    result.readiness.totalRows = length;
    result.readiness.validCases = n;
    result.readiness.usableGroups = observedCells;
    result.readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(message)}};
    result.readiness.status = AnalysisReadinessStatus::blocked;
    return result;
}

template <typename Value>
std::optional<FactorialANOVAResult> run(std::span<const Value> outcome,
                                        std::span<const std::vector<std::string>> factors,
                                        std::span<const std::string> factorNames) {
    const std::size_t k = factors.size();
    const std::size_t length = outcome.size();
    // Fewer than two factors, or a name count that differs from the factor count, gives no result.
    // A factor column of another length also gives none, below.
    if (k < 2 || factorNames.size() != k) return std::nullopt;
    std::vector<std::span<const std::string>> columns;
    for (const std::vector<std::string>& factor : factors) {
        if (factor.size() != length) return std::nullopt;
        columns.emplace_back(factor);
    }
    std::vector<char> usable(length);
    // Only rows with a usable outcome are offered to CategoryColumns::code. The cases it returns
    // are numbered 0 to n - 1, and coded.rows maps each one back to its input row when y is read.
    for (std::size_t row = 0; row < length; ++row) usable[row] = CompleteCases::usable(outcome[row]) ? 1 : 0;
    const CategoryColumns::Coded coded = CategoryColumns::code(columns, length, usable);
    const auto n = static_cast<std::int64_t>(coded.count());
    if (n == 0) return std::nullopt;

    // Level counts and their product, with overflow checks: a product that
    // does not fit gives no result.
    std::vector<std::int64_t> levels(k);
    std::int64_t expected = 1;
    for (std::size_t f = 0; f < k; ++f) {
        levels[f] = static_cast<std::int64_t>(coded.labels[f].size());
        // A factor observed at a single level has nothing to contrast, so it gives no result.
        if (levels[f] < 2) return std::nullopt;
        // expected is the number of level combinations. __builtin_mul_overflow returns true when
        // the product does not fit in int64, and then there is no result.
        if (__builtin_mul_overflow(expected, levels[f], &expected)) return std::nullopt;
    }

    // Cells: the mixed-radix number of each row's levels, numbered by first appearance.
    std::unordered_map<std::int64_t, std::int32_t> cellIndex;
    std::vector<std::int64_t> cellKeys;
    std::vector<std::int32_t> cellOfRow(static_cast<std::size_t>(n));
    std::vector<std::int64_t> cellCounts;
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t key = 0;
        // This is a mixed-radix key with the first factor most significant. With levels (3, 2) and
        // codes (2, 1), the key is 2 x 2 + 1 = 5. Keys lie in 0 to expected - 1, so they fit.
        for (std::size_t f = 0; f < k; ++f) key = key * levels[f] + coded.codes[f][i];
        // try_emplace inserts only an unseen key and gives it the next cell number; a repeated key
        // returns its existing number.
        const auto [slot, isNew] = cellIndex.try_emplace(key, static_cast<std::int32_t>(cellKeys.size()));
        if (isNew) {
            cellKeys.push_back(key);
            cellCounts.push_back(0);
        }
        cellOfRow[i] = slot->second;
        ++cellCounts[slot->second];
    }
    const auto observed = static_cast<std::int64_t>(cellKeys.size());
    // cellCounts is non-empty because n > 0.
    const std::int64_t smallest = *std::min_element(cellCounts.begin(), cellCounts.end());
    // Every combination is present exactly when the number of distinct keys equals the product of
    // the level counts.
    const bool allObserved = expected == observed;
    const bool isBalanced =
        allObserved && std::all_of(cellCounts.begin(), cellCounts.end(), [&](std::int64_t c) { return c == smallest; });
    const auto totalRows = static_cast<std::int64_t>(length);
    // With levels 3 and 2, six combinations are expected; observing only five gives a blocked
    // result reporting 1 empty combination.
    if (!allObserved)
        return blocked(factorNames, n, totalRows, observed, false,
                       numtext::integer(expected - observed) +
                           " factor-level combination(s) have no data. A factorial ANOVA with an interaction cannot "
                           "estimate every cell when cells are empty. Drop the interaction, collapse levels, or "
                           "collect data for the empty cells.");
    // Cells of a single case are also blocked, and the balance flag is passed on to the blocked
    // result.
    if (smallest < 2)
        return blocked(factorNames, n, totalRows, observed, isBalanced,
                       "The smallest cell has only " + numtext::integer(smallest) +
                           " case(s). The interaction cannot be estimated with single-observation cells. Collapse "
                           "levels or collect more data.");
    // The saturated model has one column per cell.
    const std::int64_t p = expected;
    // p equals the number of cells, and p >= n would leave no error degrees of freedom. A model
    // beyond the column or cell caps gives no result either.
    if (p > kMaximumModelColumns || expected > kMaximumCells || p >= n) return std::nullopt;

    const std::vector<Term> terms = termsOf(factorNames, levels);

    // Every row of a cell has the same design row, so every fit is a fit to
    // the cell means weighted by the cell counts: rows sqrt(n_c) x_c against
    // sqrt(n_c) mean_c.
    std::vector<double> cellDesign(static_cast<std::size_t>(observed * p));
    std::vector<std::int64_t> cellLevels(k);
    for (std::int64_t c = 0; c < observed; ++c) {
        std::int64_t key = cellKeys[c];
        // Decodes the key in reverse, with the last factor least significant. Key 5 with levels
        // (3, 2) gives 5 % 2 = 1, then 2 % 3 = 2, so the codes are (2, 1).
        for (std::size_t f = k; f-- > 0;) {
            cellLevels[f] = key % levels[f];
            key /= levels[f];
        }
        const std::vector<double> row = designRow(cellLevels, levels, terms, p);
        for (std::int64_t j = 0; j < p; ++j) cellDesign[c * p + j] = row[j];
    }
    std::vector<double> y(static_cast<std::size_t>(n));
    std::vector<std::vector<double>> cellValues(static_cast<std::size_t>(observed));
    for (std::int64_t c = 0; c < observed; ++c) cellValues[c].reserve(static_cast<std::size_t>(cellCounts[c]));
    for (std::int64_t i = 0; i < n; ++i) {
        // y follows the coded case order, and each value is also added to its cell's list.
        y[i] = CompleteCases::valueOf(outcome[coded.rows[i]]);
        cellValues[cellOfRow[i]].push_back(y[i]);
    }

    // The full model has a column per cell, so its fitted values are the cell
    // means and its error sum of squares the cells' own (exactly 0 when every
    // cell is constant). Sums of squares are taken about each cell's pivot and
    // the cell means read against the first row's value, so an outcome far
    // from zero (1e13 + y) keeps the digits of y.
    const double reference = y.front();
    std::vector<double> cellMeans(static_cast<std::size_t>(observed)); // less the reference
    std::vector<double> roots(static_cast<std::size_t>(observed));
    std::vector<double> weightedMeans(static_cast<std::size_t>(observed));
    double sseFull = 0;
    for (std::int64_t c = 0; c < observed; ++c) {
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(cellValues[c]);
        // meanFrom(reference) gives the cell mean less reference, and the cell's sumOfSquares adds
        // straight into the full model's error.
        cellMeans[c] = moments.meanFrom(reference);
        sseFull += moments.sumOfSquares;
        // Scaling a cell's row and its mean by sqrt(n_c) makes an ordinary least-squares fit
        // weight that cell by n_c; for example, a cell of 9 cases gets root 3.
        roots[c] = std::sqrt(static_cast<double>(cellCounts[c]));
        weightedMeans[c] = roots[c] * cellMeans[c];
    }
    // The grouped values are no longer needed, and assigning an empty vector releases them before
    // the term fits.
    cellValues = {};
    const std::int64_t dfError = n - p;
    // dfError = n - p is positive because p >= n was rejected above.
    const double mse = sseFull / static_cast<double>(dfError);
    // sst comes from the moments of all n kept outcomes together and fills the Total row.
    const double sst = DescriptiveStatistics::moments(y).sumOfSquares;

    FactorialANOVAResult result;
    result.factorNames.assign(factorNames.begin(), factorNames.end());
    for (const Term& term : terms) {
        // The reduced model keeps every column but the term's, fitted by QR to
        // the weighted cell means. Its error sum of squares exceeds the full
        // model's by sum n_c (fitted_c - mean_c)^2, taken directly rather than
        // as a difference of two large sums.
        std::vector<std::int64_t> keep;
        // The intercept, column 0, is always kept, since every term's block starts at column 1 or
        // later.
        for (std::int64_t j = 0; j < p; ++j)
            if (j < term.firstColumn || j >= term.firstColumn + term.df) keep.push_back(j);
        const auto q = static_cast<std::int64_t>(keep.size());
        std::vector<double> reduced(static_cast<std::size_t>(observed * q));
        for (std::int64_t c = 0; c < observed; ++c)
            for (std::int64_t a = 0; a < q; ++a) reduced[c * q + a] = roots[c] * cellDesign[c * p + keep[a]];
        // reduced has one row per cell and q = p - df columns. If the decomposition or the
        // triangular solve fails, the whole analysis gives no result.
        const auto qr = LinearAlgebra::qrDecompose(reduced, observed, q);
        if (!qr) return std::nullopt;
        const auto b = LinearAlgebra::solveUpperTriangular(qr->r, q, qr->qtb(weightedMeans));
        if (!b) return std::nullopt;
        double ss = 0;
        for (std::int64_t c = 0; c < observed; ++c) {
            double fitted = 0;
            // The fitted value uses the unweighted design row so that it compares with the
            // unweighted cell mean; the count n_c then weights the squared gap.
            for (std::int64_t a = 0; a < q; ++a) fitted += cellDesign[c * p + keep[a]] * (*b)[a];
            const double gap = fitted - cellMeans[c];
            ss += static_cast<double>(cellCounts[c]) * gap * gap;
        }
        const double ms = ss / static_cast<double>(term.df);
        // When every cell is constant, mse is 0, so F and p are NaN rather than infinite.
        const double f = mse > 0 ? ms / mse : kNaN;
        const double pValue = std::isnan(f) ? kNaN
                                            : MathDistributions::fRightTailPValue(f, static_cast<double>(term.df),
                                                                                  static_cast<double>(dfError));
        // This is partial eta squared, SS / (SS + SS error), and it is 0 when both are 0.
        const double etaDenominator = ss + sseFull;
        result.effects.push_back(
            {term.name, ss, term.df, ms, f, pValue, etaDenominator > 0 ? ss / etaDenominator : 0.0});
    }
    // The Error and Total rows carry no F, p or eta, and Total has no mean square. In an
    // unbalanced design the Type III term rows need not add up to Total.
    result.effects.push_back({"Error", sseFull, dfError, mse, std::nullopt, std::nullopt, std::nullopt});
    result.effects.push_back({"Total", sst, n - 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    result.n = n;
    result.meanSquareError = mse;
    result.dfError = dfError;
    result.isBalanced = isBalanced;

    using enum AnalysisReadinessStatus;
    std::vector<AnalysisReadinessIssue>& issues = result.readiness.issues;
    // The cautions are raised for a smallest cell of 2 to 4 cases, an unbalanced design, and 19 or
    // fewer error degrees of freedom.
    if (smallest <= 4)
        issues.push_back({caution, "The smallest cell has only " + numtext::integer(smallest) +
                                       " cases. Cell means and the interaction test are unstable with thin cells; "
                                       "treat this as exploratory."});
    if (!isBalanced)
        issues.push_back({caution, "The design is unbalanced (cells differ in size). This report uses Type III sums "
                                   "of squares, which is the appropriate choice for unbalanced data; each effect is "
                                   "tested with every other term already in the model."});
    if (dfError <= 19)
        issues.push_back({caution, "Error degrees of freedom are low (" + numtext::integer(dfError) +
                                       "); F tests and p values are imprecise on a small sample."});
    // infinite counts every input outcome, kept or not, that CompleteCases::infinite flags. It
    // goes with the dropped count totalRows - n and the dropped-row message to
    // addDroppedRowIssues.
    const std::int64_t infinite =
        std::count_if(outcome.begin(), outcome.end(), [](const auto& v) { return CompleteCases::infinite(v); });
    CompleteCases::addDroppedRowIssues(issues, totalRows - n, infinite, [](std::int64_t dropped) {
        return numtext::integer(dropped) +
               " row(s) were dropped by listwise deletion because the outcome or a factor was missing.";
    });
    result.readiness.minimumRequired = kMinimumRequired;
    result.readiness.totalRows = totalRows;
    result.readiness.validCases = n;
    result.readiness.usableGroups = observed;
    // The status is derived only after every issue has been added.
    result.readiness.status = AnalysisReadiness::overallStatus(issues);
    return result;
}

// Copies the two spans into vectors because run takes a span of string vectors; the names go into
// a two-element array in the same order.
template <typename Value>
std::optional<FactorialANOVAResult> runTwoWay(std::span<const Value> outcome, std::span<const std::string> factorA,
                                              std::span<const std::string> factorB, const std::string& factorAName,
                                              const std::string& factorBName) {
    const std::vector<std::vector<std::string>> factors{{factorA.begin(), factorA.end()},
                                                        {factorB.begin(), factorB.end()}};
    const std::string names[] = {factorAName, factorBName};
    return run(outcome, std::span<const std::vector<std::string>>(factors), names);
}

} // namespace

// Forwards an outcome whose missing entries are empty optionals; CompleteCases decides which rows
// are usable.
std::optional<FactorialANOVAResult> nWay(std::span<const std::optional<double>> outcome,
                                         std::span<const std::vector<std::string>> factors,
                                         std::span<const std::string> factorNames) {
    return run(outcome, factors, factorNames);
}

// Forwards a plain numeric outcome; CompleteCases decides which values are usable.
std::optional<FactorialANOVAResult> nWay(std::span<const double> outcome,
                                         std::span<const std::vector<std::string>> factors,
                                         std::span<const std::string> factorNames) {
    return run(outcome, factors, factorNames);
}

// The two-factor form for an optional outcome, passed through runTwoWay.
std::optional<FactorialANOVAResult> twoWay(std::span<const std::optional<double>> outcome,
                                           std::span<const std::string> factorA, std::span<const std::string> factorB,
                                           const std::string& factorAName, const std::string& factorBName) {
    return runTwoWay(outcome, factorA, factorB, factorAName, factorBName);
}

// The two-factor form for a plain numeric outcome.
std::optional<FactorialANOVAResult> twoWay(std::span<const double> outcome, std::span<const std::string> factorA,
                                           std::span<const std::string> factorB, const std::string& factorAName,
                                           const std::string& factorBName) {
    return runTwoWay(outcome, factorA, factorB, factorAName, factorBName);
}

} // namespace vantrel::FactorialANOVATests
