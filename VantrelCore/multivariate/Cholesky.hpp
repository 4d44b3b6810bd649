#pragma once

// The Cholesky factor and lower-triangular inverse of the multivariate
// analyses. Matrices are flat row-major n x n arrays.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::Cholesky {

// Lower-triangular L with L L^T = a, row by row; absent when n < 1, a does
// not hold n * n entries, a pivot L[j][j] is exactly 0, or a diagonal
// remainder is not above minimumPivot (the analyses' positive-definiteness
// test).
std::optional<std::vector<double>> lowerFactor(std::span<const double> a, std::int64_t n, double minimumPivot);

// Inverse of a lower-triangular matrix, column by column; absent when n < 1,
// l does not hold n * n entries or a diagonal magnitude is not above 1e-15.
std::optional<std::vector<double>> lowerTriangularInverse(std::span<const double> l, std::int64_t n);

} // namespace vantrel::Cholesky
