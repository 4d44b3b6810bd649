/*
 * Canonical correlation analysis of two variable sets: rows finite in every column form one table,
 * centred into a sample covariance split into Sxx, Syy and Sxy. Cholesky factors Lx and Ly whiten
 * the sets, K = Lx^-1 Sxy Ly^-T is formed, and the smaller of KK' and K'K is eigendecomposed into
 * squared canonical correlations and vectors mapped back to raw coefficients. Bartlett's
 * chi-square on Wilks' lambda tests each function with those after it. Once a complete row exists,
 * failures return a blocked result instead of none.
 */
#include "VantrelCore/multivariate/CanonicalCorrelation.hpp"

#include "VantrelCore/multivariate/Cholesky.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::CanonicalCorrelation {
namespace {

using Matrix = std::vector<double>; // row-major

// (rows x inner) times (inner x cols).
Matrix multiply(const Matrix& a, const Matrix& b, std::size_t rows, std::size_t inner, std::size_t cols) {
    Matrix out(rows * cols, 0.0);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < inner; ++k) {
            const double aik = a[i * inner + k];
            for (std::size_t j = 0; j < cols; ++j) out[i * cols + j] += aik * b[k * cols + j];
        }
    return out;
}

Matrix transpose(const Matrix& a, std::size_t rows, std::size_t cols) {
    Matrix out(rows * cols);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j) out[j * rows + i] = a[i * cols + j];
    return out;
}

// M^T v for an n x n row-major M: with M = L^-1 this is L^-T v.
std::vector<double> applyTransposeInverse(const Matrix& m, std::size_t n, const std::vector<double>& v) {
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i] == 0.0) continue;
        // Adds v[i] times row i of m, building (M^T v)_j = sum over i of m_ij v_i; zero entries
        // are skipped.
        for (std::size_t j = 0; j < n; ++j) out[j] += v[i] * m[i * n + j];
    }
    return out;
}

// Text of p + q + 1; for p = 3, q = 2 it reads 7.
std::string threshold(std::int64_t p, std::int64_t q) { return numtext::integer(p + q + 1); }

} // namespace

std::optional<CanonicalCorrelationResult> analyze(const Columns& setX, const std::vector<std::string>& namesX,
                                                  const Columns& setY, const std::vector<std::string>& namesY) {
    const std::size_t p = setX.size(), q = setY.size();
    // An empty set, a name count mismatch, no rows or more than maximumVariables in total give no
    // result.
    if (p == 0 || q == 0 || namesX.size() != p || namesY.size() != q || setX.front().empty() ||
        static_cast<std::int64_t>(p + q) > maximumVariables)
        return std::nullopt;
    const std::size_t length = setX.front().size();
    for (const Columns* set : {&setX, &setY})
        for (const auto& column : *set)
            if (column.size() != length) return std::nullopt;

    // Complete rows as one n x (p + q) table, X variables first.
    const std::size_t width = p + q;
    std::vector<double> data;
    std::size_t n = 0;
    std::int64_t infiniteRows = 0; // left out and named
    const auto value = [&](std::size_t j, std::size_t r) -> const std::optional<double>& {
        return j < p ? setX[j][r] : setY[j - p][r];
    };
    for (std::size_t r = 0; r < length; ++r) {
        bool complete = true, infinite = false;
        for (std::size_t j = 0; j < width; ++j) {
            // A row holding ±∞ is never complete; it is dropped and counted, even when another of
            // its values is also missing.
            complete = complete && value(j, r) && std::isfinite(*value(j, r));
            infinite = infinite || (value(j, r) && std::isinf(*value(j, r)));
        }
        if (infinite) ++infiniteRows;
        if (!complete) continue;
        for (std::size_t j = 0; j < width; ++j) data.push_back(*value(j, r));
        ++n;
    }
    if (n == 0) return std::nullopt;

    const auto pCount = static_cast<std::int64_t>(p), qCount = static_cast<std::int64_t>(q);
    CanonicalCorrelationResult result;
    result.namesX = namesX;
    result.namesY = namesY;
    result.pCount = pCount;
    result.qCount = qCount;
    result.casesUsed = static_cast<std::int64_t>(n);
    const std::size_t m = std::min(p, q);
    result.functionCount = static_cast<std::int64_t>(m);
    AnalysisReadiness readiness;
    readiness.totalRows = static_cast<std::int64_t>(length);
    readiness.validCases = result.casesUsed;
    // Each later failure returns the partly filled result, blocked, with its message and any
    // infinite-row issue.
    const auto blocked = [&](std::string message) {
        readiness.status = AnalysisReadinessStatus::blocked;
        readiness.minimumRequired = "More than p + q + 1 = " + threshold(pCount, qCount) +
                                    " complete cases and invertible within-set covariance matrices";
        readiness.issues = {{AnalysisReadinessStatus::blocked, std::move(message)}};
        if (infiniteRows > 0) readiness.issues.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
        result.readiness = readiness;
        return result;
    };
    // n must exceed p + q + 1: p = 3, q = 2 needs at least 7 rows, which also keeps n - 1 and
    // Bartlett's multiplier positive.
    if (static_cast<std::int64_t>(n) <= pCount + qCount + 1)
        return blocked("Canonical correlation needs more than p + q + 1 = " + threshold(pCount, qCount) +
                       " complete cases; only " + numtext::integer(result.casesUsed) + " are available.");

    // Each variable's mean about its pivot (Moments), so one far from zero
    // keeps its digits in the centred cross-products.
    std::vector<double> column(n);
    for (std::size_t j = 0; j < width; ++j) {
        for (std::size_t r = 0; r < n; ++r) column[r] = data[r * width + j];
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(column);
        for (std::size_t r = 0; r < n; ++r) data[r * width + j] = moments.deviation(column[r]);
    }
    std::vector<double> scatter =
        LinearAlgebra::gramMatrix(data, static_cast<std::int64_t>(n), static_cast<std::int64_t>(width));
    // Centred cross-products over n - 1 give the sample covariance; with X first, Sxx is the
    // top-left block, Syy the bottom-right and Sxy the top-right.
    for (double& s : scatter) s /= static_cast<double>(n - 1);
    Matrix sxx(p * p), syy(q * q), sxy(p * q);
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j < p; ++j) sxx[i * p + j] = scatter[i * width + j];
    for (std::size_t i = 0; i < q; ++i)
        for (std::size_t j = 0; j < q; ++j) syy[i * q + j] = scatter[(p + i) * width + p + j];
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j < q; ++j) sxy[i * q + j] = scatter[i * width + p + j];

    // A constant or collinear variable makes its set's covariance fail the Cholesky factorization
    // Sxx = Lx Lx'.
    const auto lx = Cholesky::lowerFactor(sxx, pCount, 1e-14);
    if (!lx)
        return blocked("Set X covariance matrix is not positive definite (likely collinear X variables); cannot run CCA.");
    const auto ly = Cholesky::lowerFactor(syy, qCount, 1e-14);
    if (!ly)
        return blocked("Set Y covariance matrix is not positive definite (likely collinear Y variables); cannot run CCA.");
    const auto lxInv = LinearAlgebra::invert(*lx, pCount);
    if (!lxInv) return blocked("Set X covariance matrix is singular; cannot run CCA.");
    const auto lyInv = LinearAlgebra::invert(*ly, qCount);
    if (!lyInv) return blocked("Set Y covariance matrix is singular; cannot run CCA.");

    // K is the cross-covariance of the whitened sets; its singular values are the canonical
    // correlations.
    const Matrix k = multiply(multiply(*lxInv, sxy, p, p, q), transpose(*lyInv, q, q), p, q, q); // p x q
    const Matrix kt = transpose(k, p, q);
    // For p = 4, q = 2, the 2 x 2 K'K is decomposed instead of the 4 x 4 KK'; both share their
    // nonzero eigenvalues.
    const bool ySide = q < p;
    const std::size_t side = ySide ? q : p;
    const Matrix a = ySide ? multiply(kt, k, q, p, q) : multiply(k, kt, p, q, p);
    const auto eigen = LinearAlgebra::symmetricEigen(a, static_cast<std::int64_t>(side));
    if (!eigen) return blocked("Eigendecomposition of the canonical correlation matrix did not converge.");

    result.coefficientsX.assign(p, std::vector<double>(m));
    result.coefficientsY.assign(q, std::vector<double>(m));
    for (std::size_t f = 0; f < m; ++f) {
        // Clamping to [0, 1] removes rounding outside the range of a squared correlation before
        // the square root.
        const double squared = std::clamp(eigen->values[f], 0.0, 1.0);
        const double rho = std::sqrt(squared);
        result.eigenvalues.push_back(squared);
        result.canonicalCorrelations.push_back(rho);
        const std::vector<double>& w = eigen->vectors[f];
        // t = K w (X side from a Y vector) or K^T w (Y side from an X vector).
        const Matrix& towards = ySide ? k : kt;
        const std::size_t rows = ySide ? p : q;
        // K w or K' w has length rho times that of w, so dividing by rho restores it; near-zero
        // rho is left unscaled.
        std::vector<double> t = multiply(towards, w, rows, side, 1);
        if (rho > 1e-12)
            for (double& x : t) x /= rho;
        // L^-T maps whitened vectors back to raw-variable coefficients: a = Lx^-T u gives a'Sxx a
        // = u'u.
        const auto xCoefficients = ySide ? applyTransposeInverse(*lxInv, p, t) : applyTransposeInverse(*lxInv, p, w);
        const auto yCoefficients = ySide ? applyTransposeInverse(*lyInv, q, w) : applyTransposeInverse(*lyInv, q, t);
        const auto lead = std::find_if(xCoefficients.begin(), xCoefficients.end(),
                                       [](double c) { return std::fabs(c) > 1e-12; });
        // Both sets flip together so the first X coefficient above 1e-12 in size is positive,
        // which leaves each function's correlation unchanged.
        const double sign = lead != xCoefficients.end() && *lead < 0 ? -1.0 : 1.0;
        for (std::size_t i = 0; i < p; ++i) result.coefficientsX[i][f] = sign * xCoefficients[i];
        for (std::size_t i = 0; i < q; ++i) result.coefficientsY[i][f] = sign * yCoefficients[i];
    }

    // Bartlett's multiplier: n = 50, p = 3, q = 2 gives 50 - 1 - 3 = 46.
    const double bartlett = static_cast<double>(n) - 1.0 - static_cast<double>(p + q + 1) / 2.0;
    for (std::size_t f = 0; f < m; ++f) {
        double lambda = 1.0;
        // Wilks' lambda for functions f onward: with squared correlations 0.5 and 0.2, f = 0 gives
        // 0.5 x 0.8 = 0.4 and f = 1 gives 0.8.
        for (std::size_t i = f; i < m; ++i) lambda *= 1.0 - result.eigenvalues[i];
        // The floor keeps the log finite when a correlation reaches 1.
        if (lambda <= 1e-300) lambda = 1e-300;
        double chi = -bartlett * std::log(lambda);
        // A NaN or negative statistic becomes 0.
        if (!(chi >= 0)) chi = 0;
        // Degrees of freedom shrink as functions are removed: p = 3, q = 2 gives 6 at f = 0 and 2
        // at f = 1.
        const double df = static_cast<double>((p - f) * (q - f));
        result.functions.push_back({result.canonicalCorrelations[f], result.eigenvalues[f], lambda, chi, df,
                                    MathDistributions::chiSquareRightTailPValue(chi, df)});
    }
    if (infiniteRows > 0) readiness.issues.push_back(AnalysisReadiness::infiniteRowsIssue(infiniteRows));
    // Issues here hold at most the infinite-row note, so the status follows from it alone.
    readiness.status = AnalysisReadiness::overallStatus(readiness.issues);
    readiness.minimumRequired = "More than p + q + 1 = " + threshold(pCount, qCount) + " complete cases";
    result.readiness = readiness;
    return result;
}

} // namespace vantrel::CanonicalCorrelation
