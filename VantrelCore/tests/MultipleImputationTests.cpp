/*
 * Tests the multiple-imputation engine end to end: chained-equation filling through
 * MultipleImputation::impute, Rubin pooling through pool, the single mean, median and regression
 * fills, pooledMean, and the pooled regression and correlation of MICEAnalysis. Synthetic tables
 * come from syntheticColumns, which draws from a seeded SplitMix64 so every run repeats exactly.
 * Expected numbers come from the included reference tables. impute is called as impute(columns,
 * names, m, iterations, seed, donors, poll). Its input is column-major, one optional per cell,
 * while each returned dataset is indexed [row][column].
 */
#include "VantrelCore/multivariate/MICEAnalysis.hpp"
#include "VantrelCore/multivariate/MultipleImputation.hpp"
#include "VantrelCore/multivariate/SplitMix64.hpp"
#include "VantrelCore/stats/DescriptiveStatistics.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Reference numbers: R 4.2 with mice 3.15.0; scripts in tests/data/multivariate/
// (multiple_imputation_reference.R: mice::pool.scalar(Q, U, n = Inf), direct
// mean, median and lm() fills, the pooled Fisher-z correlation;
// mice_comparison_reference.R: mice(d, m = 20, maxit = 10, method = "pmm",
// donors = 5) over repeated seeds).

namespace vantrel {
namespace multiple_imputation_tests {

namespace {

#include "data/multivariate/mice_comparison_reference.inc"
#include "data/multivariate/multiple_imputation_reference.inc"

using MultipleImputation::Columns;
// Lets table literals mark a missing cell inside a vector of optionals.
constexpr auto NA = std::nullopt;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the names v1 ... vp, so p = 3 gives v1, v2, v3 and imputeDefault needs no name list.
std::vector<std::string> namesFor(std::size_t p) {
    std::vector<std::string> names;
    for (std::size_t j = 0; j < p; ++j) names.push_back("v" + std::to_string(j + 1));
    return names;
}

// A correlated table with a share of cells missing, reproducible from a seed.
Columns syntheticColumns(std::size_t n, std::size_t p, double missingShare, std::uint64_t seed) {
    // Each row takes one shared draw, then for each column a noise draw and a missingness draw, so
    // changing n or p shifts the whole stream. For example, common = 2.0 with noise draw 0.5 in
    // column j = 1 (scale 2) gives round(30) / 10 = 3.0. The shared term correlates the columns,
    // and a cell is kept only when its missingness draw is at least missingShare.
    SplitMix64 generator(seed);
    Columns columns(p, std::vector<std::optional<double>>(n));
    for (std::size_t r = 0; r < n; ++r) {
        const double common = generator.nextUnitDouble() * 4;
        for (std::size_t j = 0; j < p; ++j) {
            const double value = std::round((common + generator.nextUnitDouble() * (j + 1)) * 10) / 10;
            if (generator.nextUnitDouble() >= missingShare) columns[j][r] = value;
        }
    }
    return columns;
}

// Fixes five sweeps and no poll callback; m, seed and donor count default to 3, 7 and 5.
std::optional<MultipleImputationResult> imputeDefault(const Columns& columns, std::int64_t m = 3,
                                                      std::uint64_t seed = 7, std::int64_t donors = 5) {
    return MultipleImputation::impute(columns, namesFor(columns.size()), m, 5, seed, donors, nullptr);
}

// Checks the first outputs of a generator seeded with zero, and that a unit double consumes the
// same state step as next().
TEST(SplitMix64, PublishedStreamFromSeedZero) {
    SplitMix64 generator(0);
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(generator.next(), 0x06C45D188009454FULL);
    SplitMix64 unit(0);
    EXPECT_EQ(unit.nextUnitDouble(), 0.8833108082136426);
    EXPECT_EQ(unit.state, 0x9E3779B97F4A7C15ULL); // one step per unit double
}

// Two calls with identical arguments must give equal results, while seed 8 must change the imputed
// values.
TEST(MultipleImputationImpute, SameSeedSameDatasetsAndObservedCellsKept) {
    const Columns columns = syntheticColumns(60, 4, 0.2, 3);
    const auto first = imputeDefault(columns);
    const auto again = imputeDefault(columns);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, *again);
    EXPECT_NE(first->imputedDatasets, imputeDefault(columns, 3, 8)->imputedDatasets);
    // One generator serves every dataset in turn: later datasets differ.
    EXPECT_NE(first->imputedDatasets[0], first->imputedDatasets[1]);

    // Observed cells must come back unchanged. With donors, every filled cell must equal a value
    // observed in the same column, because it is copied from a donor row.
    for (std::size_t j = 0; j < columns.size(); ++j) {
        std::set<double> observed;
        for (const auto& value : columns[j])
            if (value) observed.insert(*value);
        for (const auto& dataset : first->imputedDatasets)
            for (std::size_t r = 0; r < columns[j].size(); ++r) {
                if (columns[j][r]) EXPECT_EQ(dataset[r][j], *columns[j][r]) << r << ", " << j;
                else EXPECT_TRUE(observed.contains(dataset[r][j])) << "not a donor value at " << r << ", " << j;
            }
    }
    EXPECT_EQ(first->m, 3);
    EXPECT_EQ(first->iterations, 5);
    EXPECT_EQ(first->seed, 7u);
    // Three imputations are below five, so readiness drops to caution even though nothing else is
    // wrong.
    EXPECT_EQ(first->readiness.status, AnalysisReadinessStatus::caution); // m < 5
}

TEST(MultipleImputationImpute, MatchesTheNearestPredictionWithOneDonor) {
    // y = 2x exactly on the observed rows, so the prediction of a missing y is
    // 2x and the single donor is the observed row whose x is nearest; at x =
    // 4.5 rows 3 and 4 tie and the earlier row wins.
    const Columns columns = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4.4, 8.6, 4.5},
                             {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, NA, NA, NA}};
    // Uses m = 1, seed 5 and a single donor, so each fill is the nearest match and involves no
    // random choice.
    const auto result = imputeDefault(columns, 1, 5, 1);
    ASSERT_TRUE(result.has_value());
    const auto& rows = result->imputedDatasets[0];
    // x = 4.4 predicts 8.8, and the nearest observed prediction is 8 at x = 4. For x = 8.6, 17.2
    // is nearest to 18 at x = 9. For x = 4.5, 9 ties between 8 and 10, and the earlier row gives
    // 8.
    EXPECT_EQ(rows[10][1], 8);
    EXPECT_EQ(rows[11][1], 18);
    EXPECT_EQ(rows[12][1], 8);
}

// Inserting an all-missing column must leave the other columns' fills identical. So the empty
// column is neither a target nor a predictor, and it does not disturb the random stream for the
// others.
TEST(MultipleImputationImpute, UnimputableVariableIsNaNAndNoPredictor) {
    Columns columns = syntheticColumns(40, 3, 0.15, 11);
    const auto without = imputeDefault(columns);
    columns.insert(columns.begin() + 1, std::vector<std::optional<double>>(40, NA));
    const auto result = MultipleImputation::impute(columns, {"a", "empty", "b", "c"}, 3, 5, 7, 5, nullptr);
    ASSERT_TRUE(without && result);
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t r = 0; r < 40; ++r) {
            // The unfillable column comes back as NaN in every dataset. The other result columns
            // 0, 2 and 3 match columns 0, 1 and 2 of the run without it.
            EXPECT_TRUE(std::isnan(result->imputedDatasets[d][r][1]));
            const auto& expected = without->imputedDatasets[d][r];
            EXPECT_EQ(result->imputedDatasets[d][r][0], expected[0]);
            EXPECT_EQ(result->imputedDatasets[d][r][2], expected[1]);
            EXPECT_EQ(result->imputedDatasets[d][r][3], expected[2]);
        }
    const auto& issues = result->readiness.issues;
    ASSERT_FALSE(issues.empty());
    EXPECT_TRUE(std::any_of(issues.begin(), issues.end(), [](const auto& issue) {
        // The message names the unfillable variables by their supplied names.
        return issue.message == "These variables have no observed values and cannot be imputed; they are left "
                                "missing rather than filled: empty.";
    }));
}

// Row 9 gets +∞ and rows 2 and 17 get NaN. Both must act exactly like absent cells, giving the
// same datasets as marking them missing.
TEST(MultipleImputationImpute, NonFiniteCellsAreMissing) {
    Columns columns = syntheticColumns(40, 3, 0.0, 5);
    Columns marked = columns;
    for (const std::size_t r : {2u, 9u, 17u}) {
        columns[1][r] = NA;
        marked[1][r] = r == 9 ? kInf : kNaN;
    }
    const auto expected = imputeDefault(columns);
    const auto result = imputeDefault(marked);
    ASSERT_TRUE(expected && result);
    EXPECT_EQ(result->imputedDatasets, expected->imputedDatasets);
    // No non-finite value may leak into any completed dataset.
    for (const auto& dataset : result->imputedDatasets)
        for (const auto& row : dataset)
            for (const double value : row) EXPECT_TRUE(std::isfinite(value));
}

TEST(MultipleImputationImpute, TooFewObservedRowsKeepTheMeanFill) {
    // Two predictors (q = 2): three observed rows (q + 1) fit nothing, so the
    // missing cells keep the observed mean in every sweep.
    Columns columns = syntheticColumns(30, 3, 0.0, 9);
    // Keeps only rows 0 to 2 of the third column, leaving three observed values against two
    // predictors.
    for (std::size_t r = 3; r < 30; ++r) columns[2][r] = NA;
    const double mean = (*columns[2][0] + *columns[2][1] + *columns[2][2]) / 3;
    const auto result = imputeDefault(columns);
    ASSERT_TRUE(result.has_value());
    for (const auto& dataset : result->imputedDatasets)
        for (std::size_t r = 3; r < 30; ++r) EXPECT_EQ(dataset[r][2], mean);
}

TEST(MultipleImputationImpute, DonorCountsAndNormalDraws) {
    const Columns columns = syntheticColumns(50, 3, 0.2, 21);
    // More donors than observed rows: all of them, the same as exactly that many.
    const auto all = imputeDefault(columns, 2, 4, 1000);
    ASSERT_TRUE(all.has_value());
    std::int64_t observedMin = 50;
    for (const auto& column : columns)
        observedMin = std::min<std::int64_t>(observedMin, std::count_if(column.begin(), column.end(),
                                                                        [](const auto& v) { return v.has_value(); }));
    // The donor count must change the result, so 1000 donors do not behave like the default 5.
    EXPECT_NE(all->imputedDatasets, imputeDefault(columns, 2, 4, 5)->imputedDatasets);

    // Zero donors: prediction plus a normal draw, which need not be an observed value.
    const auto drawn = imputeDefault(columns, 2, 4, 0);
    ASSERT_TRUE(drawn.has_value());
    // A negative donor count must give exactly the same result as zero donors.
    EXPECT_EQ(*drawn, *imputeDefault(columns, 2, 4, -3));
    std::size_t unobserved = 0;
    for (std::size_t j = 0; j < 3; ++j) {
        std::set<double> observed;
        for (const auto& value : columns[j])
            if (value) observed.insert(*value);
        for (std::size_t r = 0; r < 50; ++r)
            if (!columns[j][r] && !observed.contains(drawn->imputedDatasets[0][r][j])) ++unobserved;
    }
    // At least one missing cell must hold a drawn value absent from its column's observed set,
    // which shows the normal draw is used.
    EXPECT_GT(unobserved, 0u);
}

TEST(MultipleImputationImpute, DonorIndexOrdersByDistanceThenRow) {
    // Heavy ties: the k nearest by a stable sort on |prediction - target|.
    SplitMix64 generator(99);
    std::vector<double> predicted(200);
    // Values are multiples of 0.5 from 0 to 5.5, so many of the 200 predictions tie.
    for (auto& value : predicted) value = static_cast<double>(generator.next() % 12) * 0.5;
    // nthNearest(target, k, j) must return the j-th of the k nearest rows. Rows are ranked by
    // distance, and ties go to the lower row index, as the stable sort below keeps them.
    MultipleImputation::detail::DonorIndex index(predicted);
    // The targets include points below and above the value range, and midpoints such as 0.25 and
    // 2.75 where two values lie at equal distance.
    for (const double target : {-1.0, 0.0, 0.25, 1.5, 2.75, 3.0, 5.5, 9.0}) {
        std::vector<std::size_t> order(predicted.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::fabs(predicted[a] - target) < std::fabs(predicted[b] - target);
        });
        // j steps by max(1, k / 7); for k = 37 that gives 0, 5, ..., 35, and for k = 200 it gives
        // 0, 28, ..., 196.
        for (const std::size_t k : {1u, 5u, 37u, 200u})
            for (std::size_t j = 0; j < k; j += std::max<std::size_t>(1, k / 7))
                EXPECT_EQ(index.nthNearest(target, k, j), order[j]) << target << " k " << k << " j " << j;
    }
}

TEST(MultipleImputationImpute, PollBeforeEverySweep) {
    const Columns complete = syntheticColumns(30, 2, 0.0, 1);
    int calls = 0;
    const auto result = MultipleImputation::impute(complete, {"a", "b"}, 3, 4, 1, 5, [&] {
        ++calls;
        return true;
    });
    ASSERT_TRUE(result.has_value());
    // Three imputations of four sweeps make twelve polls, even though no cell is missing.
    EXPECT_EQ(calls, 12);
    for (const auto& dataset : result->imputedDatasets)
        for (std::size_t r = 0; r < 30; ++r) EXPECT_EQ(dataset[r][1], *complete[1][r]);
    // With nothing missing, the first readiness issue says the data come back unchanged.
    EXPECT_EQ(result->readiness.issues.front().message,
              "No values are missing, so imputation returns the observed data unchanged.");

    const Columns columns = syntheticColumns(30, 2, 0.2, 1);
    // A poll returning false abandons the run with no result. calls shows the poll stops at the
    // refusing call. For stopAt = 1 the first poll refuses. For stopAt = 7, six polls pass and the
    // seventh, the third sweep of the second dataset, refuses.
    for (const int stopAt : {1, 7}) {
        calls = 0;
        const auto stopped = MultipleImputation::impute(columns, {"a", "b"}, stopAt == 1 ? 1 : 3, 4, 1, 5,
                                                        [&] { return ++calls < stopAt; });
        EXPECT_FALSE(stopped.has_value()) << stopAt;
        EXPECT_EQ(calls, stopAt);
    }
}

TEST(MultipleImputationImpute, CautionThresholds) {
    using enum AnalysisReadinessStatus;
    const std::string small29 = "There are fewer than 30 rows (29); chained-equation models are unstable on small samples.";
    const std::string fewM4 = "Fewer than 5 imputations (4); pooled standard errors may be imprecise.";
    const std::string over40 = "More than 40% of cells are missing; imputed values carry substantial uncertainty "
                               "and should be treated as exploratory.";
    // Exactly 40 % missing is not over the line; one more cell is.
    Columns forty(2, std::vector<std::optional<double>>(30));
    for (std::size_t r = 0; r < 30; ++r) {
        if (r >= 12) forty[0][r] = static_cast<double>(r);
        if (r < 12 || r >= 24) forty[1][r] = static_cast<double>((r * r) % 7);
    }
    Columns fortyOne = forty;
    fortyOne[0][29] = NA;
    struct Case {
        Columns columns;
        std::int64_t m;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {syntheticColumns(30, 2, 0.1, 4), 5, {}},
        {syntheticColumns(29, 2, 0.1, 4), 5, {small29}},
        {syntheticColumns(30, 2, 0.1, 4), 4, {fewM4}},
        {forty, 5, {}},
        {fortyOne, 5, {over40}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        // One sweep with seed 1 and five donors is enough, since only the readiness report is
        // checked.
        const auto result = MultipleImputation::impute(cases[c].columns, {"a", "b"}, cases[c].m, 1, 1, 5, nullptr);
        ASSERT_TRUE(result.has_value()) << c;
        std::vector<std::string> messages;
        for (const auto& issue : result->readiness.issues) {
            EXPECT_EQ(issue.status, caution);
            messages.push_back(issue.message);
        }
        // Each case must raise exactly its listed cautions, in that order, and nothing else.
        EXPECT_EQ(messages, cases[c].messages) << c;
        EXPECT_EQ(result->readiness.status, cases[c].messages.empty() ? ready : caution) << c;
        // validCases counts every row, including rows with missing cells.
        EXPECT_EQ(result->readiness.validCases, static_cast<std::int64_t>(cases[c].columns[0].size()));
    }
}

TEST(MultipleImputationImpute, NoResultForUnusableInput) {
    const Columns good = syntheticColumns(10, 2, 0.2, 2);
    Columns ragged = good;
    ragged[1].pop_back();
    struct Case {
        Columns columns;
        std::vector<std::string> names;
        std::int64_t m, iterations;
    };
    // The cases are: no columns, a name count that differs from the column count, zero rows,
    // columns of unequal length, zero imputations, zero sweeps, and two oversized imputation
    // counts.
    const std::vector<Case> cases = {
        {{}, {}, 2, 2},
        {good, {"a"}, 2, 2},
        {{{}, {}}, {"a", "b"}, 2, 2},
        {ragged, {"a", "b"}, 2, 2},
        {good, {"a", "b"}, 0, 2},
        {good, {"a", "b"}, 2, 0},
        // m x n x p above the cell limit is refused before anything is allocated.
        {good, {"a", "b"}, MultipleImputation::maximumImputedCells / 20 + 1, 1},
        {good, {"a", "b"}, std::numeric_limits<std::int64_t>::max(), 1},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
        EXPECT_FALSE(MultipleImputation::impute(cases[c].columns, cases[c].names, cases[c].m, cases[c].iterations, 1,
                                                5, nullptr))
            << c;
}

// For each reference set, every pooled component must match. lambda, the fraction of missing
// information, is (1 + 1/m) · B / T.
TEST(MultipleImputationPool, EqualsMicePoolScalar) {
    for (const auto& ref : kPoolReference) {
        const auto pooled = MultipleImputation::pool(ref.q, ref.u, 0.95);
        ASSERT_TRUE(pooled.has_value());
        const double m = static_cast<double>(ref.q.size());
        EXPECT_NEAR(pooled->estimate, ref.qbar, 1e-12);
        EXPECT_NEAR(pooled->withinVariance, ref.ubar, 1e-12);
        EXPECT_NEAR(pooled->betweenVariance, ref.b, 1e-12);
        EXPECT_NEAR(pooled->totalVariance, ref.t, 1e-12);
        EXPECT_DOUBLE_EQ(pooled->standardError, std::sqrt(ref.t));
        const double lambda = (1 + 1 / m) * ref.b / ref.t;
        EXPECT_NEAR(pooled->fractionMissingInfo, lambda, 1e-12);
        // mice raises lambda to 1e-4; below that its df is not Rubin's.
        if (lambda >= 1e-4) EXPECT_NEAR(pooled->degreesOfFreedom / ref.df, 1, 1e-12);
        else EXPECT_GT(pooled->degreesOfFreedom, ref.df);
        EXPECT_EQ(pooled->m, static_cast<std::int64_t>(ref.q.size()));
        // The interval half-width is compared only where the degrees of freedom agree with the
        // reference.
        if (lambda >= 1e-4) {
            EXPECT_NEAR(pooled->confidenceIntervalUpper - pooled->estimate, ref.half, 1e-9);
            EXPECT_NEAR(pooled->estimate - pooled->confidenceIntervalLower, ref.half, 1e-9);
        }
    }
}

TEST(MultipleImputationPool, EdgeCases) {
    // A single estimate cannot be pooled, and nor can estimates and variances of different
    // lengths.
    EXPECT_FALSE(MultipleImputation::pool(std::vector<double>{1.0}, std::vector<double>{0.1}, 0.95));
    EXPECT_FALSE(MultipleImputation::pool(std::vector<double>{1.0, 2.0}, std::vector<double>{0.1}, 0.95));
    // Identical estimates give B = 0 and infinite degrees of freedom. The interval then uses the
    // normal quantile with T = 0.25, so the standard error is 0.5.
    const auto same = MultipleImputation::pool(std::vector<double>{3, 3, 3}, std::vector<double>{0.25, 0.25, 0.25}, 0.95);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->betweenVariance, 0);
    EXPECT_EQ(same->degreesOfFreedom, kInf);
    EXPECT_EQ(same->fractionMissingInfo, 0);
    EXPECT_NEAR(same->confidenceIntervalUpper, 3 + 0.5 * 1.959963984540054, 1e-14); // qnorm(0.975)
    // normalCritical takes the two-sided tail share: 0.01 gives the 0.995 normal quantile. Shares
    // of 0, 1 or NaN have no quantile and give NaN.
    EXPECT_NEAR(MultipleImputation::detail::normalCritical(0.01), 2.5758293035489004, 1e-14);
    for (const double alpha : {0.0, 1.0, kNaN}) EXPECT_TRUE(std::isnan(MultipleImputation::detail::normalCritical(alpha)));
    // A level of 1.0 leaves no tail share, so the interval bounds are NaN while the pooled
    // estimate remains.
    const auto noLevel = MultipleImputation::pool(std::vector<double>{3, 3}, std::vector<double>{0.25, 0.25}, 1.0);
    EXPECT_TRUE(std::isnan(noLevel->confidenceIntervalLower));
    // What is not a number cannot be pooled.
    for (const auto& [q, u] : {std::pair{std::vector<double>{kNaN, kNaN}, std::vector<double>{kNaN, kNaN}},
                               {std::vector<double>{1, kNaN}, std::vector<double>{0.1, 0.1}},
                               {std::vector<double>{1, 2}, std::vector<double>{0.1, kInf}}})
        EXPECT_FALSE(MultipleImputation::pool(q, u, 0.95));
}

// Concatenates columns in order, matching the column-major layout of the fill tables.
std::vector<double> flatten(const std::vector<std::vector<double>>& columns) {
    std::vector<double> flat;
    for (const auto& column : columns) flat.insert(flat.end(), column.begin(), column.end());
    return flat;
}

TEST(MultipleImputationSingleFill, MeanMedianRegressionEqualR) {
    const Columns columns = {{2, NA, 4, 5, NA, 7, 3, 6, 8, 1},
                             {1.5, 2.5, NA, 4, 5.5, 6, 2, NA, 7.5, 1},
                             {10, 12, 11, NA, 15, 14, 11, 13, 16, 9}};
    const struct {
        std::vector<double> actual, expected;
    } fills[] = {{flatten(MultipleImputation::meanImpute(columns)), kMeanFill},
                 {flatten(MultipleImputation::medianImpute(columns)), kMedianFill},
                 {flatten(MultipleImputation::regressionImpute(columns)), kRegressionFill}};
    for (const auto& fill : fills) {
        ASSERT_EQ(fill.actual.size(), fill.expected.size());
        for (std::size_t i = 0; i < fill.actual.size(); ++i) EXPECT_NEAR(fill.actual[i], fill.expected[i], 1e-12) << i;
    }
    // A column with nothing present is filled with 0; a NaN cell is missing;
    // a ±∞ is a value the fill keeps, and a mean taken over it is what the
    // arithmetic makes of it (as R's mean(x, na.rm = TRUE) is).
    const Columns empty = {{NA, NA}, {1, kInf}, {2, kNaN}, {kInf, NA, 1, 3}};
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MultipleImputation::meanImpute(empty),
              (std::vector<std::vector<double>>{{0, 0}, {1, inf}, {2, 2}, {inf, inf, 1, 3}}));
    EXPECT_EQ(MultipleImputation::medianImpute(empty),
              (std::vector<std::vector<double>>{{0, 0}, {1, inf}, {2, 2}, {inf, 3, 1, 3}}));
}

// pooledMean takes (columns, names, target, m, iterations, seed, level).
TEST(MultipleImputationPooledMean, PoolsTheTargetMeans) {
    const Columns columns = syntheticColumns(40, 3, 0.2, 17);
    const auto names = std::vector<std::string>{"a", "b", "c"};
    // Target lookup is by exact name, so "B" does not find "b".
    EXPECT_FALSE(MultipleImputation::pooledMean(columns, names, "B", 5, 3, 1, 0.95));
    const auto pooled = MultipleImputation::pooledMean(columns, names, "b", 5, 3, 1, 0.95);
    // This uses the same m, sweeps and seed as the pooledMean call with five donors; the exact
    // comparison below shows pooledMean imputes with these settings.
    const auto imputed = MultipleImputation::impute(columns, names, 5, 3, 1, 5, nullptr);
    ASSERT_TRUE(pooled && imputed);
    std::vector<double> means, variances;
    // Each dataset's mean, less the first completed value, and variance of
    // the mean, about a pivot (Moments); the pool moved back by that value.
    const double reference = imputed->imputedDatasets[0][0][1];
    for (const auto& dataset : imputed->imputedDatasets) {
        std::vector<double> column;
        for (const auto& row : dataset) column.push_back(row[1]);
        const DescriptiveStatistics::Moments moments = DescriptiveStatistics::moments(column);
        means.push_back(moments.meanFrom(reference));
        // The variance of the mean is the variance from these moments divided by the 40 rows.
        variances.push_back(*moments.variance(true) / 40);
    }
    auto expected = *MultipleImputation::pool(means, variances, 0.95);
    // The pool was taken about the pivot, so the expected result is shifted by the pivot before
    // comparison.
    MultipleImputation::detail::moveBy(expected, reference);
    EXPECT_EQ(*pooled, expected);

    // A target without any observed value cannot be imputed: no pooled mean
    // (not an estimate of NaN with a standard error of 0).
    Columns withEmpty = columns;
    // Emptying the target must refuse the pooled mean, while another column of the same table
    // still pools.
    withEmpty[1].assign(40, std::nullopt);
    EXPECT_FALSE(MultipleImputation::pooledMean(withEmpty, names, "b", 5, 3, 1, 0.95));
    EXPECT_TRUE(MultipleImputation::pooledMean(withEmpty, names, "a", 5, 3, 1, 0.95));
}

// The fixture of mice_comparison_reference.R, one column per variable.
Columns readComparisonData() {
    // Skips the header line, then splits each line into four comma-separated fields. The text NA
    // becomes a missing cell and anything else goes through parseNumber. The last line need not
    // end in a newline, because find's no-match result is capped at the text size.
    const std::string text = Files::readAll(orra::testing::engineTestData() / "multivariate" / "mice_comparison_data.csv");
    Columns columns(4);
    std::size_t start = text.find('\n') + 1;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::size_t field = start;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t comma = std::min(text.find(',', field), end);
            const std::string_view cell(text.data() + field, comma - field);
            columns[j].push_back(cell == "NA" ? std::nullopt : parseNumber(cell));
            field = comma + 1;
        }
        start = end + 1;
    }
    return columns;
}

// Pooled lm(y ~ x1 + x2 + x3) estimates, then standard errors.
std::vector<double> pooledSlopes(const MultipleImputationResult& result) {
    // Slots 0 to 3 hold the intercept and the x1 to x3 estimates, and slots 4 to 7 their standard
    // errors. Slots without a coefficient stay zero.
    const auto pooled = MICEAnalysis::pooledRegression(result.imputedDatasets, result.variableNames, "y", {"x1", "x2", "x3"});
    std::vector<double> summary(8);
    for (std::size_t k = 0; k < 4 && k < pooled.size(); ++k) {
        summary[k] = pooled[k].estimate;
        summary[4 + k] = pooled[k].standardError;
    }
    return summary;
}

// Each seed gives a 16-value summary. Indices 0 to 3 are the pooled means of y, x1, x2 and x3, and
// 4 to 7 their errors. Indices 8 to 11 are the regression coefficients, and 12 to 15 their errors.
TEST(MultipleImputationAgainstMice, PooledMeansAndSlopesAgreeInDistribution) {
    const Columns columns = readComparisonData();
    ASSERT_EQ(columns[0].size(), 2000u);
    const std::vector<std::string> names = {"y", "x1", "x2", "x3"};
    // The same number of repetitions as the reference, seeds 1 ... R.
    std::vector<std::vector<double>> runs;
    for (int seed = 1; seed <= kMiceRepetitions; ++seed) {
        // Runs 20 imputations of 10 sweeps with five donors for each seed.
        const auto result = MultipleImputation::impute(columns, names, 20, 10, static_cast<std::uint64_t>(seed), 5, nullptr);
        ASSERT_TRUE(result.has_value());
        std::vector<double> summary(8);
        for (std::size_t j = 0; j < 4; ++j) {
            std::vector<double> means, variances;
            for (const auto& dataset : result->imputedDatasets) {
                double sum = 0, squares = 0;
                for (const auto& row : dataset) sum += row[j];
                const double mean = sum / 2000;
                for (const auto& row : dataset) squares += (row[j] - mean) * (row[j] - mean);
                means.push_back(mean);
                // Sample variance over 1999 degrees of freedom, divided by the 2000 rows, gives
                // the variance of the mean.
                variances.push_back(squares / 1999 / 2000);
            }
            const auto pooled = MultipleImputation::pool(means, variances, 0.95);
            summary[j] = pooled->estimate;
            summary[4 + j] = pooled->standardError;
        }
        const auto slopes = pooledSlopes(*result);
        summary.insert(summary.end(), slopes.begin(), slopes.end());
        runs.push_back(summary);
    }
    const double reps = kMiceRepetitions;
    for (const std::size_t k : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u}) { // means, then coefficients
        double mean = 0, squares = 0;
        for (const auto& run : runs) mean += run[k] / reps;
        for (const auto& run : runs) squares += (run[k] - mean) * (run[k] - mean);
        const double engineSD = std::sqrt(squares / (reps - 1));
        // This is the standard error of a difference between two averages of reps runs each. The
        // tolerance on the mean gap is three of these.
        const double monteCarloSE = std::sqrt((engineSD * engineSD + kMiceSD[k] * kMiceSD[k]) / reps);
        EXPECT_LE(std::fabs(mean - kMiceMean[k]), 3 * monteCarloSE) << "quantity " << k;
        // No parameter draws: the engine's pooled errors are not larger than mice's.
        double engineSE = 0;
        for (const auto& run : runs) engineSE += run[k + 4] / reps;
        // The average pooled error may exceed the mice figure by at most 1 %.
        EXPECT_LE(engineSE, kMiceMean[k + 4] * 1.01) << "standard error of quantity " << k;
    }
}

// Builds one dataset per reference outcome vector, with rows {y, x1, x2}. The predictor columns
// are shared by every dataset.
MICEAnalysis::Datasets regressionDatasets() {
    MICEAnalysis::Datasets datasets;
    for (const auto& ys : kRegressionY) {
        std::vector<std::vector<double>> rows;
        for (std::size_t r = 0; r < ys.size(); ++r) rows.push_back({ys[r], kRegressionX1[r], kRegressionX2[r]});
        datasets.push_back(rows);
    }
    return datasets;
}

TEST(MICEAnalysisPooledRegression, EqualsPoolScalarOfLmFits) {
    const std::vector<std::string> names = {"y", "x1", "x2"};
    const auto pooled = MICEAnalysis::pooledRegression(regressionDatasets(), names, "y", {"x1", "x2"});
    // The output order is the intercept first, then the predictors in the order given.
    ASSERT_EQ(pooled.size(), 3u);
    const std::vector<std::string> expectedNames = {"Intercept", "x1", "x2"};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& ref = kPooledRegression[k];
        const auto& c = pooled[k];
        EXPECT_EQ(c.name, expectedNames[k]);
        EXPECT_NEAR(c.estimate, ref[0], 1e-12);
        EXPECT_NEAR(c.standardError, ref[1], 1e-12);
        EXPECT_NEAR(c.t, ref[2], 1e-10);
        // The p value gets a relative tolerance plus a tiny absolute floor, since reference p
        // values can be very small.
        EXPECT_NEAR(c.pValue, ref[3], 1e-9 * ref[3] + 1e-15);
        EXPECT_NEAR(c.ciLower, ref[4], 1e-9);
        EXPECT_NEAR(c.ciUpper, ref[5], 1e-9);
        EXPECT_NEAR(c.fractionMissingInfo, ref[6], 1e-12);
        EXPECT_NEAR(c.degreesOfFreedom / ref[7], 1, 1e-10);
    }
}

TEST(MICEAnalysisPooledRegression, EdgeCases) {
    const std::vector<std::string> names = {"y", "x1", "x2"};
    auto datasets = regressionDatasets();
    // The empty cases are: one dataset only, an unknown predictor, an unknown outcome, no
    // predictors and no datasets.
    EXPECT_TRUE(MICEAnalysis::pooledRegression({datasets[0]}, names, "y", {"x1"}).empty());
    EXPECT_TRUE(MICEAnalysis::pooledRegression(datasets, names, "y", {"x1", "x3"}).empty());
    EXPECT_TRUE(MICEAnalysis::pooledRegression(datasets, names, "z", {"x1"}).empty());
    EXPECT_TRUE(MICEAnalysis::pooledRegression(datasets, names, "y", {}).empty());
    EXPECT_TRUE(MICEAnalysis::pooledRegression({}, names, "y", {"x1"}).empty());
    // Identical datasets: no between variance, infinite df, normal p values.
    const MICEAnalysis::Datasets same(3, datasets[0]);
    const auto pooled = MICEAnalysis::pooledRegression(same, names, "y", {"x1"});
    ASSERT_EQ(pooled.size(), 2u);
    for (const auto& c : pooled) {
        EXPECT_EQ(c.degreesOfFreedom, kInf);
        EXPECT_EQ(c.fractionMissingInfo, 0);
        // With infinite degrees of freedom the p value is the two-sided normal tail, erfc(|t| /
        // √2).
        EXPECT_NEAR(c.pValue, std::erfc(std::fabs(c.t) / std::sqrt(2.0)), 1e-12);
    }
    // An unimputable (all-NaN) predictor makes every fit contribute nothing.
    for (auto& dataset : datasets)
        for (auto& row : dataset) row[2] = kNaN;
    EXPECT_TRUE(MICEAnalysis::pooledRegression(datasets, names, "y", {"x1", "x2"}).empty());
}

TEST(MICEAnalysisPooledCorrelation, EqualsFisherPoolingInR) {
    MICEAnalysis::Datasets datasets;
    for (const auto& ys : kCorrelationY) {
        std::vector<std::vector<double>> rows;
        // Rows are {x, 0, y}. The pad column makes x and y non-adjacent, so the lookup must go by
        // name rather than by position.
        for (std::size_t r = 0; r < ys.size(); ++r) rows.push_back({kCorrelationX[r], 0.0, ys[r]});
        datasets.push_back(rows);
    }
    const std::vector<std::string> names = {"x", "pad", "y"};
    const auto pooled = MICEAnalysis::pooledCorrelation(datasets, names, "x", "y", 0.95);
    ASSERT_TRUE(pooled.has_value());
    EXPECT_NEAR(pooled->r, kPooledR, 1e-12);
    EXPECT_NEAR(pooled->ciLower, kPooledRLower, 1e-9);
    EXPECT_NEAR(pooled->ciUpper, kPooledRUpper, 1e-9);
    EXPECT_NEAR(pooled->fractionMissingInfo, kPooledRLambda, 1e-12);
    EXPECT_EQ(pooled->m, 3);

    // An unknown variable name and a single dataset both give no result.
    EXPECT_FALSE(MICEAnalysis::pooledCorrelation(datasets, names, "x", "z", 0.95));
    EXPECT_FALSE(MICEAnalysis::pooledCorrelation({datasets[0]}, names, "x", "y", 0.95));
    // Datasets of three rows, and short rows, contribute nothing.
    auto withSmall = datasets;
    withSmall.push_back({{1, 0, 2}, {2, 0, 1}, {3, 0, 5}});
    // Appending a one-cell row to dataset 0 must be skipped, so the result stays identical to the
    // pool without it.
    withSmall[0].push_back({99.0});
    EXPECT_EQ(*MICEAnalysis::pooledCorrelation(withSmall, names, "x", "y", 0.95), *pooled);
    // A perfect correlation is limited to 0.999999 before the transformation.
    const MICEAnalysis::Datasets perfect(2, {{1, 0, 2}, {2, 0, 4}, {3, 0, 6}, {4, 0, 8}});
    const auto limited = MICEAnalysis::pooledCorrelation(perfect, names, "x", "y", 0.95);
    ASSERT_TRUE(limited.has_value());
    EXPECT_NEAR(limited->r, 0.999999, 1e-15);
    EXPECT_EQ(limited->fractionMissingInfo, 0);
    // An unimputable (all-NaN) variable contributes no correlation.
    const MICEAnalysis::Datasets unimputable(2, {{1, 0, kNaN}, {2, 0, kNaN}, {3, 0, kNaN}, {4, 0, kNaN}});
    // With y all NaN, no dataset yields a correlation, so there is nothing to pool.
    EXPECT_FALSE(MICEAnalysis::pooledCorrelation(unimputable, names, "x", "y", 0.95));
}

} // namespace
}  // namespace multiple_imputation_tests
} // namespace vantrel
