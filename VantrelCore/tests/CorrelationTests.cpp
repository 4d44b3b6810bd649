/*
 * Checks the pearson, spearman and kendallTauB correlations, partialCorrelation and
 * simpleLinearRegression of RelationshipTests against reference numbers from R, and checks Kendall
 * against a direct pairwise definition where ties, NaN and infinities occur. Each statistic has a
 * plain-vector form and an optional-column form. The tests expect the two forms to agree, and
 * expect the optional form to use only positions where both columns hold a value. The correlate
 * helpers send one Method to either form, so one table or loop covers all three coefficients.
 * Degenerate inputs, such as too few pairs, a column without spread or a singular covariate, must
 * give no result rather than a number.
 */
#include "VantrelCore/stats/Correlation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Reference numbers: R 4.2, script tests/data/stats/rank_and_correlation_reference.R
// (cor.test(..., exact = FALSE), lm, residual partial correlations).

namespace vantrel {
namespace correlation_tests {

namespace {

using OptionalColumn = std::vector<std::optional<double>>;
// NaN never compares equal, even to another NaN, so it never counts as a tie in the Kendall checks
// below.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// These twenty-value columns share one length with the two covariate columns, so partial
// correlation can pair them row by row.
const std::vector<double> colX = {51.2, 61.5, 43.4, 45.9, 60.4, 50.3, 41.2, 59.5, 64.7, 45.6,
                                  36.2, 48.7, 48.5, 47.0, 64.0, 39.7, 62.6, 37.3, 42.1, 56.3};
// Holds one tie (37.5 twice).
const std::vector<double> colY = {37.5, 42.1, 28.1, 28.4, 37.2, 33.6, 23.7, 37.4, 42.3, 27.4,
                                  26.3, 32.6, 41.2, 30.1, 35.8, 21.6, 37.5, 27.9, 23.2, 36.1};
const std::vector<double> colZ1 = {24.5, 5.6,  7.4,  15.0, 20.1, 16.3, 10.2, 21.1, 20.8, 11.1,
                                   23.0, 16.4, 11.8, 13.6, 18.1, 11.6, 5.1,  8.8,  17.7, 11.0};
const std::vector<double> colZ2 = {-0.09, 1.53, 1.05,  -0.29, 2.75,  -1.15, 0.91,  -0.27, 0.13, 0.71,
                                   0.22,  0.64, -1.53, -1.51, 0.61,  -0.96, -1.03, -1.47, 1.27, 0.75};
// colC and colD form a separate fifteen-value pair with no repeated values in either column.
const std::vector<double> colC = {-0.046, 0.521, -0.642, 0.309, 0.394, -0.661, 1.718, 0.557,
                                  1.197,  -0.62, -0.74,  -0.344, -0.106, 0.632, 0.248};
const std::vector<double> colD = {-0.097, -1.729, 0.541, 2.156, 0.349, 1.797, 1.117, -0.995,
                                  -0.591, 2.198,  -2.103, -0.284, -0.718, -1.191, 0.472};

// Wraps every value as present, so the optional-column overloads see exactly the data the plain
// overloads see.
OptionalColumn present(const std::vector<double>& values) { return OptionalColumn(values.begin(), values.end()); }

enum class Method { pearson, spearman, kendall };

// Sends one Method to the plain-vector overload; the trailing nullopt is reached only by a Method
// value outside the three named enumerators.
std::optional<CorrelationResult> correlate(Method method, const std::vector<double>& x, const std::vector<double>& y) {
    switch (method) {
    case Method::pearson: return RelationshipTests::pearson(x, y);
    case Method::spearman: return RelationshipTests::spearman(x, y);
    case Method::kendall: return RelationshipTests::kendallTauB(x, y);
    }
    return std::nullopt;
}

// The same dispatch for optional columns lets one loop exercise both overload sets.
std::optional<CorrelationResult> correlate(Method method, const OptionalColumn& x, const OptionalColumn& y) {
    switch (method) {
    case Method::pearson: return RelationshipTests::pearson(x, y);
    case Method::spearman: return RelationshipTests::spearman(x, y);
    case Method::kendall: return RelationshipTests::kendallTauB(x, y);
    }
    return std::nullopt;
}

TEST(RelationshipTestsCorrelation, MatchesR) {
    struct Case {
        std::string name;
        Method method;
        // These point at the file-level columns, which outlive the case table.
        const std::vector<double>* x;
        const std::vector<double>* y;
        double r, p;
    };
    const std::vector<Case> cases = {
        {"pearson x,y", Method::pearson, &colX, &colY, 0.84069651664466949, 3.4664004695782815e-06},
        {"pearson c,d", Method::pearson, &colC, &colD, -0.10276114933896782, 0.71553560540050265},
        {"spearman x,y (tied y)", Method::spearman, &colX, &colY, 0.86273041076659052, 9.8793065401771074e-07},
        {"spearman c,d", Method::spearman, &colC, &colD, -0.17857142857142855, 0.52428436004655254},
        {"kendall c,d", Method::kendall, &colC, &colD, -0.12380952380952383, 0.52000794587359689},
        {"kendall x,z1", Method::kendall, &colX, &colZ1, 0.1368421052631579, 0.39892013747245542},
        // Tied y: tau-b as R; p by hand with the untied variance of S (S = 133).
        {"kendall x,y (tied y)", Method::kendall, &colX, &colY, 0.7018494087712781, 1.5953803552499684e-05},
    };
    for (const Case& c : cases) {
        const auto plain = correlate(c.method, *c.x, *c.y);
        ASSERT_TRUE(plain.has_value()) << c.name;
        EXPECT_NEAR(plain->r, c.r, 1e-12) << c.name;
        // The p tolerance is 1e-12 absolute plus 1e-9 relative, so a tiny p such as 9.9e-7 is
        // still checked to about nine significant digits.
        EXPECT_NEAR(plain->pValue, c.p, 1e-12 + 1e-9 * c.p) << c.name;
        // n counts complete pairs; with nothing missing it equals the column length, 20 or 15.
        EXPECT_EQ(plain->n, static_cast<std::int64_t>(c.x->size())) << c.name;
        // The optional form with every value present is the same computation.
        const auto optional = correlate(c.method, present(*c.x), present(*c.y));
        ASSERT_TRUE(optional.has_value()) << c.name;
        EXPECT_EQ(*optional, *plain) << c.name;
    }
}

TEST(RelationshipTestsCorrelation, PairingSkipsMissingAndStopsAtShorterColumn) {
    // Only positions with both values count: x = 1, 2, -, 4 with y = 2, 4, 6, 8 uses three pairs.
    const OptionalColumn x = {1.0, 2.0, std::nullopt, 4.0};
    const OptionalColumn y = {2.0, 4.0, 6.0, 8.0};
    // All three used points lie on y = 2x, so every coefficient reaches exactly 1.
    for (Method method : {Method::pearson, Method::spearman, Method::kendall}) {
        const auto result = correlate(method, x, y);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->n, 3);
        EXPECT_DOUBLE_EQ(result->r, 1.0);
    }
    // Extra positions of the longer column are ignored, with missing entries in either column.
    const OptionalColumn shortX = {std::nullopt, 3.0, 1.0, 2.0, 5.0};
    // Position 0 lacks x, position 3 lacks y, and positions 5 and 6 exist only in longY, which
    // leaves the pairs (3, 30), (1, 10) and (5, 50).
    const OptionalColumn longY = {9.0, 30.0, 10.0, std::nullopt, 50.0, 7.0, 7.0};
    const auto cut = RelationshipTests::pearson(shortX, longY);
    const auto same = RelationshipTests::pearson(std::vector<double>{3, 1, 5}, std::vector<double>{30, 10, 50});
    ASSERT_TRUE(cut && same);
    EXPECT_EQ(*cut, *same);
}

TEST(RelationshipTestsCorrelation, PerfectAndDegenerateInputs) {
    const auto perfect = RelationshipTests::pearson(std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6});
    ASSERT_TRUE(perfect.has_value());
    EXPECT_EQ(perfect->r, 1.0);
    EXPECT_EQ(perfect->n, 3);
    // t = sqrt(1 / 1e-15) ~ 3.16e7 on 1 df: p = 2 atan(1/t) / pi ~ 2.01e-8
    EXPECT_NEAR(perfect->pValue, 2.0 / M_PI * std::atan(1.0 / std::sqrt(1e15)), 1e-15);

    // Spearman works on ranks, so the outlying 1000 still ranks fourth and r is exactly 1.
    const auto spearman =
        RelationshipTests::spearman(std::vector<double>{1, 2, 3, 4}, std::vector<double>{10, 20, 30, 1000});
    ASSERT_TRUE(spearman.has_value());
    EXPECT_EQ(spearman->r, 1.0);

    const auto kendall = RelationshipTests::kendallTauB(std::vector<double>{1, 2, 3}, std::vector<double>{3, 2, 1});
    ASSERT_TRUE(kendall.has_value());
    EXPECT_EQ(kendall->r, -1.0);  // S = -3, D = 9
    // p is the two-sided normal tail of |S| / sqrt(var S), with var S = n(n-1)(2n+5)/18 =
    // 3*2*11/18 = 11/3, so z = 3 / sqrt(11/3) = 9 / sqrt(33), about 1.57, with no continuity
    // correction.
    EXPECT_NEAR(kendall->pValue, std::erfc(9.0 / std::sqrt(33.0) / std::sqrt(2.0)), 1e-14);

    const std::vector<double> flat = {5, 5, 5};
    const std::vector<double> rising = {1, 2, 3};
    // Each call must give no result: a constant column has no spread, two pairs are too few, an
    // empty input has none, and the optional case keeps only two complete pairs once position 1 is
    // dropped.
    for (Method method : {Method::pearson, Method::spearman, Method::kendall}) {
        EXPECT_FALSE(correlate(method, rising, flat));
        EXPECT_FALSE(correlate(method, flat, rising));
        EXPECT_FALSE(correlate(method, std::vector<double>{1, 2}, std::vector<double>{3, 4}));
        EXPECT_FALSE(correlate(method, std::vector<double>{}, std::vector<double>{}));
        EXPECT_FALSE(correlate(method, OptionalColumn{1.0, std::nullopt, 3.0}, OptionalColumn{1.0, 2.0, 3.0}));
    }
}

TEST(RelationshipTestsCorrelation, NaNInputGivesNoResultOrNaNButNeverCrashes) {
    const std::vector<double> withNaN = {1, 2, nan, 4, 5};
    const std::vector<double> other = {2, 1, 4, 3, 6};
    EXPECT_FALSE(RelationshipTests::pearson(withNaN, other));  // no spread can be measured
    const auto spearman = RelationshipTests::spearman(withNaN, other);  // NaN ranks last
    ASSERT_TRUE(spearman.has_value());
    EXPECT_TRUE(std::isfinite(spearman->r));
    // The denominator still counts the pairs that touch the NaN. No two x values are equal, so
    // both tie terms are 0, D = 10 * 10, and r = 4 / sqrt(100).
    const auto kendall = RelationshipTests::kendallTauB(withNaN, other);
    ASSERT_TRUE(kendall.has_value());
    // Pairs touching the NaN have sign 0: S over the other four cases is 4.
    EXPECT_NEAR(kendall->r, 4.0 / 10.0, 1e-15);
}

// Kendall's S by its definition, sum over i < j of sign(dx) sign(dy).
std::int64_t definitionS(const std::vector<double>& x, const std::vector<double>& y) {
    // A NaN difference, including infinity minus infinity, fails both comparisons and scores 0.
    auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    std::int64_t s = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = i + 1; j < x.size(); ++j) s += sign(x[i] - x[j]) * sign(y[i] - y[j]);
    return s;
}

// Counts the pairs i < j whose values compare equal. -0.0 equals 0.0 and two infinities are equal,
// but a NaN equals nothing.
double definitionTieTerm(const std::vector<double>& v) {
    double t = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t j = i + 1; j < v.size(); ++j) t += (v[i] == v[j]) ? 1 : 0;
    return t;
}

TEST(RelationshipTestsCorrelation, KendallAgreesWithPairwiseDefinitionOnTiedData) {
    // The fast S must equal the pairwise sum with heavy ties, infinities and NaNs.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> level(0, 5);
    std::uniform_int_distribution<int> special(0, 30);
    for (int round = 0; round < 200; ++round) {
        // n runs from 3 to 42. x takes integer levels 0 to 5 and y takes half-steps 0 to 2.5, so
        // ties are frequent in both columns.
        const std::size_t n = 3 + static_cast<std::size_t>(round % 40);
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = level(rng);
            y[i] = level(rng) * 0.5;
            // About one entry in 31 becomes each special value: a NaN x, an infinite y, or a -0.0
            // y that ties with the 0.0 level.
            const int s = special(rng);
            if (s == 0) x[i] = nan;
            if (s == 1) y[i] = std::numeric_limits<double>::infinity();
            if (s == 2) y[i] = -0.0;
        }
        // n0 is the number of pairs, and d is the product of the untied pair counts of x and y,
        // which is the squared tau-b denominator.
        const double n0 = static_cast<double>(n) * (n - 1) / 2.0;
        const double d = (n0 - definitionTieTerm(x)) * (n0 - definitionTieTerm(y));
        const auto result = RelationshipTests::kendallTauB(x, y);
        // When every pair in either column is tied, d is 0 and kendallTauB must give no result.
        if (!(d > 0)) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        // EXPECT_DOUBLE_EQ allows only a few ULPs, so the fast S must equal the pairwise S, with
        // rounding allowed only in the final division.
        EXPECT_DOUBLE_EQ(result->r, static_cast<double>(definitionS(x, y)) / std::sqrt(d)) << "round " << round;
    }
}

TEST(RelationshipTestsPartialCorrelation, MatchesResidualMethod) {
    struct Case {
        std::string name;
        std::vector<std::vector<double>> covariates;
        double r, p;
        std::int64_t m;
    };
    const std::vector<Case> cases = {
        {"one covariate", {colZ1}, 0.83912748886200861, 7.1060730129858053e-06, 20},
        {"two covariates", {colZ1, colZ2}, 0.85842831048703705, 5.1535586736170478e-06, 20},
    };
    for (const Case& c : cases) {
        // m is the expected count of complete cases used after listwise deletion.
        const auto plain = RelationshipTests::partialCorrelation(colX, colY, c.covariates);
        ASSERT_TRUE(plain.has_value()) << c.name;
        EXPECT_NEAR(plain->r, c.r, 1e-12) << c.name;
        EXPECT_NEAR(plain->pValue, c.p, 1e-15) << c.name;
        EXPECT_EQ(plain->n, c.m) << c.name;
        std::vector<OptionalColumn> optionalCovariates;
        for (const auto& column : c.covariates) optionalCovariates.push_back(present(column));
        const auto optional = RelationshipTests::partialCorrelation(present(colX), present(colY), optionalCovariates);
        ASSERT_TRUE(optional.has_value()) << c.name;
        // Here the optional form is held to 1e-15 rather than to exact equality of the whole
        // result.
        EXPECT_NEAR(optional->r, plain->r, 1e-15) << c.name;
        EXPECT_EQ(optional->n, plain->n) << c.name;
    }

    // Listwise deletion over x, y and every covariate (three rows lost).
    OptionalColumn x = present(colX), y = present(colY), z2 = present(colZ2);
    // The gaps sit in different rows (2, 6 and 11), so three distinct rows are lost: 20 - 3 = 17.
    x[2] = std::nullopt;
    y[6] = std::nullopt;
    z2[11] = std::nullopt;
    const auto listwise = RelationshipTests::partialCorrelation(x, y, {present(colZ1), z2});
    ASSERT_TRUE(listwise.has_value());
    EXPECT_EQ(listwise->n, 17);
    EXPECT_NEAR(listwise->r, 0.84029683380801223, 1e-12);
    EXPECT_NEAR(listwise->pValue, 8.7922799281450571e-05, 1e-15);
}

TEST(RelationshipTestsPartialCorrelation, AbsentCases) {
    const std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {2, 1, 4, 3, 6, 5}, z = {1, 3, 2, 5, 4, 7};
    // One covariate needs five complete cases: four are not enough.
    EXPECT_TRUE(RelationshipTests::partialCorrelation(std::vector<double>(x.begin(), x.begin() + 5),
                                                      std::vector<double>(y.begin(), y.begin() + 5),
                                                      {std::vector<double>(z.begin(), z.begin() + 5)}));
    EXPECT_FALSE(RelationshipTests::partialCorrelation(std::vector<double>(x.begin(), x.begin() + 4),
                                                       std::vector<double>(y.begin(), y.begin() + 4),
                                                       {std::vector<double>(z.begin(), z.begin() + 4)}));
    const OptionalColumn zWithGaps = {1.0, std::nullopt, 2.0, 5.0, std::nullopt, 7.0};
    // The covariate's gaps at positions 1 and 4 leave four complete rows, which fails like the
    // four-case call above.
    EXPECT_FALSE(RelationshipTests::partialCorrelation(present(x), present(y), {zWithGaps}));
    // Unequal lengths, in y or in a covariate.
    EXPECT_FALSE(RelationshipTests::partialCorrelation(x, std::vector<double>(y.begin(), y.end() - 1), {z}));
    EXPECT_FALSE(RelationshipTests::partialCorrelation(x, y, {std::vector<double>(z.begin(), z.end() - 1)}));
    // A covariate without spread, and one equal to x (singular correlation matrix).
    EXPECT_FALSE(RelationshipTests::partialCorrelation(x, y, {std::vector<double>(6, 3.0)}));
    EXPECT_FALSE(RelationshipTests::partialCorrelation(x, y, {x}));
    // No covariates: the plain Pearson correlation on n - 2 df.
    const auto none = RelationshipTests::partialCorrelation(x, y, {});
    const auto pearson = RelationshipTests::pearson(x, y);
    ASSERT_TRUE(none && pearson);
    EXPECT_NEAR(none->r, pearson->r, 1e-14);
    EXPECT_NEAR(none->pValue, pearson->pValue, 1e-13);
}

TEST(RelationshipTestsRegression, MatchesLm) {
    const auto line = RelationshipTests::simpleLinearRegression(colX, colY);
    ASSERT_TRUE(line.has_value());
    EXPECT_NEAR(line->intercept, 2.96942232128982964, 1e-11);
    EXPECT_NEAR(line->slope, 0.58703066650850166, 1e-13);
    EXPECT_NEAR(line->rSquared, 0.70677063309848109, 1e-13);
    EXPECT_EQ(line->n, 20);

    // The points satisfy y = 2x + 1 exactly, so the fit recovers slope 2 and intercept 1, and
    // rSquared is exactly 1.
    const auto exact = RelationshipTests::simpleLinearRegression(std::vector<double>{1, 2, 3}, std::vector<double>{3, 5, 7});
    ASSERT_TRUE(exact.has_value());
    EXPECT_NEAR(exact->slope, 2.0, 1e-14);
    EXPECT_NEAR(exact->intercept, 1.0, 1e-14);
    EXPECT_EQ(exact->rSquared, 1.0);
    EXPECT_EQ(exact->n, 3);
}

TEST(RelationshipTestsRegression, UnequalLengthsUseThePairedPositionsOnly) {
    // lm(y[1:14] ~ x[1:14]): the extra y values must not shift the means or spreads.
    const std::vector<double> shortX(colX.begin(), colX.begin() + 14);
    const std::vector<double> shortY(colY.begin(), colY.begin() + 14);
    // Both orders, a short x with the full y and the full x with a short y, must give the fit of
    // the first 14 pairs.
    for (const auto& [x, y] : {std::pair{&shortX, &colY}, std::pair{&colX, &shortY}}) {
        const auto line = RelationshipTests::simpleLinearRegression(*x, *y);
        ASSERT_TRUE(line.has_value());
        EXPECT_NEAR(line->intercept, 1.40747040366544596, 1e-11);
        EXPECT_NEAR(line->slope, 0.63655079441653717, 1e-13);
        EXPECT_NEAR(line->rSquared, 0.72374936177514415, 1e-13);
        EXPECT_EQ(line->n, 14);
    }
}

TEST(RelationshipTestsRegression, AbsentCases) {
    // A constant x, a constant y, only two shared pairs, and a NaN entry each give no fitted line.
    EXPECT_FALSE(RelationshipTests::simpleLinearRegression(std::vector<double>{4, 4, 4}, std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(RelationshipTests::simpleLinearRegression(std::vector<double>{1, 2, 3}, std::vector<double>{5, 5, 5}));
    EXPECT_FALSE(RelationshipTests::simpleLinearRegression(std::vector<double>{1, 2}, std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(RelationshipTests::simpleLinearRegression(std::vector<double>{1, nan, 3}, std::vector<double>{1, 2, 3}));
}

} // namespace
}  // namespace correlation_tests
} // namespace vantrel
