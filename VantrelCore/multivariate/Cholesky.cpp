/*
 * Computes the lower Cholesky factor of a flat row-major symmetric matrix and inverts a
 * lower-triangular matrix. Each returns no result on a size mismatch or a failed pivot test. The
 * discriminant analysis chains them: it factors the pooled within-group covariance, then inverts
 * that factor.
 */
#include "VantrelCore/multivariate/Cholesky.hpp"

#include <cmath>

namespace vantrel::Cholesky {

std::optional<std::vector<double>> lowerFactor(std::span<const double> a, std::int64_t n, double minimumPivot) {
    if (n < 1 || a.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return std::nullopt;
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> l(size * size, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            double sum = a[i * size + j];
            // Only the lower triangle of a is read: entry (i, j) with j < i, less the dot product
            // of the first j entries of rows i and j of L.
            for (std::size_t k = 0; k < j; ++k) sum -= l[i * size + k] * l[j * size + k];
            if (l[j * size + j] == 0.0) return std::nullopt;
            l[i * size + j] = sum / l[j * size + j];
        }
        double d = a[i * size + i];
        for (std::size_t k = 0; k < i; ++k) d -= l[i * size + k] * l[i * size + k];
        // The negated test also rejects a NaN remainder. With minimumPivot 1e-12, the zero
        // remainder of a singular matrix fails here.
        if (!(d > minimumPivot)) return std::nullopt;
        l[i * size + i] = std::sqrt(d);
    }
    return l;
}

std::optional<std::vector<double>> lowerTriangularInverse(std::span<const double> l, std::int64_t n) {
    if (n < 1 || l.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return std::nullopt;
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < size; ++i)
        if (!(std::fabs(l[i * size + i]) > 1e-15)) return std::nullopt;
    std::vector<double> x(size * size, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        x[i * size + i] = 1.0 / l[i * size + i];
        for (std::size_t j = i + 1; j < size; ++j) {
            double sum = 0;
            // Forward substitution down column i: the inverse is also lower triangular, so only
            // rows j ≥ i are filled, each from the entries of the same column already solved above
            // it.
            for (std::size_t k = i; k < j; ++k) sum += l[j * size + k] * x[k * size + i];
            x[j * size + i] = -sum / l[j * size + j];
        }
    }
    return x;
}

} // namespace vantrel::Cholesky
