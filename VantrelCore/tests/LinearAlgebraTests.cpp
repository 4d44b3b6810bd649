// Dense linear algebra: agreement with R's solve, crossprod, qr.coef,
// chol2inv(qr.R(qr(X))) and eigen(symmetric = TRUE) on frozen random
// matrices (tests/data/stats/linear_algebra_reference.R), every absent-result
// rule, and the length guards of gramMatrix and qtb.

#include "VantrelCore/multivariate/PrincipalComponentsAnalyzer.hpp"
#include "VantrelCore/stats/LinearAlgebra.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

// OpenBLAS's own control of its thread count.
extern "C" void openblas_set_num_threads(int threads);

namespace vantrel {
namespace linear_algebra_tests {

namespace {

using Matrix = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-10;

// ---------------------------------------------------------------------------
// Reference cases written by R.

struct ReferenceCase {
    std::string kind;
    std::string seed;
    std::vector<std::int64_t> dims;
    std::map<std::string, std::vector<double>, std::less<>> values;

    const std::vector<double>& operator[](std::string_view name) const {
        const auto found = values.find(name);
        EXPECT_NE(found, values.end()) << "missing " << name;
        static const std::vector<double> none;
        return found == values.end() ? none : found->second;
    }
};

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t position = 0;
    while (position < line.size()) {
        while (position < line.size() && line[position] == ' ') ++position;
        const std::size_t start = position;
        while (position < line.size() && line[position] != ' ') ++position;
        if (position > start) result.push_back(line.substr(start, position - start));
    }
    return result;
}

std::vector<ReferenceCase> loadReference(const char* fileName) {
    const std::string text = Files::readAll(orra::testing::engineTestData() / "stats" / fileName);
    std::vector<ReferenceCase> cases;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const auto fields = tokens(std::string_view(text).substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (fields.empty() || fields[0] == "end") continue;
        if (fields[0] == "case") {
            ReferenceCase next;
            next.kind = std::string(fields.at(1));
            next.seed = std::string(fields.at(2));
            for (std::size_t i = 3; i < fields.size(); ++i)
                next.dims.push_back(static_cast<std::int64_t>(parseNumber(fields[i]).value()));
            cases.push_back(std::move(next));
            continue;
        }
        std::vector<double>& target = cases.back().values[std::string(fields[0])];
        for (std::size_t i = 1; i < fields.size(); ++i) target.push_back(parseNumber(fields[i]).value());
    }
    return cases;
}

const std::vector<ReferenceCase>& referenceCases() {
    static const std::vector<ReferenceCase> cases = loadReference("linear_algebra_reference.txt");
    return cases;
}

// Larger matrices built from a formula (symmetric_eigen_reference.R).
std::vector<double> toeplitzMatrix(std::int64_t n) {
    const auto order = static_cast<std::size_t>(n);
    std::vector<double> S(order * order);
    for (std::size_t i = 0; i < order; ++i)
        for (std::size_t j = 0; j < order; ++j)
            S[i * order + j] = 1.0 / (1.0 + static_cast<double>(i > j ? i - j : j - i)) +
                               (i == j ? static_cast<double>(i + 1) / static_cast<double>(n) : 0.0);
    return S;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " entry " << i;
}

// The sign rule of symmetricEigen: the entry of largest magnitude (the first
// on ties) is made positive.
std::vector<double> withSignRule(std::vector<double> v) {
    std::size_t largest = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
    if (v[largest] < 0)
        for (double& x : v) x = -x;
    return v;
}

TEST(LinearAlgebraReference, CasesAreLoaded) {
    std::map<std::string, int> perKind;
    for (const auto& c : referenceCases()) ++perKind[c.kind];
    EXPECT_EQ(perKind["solve"], 3);
    EXPECT_EQ(perKind["qr"], 3);
    EXPECT_EQ(perKind["eigen"], 4);
}

TEST(LinearAlgebraReference, InvertMatchesRSolve) {
    for (const auto& c : referenceCases()) {
        if (c.kind != "solve") continue;
        const auto inverse = LinearAlgebra::invert(c["A"], c.dims[0]);
        ASSERT_TRUE(inverse) << "seed " << c.seed;
        expectNear(*inverse, c["inverse"], kTolerance, "solve seed " + c.seed);
    }
}

// Singularity is judged relative to the matrix's scale: the same matrices in
// units 1e13 times smaller or larger invert to the scaled inverse.
TEST(LinearAlgebraReference, InvertIgnoresTheMatrixScale) {
    for (const auto& c : referenceCases()) {
        if (c.kind != "solve") continue;
        for (const double scale : {1e-13, 1e13, 1e-200}) {
            std::vector<double> scaled = c["A"];
            for (double& entry : scaled) entry *= scale;
            const auto inverse = LinearAlgebra::invert(scaled, c.dims[0]);
            ASSERT_TRUE(inverse) << "seed " << c.seed << " scale " << scale;
            std::vector<double> expected = c["inverse"];
            for (double& entry : expected) entry /= scale;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR((*inverse)[i], expected[i], kTolerance * std::fabs(1 / scale)) << "seed " << c.seed;
        }
    }
}

TEST(LinearAlgebraReference, LeastSquaresMatchesRQr) {
    for (const auto& c : referenceCases()) {
        if (c.kind != "qr") continue;
        const std::int64_t rows = c.dims[0];
        const std::int64_t cols = c.dims[1];
        const std::string label = "qr seed " + c.seed;

        const auto gram = LinearAlgebra::gramMatrix(c["X"], rows, cols);
        ASSERT_EQ(gram.size(), static_cast<std::size_t>(cols * cols)) << label;
        for (std::size_t i = 0; i < gram.size(); ++i)
            EXPECT_NEAR(gram[i], c["gram"][i], kTolerance * std::max(1.0, std::fabs(c["gram"][i]))) << label;

        const auto qr = LinearAlgebra::qrDecompose(c["X"], rows, cols);
        ASSERT_TRUE(qr) << label;
        const auto qty = qr->qtb(c["y"]);
        ASSERT_EQ(qty.size(), static_cast<std::size_t>(cols)) << label;
        const auto coef = LinearAlgebra::solveUpperTriangular(qr->r, cols, qty);
        ASSERT_TRUE(coef) << label;
        expectNear(*coef, c["coef"], kTolerance, label + " coef");

        const auto covariance = LinearAlgebra::covarianceFactorFromR(qr->r, cols);
        ASSERT_TRUE(covariance) << label;
        expectNear(*covariance, c["cov"], kTolerance, label + " chol2inv");
        const auto p = static_cast<std::size_t>(cols);
        for (std::size_t i = 0; i < p; ++i)
            for (std::size_t j = 0; j < p; ++j)
                EXPECT_EQ((*covariance)[i * p + j], (*covariance)[j * p + i]) << label << " not exactly symmetric";

        // R is unique up to the sign of each row.
        for (std::size_t i = 0; i < p; ++i) {
            const double sign = (qr->r[i * p + i] < 0) == (c["R"][i * p + i] < 0) ? 1.0 : -1.0;
            for (std::size_t j = 0; j < p; ++j)
                EXPECT_NEAR(qr->r[i * p + j], sign * c["R"][i * p + j], kTolerance) << label << " R";
        }
    }
}

TEST(LinearAlgebraReference, SymmetricEigenMatchesREigenUnderSignRule) {
    for (const auto& c : referenceCases()) {
        if (c.kind != "eigen") continue;
        const std::int64_t n = c.dims[0];
        const auto order = static_cast<std::size_t>(n);
        const std::string label = "eigen seed " + c.seed;
        const auto eigen = LinearAlgebra::symmetricEigen(c["S"], n);
        ASSERT_TRUE(eigen) << label;
        expectNear(eigen->values, c["values"], kTolerance, label + " values");
        ASSERT_EQ(eigen->vectors.size(), order) << label;
        for (std::size_t j = 0; j < order; ++j) {
            const std::vector<double> column(c["vectors"].begin() + static_cast<std::ptrdiff_t>(j * order),
                                             c["vectors"].begin() + static_cast<std::ptrdiff_t>((j + 1) * order));
            expectNear(eigen->vectors[j], withSignRule(column), kTolerance, label + " vector " + std::to_string(j));
        }
    }
}

// ---------------------------------------------------------------------------
// invert

TEST(LinearAlgebraInvert, SmallCases) {
    EXPECT_EQ(LinearAlgebra::invert(Matrix{2, 0, 0, 4}, 2), (Matrix{0.5, 0, 0, 0.25}));
    // Needs a row swap; a permutation matrix is its own inverse.
    EXPECT_EQ(LinearAlgebra::invert(Matrix{0, 1, 1, 0}, 2), (Matrix{0, 1, 1, 0}));
    // A tiny leading entry is only invertible with partial pivoting.
    const auto pivoted = LinearAlgebra::invert(Matrix{1e-13, 1, 1, 1}, 2);
    ASSERT_TRUE(pivoted);
    expectNear(*pivoted, {-1 / (1 - 1e-13), 1 / (1 - 1e-13), 1 / (1 - 1e-13), -1e-13 / (1 - 1e-13)}, 1e-15,
               "pivoted");
    // Small entries alone do not make a matrix singular: the pivot test is
    // relative to the largest entry.
    EXPECT_EQ(LinearAlgebra::invert(Matrix{1e-12}, 1), (Matrix{1e12}));
    EXPECT_EQ(LinearAlgebra::invert(Matrix{1e-13, 0, 0, -1e-13}, 2), (Matrix{1e13, 0, 0, -1e13}));
    // Ill-conditioned but above rounding noise (R's solve inverts it too).
    const auto nearlySingular = LinearAlgebra::invert(Matrix{1, 1, 1, 1 + 1e-10}, 2);
    ASSERT_TRUE(nearlySingular);
    expectNear(*nearlySingular, {1 + 1e10, -1e10, -1e10, 1e10}, 1e-4 * 1e10, "nearly singular");
}

TEST(LinearAlgebraInvert, AbsentCases) {
    struct Case {
        const char* name;
        Matrix a;
        std::int64_t n;
    };
    const Case cases[] = {
        {"n = 0", {}, 0},
        {"negative n", {1}, -1},
        {"too few entries", {1, 0, 0}, 2},
        {"too many entries", {1, 0, 0, 1, 0}, 2},
        {"zero column", {1, 0, 2, 0}, 2},
        {"zero matrix", {0, 0, 0, 0}, 2},
        {"dependent rows", {1, 2, 2, 4}, 2},
        {"dependent rows in small units", {1e-13, 2e-13, 2e-13, 4e-13}, 2},
        // Singular matrices whose last pivot is rounding noise, not exactly 0.
        {"rounding-level pivot", {0.1, 0.3, 0.3, 0.9}, 2},
        {"rounding-level pivot, 3 x 3", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3},
        {"rounding-level pivot in small units", {1e-14, 2e-14, 3e-14, 4e-14, 5e-14, 6e-14, 7e-14, 8e-14, 9e-14}, 3},
        {"infinite entry", {std::numeric_limits<double>::infinity(), 1, 1, 1}, 2},
        {"NaN pivot", {kNaN, 1, 1, kNaN}, 2},
        {"n * n overflows", {}, std::int64_t{1} << 33},
    };
    for (const auto& c : cases) EXPECT_FALSE(LinearAlgebra::invert(c.a, c.n)) << c.name;
}

// ---------------------------------------------------------------------------
// Gram product

TEST(LinearAlgebraGram, ShapesAndSymmetry) {
    // Zero rows: the zero matrix of order cols.
    EXPECT_EQ(LinearAlgebra::gramMatrix(Matrix{}, 0, 3), Matrix(9, 0.0));
    EXPECT_TRUE(LinearAlgebra::gramMatrix(Matrix{}, 0, 0).empty());
    // 3 x 2: columns (1,2,3) and (4,5,6).
    EXPECT_EQ(LinearAlgebra::gramMatrix(Matrix{1, 4, 2, 5, 3, 6}, 3, 2), (Matrix{14, 32, 32, 77}));
    // A single row: the outer product.
    EXPECT_EQ(LinearAlgebra::gramMatrix(Matrix{1, -2, 3}, 1, 3), (Matrix{1, -2, 3, -2, 4, -6, 3, -6, 9}));
}

TEST(LinearAlgebraGram, BrokenLengthsGiveEmptyMatrix) {
    // The data sit in a larger buffer so a read past the span would go
    // unnoticed without the sanitizer build; the result must be empty anyway.
    const Matrix buffer{1, 2, 3, 4, 5, 6, 7, 8};
    const std::span<const double> six(buffer.data(), 6);
    EXPECT_TRUE(LinearAlgebra::gramMatrix(six, 4, 2).empty()) << "shorter than rows x cols";
    EXPECT_TRUE(LinearAlgebra::gramMatrix(six, 2, 2).empty()) << "longer than rows x cols";
    EXPECT_TRUE(LinearAlgebra::gramMatrix(six, -3, -2).empty()) << "negative dimensions";
    EXPECT_TRUE(LinearAlgebra::gramMatrix(six, -1, 2).empty()) << "negative rows";
    EXPECT_TRUE(LinearAlgebra::gramMatrix(Matrix{}, 0, std::int64_t{1} << 40).empty()) << "cols x cols overflows";
    EXPECT_TRUE(LinearAlgebra::gramMatrix(six, std::int64_t{1} << 62, 8).empty()) << "rows x cols overflows";
}

// ---------------------------------------------------------------------------
// Matrix-vector products

TEST(LinearAlgebraProduct, ProductsAndTheirLengthGuards) {
    // 3 x 2: rows (1, 4), (2, 5), (3, 6).
    const Matrix a{1, 4, 2, 5, 3, 6};
    EXPECT_EQ(LinearAlgebra::multiply(a, 3, 2, Matrix{2, -1}), (Matrix{-2, -1, 0}));
    EXPECT_EQ(LinearAlgebra::multiplyTransposed(a, 3, 2, Matrix{1, 0, -1}), (Matrix{-2, -2}));
    EXPECT_EQ(LinearAlgebra::multiply(Matrix{}, 0, 2, Matrix{1, 1}), Matrix{});
    EXPECT_EQ(LinearAlgebra::multiplyTransposed(Matrix{}, 0, 2, Matrix{}), (Matrix{0, 0}));
    EXPECT_TRUE(LinearAlgebra::multiply(a, 3, 2, Matrix{1, 2, 3}).empty()) << "vector of rows entries";
    EXPECT_TRUE(LinearAlgebra::multiplyTransposed(a, 3, 2, Matrix{1, 2}).empty()) << "vector of cols entries";
    EXPECT_TRUE(LinearAlgebra::multiply(a, 2, 2, Matrix{1, 2}).empty()) << "matrix longer than rows x cols";
    EXPECT_TRUE(LinearAlgebra::multiply(a, -3, -2, Matrix{1, 2}).empty()) << "negative dimensions";
}

// ---------------------------------------------------------------------------
// QR, qtb, back substitution, covariance factor

TEST(LinearAlgebraQR, OrdinaryLeastSquaresOnThreeByTwo) {
    // y = 2/3 + x/2 by lm(c(1, 2, 2) ~ c(1, 2, 3)).
    const Matrix X{1, 1, 1, 2, 1, 3};
    const Matrix y{1, 2, 2};
    const auto qr = LinearAlgebra::qrDecompose(X, 3, 2);
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->rows, 3);
    EXPECT_EQ(qr->cols, 2);
    // Positive leading entries give a negative diagonal; zeros below it.
    EXPECT_NEAR(qr->r[0], -std::sqrt(3.0), 1e-15);
    EXPECT_LT(qr->r[3], 0.0);
    EXPECT_EQ(qr->r[2], 0.0);
    ASSERT_EQ(qr->householderVectors.size(), 2u);
    EXPECT_EQ(qr->householderVectors[1][0], 0.0);

    const auto coef = LinearAlgebra::solveUpperTriangular(qr->r, 2, qr->qtb(y));
    ASSERT_TRUE(coef);
    expectNear(*coef, {2.0 / 3.0, 0.5}, 1e-14, "coefficients");

    const auto covariance = LinearAlgebra::covarianceFactorFromR(qr->r, 2);
    const auto inverseGram = LinearAlgebra::invert(LinearAlgebra::gramMatrix(X, 3, 2), 2);
    ASSERT_TRUE(covariance && inverseGram);
    expectNear(*covariance, *inverseGram, 1e-14, "(X'X)^-1");
}

TEST(LinearAlgebraQR, QtbOfEachColumnIsTheColumnOfR) {
    // Q^T X = [R; 0]: applying the reflectors to column j of X must give
    // column j of R, which checks their order and scales.
    const auto found = std::find_if(referenceCases().begin(), referenceCases().end(),
                                    [](const ReferenceCase& c) { return c.kind == "qr" && c.seed == "13"; });
    ASSERT_NE(found, referenceCases().end());
    const ReferenceCase& c = *found;  // 200 x 8
    const std::int64_t rows = c.dims[0];
    const auto p = static_cast<std::size_t>(c.dims[1]);
    const auto qr = LinearAlgebra::qrDecompose(c["X"], rows, c.dims[1]);
    ASSERT_TRUE(qr);
    for (std::size_t j = 0; j < p; ++j) {
        std::vector<double> column;
        for (std::int64_t i = 0; i < rows; ++i) column.push_back(c["X"][static_cast<std::size_t>(i) * p + j]);
        const auto transformed = qr->qtb(column);
        ASSERT_EQ(transformed.size(), p);
        for (std::size_t i = 0; i < p; ++i) EXPECT_NEAR(transformed[i], qr->r[i * p + j], 1e-10) << i << "," << j;
    }
}

TEST(LinearAlgebraQR, AbsentCases) {
    struct Case {
        const char* name;
        Matrix a;
        std::int64_t rows, cols;
    };
    const Case cases[] = {
        {"rows < cols", {1, 2, 3, 4, 5, 6}, 2, 3},
        {"cols = 0", {}, 3, 0},
        {"length not rows x cols", {1, 2, 3, 4, 5}, 3, 2},
        {"negative dimensions", {1, 2}, -1, -2},
        {"two identical columns", {1, 1, 2, 2, 4, 4}, 3, 2},
        {"proportional columns", {1, 3, 2, 6, 4, 12, -1, -3}, 4, 2},
        {"zero first column", {0, 1, 0, 2, 0, 3}, 3, 2},
        // Remaining norm about 1e-14, below 3 rows x 1e-12 x the largest norm,
        // but not exactly 0: only the rank test catches it.
        {"nearly dependent columns", {1, 1 + 1e-14, 2, 2, 3, 3}, 3, 2},
        {"NaN entry", {1, 0, kNaN, 1, 0, 1}, 3, 2},
        {"rows x cols overflows", {}, std::int64_t{1} << 62, 8},
    };
    for (const auto& c : cases) EXPECT_FALSE(LinearAlgebra::qrDecompose(c.a, c.rows, c.cols)) << c.name;
}

TEST(LinearAlgebraQR, RankToleranceScalesWithRows) {
    // 100 x 2: a column of ones and the same column with delta added to its
    // first entry. The largest norm is 10, so the tolerance is
    // 10 x 100 x 1e-12 = 1e-9 and the second column keeps a norm of about
    // delta.
    const auto design = [](double delta) {
        Matrix X;
        for (int i = 0; i < 100; ++i) {
            X.push_back(1.0);
            X.push_back(i == 0 ? 1.0 + delta : 1.0);
        }
        return X;
    };
    EXPECT_FALSE(LinearAlgebra::qrDecompose(design(1e-10), 100, 2)) << "below the tolerance";
    EXPECT_TRUE(LinearAlgebra::qrDecompose(design(1e-8), 100, 2)) << "above the tolerance";
}

TEST(LinearAlgebraQR, QtbLengthGuards) {
    const Matrix X{1, 1, 1, 2, 1, 3};
    const auto qr = LinearAlgebra::qrDecompose(X, 3, 2);
    ASSERT_TRUE(qr);
    const Matrix y{1, 2, 2};
    const auto expected = qr->qtb(y);
    ASSERT_EQ(expected.size(), 2u);

    // Entries beyond rows are ignored; the result always has cols entries.
    EXPECT_EQ(qr->qtb(Matrix{1, 2, 2, 100, -7}), expected);

    // Shorter than rows: empty, without reading past the span (the buffer
    // behind it is longer, so only the guard keeps the read in bounds).
    const Matrix buffer{1, 2, 2, 9};
    EXPECT_TRUE(qr->qtb(std::span<const double>(buffer.data(), 2)).empty());
    EXPECT_TRUE(qr->qtb(Matrix{}).empty());

    // A record put together by hand that does not fit its dimensions.
    auto broken = *qr;
    broken.householderVectors[1].pop_back();
    EXPECT_TRUE(broken.qtb(y).empty()) << "short reflector";
    broken = *qr;
    broken.householderScales.pop_back();
    EXPECT_TRUE(broken.qtb(y).empty()) << "missing scale";
    broken = *qr;
    broken.rows = 5;
    EXPECT_TRUE(broken.qtb(Matrix{1, 2, 2, 0, 0}).empty()) << "rows larger than the reflectors";
    broken = *qr;
    broken.cols = 3;
    EXPECT_TRUE(broken.qtb(y).empty()) << "cols larger than the reflector count";
    broken.cols = -1;
    EXPECT_TRUE(broken.qtb(y).empty()) << "negative cols";

    // A zero scale skips its reflector.
    broken = *qr;
    broken.householderScales = {0.0, 0.0};
    EXPECT_EQ(broken.qtb(y), (Matrix{1, 2}));
}

TEST(LinearAlgebraQR, SolveUpperTriangular) {
    // Entries below the diagonal are never read.
    const auto x = LinearAlgebra::solveUpperTriangular(Matrix{2, 1, kNaN, 4}, 2, Matrix{5, 8});
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, (Matrix{1.5, 2}));

    const auto empty = LinearAlgebra::solveUpperTriangular(Matrix{}, 0, Matrix{});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{1, 2, 0, 0}, 2, Matrix{1, 1})) << "zero diagonal";
    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{1e-300}, 1, Matrix{1})) << "diagonal 1e-300";
    EXPECT_TRUE(LinearAlgebra::solveUpperTriangular(Matrix{1e-299}, 1, Matrix{1e-299}));
    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{kNaN}, 1, Matrix{1})) << "NaN diagonal";
    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{1, 0, 0, 1}, 2, Matrix{1})) << "short b";
    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{1, 0, 0, 1}, 2, Matrix{1, 2, 3})) << "long b";
    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{1, 0, 0}, 2, Matrix{1, 2})) << "short R";
    EXPECT_FALSE(LinearAlgebra::solveUpperTriangular(Matrix{}, -1, Matrix{})) << "negative n";
}

TEST(LinearAlgebraQR, CovarianceFactorAbsentCases) {
    EXPECT_FALSE(LinearAlgebra::covarianceFactorFromR(Matrix{}, 0));
    EXPECT_FALSE(LinearAlgebra::covarianceFactorFromR(Matrix{1, 2, 3}, 2));
    EXPECT_FALSE(LinearAlgebra::covarianceFactorFromR(Matrix{1, 2, 0, 0}, 2)) << "singular R";
    const auto scalar = LinearAlgebra::covarianceFactorFromR(Matrix{-2}, 1);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(*scalar, (Matrix{0.25}));
}

// ---------------------------------------------------------------------------
// symmetricEigen

TEST(LinearAlgebraEigen, SmallCases) {
    const auto single = LinearAlgebra::symmetricEigen(Matrix{5}, 1);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->values, (Matrix{5}));
    EXPECT_EQ(single->vectors, (std::vector<Matrix>{{1}}));

    // Equal magnitudes in the second vector: the first entry is made positive.
    const auto pair = LinearAlgebra::symmetricEigen(Matrix{2, 1, 1, 2}, 2);
    ASSERT_TRUE(pair);
    expectNear(pair->values, {3, 1}, 1e-15, "values");
    const double h = 1 / std::sqrt(2.0);
    expectNear(pair->vectors[0], {h, h}, 1e-15, "first vector");
    expectNear(pair->vectors[1], {h, -h}, 1e-15, "second vector");

    // Already diagonal: sorted descending, equal values in column order.
    const auto diagonal = LinearAlgebra::symmetricEigen(Matrix{1, 0, 0, 0, 3, 0, 0, 0, 1}, 3);
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(diagonal->values, (Matrix{3, 1, 1}));
    EXPECT_EQ(diagonal->vectors, (std::vector<Matrix>{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}));

    // A negative largest component is flipped: -I has vectors e_i.
    const auto negative = LinearAlgebra::symmetricEigen(Matrix{-1, 0, 0, -1}, 2);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->vectors, (std::vector<Matrix>{{1, 0}, {0, 1}}));
}

// Above a small order the decomposition comes from LAPACK: the same values as
// R's eigen and as the Jacobi sweeps within 1e-10 of the largest value, and
// the same vectors under the sign rule.
TEST(LinearAlgebraEigen, LargerMatricesMatchREigenAndJacobi) {
    const std::vector<ReferenceCase> cases = loadReference("symmetric_eigen_reference.txt");
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& c : cases) {
        const std::int64_t n = c.dims[0];
        const auto order = static_cast<std::size_t>(n);
        const std::string label = "order " + std::to_string(n);
        const std::vector<double> S = toeplitzMatrix(n);
        const auto eigen = LinearAlgebra::symmetricEigen(S, n);
        ASSERT_TRUE(eigen) << label;
        const double scale = std::fabs(c["values"].front());
        expectNear(eigen->values, c["values"], 1e-10 * scale, label + " values");
        for (std::size_t k = 0; k < c["kept"].size(); ++k) {
            const auto j = static_cast<std::size_t>(c["kept"][k]) - 1;
            const std::vector<double> column(c["vectors"].begin() + static_cast<std::ptrdiff_t>(k * order),
                                             c["vectors"].begin() + static_cast<std::ptrdiff_t>((k + 1) * order));
            expectNear(eigen->vectors.at(j), withSignRule(column), 1e-10, label + " vector " + std::to_string(j));
        }
        if (n > 100) continue; // the sweeps take seconds beyond this
        const auto jacobi = LinearAlgebra::detail::jacobiEigen(S, n);
        ASSERT_TRUE(jacobi) << label;
        expectNear(eigen->values, jacobi->values, 1e-10 * scale, label + " against Jacobi");
        for (std::size_t j = 0; j < order; ++j)
            expectNear(eigen->vectors[j], jacobi->vectors[j], 1e-10, label + " Jacobi vector " + std::to_string(j));
    }
}

TEST(LinearAlgebraEigen, LargerMatrixWithARepeatedValueGivesAnOrthonormalBasis) {
    // Diagonal 2, 2, ..., 2, 5 bordered by nothing: the value 2 repeats 99 times.
    const std::int64_t n = 100;
    const auto order = static_cast<std::size_t>(n);
    std::vector<double> S(order * order, 0.0);
    for (std::size_t i = 0; i < order; ++i) S[i * order + i] = 2.0;
    S[order * order - 1] = 5.0;
    S[1] = S[order] = 0.5; // couples the first two coordinates
    const auto eigen = LinearAlgebra::symmetricEigen(S, n);
    ASSERT_TRUE(eigen);
    EXPECT_NEAR(eigen->values.front(), 5.0, 1e-12);
    EXPECT_NEAR(eigen->values[1], 2.5, 1e-12);
    EXPECT_NEAR(eigen->values.back(), 1.5, 1e-12);
    for (std::size_t j = 0; j < order; ++j) {
        // S v = lambda v, unit length, orthogonal to the others.
        const std::vector<double>& v = eigen->vectors[j];
        for (std::size_t i = 0; i < order; ++i) {
            double row = 0;
            for (std::size_t k = 0; k < order; ++k) row += S[i * order + k] * v[k];
            EXPECT_NEAR(row, eigen->values[j] * v[i], 1e-12) << "vector " << j;
        }
        for (std::size_t l = j; l < order; ++l) {
            double dot = 0;
            for (std::size_t i = 0; i < order; ++i) dot += v[i] * eigen->vectors[l][i];
            EXPECT_NEAR(dot, l == j ? 1.0 : 0.0, 1e-12) << "vectors " << j << ", " << l;
        }
    }
}

TEST(LinearAlgebraEigen, LargerDiagonalMatrixKeepsEqualValuesInColumnOrder) {
    const std::vector<double> diagonal = {1, 3, 1, 2, 2, 5, 1, 0, 0, 3, 1, 1, 4, 2, 1, 0, 7, 1, 1, 2};
    const auto order = diagonal.size();
    std::vector<double> S(order * order, 0.0);
    for (std::size_t i = 0; i < order; ++i) S[i * order + i] = diagonal[i];
    const auto eigen = LinearAlgebra::symmetricEigen(S, static_cast<std::int64_t>(order));
    ASSERT_TRUE(eigen);
    // Columns by descending value, equal values in column order.
    const std::vector<std::size_t> columns = {16, 5, 12, 1, 9, 3, 4, 13, 19, 0, 2, 6, 10, 11, 14, 17, 18, 7, 8, 15};
    for (std::size_t j = 0; j < order; ++j) {
        EXPECT_EQ(eigen->values[j], diagonal[columns[j]]) << "value " << j;
        std::vector<double> unit(order, 0.0);
        unit[columns[j]] = 1.0;
        EXPECT_EQ(eigen->vectors[j], unit) << "vector " << j;
    }
}

TEST(LinearAlgebraEigen, AbsentCases) {
    EXPECT_FALSE(LinearAlgebra::symmetricEigen(Matrix{}, 0));
    EXPECT_FALSE(LinearAlgebra::symmetricEigen(Matrix{1}, -1));
    EXPECT_FALSE(LinearAlgebra::symmetricEigen(Matrix{1, 2, 2}, 2));
    EXPECT_FALSE(LinearAlgebra::symmetricEigen(Matrix{1, 2, 2, 1, 0}, 2));
    EXPECT_FALSE(LinearAlgebra::symmetricEigen(Matrix{}, std::int64_t{1} << 33));
    // A NaN off the diagonal never converges.
    EXPECT_FALSE(LinearAlgebra::symmetricEigen(Matrix{1, kNaN, kNaN, 1}, 2));
    // Nor does a larger matrix with a non-finite entry get a decomposition.
    for (const double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
        std::vector<double> S = toeplitzMatrix(100);
        S[5 * 100 + 7] = S[7 * 100 + 5] = bad;
        EXPECT_FALSE(LinearAlgebra::symmetricEigen(S, 100));
    }
}

TEST(LinearAlgebraEigen, NaNOnAnOtherwiseDiagonalMatrixSortsLast) {
    // Nothing to rotate, so the NaN reaches the sort; it must not break it.
    const auto result = LinearAlgebra::symmetricEigen(Matrix{kNaN, 0, 0, 0, 2, 0, 0, 0, 5}, 3);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->values.size(), 3u);
    EXPECT_EQ(result->values[0], 5);
    EXPECT_EQ(result->values[1], 2);
    EXPECT_TRUE(std::isnan(result->values[2]));
    EXPECT_EQ(result->vectors[2], (Matrix{1, 0, 0}));
}

// OpenBLAS splits a call over its threads when it has more than one, and its
// eigen-decomposition and A^T v then sum in another order (the last bits
// differ at 4 or 8 threads). The engine's figures must not follow the count
// the process's OpenBLAS was given: by the environment, by the start that
// weighs the machine's thread count (/proc/loadavg), or by anyone else.
TEST(LinearAlgebraThreads, OneAnalysisGivesTheSameFiguresBitForBitWhateverOpenBLASsThreadCount) {
    // 120 items (the eigen-decomposition goes to LAPACK) of 3,000 cases, two
    // factors and noise, from a fixed seed.
    std::mt19937_64 generator(20261215);
    std::normal_distribution<double> normal(0.0, 1.0);
    constexpr std::size_t kItems = 120, kCases = 3000;
    PrincipalComponentsAnalyzer::Items items(kItems);
    for (std::size_t c = 0; c < kCases; ++c) {
        const double first = normal(generator), second = normal(generator);
        for (std::size_t i = 0; i < kItems; ++i)
            items[i].push_back(40.0 + (i % 2 ? first : second) * (1.0 + i % 7) + normal(generator) * 3.0);
    }
    std::vector<double> flat;
    for (std::size_t c = 0; c < kCases; ++c)
        for (std::size_t i = 0; i < kItems; ++i) flat.push_back(*items[i][c]);
    const std::vector<double> ones(kCases, 1.0);

    const auto run = [&](int threads) {
        openblas_set_num_threads(threads);
        return std::pair(PrincipalComponentsAnalyzer::analyze(items, true),
                         LinearAlgebra::multiplyTransposed(flat, kCases, kItems, ones));
    };
    const auto one = run(1);
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const auto many = run(threads);
        ASSERT_TRUE(one.first && many.first);
        EXPECT_EQ(*many.first, *one.first);
        EXPECT_EQ(many.second, one.second);
    }
    openblas_set_num_threads(1);
}

}  // namespace
}  // namespace linear_algebra_tests
}  // namespace vantrel
