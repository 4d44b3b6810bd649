/*
 * Checks CanonicalCorrelation::analyze against reference results for two variable sets taken from
 * the kSavings columns. It then tests how analyze drops incomplete rows, when it blocks with a
 * readiness issue, and when it returns no value at all. The first test runs each reference case
 * with the sets in either order, while the other tests build small columns by hand. analyze takes
 * optional-valued columns plus one name per column for each set. The tests expect readiness, case
 * counts, correlations, per-function tests and coefficients for both sets.
 */
#include "VantrelCore/multivariate/CanonicalCorrelation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2, script tests/data/multivariate/canonical_discriminant_reference.R
// (cancor(x, y) on LifeCycleSavings; Wilks, Bartlett and pchisq by hand).

namespace vantrel {
namespace canonical_correlation_tests {

namespace {

#include "data/multivariate/canonical_discriminant_reference.inc"

using Columns = CanonicalCorrelation::Columns;
// Shorthand for a missing cell inside the optional-valued columns built below.
constexpr auto NA = std::nullopt;

// Widens plain double columns to the optional-valued Columns type analyze takes, with every value
// present.
Columns columnsOf(const std::vector<std::vector<double>>& values) {
    Columns columns;
    for (const auto& v : values) columns.emplace_back(v.begin(), v.end());
    return columns;
}

// Makes count names stem0, stem1, and so on; the name lists must match the column counts, as
// NoResultForUnusableShapes shows.
std::vector<std::string> names(std::size_t count, const std::string& stem) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

TEST(CanonicalCorrelationAnalyze, EqualsRCancorOnBothSides) {
    const Columns population = columnsOf({kSavings[0], kSavings[1]});
    const Columns savings = columnsOf({kSavings[2], kSavings[3], kSavings[4]});
    for (const auto& ref : kCanonicalReference) {
        // Only the reference case named "savings swapped" puts the three savings columns in X and
        // the two population columns in Y; every other case keeps population as X.
        const bool swapped = std::string(ref.name) == "savings swapped";
        const Columns& x = swapped ? savings : population;
        const Columns& y = swapped ? population : savings;
        const auto result = CanonicalCorrelation::analyze(x, names(x.size(), "x"), y, names(y.size(), "y"));
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->readiness.has_value());
        EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::ready);
        // With p = 2 and q = 3 (or 3 and 2 when swapped) the threshold is p + q + 1 = 6, so at
        // least 7 complete rows are needed; 50 are used.
        EXPECT_EQ(result->readiness->minimumRequired, "More than p + q + 1 = 6 complete cases");
        EXPECT_EQ(result->casesUsed, 50);
        ASSERT_EQ(result->functionCount, 2);
        // Two functions, the smaller set's size; m also sets the stride of the flattened reference
        // coefficients.
        const std::size_t m = 2;
        for (std::size_t f = 0; f < m; ++f) {
            EXPECT_NEAR(result->canonicalCorrelations[f], ref.cor[f], 1e-12) << ref.name;
            // Each eigenvalue is expected to be the squared canonical correlation: a correlation
            // of 0.5 would give 0.25.
            EXPECT_NEAR(result->eigenvalues[f], ref.cor[f] * ref.cor[f], 1e-12);
            const auto& test = result->functions[f];
            EXPECT_NEAR(test.wilksLambda, ref.wilks[f], 1e-12) << ref.name;
            // Chi-square gets a looser absolute tolerance than the other statistics.
            EXPECT_NEAR(test.chiSquare, ref.chisq[f], 1e-9) << ref.name;
            EXPECT_EQ(test.degreesOfFreedom, ref.df[f]);
            // The tolerance adds an absolute 1e-12 to 1e-9 relative to p, so very small p-values
            // are still checked tightly against their own size.
            EXPECT_NEAR(test.pValue, ref.p[f], 1e-12 + 1e-9 * ref.p[f]) << ref.name;
        }
        // Reference coefficients are stored flat, variable by variable: variable i and function f
        // sit at i * m + f, so with m = 2 the second function of x1 is index 3. The tolerance
        // scales with 1 + |reference|, acting absolutely near zero and relatively for large
        // coefficients.
        for (std::size_t i = 0; i < x.size(); ++i)
            for (std::size_t f = 0; f < m; ++f)
                EXPECT_NEAR(result->coefficientsX[i][f], ref.xcoef[i * m + f], 1e-10 * (1 + std::fabs(ref.xcoef[i * m + f])))
                    << ref.name << " x" << i << " f" << f;
        for (std::size_t i = 0; i < y.size(); ++i)
            for (std::size_t f = 0; f < m; ++f)
                EXPECT_NEAR(result->coefficientsY[i][f], ref.ycoef[i * m + f], 1e-10 * (1 + std::fabs(ref.ycoef[i * m + f])))
                    << ref.name << " y" << i << " f" << f;
    }
}

TEST(CanonicalCorrelationAnalyze, IncompleteRowsLeaveBothSets) {
    Columns x = columnsOf({kSavings[0], kSavings[1]});
    Columns y = columnsOf({kSavings[2], kSavings[3], kSavings[4]});
    // Baseline that the padded run must reproduce exactly.
    const auto full = CanonicalCorrelation::analyze(x, names(2, "x"), y, names(3, "y"));
    // Row 51: X0 missing, X1 = 1, every Y = 2, so the row is incomplete.
    x[0].push_back(NA);
    x[1].push_back(1.0);
    for (auto& column : y) column.push_back(2.0);
    // Row 52: X1 infinite, X0 = 3, every Y = 2; the test expects a non-finite value to drop the
    // row like a missing one.
    x[1].push_back(std::numeric_limits<double>::infinity());
    x[0].push_back(3.0);
    for (auto& column : y) column.push_back(2.0);
    const auto padded = CanonicalCorrelation::analyze(x, names(2, "x"), y, names(3, "y"));
    ASSERT_TRUE(full && padded);
    EXPECT_EQ(padded->casesUsed, 50);
    // totalRows counts both added rows while casesUsed stays at 50.
    EXPECT_EQ(padded->readiness->totalRows, 52);
    // Exact equality rather than a tolerance: dropping those rows must leave the results bit for
    // bit unchanged.
    EXPECT_EQ(padded->canonicalCorrelations, full->canonicalCorrelations);
    EXPECT_EQ(padded->coefficientsX, full->coefficientsX);
}

TEST(CanonicalCorrelationAnalyze, BlockedResults) {
    const std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8}, b = {2, 1, 4, 3, 6, 5, 8, 9}, c = {5, 3, 4, 1, 2, 8, 6, 7},
                              d = {3, 3, 1, 2, 5, 4, 7, 6}, e = {1, 4, 2, 6, 3, 8, 5, 9};
    // First n values of a column as optional cells; cut(a, 6) gives 1 through 6.
    const auto cut = [](const std::vector<double>& v, std::size_t n) {
        return std::vector<std::optional<double>>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    };
    struct Case {
        Columns x, y;
        std::string message;
    };
    const std::string six = "Canonical correlation needs more than p + q + 1 = 6 complete cases; only 6 are available.";
    // A variance near 1e18 beside one near 1e-13: the factor exists, but its
    // diagonal spans more than the inverse's scale-relative pivot test allows.
    const auto scaled = [](const std::vector<double>& v, double factor) {
        // Keeps all eight values, each multiplied by factor.
        std::vector<std::optional<double>> out;
        for (const double x : v) out.push_back(x * factor);
        return out;
    };
    // The cases, in order, are: 6 rows, one short of the 7 needed; X with column a twice; Y with
    // column d twice; X with a badly scaled pair; Y with a badly scaled pair. Duplicate columns
    // are expected to fail the positive-definite check, and scaled ones the singularity check.
    const std::vector<Case> cases = {
        {{cut(a, 6), cut(b, 6)}, {cut(c, 6), cut(d, 6), cut(e, 6)}, six},
        {{cut(a, 8), cut(a, 8)}, {cut(c, 8), cut(d, 8), cut(e, 8)},
         "Set X covariance matrix is not positive definite (likely collinear X variables); cannot run CCA."},
        {{cut(a, 8), cut(b, 8)}, {cut(c, 8), cut(d, 8), cut(d, 8)},
         "Set Y covariance matrix is not positive definite (likely collinear Y variables); cannot run CCA."},
        {{scaled(a, 1e9), scaled(c, 1e-7)}, {cut(b, 8), cut(d, 8), cut(e, 8)},
         "Set X covariance matrix is singular; cannot run CCA."},
        {{cut(a, 8), cut(b, 8)}, {scaled(c, 1e9), scaled(d, 1e-7), cut(e, 8)},
         "Set Y covariance matrix is singular; cannot run CCA."},
    };
    for (const auto& c : cases) {
        const auto result = CanonicalCorrelation::analyze(c.x, names(2, "x"), c.y, names(3, "y"));
        ASSERT_TRUE(result.has_value()) << c.message;
        ASSERT_TRUE(result->readiness.has_value());
        EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::blocked);
        ASSERT_EQ(result->readiness->issues.size(), 1u);
        EXPECT_EQ(result->readiness->issues[0].message, c.message);
        EXPECT_EQ(result->readiness->issues[0].status, AnalysisReadinessStatus::blocked);
        // Blocked results also name the invertibility requirement, unlike the ready message
        // checked in the first test.
        EXPECT_EQ(result->readiness->minimumRequired,
                  "More than p + q + 1 = 6 complete cases and invertible within-set covariance matrices");
        // functionCount is still min(p, q) = 2 even though every per-function vector stays empty.
        EXPECT_EQ(result->functionCount, 2);
        EXPECT_TRUE(result->canonicalCorrelations.empty() && result->coefficientsX.empty() && result->functions.empty());
    }
    // Seven rows are enough for p = 2, q = 3.
    const auto seven = CanonicalCorrelation::analyze({cut(a, 7), cut(b, 7)}, names(2, "x"),
                                                     {cut(c, 7), cut(d, 7), cut(e, 7)}, names(3, "y"));
    // Seven rows is the smallest count above 6, so this is the passing boundary.
    ASSERT_TRUE(seven.has_value());
    EXPECT_EQ(seven->readiness->status, AnalysisReadinessStatus::ready);
    // Every coefficient column starts with a positive X coefficient.
    for (std::size_t f = 0; f < 2; ++f) EXPECT_GT(seven->coefficientsX[0][f], 0);
}

// Shapes for which analyze returns no value at all, rather than a blocked readiness.
TEST(CanonicalCorrelationAnalyze, NoResultForUnusableShapes) {
    const Columns x = {{1.0, 2.0, 3.0}}, y = {{3.0, 1.0, 2.0}};
    EXPECT_FALSE(CanonicalCorrelation::analyze({}, {}, y, {"y"}));
    EXPECT_FALSE(CanonicalCorrelation::analyze(x, {"x"}, {}, {}));
    // Two names for one X column: the name count must equal the column count.
    EXPECT_FALSE(CanonicalCorrelation::analyze(x, {"x", "extra"}, y, {"y"}));
    EXPECT_FALSE(CanonicalCorrelation::analyze(x, {"x"}, y, {}));
    // Columns of zero length.
    EXPECT_FALSE(CanonicalCorrelation::analyze({{}}, {"x"}, {{}}, {"y"}));
    // X has 3 rows while Y has only 2.
    EXPECT_FALSE(CanonicalCorrelation::analyze(x, {"x"}, {{1.0, 2.0}}, {"y"}));
    EXPECT_FALSE(CanonicalCorrelation::analyze({{NA, 1.0}}, {"x"}, {{1.0, NA}}, {"y"})); // no complete row
    // Two thousand X columns of three constant values against one Y column; the test expects no
    // result.
    const Columns wide(2'000, std::vector<std::optional<double>>(3, 1.0));
    EXPECT_FALSE(CanonicalCorrelation::analyze(wide, names(2'000, "x"), y, {"y"}));
}

} // namespace
}  // namespace canonical_correlation_tests
} // namespace vantrel
