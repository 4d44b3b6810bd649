/*
 * Provides the pieces of a maximum-likelihood structural equation fit. sampleCovariance forms the
 * covariance of the observed variables' complete rows, and initialParameters and parameterScales
 * give starting values and per-parameter scale factors. ImpliedCovarianceEvaluator, built once
 * from the model by of, turns a parameter vector into the implied covariance Sigma = T P T', with
 * T = (I - A)^-1 and P the variances and covariances. Each evaluate call overwrites its member
 * buffers. MLDiscrepancy holds an evaluator plus the Cholesky factor and log determinant of S,
 * both computed once, and scores each theta against them. standardErrorsExpected inverts the
 * expected information built from numerical derivatives of Sigma.
 */
#include "VantrelCore/multivariate/SEMEstimation.hpp"

#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace vantrel::StructuralEquationModel {
namespace {

// Machine epsilon sets the rounding threshold in the positive-definiteness test below.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Lower Cholesky factor in place (the upper triangle is zeroed); false when
// the matrix is not positive definite.
bool choleskyInPlace(std::vector<double>& a, std::size_t n) {
    // Row by row, c starts at a_ij and loses the products of the already-finished parts of rows i
    // and j. The negated test on the diagonal also fails on NaN. The upper triangle is cleared so
    // that later code can read the buffer as a full lower-triangular matrix.
    for (std::size_t i = 0; i < n; ++i) {
        double* rowI = a.data() + i * n;
        for (std::size_t j = 0; j <= i; ++j) {
            const double* rowJ = a.data() + j * n;
            double c = rowI[j];
            for (std::size_t k = 0; k < j; ++k) c -= rowI[k] * rowJ[k];
            if (j == i) {
                if (!(c > 0)) return false;
                rowI[i] = std::sqrt(c);
            } else {
                rowI[j] = c / rowJ[j];
            }
        }
        for (std::size_t j = i + 1; j < n; ++j) rowI[j] = 0;
    }
    return true;
}

// Whether a lower Cholesky factor shows its matrix numerically positive
// definite: no variable's variance left over after the earlier ones is within
// rounding of 0 relative to its own variance (`diagonal`, the matrix's
// diagonal), a test that does not depend on the scales of the variables.
bool pivotsAboveRounding(std::span<const double> factor, std::span<const double> diagonal, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double pivot = factor[i * n + i];
        // pivot^2 is variable i's variance left after the earlier variables; with n = 3 and a_ii =
        // 100 the bar is 3 * 2.22e-16 * 100, about 6.7e-14, so a pivot of 1e-7 (square 1e-14) is
        // rejected.
        if (!(pivot * pivot > static_cast<double>(n) * kEpsilon * diagonal[i])) return false;
    }
    return true;
}

// The lower factor of a symmetric matrix that is numerically positive definite.
std::optional<std::vector<double>> choleskyFactor(std::span<const double> a, std::size_t n) {
    if (a.size() != n * n) return std::nullopt;
    // The decomposition overwrites its input, so it runs on a copy while a keeps the original
    // diagonal for the rounding test.
    std::vector<double> factor(a.begin(), a.end());
    if (!choleskyInPlace(factor, n)) return std::nullopt;
    std::vector<double> diagonal(n);
    for (std::size_t i = 0; i < n; ++i) diagonal[i] = a[i * n + i];
    if (!pivotsAboveRounding(factor, diagonal, n)) return std::nullopt;
    return factor;
}

double logDeterminantOfFactor(const std::vector<double>& factor, std::size_t n) {
    double sum = 0;
    // det = product of L_ii^2, so log det = 2 * sum of log L_ii; the rounding test has already
    // ensured that every pivot is positive.
    for (std::size_t i = 0; i < n; ++i) sum += std::log(factor[i * n + i]);
    return 2 * sum;
}

// Column lookup under canonical equivalence; the first of equal names wins.
std::unordered_map<std::string, std::size_t> columnIndex(std::span<const std::string> names) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Names longer than the int32 maximum are keyed as they stand without normalization;
        // try_emplace keeps the first index of any repeated key.
        const bool longName = name.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        index.try_emplace(longName ? name : text::nfc(name), i);
    }
    return index;
}

// The inverse of a symmetric matrix through its diagonal scaling
// D A D (D = diag(1/sqrt(a_ii)), a correlation-like matrix): the same inverse,
// but the inversion's singularity test no longer depends on the units of the
// variables or parameters behind A.
std::optional<std::vector<double>> scaledInverse(std::span<const double> a, std::size_t n) {
    if (a.size() != n * n) return std::nullopt;
    std::vector<double> d(n), scaled(n * n);
    // A non-positive diagonal entry gets d = 1 and leaves its row and column unscaled. For a =
    // [[4, 2], [2, 9]], d = (1/2, 1/3) and the scaled matrix is [[1, 1/3], [1/3, 1]].
    for (std::size_t i = 0; i < n; ++i) d[i] = a[i * n + i] > 0 ? 1 / std::sqrt(a[i * n + i]) : 1.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) scaled[i * n + j] = d[i] * a[i * n + j] * d[j];
    auto inverse = LinearAlgebra::invert(scaled, static_cast<std::int64_t>(n));
    if (!inverse) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) (*inverse)[i * n + j] *= d[i] * d[j];
    return inverse;
}

} // namespace

std::optional<SampleCovariance> sampleCovariance(std::span<const std::string> observed,
                                                 std::span<const Column> columns,
                                                 std::span<const std::string> variableNames) {
    const auto index = columnIndex(variableNames);
    std::vector<const Column*> used;
    for (const std::string& name : observed) {
        // Each observed name is normalized and looked up, and an unknown name or an index beyond
        // the columns gives no result.
        const auto found = index.find(text::nfc(name));
        if (found == index.end() || found->second >= columns.size()) return std::nullopt;
        used.push_back(&columns[found->second]);
    }
    if (columns.empty()) return std::nullopt;
    const std::size_t rows = columns.front().size();
    if (rows == 0) return std::nullopt;
    // Every column must match the first one's length, including columns that no observed name
    // uses.
    for (const auto& column : columns)
        if (column.size() != rows) return std::nullopt;

    const std::size_t p = observed.size();
    std::vector<std::size_t> complete;
    std::int64_t infiniteRows = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        bool present = true, holdsInfinity = false;
        for (const auto* column : used) {
            // A row counts as complete only when every used cell is present and finite. Any ±∞
            // among the used cells is counted separately, even in a row that has a missing cell
            // elsewhere.
            present = present && (*column)[r] && std::isfinite(*(*column)[r]);
            holdsInfinity = holdsInfinity || ((*column)[r] && std::isinf(*(*column)[r]));
        }
        if (present) complete.push_back(r);
        if (holdsInfinity) ++infiniteRows;
    }
    // With fewer than two complete rows, the result carries its counts with an empty covariance
    // instead of returning no result.
    SampleCovariance result{{}, static_cast<std::int64_t>(complete.size()), static_cast<std::int64_t>(rows),
                            infiniteRows};
    if (complete.size() < 2) return result;

    const double count = static_cast<double>(complete.size());
    std::vector<double> centred(complete.size() * p), values(complete.size());
    for (std::size_t j = 0; j < p; ++j) {
        const auto& column = *used[j];
        // The mean about a pivot (Moments): a variable far from zero keeps its digits.
        for (std::size_t i = 0; i < complete.size(); ++i) values[i] = *column[complete[i]];
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(values);
        for (std::size_t i = 0; i < complete.size(); ++i) centred[i * p + j] = moments.deviation(values[i]);
    }
    result.cov.assign(p * p, 0.0);
    for (std::size_t i = 0; i < complete.size(); ++i) {
        const double* row = centred.data() + i * p;
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t l = 0; l <= j; ++l) result.cov[j * p + l] += row[j] * row[l];
    }
    for (std::size_t j = 0; j < p; ++j)
        for (std::size_t l = 0; l <= j; ++l) {
            const double value = result.cov[j * p + l] / (count - 1);
            result.cov[j * p + l] = value;
            result.cov[l * p + j] = value;
        }
    return result;
}

std::optional<double> logDeterminantSPD(std::span<const double> a, std::int64_t n) {
    // A negative order is refused before the size cast; choleskyFactor then requires exactly n * n
    // entries and numerical positive definiteness.
    if (n < 0) return std::nullopt;
    const auto order = static_cast<std::size_t>(n);
    const auto factor = choleskyFactor(a, order);
    if (!factor) return std::nullopt;
    return logDeterminantOfFactor(*factor, order);
}

std::vector<double> initialParameters(const SEMModel& model, std::span<const double> sampleCov) {
    const std::size_t p = model.observed.size();
    double meanVariance = 1;
    // Without a usable p x p covariance, meanVariance stays 1, so the starting values fall back to
    // unit scale.
    if (p > 0 && sampleCov.size() == p * p) {
        meanVariance = 0;
        for (std::size_t i = 0; i < p; ++i) meanVariance += sampleCov[i * p + i];
        meanVariance /= static_cast<double>(p);
    }
    // A negative freeCount gives an empty vector; each free slot writes its start at its own
    // freeIndex.
    std::vector<double> theta(static_cast<std::size_t>(std::max<std::int64_t>(model.freeCount, 0)), 0.0);
    for (const SEMParameterSlot& slot : model.parameters) {
        if (!slot.isFree) continue;
        double start = 0;
        switch (slot.kind) {
        // A mean variance of 4 gives loadings starting at 0.7 * 2 = 1.4.
        case SEMParameterKind::loading: start = 0.7 * std::sqrt(meanVariance); break;
        case SEMParameterKind::regression:
        case SEMParameterKind::latentCovariance:
        case SEMParameterKind::residualCovariance: start = 0; break;
        case SEMParameterKind::residualVariance: {
            const auto v = model.variableIndex(slot.lhs);
            // An observed variable's residual variance starts at half its own sample variance; any
            // other variable, or a missing covariance, uses half the mean variance.
            start = v && *v < p && sampleCov.size() == p * p ? 0.5 * sampleCov[*v * p + *v] : 0.5 * meanVariance;
            break;
        }
        case SEMParameterKind::latentVariance:
        case SEMParameterKind::structuralResidualVariance: start = 0.5 * meanVariance; break;
        }
        theta[static_cast<std::size_t>(slot.freeIndex)] = start;
    }
    return theta;
}

std::vector<double> parameterScales(const SEMModel& model, std::span<const double> sampleCov) {
    const std::size_t p = model.observed.size();
    const std::size_t m = p + model.latent.size();
    auto usable = [](double k) { return std::isfinite(k) && k > 0; };
    std::vector<double> scale(m, 1.0);
    for (std::size_t v = 0; v < p && sampleCov.size() == p * p; ++v)
        if (const double k = std::sqrt(sampleCov[v * p + v]); usable(k)) scale[v] = k;
    // A latent variable takes its marker's scale, the first loading of each;
    // markers that are latent themselves are followed up to m steps.
    std::vector<std::optional<std::pair<std::size_t, double>>> marker(m);
    for (const SEMParameterSlot& slot : model.parameters) {
        if (slot.kind != SEMParameterKind::loading || slot.isFree) continue;
        const auto latent = model.variableIndex(slot.lhs);
        const auto indicator = model.variableIndex(slot.rhs);
        // Only fixed loadings are markers, and each latent variable keeps the first one listed.
        if (latent && indicator && !marker[*latent]) marker[*latent] = std::pair(*indicator, slot.fixedValue);
    }
    for (std::size_t v = p; v < m; ++v) {
        double k = 1;
        std::size_t at = v;
        // The walk divides by each fixed loading's magnitude and multiplies by the observed
        // variable's standard deviation where it ends. A factor F marked by x with 1 and sd(x) = 2
        // gives 2, and G marked by F with 1 also reaches x and gives 2. A zero fixed loading makes
        // k infinite, which fails the usable check and keeps scale 1.
        for (std::size_t step = 0; step < m && marker[at]; ++step) {
            k /= std::abs(marker[at]->second);
            at = marker[at]->first;
            if (at < p) {
                k *= scale[at];
                break;
            }
        }
        if (usable(k)) scale[v] = k;
    }

    std::vector<double> factors(static_cast<std::size_t>(std::max<std::int64_t>(model.freeCount, 0)), 1.0);
    for (const SEMParameterSlot& slot : model.parameters) {
        if (!slot.isFree) continue;
        const auto lhs = model.variableIndex(slot.lhs);
        const auto rhs = model.variableIndex(slot.rhs);
        if (!lhs || !rhs) continue;
        double factor = 1;
        switch (slot.kind) {
        // Each factor is the reciprocal of the parameter's natural unit: a loading runs latent to
        // indicator in units sd(indicator)/sd(latent); a regression of lhs on rhs is in
        // sd(lhs)/sd(rhs); a variance or covariance is in sd * sd, so two standard deviations of 2
        // give 0.25.
        case SEMParameterKind::loading: factor = scale[*lhs] / scale[*rhs]; break;
        case SEMParameterKind::regression: factor = scale[*rhs] / scale[*lhs]; break;
        default: factor = 1 / (scale[*lhs] * scale[*rhs]); break;
        }
        if (usable(factor)) factors[static_cast<std::size_t>(slot.freeIndex)] = factor;
    }
    return factors;
}

std::optional<ImpliedCovarianceEvaluator> ImpliedCovarianceEvaluator::of(const SEMModel& model) {
    ImpliedCovarianceEvaluator evaluator;
    evaluator.p_ = model.observed.size();
    evaluator.m_ = model.observed.size() + model.latent.size();
    const std::size_t m = evaluator.m_;
    std::unordered_map<std::size_t, std::size_t> pathCells, momentCells;
    for (const SEMParameterSlot& slot : model.parameters) {
        const auto lhs = model.variableIndex(slot.lhs);
        const auto rhs = model.variableIndex(slot.rhs);
        if (!lhs || !rhs) return std::nullopt;
        const std::int64_t freeIndex = slot.isFree ? slot.freeIndex : -1;
        if (slot.kind == SEMParameterKind::loading || slot.kind == SEMParameterKind::regression) {
            const bool loading = slot.kind == SEMParameterKind::loading;
            // Paths are stored as (target row, source column): a loading's indicator, the rhs, is
            // the row, and a regression's lhs is the row. A later slot for the same cell replaces
            // the earlier entry in place.
            const Entry entry{loading ? *rhs : *lhs, loading ? *lhs : *rhs, freeIndex, slot.fixedValue};
            const auto [cell, isNew] = pathCells.try_emplace(entry.row * m + entry.col, evaluator.paths_.size());
            if (isNew)
                evaluator.paths_.push_back(entry);
            else
                evaluator.paths_[cell->second] = entry;
        } else {
            // Moments are kept in the lower triangle, so a covariance given as (a, b) or (b, a)
            // lands in the same cell and the later one wins.
            const Entry entry{std::max(*lhs, *rhs), std::min(*lhs, *rhs), freeIndex, slot.fixedValue};
            const auto [cell, isNew] = momentCells.try_emplace(entry.row * m + entry.col, evaluator.moments_.size());
            if (isNew)
                evaluator.moments_.push_back(entry);
            else
                evaluator.moments_[cell->second] = entry;
        }
    }

    // Causal order by repeatedly taking the variables whose predictors are all placed.
    std::vector<std::size_t> pending(m, 0);
    // pending counts each variable's incoming paths and actsOn lists the targets of each source. A
    // cycle leaves some counts above 0 and order shorter than m, and a self-loop is flagged
    // separately; either case leaves causalOrder_ empty.
    std::vector<std::vector<std::size_t>> actsOn(m);
    bool selfLoop = false;
    for (const Entry& path : evaluator.paths_) {
        selfLoop = selfLoop || path.row == path.col;
        ++pending[path.row];
        actsOn[path.col].push_back(path.row);
    }
    std::vector<std::size_t> order;
    for (std::size_t v = 0; v < m; ++v)
        if (pending[v] == 0) order.push_back(v);
    for (std::size_t next = 0; next < order.size(); ++next)
        for (std::size_t target : actsOn[order[next]])
            if (--pending[target] == 0) order.push_back(target);
    if (!selfLoop && order.size() == m) {
        evaluator.causalOrder_ = std::move(order);
        // Paths grouped by the variable they act on, in causal order.
        std::vector<std::size_t> rank(m);
        for (std::size_t i = 0; i < m; ++i) rank[evaluator.causalOrder_[i]] = i;
        // A stable sort by the rank of the target row lets totalEffects consume the paths with one
        // forward cursor while it walks the causal order.
        std::stable_sort(evaluator.paths_.begin(), evaluator.paths_.end(),
                         [&](const Entry& a, const Entry& b) { return rank[a.row] < rank[b.row]; });
    }
    evaluator.total_.assign(m * m, 0.0);
    return evaluator;
}

// (I - A)^-1. Without cycles, row v is e_v plus, for each path col -> v, the
// path's value times the (finished) row of col.
bool ImpliedCovarianceEvaluator::totalEffects(std::span<const double> theta) {
    const std::size_t m = m_;
    // The ordered path is used whenever a causal order exists; m == 0 also takes it, and its loops
    // do nothing.
    if (!causalOrder_.empty() || m == 0) {
        std::fill(total_.begin(), total_.end(), 0.0);
        std::size_t path = 0;
        for (std::size_t v : causalOrder_) {
            double* row = total_.data() + v * m;
            row[v] = 1;
            // Each source precedes v, so its row of T is finished. With x -> y at 0.5 and y -> z
            // at 2, row z = e_z + 2 * (e_y + 0.5 * e_x), giving T[z][x] = 1.
            for (; path < paths_.size() && paths_[path].row == v; ++path) {
                const double a = paths_[path].value(theta);
                if (a == 0) continue;
                const double* source = total_.data() + paths_[path].col * m;
                for (std::size_t c = 0; c < m; ++c) row[c] += a * source[c];
            }
        }
        return true;
    }
    std::vector<double>& b = scratch_;
    b.assign(m * m, 0.0);
    for (std::size_t i = 0; i < m; ++i) b[i * m + i] = 1;
    // b holds I - A; a self-loop's diagonal becomes 1 minus its value. A singular I - A makes the
    // evaluation fail.
    for (const Entry& path : paths_) b[path.row * m + path.col] = (path.row == path.col ? 1.0 : 0.0) - path.value(theta);
    auto inverse = LinearAlgebra::invert(b, static_cast<std::int64_t>(m));
    if (!inverse) return false;
    total_ = std::move(*inverse);
    return true;
}

bool ImpliedCovarianceEvaluator::evaluate(std::span<const double> theta, std::size_t order,
                                          std::vector<double>& sigma) {
    const std::size_t m = m_;
    // order is clipped to m, and Sigma covers only the first order variables: observedCount for
    // the observed block, variableCount for all of them.
    order = std::min(order, m);
    if (!totalEffects(theta)) return false;
    // M = T P over the first `order` rows of T, P taken entry by entry.
    std::vector<double>& tp = scratch_;
    tp.assign(order * m, 0.0);
    for (const Entry& moment : moments_) {
        const double v = moment.value(theta);
        if (v == 0) continue;
        for (std::size_t i = 0; i < order; ++i) {
            const double* t = total_.data() + i * m;
            // P is held as lower entries, so an off-diagonal moment contributes both P[row][col]
            // and its mirror P[col][row] to T P.
            tp[i * m + moment.col] += t[moment.row] * v;
            if (moment.row != moment.col) tp[i * m + moment.row] += t[moment.col] * v;
        }
    }
    // Sigma = M T', using only the nonzero entries of each row of T.
    sigma.assign(order * order, 0.0);
    for (std::size_t k = 0; k < order; ++k) {
        const double* t = total_.data() + k * m;
        // nonzero_ lists row k's nonzero columns of T, which are often few when most loadings and
        // paths are absent.
        nonzero_.clear();
        for (std::size_t c = 0; c < m; ++c)
            if (t[c] != 0) nonzero_.push_back(c);
        // Only entries with i >= k are summed; each is also written to its mirror.
        for (std::size_t i = k; i < order; ++i) {
            const double* row = tp.data() + i * m;
            double sum = 0;
            for (std::size_t c : nonzero_) sum += row[c] * t[c];
            sigma[i * order + k] = sum;
            sigma[k * order + i] = sum;
        }
    }
    return true;
}

std::optional<std::vector<double>> impliedCovariance(const SEMModel& model, std::span<const double> theta) {
    auto evaluator = ImpliedCovarianceEvaluator::of(model);
    std::vector<double> sigma;
    // A fresh evaluator is built on each call, so repeated evaluations of one model belong with a
    // kept evaluator instead.
    if (!evaluator || !evaluator->evaluate(theta, evaluator->observedCount(), sigma)) return std::nullopt;
    return sigma;
}

std::optional<std::vector<double>> fullImpliedCovariance(const SEMModel& model, std::span<const double> theta) {
    auto evaluator = ImpliedCovarianceEvaluator::of(model);
    std::vector<double> sigma;
    if (!evaluator || !evaluator->evaluate(theta, evaluator->variableCount(), sigma)) return std::nullopt;
    return sigma;
}

MLDiscrepancy::MLDiscrepancy(ImpliedCovarianceEvaluator implied, std::vector<double> sampleFactor, double logDetS)
    : implied_(std::move(implied)), sampleFactor_(std::move(sampleFactor)), logDetS_(logDetS) {}

std::optional<MLDiscrepancy> MLDiscrepancy::of(const SEMModel& model, std::span<const double> sampleCov) {
    auto implied = ImpliedCovarianceEvaluator::of(model);
    if (!implied) return std::nullopt;
    // S must itself be numerically positive definite, or no discrepancy is built.
    auto factor = choleskyFactor(sampleCov, implied->observedCount());
    if (!factor) return std::nullopt;
    const double logDetS = logDeterminantOfFactor(*factor, implied->observedCount());
    return MLDiscrepancy(std::move(*implied), std::move(*factor), logDetS);
}

double MLDiscrepancy::operator()(std::span<const double> theta) {
    const std::size_t p = implied_.observedCount();
    // A failed evaluation, a Sigma that is not numerically positive definite, or a non-finite
    // value gives kUnevaluable instead of a number.
    if (!implied_.evaluate(theta, p, sigma_)) return kUnevaluable;
    variances_.resize(p);
    for (std::size_t i = 0; i < p; ++i) variances_[i] = sigma_[i * p + i];
    // The variances are copied first because the decomposition overwrites sigma_ with its lower
    // factor.
    if (!choleskyInPlace(sigma_, p) || !pivotsAboveRounding(sigma_, variances_, p)) return kUnevaluable;
    const double logDetSigma = logDeterminantOfFactor(sigma_, p);
    // tr(S Sigma^-1) = ||X||^2 with L X = C; X is lower triangular, held by
    // columns in solved_ (column j at j * p).
    const std::vector<double>& l = sigma_;
    const std::vector<double>& c = sampleFactor_;
    solved_.assign(p * p, 0.0);
    double trace = 0;
    // The forward substitution solves L X = C column by column. C is lower triangular, so column j
    // of X is zero above j, and tr(S Sigma^-1) = tr(C C' L'^-1 L^-1) is the sum of X's squared
    // entries.
    for (std::size_t j = 0; j < p; ++j) {
        double* x = solved_.data() + j * p;
        for (std::size_t i = j; i < p; ++i) {
            const double* li = l.data() + i * p;
            double value = c[i * p + j];
            for (std::size_t k = j; k < i; ++k) value -= li[k] * x[k];
            x[i] = value / li[i];
            trace += x[i] * x[i];
        }
    }
    // F_ML is 0 when Sigma equals S; with p = 1, S = 2 and Sigma = 1 it is 2 + 0 - ln 2 - 1, about
    // 0.307.
    const double f = trace + logDetSigma - logDetS_ - static_cast<double>(p);
    return std::isfinite(f) ? f : kUnevaluable;
}

std::vector<double> standardErrorsExpected(const SEMModel& model, std::span<const double> theta,
                                           std::span<const double> sigma, std::int64_t p, double nMultiplier) {
    const auto r = static_cast<std::size_t>(std::max<std::int64_t>(model.freeCount, 0));
    // Without free parameters there is nothing to estimate, and the result is empty. Any later
    // failure gives NaN for every parameter.
    if (r < 1) return {};
    const std::vector<double> failed(r, kNaN);
    const auto order = static_cast<std::size_t>(std::max<std::int64_t>(p, 0));
    const auto inverse = scaledInverse(sigma, order);
    auto evaluator = ImpliedCovarianceEvaluator::of(model);
    if (!inverse || !evaluator || evaluator->observedCount() != order || theta.size() != r) return failed;
    const std::vector<double>& w = *inverse;

    // D_k, the central-difference derivative of Sigma, kept as its lower
    // triangle with the off-diagonal entries doubled, so that tr(A D) of two
    // symmetric matrices is a plain dot product with the lower triangle of A.
    const std::size_t packed = order * (order + 1) / 2;
    std::vector<double> derivatives(r * packed);
    std::vector<double> point(theta.begin(), theta.end()), up, down;
    for (std::size_t k = 0; k < r; ++k) {
        // The step scales with the parameter but never drops below 1e-6: theta 0.5 gives h = 1e-6,
        // and theta 100 gives h = 1e-4.
        const double h = std::max(std::abs(theta[k]) * 1e-6, 1e-6);
        point[k] = theta[k] + h;
        const bool upOK = evaluator->evaluate(point, order, up);
        point[k] = theta[k] - h;
        const bool downOK = evaluator->evaluate(point, order, down);
        // The coordinate is restored before the next parameter is perturbed, so each derivative
        // moves exactly one parameter.
        point[k] = theta[k];
        if (!upOK || !downOK) return failed;
        double* d = derivatives.data() + k * packed;
        for (std::size_t i = 0, at = 0; i < order; ++i)
            for (std::size_t j = 0; j <= i; ++j, ++at)
                d[at] = (up[i * order + j] - down[i * order + j]) / (2 * h) * (i == j ? 1.0 : 2.0);
    }

    // I[k, l] = N/2 tr(W D_k W D_l), W = Sigma^-1.
    std::vector<double> information(r * r), wd(order * order), a(packed);
    for (std::size_t k = 0; k < r; ++k) {
        const double* dk = derivatives.data() + k * packed;
        auto entry = [&](std::size_t i, std::size_t j) {
            const std::size_t hi = std::max(i, j), lo = std::min(i, j);
            // entry halves the doubled off-diagonal values to recover D_k itself for the full
            // product W D_k.
            return dk[hi * (hi + 1) / 2 + lo] * (hi == lo ? 1.0 : 0.5);
        };
        for (std::size_t i = 0; i < order; ++i)
            for (std::size_t j = 0; j < order; ++j) {
                double sum = 0;
                for (std::size_t c = 0; c < order; ++c) sum += w[i * order + c] * entry(c, j);
                wd[i * order + j] = sum;
            }
        // W D_k W is symmetric, so only its lower triangle is kept; the dot product with the
        // doubled packed D_l then equals the full trace.
        for (std::size_t i = 0, at = 0; i < order; ++i)
            for (std::size_t j = 0; j <= i; ++j, ++at) {
                double sum = 0;
                for (std::size_t c = 0; c < order; ++c) sum += wd[i * order + c] * w[c * order + j];
                a[at] = sum;
            }
        for (std::size_t l = k; l < r; ++l) {
            const double* dl = derivatives.data() + l * packed;
            const double trace = std::inner_product(a.begin(), a.end(), dl, 0.0);
            // The trace is scaled by nMultiplier / 2 and written to both symmetric cells.
            information[k * r + l] = information[l * r + k] = nMultiplier * 0.5 * trace;
        }
    }
    // The parameter covariance is the scaled inverse of the information matrix; a non-positive
    // diagonal entry gives NaN instead of a standard error.
    const auto covariance = scaledInverse(information, r);
    if (!covariance) return failed;
    std::vector<double> errors(r);
    for (std::size_t k = 0; k < r; ++k) {
        const double v = (*covariance)[k * r + k];
        errors[k] = v > 0 ? std::sqrt(v) : kNaN;
    }
    return errors;
}

} // namespace vantrel::StructuralEquationModel
