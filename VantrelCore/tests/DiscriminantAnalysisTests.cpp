/*
 * Tests DiscriminantAnalysis::analyze by feeding it predictor columns, names and one group label
 * per row, then reading the optional result. The first test rebuilds each reference case from the
 * kIris rows and predictor indexes it lists and compares eigenvalues, coefficients, centroids and
 * accuracy with the frozen figures. The later tests use small hand-made tables to check how labels
 * are cleaned, which rows are dropped, where the case-count thresholds for readiness sit, and
 * which inputs give no result at all.
 */
#include "VantrelCore/multivariate/DiscriminantAnalysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reference numbers: R 4.2 with MASS 7.3-58.2, script
// tests/data/multivariate/canonical_discriminant_reference.R (MASS::lda(x, g)
// on iris, predict(fit)$class for the accuracy).

namespace vantrel {
namespace discriminant_analysis_tests {

namespace {

#include "data/multivariate/canonical_discriminant_reference.inc"
#include "data/multivariate/cluster_data_reference.inc"

using Columns = DiscriminantAnalysis::Columns;

// Maps a kIris row index to its species in blocks of 50, so row 49 is setosa, row 50 is versicolor
// and row 100 is virginica.
std::string species(std::int64_t row) { return row < 50 ? "setosa" : row < 100 ? "versicolor" : "virginica"; }

TEST(DiscriminantAnalysisAnalyze, EqualsMassLda) {
    for (const auto& ref : kDiscriminantReference) {
        const std::size_t p = ref.predictors.size();
        Columns columns(p);
        std::vector<std::string> groups;
        for (const std::int64_t row : ref.rows) {
            for (std::size_t k = 0; k < p; ++k)
                columns[k].push_back(kIris[static_cast<std::size_t>(row)][static_cast<std::size_t>(ref.predictors[k])]);
            groups.push_back(species(row));
        }
        // Every predictor gets the same name; no test here checks the names against anything.
        std::vector<std::string> names(p, "x");
        const auto result = DiscriminantAnalysis::analyze(columns, names, groups);
        ASSERT_TRUE(result.has_value()) << ref.name;
        EXPECT_EQ(result->groupLabels, (std::vector<std::string>{"setosa", "versicolor", "virginica"}));
        // With three groups the reference arrays hold two functions per predictor, laid out row by
        // row, so predictor k and function f sit at k * m + f.
        const std::size_t m = 2;
        ASSERT_EQ(result->functionCount, 2);
        for (std::size_t f = 0; f < m; ++f) {
            // The tolerance is relative: an eigenvalue of 30 may differ by 3e-9.
            EXPECT_NEAR(result->eigenvalues[f], ref.eigenvalues[f], 1e-10 * ref.eigenvalues[f]) << ref.name;
            // The canonical correlation follows from the eigenvalue as sqrt(λ / (1 + λ)), so λ = 3
            // gives sqrt(0.75) ≈ 0.866.
            EXPECT_NEAR(result->canonicalCorrelations[f],
                        std::sqrt(ref.eigenvalues[f] / (1 + ref.eigenvalues[f])), 1e-12);
            for (std::size_t k = 0; k < p; ++k) {
                EXPECT_NEAR(result->rawCoefficients[k][f], ref.scaling[k * m + f], 1e-10) << ref.name << " " << k;
                EXPECT_NEAR(result->standardizedCoefficients[k][f], ref.standardized[k * m + f], 1e-10) << ref.name;
            }
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(result->groupCentroids[j][f], ref.centroids[j * m + f], 1e-9) << ref.name;
        }
        // Two functions carry all of the trace with three groups.
        EXPECT_NEAR(result->proportionOfTrace[0] + result->proportionOfTrace[1], 1.0, 1e-12);
        EXPECT_NEAR(result->resubstitutionAccuracy, ref.accuracy, 1e-15) << ref.name;
        // The misclassified count is the rounded share of wrong rows, so an accuracy of 0.98 on
        // 150 rows gives 3.
        EXPECT_EQ(result->misclassifiedCount,
                  std::llround((1 - ref.accuracy) * static_cast<double>(ref.rows.size())));
        EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::ready);
    }
}

TEST(DiscriminantAnalysisAnalyze, GroupLabelsAndReadiness) {
    // Labels are trimmed of spaces and tabs, "NA" is a group, blank labels
    // and rows with a missing or non-finite predictor are left out.
    const std::vector<std::string> groups = {" a", "a\t", "NA", "b", "NA", "  ", "b", "a", "NA", "b", "", "A"};
    // Row 11 has no value for u, so the "A" label on that row never forms a group; rows 5 and 10
    // have blank labels. That leaves nine rows, with three each in a, NA and b.
    const Columns columns = {{1.0, 2.0, 5.0, 9.0, 6.0, 3.0, 8.5, 1.5, 5.5, 9.5, 2.0, std::nullopt},
                             {2.0, 1.0, 4.0, 1.0, 5.5, 1.0, 2.0, 1.5, 4.5, 0.5, 2.0, 3.0}};
    const auto result = DiscriminantAnalysis::analyze(columns, {"u", "v"}, groups);
    ASSERT_TRUE(result.has_value());
    // Groups are listed in order of first appearance, and " a" and "a\t" both become a.
    EXPECT_EQ(result->groupLabels, (std::vector<std::string>{"a", "NA", "b"}));
    EXPECT_EQ(result->casesUsed, 9);
    EXPECT_EQ(result->priorProportions, (std::vector<double>{3.0 / 9, 3.0 / 9, 3.0 / 9}));
    EXPECT_EQ(result->functionCount, 2);
    ASSERT_TRUE(result->readiness.has_value());
    EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(result->readiness->issues.at(0).message,
              "Few cases per parameter; discriminant estimates are unstable at this sample size.");
    // totalRows counts every input row, including the three that were left out.
    EXPECT_EQ(result->readiness->totalRows, 12);
    EXPECT_EQ(result->readiness->usableGroups, 3);
    // For each function, the raw coefficient with the largest magnitude must come out positive.
    for (std::size_t f = 0; f < 2; ++f) {
        double largest = 0;
        for (const auto& row : result->rawCoefficients)
            if (std::fabs(row[f]) > std::fabs(largest)) largest = row[f];
        EXPECT_GT(largest, 0);
    }
}

TEST(DiscriminantAnalysisAnalyze, CaseThresholds) {
    // Two groups and two predictors: 5 used rows are the least, 20 are ready.
    const auto run = [](std::size_t n) {
        Columns columns(2);
        std::vector<std::string> groups;
        for (std::size_t r = 0; r < n; ++r) {
            // Even rows form group x and odd rows form group y; odd rows are shifted up by 3, so
            // the two groups differ in mean on u.
            columns[0].push_back(static_cast<double>(r % 7) + (r % 2 == 0 ? 0.0 : 3.0));
            columns[1].push_back(static_cast<double>((r * r) % 5));
            groups.push_back(r % 2 == 0 ? "x" : "y");
        }
        return DiscriminantAnalysis::analyze(columns, {"u", "v"}, groups);
    };
    EXPECT_FALSE(run(4));
    ASSERT_TRUE(run(5).has_value());
    // With two groups there is only one discriminant function.
    EXPECT_EQ(run(5)->functionCount, 1);
    EXPECT_EQ(run(19)->readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(run(20)->readiness->status, AnalysisReadinessStatus::ready);
}

TEST(DiscriminantAnalysisAnalyze, NoResultForUnusableInput) {
    const Columns two = {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, {2.0, 1.0, 5.0, 3.0, 4.0, 6.0}};
    const std::vector<std::string> groups = {"a", "b", "a", "b", "a", "b"};
    EXPECT_TRUE(DiscriminantAnalysis::analyze(two, {"u", "v"}, groups).has_value());
    // These give no result: no columns, fewer names than columns, no labels, two labels for six
    // rows, and a single group.
    EXPECT_FALSE(DiscriminantAnalysis::analyze({}, {}, groups));
    EXPECT_FALSE(DiscriminantAnalysis::analyze(two, {"u"}, groups));
    EXPECT_FALSE(DiscriminantAnalysis::analyze(two, {"u", "v"}, {}));
    EXPECT_FALSE(DiscriminantAnalysis::analyze(two, {"u", "v"}, {"a", "b"}));
    EXPECT_FALSE(DiscriminantAnalysis::analyze(two, {"u", "v"}, std::vector<std::string>(6, "a")));
    // A predictor constant within every group makes the pooled covariance singular.
    EXPECT_FALSE(DiscriminantAnalysis::analyze({two[0], {1.0, 2.0, 1.0, 2.0, 1.0, 2.0}}, {"u", "v"}, groups));
    // Gives 2,001 constant predictors over the six rows of the two groups.
    const Columns wide(2'001, std::vector<std::optional<double>>(6, 1.0));
    EXPECT_FALSE(DiscriminantAnalysis::analyze(wide, std::vector<std::string>(2'001, "x"), groups));
}

} // namespace
}  // namespace discriminant_analysis_tests
} // namespace vantrel
