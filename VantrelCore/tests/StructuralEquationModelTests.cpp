/*
 * Checks StructuralEquationModel::fit, which takes model text in lavaan-like syntax plus columns
 * of optional or plain doubles with a parallel list of names. It returns nothing for unusable
 * input, or an SEMResult with estimates, fit indices and a readiness verdict. A lazily built
 * dataset from sem_data.csv feeds most tests, and helpers truncate it, find columns by name and
 * collect readiness messages. A seeded generator builds columns whose sample covariance equals a
 * chosen matrix. Tests compare against lavaan tables, then cover refusals, blocked and cautioned
 * results, non-convergence, parameter rows, dropped rows, repeated terms, rescaling and plain
 * columns.
 */
#include "VantrelCore/multivariate/StructuralEquationModel.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "testing/TestData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace structural_equation_model_tests {
using namespace vantrel;
namespace SEM = vantrel::StructuralEquationModel;

namespace {

// One reference fit. The tight RMSEA bounds are checked to 1e-6, while lavaan's own bounds are
// checked only to 2e-6.
struct FitReference {
    const char* name;
    const char* model;
    const char* fullTable;
    std::int64_t n;
    double fmin, chisq;
    std::int64_t df;
    double pvalue, cfi, tli, rmsea, rmseaLower, rmseaUpper, tightLower, tightUpper, srmr;
};

// One reference parameter row. model holds the name of the FitReference it belongs to, and a NaN
// standardError marks a fixed parameter.
struct ParameterReference {
    const char* model;
    const char* label;
    double estimate, standardError, standardized;
};

#include "data/multivariate/sem_fit_reference.inc"

// sem_data.csv: 300 cases of x1 - x6, w1, w2, y1, y2.
struct Dataset {
    std::vector<std::string> names;
    std::vector<SEM::Column> columns;
};

// Built once, on the first call, through a function-local static, whose initialisation C++ makes
// thread-safe. names[i] labels columns[i], and every helper below relies on that pairing.
const Dataset& semData() {
    static const Dataset data = [] {
        const ImportedDataset imported =
            CSVImporter::importCSV(orra::testing::engineTestData() / "multivariate" / "sem_data.csv");
        Dataset d;
        for (const std::string& name : imported.headers) {
            d.names.push_back(name);
            d.columns.push_back(imported.numericValues(name));
        }
        return d;
    }();
    return data;
}

std::optional<SEMResult> fitData(const std::string& model) {
    return SEM::fit(model, std::span<const SEM::Column>(semData().columns), semData().names);
}

// Lower Cholesky factor of a p x p matrix (positive definite by construction here).
std::vector<double> cholesky(const std::vector<double>& a, std::size_t p) {
    // Row-major, reading only the lower triangle of a. Worked example: for a = [[4, 2], [2, 5]],
    // l00 = 2, l10 = 2 / 2 = 1 and l11 = sqrt(5 - 1) = 2. A non-positive pivot makes sqrt return
    // NaN, which then spreads through the later rows.
    std::vector<double> l(p * p, 0.0);
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double c = a[i * p + j];
            for (std::size_t k = 0; k < j; ++k) c -= l[i * p + k] * l[j * p + k];
            l[i * p + j] = i == j ? std::sqrt(c) : c / l[j * p + j];
        }
    return l;
}

// n rows whose sample covariance (divisor n - 1) is exactly `target`: random
// normal rows, centred, whitened by their own covariance, then coloured.
std::vector<SEM::Column> columnsWithCovariance(const std::vector<double>& target, std::size_t p, std::size_t n) {
    // The fixed seed makes every run draw the same rows, so the tests that use them are
    // repeatable.
    std::mt19937_64 generator(7);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> rows(n, std::vector<double>(p));
    std::vector<double> mean(p, 0.0), own(p * p, 0.0);
    for (auto& row : rows)
        for (std::size_t j = 0; j < p; ++j) mean[j] += (row[j] = normal(generator)) / static_cast<double>(n);
    for (auto& row : rows)
        for (std::size_t j = 0; j < p; ++j) row[j] -= mean[j];
    for (const auto& row : rows)
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t k = 0; k < p; ++k) own[j * p + k] += row[j] * row[k] / static_cast<double>(n - 1);
    // With own = W·Wᵀ and target = C·Cᵀ, w = W⁻¹·row has a sample covariance of exactly I, and C·w
    // has exactly target, up to rounding.
    const std::vector<double> whiten = cholesky(own, p), colour = cholesky(target, p);
    std::vector<SEM::Column> columns(p, SEM::Column(n));
    std::vector<double> w(p);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t i = 0; i < p; ++i) {
            double c = rows[r][i];
            // Forward substitution solves whiten·w = row for w without forming an inverse.
            for (std::size_t k = 0; k < i; ++k) c -= whiten[i * p + k] * w[k];
            w[i] = c / whiten[i * p + i];
        }
        for (std::size_t i = 0; i < p; ++i) {
            double x = 0;
            // The colour factor is lower triangular, so only k ≤ i contributes.
            for (std::size_t k = 0; k <= i; ++k) x += colour[i * p + k] * w[k];
            columns[i][r] = x;
        }
    }
    return columns;
}

} // namespace

// Estimates, standard errors, standardized values and every fit index against
// lavaan fitted to the engine's own table written out in full (see
// sem_reference.R for the call).
TEST(StructuralEquationModel, MatchesLavaanOnTheEnginesTable) {
    for (const FitReference& ref : kFitReferences) {
        SCOPED_TRACE(ref.name);
        const auto result = fitData(ref.model);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->converged);
        EXPECT_EQ(result->n, ref.n);
        EXPECT_EQ(result->fit.degreesOfFreedom, ref.df);
        // The engine's discrepancy is twice the reference fmin.
        EXPECT_NEAR(result->discrepancy / 2, ref.fmin, 1e-9);
        EXPECT_NEAR(result->fit.chiSquare, ref.chisq, 1e-6);
        // Only a model with positive df has a p value, a TLI and an RMSEA interval to compare.
        if (ref.df > 0) {
            EXPECT_NEAR(result->fit.pValue, ref.pvalue, 1e-6);
            EXPECT_NEAR(result->fit.tli, ref.tli, 1e-6);
            ASSERT_TRUE(result->fit.rmseaLower && result->fit.rmseaUpper);
            EXPECT_NEAR(*result->fit.rmseaLower, ref.tightLower, 1e-6);
            EXPECT_NEAR(*result->fit.rmseaUpper, ref.tightUpper, 1e-6);
            // lavaan's own ends come from uniroot at about 1e-4 in the noncentrality.
            EXPECT_NEAR(*result->fit.rmseaLower, ref.rmseaLower, 2e-6);
            EXPECT_NEAR(*result->fit.rmseaUpper, ref.rmseaUpper, 2e-6);
        } else {
            // lavaan reports no p value and a zero-width interval for a saturated model.
            EXPECT_EQ(result->fit.pValue, 1);
            EXPECT_EQ(result->fit.tli, 1);
            EXPECT_FALSE(result->fit.rmseaLower || result->fit.rmseaUpper);
        }
        EXPECT_NEAR(result->fit.cfi, ref.cfi, 1e-6);
        EXPECT_NEAR(result->fit.rmsea, ref.rmsea, 1e-6);
        EXPECT_NEAR(result->fit.srmr, ref.srmr, 1e-6);

        // Parameter rows are matched by position, so this model's reference rows must list the
        // engine's parameters in order, and the counts must agree at the end.
        std::size_t rows = 0;
        for (const ParameterReference& p : kParameterReferences) {
            if (std::string(p.model) != ref.name) continue;
            SCOPED_TRACE(p.label);
            ASSERT_LT(rows, result->parameters.size());
            const SEMParameter& got = result->parameters[rows++];
            EXPECT_EQ(got.label, p.label);
            // Relative tolerance with a floor of 1, so estimates near zero are held to an absolute
            // 1e-5.
            EXPECT_NEAR(got.estimate, p.estimate, 1e-5 * std::max(1.0, std::abs(p.estimate)));
            // A NaN in the reference marks a fixed parameter, which must have no standard error.
            ASSERT_EQ(got.isFixed, std::isnan(p.standardError));
            if (!got.isFixed) {
                ASSERT_TRUE(got.standardError.has_value());
                EXPECT_NEAR(*got.standardError, p.standardError, 1e-4 * p.standardError);
            }
            ASSERT_TRUE(got.standardized.has_value());
            EXPECT_NEAR(*got.standardized, p.standardized, 1e-5 * std::max(1.0, std::abs(p.standardized)));
        }
        EXPECT_EQ(rows, result->parameters.size());
    }
}

namespace {

// The columns of sem_data.csv restricted to the first `rows` rows.
std::vector<SEM::Column> firstRows(std::size_t rows) {
    // resize truncates every column; firstRows(0) gives empty columns.
    std::vector<SEM::Column> columns = semData().columns;
    for (SEM::Column& column : columns) column.resize(rows);
    return columns;
}

std::optional<SEMResult> fitColumns(const std::string& model, const std::vector<SEM::Column>& columns,
                                    const std::vector<std::string>& names = semData().names) {
    return SEM::fit(model, std::span<const SEM::Column>(columns), names);
}

std::size_t column(const std::string& name) {
    const auto& names = semData().names;
    // Returns names.size() when the name is absent, which is not a usable index; pass only names
    // found in sem_data.csv.
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::vector<std::string> messages(const SEMResult& result) {
    std::vector<std::string> out;
    // Dereferences readiness, so use it only on results that carry one.
    for (const AnalysisReadinessIssue& issue : result.readiness->issues) out.push_back(issue.message);
    return out;
}

} // namespace

TEST(StructuralEquationModel, NoResultForTextsAndColumnsItCannotUse) {
    std::vector<SEM::Column> ragged = semData().columns;
    // Column 3 ends one row short of the others.
    ragged[3].pop_back();
    std::vector<std::string> oneNameTooMany = semData().names;
    oneNameTooMany.push_back("extra");
    std::vector<std::string> manyNames;
    std::string manyIndicators = "f =~ v0";
    // Two hundred constant columns of ten rows each. With the latent f, the model names 201
    // variables.
    std::vector<SEM::Column> manyColumns(200, SEM::Column(10, 1.0));
    for (int i = 0; i < 200; ++i) {
        manyNames.push_back("v" + std::to_string(i));
        if (i > 0) manyIndicators += " + v" + std::to_string(i);
    }
    struct Case {
        const char* what;
        std::string model;
        std::vector<SEM::Column> columns;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"a text that does not parse", "f =~ x1 +", semData().columns, semData().names},
        {"a column the dataset lacks", "f =~ x1 + x2 + q9", semData().columns, semData().names},
        {"no observed variable", "f =~ g\ng =~ f", semData().columns, semData().names},
        {"a conflicting repeat", "y1 ~ 0.5*w1 + w1", semData().columns, semData().names},
        {"a name without its column", "f =~ x1 + x2 + extra", semData().columns, oneNameTooMany},
        {"columns of unequal lengths", "f =~ x1 + x2 + x3", ragged, semData().names},
        {"no rows", "f =~ x1 + x2 + x3", firstRows(0), semData().names},
        {"more than 200 variables", manyIndicators, manyColumns, manyNames},
    };
    // Each case must yield no result at all, not a blocked one.
    for (const Case& c : cases) EXPECT_FALSE(fitColumns(c.model, c.columns, c.names)) << c.what;
}

TEST(StructuralEquationModel, BlockedResultsCarryOneSentenceAndNoEstimates) {
    std::vector<SEM::Column> twoComplete = firstRows(6);
    // Rows 2 to 5 lose x2, so only rows 0 and 1 are complete in the six-row slice.
    for (std::size_t r = 2; r < 6; ++r) twoComplete[column("x2")][r] = std::nullopt;
    std::vector<SEM::Column> constant = semData().columns;
    for (auto& value : constant[column("x3")]) value = 5.0;
    struct Case {
        const char* what;
        std::string model;
        std::vector<SEM::Column> columns;
        std::int64_t n, df, freeParameters;
        std::string message;
    };
    // Three indicators give 6 covariance moments against 6 free parameters (2 loadings, 3 residual
    // variances, 1 factor variance), so df is 0. Two indicators give 3 moments against 4, so df is
    // -1. The second case shows that the too-few-cases sentence is reported instead of the df
    // sentence.
    const std::vector<Case> cases = {
        {"two complete cases", "f =~ x1 + x2 + x3", twoComplete, 2, 0, 6,
         "Fewer than three complete cases are available."},
        {"too few cases comes first", "f =~ x1 + x2", twoComplete, 2, -1, 4,
         "Fewer than three complete cases are available."},
        {"more parameters than moments", "f =~ x1 + x2", semData().columns, 300, -1, 4,
         "Model is not identified: free parameters exceed available covariance moments (df < 0)."},
        {"a constant column", "f =~ x1 + x2 + x3", constant, 300, 0, 6,
         "The sample covariance matrix is not positive definite (perfect collinearity or too few cases)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = fitColumns(c.model, c.columns);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->parameters.empty());
        EXPECT_EQ(result->n, c.n);
        EXPECT_EQ(result->fit.degreesOfFreedom, c.df);
        EXPECT_EQ(result->freeParameters, c.freeParameters);
        // A blocked result leaves every fit number NaN rather than zero.
        for (double value : {result->fit.chiSquare, result->fit.pValue, result->fit.cfi, result->fit.tli,
                             result->fit.rmsea, result->fit.srmr, result->discrepancy})
            EXPECT_TRUE(std::isnan(value));
        EXPECT_FALSE(result->fit.rmseaLower || result->fit.rmseaUpper);
        EXPECT_FALSE(result->converged);
        EXPECT_EQ(result->iterations, 0);
        // The observed list holds the indicators the model names: 3 or 2, depending on whether x3
        // appears.
        EXPECT_EQ(result->observed.size(), 3u - (c.model.find("x3") == std::string::npos ? 1 : 0));
        EXPECT_EQ(result->latent, (std::vector<std::string>{"f"}));
        // totalRows is the column length and n the count of complete cases; a blocked verdict
        // carries exactly one issue.
        const AnalysisReadiness expected{AnalysisReadinessStatus::blocked,
                                         "a positive-definite sample covariance, df >= 0, and convergence",
                                         static_cast<std::int64_t>(c.columns.front().size()),
                                         c.n,
                                         std::nullopt,
                                         {{AnalysisReadinessStatus::blocked, c.message}}};
        EXPECT_EQ(result->readiness, expected);
    }
}

TEST(StructuralEquationModel, ASampleCovarianceSingularUpToRoundingIsRefused) {
    // sem_singular.csv (written by R): v9 = v1 + v2, so S is singular, but
    // rounding leaves its last Cholesky pivot a little above zero.
    const ImportedDataset imported =
        CSVImporter::importCSV(orra::testing::engineTestData() / "multivariate" / "sem_singular.csv");
    std::vector<SEM::Column> columns;
    for (const std::string& name : imported.headers) columns.push_back(imported.numericValues(name));
    const auto result = SEM::fit("visual =~ v1 + v2 + v3\ntextual =~ v4 + v5 + v6\nspeed =~ v7 + v8 + v9",
                                 std::span<const SEM::Column>(columns), imported.headers);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->parameters.empty());
    EXPECT_FALSE(result->converged);
    ASSERT_TRUE(result->readiness);
    EXPECT_EQ(result->readiness->issues,
              (std::vector<AnalysisReadinessIssue>{
                  {AnalysisReadinessStatus::blocked, "The sample covariance matrix is not positive definite (perfect "
                                                     "collinearity or too few cases)."}}));
}

TEST(StructuralEquationModel, EstimatedResultsReportTheirReadiness) {
    // Four indicators give 10 moments against 8 free parameters, so df is 2 and an RMSEA interval
    // exists that must bracket the point value.
    const auto ready = fitData("f =~ x1 + x2 + x3 + x4");
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(ready->readiness, (AnalysisReadiness{AnalysisReadinessStatus::ready,
                                                   "a converged ML solution on a positive-definite covariance with df >= 0",
                                                   300, 300, std::nullopt, {}}));
    ASSERT_TRUE(ready->fit.rmseaLower && ready->fit.rmseaUpper);
    EXPECT_LE(*ready->fit.rmseaLower, ready->fit.rmsea);
    EXPECT_LE(ready->fit.rmsea, *ready->fit.rmseaUpper);
    EXPECT_EQ(ready->observed, (std::vector<std::string>{"x1", "x2", "x3", "x4"}));

    // 60 cases for 13 free parameters: both sample-size cautions, in order.
    const auto small = fitColumns("f1 =~ x1 + x2 + x3\nf2 =~ x4 + x5 + x6", firstRows(60));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(*small),
              (std::vector<std::string>{
                  "Fewer than 100 complete cases; SEM estimates and fit indices are unstable at this sample size.",
                  "Fewer than five cases per free parameter; the solution may be unstable."}));

    // The second-order model of the lavaan table has one negative variance (f2).
    const auto heywood = fitData("f1 =~ x1 + x2\nf2 =~ x3 + x4\nf3 =~ x5 + x6\ng =~ f1 + f2 + f3");
    ASSERT_TRUE(heywood.has_value());
    EXPECT_EQ(heywood->readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(*heywood),
              (std::vector<std::string>{
                  "A negative estimated variance (Heywood case) was found for f2; inspect the solution."}));

    // Two unrelated just-identified factors, each reproducing its correlations
    // only with a negative residual variance (x2 and x6): the caution names the
    // first in table order, once.
    const double a = 0.85, b = 0.6;
    const std::vector<double> correlations = {
        1, a, b, 0, 0, 0, //
        a, 1, a, 0, 0, 0, //
        b, a, 1, 0, 0, 0, //
        0, 0, 0, 1, b, a, //
        0, 0, 0, b, 1, a, //
        0, 0, 0, a, a, 1,
    };
    const auto twoHeywood = SEM::fit("f1 =~ x1 + x2 + x3\nf2 =~ x4 + x5 + x6\nf1 ~~ 0*f2",
                                     std::span<const SEM::Column>(columnsWithCovariance(correlations, 6, 200)),
                                     std::vector<std::string>{"x1", "x2", "x3", "x4", "x5", "x6"});
    ASSERT_TRUE(twoHeywood.has_value());
    EXPECT_TRUE(twoHeywood->converged);
    EXPECT_NEAR(twoHeywood->fit.chiSquare, 0, 1e-6);
    std::vector<std::string> negative;
    for (const SEMParameter& p : twoHeywood->parameters)
        if (p.op == "~~" && p.lhs == p.rhs && p.estimate < 0) negative.push_back(p.lhs);
    EXPECT_EQ(negative, (std::vector<std::string>{"x2", "x6"}));
    EXPECT_EQ(twoHeywood->readiness->status, AnalysisReadinessStatus::caution);
    EXPECT_EQ(messages(*twoHeywood),
              (std::vector<std::string>{
                  "A negative estimated variance (Heywood case) was found for x2; inspect the solution."}));
}

TEST(StructuralEquationModel, ANonConvergedSolutionIsBlockedButKeepsItsNumbers) {
    struct Case {
        const char* what;
        const char* model;
    };
    const Case cases[] = {
        // Two indicators per factor and factors hardly related: a ridge of equal fit.
        {"empirically unidentified", "f1 =~ x1 + x2\nf2 =~ w1 + y2"},
        // w1 has no variance in the model, so no parameter value makes Sigma positive definite.
        {"nowhere evaluable", "f =~ x1 + x2 + x3\nx1 ~~ w1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = fitData(c.model);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->converged);
        EXPECT_EQ(result->readiness->status, AnalysisReadinessStatus::blocked);
        EXPECT_EQ(result->readiness->minimumRequired,
                  "a converged ML solution on a positive-definite covariance with df >= 0");
        // Only front() is checked: the non-convergence sentence must come first.
        EXPECT_EQ(messages(*result).front(), "The ML estimator did not converge; estimates are not trustworthy.");
        // Unlike the blocked cases above, the estimates, chi-square and discrepancy are kept.
        EXPECT_FALSE(result->parameters.empty());
        EXPECT_TRUE(std::isfinite(result->fit.chiSquare));
        EXPECT_TRUE(std::isfinite(result->discrepancy));
        EXPECT_GT(result->iterations, 0);
    }
}

TEST(StructuralEquationModel, ParameterRowsTestFreeParametersOnly) {
    const auto result = fitData("f1 =~ x1 + x2 + x3\nf2 =~ x4 + x5 + x6");
    ASSERT_TRUE(result.has_value());
    for (const SEMParameter& p : result->parameters) {
        SCOPED_TRACE(p.label);
        // A label joins lhs, op and rhs without spaces, for example f1=~x2.
        EXPECT_EQ(p.label, p.lhs + p.op + p.rhs);
        ASSERT_TRUE(p.standardized.has_value());
        if (p.isFixed) {
            // The fixed rows here are the loadings fixed to 1, and they carry no test statistics.
            EXPECT_EQ(p.estimate, 1.0);
            EXPECT_FALSE(p.standardError || p.z || p.pValue);
            continue;
        }
        ASSERT_TRUE(p.standardError && p.z && p.pValue);
        // z is the estimate over its standard error, and the p value is two-sided normal: erfc(|z|
        // / √2) = 2(1 - Φ(|z|)), so z = 1.96 gives about 0.05.
        EXPECT_DOUBLE_EQ(*p.z, p.estimate / *p.standardError);
        EXPECT_DOUBLE_EQ(*p.pValue, std::erfc(std::abs(*p.z) / std::sqrt(2.0)));
    }
    // Exogenous factors standardize to unit variance.
    EXPECT_NEAR(*result->parameters[12].standardized, 1.0, 1e-12);
    EXPECT_EQ(result->parameters[12].label, "f1~~f1");

    // Nothing free: no iterations, no standard errors, the fixed values themselves.
    const auto fixed = fitData("x1 ~~ 1*x1\nx2 ~~ 1*x2");
    ASSERT_TRUE(fixed.has_value());
    EXPECT_TRUE(fixed->converged);
    EXPECT_EQ(fixed->iterations, 0);
    EXPECT_EQ(fixed->freeParameters, 0);
    // Two observed variables give 3 moments and nothing is free, so df is 3.
    EXPECT_EQ(fixed->fit.degreesOfFreedom, 3);
    ASSERT_EQ(fixed->parameters.size(), 2u);
    EXPECT_TRUE(fixed->parameters[0].isFixed);
    EXPECT_FALSE(fixed->parameters[0].standardError);
}

TEST(StructuralEquationModel, RowsWithAMissingOrNonFiniteModelValueAreDropped) {
    const std::string model = "f =~ x1 + x2 + x3 + x4";
    std::vector<SEM::Column> holes = semData().columns;
    holes[column("x1")][3] = std::nullopt;
    holes[column("x2")][10] = std::numeric_limits<double>::quiet_NaN();
    holes[column("x4")][20] = std::numeric_limits<double>::infinity();
    // y2 is outside the model, so row 30 stays.
    holes[column("y2")][30] = std::nullopt; // not in the model
    std::vector<SEM::Column> without = semData().columns;
    for (SEM::Column& c : without)
        for (std::size_t r : {20, 10, 3}) c.erase(c.begin() + static_cast<std::ptrdiff_t>(r));
    const auto withHoles = fitColumns(model, holes);
    const auto dropped = fitColumns(model, without);
    ASSERT_TRUE(withHoles && dropped);
    // 300 rows less the three with a missing or non-finite model value.
    EXPECT_EQ(withHoles->n, 297);
    EXPECT_EQ(withHoles->readiness->totalRows, 300);
    // Exact equality is expected, because the surviving rows are the same as in the hand-trimmed
    // columns.
    EXPECT_EQ(withHoles->fit.chiSquare, dropped->fit.chiSquare);
    for (std::size_t i = 0; i < dropped->parameters.size(); ++i)
        EXPECT_EQ(withHoles->parameters[i].estimate, dropped->parameters[i].estimate);
}

// A repeated term used to leave a slot outside Sigma: a zero row of the
// information matrix (every standard error NaN) and df one too small.
TEST(StructuralEquationModel, ATermWrittenTwiceFitsAsOnce) {
    const auto twice = fitData("y1 ~ w1 + w1 + w2\nw2 ~~ w1");
    const auto once = fitData("y1 ~ w1 + w2");
    ASSERT_TRUE(twice && once);
    // Three observed variables give 6 moments. Two regressions, the y1 residual, two exogenous
    // variances and their covariance use all 6, so df is 0 and chi-square is 0.
    EXPECT_EQ(twice->fit.degreesOfFreedom, 0);
    EXPECT_EQ(twice->freeParameters, once->freeParameters);
    EXPECT_NEAR(twice->fit.chiSquare, 0, 1e-9);
    for (const SEMParameter& p : twice->parameters)
        EXPECT_TRUE(p.standardError && std::isfinite(*p.standardError)) << p.label;
}

// Estimation works in standardized units, so the units of the variables
// change nothing but the parameters' units: x4 a hundred times larger and x5 a
// hundred times smaller (standard deviations about 1,000 and 0.01) once made
// the minimizer stop without converging.
TEST(StructuralEquationModel, TheUnitsOfTheVariablesDoNotMatter) {
    std::vector<SEM::Column> rescaled = semData().columns;
    // Dereferences every value, which relies on sem_data.csv having no missing entries.
    for (auto& v : rescaled[column("x4")]) v = *v * 100;
    for (auto& v : rescaled[column("x5")]) v = *v / 100;
    for (auto& v : rescaled[column("x6")]) v = *v * 1e4;
    const std::string model = "f1 =~ x1 + x2 + x3\nf2 =~ x4 + x5 + x6";
    const auto original = fitData(model);
    const auto scaled = fitColumns(model, rescaled);
    ASSERT_TRUE(original && scaled);
    EXPECT_TRUE(scaled->converged);
    EXPECT_NEAR(scaled->fit.chiSquare, original->fit.chiSquare, 1e-6);
    EXPECT_NEAR(scaled->fit.rmsea, original->fit.rmsea, 1e-8);
    EXPECT_NEAR(scaled->fit.srmr, original->fit.srmr, 1e-8);
    // f2 is now in units of 100 x4: x5's loading shrinks by 10^4, x6's stays.
    const std::map<std::string, double> factor = {{"f2=~x5", 1e-4}, {"x4~~x4", 1e4}, {"x5~~x5", 1e-4},
                                                  {"x6~~x6", 1e8},  {"f2~~f2", 1e4}, {"f1~~f2", 100},
                                                  {"f2=~x6", 100}};
    for (std::size_t i = 0; i < original->parameters.size(); ++i) {
        const SEMParameter& a = original->parameters[i];
        const SEMParameter& b = scaled->parameters[i];
        SCOPED_TRACE(a.label);
        const double f = factor.contains(a.label) ? factor.at(a.label) : 1.0;
        // Estimates are divided back by their factor; standardized values must not change at all.
        EXPECT_NEAR(b.estimate / f, a.estimate, 1e-5 * std::abs(a.estimate));
        EXPECT_NEAR(*b.standardized, *a.standardized, 1e-6);
        if (!a.isFixed) {
            // Standard errors scale by the same factor as their estimates.
            EXPECT_NEAR(*b.standardError / f, *a.standardError, 1e-4 * *a.standardError);
        }
    }
}

TEST(StructuralEquationModel, PlainColumnsFitLikeColumnsWithEveryValuePresent) {
    std::vector<std::vector<double>> plain;
    for (const SEM::Column& c : semData().columns) {
        plain.emplace_back();
        // Dereferences every value, which assumes none is missing.
        for (const auto& v : c) plain.back().push_back(*v);
    }
    const auto a = SEM::fit("f =~ x1 + x2 + x3 + x4", std::span<const std::vector<double>>(plain), semData().names);
    const auto b = fitData("f =~ x1 + x2 + x3 + x4");
    ASSERT_TRUE(a && b);
    // Exact equality: both overloads must take the same arithmetic path.
    EXPECT_EQ(a->fit.chiSquare, b->fit.chiSquare);
    EXPECT_EQ(a->parameters.size(), b->parameters.size());
}
}  // namespace structural_equation_model_tests
