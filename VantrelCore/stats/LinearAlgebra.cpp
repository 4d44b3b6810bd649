#include "VantrelCore/stats/LinearAlgebra.hpp"

#include <algorithm>
#include <cblas.h>
#include <lapacke.h>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <limits>
#include <numeric>
#include <utility>

// OpenBLAS starts a thread per core as it is loaded, before main, and each
// first allocates a buffer of 128 MiB. Under a limit on the address space (or
// data) that allocation may fail, and the thread then tries again without end:
// the process spins and its exit waits for those threads for ever. Under a
// limit on threads (ulimit -u) a thread of its own may not start, and OpenBLAS
// then ends the program with its own message before the program could say
// why. The engine keeps OpenBLAS on the calling thread (below), so a program
// of the engine started under such a limit starts again at once, before any
// library does, with OPENBLAS_NUM_THREADS=1, and OpenBLAS then starts no
// threads: the program's own starts meet the limit, and say so in its words.
// (An executable's pre-initialisation functions run before any library's; the
// environment cannot be changed in place there, as the C library takes the
// one the process was started with.) Without a limit nothing changes.
// VantrelCore's link options keep this object in every such program.
extern "C" {
// Whether a limit on this account's threads could refuse OpenBLAS's: one
// below every thread of the system (the total of /proc/loadavg, which counts
// them all) with room for a thread per core and the program's own beside them.
static bool threadLimitWithinReach() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    char text[128] = {};
    long total = -1;
    if (const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC); fd >= 0) {
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got > 0) {
            const char* slash = std::strchr(text, '/');
            if (slash) total = std::strtol(slash + 1, nullptr, 10);
        }
    }
    if (total < 0) return true; // unknown: take the safe start
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    return limit.rlim_cur < static_cast<rlim_t>(total + 2 * cores + 256);
}

void vantrelStartOpenBLASWithoutThreads(int, char** argv, char** envp) {
    bool limited = threadLimitWithinReach();
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        limited = limited || (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY);
    }
    static const char kOneThread[] = "OPENBLAS_NUM_THREADS=1";
    std::size_t count = 0;
    for (; envp[count]; ++count)
        if (std::strcmp(envp[count], kOneThread) == 0) return;
    if (!limited) return;
    auto** environment = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
    if (!environment) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (std::strncmp(envp[i], "OPENBLAS_NUM_THREADS=", 21) != 0) environment[kept++] = envp[i];
    environment[kept++] = const_cast<char*>(kOneThread);
    environment[kept] = nullptr;
    ::execve("/proc/self/exe", argv, environment); // returns only when it failed: carry on as started
    std::free(environment);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*vantrelOpenBLASPreinit)(int, char**, char**) =
    &vantrelStartOpenBLASWithoutThreads;
}

namespace vantrel {

namespace {

// rows * cols as an array length, or nothing when a dimension is negative or
// the product does not fit (such a matrix cannot exist in memory anyway).
std::optional<std::size_t> elementCount(std::int64_t rows, std::int64_t cols) {
    if (rows < 0 || cols < 0) return std::nullopt;
    const auto r = static_cast<std::uint64_t>(rows);
    const auto c = static_cast<std::uint64_t>(cols);
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (c != 0 && r > limit / c) return std::nullopt;
    return static_cast<std::size_t>(r * c);
}

bool holdsExactly(std::size_t length, std::int64_t rows, std::int64_t cols) {
    const auto count = elementCount(rows, cols);
    return count && *count == length;
}

// OpenBLAS would start threads of its own inside every call. The engine
// spreads its work over its own pool, and on a busy machine those threads wait
// on each other (dsyevr of order 800: 0.7 s on OpenBLAS threads against 0.1 s
// on the calling thread). Split over threads, OpenBLAS also sums in another
// order (its eigen-decomposition and A^T v differ in the last bits at 2 or 8
// threads), and the same data must give the same figures whatever count the
// process's OpenBLAS started with (the environment, the start above) or was
// given since. So every call is made on the calling thread, asked again
// before each call.
void keepOpenBLASOnTheCallingThread() {
    if (openblas_get_num_threads() != 1) openblas_set_num_threads(1);
}

}  // namespace

std::optional<std::vector<double>> LinearAlgebra::invert(std::span<const double> a, std::int64_t n) {
    if (n < 1 || !holdsExactly(a.size(), n, n)) return std::nullopt;
    const auto order = static_cast<std::size_t>(n);

    std::vector<double> work(a.begin(), a.end());
    std::vector<double> inverse(order * order, 0.0);
    for (std::size_t i = 0; i < order; ++i) inverse[i * order + i] = 1.0;

    // Singularity is judged against the matrix's own scale, so a matrix of
    // variables in small units inverts like the same matrix in large ones: a
    // pivot at or below n * epsilon * max |a| is rounding noise. An infinite
    // entry makes every pivot fail; NaN entries are left to the pivot test.
    double largestEntry = 0.0;
    for (const double entry : a) largestEntry = std::fmax(largestEntry, std::fabs(entry));
    const double pivotFloor = static_cast<double>(n) * std::numeric_limits<double>::epsilon() * largestEntry;

    for (std::size_t j = 0; j < order; ++j) {
        // Partial pivoting: largest magnitude at or below the diagonal, the
        // earliest row on ties. A NaN candidate never wins; a NaN on the
        // diagonal that nothing beats fails the test below.
        std::size_t pivotRow = j;
        double largest = std::fabs(work[j * order + j]);
        for (std::size_t row = j + 1; row < order; ++row) {
            const double magnitude = std::fabs(work[row * order + j]);
            if (magnitude > largest) {
                largest = magnitude;
                pivotRow = row;
            }
        }
        if (!(largest > pivotFloor)) return std::nullopt;

        if (pivotRow != j) {
            std::swap_ranges(work.begin() + static_cast<std::ptrdiff_t>(j * order),
                             work.begin() + static_cast<std::ptrdiff_t>((j + 1) * order),
                             work.begin() + static_cast<std::ptrdiff_t>(pivotRow * order));
            std::swap_ranges(inverse.begin() + static_cast<std::ptrdiff_t>(j * order),
                             inverse.begin() + static_cast<std::ptrdiff_t>((j + 1) * order),
                             inverse.begin() + static_cast<std::ptrdiff_t>(pivotRow * order));
        }

        const double pivot = work[j * order + j];
        for (std::size_t col = 0; col < order; ++col) {
            work[j * order + col] /= pivot;
            inverse[j * order + col] /= pivot;
        }

        for (std::size_t row = 0; row < order; ++row) {
            if (row == j) continue;
            const double factor = work[row * order + j];
            if (factor == 0.0) continue;
            for (std::size_t col = 0; col < order; ++col) {
                work[row * order + col] -= factor * work[j * order + col];
                inverse[row * order + col] -= factor * inverse[j * order + col];
            }
        }
    }
    return inverse;
}

std::vector<double> LinearAlgebra::gramMatrix(std::span<const double> X, std::int64_t rows, std::int64_t cols) {
    // A length that does not match the dimensions would make the multiply read
    // past the array: give no product at all.
    if (!holdsExactly(X.size(), rows, cols)) return {};
    if (cols > INT_MAX) return {};
    const auto p = static_cast<std::size_t>(cols);
    const auto square = elementCount(cols, cols);
    if (!square) return {};
    std::vector<double> gram(*square, 0.0);
    if (p == 0 || rows == 0) return gram;
    keepOpenBLASOnTheCallingThread();

    // X^T X by a symmetric rank-k update over the upper triangle; BLAS takes
    // 32-bit counts, so very tall matrices are accumulated in row blocks.
    const auto m = static_cast<std::uint64_t>(rows);
    std::uint64_t start = 0;
    double beta = 0.0;
    while (start < m) {
        const std::uint64_t block = std::min<std::uint64_t>(m - start, INT_MAX);
        cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, static_cast<blasint>(p), static_cast<blasint>(block),
                    1.0, X.data() + start * p, static_cast<blasint>(p), beta, gram.data(),
                    static_cast<blasint>(p));
        beta = 1.0;
        start += block;
    }
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = i + 1; j < p; ++j) gram[j * p + i] = gram[i * p + j];
    return gram;
}

namespace {

// A v (transpose false: v has cols entries, rows out) or A^T v (v has rows
// entries, cols out). BLAS takes 32-bit counts, so very tall matrices go in
// row blocks; A^T v sums the blocks' products.
std::vector<double> matrixVectorProduct(std::span<const double> A, std::int64_t rows, std::int64_t cols,
                                        std::span<const double> v, bool transpose) {
    if (!holdsExactly(A.size(), rows, cols) || cols > INT_MAX ||
        v.size() != static_cast<std::uint64_t>(transpose ? rows : cols))
        return {};
    std::vector<double> product(static_cast<std::size_t>(transpose ? cols : rows), 0.0);
    if (rows == 0 || cols == 0) return product;
    keepOpenBLASOnTheCallingThread();
    const auto p = static_cast<std::size_t>(cols);
    const auto m = static_cast<std::uint64_t>(rows);
    double beta = 0.0;
    for (std::uint64_t start = 0; start < m;) {
        const std::uint64_t block = std::min<std::uint64_t>(m - start, INT_MAX);
        const double* x = transpose ? v.data() + start : v.data();
        double* y = transpose ? product.data() : product.data() + start;
        cblas_dgemv(CblasRowMajor, transpose ? CblasTrans : CblasNoTrans, static_cast<blasint>(block),
                    static_cast<blasint>(p), 1.0, A.data() + start * p, static_cast<blasint>(p), x, 1,
                    transpose ? beta : 0.0, y, 1);
        beta = 1.0;
        start += block;
    }
    return product;
}

} // namespace

std::vector<double> LinearAlgebra::multiply(std::span<const double> A, std::int64_t rows, std::int64_t cols,
                                            std::span<const double> x) {
    return matrixVectorProduct(A, rows, cols, x, false);
}

std::vector<double> LinearAlgebra::multiplyTransposed(std::span<const double> A, std::int64_t rows,
                                                      std::int64_t cols, std::span<const double> y) {
    return matrixVectorProduct(A, rows, cols, y, true);
}

std::optional<LinearAlgebra::QRFactorization> LinearAlgebra::qrDecompose(std::span<const double> A,
                                                                         std::int64_t rows, std::int64_t cols) {
    if (cols < 1 || rows < cols || !holdsExactly(A.size(), rows, cols)) return std::nullopt;
    const auto m = static_cast<std::size_t>(rows);
    const auto p = static_cast<std::size_t>(cols);

    std::vector<std::vector<double>> columns(p, std::vector<double>(m));
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < p; ++j) columns[j][i] = A[i * p + j];

    QRFactorization result;
    result.rows = rows;
    result.cols = cols;
    result.householderVectors.reserve(p);
    result.householderScales.reserve(p);

    double scale = 0.0;
    for (std::size_t j = 0; j < p; ++j) {
        const std::vector<double>& x = columns[j];
        double sumOfSquares = 0.0;
        for (std::size_t i = j; i < m; ++i) sumOfSquares += x[i] * x[i];
        const double norm = std::sqrt(sumOfSquares);

        scale = std::max(scale, norm);
        const double tolerance = std::max(scale * static_cast<double>(rows) * 1e-12, 1e-300);
        if (norm < tolerance) return std::nullopt;  // column depends on the earlier ones

        std::vector<double> v(m, 0.0);
        v[j] = x[j] - (x[j] >= 0.0 ? -norm : norm);
        for (std::size_t i = j + 1; i < m; ++i) v[i] = x[i];

        double vv = 0.0;
        for (std::size_t i = j; i < m; ++i) vv += v[i] * v[i];
        if (!(vv > 0.0)) return std::nullopt;
        const double factor = 2.0 / vv;

        for (std::size_t l = j; l < p; ++l) {
            std::vector<double>& c = columns[l];
            double s = 0.0;
            for (std::size_t i = j; i < m; ++i) s += v[i] * c[i];
            for (std::size_t i = j; i < m; ++i) c[i] -= factor * s * v[i];
        }
        result.householderVectors.push_back(std::move(v));
        result.householderScales.push_back(factor);
    }

    result.r.assign(p * p, 0.0);
    for (std::size_t row = 0; row < p; ++row)
        for (std::size_t e = row; e < p; ++e) result.r[row * p + e] = columns[e][row];
    return result;
}

std::vector<double> LinearAlgebra::QRFactorization::qtb(std::span<const double> b) const {
    // The record is plain data: check it is consistent before indexing, and
    // that b covers every row the reflectors touch.
    if (cols < 0 || rows < cols) return {};
    const auto m = static_cast<std::size_t>(rows);
    const auto p = static_cast<std::size_t>(cols);
    if (b.size() < m || householderVectors.size() != p || householderScales.size() != p) return {};
    for (const auto& v : householderVectors)
        if (v.size() != m) return {};

    std::vector<double> work(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(m));
    for (std::size_t j = 0; j < p; ++j) {
        const double factor = householderScales[j];
        if (factor == 0.0) continue;
        const std::vector<double>& v = householderVectors[j];
        double s = 0.0;
        for (std::size_t i = j; i < m; ++i) s += v[i] * work[i];
        for (std::size_t i = j; i < m; ++i) work[i] -= factor * s * v[i];
    }
    work.resize(p);
    return work;
}

std::optional<std::vector<double>> LinearAlgebra::solveUpperTriangular(std::span<const double> R, std::int64_t n,
                                                                       std::span<const double> b) {
    if (n < 0 || b.size() != static_cast<std::uint64_t>(n) || !holdsExactly(R.size(), n, n)) return std::nullopt;
    const auto order = static_cast<std::size_t>(n);
    std::vector<double> x(order, 0.0);
    for (std::size_t i = order; i-- > 0;) {
        double e = b[i];
        for (std::size_t k = i + 1; k < order; ++k) e -= R[i * order + k] * x[k];
        const double d = R[i * order + i];
        if (!(std::fabs(d) > 1e-300)) return std::nullopt;
        x[i] = e / d;
    }
    return x;
}

std::optional<std::vector<double>> LinearAlgebra::covarianceFactorFromR(std::span<const double> R, std::int64_t n) {
    if (n < 1 || !holdsExactly(R.size(), n, n)) return std::nullopt;
    const auto order = static_cast<std::size_t>(n);

    // R^{-1}, row-major, built one column (one unit right-hand side) at a time.
    std::vector<double> rInverse(order * order, 0.0);
    std::vector<double> unit(order, 0.0);
    for (std::size_t i = 0; i < order; ++i) {
        unit[i] = 1.0;
        const auto column = solveUpperTriangular(R, n, unit);
        unit[i] = 0.0;
        if (!column) return std::nullopt;
        for (std::size_t k = 0; k < order; ++k) rInverse[k * order + i] = (*column)[k];
    }

    // R^{-1} R^{-T}, each entry computed once and mirrored so the result is
    // exactly symmetric.
    std::vector<double> covariance(order * order, 0.0);
    for (std::size_t i = 0; i < order; ++i) {
        for (std::size_t j = i; j < order; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < order; ++k) sum += rInverse[i * order + k] * rInverse[j * order + k];
            covariance[i * order + j] = sum;
            covariance[j * order + i] = sum;
        }
    }
    return covariance;
}

namespace {

// Position of the entry of largest magnitude, the first on ties.
std::size_t largestEntry(const std::vector<double>& v) {
    std::size_t largest = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
    return largest;
}

// Eigenpairs in the one form every caller gets: each vector divided by its
// norm, its entry of largest magnitude made positive, and the pairs sorted by
// descending value, equal values in the order given, a NaN value last.
LinearAlgebra::EigenResult orderedEigenpairs(std::vector<double> values, std::vector<std::vector<double>> vectors) {
    for (std::vector<double>& v : vectors) {
        double sumOfSquares = 0.0;
        for (const double entry : v) sumOfSquares += entry * entry;
        const double norm = std::sqrt(sumOfSquares);
        if (norm > 0.0)
            for (double& entry : v) entry /= norm;
        if (!v.empty() && v[largestEntry(v)] < 0.0)
            for (double& entry : v) entry = -entry;
    }

    std::vector<std::size_t> ranking(values.size());
    std::iota(ranking.begin(), ranking.end(), std::size_t{0});
    std::stable_sort(ranking.begin(), ranking.end(), [&](std::size_t x, std::size_t y) {
        if (std::isnan(values[x])) return false;
        if (std::isnan(values[y])) return true;
        return values[x] > values[y];
    });

    LinearAlgebra::EigenResult result;
    result.values.reserve(values.size());
    result.vectors.reserve(values.size());
    for (const std::size_t index : ranking) {
        result.values.push_back(values[index]);
        result.vectors.push_back(std::move(vectors[index]));
    }
    return result;
}

// Orders from which LAPACK's dsyevr takes over from the Jacobi sweeps, which
// cost O(n^3) per sweep (order 48: 1 ms against 0.2 ms); below it the sweeps
// cost microseconds and keep equal values in column order. Up to the limit
// LAPACK's 32-bit indices hold n * n.
constexpr std::int64_t kLapackEigenOrder = 16;
constexpr std::int64_t kLapackEigenOrderLimit = 46340;

} // namespace

std::optional<LinearAlgebra::EigenResult> LinearAlgebra::symmetricEigen(std::span<const double> a, std::int64_t n) {
    if (n < 1 || !holdsExactly(a.size(), n, n)) return std::nullopt;
    if (n >= kLapackEigenOrder && n <= kLapackEigenOrderLimit) return detail::lapackEigen(a, n);
    return detail::jacobiEigen(a, n);
}

std::optional<LinearAlgebra::EigenResult> LinearAlgebra::detail::lapackEigen(std::span<const double> a,
                                                                              std::int64_t n) {
    if (n < 1 || n > kLapackEigenOrderLimit || !holdsExactly(a.size(), n, n)) return std::nullopt;
    // A matrix with a non-finite entry has no decomposition LAPACK can give.
    if (!std::all_of(a.begin(), a.end(), [](double entry) { return std::isfinite(entry); })) return std::nullopt;
    const auto order = static_cast<std::size_t>(n);
    const auto size = static_cast<lapack_int>(n);

    // Read column-major, the row-major matrix is its transpose: "L" takes the
    // upper triangle of the row-major matrix.
    std::vector<double> work(a.begin(), a.end());
    std::vector<double> values(order);
    std::vector<double> columns(order * order);
    std::vector<lapack_int> support(2 * order);
    lapack_int found = 0;
    keepOpenBLASOnTheCallingThread();
    const lapack_int info = LAPACKE_dsyevr(LAPACK_COL_MAJOR, 'V', 'A', 'L', size, work.data(), size, 0.0, 0.0, 0,
                                           0, 0.0, &found, values.data(), columns.data(), size, support.data());
    if (info != 0 || found != size) return std::nullopt;

    // Ascending values with their vectors as columns. Equal values have no
    // column order of their own here: they are given in the order of their
    // vectors' largest entries, which for an already diagonal matrix is the
    // column order the Jacobi sweeps keep.
    std::vector<std::vector<double>> columnVectors(order);
    for (std::size_t j = 0; j < order; ++j)
        columnVectors[j].assign(columns.begin() + static_cast<std::ptrdiff_t>(j * order),
                                columns.begin() + static_cast<std::ptrdiff_t>((j + 1) * order));
    std::vector<std::size_t> byLargestEntry(order);
    std::iota(byLargestEntry.begin(), byLargestEntry.end(), std::size_t{0});
    std::stable_sort(byLargestEntry.begin(), byLargestEntry.end(), [&](std::size_t x, std::size_t y) {
        return largestEntry(columnVectors[x]) < largestEntry(columnVectors[y]);
    });
    std::vector<double> givenValues;
    std::vector<std::vector<double>> vectors;
    givenValues.reserve(order);
    vectors.reserve(order);
    for (const std::size_t j : byLargestEntry) {
        givenValues.push_back(values[j]);
        vectors.push_back(std::move(columnVectors[j]));
    }
    return orderedEigenpairs(std::move(givenValues), std::move(vectors));
}

std::optional<LinearAlgebra::EigenResult> LinearAlgebra::detail::jacobiEigen(std::span<const double> a,
                                                                             std::int64_t n) {
    if (n < 1 || !holdsExactly(a.size(), n, n)) return std::nullopt;
    if (n == 1) return EigenResult{{a[0]}, {{1.0}}};
    const auto order = static_cast<std::size_t>(n);

    std::vector<double> A(a.begin(), a.end());
    std::vector<double> V(order * order, 0.0);
    for (std::size_t i = 0; i < order; ++i) V[i * order + i] = 1.0;

    const auto offDiagonal = [&] {
        double off = 0.0;
        for (std::size_t k = 0; k + 1 < order; ++k)
            for (std::size_t l = k + 1; l < order; ++l) off += A[k * order + l] * A[k * order + l];
        return off;
    };

    for (int sweep = 0; sweep < 100; ++sweep) {
        if (offDiagonal() < 1e-30) break;
        for (std::size_t k = 0; k + 1 < order; ++k) {
            for (std::size_t l = k + 1; l < order; ++l) {
                const double akl = A[k * order + l];
                if (std::fabs(akl) < 1e-300) continue;
                const double theta = (A[l * order + l] - A[k * order + k]) / (2.0 * akl);
                const double root = std::sqrt(theta * theta + 1.0);
                const double t = theta >= 0.0 ? 1.0 / (theta + root) : -1.0 / (root - theta);
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (std::size_t row = 0; row < order; ++row) {
                    const double mk = A[row * order + k];
                    const double ml = A[row * order + l];
                    A[row * order + k] = c * mk - s * ml;
                    A[row * order + l] = s * mk + c * ml;
                }
                for (std::size_t col = 0; col < order; ++col) {
                    const double ko = A[k * order + col];
                    const double lo = A[l * order + col];
                    A[k * order + col] = c * ko - s * lo;
                    A[l * order + col] = s * ko + c * lo;
                }
                for (std::size_t row = 0; row < order; ++row) {
                    const double mk = V[row * order + k];
                    const double ml = V[row * order + l];
                    V[row * order + k] = c * mk - s * ml;
                    V[row * order + l] = s * mk + c * ml;
                }
            }
        }
    }
    if (!(offDiagonal() < 1e-18)) return std::nullopt;

    // Eigenvalue j is the diagonal entry, its vector column j of V. A NaN
    // diagonal (an input that was already diagonal) sorts last.
    std::vector<double> values(order);
    std::vector<std::vector<double>> vectors(order, std::vector<double>(order));
    for (std::size_t j = 0; j < order; ++j) {
        values[j] = A[j * order + j];
        for (std::size_t i = 0; i < order; ++i) vectors[j][i] = V[i * order + j];
    }
    return orderedEigenpairs(std::move(values), std::move(vectors));
}

}  // namespace vantrel
