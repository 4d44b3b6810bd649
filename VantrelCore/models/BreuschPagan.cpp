/*
 * Runs the Breusch-Pagan test by fitting the regression, squaring its residuals and regressing
 * those squares on the same predictors; both statistics come from that auxiliary R². Rows holding
 * ±∞ are stripped first, and the test reruns on the rest, recording how many rows went out.
 */
#include "VantrelCore/models/BreuschPagan.hpp"

#include "VantrelCore/models/CompleteCases.hpp"
#include "VantrelCore/models/RegressionTests.hpp"
#include "VantrelCore/stats/MathDistributions.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::BreuschPagan {

std::optional<BreuschPaganResult> test(std::span<const std::vector<double>> predictors,
                                       std::span<const double> outcome) {
    const std::size_t k = predictors.size();
    const std::size_t n = outcome.size();
    // Both fits need more than k + 2 rows; for k = 2, that means at least 5.
    if (k == 0 || n <= k + 2) return std::nullopt;
    std::vector<std::string> names;
    // Generated names x1 … xk satisfy the fit's one-name-per-predictor shape check.
    for (std::size_t j = 0; j < k; ++j) names.push_back("x" + numtext::integer(static_cast<std::int64_t>(j + 1)));
    if (!CompleteCases::shapesAgree(predictors, names.size(), n)) return std::nullopt;
    std::vector<std::vector<double>> columns(predictors.begin(), predictors.end());
    columns.emplace_back(outcome.begin(), outcome.end());
    // The recursive call finds no ±∞, so it goes straight to the fit and rechecks the row count on
    // the shorter columns.
    if (CompleteCases::FiniteRows finite = CompleteCases::withoutInfiniteRows(columns); finite.infiniteRows > 0) {
        const std::vector<double> y = std::move(finite.columns.back());
        finite.columns.pop_back();
        std::optional<BreuschPaganResult> result = test(finite.columns, y);
        if (result) result->infiniteLeftOut = finite.infiniteRows;
        return result;
    }
    // Only NaN can fail here, because the rows holding ±∞ were already removed.
    if (!CompleteCases::allFinite(outcome)) return std::nullopt;
    for (const std::vector<double>& column : predictors)
        if (!CompleteCases::allFinite(column)) return std::nullopt;

    const auto fit = RegressionTests::ordinaryLeastSquaresWithResiduals(predictors, names, outcome, 0.95);
    // A fit that dropped a coefficient or a row would not line up with the columns used below.
    if (!fit || fit->result.coefficients.size() != k + 1 || fit->residuals.size() != n) return std::nullopt;
    const std::vector<double>& e = fit->residuals;
    std::vector<double> u(n);
    double ssr = 0;
    for (std::size_t i = 0; i < n; ++i) {
        u[i] = e[i] * e[i];
        ssr += u[i];
    }
    // A zero SSR means a perfect fit, which leaves nothing to scale by.
    if (!(ssr > 0)) return std::nullopt;
    // Residuals of one size up to their rounding leave nothing to explain:
    // the auxiliary outcome is constant, however its last digits fall.
    const auto [least, most] = std::minmax_element(u.begin(), u.end());
    const double rounding = fit->residualRounding;
    // If every residual lies within rounding of one size a, the squares differ by about
    // 4·a·rounding at most. With a largest square of 1 and rounding 1e-8, the tolerance is about
    // 4e-8.
    if (*most - *least <= 4 * std::sqrt(*most) * rounding + 2 * rounding * rounding) return std::nullopt;

    const auto auxiliary = RegressionTests::ordinaryLeastSquares(predictors, names, u, 0.95);
    if (!auxiliary) return std::nullopt;
    const double r2 = auxiliary->rSquared;
    const auto count = static_cast<double>(n);

    // Classic form: g = u / (SSR / n), whose explained sum of squares is
    // R² times its total sum of squares.
    const double sigma2 = ssr / count;
    // The mean of g is 1 in exact arithmetic but is computed so the TSS below uses the same
    // rounding.
    double gMean = 0;
    for (const double v : u) gMean += v / sigma2;
    gMean /= count;
    double tss = 0;
    for (const double v : u) tss += (v / sigma2 - gMean) * (v / sigma2 - gMean);

    BreuschPaganResult result;
    result.df = static_cast<std::int64_t>(k);
    result.n = static_cast<std::int64_t>(n);
    // For example, n = 50 and R² = 0.1 give 5 on k degrees of freedom.
    result.koenkerStatistic = r2 * count;
    result.koenkerPValue = MathDistributions::chiSquareRightTailPValue(result.koenkerStatistic, static_cast<double>(k));
    // The explained sum of squares of g is R²·TSS, and the classic statistic is half of it.
    result.classicStatistic = (r2 * tss) * 0.5;
    result.classicPValue = MathDistributions::chiSquareRightTailPValue(result.classicStatistic, static_cast<double>(k));
    return result;
}

} // namespace vantrel::BreuschPagan
