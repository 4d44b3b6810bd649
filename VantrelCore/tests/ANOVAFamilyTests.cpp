/*
 * Checks the ANCOVA, factorial ANOVA, MANOVA and repeated-measures ANOVA models against reference
 * tables from the included data file and against small hand-built edge cases. Each test calls a
 * model's static entry point, compares numbers through expectRelative and inspects the
 * AnalysisReadiness record on the result, either as the exact ordered list of issue messages or by
 * fragment through mentions. Entry points return an empty optional when no model can be built at
 * all. A returned result can still carry a blocked status, with its values filled in or left NaN.
 * Columns with NaN for missing values are turned into optional columns by optionals, so some cases
 * run with both the optional and the plain double form.
 */
#include "VantrelCore/models/ANCOVATests.hpp"
#include "VantrelCore/models/FactorialANOVATests.hpp"
#include "VantrelCore/models/MultivariateANOVA.hpp"
#include "VantrelCore/models/RepeatedMeasuresANOVA.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace anova_family_tests {
namespace {

using namespace vantrel;
using enum AnalysisReadinessStatus;

// Quiet NaN marks an absent value; passed in a plain double column the models drop its row, as the
// deletion tests expect.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
// Infinity is dropped like a missing value but gets its own "infinite value" message, separate
// from the missing-row count.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One three-factor reference data set: three label columns, the outcome and the expected table,
// with terms in the order noted below.
struct FactorialReference {
    std::vector<std::string> a, b, c;
    std::vector<double> y;
    struct Term {
        // Sum of squares, degrees of freedom, F, p and partial eta squared for one term; df is
        // stored as a double and cast to an integer when compared.
        double ss, df, f, p, eta;
    };
    std::vector<Term> terms; // A, B, C, A:B, A:C, B:C, A:B:C
    // Expected Error sum of squares, error df and Total sum of squares, checked against the Error
    // and Total rows of the result.
    double sse, dfError, sst;
};

// One MANOVA reference data set; outcomes holds one column per outcome, each as long as groups.
struct MANOVAReference {
    std::vector<std::string> groups;
    std::vector<std::vector<double>> outcomes;
    double stats[4][5]; // Pillai, Wilks, Hotelling-Lawley, Roy: statistic, approx F, num df, den df, p
};

#include "data/models/anova_reference.inc"

// The tolerance is absolute when |expected| <= 1 and relative above it: expected 250 with 1e-10
// allows 2.5e-8, expected 0.003 allows 1e-10. The label names the value in a failure message.
void expectRelative(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::abs(expected))) << what;
}

// NaN becomes nullopt and every other value, infinities included, is kept, since std::isnan is
// false for infinity.
std::vector<std::optional<double>> optionals(const std::vector<double>& values) {
    std::vector<std::optional<double>> out;
    for (const double v : values) out.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
    return out;
}

// Keeps the issue messages in their order, so a comparison against a vector also checks order and
// count.
std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> out;
    for (const auto& issue : readiness.issues) out.push_back(issue.message);
    return out;
}

// Substring test over every issue; used where only the presence of a message matters, not its full
// text or position.
bool mentions(const AnalysisReadiness& readiness, const std::string& fragment) {
    for (const auto& issue : readiness.issues)
        if (issue.message.find(fragment) != std::string::npos) return true;
    return false;
}

// ---- ANCOVA ---------------------------------------------------------------

const std::string kCausal = "Adjusting for covariates controls for the variables you measured, not for everything that "
                            "differs between groups. ANCOVA is statistical control, not causal proof; an adjusted "
                            "group difference does not establish that the group caused it.";

// In the reference data, 36 rows drop to 34 complete ones across three groups with two covariates.
TEST(ANCOVATests, EqualsRLinearModelWithCovariates) {
    const std::vector<std::vector<std::optional<double>>> covariates{optionals(kAncovaX1), optionals(kAncovaX2)};
    const std::vector<std::string> names{"age", "dose"};
    const auto result = ANCOVATests::test(optionals(kAncovaY), kAncovaGroups, covariates, names, "arm");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->groupFactorName, "arm");
    EXPECT_EQ(result->n, 34);
    expectRelative(result->groupF, kAncovaGroupTest[0], 1e-10, "F");
    expectRelative(result->groupPValue, kAncovaGroupTest[1], 1e-9, "p");
    EXPECT_EQ(result->groupDFNumerator, 2);
    // Error df 29 = 34 cases - 3 group levels - 2 covariate slopes.
    EXPECT_EQ(result->groupDFDenominator, 29);
    expectRelative(result->meanSquareError, kAncovaGroupTest[4], 1e-11, "sigma(fit)^2");
    expectRelative(result->partialEtaSquared, kAncovaGroupTest[5], 1e-10, "partial eta squared");
    ASSERT_EQ(result->covariateEffects.size(), 2u);
    for (int j = 0; j < 2; ++j) {
        const ANCOVACovariateEffect& effect = result->covariateEffects[j];
        EXPECT_EQ(effect.name, names[j]);
        expectRelative(effect.coefficient, kAncovaCovariates[j][0], 1e-10, "estimate");
        expectRelative(effect.standardError, kAncovaCovariates[j][1], 1e-10, "standard error");
        expectRelative(effect.t, kAncovaCovariates[j][2], 1e-10, "t");
        expectRelative(effect.pValue, kAncovaCovariates[j][3], 1e-8, "p");
    }
    // Expected order of the adjusted means, matching the order of the reference vectors for
    // adjusted and raw means.
    const std::vector<std::string> groups{"placebo", "high", "low"};
    ASSERT_EQ(result->adjustedMeans.size(), 3u);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(result->adjustedMeans[g].group, groups[g]);
        expectRelative(result->adjustedMeans[g].adjustedMean, kAncovaAdjustedMeans[g], 1e-11, "adjusted mean");
        expectRelative(result->adjustedMeans[g].rawMean, kAncovaRawMeans[g], 1e-13, "raw mean");
    }
    EXPECT_EQ(result->readiness.status, caution);
    // totalRows counts rows before deletion, 34 used plus 2 dropped.
    EXPECT_EQ(result->readiness.totalRows, 36);
    EXPECT_EQ(result->readiness.usableGroups, 3);
    EXPECT_EQ(messages(result->readiness),
              (std::vector<std::string>{"2 row(s) were dropped because the outcome, group, or a covariate was missing.",
                                        kCausal}));

    // Non-finite values are left out as the absent ones are; an infinite one
    // is named as such.
    const std::vector<std::vector<double>> plain{kAncovaX1, kAncovaX2};
    std::vector<double> y = kAncovaY;
    // The test expects exactly the same F and adjusted means, so row 20 must be one of the two
    // rows dropped before; the infinity moves it from the missing count to the infinite count.
    y[20 - 1] = kInf;
    // Plain double columns: NaN stands for missing here, where the first call used nullopt.
    const auto named = ANCOVATests::test(y, kAncovaGroups, plain, names, "arm");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->groupF, result->groupF);
    // Adjusted means are compared with exact equality, so both input forms must give bit-identical
    // fits.
    EXPECT_EQ(named->adjustedMeans, result->adjustedMeans);
    EXPECT_EQ(messages(named->readiness),
              (std::vector<std::string>{"1 row(s) were dropped because the outcome, group, or a covariate was missing.",
                                        "1 row holds an infinite value and was left out.", kCausal}));
}

TEST(ANCOVATests, ThinGroupsAndLabels) {
    // Five cases in each of three groups, two covariates: n = 15, error df 10.
    std::vector<std::string> groups;
    std::vector<double> y, x1, x2;
    const char* labels[] = {"caf\u00e9", "Caf\u00e9", "cafe\u0301"}; // the third is the first, decomposed
    for (int i = 0; i < 15; ++i) {
        // Rows 0 to 9 alternate the composed lower-case and capitalised labels, rows 10 to 14 use
        // the decomposed form, so once merged the lower-case group holds 10 rows and the
        // capitalised one 5.
        groups.push_back(i < 10 ? labels[i % 2] : labels[2]);
        x1.push_back(i * 1.5 - (i % 3));
        x2.push_back(std::sin(i) * 4);
        // The outcome depends on group parity, x1 and a cosine term, so the fit is not exact and
        // the error variance is positive.
        y.push_back(3 + (i % 2) + 0.4 * x1.back() + std::cos(3.0 * i));
    }
    // A sixteenth row whose padded, mixed-case label counts as missing: it is the one dropped row
    // in the expected messages.
    groups.push_back(" N/a ");
    x1.push_back(1), x2.push_back(1), y.push_back(1);
    const std::vector<std::vector<double>> covariates{x1, x2};
    const auto result = ANCOVATests::test(y, groups, covariates, std::vector<std::string>{"x1", "x2"}, "g");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->adjustedMeans.size(), 2u) << "canonically equivalent labels are one group";
    // The merged group carries the composed spelling, the first one seen.
    EXPECT_EQ(result->adjustedMeans[0].group, "caf\u00e9");
    EXPECT_EQ(result->adjustedMeans[0].n, 10);
    EXPECT_EQ(result->adjustedMeans[1].group, "Caf\u00e9") << "case is kept";
    // 15 cases - 2 merged groups - 2 covariates = 11, the figure in the low-df message below.
    EXPECT_EQ(result->groupDFDenominator, 15 - 2 - 2);
    EXPECT_EQ(
        messages(result->readiness),
        (std::vector<std::string>{
            "The smallest group has only 5 cases. Adjusted means and the group F test are unstable with thin "
            "cells; treat this as exploratory.",
            "Error degrees of freedom are low (11); standard errors and p-values are imprecise on a small sample.",
            "1 row(s) were dropped because the outcome, group, or a covariate was missing.", kCausal}));
}

TEST(ANCOVATests, NoResult) {
    const std::vector<std::string> names{"x"};
    // Wraps the entry point with group factor "g"; names defaults to a single "x" to match a
    // single covariate.
    const auto run = [&](std::vector<double> y, std::vector<std::string> g, std::vector<std::vector<double>> x,
                         std::vector<std::string> n = {"x"}) { return ANCOVATests::test(y, g, x, n, "g"); };
    const std::vector<double> y6{1, 2.5, 2, 4, 3.7, 5};
    const std::vector<std::string> g6{"a", "b", "a", "b", "a", "b"};
    const std::vector<double> x6{1, 2, 3, 4, 5, 6.5};
    // Six rows, two groups, one covariate leave error df 6 - 2 - 1 = 3, enough for a result; each
    // later case changes one thing.
    EXPECT_TRUE(run(y6, g6, {x6})) << "the baseline case has a result";
    EXPECT_FALSE(run(y6, std::vector<std::string>(6, "a"), {x6})) << "one group";
    // Three rows, two groups and one covariate leave zero error degrees of freedom.
    EXPECT_FALSE(run({1, 2, 4}, {"a", "b", "a"}, {{1, 2, 3}})) << "k + c = n";
    // The second covariate is exactly twice the first, so the design matrix is rank deficient.
    EXPECT_FALSE(run(y6, g6, {x6, {2, 4, 6, 8, 10, 13}}, {"x", "2x"})) << "collinear covariates";
    // Each y equals 1 + 0.5 for group b + 2x (row 6: 1 + 0.5 + 13 = 14.5), so the residuals are
    // all zero.
    EXPECT_FALSE(run({3, 5.5, 7, 9.5, 11, 14.5}, g6, {x6})) << "exact fit: y = 1 + 0.5 (b) + 2 x";
    EXPECT_FALSE(run(std::vector<double>(6, 2.5), g6, {x6})) << "constant outcome";
    EXPECT_FALSE(run(y6, g6, {})) << "no covariate";
    EXPECT_FALSE(run(y6, g6, {x6}, {"x", "y"})) << "names";
    // The group column has 2 entries against 6 outcomes.
    EXPECT_FALSE(run(y6, {"a", "b"}, {x6})) << "lengths";
    EXPECT_FALSE(run(y6, g6, {{1, 2}})) << "covariate length";
    // "NA", "na", a blank and an empty label are all treated as missing, leaving one row per
    // group.
    EXPECT_FALSE(run(y6, {"a", "b", "NA", "na", " ", ""}, {x6})) << "all but two rows missing";

    // An id column chosen as the group: beyond 2,000 model columns, no design is built.
    std::vector<double> y(4200), x(4200);
    std::vector<std::string> ids(4200);
    // i / 2 makes 2,100 distinct ids with two rows each.
    for (int i = 0; i < 4200; ++i) y[i] = std::sin(i), x[i] = i % 7, ids[i] = "id" + std::to_string(i / 2);
    EXPECT_FALSE(run(y, ids, {x}));
}

// ---- Factorial ANOVA ---------------------------------------------------------

FactorialANOVAResult threeWay(const FactorialReference& r) {
    // The optional is dereferenced directly, so each reference set passed here must produce a
    // model.
    const std::vector<std::vector<std::string>> factors{r.a, r.b, r.c};
    return *FactorialANOVATests::nWay(r.y, factors, std::vector<std::string>{"A", "B", "C"});
}

TEST(FactorialANOVATests, TypeThreeEqualsCar) {
    const std::vector<std::string> names{"A", "B", "C", "A x B", "A x C", "B x C", "A x B x C"};
    // Runs the balanced and the unbalanced reference set; balance is read back through pointer
    // identity.
    for (const FactorialReference* r : {&kBalanced, &kUnbalanced}) {
        const FactorialANOVAResult result = threeWay(*r);
        const bool balanced = r == &kBalanced;
        EXPECT_EQ(result.isBalanced, balanced);
        // Seven terms, then an Error row and a Total row.
        ASSERT_EQ(result.effects.size(), 9u);
        for (std::size_t t = 0; t < 7; ++t) {
            const FactorialANOVAEffect& e = result.effects[t];
            const auto& ref = r->terms[t];
            EXPECT_EQ(e.name, names[t]);
            EXPECT_EQ(e.degreesOfFreedom, static_cast<std::int64_t>(ref.df));
            expectRelative(e.sumOfSquares, ref.ss, 1e-9, names[t] + " SS");
            expectRelative(*e.f, ref.f, 1e-9, names[t] + " F");
            expectRelative(*e.pValue, ref.p, 1e-8, names[t] + " p");
            expectRelative(*e.partialEtaSquared, ref.eta, 1e-9, names[t] + " eta");
            // Mean square for each term is SS / df.
            expectRelative(*e.meanSquare, ref.ss / ref.df, 1e-9, names[t] + " MS");
        }
        const FactorialANOVAEffect& error = result.effects[7];
        EXPECT_EQ(error.name, "Error");
        expectRelative(error.sumOfSquares, r->sse, 1e-11, "SSE");
        EXPECT_EQ(error.degreesOfFreedom, static_cast<std::int64_t>(r->dfError));
        // The Error row's mean square is the same double as the result's meanSquareError.
        EXPECT_EQ(error.meanSquare, result.meanSquareError);
        EXPECT_FALSE(error.f || error.pValue || error.partialEtaSquared);
        const FactorialANOVAEffect& total = result.effects[8];
        EXPECT_EQ(total.name, "Total");
        expectRelative(total.sumOfSquares, r->sst, 1e-12, "SST");
        EXPECT_EQ(total.degreesOfFreedom, result.n - 1);
        EXPECT_FALSE(total.meanSquare || total.f || total.pValue || total.partialEtaSquared);
        // usableGroups counts filled factor-level cells, 12 in both reference sets.
        EXPECT_EQ(result.readiness.usableGroups, 12);
        EXPECT_EQ(result.readiness.status, caution);
        EXPECT_EQ(mentions(result.readiness, "The design is unbalanced"), !balanced);
        // Low error df is flagged only for the unbalanced set, whose error df is 18; the balanced
        // set stays above the cutoff.
        EXPECT_EQ(mentions(result.readiness, "Error degrees of freedom are low (18)"), !balanced);
    }
}

// A 2 x 2 design with the given count in each cell (A-level, B-level order a1b1, a1b2, a2b1, a2b2).
FactorialANOVAResult twoByTwo(const std::vector<int>& counts, double outcomeNoise = 1.0) {
    // Cells 0 and 1 get A = "lo", cells 2 and 3 "hi"; even cells get B = "x", odd cells "y".
    std::vector<std::string> a, b;
    std::vector<double> y;
    for (int cell = 0; cell < 4; ++cell)
        for (int i = 0; i < counts[cell]; ++i) {
            a.push_back(cell < 2 ? "lo" : "hi");
            b.push_back(cell % 2 ? "y" : "x");
            // The outcome is the cell index plus sine noise, so cell means differ and within-cell
            // variance is positive when outcomeNoise is non-zero.
            y.push_back(cell + outcomeNoise * std::sin(7.0 * (i + 3 * cell)));
        }
    return *FactorialANOVATests::twoWay(y, a, b, "A", "B");
}

TEST(FactorialANOVATests, CautionThresholds) {
    const std::string thin4 = "The smallest cell has only 4 cases. Cell means and the interaction test are unstable "
                              "with thin cells; treat this as exploratory.";
    const struct {
        std::vector<int> counts;
        bool thin, unbalanced, lowDF;
        std::int64_t dfError;
    } cases[] = {
        {{4, 4, 4, 4}, true, false, true, 12},
        {{5, 5, 5, 5}, false, false, true, 16},
        {{5, 6, 6, 6}, false, true, true, 19},
        {{6, 6, 6, 6}, false, false, false, 20},
    };
    for (const auto& c : cases) {
        const FactorialANOVAResult result = twoByTwo(c.counts);
        EXPECT_EQ(result.dfError, c.dfError);
        EXPECT_EQ(mentions(result.readiness, "The smallest cell has only"), c.thin) << c.dfError;
        EXPECT_EQ(mentions(result.readiness, "unbalanced"), c.unbalanced) << c.dfError;
        EXPECT_EQ(mentions(result.readiness, "Error degrees of freedom are low (" + std::to_string(c.dfError) + ")"),
                  c.lowDF);
        // Status is ready only when none of the three cautions applies.
        EXPECT_EQ(result.readiness.status, c.thin || c.unbalanced || c.lowDF ? caution : ready);
    }
    // The thin-cell message comes first in the list.
    EXPECT_EQ(messages(twoByTwo({4, 4, 4, 4}).readiness)[0], thin4);
}

TEST(FactorialANOVATests, BlockedCells) {
    // The a2b2 cell is empty; blocked results carry no effects, a NaN mean square error and zero
    // error df.
    const FactorialANOVAResult empty = twoByTwo({3, 3, 3, 0});
    EXPECT_EQ(empty.readiness.status, blocked);
    EXPECT_EQ(messages(empty.readiness),
              std::vector<std::string>{"1 factor-level combination(s) have no data. A factorial ANOVA with an "
                                       "interaction cannot estimate every cell when cells are empty. Drop the "
                                       "interaction, collapse levels, or collect data for the empty cells."});
    EXPECT_TRUE(empty.effects.empty());
    EXPECT_TRUE(std::isnan(empty.meanSquareError));
    EXPECT_EQ(empty.dfError, 0);
    // n still counts the 9 retained rows, and usableGroups the 3 filled cells.
    EXPECT_EQ(empty.n, 9);
    EXPECT_EQ(empty.readiness.usableGroups, 3);

    const FactorialANOVAResult single = twoByTwo({3, 1, 3, 3});
    // With a single-case cell the list holds only this message, with no unbalanced caution, though
    // the design is unbalanced.
    EXPECT_EQ(messages(single.readiness),
              std::vector<std::string>{"The smallest cell has only 1 case(s). The interaction cannot be estimated with "
                                       "single-observation cells. Collapse levels or collect more data."});
    EXPECT_FALSE(single.isBalanced);
    // Equal counts of one per cell count as balanced.
    EXPECT_TRUE(twoByTwo({1, 1, 1, 1}).isBalanced);
}

TEST(FactorialANOVATests, ManyFactorsAndLevels) {
    // 62 two-level factors: 2^62 cells of which two are observed; the count
    // of empty cells is exact. 64 factors overflow the cell count: no result.
    for (const std::size_t k : {62u, 64u}) {
        // Every factor is p, q, p, q, so each row repeats one value across all factors and only
        // two of the 2^k combinations are observed.
        std::vector<std::vector<std::string>> factors(k, std::vector<std::string>{"p", "q", "p", "q"});
        std::vector<std::string> names(k, "F");
        const auto result = FactorialANOVATests::nWay(std::vector<double>{1, 2, 3, 4}, factors, names);
        if (k == 64) {
            EXPECT_FALSE(result);
            continue;
        }
        ASSERT_TRUE(result);
        // 2^62 - 2 = 4611686018427387902 empty cells; the first 20 characters are those 19 digits
        // and a space.
        EXPECT_EQ(messages(result->readiness)[0].substr(0, 20), "4611686018427387902 ");
    }
    // An id column as a factor: 1,001 x 2 filled cells exceed 2,000 model columns.
    std::vector<std::string> id, side;
    std::vector<double> y;
    for (int i = 0; i < 4004; ++i) {
        // i % 1001 gives 1,001 ids; rows i and i + 1001 share an id but fall on opposite sides, so
        // 2,002 cells are filled with two rows each.
        id.push_back(std::to_string(i % 1001));
        side.push_back(i % 2002 < 1001 ? "l" : "r");
        y.push_back(std::sin(i));
    }
    EXPECT_FALSE(FactorialANOVATests::twoWay(y, id, side, "id", "side"));
}

TEST(FactorialANOVATests, ExactFitAndDeletion) {
    // Every cell constant: SSE 0, so every F and p is NaN; the status is not blocked.
    const std::vector<double> y{1, 1, 2, 2, 3, 3, 5, 5, kMissing, 9};
    const std::vector<std::string> a{"u", "u", "u", "u", "v", "v", "v", "v", "v", "NA"};
    const std::vector<std::string> b{"s", "s", "t", "t", "s", "s", "t", "t", "t", "s"};
    const auto result = FactorialANOVATests::twoWay(y, a, b, "A", "B");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->n, 8);
    EXPECT_EQ(result->meanSquareError, 0);
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_TRUE(std::isnan(*result->effects[t].f) && std::isnan(*result->effects[t].pValue));
        EXPECT_GT(result->effects[t].sumOfSquares, 0);
        // With zero SSE, partial eta squared SS / (SS + 0) is exactly 1.
        EXPECT_EQ(result->effects[t].partialEtaSquared, 1.0);
    }
    EXPECT_NE(result->readiness.status, blocked);
    EXPECT_TRUE(mentions(result->readiness,
                         "2 row(s) were dropped by listwise deletion because the outcome or a factor was missing."));

    const std::vector<std::vector<std::string>> one{a};
    // A single factor gives no result.
    EXPECT_FALSE(FactorialANOVATests::nWay(y, one, std::vector<std::string>{"A"}));
    const std::vector<std::vector<std::string>> two{a, b};
    // Two factors but one name gives no result.
    EXPECT_FALSE(FactorialANOVATests::nWay(y, two, std::vector<std::string>{"A"}));
    // A factor column of length 1 against 10 outcomes gives no result.
    EXPECT_FALSE(FactorialANOVATests::twoWay(y, a, std::vector<std::string>{"s"}, "A", "B"));
}

// ---- MANOVA -----------------------------------------------------------------

TEST(MultivariateANOVA, FourStatisticsEqualR) {
    for (const MANOVAReference* r : {&kManovaThree, &kManovaTwo}) {
        std::vector<std::string> names;
        // Outcome names y1, y2, ...; outcomes are columns indexed by j.
        for (std::size_t j = 0; j < r->outcomes.size(); ++j) names.push_back("y" + std::to_string(j + 1));
        const auto result = MultivariateANOVA::test(r->outcomes, names, r->groups, "region");
        ASSERT_TRUE(result);
        // Pointers in the row order of the reference stats table.
        const MANOVATestStatistic* stats[] = {&result->pillai, &result->wilks, &result->hotellingLawley, &result->roy};
        const char* titles[] = {"Pillai's trace", "Wilks' lambda", "Hotelling-Lawley trace", "Roy's largest root"};
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(stats[s]->name, titles[s]);
            expectRelative(stats[s]->statistic, r->stats[s][0], 1e-10, titles[s]);
            expectRelative(stats[s]->approxF, r->stats[s][1], 1e-10, titles[s]);
            expectRelative(stats[s]->dfNumerator, r->stats[s][2], 1e-12, titles[s]);
            expectRelative(stats[s]->dfDenominator, r->stats[s][3], 1e-12, titles[s]);
            expectRelative(stats[s]->pValue, r->stats[s][4], 1e-8, titles[s]);
        }
        // Only the first group label is checked; it matches the first label in the input.
        EXPECT_EQ(result->groups.front(), r->groups.front());
        EXPECT_EQ(result->hypothesisDF, result->numberOfGroups - 1);
        EXPECT_EQ(result->errorDF, result->n - result->numberOfGroups);
    }
}

TEST(MultivariateANOVA, BlockedAndCautions) {
    // Names the outcomes y0, y1, ... and uses group factor "g".
    const auto run = [](std::vector<std::vector<double>> y, std::vector<std::string> g) {
        std::vector<std::string> names;
        for (std::size_t j = 0; j < y.size(); ++j) names.push_back("y" + std::to_string(j));
        return MultivariateANOVA::test(y, names, g, "g");
    };
    // Requires a blocked result with NaN statistics, and returns the first message, or an empty
    // string when there is no result so the comparison fails rather than dereferencing.
    const auto blockedMessage = [](const std::optional<MANOVAResult>& r) {
        EXPECT_TRUE(r && r->readiness.status == blocked && std::isnan(r->wilks.statistic) && std::isnan(r->roy.pValue));
        return r ? messages(r->readiness).at(0) : std::string();
    };
    // The "n/a" row is dropped as missing, leaving one group.
    EXPECT_EQ(blockedMessage(run({{1, 2, 3}, {3, 1, 2}}, {"a", "a", "n/a"})),
              "A MANOVA needs two or more groups; only 1 group(s) had complete data.");
    // Four complete cases for two outcomes in two groups.
    EXPECT_EQ(blockedMessage(run({{1, 2, 3, 4}, {3, 1, 2, 5}}, {"a", "a", "b", "b"})),
              "Too few complete cases (4) for 2 outcomes across 2 groups. The within-groups error matrix cannot be "
              "inverted; collect more cases or reduce the number of outcomes.");
    // The two outcome columns are identical, so the within-groups matrix has rank 1.
    EXPECT_EQ(blockedMessage(run({{1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 7}}, {"a", "a", "a", "b", "b", "b"})),
              "The within-groups error matrix is singular (the outcomes are perfectly collinear within groups). Drop a "
              "redundant outcome or collect more cases.");

    // Group means so far apart that H overflows while E stays finite.
    EXPECT_EQ(blockedMessage(run({{-1e160, -1e160 + 1e145, -1e160 - 2e145, 1e160, 1e160 + 3e145, 1e160 - 1e145, 1e160},
                                  {1, 2, 4, 3, 5, 4, 7}},
                                 {"a", "a", "a", "b", "b", "b", "b"})),
              "The eigenvalues of the MANOVA matrix could not be computed; the data may be numerically degenerate.");

    // Smallest group of 3, 4 and 10 cases with three outcomes.
    for (const int smallest : {3, 4, 10}) {
        std::vector<std::vector<double>> y(3);
        std::vector<std::string> g;
        // smallest + 12 cases in two groups, so error df = smallest + 10: 13, 14 and 20.
        for (int i = 0; i < smallest + 12; ++i) {
            g.push_back(i < smallest ? "small" : "large");
            // The small group's outcomes are shifted by 0.5 * j so the groups differ.
            for (int j = 0; j < 3; ++j) y[j].push_back(std::sin(1.7 * i * (j + 1) + j) + (i < smallest ? 0.5 * j : 0));
        }
        const auto result = run(y, g);
        ASSERT_TRUE(result);
        // Three cases is below outcomes + 1 = 4 and gets its own message; four cases gets the
        // thin-cell message instead; ten gets neither.
        EXPECT_EQ(mentions(result->readiness, "The smallest group has 3 case(s) for 3 outcomes. With fewer cases per "
                                              "group than outcomes plus one"),
                  smallest == 3);
        EXPECT_EQ(mentions(result->readiness, "The smallest group has only 4 cases. The MANOVA test statistics are "
                                              "unstable with thin cells"),
                  smallest == 4);
        EXPECT_EQ(
            mentions(result->readiness, "Error degrees of freedom are low (" + std::to_string(smallest + 10) + ")"),
            smallest + 10 <= 19);
    }
    // Non-finite outcomes and missing labels drop their rows; the infinite one is named as such.
    const auto dropped = run({{1, 2, 3, 4, 5, 6, 7, kInf, 9}, {2, 1, 4, 3, 6, 5, 9, 1, 2}},
                             {"a", "b", "a", "b", "a", "b", "a", "b", " NULL"});
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->n, 7);
    EXPECT_TRUE(mentions(dropped->readiness, "1 row(s) were dropped because an outcome or the group was missing."));
    EXPECT_TRUE(mentions(dropped->readiness, "1 row holds an infinite value and was left out."));
    // A single outcome column gives no result.
    EXPECT_FALSE(run({{1, 2, 3}}, {"a", "b", "a"})) << "one outcome";
    EXPECT_FALSE(run({{1, 2, 3}, {1, 2}}, {"a", "b", "a"})) << "lengths";
}

// ---- Repeated measures --------------------------------------------------------

std::optional<RMANOVAResult> repeated(const std::vector<std::vector<double>>& columns) {
    // Each column is one condition named t1, t2, ...; row i across the columns is one subject.
    std::vector<std::string> names;
    for (std::size_t j = 0; j < columns.size(); ++j) names.push_back("t" + std::to_string(j + 1));
    return RepeatedMeasuresANOVA::test(columns, names);
}

TEST(RepeatedMeasuresANOVA, EqualsCarAndMauchly) {
    std::vector<std::vector<double>> columns;
    // Copies each fixed-size reference array into a vector column.
    for (const auto& column : kRepeated) columns.emplace_back(std::begin(column), std::end(column));
    const auto result = repeated(columns);
    ASSERT_TRUE(result);
    expectRelative(result->ssConditions, kRepeatedTest[0], 1e-10, "SS conditions");
    expectRelative(result->ssError, kRepeatedTest[1], 1e-10, "SS error");
    expectRelative(result->f, kRepeatedTest[2], 1e-10, "F");
    expectRelative(result->pValue, kRepeatedTest[3], 1e-9, "p");
    // Four conditions give 3 condition df; 14 subjects give 3 * 13 = 39 error df.
    EXPECT_EQ(result->dfConditions, 3);
    EXPECT_EQ(result->dfError, 39);
    expectRelative(result->greenhouseGeisserEpsilon, kRepeatedTest[4], 1e-10, "GG epsilon");
    expectRelative(result->ggP, kRepeatedTest[5], 1e-9, "GG p");
    expectRelative(result->huynhFeldtEpsilon, kRepeatedTest[6], 1e-10, "HF epsilon");
    expectRelative(result->hfP, kRepeatedTest[7], 1e-9, "HF p");
    expectRelative(result->mauchlyW, kRepeatedTest[8], 1e-10, "Mauchly W");
    expectRelative(result->mauchlyP, kRepeatedTest[9], 1e-9, "Mauchly p by the first-order factor");
    // The reference p exceeds the first-order p by more than 1e-4, so the result must not match
    // it.
    EXPECT_GT(kRepeatedMauchlyRP - result->mauchlyP, 1e-4) << "R adds a second-order term";
    // With k - 1 = 3 contrasts, the df is 3 * 4 / 2 - 1 = 5.
    EXPECT_EQ(result->mauchlyDF, 5);
    EXPECT_FALSE(result->sphericityAssumed);
    // All 4 * 3 / 2 = 6 pairs, in the order listed below.
    ASSERT_EQ(result->pairwise.size(), 6u);
    const std::pair<const char*, const char*> order[] = {{"t1", "t2"}, {"t1", "t3"}, {"t1", "t4"},
                                                         {"t2", "t3"}, {"t2", "t4"}, {"t3", "t4"}};
    for (int i = 0; i < 6; ++i) {
        const RMPairwise& pair = result->pairwise[i];
        EXPECT_EQ(pair.conditionA, order[i].first);
        EXPECT_EQ(pair.conditionB, order[i].second);
        expectRelative(pair.meanDifference, kRepeatedPairs[i][0], 1e-12, "mean difference");
        expectRelative(pair.t, kRepeatedPairs[i][1], 1e-10, "t");
        expectRelative(pair.pValue, kRepeatedPairs[i][2], 1e-8, "p");
        expectRelative(pair.bonferroniP, kRepeatedPairs[i][3], 1e-8, "Bonferroni p");
        // Each paired comparison uses n - 1 = 13 df.
        EXPECT_EQ(pair.df, 13);
    }
    // The Mauchly p is printed with three decimals, and no other message appears.
    EXPECT_EQ(messages(result->readiness),
              std::vector<std::string>{"Sphericity is violated (Mauchly p = 0.004). Use the Greenhouse-Geisser or "
                                       "Huynh-Feldt corrected p value, not the uncorrected one."});
}

TEST(RepeatedMeasuresANOVA, SphericityCautionAtTheBoundary) {
    // The first-order Mauchly p of these data is 0.04966 (scipy chi2.sf on the
    // same W), printed with three decimals.
    const auto result = repeated({{6, 5, 1, 8, 1, 6, 4, 7}, {7, 8, 2, 6, 5, 7, 4, 7}, {2, 2, 7, 3, 9, 4, 3, 9}});
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->mauchlyP, 0.049659873430862075, 1e-10);
    // 0.04966 rounds to 0.050 yet is still flagged, so the cutoff is applied to the unrounded p.
    EXPECT_TRUE(mentions(result->readiness, "Sphericity is violated (Mauchly p = 0.050)."));
    EXPECT_TRUE(mentions(result->readiness, "Only 8 complete subjects."));
}

TEST(RepeatedMeasuresANOVA, TwoConditionsAndDegenerateData) {
    // With two conditions there is one contrast, so sphericity holds by construction: df 0, W 1,
    // chi-square 0, p 1, both epsilons 1 and corrected p equal to the plain p.
    const auto two = repeated({{1, 3, 2, 5, 4}, {2, 3, 5, 9, 4.5}});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->mauchlyDF, 0);
    EXPECT_EQ(two->mauchlyW, 1);
    EXPECT_EQ(two->mauchlyChiSquare, 0);
    EXPECT_EQ(two->mauchlyP, 1);
    EXPECT_TRUE(two->sphericityAssumed);
    EXPECT_EQ(two->greenhouseGeisserEpsilon, 1);
    EXPECT_EQ(two->huynhFeldtEpsilon, 1);
    EXPECT_EQ(two->ggP, two->pValue);
    EXPECT_EQ(two->hfP, two->pValue);
    EXPECT_EQ(two->pairwise.size(), 1u);

    // Zero error with differing conditions: blocked, every value still there.
    const auto zero = repeated({{1, 2}, {2, 3}, {3, 4}});
    ASSERT_TRUE(zero);
    // Zero error with positive condition SS gives F = +inf and p = 0, yet the status is blocked.
    EXPECT_EQ(zero->f, kInf);
    EXPECT_EQ(zero->pValue, 0);
    EXPECT_GT(zero->ssConditions, 0);
    EXPECT_EQ(zero->conditionMeans, (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(zero->readiness.status, blocked);
    EXPECT_EQ(
        messages(zero->readiness),
        (std::vector<std::string>{
            "Only 2 complete subjects. Mauchly's test and the F test are imprecise with a small sample; treat "
            "this as exploratory.",
            "Mauchly's sphericity test could not be computed; the Greenhouse-Geisser corrected p value is used "
            "as the conservative default.",
            "The within-subject error variance is zero, so the F ratio is undefined (the conditions separate "
            "every subject perfectly). This usually means too few subjects or duplicated rows; check the data."}));

    // All values equal: F and p are NaN, while the pairwise test reports t 0 and p 1.
    const auto flat = repeated({{4, 4, 4}, {4, 4, 4}});
    ASSERT_TRUE(flat);
    EXPECT_TRUE(std::isnan(flat->f) && std::isnan(flat->pValue));
    EXPECT_EQ(messages(flat->readiness).back(),
              "There is no variation across conditions, so the repeated-measures F cannot be computed.");
    EXPECT_EQ(flat->pairwise[0].pValue, 1);
    EXPECT_EQ(flat->pairwise[0].t, 0);

    // NaN, infinite and absent measurements drop their subject.
    const std::vector<std::vector<std::optional<double>>> gaps{
        {1, 2, kMissing, 4, 5}, {2, 2, 3, std::nullopt, 7}, {3, 5, 4, 6, -kInf}};
    const auto dropped = RepeatedMeasuresANOVA::test(gaps, std::vector<std::string>{"a", "b", "c"});
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->n, 2);
    EXPECT_EQ(messages(dropped->readiness).front().substr(0, 47), "2 subject(s) were dropped because they were mis");
    // The infinite value is reported in a separate message from the missing-subject count.
    EXPECT_EQ(messages(dropped->readiness)[1], "1 row holds an infinite value and was left out.");

    // A single condition gives no result.
    EXPECT_FALSE(repeated({{1, 2, 3}}));
    // Columns of unequal length give no result.
    EXPECT_FALSE(repeated({{1, 2, 3}, {1, 2}}));
    EXPECT_FALSE(repeated({{}, {}}));
    // Two columns with one name give no result.
    EXPECT_FALSE(
        RepeatedMeasuresANOVA::test(std::vector<std::vector<double>>{{1, 2}, {3, 4}}, std::vector<std::string>{"a"}));
    std::vector<std::vector<double>> oneComplete(2, std::vector<double>(10, kMissing));
    // Only subject 4 is complete in both columns; one complete subject gives no result, where two
    // gave a blocked result above.
    oneComplete[0][3] = oneComplete[1][3] = 1;
    EXPECT_FALSE(repeated(oneComplete));
}

} // namespace
} // namespace anova_family_tests
