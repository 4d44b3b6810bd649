#pragma once

// Small dense-matrix kit of the engine: Gauss-Jordan inversion, the Gram
// product, Householder QR with its least-squares companions, and the
// symmetric eigen-decomposition (cyclic Jacobi, LAPACK for larger matrices).
//
// Matrices are flat row-major arrays of doubles passed with their dimensions;
// element (i, j) of a rows x cols matrix sits at i * cols + j. No operation
// infers a dimension from an array's length. Every function is pure, never
// throws, and reports failure as an empty optional.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct LinearAlgebra {
    // Result of qrDecompose for a rows x cols matrix (cols <= rows).
    struct QRFactorization {
        std::int64_t rows = 0;
        std::int64_t cols = 0;
        // cols x cols upper-triangular factor, row-major, zeros below the
        // diagonal; diagonal entries may be negative.
        std::vector<double> r;
        // Reflector j as a full column of length rows; entries 0 ... j-1 are 0.
        std::vector<std::vector<double>> householderVectors;
        // 2 / (v_j . v_j) for each reflector.
        std::vector<double> householderScales;

        // First cols entries of Q^T b. b must hold at least rows entries;
        // a shorter b (or an inconsistent record) gives an empty vector.
        std::vector<double> qtb(std::span<const double> b) const;
    };

    // Eigenpairs sorted by descending value; vectors[i] is the unit
    // eigenvector of values[i] (a column, not a matrix row), with its
    // largest-magnitude entry positive.
    struct EigenResult {
        std::vector<double> values;
        std::vector<std::vector<double>> vectors;
    };

    // Inverse of the n x n matrix a; absent when n < 1, a.size() != n*n or a
    // pivot magnitude is not above n * epsilon * (largest entry magnitude), a
    // test relative to the matrix's scale.
    static std::optional<std::vector<double>> invert(std::span<const double> a, std::int64_t n);

    // X^T X (cols x cols) of the rows x cols matrix X. With rows = 0 the zero
    // matrix. Returns an empty vector when X.size() != rows * cols or a
    // dimension is negative.
    static std::vector<double> gramMatrix(std::span<const double> X, std::int64_t rows, std::int64_t cols);

    // A x (rows entries) and A^T y (cols entries) of the rows x cols matrix A,
    // by the BLAS matrix-vector product. Empty when a length does not match
    // the dimensions.
    static std::vector<double> multiply(std::span<const double> A, std::int64_t rows, std::int64_t cols,
                                        std::span<const double> x);
    static std::vector<double> multiplyTransposed(std::span<const double> A, std::int64_t rows, std::int64_t cols,
                                                  std::span<const double> y);

    // Householder QR of the rows x cols matrix A; absent when cols < 1,
    // rows < cols, A.size() != rows * cols, or A is rank-deficient.
    static std::optional<QRFactorization> qrDecompose(std::span<const double> A, std::int64_t rows,
                                                      std::int64_t cols);

    // x with R x = b for the n x n upper-triangular R (entries below the
    // diagonal are never read); absent when b.size() != n, R.size() != n*n or
    // a diagonal magnitude is not above 1e-300. n = 0 gives an empty vector.
    static std::optional<std::vector<double>> solveUpperTriangular(std::span<const double> R, std::int64_t n,
                                                                   std::span<const double> b);

    // (R^T R)^{-1}, n x n, exactly symmetric; for R of qrDecompose(X) this is
    // (X^T X)^{-1}. Absent when n < 1, R.size() != n*n or R is singular.
    static std::optional<std::vector<double>> covarianceFactorFromR(std::span<const double> R, std::int64_t n);

    // Eigen-decomposition of the symmetric n x n matrix a (its upper triangle
    // is read); absent when n < 1, a.size() != n*n or the solver fails. Small
    // matrices go through cyclic Jacobi (absent when 100 sweeps do not
    // converge), larger ones through LAPACK's dsyevr (absent for a non-finite
    // entry); both give the same values to rounding and the same vectors under
    // the sign rule.
    static std::optional<EigenResult> symmetricEigen(std::span<const double> a, std::int64_t n);

    // The two solvers behind symmetricEigen, for tests; not part of the interface.
    struct detail {
        static std::optional<EigenResult> jacobiEigen(std::span<const double> a, std::int64_t n);
        static std::optional<EigenResult> lapackEigen(std::span<const double> a, std::int64_t n);
    };
};

}  // namespace vantrel
