/*
 * Computes the Rao-Scott first-order corrected chi-square for a two-way table of weighted survey
 * data. raoScottChiSquare keeps the rows whose two labels are present and whose design row is
 * usable, then codes the labels into dense category indices with orderedUnique and forms the
 * weighted cell proportions p. proportionCovariance builds their design covariance V from per-PSU
 * cell sums within strata, and V0 is the multinomial covariance under simple random sampling. Both
 * are projected through the scaled interaction contrasts of kroneckerContrast by sandwichContrast,
 * and trace(B⁻¹A)/d is the mean design effect that divides the Pearson statistic.
 */
#include "VantrelCore/survey/SurveyCategorical.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/survey/DesignLayout.hpp"
#include "VantrelCore/survey/SurveySample.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace vantrel::SurveyCategorical {

namespace {

struct Categories {
    std::vector<std::string> labels;
    // Indexed by position in the rows list, not by original row number, so entry i pairs with the
    // i-th kept row.
    std::vector<std::size_t> indexOfRow; // per kept row
};

// Distinct strings in first-seen order, compared exactly.
Categories orderedUnique(std::span<const std::string> values, std::span<const std::size_t> rows) {
    Categories categories;
    // Keys view the caller's strings, which outlive this map, so no label is copied until it is
    // first seen.
    std::unordered_map<std::string_view, std::size_t> seen;
    categories.indexOfRow.reserve(rows.size());
    for (const std::size_t row : rows) {
        // A new string gets the next index and an existing one keeps its index; e.g. a, b, a gives
        // labels {a, b} and indexOfRow {0, 1, 0}.
        const auto [it, inserted] = seen.try_emplace(values[row], categories.labels.size());
        if (inserted) categories.labels.push_back(values[row]);
        categories.indexOfRow.push_back(it->second);
    }
    return categories;
}

// One row of the contrast matrix: its four non-zero entries.
using ContrastRow = std::array<std::pair<std::size_t, double>, 4>;

// The interaction contrasts of an R x C table, a(k) b(l) with a = e_i -
// e_{R-1} and b = e_j - e_{C-1}, row i (C - 1) + j, each column l then
// scaled by 1 / p_l (0 for an empty cell): the independence contrasts of the
// log-linear model. Unscaled they would test additivity of the raw
// proportions, whose mean design effect is not the Rao-Scott correction.
std::vector<ContrastRow> kroneckerContrast(std::size_t R, std::size_t C, std::span<const double> proportions) {
    std::vector<ContrastRow> D;
    D.reserve((R - 1) * (C - 1));
    // An empty cell gets coefficient 0 rather than a division by zero, and sandwichContrast then
    // skips that entry.
    const auto scaled = [&](std::size_t cell, double sign) {
        const double p = proportions[cell];
        return std::pair<std::size_t, double>(cell, p > 0 ? sign / p : 0.0);
    };
    // Each row touches the four corners of a 2 x 2 subtable; e.g. R = 2, C = 3, i = 0, j = 0
    // touches cells 0, 2, 3 and 5.
    for (std::size_t i = 0; i + 1 < R; ++i)
        for (std::size_t j = 0; j + 1 < C; ++j)
            D.push_back({scaled(i * C + j, 1), scaled(i * C + C - 1, -1), scaled((R - 1) * C + j, -1),
                         scaled((R - 1) * C + C - 1, 1)});
    return D;
}

// D M D^T (d x d) for the RC x RC matrix M.
std::vector<double> sandwichContrast(const std::vector<ContrastRow> &D, std::span<const double> M, std::size_t cells) {
    // The first pass forms DM = D M row by row; because each contrast row has at most four
    // non-zero entries, this costs d x cells x 4 multiplications instead of a dense product.
    const std::size_t d = D.size();
    std::vector<double> DM(d * cells, 0.0);
    for (std::size_t r = 0; r < d; ++r)
        for (const auto &[column, value] : D[r]) {
            if (value == 0) continue;
            const double *source = M.data() + column * cells;
            double *target = DM.data() + r * cells;
            for (std::size_t l = 0; l < cells; ++l) target[l] += value * source[l];
        }
    // The second pass gives (D M Dᵀ)[r][c] by summing DM[r][column] x value over the entries of
    // D[c]; zero entries add nothing.
    std::vector<double> result(d * d, 0.0);
    for (std::size_t r = 0; r < d; ++r)
        for (std::size_t c = 0; c < d; ++c) {
            double sum = 0;
            for (const auto &[column, value] : D[c]) sum += DM[r * cells + column] * value;
            result[r * d + c] = sum;
        }
    return result;
}

// Sparse weight sums of one PSU (or stratum) by cell.
struct CellSums {
    std::vector<std::pair<std::size_t, double>> entries;
    double total = 0;
};

// The design covariance of the cell proportions: the score covariance of
// z_i = (w_i / W)(e_{c_i} - p), built from each PSU's cell sums a_c (at most
// one entry per occupied cell) instead of an n x RC score matrix. With s_c
// the PSU's weight, its total is (a_c - s_c p) / W, and each stratum's
// centred sum of squares splits into sparse outer products plus terms in p.
std::vector<double> proportionCovariance(const SurveyDesign &design, std::span<const std::size_t> cellOfRow,
                                         std::span<const double> p, double W) {
    const std::size_t cells = p.size();
    const survey::DesignLayout layout = survey::DesignLayout::of(design);
    // psu x cells + cell is unique per pair because cell < cells.
    std::unordered_map<std::uint64_t, std::size_t> slot; // psu x cells + cell -> entry position
    std::vector<CellSums> psus(static_cast<std::size_t>(layout.psuCount()));
    for (std::size_t i = 0; i < cellOfRow.size(); ++i) {
        const auto psu = static_cast<std::size_t>(layout.psuOf[i]);
        const double w = design.weights[i];
        CellSums &sums = psus[psu];
        const auto key = static_cast<std::uint64_t>(psu) * cells + cellOfRow[i];
        const auto [it, inserted] = slot.try_emplace(key, sums.entries.size());
        if (inserted) sums.entries.emplace_back(cellOfRow[i], 0.0);
        // entries hold a_c, the PSU's weight in cell c, and total holds s, its whole weight.
        sums.entries[it->second].second += w;
        sums.total += w;
    }
    // The slots are needed only while the sums are being filled.
    slot.clear();

    std::vector<double> V(cells * cells, 0.0);
    std::vector<double> G(cells, 0.0); // coefficient vector of the p-cross terms
    double pp = 0;                     // coefficient of p p^T
    std::vector<double> stratumSum(cells, 0.0);
    std::vector<std::size_t> occupied;
    // Adds factor x a aᵀ over the sparse entries only.
    const auto addOuter = [&](const std::vector<std::pair<std::size_t, double>> &a, double factor) {
        for (const auto &[l, al] : a)
            for (const auto &[m, am] : a) V[l * cells + m] += factor * al * am;
    };
    // For stratum h, nh/(nh-1) x the centred sum of t_j t_jᵀ expands to Σ a aᵀ - A Aᵀ/nh, minus
    // the cross terms G pᵀ + p Gᵀ, plus p pᵀ (Q - S²/nh), where A and S are the stratum sums of a
    // and s. f carries nh/(nh-1)/W².
    for (const std::vector<std::int64_t> &members : layout.stratumPSUs) {
        const std::size_t nh = members.size();
        // A stratum with a single PSU gives no variance term, and the skip also keeps nh - 1 from
        // being zero.
        if (nh <= 1) continue;
        const double f = static_cast<double>(nh) / static_cast<double>(nh - 1) / (W * W);
        double S = 0, Q = 0;
        occupied.clear();
        for (const std::int64_t psu : members) {
            const CellSums &sums = psus[static_cast<std::size_t>(psu)];
            addOuter(sums.entries, f);
            for (const auto &[l, al] : sums.entries) {
                G[l] += f * sums.total * al;
                // A zero running sum marks a cell not yet listed in this stratum; the reset at the
                // end of each stratum keeps the marker valid for the next.
                if (stratumSum[l] == 0) occupied.push_back(l);
                stratumSum[l] += al;
            }
            S += sums.total;
            Q += sums.total * sums.total;
        }
        std::vector<std::pair<std::size_t, double>> A;
        A.reserve(occupied.size());
        for (const std::size_t l : occupied) A.emplace_back(l, stratumSum[l]);
        // Subtracting A Aᵀ/nh centres the PSU outer products about the stratum mean.
        addOuter(A, -f / static_cast<double>(nh));
        for (const auto &[l, al] : A) {
            G[l] -= f * S * al / static_cast<double>(nh);
            stratumSum[l] = 0;
        }
        // Adds the stratum's centred sum of squared PSU totals, the coefficient of p pᵀ.
        pp += f * (Q - S * S / static_cast<double>(nh));
    }
    // G and pp accumulate over every stratum, so the dense p terms are added in one pass here.
    for (std::size_t l = 0; l < cells; ++l)
        for (std::size_t m = 0; m < cells; ++m) V[l * cells + m] += -p[l] * G[m] - G[l] * p[m] + pp * p[l] * p[m];
    return V;
}

// A label that MissingValue treats as missing drops the row.
bool labelPresent(std::string_view label) { return !MissingValue::isMissing(label); }

} // namespace

std::optional<RaoScottResult> raoScottChiSquare(std::span<const std::string> rows, std::span<const std::string> columns,
                                                std::span<const std::optional<double>> weights,
                                                const std::optional<std::vector<std::string>> &strata,
                                                const std::optional<std::vector<std::string>> &clusters) {
    const std::size_t total = rows.size();
    survey::DesignColumns designColumns{weights, strata, clusters};
    if (columns.size() != total || !designColumns.lengthsMatch(total)) return std::nullopt;

    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < total; ++i)
        if (labelPresent(rows[i]) && labelPresent(columns[i]) && designColumns.rowUsable(i)) kept.push_back(i);
    const std::size_t n = kept.size();
    if (n < 2) return std::nullopt;
    const Categories rowCategories = orderedUnique(rows, kept);
    const Categories columnCategories = orderedUnique(columns, kept);
    const std::size_t R = rowCategories.labels.size();
    const std::size_t C = columnCategories.labels.size();
    // The limit bounds V, which has cells² entries; 1000 cells already means a million doubles.
    if (R < 2 || C < 2 || R * C > static_cast<std::size_t>(kMaximumCells)) return std::nullopt;
    const std::size_t cells = R * C;
    const std::size_t d = (R - 1) * (C - 1);

    const survey::SurveySample sample = survey::SurveySample::keep(std::move(kept), designColumns);
    if (sample.blockingIssue()) return std::nullopt;
    const std::vector<double> &w = sample.design.weights;

    double W = 0;
    for (const double weight : w) W += weight;
    std::vector<std::size_t> cellOfRow(n);
    std::vector<double> p(cells, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Row-major cell index; e.g. row category 1 and column category 2 with C = 3 give cell 5.
        cellOfRow[i] = rowCategories.indexOfRow[i] * C + columnCategories.indexOfRow[i];
        p[cellOfRow[i]] += w[i];
    }
    for (double &value : p) value /= W;

    const std::vector<double> V = proportionCovariance(sample.design, cellOfRow, p, W);

    std::vector<double> rowMargin(R, 0.0), columnMargin(C, 0.0);
    for (std::size_t k = 0; k < R; ++k)
        for (std::size_t l = 0; l < C; ++l) {
            rowMargin[k] += p[k * C + l];
            columnMargin[l] += p[k * C + l];
        }
    // The Pearson statistic is scaled by the unweighted count of kept rows.
    const auto N = static_cast<double>(n);
    double chiSquare = 0;
    double smallestExpected = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < R; ++k)
        for (std::size_t l = 0; l < C; ++l) {
            // Expected proportion under independence; a zero-expected cell is left out of the sum
            // but still sets smallestExpected.
            const double e = rowMargin[k] * columnMargin[l];
            smallestExpected = std::min(smallestExpected, e);
            if (e > 0) chiSquare += (p[k * C + l] - e) * (p[k * C + l] - e) / e;
        }
    chiSquare *= N;

    // (diag(p) - p pᵀ)/N is the covariance a simple random sample of N would give, the reference
    // for the design effects.
    std::vector<double> V0(cells * cells);
    for (std::size_t l = 0; l < cells; ++l)
        for (std::size_t m = 0; m < cells; ++m) V0[l * cells + m] = ((l == m ? p[l] : 0.0) - p[l] * p[m]) / N;

    const std::vector<ContrastRow> D = kroneckerContrast(R, C, p);
    const std::vector<double> A = sandwichContrast(D, V, cells);
    const std::vector<double> B = sandwichContrast(D, V0, cells);
    // A singular B gives no result.
    const auto inverse = LinearAlgebra::invert(B, static_cast<std::int64_t>(d));
    if (!inverse) return std::nullopt;
    double trace = 0;
    // trace(B⁻¹A) summed directly as Σ Binv[r][c] A[c][r], without forming the product.
    for (std::size_t r = 0; r < d; ++r)
        for (std::size_t c = 0; c < d; ++c) trace += (*inverse)[r * d + c] * A[c * d + r];
    // E.g. d = 2 and trace 3 give a mean design effect of 1.5, so a chi-square of 9 becomes 6.
    const double meanDesignEffect = trace / static_cast<double>(d);
    // The negated test also rejects NaN.
    if (!(meanDesignEffect > 0 && std::isfinite(meanDesignEffect))) return std::nullopt;

    RaoScottResult result;
    result.pearsonChiSquare = chiSquare;
    result.correctedChiSquare = chiSquare / meanDesignEffect;
    result.meanDesignEffect = meanDesignEffect;
    result.degreesOfFreedom = static_cast<std::int64_t>(d);
    result.pValue = MathDistributions::chiSquareRightTailPValue(result.correctedChiSquare, static_cast<double>(d));
    result.rowLabels = rowCategories.labels;
    result.columnLabels = columnCategories.labels;
    result.validN = static_cast<std::int64_t>(n);
    result.sumOfWeights = W;
    result.varianceMethod = sample.varianceMethod();

    std::vector<AnalysisReadinessIssue> &issues = result.readiness.issues;
    const std::vector<AnalysisReadinessIssue> leftOut = sample.leftOutNotes();
    // Notes on left-out rows go before the table's own notes.
    issues.insert(issues.begin(), leftOut.begin(), leftOut.end());
    if (!sample.design.hasStructure())
        issues.push_back({AnalysisReadinessStatus::caution,
                          "No strata or clusters were supplied; the correction uses the weighted robust covariance. "
                          "Supply strata and cluster ids for fully design-based variance."});
    // N x smallestExpected is the smallest expected cell count.
    if (N * smallestExpected < 5)
        issues.push_back({AnalysisReadinessStatus::caution,
                          "Some expected cell counts are below 5; interpret the corrected chi-square cautiously."});
    // Any issue at all makes the status caution.
    result.readiness.status = issues.empty() ? AnalysisReadinessStatus::ready : AnalysisReadinessStatus::caution;
    result.readiness.minimumRequired = "at least a 2×2 table with positive weights; ideally expected cell counts of 5+";
    result.readiness.totalRows = static_cast<std::int64_t>(total);
    result.readiness.validCases = result.validN;
    result.readiness.usableGroups = sample.usableGroups();
    return result;
}

} // namespace vantrel::SurveyCategorical
