/*
 * Checks the factor analysis, omega reliability and principal components analyzers against
 * reference constants from the included data file, given as row lists and flat row-major arrays.
 * itemsOf turns row lists into the item columns the analyzers take, and signedColumn puts
 * reference and computed columns under the same sign rule, since a loading column from an
 * eigen-decomposition is only fixed up to sign. Beyond the numbers, the tests pin the Heywood
 * threshold, the starting-communality fallbacks, the readiness status and messages, the reporting
 * notes, and the inputs for which an analyzer returns nothing.
 */
#include "VantrelCore/multivariate/FactorAnalyzer.hpp"
#include "VantrelCore/multivariate/OmegaReliabilityAnalyzer.hpp"
#include "VantrelCore/multivariate/PrincipalComponentsAnalyzer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 with psych 2.2.9 and MASS 7.3-58.2, script
// tests/data/multivariate/latent_reference.R (psych::fa(x, m, fm = "pa",
// rotate = "none", SMC = TRUE, max.iter = 1000, min.err = 1e-12),
// stats::varimax(L, normalize = TRUE, eps = 1e-12), the omega formula on fa's
// one-factor loadings, psych::alpha(x)$total$raw_alpha, prcomp(x, scale. = TRUE)).

namespace vantrel {
namespace latent_analyses_tests {

namespace {

#include "data/multivariate/latent_reference.inc"

using Items = std::vector<std::vector<std::optional<double>>>;
// Assigned into an optional<double> cell, this marks that case's value of that item as missing.
constexpr auto NA = std::nullopt;

// Transposes rows into item columns, one column per entry of the first row, so it needs at least
// one row and no row longer than the first.
Items itemsOf(const std::vector<std::vector<double>>& rows) {
    Items items(rows.front().size());
    for (const auto& row : rows)
        for (std::size_t j = 0; j < row.size(); ++j) items[j].push_back(row[j]);
    return items;
}

// Column f of a row-major reference, with the largest-magnitude entry positive.
std::vector<double> signedColumn(const std::vector<double>& flat, std::size_t cols, std::size_t f) {
    std::vector<double> column;
    // Takes every cols-th entry starting at f, which is column f of the row-major table.
    for (std::size_t i = f; i < flat.size(); i += cols) column.push_back(flat[i]);
    std::size_t largest = 0;
    for (std::size_t i = 1; i < column.size(); ++i)
        if (std::fabs(column[i]) > std::fabs(column[largest])) largest = i;
    // Example: {0.3, -0.8, 0.5} has its largest magnitude at index 1, which is negative, so the
    // column becomes {-0.3, 0.8, -0.5}; an all-zero column stays as it is.
    if (column[largest] < 0)
        for (double& v : column) v = -v;
    return column;
}

std::vector<double> signedColumn(const std::vector<std::vector<double>>& rows, std::size_t f) {
    std::vector<double> flat;
    for (const auto& row : rows) flat.push_back(row[f]);
    // With cols 1 and f 0 the flat overload copies every entry, so this only adds the sign rule to
    // the extracted column.
    return signedColumn(flat, 1, 0);
}

std::vector<std::string> messages(const AnalysisReadiness& readiness) {
    std::vector<std::string> out;
    // Keeps the issues' order, so tests can compare the whole sequence or pick the last message.
    for (const auto& issue : readiness.issues) out.push_back(issue.message);
    return out;
}

TEST(FactorAnalyzerAnalyze, PrincipalAxisEqualsPsych) {
    const Items items = itemsOf(kTwoFactorRows);
    // Both factor counts share the same six items and 300 cases.
    for (const std::size_t m : {1u, 2u}) {
        const auto result = FactorAnalyzer::analyze(items, static_cast<std::int64_t>(m));
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->converged) << m;
        const auto& reference = m == 1 ? kPaLoadings1 : kPaLoadings2;
        for (std::size_t f = 0; f < m; ++f) {
            const auto expected = signedColumn(reference, m, f);
            // Loadings come back as one row per item; taking column f and applying the same sign
            // rule makes them comparable to the reference.
            const auto actual = signedColumn(result->loadings, f);
            for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << m << " " << f << " " << i;
        }
        if (m == 2) {
            for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(result->communalities[i], kPaCommunalities2[i], 1e-5);
        } else {
            // With a single factor there is nothing to rotate, so the varimax loadings must equal
            // the unrotated ones exactly.
            EXPECT_EQ(result->varimaxLoadings, result->loadings);
        }
        double explained = 0;
        for (std::size_t f = 0; f < m; ++f) {
            explained += result->varianceExplained[f];
            // The proportion divides by the item count: six items, so a factor explaining 2.4
            // gives 0.4.
            EXPECT_DOUBLE_EQ(result->proportionExplained[f], result->varianceExplained[f] / 6);
        }
        double communality = 0;
        for (std::size_t i = 0; i < 6; ++i) {
            communality += result->communalities[i];
            // Items are standardized, so each item's total variance is 1 and uniqueness is its
            // complement.
            EXPECT_DOUBLE_EQ(result->uniquenesses[i], 1 - result->communalities[i]);
        }
        // Summing squared loadings by column (variance explained) or by row (communalities) adds
        // the same squares, so the totals agree up to rounding.
        EXPECT_NEAR(explained, communality, 1e-12);
        EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::ready);
        EXPECT_EQ(result->casesUsed, 300);
    }
}

TEST(FactorAnalyzerVarimax, EqualsStatsVarimaxUpToOrderAndSign) {
    FactorAnalyzer::Loadings input;
    // The reference input is a flat list of pairs, read two at a time into rows of a two-factor
    // loading matrix.
    for (std::size_t i = 0; i < kVarimaxInput.size(); i += 2) input.push_back({kVarimaxInput[i], kVarimaxInput[i + 1]});
    const auto rotated = FactorAnalyzer::varimaxRotation(input, 100, 1e-9);
    const auto r0 = signedColumn(rotated, 0), r1 = signedColumn(rotated, 1);
    const auto e0 = signedColumn(kVarimaxLoadings, 2, 0), e1 = signedColumn(kVarimaxLoadings, 2, 1);
    // Rotated columns may come out in either order; the first entry decides which reference column
    // r0 is nearer to.
    const bool swapped = std::fabs(r0[0] - e0[0]) > std::fabs(r0[0] - e1[0]);
    for (std::size_t i = 0; i < input.size(); ++i) {
        EXPECT_NEAR(r0[i], swapped ? e1[i] : e0[i], 1e-6) << i;
        EXPECT_NEAR(r1[i], swapped ? e0[i] : e1[i], 1e-6) << i;
        // Rotation keeps each row's sum of squares (its communality).
        EXPECT_NEAR(rotated[i][0] * rotated[i][0] + rotated[i][1] * rotated[i][1],
                    input[i][0] * input[i][0] + input[i][1] * input[i][1], 1e-12);
    }
    // Besides matching the reference, each rotated column's largest-magnitude loading must come
    // out positive.
    for (std::size_t f = 0; f < 2; ++f) {
        double largest = 0;
        for (const auto& row : rotated)
            if (std::fabs(row[f]) > std::fabs(largest)) largest = row[f];
        EXPECT_GT(largest, 0) << f;
    }
    // A single-column loading matrix is returned unchanged.
    EXPECT_EQ(FactorAnalyzer::varimaxRotation({{0.5}, {0.7}}, 100, 1e-9), (FactorAnalyzer::Loadings{{0.5}, {0.7}}));
}

TEST(FactorAnalyzerAnalyze, HeywoodRuleAndStartingCommunalities) {
    // The Heywood threshold lies between 1.00005 and 1.0002, and a NaN communality does not count
    // as a Heywood case.
    for (const auto& [communality, heywood] : std::vector<std::pair<double, bool>>{
             {1.00005, false}, {1.0002, true}, {std::numeric_limits<double>::quiet_NaN(), false}, {0.4, false}})
        EXPECT_EQ(FactorAnalyzer::hasHeywoodCase(std::vector<double>{0.3, communality}), heywood) << communality;

    // One factor on three items needs a communality of 0.9 * 0.5 / 0.3 = 1.5.
    const auto result = FactorAnalyzer::analyze(itemsOf(kHeywoodRows), 1);
    ASSERT_TRUE(result.has_value());
    // The fitted communality of the first item exceeds 1 instead of being held below it.
    EXPECT_GT(result->communalities[0], 1.0001);
    // Its uniqueness is set to 0 rather than to the negative value 1 minus the communality would
    // give.
    EXPECT_EQ(result->uniquenesses[0], 0);
    // A Heywood case still returns a solution, only with a caution.
    EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(*result->readiness).back(),
              "A Heywood case occurred: at least one item's communality reached or exceeded 1, implying zero or "
              "negative unique variance. The solution may be unstable; consider extracting fewer factors or a "
              "different method.");

    // A singular correlation falls back to the largest absolute correlations.
    const std::vector<double> singular = {1, 1, 0.5, 1, 1, 0.5, 0.5, 0.5, 1};
    // Rows one and two are identical, so the matrix cannot be inverted and no squared multiple
    // correlations exist.
    EXPECT_FALSE(FactorAnalyzer::squaredMultipleCorrelations(singular, 3));
    // Each entry is the row's largest absolute off-diagonal correlation: row one gives max(1, 0.5)
    // = 1, row two likewise, row three max(0.5, 0.5) = 0.5.
    EXPECT_EQ(FactorAnalyzer::maxAbsoluteCorrelations(singular, 3), (std::vector<double>{1, 1, 0.5}));
    const std::vector<double> correlated = {1, 0.99999, 0.99999, 1};
    // The plain square, 0.99999 squared or about 0.99998, is capped at 0.999.
    EXPECT_EQ(FactorAnalyzer::squaredMultipleCorrelations(correlated, 2), (std::vector<double>{0.999, 0.999}));
    // An empty matrix of order 0 gives an empty vector rather than no result.
    EXPECT_TRUE(FactorAnalyzer::maxAbsoluteCorrelations({}, 0).empty());
}

TEST(FactorAnalyzerAnalyze, NoResultForUnusableInput) {
    const Items items = itemsOf(kTwoFactorRows);
    // Zero factors are refused, and so is one factor per item (6 of 6), while 5 factors on 6 items
    // are accepted.
    EXPECT_FALSE(FactorAnalyzer::analyze(items, 0));
    EXPECT_FALSE(FactorAnalyzer::analyze(items, 6));
    EXPECT_TRUE(FactorAnalyzer::analyze(items, 5).has_value());
    // The second item is constant, so it cannot be standardized and no correlation exists.
    EXPECT_FALSE(FactorAnalyzer::analyze({{1.0, 2.0, 3.0, 4.0}, {1.0, 1.0, 1.0, 1.0}}, 1)); // constant item
    // A single item has no correlations to analyze.
    EXPECT_FALSE(FactorAnalyzer::analyze({{1.0, 2.0, 3.0}}, 1));
    const Items wide(2'001, std::vector<std::optional<double>>(3, 1.0));
    EXPECT_FALSE(FactorAnalyzer::analyze(wide, 1));
    EXPECT_FALSE(OmegaReliabilityAnalyzer::analyze(wide));
    EXPECT_FALSE(PrincipalComponentsAnalyzer::analyze(wide, true));
}

TEST(OmegaReliabilityAnalyze, OmegaAndAlphaEqualR) {
    Items items = itemsOf(kCongenericRows);
    const auto result = OmegaReliabilityAnalyzer::analyze(items);
    ASSERT_TRUE(result.has_value());
    // The five loadings come from the one-factor solution and are checked to 1e-5, alpha to 1e-12.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(result->loadings[i], kOmegaLoadings[i], 1e-5) << i;
    EXPECT_NEAR(result->omegaTotal, kOmegaTotal, 1e-5);
    ASSERT_TRUE(result->cronbachAlpha.has_value());
    EXPECT_NEAR(*result->cronbachAlpha, kRawAlpha, 1e-12);
    // Four notes are expected; the fourth is the omega-against-alpha comparison.
    ASSERT_EQ(result->reportingNotes.size(), 4u);
    EXPECT_EQ(result->reportingNotes[3],
              "Omega exceeds alpha, consistent with unequal loadings where alpha underestimates reliability.");

    // A row missing one item leaves both omega and alpha.
    for (auto& item : items) item.push_back(3.0);
    // Item 2's value in the added row is missing, so listwise deletion drops that row and the
    // remaining 200 cases are the original data.
    items[2].back() = NA;
    const auto padded = OmegaReliabilityAnalyzer::analyze(items);
    ASSERT_TRUE(padded.has_value());
    EXPECT_EQ(padded->casesUsed, 200);
    EXPECT_EQ(padded->readiness->totalRows, 201);
    // Equality is exact: dropping the padded row must reproduce the earlier loadings and alpha bit
    // for bit.
    EXPECT_EQ(padded->loadings, result->loadings);
    EXPECT_EQ(padded->cronbachAlpha, result->cronbachAlpha);
}

TEST(OmegaReliabilityAnalyze, NotesAndOrientation) {
    const struct {
        double d;
        const char* note;
    } cases[] = {{0.00005, "Omega and alpha agree here, consistent with near-equal loadings."},
                 {-0.00005, "Omega and alpha agree here, consistent with near-equal loadings."},
                 {0.0002, "Omega exceeds alpha, consistent with unequal loadings where alpha underestimates reliability."},
                 {-0.0002, "Alpha exceeds omega here; inspect dimensionality and item loadings."}};
    // The first argument is omega: 0.8002 against 0.8 gives omega exceeding alpha, while a gap of
    // 0.00005 either way counts as agreement.
    for (const auto& c : cases) EXPECT_EQ(OmegaReliabilityAnalyzer::comparisonNote(0.8 + c.d, 0.8), c.note) << c.d;

    // Three of five items reversed: the strongest item leads the eigenvector,
    // two loadings come out positive, and all are turned.
    Items items = itemsOf(kCongenericRows);
    // Negates every value of items 1, 2 and 3, reversing three of the five items.
    for (std::size_t j : {1u, 2u, 3u})
        for (auto& v : items[j]) v = -*v;
    const auto turned = OmegaReliabilityAnalyzer::analyze(items);
    ASSERT_TRUE(turned.has_value());
    // The unreversed item 0 ends up negative and reversed item 3 positive, which shows the flip
    // was applied to every loading.
    EXPECT_LT(turned->loadings[0], 0);
    EXPECT_GT(turned->loadings[3], 0);
}

TEST(PrincipalComponentsAnalyze, EqualsPrcomp) {
    const auto result = PrincipalComponentsAnalyzer::analyze(itemsOf(kTwoFactorRows), true);
    ASSERT_TRUE(result.has_value());
    double cumulative = 0;
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_NEAR(result->eigenvalues[c], kPcaEigenvalues[c], 1e-12);
        // The eigenvalues of a six-item correlation matrix sum to 6, so each proportion is its
        // eigenvalue over 6, accumulated here.
        cumulative += kPcaEigenvalues[c] / 6;
        EXPECT_NEAR(result->cumulativeProportion[c], cumulative, 1e-12);
        // Loadings are one row per item and one column per component; the reference is the same
        // table flattened row by row.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(result->loadings[i][c], kPcaLoadings[i * 6 + c], 1e-10);
    }
    EXPECT_EQ(result->kaiserComponentCount, 2);
    // The scree values are the eigenvalues themselves, in the same order.
    EXPECT_EQ(result->screeValues, result->eigenvalues);
    ASSERT_TRUE(result->componentScores.has_value());
    // One score row per complete case: all 300 are used.
    ASSERT_EQ(result->componentScores->size(), 300u);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 6; ++c) EXPECT_NEAR((*result->componentScores)[r][c], kPcaScores[r * 6 + c], 1e-10);
    // With the scores flag false the analysis still runs but leaves componentScores empty.
    EXPECT_FALSE(PrincipalComponentsAnalyzer::analyze(itemsOf(kTwoFactorRows), false)->componentScores.has_value());
}

TEST(PrincipalComponentsAnalyze, TwoItemsAndSmallSamples) {
    // Perfectly correlated: eigenvalues 2 and 0 (a negative rounding error is 0).
    const auto perfect = PrincipalComponentsAnalyzer::analyze({{1.0, 2.0, 3.0, 5.0}, {2.0, 4.0, 6.0, 10.0}}, false);
    ASSERT_TRUE(perfect.has_value());
    EXPECT_NEAR(perfect->eigenvalues[0], 2, 1e-12);
    EXPECT_GE(perfect->eigenvalues[1], 0);
    // The first component carries the whole variance, so the cumulative proportion reaches 1 at
    // once.
    EXPECT_NEAR(perfect->cumulativeProportion[0], 1, 1e-12);
    EXPECT_EQ(perfect->kaiserComponentCount, 1);
    // Three complete cases with two items: both latent-variable cautions.
    const auto small = PrincipalComponentsAnalyzer::analyze({{1.0, 2.0, 4.0, NA}, {2.0, 1.0, 3.0, 5.0}}, true);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->casesUsed, 3);
    EXPECT_EQ(small->readiness->totalRows, 4);
    EXPECT_EQ(messages(*small->readiness),
              (std::vector<std::string>{"Cases used is below 100; latent-variable estimates are unstable at this sample size.",
                                        "Fewer than five cases per item; results are descriptive only."}));
    // Only two rows are complete here, below the three-case minimum, so no result is returned.
    EXPECT_FALSE(PrincipalComponentsAnalyzer::analyze({{1.0, 2.0, NA}, {2.0, 1.0, 3.0}}, true)); // two complete rows
}

} // namespace
}  // namespace latent_analyses_tests
} // namespace vantrel
